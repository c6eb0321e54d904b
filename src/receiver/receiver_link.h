#pragma once

// The link to the receiver: Connect's exchange, the channel change with its
// lock test, playing the current channel and recording it. It works with the
// platform services and the HTTP client only; the window tells it the
// receiver's address and password, and hears from it through its events.

#include "http/client.h"
#include "platform/platform.h"
#include "playback/recording_relay.h"
#include "settings/program_settings.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// "http://root:" + password + "@" + address + path: user "root" always; the
// address goes in exactly as typed, the password untrimmed with every byte
// that a URL's user part cannot hold as "%XX" (letters and digits unchanged),
// so that the client, the channel view and the player all read it back whole.
std::string receiverUrl(const std::string& address, const std::string& password, const std::string& path);

// The host of a receiver address as typed ("host", "host:port" or
// "[v6 address]:port"): where the receiver's other ports (the movie stream)
// are reached.
std::string receiverHost(const std::string& address);

// The receiver's page that lists the channels to zap to.
inline constexpr const char* kChannelPagePath = "/body?mode=zap&zapmode=0&zapsubmode=4";

// What a channel change came to.
struct ChannelChange {
    // False when nothing was done: the program is closing.
    bool done = false;
    // The channel is on the lock list: the players were ended again.
    bool locked = false;
    // Starting the recording failed; the lock test ran all the same.
    std::exception_ptr recordingFailure;
};

class ReceiverLink {
public:
    // What the link tells the window (or asks it) while it works. Every event
    // is optional.
    struct Events {
        // The players were ended; the current channel is asked for next.
        std::function<void()> playersEnded;
        // The receiver named its current channel: the label as it is shown
        // ("  " + the answer's bytes, untrimmed).
        std::function<void(const std::string& label)> channelAnswered;
        // The player was started on the live stream.
        std::function<void()> playerStarted;
        // A player was started, on the live stream or on a recording: its
        // process id.
        std::function<void(std::uint32_t pid)> playerLaunched;
        // A channel change has started the player on its channel.
        std::function<void(const std::string& label)> channelChanged;
        // The receiver answered Connect's version request.
        std::function<void(const std::string& version)> versionAnswered;
        // Recording of the channel begins: its stream address is asked for.
        std::function<void()> recordingRequested;
        // Asked once the stream address has come: is recording still wanted?
        std::function<bool()> recordingArmed;
        // Asked before the launches: the record mode chosen in the settings.
        std::function<RecordMode()> recordMode;
        // The recorder (and its player) were launched.
        std::function<void()> recordingLaunched;
        // The recorder ended by itself (not stopped by the program): the
        // recording's name and why, in words (recorderEndText).
        std::function<void(const std::string& recordingName, const std::string& why)> recorderEnded;
        // The player the link started last ended by itself (the user closed
        // it, say), not ended by the program.
        std::function<void()> playerEnded;
        // An outside program could not be started: `role` "player" or
        // "recorder", `program` the name it was looked up by.
        std::function<void(const char* role, const char* program)> programNotStarted;
        // The receiver answered a request: `refused` when the answer was its
        // refusal of the password (status 401), whose page then stands for
        // the answer.
        std::function<void(bool refused)> receiverAnswered;
        // A request to the receiver failed (not one cut by the close): the
        // path asked for and the failure's message. The failure goes on.
        std::function<void(const std::string& path, const std::string& message)> requestFailed;
    };

    ReceiverLink(Platform& platform, http::Client& client);

    Events events;

    // The folders the link works in, each with its trailing separator.
    void setFolders(const std::string& exeFolder, const std::string& tempFolder);
    // The receiver as the window's edits hold it now.
    void setReceiver(const std::string& address, const std::string& password);
    // The receiver's URL for a path, with the current address and password.
    std::string url(const std::string& path) const;

    // Connect.
    // Creates an empty lock list when there is none; true when it did.
    // Throws IoFailure when it cannot.
    bool createLockListIfMissing();
    // Writes the playlist of the live stream (a new owner-only file: it holds
    // the password), then asks the receiver for its version twice with a
    // pause between: the first request after the credentials changed gets the
    // receiver's refusal, the second one carries them. Throws on failure.
    void connect();
    // The lines of the playlist of the last Connect.
    const std::vector<std::string>& playlistLines() const { return m_playlistLines; }

    // Channel change: reloads the lock list, restarts the player on the
    // receiver's current channel, records it when `record`, and refuses a
    // locked channel by ending the players. A failure before the player
    // starts is thrown; a failure of the recording is returned after the
    // lock test.
    ChannelChange changeChannel(bool record);
    // Restarts the player on the current channel, without lock test.
    void playCurrentChannel();
    // Ends the players (not the recorder).
    void stopPlayers();
    // Ends the players as a channel change does and starts the player on a
    // stream the receiver sends (a recording of its disk); false when closing.
    bool playStream(const std::string& streamUrl);
    // The lock list as the last channel change read it (line breaks CR LF).
    const std::string& lockText() const { return m_lockText; }
    // At start-up: the lock list as it is on disk, when there is one.
    void loadLockText();

    // Ends the recorder.
    void stopRecorder();
    // A recorder this link started runs (as far as the link knows).
    bool recorderRunning() const { return m_recorderPid != 0; }
    // Looks whether the recorder has ended by itself; when it has, tells
    // recorderEnded, and the relay to its player ends once it has sent all.
    // Called now and then while the program runs.
    void watchRecorder();
    // Looks whether the player started last has ended by itself; when it
    // has, tells playerEnded once. Called now and then while the program runs.
    void watchPlayer();
    // The relay that serves the recording to its player in the record and
    // play mode; none when none runs.
    const playback::RecordingRelay* relay() const { return m_relay.get(); }

    // Closing has begun: ends the players and the recorder, removes the
    // playlist this run wrote (it holds the password), and from now on
    // nothing is started any more, whatever a handler was waiting for.
    void beginClosing();
    bool closing() const { return m_closing; }
    // Ends the players and the recorder (the program's last act).
    void endPrograms();

private:
    void endPlayers();
    void removePlaylist();
    // A request to the receiver; once closing, its failure ends the step quietly.
    std::string ask(const std::string& path);
    // Start the player or the recorder; one that cannot be started is told
    // through programNotStarted.
    void startPlayer(const std::string& parameters, const std::string& workingFolder);
    // Returns the recorder's process id, 0 when it could not be started.
    int startRecorder(const std::string& parameters);
    // The player's parameters for a recording being written: the address of
    // a new relay that serves the file, or the file itself when no relay can
    // be had.
    std::string recordingPlayback(const std::string& name);
    // The recorder is being ended by the program: its end is no news.
    void forgetRecorder();
    // Asks for the current channel and starts the player; false when closing.
    bool restartPlayer();
    void startRecording();

    Platform& m_platform;
    http::Client& m_client;
    std::string m_exeFolder;
    std::string m_tempFolder;
    std::string m_address;
    std::string m_password;
    std::string m_label;
    std::string m_lockText;
    std::vector<std::string> m_playlistLines;
    bool m_closing = false;
    // The recorder this link started and watches (0: none), and its recording.
    int m_recorderPid = 0;
    // The player started last, while the program has not ended it; 0: none.
    int m_playerPid = 0;
    std::string m_recordingName;
    std::unique_ptr<playback::RecordingRelay> m_relay;
};

} // namespace velmora
