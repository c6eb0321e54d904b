// httpget: one HTTP client making one GET per URL, reporting each step as a line of JSON.
//
//   httpget [--basic] [--handler PASSWORD] [--work] [--out FILE] URL...   (--help for more)

#include "http/client.h"
#include "http/file_destination.h"
#include "platform/json_text.h"
#include "platform/standard_output.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using velmora::http::Client;

using velmora::jsonString;

namespace {

// Flushed after each line, so a reader of the pipe sees each step as it happens.
void emit(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

constexpr const char* kUsage = "usage: httpget [--basic] [--handler PASSWORD] [--work] [--out FILE] URL...\n";

constexpr const char* kHelp =
    "Fetches each URL in turn with one HTTP client, the one Velmora Player talks to\n"
    "its receiver with, and prints a line of JSON for each request and step.\n"
    "\n"
    "  --basic             send Basic credentials (empty user and password) from the start\n"
    "  --handler PASSWORD  answer an authentication request with user root and PASSWORD\n"
    "  --work              also print the progress of each transfer:\n"
    "                        "
    "{\"work\":\"begin\"|\"work\"|\"end\",\"mode\":\"read\"|\"write\",\"max\"|\"count\":N}\n"
    "  --out FILE          write each successful body to FILE (replaced only when the\n"
    "                      request succeeds) instead of printing it\n"
    "  --help              show this help and exit\n"
    "  --                  the arguments after it are URLs\n"
    "\n"
    "Each request gives one line:\n"
    "  {\"url\":URL,\"ok\":true,\"length\":BYTES,\"body_b64\":BODY}   (no body_b64 with --out)\n"
    "  {\"url\":URL,\"ok\":false,\"message\":TEXT[,\"status\":CODE,\"body_b64\":BODY]}\n"
    "BODY is the body in Base64. Every line is valid UTF-8 JSON whatever bytes the URL\n"
    "or the answer hold: text that is well-formed UTF-8 is written as it is, and each\n"
    "other byte XX as the escape \\udcXX (U+DC80 to U+DCFF, Python's \"surrogateescape\"),\n"
    "so the exact bytes come back with\n"
    "  json.loads(line)[\"url\"].encode(\"utf-8\", \"surrogateescape\")\n"
    "\n"
    "Exit status: 0 when every request succeeded, 1 when any request failed,\n"
    "2 on wrong usage.\n";

// Returns exit status 2, which main returns as it is.
int usage(const char* message) {
    std::fprintf(stderr, "httpget: %s\n%s", message, kUsage);
    return 2;
}

// A successful body replaces FILE; a failed request leaves a regular FILE as it was.
// Devices and pipes (/dev/null, /dev/stdout) are written directly.
class OutputFile {
public:
    // status with an error_code doesn't throw on a missing path; a missing or regular path is
    // written as path + ".part". Example: "--out /dev/null" is a device and is written directly,
    // while "--out body.bin" writes "body.bin.part" and commit renames it.
    explicit OutputFile(const std::string& path)
        : m_path(path) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        m_direct = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
        m_writing = m_direct ? path : path + ".part";
        m_destination = std::make_unique<velmora::http::FileDestination>(m_writing);
    }
    ~OutputFile() {
        // The file is closed first so it can be removed; an uncommitted part file is deleted,
        // leaving FILE as it was.
        m_destination.reset();
        std::error_code ignored;
        if (!m_direct && !m_committed)
            std::filesystem::remove(m_writing, ignored);
    }
    velmora::http::Destination& destination() { return *m_destination; }
    void commit() {
        // Closed before the rename so all bytes reach the file.
        m_destination.reset();
        std::error_code ec;
        if (!m_direct)
            std::filesystem::rename(m_writing, m_path, ec);
        // With a direct destination no rename is made and ec stays clear.
        if (ec)
            throw velmora::IoFailure("Cannot replace \"" + m_path + "\". " + ec.message());
        // Set only after a successful rename, so a failed rename still has its part file removed
        // by the destructor.
        m_committed = true;
    }

private:
    std::string m_path;
    std::string m_writing;
    bool m_direct = false;
    bool m_committed = false;
    std::unique_ptr<velmora::http::FileDestination> m_destination;
};

} // namespace

int main(int argc, char** argv) {
    bool basic = false, work = false, handler = false;
    std::string handlerPassword, out;
    std::vector<std::string> urls;
    // Options may come between URLs; a lone "-" is taken as a URL, since only longer arguments
    // starting with '-' count as options.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--basic") {
            basic = true;
        } else if (a == "--work") {
            work = true;
        } else if (a == "--handler" || a == "--out") {
            if (i + 1 >= argc)
                return usage((a + " needs a value").c_str());
            (a == "--out" ? out : handlerPassword) = argv[++i];
            if (a == "--handler")
                handler = true;
        } else if (a == "--") {
            // Everything after "--" is a URL, even when it starts with '-'.
            for (++i; i < argc; ++i)
                urls.emplace_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else {
            urls.push_back(a);
        }
    }
    if (urls.empty())
        return usage("no URL given");
    // Binary output, so no line-end translation alters the JSON lines.
    velmora::useBinaryStandardOutput();

    Client client;
    client.request.basicAuthentication = basic;
    if (handler) {
        // Answers an authentication request by setting Basic credentials with user root on the
        // client passed in; `handled` is left as it came.
        client.onAuthorization = [handlerPassword](Client& sender, bool& handled) {
            sender.request.basicAuthentication = true;
            sender.request.username = "root";
            sender.request.password = handlerPassword;
            (void)handled;
        };
    }
    if (work) {
        // Each transfer event becomes one JSON line naming its mode, read or write.
        client.onWorkBegin = [](velmora::http::WorkMode mode, std::int64_t max) {
            emit(std::string("{\"work\":\"begin\",\"mode\":\"") +
                 (mode == velmora::http::WorkMode::Read ? "read" : "write") +
                 "\",\"max\":" + std::to_string(max) + "}");
        };
        client.onWork = [](velmora::http::WorkMode mode, std::int64_t count) {
            emit(std::string("{\"work\":\"work\",\"mode\":\"") +
                 (mode == velmora::http::WorkMode::Read ? "read" : "write") +
                 "\",\"count\":" + std::to_string(count) + "}");
        };
        client.onWorkEnd = [](velmora::http::WorkMode mode) {
            emit(std::string("{\"work\":\"end\",\"mode\":\"") +
                 (mode == velmora::http::WorkMode::Read ? "read" : "write") + "\"}");
        };
    }

    bool anyFailed = false;
    for (const std::string& url : urls) {
        // Every result line starts with the URL, escaped by jsonString.
        std::string head = "{\"url\":" + jsonString(url);
        try {
            if (out.empty()) {
                // A body kept in memory is bounded by kDownloadBodyLimit.
                std::string body = client.get(url, velmora::http::kDownloadBodyLimit);
                emit(head + ",\"ok\":true,\"length\":" + std::to_string(body.size()) +
                     ",\"body_b64\":" + jsonString(velmora::http::base64Encode(body)) + "}");
            } else {
                // A new OutputFile for each URL: each successful body replaces FILE, so with
                // several URLs the last success is what remains.
                OutputFile file(out);
                // A file takes any length (a recording is gigabytes); only
                // a body kept in memory is bounded.
                client.get(url, file.destination(), velmora::http::kNoBodyLimit);
                // The length is how far the destination was written, read before commit closes it.
                std::int64_t length = file.destination().position();
                file.commit();
                emit(head + ",\"ok\":true,\"length\":" + std::to_string(length) + "}");
            }
        } catch (const velmora::http::Error& e) {
            anyFailed = true;
            std::string line = head + ",\"ok\":false,\"message\":" + jsonString(e.what());
            // A protocol error also reports its status code and the body it came with.
            if (e.isProtocolError())
                line += ",\"status\":" + std::to_string(e.status()) +
                        ",\"body_b64\":" + jsonString(velmora::http::base64Encode(e.body()));
            emit(line + "}");
        } catch (const std::exception& e) {
            anyFailed = true;
            emit(head + ",\"ok\":false,\"message\":" + jsonString(e.what()) + "}");
        }
    }
    // 1 as soon as any request failed, 0 only when all succeeded.
    return anyFailed ? 1 : 0;
}
