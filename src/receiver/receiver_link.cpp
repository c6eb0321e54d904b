#include "receiver/receiver_link.h"

#include "http/url.h"
#include "parental/lock_list.h"
#include "platform/failure.h"
#include "platform/program_files.h"
#include "playback/programs.h"
#include "receiver/recording_name.h"

namespace velmora {

namespace {

// A text list saved as a file: every line followed by CR LF.
std::string listFileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Closing cuts the connection of a request that is still waiting: that is
// no failure to report, the handler just ends.
class ClosedMeanwhile {};

template <typename Event, typename... Args> void raise(const Event& event, Args&&... args) {
    if (event)
        event(std::forward<Args>(args)...);
}

} // namespace

std::string receiverUrl(const std::string& address, const std::string& password, const std::string& path) {
    return "http://root:" + http::encodeUserInfo(password) + "@" + address + path;
}

std::string receiverHost(const std::string& address) {
    if (!address.empty() && address.front() == '[') {
        const std::size_t close = address.find(']');
        return close == std::string::npos ? address : address.substr(0, close + 1);
    }
    // Only one colon: a port. More are an IPv6 address written bare.
    const std::size_t colon = address.find(':');
    if (colon != std::string::npos && address.find(':', colon + 1) == std::string::npos)
        return address.substr(0, colon);
    return address;
}

ReceiverLink::ReceiverLink(Platform& platform, http::Client& client)
    : m_platform(platform)
    , m_client(client) {}

void ReceiverLink::setFolders(const std::string& exeFolder, const std::string& tempFolder) {
    m_exeFolder = exeFolder;
    m_tempFolder = tempFolder;
}

void ReceiverLink::setReceiver(const std::string& address, const std::string& password) {
    m_address = address;
    m_password = password;
}

std::string ReceiverLink::url(const std::string& path) const {
    return receiverUrl(m_address, m_password, path);
}

std::string ReceiverLink::ask(const std::string& path) {
    try {
        std::string answer = m_client.get(url(path), http::kPageBodyLimit);
        raise(events.receiverAnswered, m_client.responseCode() == 401);
        return answer;
    } catch (const std::exception& e) {
        if (m_closing)
            throw ClosedMeanwhile();
        raise(events.requestFailed, path, std::string(e.what()));
        throw;
    }
}

void ReceiverLink::startPlayer(const std::string& parameters, const std::string& workingFolder) {
    const int pid = launchPlayer(m_platform, parameters, workingFolder);
    m_playerPid = pid;
    if (pid == 0)
        raise(events.programNotStarted, "player", kPlayerProgram);
    else
        raise(events.playerLaunched, static_cast<std::uint32_t>(pid));
}

int ReceiverLink::startRecorder(const std::string& parameters) {
    const int pid = launchRecorder(m_platform, parameters);
    if (pid == 0)
        raise(events.programNotStarted, "recorder", kRecorderProgram);
    return pid;
}

std::string ReceiverLink::recordingPlayback(const std::string& name) {
    // Without a recorder there is nothing to follow.
    if (m_recorderPid != 0) {
        try {
            m_relay =
                std::make_unique<playback::RecordingRelay>(m_exeFolder + program_files::recording(name));
            return relayedRecordingPlayerParameters(m_relay->address(name));
        } catch (const std::exception&) {
            // No socket to listen on: the player gets the file as it is now.
        }
    }
    return recordingPlayerParameters(name);
}

void ReceiverLink::forgetRecorder() {
    m_recorderPid = 0;
    // The player has had everything once the recorder has gone.
    if (m_relay)
        m_relay->finish();
}

void ReceiverLink::watchRecorder() {
    if (m_relay && m_relay->finished())
        m_relay.reset();
    if (m_recorderPid == 0)
        return;
    const std::optional<ProgramExit> exit = m_platform.launcher.programExit(m_recorderPid);
    if (!exit)
        return;
    forgetRecorder();
    raise(events.recorderEnded, m_recordingName, recorderEndText(*exit));
}

void ReceiverLink::watchPlayer() {
    if (m_playerPid == 0)
        return;
    if (!m_platform.launcher.programExit(m_playerPid))
        return;
    m_playerPid = 0;
    raise(events.playerEnded);
}

bool ReceiverLink::createLockListIfMissing() {
    return lock_list::createIfMissing(m_platform.files, lock_list::path(m_exeFolder));
}

void ReceiverLink::loadLockText() {
    const std::string path = lock_list::path(m_exeFolder);
    if (m_platform.files.fileExists(path))
        m_lockText = m_platform.files.readFile(path);
}

void ReceiverLink::connect() {
    // The credentials of this Connect hold from now on: a record that still
    // carries other ones (an earlier Connect's) takes them, so no request goes
    // on with a password the user has replaced. An empty record (made by a
    // request without credentials) is renewed by the receiver's refusal.
    if (http::Authentication* record = m_client.authentication(); record && !record->username().empty()) {
        record->setUsername("root");
        record->setPassword(m_password);
    }
    m_playlistLines = {url("/video.m3u")};
    // The temp folder may be shared with other users and the playlist holds
    // the password: a new owner-only file each time.
    m_platform.files.writePrivateFile(playlistPath(m_tempFolder), listFileBytes(m_playlistLines));
    try {
        raise(events.versionAnswered, ask("/version"));
        m_platform.clock.sleepMs(100);
        raise(events.versionAnswered, ask("/version"));
    } catch (const ClosedMeanwhile&) {
    }
}

void ReceiverLink::endPlayers() {
    // The players' ends from here on are the program's own: no news.
    m_playerPid = 0;
    reapProcesses(m_platform.processes, kSecondPlayerImage);
    reapProcesses(m_platform.processes, kPlayerImage);
}

bool ReceiverLink::restartPlayer() {
    endPlayers();
    raise(events.playersEnded);
    const std::string answer = ask("/channels/getcurrent");
    // The receiver may have answered after the close began: nothing starts.
    if (m_closing)
        return false;
    m_label = "  " + answer;
    raise(events.channelAnswered, m_label);
    startPlayer(livePlayerParameters(m_tempFolder), std::string());
    raise(events.playerStarted);
    return true;
}

ChannelChange ReceiverLink::changeChannel(bool record) {
    ChannelChange change;
    if (m_closing)
        return change;
    m_lockText = lock_list::readLockText(m_platform.files, lock_list::path(m_exeFolder));
    try {
        if (!restartPlayer())
            return change;
    } catch (const ClosedMeanwhile&) {
        return change;
    }
    change.done = true;
    raise(events.channelChanged, m_label);

    if (record) {
        // A parental lock must not depend on the recorder: a failed start is
        // handed back after the lock test.
        try {
            startRecording();
        } catch (const ClosedMeanwhile&) {
            return change;
        } catch (...) {
            change.recordingFailure = std::current_exception();
        }
    }

    if (lock_list::isLocked(m_label, m_lockText)) {
        change.locked = true;
        endPlayers();
    }
    return change;
}

void ReceiverLink::playCurrentChannel() {
    if (m_closing)
        return;
    try {
        restartPlayer();
    } catch (const ClosedMeanwhile&) {
    }
}

void ReceiverLink::stopPlayers() {
    endPlayers();
    raise(events.playersEnded);
}

bool ReceiverLink::playStream(const std::string& streamUrl) {
    if (m_closing)
        return false;
    endPlayers();
    raise(events.playersEnded);
    startPlayer(streamPlayerParameters(streamUrl), std::string());
    return true;
}

void ReceiverLink::startRecording() {
    raise(events.recordingRequested);
    const std::string answer = ask("/video.m3u");
    // An answer that is no address the recorder can take as one unchanged
    // argument ends here like a failed request: nothing stopped, nothing
    // started, and the reason reported.
    std::string streamAddress;
    try {
        streamAddress = recorderAddress(answer);
    } catch (const Failure& refused) {
        raise(events.requestFailed, std::string("/video.m3u"), std::string(refused.what()));
        throw;
    }
    // Recording may have been switched off, or the program closed, while the
    // receiver answered: then nothing is stopped and nothing is started, so
    // no recorder runs unseen.
    if ((events.recordingArmed && !events.recordingArmed()) || m_closing)
        return;
    m_platform.clock.sleepMs(100);

    // The old recording's player is ended here as well: its relay goes at once.
    forgetRecorder();
    m_relay.reset();
    reapProcesses(m_platform.processes, kRecorderImage);
    endPlayers();
    m_platform.clock.sleepMs(200);

    // The time is read first, the date after it.
    const LocalTime time = m_platform.clock.localTime();
    const LocalTime date = m_platform.clock.localTime();
    const std::string name = freeRecordingName(
        m_platform.files, m_exeFolder + program_files::recording(std::string()), time, date);
    const std::string recorderParameters = recorderArguments(streamAddress, name);
    m_platform.clock.sleepMs(200);

    const RecordMode mode = events.recordMode ? events.recordMode() : RecordMode::None;
    if (mode == RecordMode::RecordAndPlay) {
        try {
            m_recorderPid = startRecorder(recorderParameters);
            m_recordingName = name;
            m_platform.clock.sleepMs(400);
            // The player follows the file as it grows, through the relay.
            startPlayer(recordingPlayback(name), m_exeFolder);
        } catch (const std::exception&) {
            // A launch that fails is not reported.
        }
        raise(events.recordingLaunched);
    } else if (mode == RecordMode::SilentRecord) {
        try {
            m_recorderPid = startRecorder(recorderParameters);
            m_recordingName = name;
        } catch (const std::exception&) {
        }
        raise(events.recordingLaunched);
    }
}

void ReceiverLink::stopRecorder() {
    forgetRecorder();
    reapProcesses(m_platform.processes, kRecorderImage);
}

void ReceiverLink::beginClosing() {
    m_closing = true;
    endPrograms();
    removePlaylist();
}

void ReceiverLink::removePlaylist() {
    // It holds the password: it goes with the program, when it is still the
    // one this run wrote.
    if (m_playlistLines.empty() || m_tempFolder.empty())
        return;
    const std::string path = playlistPath(m_tempFolder);
    try {
        if (m_platform.files.fileExists(path) &&
            m_platform.files.readFile(path) == listFileBytes(m_playlistLines))
            m_platform.files.removeFile(path);
    } catch (const std::exception&) {
        // A playlist that cannot be read is left as it is.
    }
}

void ReceiverLink::endPrograms() {
    forgetRecorder();
    m_relay.reset();
    endPlayers();
    // The recorder's name with a capital letter: names compare without case.
    reapProcesses(m_platform.processes, kRecorderImageAtClose);
}

} // namespace velmora
