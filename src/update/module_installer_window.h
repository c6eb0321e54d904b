#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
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

    // `recorderMissing` tells whether the recorder is known to be missing.
    void attach(std::function<bool()> recorderMissing);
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
    // The download address of the chosen module; empty when the box names none.
    const QString& downloadAddress() const { return m_downloadAddress; }
    // The window's HTTP client, which the program disconnects when it closes.
    http::Client& httpClient();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    // The download address of the module box text (kept for a text that names no module).
    void showInstallerAddress(const QString& module);
    // Locks the download's controls while it runs and frees them after.
    void showDownloading(bool downloading);

    QGroupBox* downloadGroup = nullptr;
    ui::EffectLabel* libraryVersionLabel = nullptr;
    QLabel* playerLogoImage = nullptr;
    QComboBox* moduleCombo = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* checkVersionButton = nullptr;
    ui::Gauge* progressGauge = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

    Platform& m_platform;
    std::function<bool()> m_recorderMissing;
    std::function<void()> m_endProgram;
    std::unique_ptr<update::DownloadSession> m_download;
    // The download address of the chosen module; empty when the box names none.
    QString m_downloadAddress;
};

} // namespace velmora
