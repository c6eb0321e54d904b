/*
 * Tests the module installer window. On showing, it chooses between the VLC and WGET installers
 * depending on whether the player is on the path and what the attached predicate says about the
 * recorder. It builds the download address from the update server, shows the player library's
 * version or the kind of failure, and fetches and verifies a signed installer. A verified
 * installer replaces the file beside the executable, a confirmation decides whether it is opened,
 * and the program is then ended and restarted. The fixture drives all this through a scripted web
 * server, fake platform parts and recorded dialogs.
 */
#include "find_child.h"
#include "update_fixture.h"

#include "ui/effect_label.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/module_installer_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace velmora::testing {
namespace {

const std::string kVlcPath = kFolder + "vlc-1.0.5-win32.exe";
const std::string kWgetPath = kFolder + "wget-1.11.4-1-setup.exe";
// About 100 KB, so a chunked answer arrives in many notifications and a stalled one sends only
// half.
const std::string kInstaller = std::string(100000, 'I') + "installer";

class ModuleInstaller : public UpdateFixture {
protected:
    ModuleInstaller() {
        // configure() with no arguments gives the window the test server and a key. Other tests
        // pass empty values to take either away.
        configure();
        // The predicate reports true when the flag box reads "False", which is the case where WGET
        // may be offered.
        moduleInstallerWindow.attach([this] { return wgetFlag.text() == QStringLiteral("False"); });
        // Ending the program only records "end", so tests can check that it was requested and in
        // which order.
        moduleInstallerWindow.setEndProgram([this] { events.push_back("end"); });
    }
    // Hiding and showing again makes the window run its show-time choice of module once more with
    // the new conditions.
    void showWith(bool playerOnPath, const char* wgetInstalled) {
        fake.launcher.onPath = playerOnPath ? std::vector<std::string>{"vlc"} : std::vector<std::string>{};
        wgetFlag.setText(QString::fromLatin1(wgetInstalled));
        moduleInstallerWindow.hide();
        moduleInstallerWindow.show();
    }
    // Clicks "Download>>", noting what the controls showed while the body arrived.
    void download() {
        // The previous handler is kept and called after the check, so the gauge and status bar
        // still update. The flag is overwritten on every notification, so it holds the state seen
        // at the last one.
        auto work = moduleInstallerWindow.httpClient().onWork;
        moduleInstallerWindow.httpClient().onWork = [this, work](http::WorkMode mode, std::int64_t count) {
            lockedDuringDownload =
                !child<QPushButton>(moduleInstallerWindow, "downloadButton")->isEnabled() &&
                !child<QComboBox>(moduleInstallerWindow, "moduleCombo")->isEnabled() &&
                child<QPushButton>(moduleInstallerWindow, "downloadButton")->text() ==
                    QStringLiteral("Busy...");
            if (work)
                work(mode, count);
        };
        // The click returns only once the transfer has ended or been abandoned, and the checks
        // after download() rely on that.
        child<QPushButton>(moduleInstallerWindow, "downloadButton")->click();
    }
    std::vector<std::string> restarts() const { return fake.launcher.instances; }

    // "True" by default: the recorder counts as installed, so VLC is offered.
    QLineEdit wgetFlag{QStringLiteral("True")};
    ModuleInstallerWindow moduleInstallerWindow{fake.platform};
    std::vector<std::string> events;
    bool lockedDuringDownload = false;
};

// WGET is chosen only when the player is on the path and the flag reads "False". Every other
// combination gives VLC. The address is always the server base plus the installer path.
TEST_F(ModuleInstaller, OffersTheRecorderOnlyWhenItAloneIsMissing) {
    struct Case {
        bool player;
        const char* wgetInstalled;
        const char* module;
        std::string path;
    };
    const Case cases[] = {
        {true, "False", "WGET", kWgetPath},
        {false, "False", "VLC", kVlcPath},
        {true, "True", "VLC", kVlcPath},
        {false, "True", "VLC", kVlcPath},
    };
    for (const Case& c : cases) {
        showWith(c.player, c.wgetInstalled);
        EXPECT_EQ(child<QComboBox>(moduleInstallerWindow, "moduleCombo")->currentText(),
                  QString::fromLatin1(c.module))
            << c.player << c.wgetInstalled;
        EXPECT_EQ(moduleInstallerWindow.downloadAddress().toStdString(), server.base() + c.path);
        EXPECT_TRUE(child<QPushButton>(moduleInstallerWindow, "downloadButton")->isEnabled());
    }
}

// Text that names no module leaves the previous address, here WGET's. Selecting index 0 goes back
// to VLC.
TEST_F(ModuleInstaller, TheModuleBoxChoosesTheAddressAndOtherTextKeepsIt) {
    showWith(true, "True");
    child<QComboBox>(moduleInstallerWindow, "moduleCombo")->setCurrentText(QStringLiteral("WGET"));
    EXPECT_EQ(moduleInstallerWindow.downloadAddress().toStdString(), server.base() + kWgetPath);
    child<QComboBox>(moduleInstallerWindow, "moduleCombo")->setCurrentText(QStringLiteral("vlc player"));
    EXPECT_EQ(moduleInstallerWindow.downloadAddress().toStdString(), server.base() + kWgetPath);
    EXPECT_TRUE(child<QPushButton>(moduleInstallerWindow, "downloadButton")->isEnabled());
    child<QComboBox>(moduleInstallerWindow, "moduleCombo")->setCurrentIndex(0);
    EXPECT_EQ(moduleInstallerWindow.downloadAddress().toStdString(), server.base() + kVlcPath);
}

// Without an update server there is no address, and the download button stays disabled.
TEST_F(ModuleInstaller, WithoutAnUpdateServerThereIsNothingToDownload) {
    configure("", "");
    showWith(false, "True");
    EXPECT_TRUE(moduleInstallerWindow.downloadAddress().isEmpty());
    EXPECT_FALSE(child<QPushButton>(moduleInstallerWindow, "downloadButton")->isEnabled());
}

// version() always throws through `fail`, so its return is never reached.
class ThrowingLibrary : public PlayerLibrary {
public:
    std::function<void()> fail;
    std::string version() const override {
        fail();
        return {};
    }
};

// An empty version is shown as "Not Found " with its trailing space.
TEST_F(ModuleInstaller, CheckShowsTheLibraryVersionOrWhyNot) {
    fake.playerLibrary.value = "3.0.18";
    child<QPushButton>(moduleInstallerWindow, "checkVersionButton")->click();
    EXPECT_EQ(child<ui::EffectLabel>(moduleInstallerWindow, "libraryVersionLabel")->text(),
              QStringLiteral("Lib version: 3.0.18"));
    fake.playerLibrary.value = "";
    child<QPushButton>(moduleInstallerWindow, "checkVersionButton")->click();
    EXPECT_EQ(child<ui::EffectLabel>(moduleInstallerWindow, "libraryVersionLabel")->text(),
              QStringLiteral("Lib version: Not Found "));

    // IoFailure and DivByZeroFailure are shown with their own prefix and message. ConvertFailure
    // and a thrown int both fall to "Unknown error". No case opens a dialog.
    const std::pair<std::function<void()>, const char*> failures[] = {
        {[] { throw IoFailure("Access denied"); }, "IO error : Access denied"},
        {[] { throw DivByZeroFailure("Division by zero"); }, "Div by zero error : Division by zero"},
        {[] { throw ConvertFailure("x"); }, "Unknown error"},
        {[] { throw 42; }, "Unknown error"},
    };
    for (const auto& [fail, text] : failures) {
        ThrowingLibrary library;
        library.fail = fail;
        // The same fake parts as the fixture, except the library, so only the source of the
        // version changes.
        Platform platform{fake.folders,      fake.platform.files, fake.processes, fake.launcher,
                          library,           fake.clock,          fake.sound,     fake.desktopBackground,
                          fake.mediaControls};
        ModuleInstallerWindow window(platform);
        child<QPushButton>(window, "checkVersionButton")->click();
        EXPECT_EQ(child<ui::EffectLabel>(window, "libraryVersionLabel")->text(), QString::fromLatin1(text));
        EXPECT_TRUE(ui::Dialogs::shown().empty());
    }
}

// For each installer: the older file is replaced, no ".part" is left behind, a confirmation and
// then a message are shown, the file is opened, and the program ends and then restarts its own
// executable. Afterwards the controls are unlocked again.
TEST_F(ModuleInstaller, AVerifiedInstallerIsSavedOpenedOnRequestAndTheProgramRestarts) {
    struct Case {
        bool player;
        const char* wgetInstalled;
        std::string path;
        std::string file;
    };
    const Case cases[] = {
        {false, "True", kVlcPath, "vlc-1.0.5-win32.exe"},
        {true, "False", kWgetPath, "wget-1.11.4-1-setup.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ui::Dialogs::clearShown();
        fake.launcher.opened.clear();
        fake.launcher.instances.clear();
        events.clear();
        // A file already in place shows that a verified download overwrites it.
        write(exe + c.file, "older installer");
        // Chunked framing yields several work notifications, during which the lock is observed.
        serveSigned(c.path, kInstaller, WebAnswer::Body::Chunked);
        showWith(c.player, c.wgetInstalled);
        // The confirmation is answered yes, so the installer is opened.
        ui::Dialogs::setNextAnswer(true);
        download();

        EXPECT_TRUE(lockedDuringDownload);
        EXPECT_TRUE(child<QLabel>(moduleInstallerWindow, "playerLogoImage")->isVisible());
        EXPECT_EQ(read(exe + c.file), kInstaller);
        EXPECT_FALSE(exists(exe + c.file + ".part"));
        ASSERT_EQ(ui::Dialogs::shown().size(), 2u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Confirm);
        EXPECT_EQ(ui::Dialogs::shown()[0].text, QStringLiteral("Do you want to Install Now?! "));
        EXPECT_EQ(ui::Dialogs::shown()[1].kind, ui::DialogKind::Message);
        EXPECT_EQ(ui::Dialogs::shown()[1].text,
                  QStringLiteral("Press OK After Fenish Install Waiting Job..."));
        EXPECT_EQ(fake.launcher.opened, std::vector<std::string>{exe + c.file});
        EXPECT_EQ(events, std::vector<std::string>{"end"});
        EXPECT_EQ(restarts(), std::vector<std::string>{fake.folders.exeFile});
        EXPECT_EQ(child<ui::PanelStatusBar>(moduleInstallerWindow, "statusBar")->panelText(0),
                  QStringLiteral("Download Complete!"));
        EXPECT_EQ(child<ui::Gauge>(moduleInstallerWindow, "progressGauge")->position(),
                  child<ui::Gauge>(moduleInstallerWindow, "progressGauge")->maximum());
        EXPECT_TRUE(child<QPushButton>(moduleInstallerWindow, "downloadButton")->isEnabled());
        EXPECT_EQ(child<QPushButton>(moduleInstallerWindow, "downloadButton")->text(),
                  QStringLiteral("Download>>"));
        EXPECT_TRUE(child<QComboBox>(moduleInstallerWindow, "moduleCombo")->isEnabled());
    }
}

// Answering no skips opening the file, but the waiting message, the end and the restart still
// follow.
TEST_F(ModuleInstaller, CancelStillRestartsButOpensNothing) {
    serveSigned(kVlcPath, kInstaller);
    showWith(false, "True");
    ui::Dialogs::setNextAnswer(false);
    download();
    EXPECT_EQ(read(exe + "vlc-1.0.5-win32.exe"), kInstaller);
    EXPECT_TRUE(fake.launcher.opened.empty());
    EXPECT_EQ(shownOf(ui::DialogKind::Message).size(), 1u);
    EXPECT_EQ(events, std::vector<std::string>{"end"});
    EXPECT_EQ(restarts().size(), 1u);
}

// The request still goes to the VLC path, since the address is kept, but nothing is saved or
// opened. The program still restarts.
TEST_F(ModuleInstaller, AnotherModuleTextSavesAndOpensNothingButRestarts) {
    serveSigned(kVlcPath, kInstaller);
    showWith(false, "True");
    child<QComboBox>(moduleInstallerWindow, "moduleCombo")->setCurrentText(QStringLiteral("vlc-1.0.5"));
    ui::Dialogs::setNextAnswer(true);
    download();
    EXPECT_FALSE(exists(exe + "vlc-1.0.5-win32.exe"));
    EXPECT_TRUE(fake.launcher.opened.empty());
    EXPECT_EQ(server.paths().back(), kVlcPath);
    EXPECT_EQ(restarts().size(), 1u);
}

// Each failing check leaves the older file as it was and no ".part" behind. It shows exactly one
// error dialog, neither opens anything nor ends or restarts the program, and unlocks the controls.
TEST_F(ModuleInstaller, AnInstallerThatFailsItsChecksIsNeitherSavedNorOpened) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"bad signature",
         [&] {
             server.answer(kVlcPath, kInstaller);
             server.answer(kVlcPath + ".sig", signer.sign(kInstaller + "x"));
         }},
        {"truncated",
         [&] {
             serveSigned(kVlcPath, kInstaller);
             // Announces the full size but sends 50000 bytes and closes, so the body comes up
             // short.
             server.answer(kVlcPath, WebAnswer{.body = kInstaller.substr(0, 50000),
                                               .framing = WebAnswer::Body::Short,
                                               .announced = kInstaller.size()});
         }},
        {"not on the server", [&] { server.answer(kVlcPath, WebAnswer{.status = 404, .body = "gone"}); }},
        // Signed, but for another purpose: the program, or the other installer.
        {"signature made for the program",
         [&] {
             server.answer(kVlcPath, kInstaller);
             // signatureFor binds a signature to another path. A valid signature over the same
             // bytes is still refused.
             server.answer(kVlcPath + ".sig", signatureFor(kProgramOnServer, kInstaller));
         }},
        {"signature made for the recorder installer",
         [&] {
             server.answer(kVlcPath, kInstaller);
             server.answer(kVlcPath + ".sig", signatureFor(kWgetPath, kInstaller));
         }},
        {"no key",
         [&] {
             // The server is kept but the key is emptied, so nothing can be verified.
             configure(server.base(), "");
             serveSigned(kVlcPath, kInstaller);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the default configuration before `arrange` changes it.
        configure();
        c.arrange();
        write(exe + "vlc-1.0.5-win32.exe", "older installer");
        ui::Dialogs::clearShown();
        showWith(false, "True");
        ui::Dialogs::setNextAnswer(true);
        download();
        EXPECT_EQ(read(exe + "vlc-1.0.5-win32.exe"), "older installer");
        EXPECT_FALSE(exists(exe + "vlc-1.0.5-win32.exe.part"));
        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Error);
        EXPECT_TRUE(fake.launcher.opened.empty());
        EXPECT_TRUE(restarts().empty());
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(child<QPushButton>(moduleInstallerWindow, "downloadButton")->isEnabled());
        EXPECT_TRUE(child<QComboBox>(moduleInstallerWindow, "moduleCombo")->isEnabled());
        EXPECT_EQ(child<QPushButton>(moduleInstallerWindow, "downloadButton")->text(),
                  QStringLiteral("Download>>"));
    }
}

TEST_F(ModuleInstaller, AStalledDownloadCanBeAbandonedByClosingTheWindow) {
    // The server sends half the body and then waits until it is stopped, so only closing the
    // window can end the download.
    serveSigned(kVlcPath, kInstaller, WebAnswer::Body::Stall);
    showWith(false, "True");
    bool ranDuringDownload = false;
    // The timer fires while the download is processing messages. It records that the download was
    // still running and closes the window. Because the window is the timer's context, the timer is
    // dropped if the window goes away first.
    QTimer::singleShot(600, &moduleInstallerWindow, [&] {
        ranDuringDownload = moduleInstallerWindow.downloading();
        moduleInstallerWindow.close();
    });
    download();
    EXPECT_TRUE(ranDuringDownload);
    EXPECT_FALSE(moduleInstallerWindow.isVisible());
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_FALSE(exists(exe + "vlc-1.0.5-win32.exe"));
    EXPECT_FALSE(exists(exe + "vlc-1.0.5-win32.exe.part"));
    EXPECT_TRUE(restarts().empty());
    // The combo box is unlocked again even though the download was abandoned.
    EXPECT_TRUE(child<QComboBox>(moduleInstallerWindow, "moduleCombo")->isEnabled());
}

} // namespace
} // namespace velmora::testing
