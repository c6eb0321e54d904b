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
class DownloadSession;
struct UpdateCheckResult;
} // namespace update

// The update window: shows the server's version and its features, and
// downloads the new program and puts it in place of the running one.
class ProgramUpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgramUpdateWindow(Platform& platform, QWidget* parent = nullptr);
    ~ProgramUpdateWindow() override;

    // Called after a completed replacement to end the program.
    void setCloseMainWindow(std::function<void()> closeMainWindow);

    // Shows what the update check found: a failure as "ERROR: " + its text; the
    // server's version in serverVersionLabel; a version other than the running
    // one with the chime and this window, modally.
    void offerUpdate(const update::UpdateCheckResult& found);
    // The server's version as received (its exact bytes).
    const std::string& serverVersion() const { return m_serverVersion; }

    // Handlers.
    void loadFeatures();
    void downloadUpdate();
    void removeBackup();

    // True while the new program is being downloaded and put in place.
    bool downloading() const;
    // The window's HTTP client, which the program disconnects when it closes.
    http::Client& httpClient();

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing the window ends here (close button, Escape, close()).
    void done(int result) override;

private:
    void buildControls();
    void setServerVersion(const std::string& bytes);

    QLabel* versionCaptionLabel = nullptr;
    QLabel* serverVersionLabel = nullptr;
    QGroupBox* featuresGroup = nullptr;
    QPlainTextEdit* featuresText = nullptr;
    QPushButton* downloadButton = nullptr;
    ui::Gauge* progressGauge = nullptr;
    ui::PanelStatusBar* statusBar = nullptr;

    Platform& m_platform;
    std::function<void()> m_closeMainWindow;
    std::unique_ptr<update::DownloadSession> m_download;
    std::string m_serverVersion;
    // The program was replaced: its backup stays for the new one to remove.
    bool m_replaced = false;
};

} // namespace velmora
