#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {
namespace ui {
class Gauge;
class PanelStatusBar;
} // namespace ui
namespace update {
class DownloadProgress;
}

// The update window: shows the server's version and its features, and
// downloads the new program and puts it in place of the running one.
class ProgramUpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgramUpdateWindow(Platform& platform, QWidget* parent = nullptr);
    ~ProgramUpdateWindow() override;

    // Called after a completed replacement to end the program.
    void setCloseMainWindow(std::function<void()> closeMainWindow);

    // The server's version as received (its exact bytes); serverVersionLabel shows it.
    void setServerVersion(const std::string& bytes);
    const std::string& serverVersion() const { return m_serverVersion; }

    // Handlers.
    void loadFeatures();
    void downloadUpdate();
    void removeBackup();
    void onDownloadBegin(http::WorkMode mode, std::int64_t announced);
    void onDownloadProgress(http::WorkMode mode, std::int64_t count);
    void onDownloadEnd(http::WorkMode mode);

    // True while the new program is being downloaded.
    bool downloading() const { return m_downloading; }

    QLabel* versionCaptionLabel = nullptr;
    QLabel* serverVersionLabel = nullptr;
    QGroupBox* featuresGroup = nullptr;
    QPlainTextEdit* featuresText = nullptr;
    QPushButton* downloadButton = nullptr;
    ui::Gauge* progressGauge = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

    http::Client m_httpClient;
    std::unique_ptr<http::AntiFreeze> m_antiFreeze;

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing the window ends here (close button, Escape, close()).
    void done(int result) override;

private:
    void buildControls();
    void installNewProgram(const std::string& exeFolder, const std::string& runningProgram);

    Platform& m_platform;
    std::function<void()> m_closeMainWindow;
    std::unique_ptr<update::DownloadProgress> m_progress;
    std::string m_serverVersion;
    bool m_downloading = false;
    bool m_cancelled = false;
};

} // namespace velmora
