// A stand-in for the player ("vlc") or the recorder ("wget") in tests.
//
// It appends one JSON line to the file named by VELMORA_STANDIN_LOG (when set):
//   {"program":"vlc","pid":123,"sid":123,"cwd":"/folder","stdin":"/dev/null","args":["-I","dummy",...]}
// "args" holds every argument after the program name. Then it runs until it is
// terminated (SIGTERM), or until VELMORA_STANDIN_MAX_SECONDS (default 600) have
// passed, so that a failed test never leaves it behind for long.
//
// The recorder stand-in also creates the file named after "-O" (relative to its
// working folder) and, when the first http:// argument can be fetched, copies
// the answer body into it until the sender stops or it is terminated; when
// nothing can be fetched it writes a short placeholder text instead. With
// VELMORA_STANDIN_RECORD_BYTES it stops copying after that many bytes, and
// with VELMORA_STANDIN_EXIT_STATUS it then ends with that exit status, as a
// recorder does that meets a full disk or a cut stream.
//
// The player stand-in, with VELMORA_STANDIN_PLAYED naming a file, copies the
// answer body of its first http:// argument into that file until the sender
// stops: what a player that plays a stream would have been given.

#include "platform/json_text.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#ifndef STANDIN_PROGRAM
#error "STANDIN_PROGRAM must name the program this stand-in replaces"
#endif

using velmora::jsonString;

namespace {

std::string linkTarget(const char* path) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void logStart(int argc, char** argv) {
    const char* logFile = std::getenv("VELMORA_STANDIN_LOG");
    if (logFile == nullptr || *logFile == '\0')
        return;
    char cwd[PATH_MAX];
    const std::string folder = getcwd(cwd, sizeof cwd) ? cwd : "";
    std::string line = "{\"program\":" + jsonString(STANDIN_PROGRAM) +
                       ",\"pid\":" + std::to_string(getpid()) + ",\"sid\":" + std::to_string(getsid(0)) +
                       ",\"cwd\":" + jsonString(folder) +
                       ",\"stdin\":" + jsonString(linkTarget("/proc/self/fd/0")) + ",\"args\":[";
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ',';
        line += jsonString(argv[i]);
    }
    line += "]}\n";
    // One write on an append-only descriptor: lines of stand-ins started together do not mix.
    const int fd = open(logFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, line.data(), line.size());
    close(fd);
}

std::string outputDocument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-O" && i + 1 < argc)
            return argv[i + 1];
        if (arg.rfind("-O", 0) == 0 && arg.size() > 2)
            return arg.substr(2);
        if (arg.rfind("--output-document=", 0) == 0)
            return arg.substr(18);
    }
    return {};
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string base64(const std::string& in) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16 |
                           static_cast<unsigned char>(in[i + 1]) << 8 | static_cast<unsigned char>(in[i + 2]);
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += table[v >> 6 & 63];
        out += table[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1])
                                                                         << 8;
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += table[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// Copies the body of an http:// address into `out`, at most `limit` bytes
// (negative: no limit); false when nothing could be fetched.
bool fetch(const std::string& address, int out, long long limit) {
    const std::string url = trim(address);
    if (url.rfind("http://", 0) != 0)
        return false;
    const std::string rest = url.substr(7);
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    std::string credentials;
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        credentials = authority.substr(0, at);
        authority.erase(0, at + 1);
    }
    std::string host = authority;
    std::string port = "80";
    if (const auto colon = authority.rfind(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    int sock = -1;
    for (addrinfo* a = found; a != nullptr && sock < 0; a = a->ai_next) {
        sock = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (sock >= 0 && connect(sock, a->ai_addr, a->ai_addrlen) != 0) {
            close(sock);
            sock = -1;
        }
    }
    freeaddrinfo(found);
    if (sock < 0)
        return false;
    std::string request =
        "GET " + path + " HTTP/1.0\r\nHost: " + authority + "\r\nUser-Agent: Wget/1.11.4\r\n";
    if (!credentials.empty())
        request += "Authorization: Basic " + base64(credentials) + "\r\n";
    request += "\r\n";
    if (!writeAll(sock, request.data(), request.size())) {
        close(sock);
        return false;
    }
    std::string head;
    bool inBody = false;
    bool any = false;
    char buffer[65536];
    // Writes body bytes within the limit; false once the limit is reached.
    const auto keep = [&](const char* data, std::size_t size) {
        if (limit >= 0 && static_cast<long long>(size) > limit)
            size = static_cast<std::size_t>(limit);
        writeAll(out, data, size);
        if (limit >= 0)
            limit -= static_cast<long long>(size);
        return limit != 0;
    };
    for (;;) {
        const ssize_t n = read(sock, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        if (inBody) {
            if (!keep(buffer, static_cast<std::size_t>(n)))
                break;
            continue;
        }
        head.append(buffer, static_cast<std::size_t>(n));
        const auto end = head.find("\r\n\r\n");
        if (end != std::string::npos) {
            inBody = true;
            if (!keep(head.data() + end + 4, head.size() - end - 4))
                break;
            head.clear();
        }
    }
    close(sock);
    return any;
}

} // namespace

int main(int argc, char** argv) {
    long maxSeconds = 600;
    if (const char* limit = std::getenv("VELMORA_STANDIN_MAX_SECONDS"))
        maxSeconds = std::strtol(limit, nullptr, 10);
    if (maxSeconds > 0)
        alarm(static_cast<unsigned>(maxSeconds));

    int document = -1;
    long long limit = -1;
    const std::string program = STANDIN_PROGRAM;
    if (program == "wget") {
        const std::string name = outputDocument(argc, argv);
        if (!name.empty())
            document = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (const char* bytes = std::getenv("VELMORA_STANDIN_RECORD_BYTES"))
            limit = std::strtoll(bytes, nullptr, 10);
    } else if (const char* played = std::getenv("VELMORA_STANDIN_PLAYED"); played != nullptr && *played) {
        bool stream = false;
        for (int i = 1; i < argc; ++i)
            stream = stream || trim(argv[i]).rfind("http://", 0) == 0;
        if (stream)
            document = open(played, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    logStart(argc, argv);

    if (document >= 0) {
        bool fetched = false;
        for (int i = 1; i < argc && !fetched; ++i)
            if (trim(argv[i]).rfind("http://", 0) == 0)
                fetched = fetch(argv[i], document, limit);
        if (!fetched && program == "wget") {
            static const char placeholder[] = "velmora stand-in recording\n";
            writeAll(document, placeholder, sizeof placeholder - 1);
        }
        close(document);
        const char* status = std::getenv("VELMORA_STANDIN_EXIT_STATUS");
        if (program == "wget" && status != nullptr && *status)
            return static_cast<int>(std::strtol(status, nullptr, 10));
    }
    for (;;)
        pause();
}
