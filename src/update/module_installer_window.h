#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {
namespace ui {
class EffectLabel;
class Gauge;
class PanelStatusBar;
} // namespace ui
namespace update {
class DownloadSession;
}

// The module installer: downloads the installer of the player (VLC) or of the
// recorder (WGET), opens it on request and starts the program again so that
// the new module is detected.
class ModuleInstallerWindow : public QDialog {
    Q_OBJECT
public:
    explicit ModuleInstallerWindow(Platform& platform, QWidget* parent = nullptr);
    ~ModuleInstallerWindow() override;

    // The main window's program files folder and the settings window's wget installed flag.
    void attach(QLineEdit* programFilesFolder, QLineEdit* recorderInstalled);
    // How the program ends after a download (default: the application's event loops stop).
    void setEndProgram(std::function<void()> endProgram);
    // Chooses the player's installer in the module box.
    void selectPlayerModule();

    // Handlers.
    void preselectModule();
    void onModuleChanged();
    void showLibraryVersion();
    void downloadModule();

    bool downloading() const;
    // The window's HTTP client, which the program disconnects when it closes.
    http::Client& httpClient();

    QGroupBox* downloadGroup = nullptr;
    ui::EffectLabel* libraryVersionLabel = nullptr;
    QLabel* playerLogoImage = nullptr;
    QComboBox* moduleCombo = nullptr;
    QLineEdit* m_downloadAddress = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* checkVersionButton = nullptr;
    ui::Gauge* progressGauge = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    // The download address of the module box text (kept for a text that names no module).
    void showInstallerAddress(const QString& module);
    // Locks the download's controls while it runs and frees them after.
    void showDownloading(bool downloading);

    Platform& m_platform;
    QLineEdit* m_programFilesFolder = nullptr;
    QLineEdit* m_recorderInstalled = nullptr;
    std::function<void()> m_endProgram;
    std::unique_ptr<update::DownloadSession> m_download;
};

} // namespace velmora
