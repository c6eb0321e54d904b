// receiver-sim: a stand-in for an Enigma-1 receiver and the update server.

#include "simulator.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

using namespace velmora::sim;

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedArguments parsed = parseArguments(arguments);
    // Falls back to a fixed program name when argv is empty.
    std::string program = argc > 0 ? argv[0] : "receiver-sim";
    if (parsed.help) {
        std::cout << usage(program);
        return 0;
    }
    // Exit status 2 means bad arguments, 1 means the simulator could not start, and 0 follows help
    // or a normal stop.
    if (!parsed.error.empty()) {
        std::cerr << program << ": " << parsed.error << "\n(" << program << " --help tells how to use it)\n";
        return 2;
    }

    // The signals are taken by sigwait below; every thread started from here on inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, writing to a closed peer returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    Simulator simulator(parsed.options);
    try {
        simulator.start();
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
    // The ready line goes to standard output and is flushed by endl, so a process reading that
    // pipe sees it once start has returned.
    std::cout << simulator.readyLine() << std::endl;
    std::cerr << "receiver-sim: channel page at http://127.0.0.1:" << simulator.receiverPort()
              << "/body?mode=zap&zapmode=0&zapsubmode=4 (user root)\n";

    int received = 0;
    // Blocks the main thread until SIGINT or SIGTERM is pending. stop then waits for the servers
    // and their connections to end.
    sigwait(&signals, &received);
    std::cerr << "receiver-sim: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping\n";
    simulator.stop();
    return 0;
}
