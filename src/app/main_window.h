#pragma once

#include "http/anti_freeze.h"
#include "http/client.h"
#include "platform/platform.h"
#include "receiver/local_timers.h"
#include "receiver/receiver_link.h"
#include "settings/program_settings.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWebEngineView;

namespace velmora {
class ChannelListPanel;
class ChannelView;
class GuideLine;
class ModuleInstallerWindow;
class ParentalLockWindow;
class AuthorizationWindow;
class SettingsWindow;
class ProgramUpdateWindow;
class AboutWindow;
class RecordingsWindow;
class TimerListWindow;
struct TimerRequest;
namespace ui {
class BlinkingLabel;
class EffectLabel;
class PanelStatusBar;
} // namespace ui

// The program's own version.
inline constexpr const char* kProgramVersion = "v3.0 Build 21042010";

// The other windows, created after the main window (in this order).
struct Windows {
    ModuleInstallerWindow* moduleInstallerWindow = nullptr;
    ParentalLockWindow* parentalLockWindow = nullptr;
    AuthorizationWindow* authorizationWindow = nullptr;
    SettingsWindow* settingsWindow = nullptr;
    ProgramUpdateWindow* programUpdateWindow = nullptr;
    AboutWindow* aboutWindow = nullptr;
};

// The main window: the program's working surface and holder of the shared state.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Connect the windows created after this one.
    void attachWindows(const Windows& windows);
    // The channel list beside the channel view, shown on demand.
    void attachChannelList(ChannelListPanel& panel);
    bool channelListShown() const { return m_settings.channelListShown; }
    // The receiver's recordings and timers, opened from the frame's title line.
    void attachDiskWindows(RecordingsWindow& recordings, TimerListWindow& timers);
    const Windows& windows() const { return m_windows; }
    Platform& platform() { return m_platform; }

    // The receiver URL for a path, with the two edits' current texts.
    std::string receiverUrl(const std::string& path) const { return m_link.url(path); }
    // Folders looked up at creation; each ends with '/' except the program files folder.
    const std::string& exeFolder() const { return m_exeFolder; }
    // The program's settings, as the user has them now.
    ProgramSettings& settings() { return m_settings; }
    const std::string& programFilesFolder() const { return m_programFilesFolder; }
    const std::string& tempFolder() const { return m_tempFolder; }
    const std::string& playerProfileFolder() const { return m_playerProfileFolder; }
    // The program's own version.
    QString programVersion() const { return QString::fromLatin1(kProgramVersion); }
    // The lines of the playlist Connect wrote last.
    const std::vector<std::string>& playlistLines() const { return m_link.playlistLines(); }
    // The lock list text (bytes) as the last channel change read it.
    const std::string& lockText() const { return m_link.lockText(); }
    // The name of the tuned channel as the receiver gave it (its exact bytes).
    const std::string& channelName() const;
    // The receiver password as typed in the password edit.
    QString receiverPassword() const;
    // The HTTP client for the receiver and the start-up version request,
    // which the program disconnects when it closes.
    http::Client& httpClient() { return m_httpClient; }
    // Closing has begun: nothing is started any more.
    bool closing() const { return m_link.closing(); }
    // Ends the players and the recorder: the program's last act.
    void endOutsidePrograms() { m_link.endPrograms(); }

    // Handlers (each entered through the event guard by its signal).
    void prepareFolders();
    void startUp();
    void finishStartUp();
    void shutDown();
    void connectToReceiver();
    void onDocumentComplete(const QString& address);
    void openParentalLock();
    const LocalTimerSchedule& localTimers() const { return m_localTimers; }
    // Zaps to the previous (-1) or next (1) channel of the tuned channel's bouquet.
    void stepChannel(int step);

    // Routines called by the handlers.
    void detectPlayer();
    void playCurrentChannel();
    void writePlayerProfile();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Handlers and routines the window's own signals and timers run.
    // The user picked an item of the video mode selector: restarts when it
    // is another mode than the one this run started with.
    void chooseVideoMode(int index);
    void restartForVideoMode();
    void onAutoRecordToggled();
    void stopRecording();
    void openHomePage();
    void openSettings();
    void openAbout();
    void updateChannelHint();
    void updateAddressHint();
    void handleFunctionKey(Qt::Key key);
    // Shows or hides the channel list beside the channel view.
    void setChannelListShown(bool shown);
    void toggleChannelList();
    // Opens the window of the receiver's recordings (its timers), read anew.
    void openRecordings();
    void openTimers();
    // The recordings window asks to play a recording the receiver streams:
    // the live player ends as on a zap and the player starts on the stream.
    void playRecording(const QString& url, const QString& title);
    // A timer on the receiver from an event of the guide: checked against
    // the receiver's timers before it is sent, and the answer shown in the
    // timer list and the channel list.
    void setReceiverTimer(const TimerRequest& request);
    // "Record here": a timer the program runs itself, refused when it
    // overlaps another, asked for when it conflicts with what is watched
    // or recorded now, and kept in timers.lst.
    void setLocalTimer(const TimerRequest& request);
    // Deletes the local timer at `index` (a recording it runs stops).
    void deleteLocalTimer(int index);
    // Does what the local timers say is due now (start or stop a recording).
    void runLocalTimers();
    // The close of the program while a recording is copied: true when the
    // user wants it (the copy stops, its part stays and the user is told).
    bool closeDuringCopy();
    // The channel list brought the receiver to a channel: the channel change runs.
    void onChannelZapped(const QString& reference);
    // A command of the desktop's media controls (media keys, playerctl).
    void onMediaCommand(MediaControls::Command command);
    void supplyReceiverCredentials(http::Client& sender, bool& handled);
    // Reads config.ini into the settings and shows them.
    void loadSettings();
    void showSettings();
    // Shows a video mode text in the selector without it counting as a choice.
    void showVideoMode(const QString& text);
    void applyPlayerLibraryGate();
    // In the Desktop video mode, has the started player's window made the
    // desktop background.
    void makePlayerTheBackground(std::uint32_t playerPid);

    void buildControls();
    // Shows what the receiver link reports while it works.
    void showLinkEvents();
    // Runs the activation handler at the window's first activation after it was shown.
    void finishStartUpOnce();
    void showDesktopModeOutcome(DesktopBackground::Outcome outcome);
    // Status bar panel 0: what is on the tuned channel now, and next in its tooltip.
    void showGuideLine();
    // Panel 0 shows, first to last: the receiver's refusal of the password
    // while it lasts, a notice for its time, the guide line.
    void showFirstPanel();
    // A notice in panel 0 (a short text, the whole story in its tooltip).
    void showNotice(const QString& text, const QString& toolTip);
    // The receiver answered; `refused`: it refused the password.
    void showPasswordRefusal(bool refused);
    // The channel change every zap runs: name, lock test, player, recording,
    // and the guide line once it is done.
    void changeChannel(bool record);
    // Runs `work` as soon as the HTTP client has no request waiting (a
    // request of the channel list may be under way).
    void whenClientFree(std::function<void()> work);
    // Reads the channel lists from the receiver (once per Connect).
    void readChannelLists();
    // The channel list marks the channel the receiver plays.
    void followPlayingChannel();
    void setReceiverBusy(bool busy);
    // Offers the desktop's media controls, and tells them what plays.
    void startMediaControls();
    // The local timers: read at start, written on each change, shown in
    // the timer list window.
    void loadLocalTimers();
    void saveLocalTimers();
    void showLocalTimers();
    // What a local timer's recording would take from the user now (another
    // channel watched, a recording running); empty when nothing.
    QString localTimerConflict(const LocalTimer& timer) const;
    void startLocalTimer(const LocalTimer& timer);
    void endLocalTimer(LocalTimer timer, const QString& why);
    void publishMediaState();

    // Visible controls.
    QGroupBox* mainGroup = nullptr;
    QGroupBox* connectionGroup = nullptr;
    QLineEdit* receiverAddressEdit = nullptr;
    QLineEdit* receiverLoginEdit = nullptr;
    QLineEdit* receiverPasswordEdit = nullptr;
    QPushButton* connectButton = nullptr;
    QComboBox* videoModeCombo = nullptr;
    QPushButton* settingsButton = nullptr;
    QToolButton* homePageButton = nullptr;
    QToolButton* parentalLockButton = nullptr;
    QCheckBox* autoRecordCheck = nullptr;
    QToolButton* stopRecordingButton = nullptr;
    QToolButton* channelListButton = nullptr;
    QToolButton* recordingsButton = nullptr;
    QToolButton* timersButton = nullptr;
    ui::BlinkingLabel* recordingLabel = nullptr;
    ui::EffectLabel* channelLabel = nullptr;
    QLabel* lockedLabel = nullptr;
    QLabel* libraryWarningImage = nullptr;
    QLabel* logoImage = nullptr;
    QWebEngineView* idleView = nullptr;
    ChannelView* channelView = nullptr;
    QLabel* aboutImage = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

    // Components.
    http::Client m_httpClient;
    std::unique_ptr<http::AntiFreeze> m_antiFreeze;

    Platform& m_platform;
    ProgramSettings m_settings;
    ReceiverLink m_link;
    Windows m_windows;
    // What is on the tuned channel, for status bar panel 0.
    GuideLine* m_guideLine = nullptr;
    std::string m_exeFolder;
    std::string m_programFilesFolder;
    std::string m_tempFolder;
    std::string m_playerProfileFolder;
    bool m_shown = false;
    bool m_showDone = false;
    bool m_activated = false;
    // The video mode this run started with, as the settings gave it.
    QString m_videoModeAtStart = QStringLiteral("Normal");
    bool m_desktopModeNoticeShown = false; // once a run
    QTimer* m_noticeTimer = nullptr;       // runs while a notice has panel 0
    QString m_noticeText;
    QString m_noticeToolTip;
    bool m_passwordRefused = false; // the receiver's last answer refused the password
    ChannelListPanel* m_channelList = nullptr;
    RecordingsWindow* m_recordingsWindow = nullptr;
    TimerListWindow* m_timerListWindow = nullptr;
    bool m_connected = false;        // Connect has run
    bool m_channelListsRead = false; // the lists were asked for since the last Connect
    // The channel change running was asked for in this window (its keys or
    // its channel list): the player's window, when it takes the focus as it
    // appears, gives it back.
    bool m_focusStaysHere = false;
    bool m_playerRunning = false; // the player was started on the tuned channel and not ended since
    LocalTimerSchedule m_localTimers;
    QTimer* m_localTimerTick = nullptr;
    bool m_localRecording = false;     // a local timer's recording is wanted (or runs)
    bool m_runningLocalTimers = false; // runLocalTimers is under way (a zap waits)
};

} // namespace velmora
