#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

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
class DownloadProgress;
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

    // Handlers.
    void preselectModule();
    void onModuleChanged();
    void showLibraryVersion();
    void downloadModule();
    void onDownloadBegin(http::WorkMode mode, std::int64_t announced);
    void onDownloadProgress(http::WorkMode mode, std::int64_t count);
    void onDownloadEnd(http::WorkMode mode);

    bool downloading() const { return m_downloading; }

    QGroupBox* downloadGroup = nullptr;
    ui::EffectLabel* libraryVersionLabel = nullptr;
    QLabel* playerLogoImage = nullptr;
    QComboBox* moduleCombo = nullptr;
    QLineEdit* m_downloadAddress = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* checkVersionButton = nullptr;
    ui::Gauge* progressGauge = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

    http::Client m_httpClient;
    std::unique_ptr<http::AntiFreeze> m_antiFreeze;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    bool playerInstalled() const;
    // The installer's file name for the module box text; empty for any other text.
    static std::string installerName(const QString& module);

    Platform& m_platform;
    QLineEdit* m_programFilesFolder = nullptr;
    QLineEdit* m_recorderInstalled = nullptr;
    std::function<void()> m_endProgram;
    std::unique_ptr<update::DownloadProgress> m_progress;
    bool m_downloading = false;
    bool m_cancelled = false;
};

} // namespace velmora
