#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWebEngineView;

namespace velmora {
class ChannelView;
class GuideLine;
class ModuleInstallerWindow;
class ParentalLockWindow;
class AuthorizationWindow;
class SettingsWindow;
class ProgramUpdateWindow;
class AboutWindow;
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
    const Windows& windows() const { return m_windows; }
    Platform& platform() { return m_platform; }

    // The receiver URL for a path, built afresh from the two edits.
    std::string receiverUrl(const std::string& path) const;
    // Exe folder computed at creation, with a trailing '/'.
    const std::string& exeFolder() const { return m_exeFolder; }

    // Handlers (each entered through the event guard by its signal).
    void prepareFolders();
    void startUp();
    void finishStartUp();
    void shutDown();
    void connectToReceiver();
    void onDocumentComplete(const QString& address);
    void restartForVideoMode();
    void onAutoRecordToggled();
    void stopRecording();
    void openHomePage();
    void openParentalLock();
    void openSettings();
    void openAbout();
    void updateChannelHint();
    void updateAddressHint();
    void handleFunctionKey(int key);
    void supplyReceiverCredentials(http::Client& sender, bool& handled);

    // Routines called by the handlers.
    void detectPlayer();
    void playCurrentChannel();
    void startRecording();
    void loadSettings();
    void writePlayerProfile();
    void applyPlayerLibraryGate();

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
    ui::BlinkingLabel* recordingLabel = nullptr;
    ui::EffectLabel* channelLabel = nullptr;
    QLabel* lockedLabel = nullptr;
    QLabel* libraryWarningImage = nullptr;
    QLabel* logoImage = nullptr;
    QWebEngineView* idleView = nullptr;
    ChannelView* channelView = nullptr;
    QLabel* aboutImage = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

    // Hidden holders.
    QLineEdit* m_programFilesFolder = nullptr;  // program files folder
    QLineEdit* m_tempFolder = nullptr;          // temp folder
    QLineEdit* m_playerProfileFolder = nullptr; // player profile folder
    QLineEdit* m_programVersion = nullptr;      // the program's own version
    QPlainTextEdit* m_playlistLines = nullptr;  // lines of lst.m3u
    std::string m_lockText;                     // the lock list text (bytes)

    // Components.
    http::Client m_httpClient;
    std::unique_ptr<http::AntiFreeze> m_antiFreeze;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    // Runs the activation handler at the window's first activation after it was shown.
    void finishStartUpOnce();

    Platform& m_platform;
    Windows m_windows;
    // What is on the tuned channel, for status bar panel 0.
    GuideLine* m_guideLine = nullptr;
    std::string m_exeFolder;
    bool m_shown = false;
    bool m_showDone = false;
    bool m_activated = false;
};

} // namespace velmora
