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
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(Platform& platform, QWidget* parent = nullptr);
    ~TForm2() override;

    // The main window's program files folder and the settings window's wget installed flag.
    void attach(QLineEdit* programFilesEdit, QLineEdit* wgetFlagEdit);
    // How the program ends after a download (default: the application's event loops stop).
    void setEndProgram(std::function<void()> endProgram);

    // Handlers.
    void FormShow();
    void sComboBox1Change();
    void sButton2Click();
    void sButton1Click();
    void IdHTTP1WorkBegin(http::WorkMode mode, std::int64_t announced);
    void IdHTTP1Work(http::WorkMode mode, std::int64_t count);
    void IdHTTP1WorkEnd(http::WorkMode mode);

    bool downloading() const { return m_downloading; }

    QGroupBox* sGroupBox1 = nullptr;
    ui::EffectLabel* sLabelFX1 = nullptr;
    QLabel* Image1 = nullptr;
    QComboBox* sComboBox1 = nullptr;
    QLineEdit* sEdit1 = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;
    ui::Gauge* pb = nullptr;
    ui::PanelStatusBar* sStatusBar1 = nullptr;

    http::Client IdHTTP1;
    std::unique_ptr<http::AntiFreeze> IdAntiFreeze1;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    bool playerInstalled() const;
    // The installer's file name for the module box text; empty for any other text.
    static std::string installerName(const QString& module);

    Platform& m_platform;
    QLineEdit* m_programFilesEdit = nullptr;
    QLineEdit* m_wgetFlagEdit = nullptr;
    std::function<void()> m_endProgram;
    std::unique_ptr<update::DownloadProgress> m_progress;
    bool m_downloading = false;
    bool m_cancelled = false;
};

} // namespace velmora
