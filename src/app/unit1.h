#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QWidget>
#include <QString>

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
class TForm2;
class TForm3;
class TForm4;
class TForm6;
class TForm7;
class TForm8;
namespace ui {
class BlinkingLabel;
class EffectLabel;
class PanelStatusBar;
} // namespace ui

// The program's own version.
inline constexpr const char* kCurrentVersion = "v3.0 Build 21042010";

// The other windows, created after the main window (in this order).
struct Windows {
    TForm2* form2 = nullptr;
    TForm3* form3 = nullptr;
    TForm4* form4 = nullptr;
    TForm6* form6 = nullptr;
    TForm7* form7 = nullptr;
    TForm8* form8 = nullptr;
};

// The main window: the program's working surface and holder of the shared state.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(Platform& platform, QWidget* parent = nullptr);
    ~TForm1() override;

    // Connect the windows created after this one.
    void attachWindows(const Windows& windows);
    const Windows& windows() const { return m_windows; }
    Platform& platform() { return m_platform; }

    // The receiver URL for a path, built afresh from the two edits.
    std::string receiverUrl(const std::string& path) const;
    // Exe folder computed at creation, with a trailing '/'.
    const std::string& exeFolder() const { return m_exeFolder; }

    // Handlers (each entered through the event guard by its signal).
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void Button1Click();
    void web1DocumentComplete(const QString& address);
    void sComboBox1Change();
    void recClick();
    void sSpeedButton3Click();
    void sSpeedButton1Click();
    void sSpeedButton2Click();
    void sButton1Click();
    void Image4Click();
    void sLabelFX1MouseMove();
    void FtpServerEditMouseMove();
    void FormKeyDown(int key);
    void IdHTTP1Authorization(http::Client& sender, bool& handled);

    // Routines called by the handlers.
    void automaticStart();
    void startRecording();
    void loadSettings();
    void writePlayerProfile();
    void playerLibraryGate();

    // Visible controls.
    QGroupBox* sGroupBox1 = nullptr;
    QGroupBox* sGroupBox2 = nullptr;
    QLineEdit* FtpServerEdit = nullptr;
    QLineEdit* root = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QPushButton* Button1 = nullptr;
    QComboBox* sComboBox1 = nullptr;
    QPushButton* sButton1 = nullptr;
    QToolButton* sSpeedButton1 = nullptr;
    QToolButton* sSpeedButton2 = nullptr;
    QCheckBox* rec = nullptr;
    QToolButton* sSpeedButton3 = nullptr;
    ui::BlinkingLabel* LMDLabel1 = nullptr;
    ui::EffectLabel* sLabelFX1 = nullptr;
    QLabel* sLabel4 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image1 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    ChannelView* web1 = nullptr;
    QLabel* Image4 = nullptr;
    ui::PanelStatusBar* sStatusBar1 = nullptr;

    // Hidden holders.
    QLineEdit* Edit1 = nullptr;      // program files folder
    QLineEdit* Edit2 = nullptr;      // temp folder
    QLineEdit* Edit4 = nullptr;      // player profile folder
    QLineEdit* currentupd = nullptr; // the program's own version
    QPlainTextEdit* Memo1 = nullptr; // lines of lst.m3u
    std::string Memo6;               // the lock list text (bytes)

    // Components.
    http::Client IdHTTP1;
    std::unique_ptr<http::AntiFreeze> IdAntiFreeze1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    // Runs the activation handler at the window's first activation after it was shown.
    void firstActivation();

    Platform& m_platform;
    Windows m_windows;
    std::string m_exeFolder;
    bool m_shown = false;
    bool m_showDone = false;
    bool m_activated = false;
};

} // namespace velmora
