#include "receiver/recording_copy.h"

#include "http/client.h"
#include "http/file_destination.h"

#include <memory>
#include <utility>

namespace velmora {

namespace {
// A recording of a few hours passes many GiB; its announced length is what the
// copy is checked against. This only bounds a receiver that sends on without end.
constexpr std::int64_t kRecordingBodyLimit = std::int64_t{1} << 40; // 1 TiB

// Thrown from the client's progress report to end the request.
struct CopyCancelled {};
// Thrown when the answer's head announces more than the folder has room for.
struct NoRoom {
    std::uint64_t free;
};

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + 1048575) / 1048576) + " MiB";
}

constexpr const char* kCopyExtension = ".ts";
constexpr const char* kPartExtension = ".part";

} // namespace

RecordingCopy::RecordingCopy(http::Client& client, Files& files)
    : m_client(client)
    , m_files(files) {}

void RecordingCopy::cancel() {
    if (!m_running)
        return;
    m_cancelled = true;
    // A receiver that has stopped sending is not waited for.
    if (m_client.busy())
        m_client.disconnect();
}

RecordingCopyResult RecordingCopy::copy(const std::string& url, const std::string& folder,
                                        const std::string& name) {
    RecordingCopyResult result;
    std::string target = folder + name + kCopyExtension;
    for (int n = 2; m_files.fileExists(target) || m_files.fileExists(target + kPartExtension); ++n)
        target = folder + name + " (" + std::to_string(n) + ")" + kCopyExtension;
    const std::string part = target + kPartExtension;
    result.path = part;

    m_cancelled = false;
    m_running = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_running};

    // The announced length of the answer that carries the body (a refusal
    // before it has its own).
    std::int64_t announced = -1;
    std::int64_t received = 0;
    // The credentials go with the request: a refusal means a wrong password,
    // and its page must never be taken for the recording.
    auto previousAuthorization = std::exchange(m_client.onAuthorization, nullptr);
    struct RestoreAuthorization {
        http::Client& client;
        decltype(previousAuthorization)& handler;
        ~RestoreAuthorization() { client.onAuthorization = std::move(handler); }
    } restoreAuthorization{m_client, previousAuthorization};
    auto previousBegin = m_client.onWorkBegin;
    auto previousWork = m_client.onWork;
    struct Restore {
        http::Client& client;
        decltype(previousBegin)& begin;
        decltype(previousWork)& work;
        ~Restore() {
            client.onWorkBegin = std::move(begin);
            client.onWork = std::move(work);
        }
    } restore{m_client, previousBegin, previousWork};
    m_client.onWorkBegin = [&](http::WorkMode mode, std::int64_t max) {
        if (previousBegin)
            previousBegin(mode, max);
        announced = max > 0 ? max : -1;
        received = 0;
        // Before the first byte is written: a copy that cannot fit is not begun.
        if (announced > 0) {
            const std::optional<std::uint64_t> free = m_files.freeSpace(folder);
            if (free && *free < static_cast<std::uint64_t>(announced))
                throw NoRoom{*free};
        }
    };
    m_client.onWork = [&](http::WorkMode mode, std::int64_t count) {
        if (previousWork)
            previousWork(mode, count);
        received = count;
        if (progress)
            progress(count, announced);
        if (m_cancelled)
            throw CopyCancelled{};
    };

    using Outcome = RecordingCopyResult::Outcome;
    std::unique_ptr<http::FileDestination> destination;
    bool answered = false;          // the whole answer was read
    bool connectionFailure = false; // the connection failed (not the file, not an error answer)
    try {
        destination = std::make_unique<http::FileDestination>(part);
        m_client.get(url, *destination, kRecordingBodyLimit);
        answered = true;
    } catch (const CopyCancelled&) {
        result.outcome = Outcome::Cancelled;
    } catch (const NoRoom& room) {
        result.outcome = Outcome::Failed;
        result.message = "the recording has " + mebibytes(static_cast<std::uint64_t>(announced)) + ", but " +
                         folder + " has only " + mebibytes(room.free) + " free; nothing was copied";
    } catch (const IoFailure& e) {
        // The file could not be created or written: a full disk, a folder without rights.
        result.outcome = Outcome::Failed;
        result.message = e.what();
    } catch (const http::Error& e) {
        result.outcome = m_cancelled ? Outcome::Cancelled : Outcome::Failed;
        result.message = m_cancelled ? std::string() : std::string(e.what());
        connectionFailure = !e.isProtocolError();
    }
    m_client.disconnect();
    if (destination) {
        result.written = destination->position();
        destination.reset(); // closed before it is renamed or removed
    }
    result.announced = announced;
    if (!answered) {
        if (result.outcome == Outcome::Failed && connectionFailure && result.written > 0 &&
            announced > result.written) {
            // The connection broke off: as good as an early end.
            result.outcome = Outcome::Incomplete;
        } else if (result.outcome == Outcome::Failed && result.written == 0) {
            // Nothing came (a refusal, no such recording, no connection): no file is left.
            m_files.removeFile(part);
            result.path.clear();
        }
        return result;
    }
    // Complete only with every announced byte.
    if (announced < 0) {
        result.outcome = Outcome::Incomplete;
        result.message = "the receiver did not say how long the recording is";
        return result;
    }
    if (result.written != announced) {
        result.outcome = Outcome::Incomplete;
        result.message = "the receiver ended the copy after " + std::to_string(result.written) + " of " +
                         std::to_string(announced) + " bytes";
        return result;
    }
    if (!m_files.renameFile(part, target)) {
        result.outcome = Outcome::Failed;
        result.message = "the copy could not be renamed to " + target;
        return result;
    }
    result.outcome = Outcome::Complete;
    result.path = target;
    return result;
}

} // namespace velmora
