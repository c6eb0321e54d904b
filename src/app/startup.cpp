// Start-up of the main window: the folders when it is created, the settings,
// the update check, the player profile and the player library gate when it is
// first shown, and the idle page (and in automatic connect mode the
// connection) when it is first activated.
#include "app/unit1.h"

#include "playback/player_profile.h"
#include "settings/settings_file.h"
#include "settings/unit6.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/radio_group.h"
#include "update/player_detection.h"
#include "update/unit2.h"
#include "update/update_check.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineView>

#include <regex>

namespace velmora {

namespace {

// What the self-update leaves behind: the previous program.
constexpr const char* kBackupName = "Velmora Player Ultra Light By TORMIVEN.bak";
// Set by the close handler; a window closed during its own showing ends the program.
constexpr const char* kClosingProperty = "velmoraClosing";
constexpr const char* kCaptionPrefix = "DreamBox Velmora Player PluS Ultra Light Edition By TORMIVEN ";

// Linux distributions ship the 3.0 series of the player; its library is as
// good as the two versions the program was made for.
#if defined(__linux__)
constexpr bool kAcceptDistributionSeries = true;
#else
constexpr bool kAcceptDistributionSeries = false;
#endif

bool supportedPlayerLibrary(const std::string& label) {
    if (label == "Lib version: 1.0.5" || label == "Lib version: 0.8.6b")
        return true;
    static const std::regex series("Lib version: 3\\.0\\.[0-9]+");
    return kAcceptDistributionSeries && std::regex_match(label, series);
}

QString local(const std::string& bytes) {
    return ui::fromBytes(bytes);
}

} // namespace

void TForm1::FormCreate() {
    m_exeFolder = m_platform.folders.exeFolder();
    const std::string backup = m_exeFolder + kBackupName;
    if (m_platform.files.fileExists(backup))
        m_platform.files.removeFile(backup); // a backup that stays is deleted at a later start
    Edit1->setText(local(m_platform.folders.programFilesFolder()));
    Edit2->setText(local(m_platform.folders.tempFolder()));
    Edit4->setText(local(m_platform.folders.appDataFolder() + "vlc/"));
}

void TForm1::FormShow() {
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + currentupd->text());

    const std::string lockList = m_exeFolder + "lst.lck";
    if (m_platform.files.fileExists(lockList))
        Memo6 = m_platform.files.readFile(lockList);

    m_windows.form6->Edit1->setText(m_platform.launcher.findProgram("wget").empty() ? QStringLiteral("False")
                                                                                    : QStringLiteral("True"));

    playerDetection(m_platform, *m_windows.form2, *sLabelFX1);
    loadSettings();
    updateCheck(m_platform, IdHTTP1, currentupd->text(), *m_windows.form7);
    // A completed self-replacement has closed this window: the program ends.
    if (property(kClosingProperty).toBool())
        return;
    writePlayerProfile();
    playerLibraryGate();
}

void TForm1::loadSettings() {
    velmora::loadSettings(settingsPath(m_exeFolder), *FtpServerEdit, *PasswordEdit, *sComboBox1,
                          *m_windows.form6->sRadioGroup1, *m_windows.form6->sRadioGroup2);
}

void TForm1::writePlayerProfile() {
    // Only "Normal" and "Desktop", exactly, have a profile; any other text writes none.
    playback::writePlayerProfile(ui::toBytes(Edit4->text()), ui::toBytes(sComboBox1->currentText()));
}

void TForm1::playerLibraryGate() {
    try {
        if (supportedPlayerLibrary(sLabelFX1->bytes())) {
            Button1->setEnabled(true);
        } else {
            Button1->setEnabled(false);
            Image3->show();
            ui::Dialogs::showModal(*m_windows.form2);
        }
    } catch (const IoFailure& e) {
        ui::Dialogs::message(QStringLiteral("IO error : ") + QString::fromLocal8Bit(e.what()));
    } catch (const DivByZeroFailure& e) {
        ui::Dialogs::message(QStringLiteral("Div by zero error : ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ui::Dialogs::message(QStringLiteral("Unknown error"));
    }
}

void TForm1::FormActivate() {
    WebBrowser1->load(QUrl::fromLocalFile(local(m_exeFolder + "main.htm")));
    const bool autoConnect = m_windows.form6->sRadioGroup2->itemIndex() == 1;
    if (autoConnect)
        Button1Click();
    if (autoConnect)
        automaticStart();
}

} // namespace velmora
