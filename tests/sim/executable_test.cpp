// The receiver-sim program as other tests start it: JSON line, log, signals.

#include "loopback_server.h"
#include "raw_http.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the program runs with the test's own environment.
extern char** environ;

using namespace simtest;

namespace {

// The program with its standard output and error on pipes.
class SimProcess {
public:
    // Both pipes are close-on-exec. The child keeps only the copies duplicated onto 1 and 2, and
    // the parent closes its write ends, so reads see end of file once the program exits.
    explicit SimProcess(std::vector<std::string> arguments) {
        int out[2], err[2];
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The program path becomes argument 0. argv points into the strings of arguments, which
        // outlive the spawn call.
        arguments.insert(arguments.begin(), RECEIVER_SIM_PATH);
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_pid, RECEIVER_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    // Kills and reaps a program that finish did not already reap, so no child outlives the test.
    ~SimProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_err);
    }

    // Reads from `fd` until `done` says so, the pipe ends or 10 s pass.
    static std::string readUntil(int fd, const std::function<bool(const std::string&)>& done) {
        // Polling in 100 ms steps lets the deadline be checked while no data comes. done is
        // checked before each read, so the text can run past what was awaited.
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[4096];
        while (!done(text) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    std::string readLine() {
        return readUntil(m_out, [](const std::string& t) { return t.find('\n') != std::string::npos; });
    }
    // Earlier error output is kept, so each search sees the whole log so far, and one part may be
    // split across reads.
    std::string readErrorsUntil(const std::string& part) {
        m_errText += readUntil(
            m_err, [&](const std::string& t) { return (m_errText + t).find(part) != std::string::npos; });
        return m_errText;
    }
    std::string readAllOutput() {
        // The predicate never holds, so this reads until the pipe ends or the 10 s pass.
        return readUntil(m_out, [](const std::string&) { return false; });
    }
    // Exit status after `signal` (0: none sent); -1 when it does not end within 10 s.
    int finish(int signal = 0) {
        if (signal)
            ::kill(m_pid, signal);
        int status = 0;
        if (!velmora::testing::pollUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                         std::chrono::seconds(10), std::chrono::milliseconds(10)))
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_errText;
};

int number(const std::string& json, const std::string& key) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(json, m, std::regex("\"" + key + "\":([0-9]+)"))) << json;
    // On a missing key the expectation fails and 0 is returned instead of throwing.
    return m.empty() ? 0 : std::stoi(m[1]);
}

TEST(SimProgram, PrintsOneJsonLineServesLogsAndEndsOnSignals) {
    // Each signal gets its own program, and both must end it with exit code 0.
    for (int signal : {SIGTERM, SIGINT}) {
        SimProcess sim({"--password", "secret"});
        std::string line = sim.readLine();
        // The key is 43 base64 characters plus "=", i.e. 32 bytes. The control token is 32 hex
        // digits.
        ASSERT_TRUE(std::regex_match(
            line, std::regex("\\{\"receiver\":[0-9]+,\"stream\":[0-9]+,\"movie\":[0-9]+,\"update\":[0-9]+,"
                             "\"update_key\":\"[A-Za-z0-9+/]{43}=\",\"control\":\"[0-9a-f]{32}\"\\}\n")))
            << line;
        int receiverPort = number(line, "receiver");
        EXPECT_NE(receiverPort, number(line, "stream"));
        EXPECT_NE(receiverPort, number(line, "update"));

        EXPECT_EQ(parse(roundTrip(receiverPort, get("/version"))).statusLine, "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(parse(roundTrip(receiverPort, get("/version", "root:secret"))).body,
                  "release 1.0.9, 15.01.2006");
        std::string log = sim.readErrorsUntil("credentials: yes");
        EXPECT_NE(log.find("receiver: GET /version -> 401, credentials: no"), std::string::npos) << log;
        EXPECT_NE(log.find("receiver: GET /version -> 200, credentials: yes"), std::string::npos) << log;
        std::smatch token;
        ASSERT_TRUE(std::regex_search(line, token, std::regex("\"control\":\"([0-9a-f]+)\"")));
        // The control path changes the password while the program runs, and the new one works at
        // once.
        EXPECT_EQ(parse(roundTrip(receiverPort, get("/_sim/" + token[1].str() + "/set?password=hunter2")))
                      .statusLine,
                  "HTTP/1.1 200 OK");
        EXPECT_EQ(parse(roundTrip(receiverPort, get("/version", "root:hunter2"))).statusLine,
                  "HTTP/1.1 200 OK");
        // The logged query is cut to "...", so this waits for that form of the set request.
        log = sim.readErrorsUntil("/set?password=...");
        // Neither password nor control token reaches the log.
        for (const std::string& secret : {std::string("secret"), std::string("hunter2"), token[1].str()})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in " << log;

        // A stream that runs does not keep the program from ending.
        Socket stream(number(line, "stream"));
        stream.send("GET /0,0064,00a2,0058 HTTP/1.0\r\n\r\n");
        EXPECT_FALSE(stream.read(1000).empty());

        EXPECT_EQ(sim.finish(signal), 0);
        // After the JSON line, nothing more appears on standard output.
        EXPECT_EQ(sim.readAllOutput(), "");
    }
}

TEST(SimProgram, ChosenPortsAreUsed) {
    const int ports[3] = {velmora::testing::unusedLoopbackPort(), velmora::testing::unusedLoopbackPort(),
                          velmora::testing::unusedLoopbackPort()};
    // Both "--option value" and "--option=value" are accepted.
    SimProcess sim({"--receiver-port", std::to_string(ports[0]), "--stream-port=" + std::to_string(ports[1]),
                    "--update-port", std::to_string(ports[2]), "--no-web-lock"});
    std::string line = sim.readLine();
    EXPECT_EQ(number(line, "receiver"), ports[0]);
    EXPECT_EQ(number(line, "stream"), ports[1]);
    EXPECT_EQ(number(line, "update"), ports[2]);
    EXPECT_EQ(parse(roundTrip(ports[0], get("/channels/getcurrent"))).body, "Das Erste");

    // A port in use is reported and nothing is printed.
    SimProcess second({"--receiver-port", std::to_string(ports[0])});
    EXPECT_EQ(second.finish(), 1);
    EXPECT_EQ(second.readAllOutput(), "");
    EXPECT_NE(second.readErrorsUntil("cannot listen")
                  .find("cannot listen on 127.0.0.1:" + std::to_string(ports[0])),
              std::string::npos);
    EXPECT_EQ(sim.finish(SIGTERM), 0);
}

TEST(SimProgram, HelpAndWrongArguments) {
    SimProcess help({"--help"});
    // Help goes to standard output and exits 0.
    std::string text = help.readAllOutput();
    EXPECT_EQ(help.finish(), 0);
    for (const char* option :
         {"--receiver-port", "--stream-port", "--update-port", "--password", "--update-dir", "--key-file",
          "--no-web-lock", "--old-image", "--slow-ms", "--close-early", "--trailing-newline",
          "--version-text", "--update-fault", "/_sim/<token>/set"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

    SimProcess wrong({"--receiver-port", "http"});
    // Wrong arguments exit with 2, and the message on standard error points to --help.
    EXPECT_EQ(wrong.finish(), 2);
    EXPECT_EQ(wrong.readAllOutput(), "");
    EXPECT_NE(wrong.readErrorsUntil("--help").find("--receiver-port takes a port number"), std::string::npos);

    // Port 8080 and a folder that does not exist are refused the same way as a malformed port.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--receiver-port", "8080"}, "--receiver-port cannot be 8080"},
             {{"--update-dir", "/nonexistent/velmora"},
              "--update-dir /nonexistent/velmora: no such folder"}}) {
        SimProcess refused(args);
        EXPECT_EQ(refused.finish(), 2) << message;
        EXPECT_EQ(refused.readAllOutput(), "");
        EXPECT_NE(refused.readErrorsUntil("--help").find(message), std::string::npos) << message;
    }
}

} // namespace
