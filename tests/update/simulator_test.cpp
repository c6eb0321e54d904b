// The update check, the replacement and the module installer against the
// receiver simulator's update server: the real peer with its own key and files.

#include "find_child.h"
#include "update_fixture.h"

#include "update/module_installer_window.h"
#include "update/program_update_window.h"
#include "update/update_check.h"

#include <QComboBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace velmora::testing {
namespace {

// Starts the receiver simulator with every port set to 0. It reads the first line of the
// simulator's standard output as JSON, taking the update port and the update key from it.
class Simulator {
public:
    explicit Simulator(QStringList arguments) {
        arguments << QStringLiteral("--receiver-port") << QStringLiteral("0")
                  << QStringLiteral("--stream-port") << QStringLiteral("0") << QStringLiteral("--update-port")
                  << QStringLiteral("0");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(VELMORA_RECEIVER_SIM), arguments);
        // Waits up to 10 seconds per read for a full line. If none comes, the key stays empty,
        // which start then reports.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
        m_base = "http://127.0.0.1:" + std::to_string(ready.value(QStringLiteral("update")).toInt());
        m_key = ready.value(QStringLiteral("update_key")).toString().toStdString();
    }
    // Asks the process to end and waits up to 5 seconds.
    ~Simulator() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    const std::string& base() const { return m_base; }
    const std::string& key() const { return m_key; }

private:
    QProcess m_process;
    std::string m_base;
    std::string m_key;
};

class WithSimulator : public UpdateFixture {
protected:
    void start(QStringList arguments) {
        sim = std::make_unique<Simulator>(std::move(arguments));
        // An empty key means the ready line never came.
        ASSERT_FALSE(sim->key().empty()) << "the simulator did not start";
        configure(sim->base(), sim->key());
        // The old program that a replacement must overwrite.
        write(exe + kProgram, "old program");
    }
    void check() {
        // Counts close requests, so tests can see whether the replacement asked to close the main
        // window.
        programUpdateWindow.setCloseMainWindow([this] { ++mainWindowClosed; });
        offer(programUpdateWindow, "v3.0 Build 21042010");
    }
    // The check as the start-up makes it, its result shown by `window`.
    void offer(ProgramUpdateWindow& window, const std::string& programVersion) {
        // The real update check, as made at start-up, against the simulator's server.
        window.offerUpdate(update::checkForUpdate(fake.platform, mainClient, programVersion));
    }

    std::unique_ptr<Simulator> sim;
    http::Client mainClient;
    ProgramUpdateWindow programUpdateWindow{fake.platform};
    int mainWindowClosed = 0;
};

TEST_F(WithSimulator, TheSameVersionOffersNothing) {
    start({});
    check();
    EXPECT_EQ(fake.sound.played, 0);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

TEST_F(WithSimulator, ANewVersionIsOfferedDownloadedAndPutInPlace) {
    // The server announces the program's version with a trailing newline. The check counts that as
    // a different version, as the played sound shows.
    start({QStringLiteral("--update-version"), QStringLiteral("v3.0 Build 21042010\n")});
    QString features;
    // Runs while the offer is shown modally. It reads the features and clicks download from inside
    // that dialog.
    ui::Dialogs::setModalHook([&](QDialog&) {
        features = child<QPlainTextEdit>(programUpdateWindow, "featuresText")->toPlainText();
        child<QPushButton>(programUpdateWindow, "downloadButton")->click();
    });
    check();
    EXPECT_EQ(fake.sound.played, 1);
    EXPECT_TRUE(features.startsWith(QStringLiteral("Velmora Player Ultra Light\n- Channel list")))
        << features.toStdString();
    EXPECT_TRUE(features.contains(QChar(0x062A))); // an Arabic letter of the last line
    EXPECT_EQ(shownOf(ui::DialogKind::Error).size(), 0u);
    const std::string program = read(exe + kProgram);
    // The simulator serves a shell script as the program.
    EXPECT_EQ(program.substr(0, 10), "#!/bin/sh\n");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(exe + kProgram)).isExecutable());
    EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});
    EXPECT_EQ(mainWindowClosed, 1);

    // The next start removes the copy that the replacement left in "upd".
    ASSERT_TRUE(exists(exe + "upd/" + kProgram));
    // A later start, with the version now matching the server's, offers nothing but clears the
    // leftover copy in upd.
    ProgramUpdateWindow next(fake.platform);
    offer(next, "v3.0 Build 21042010\n");
    EXPECT_FALSE(exists(exe + "upd/" + kProgram));
}

TEST_F(WithSimulator, FaultsOfTheServerReplaceNothing) {
    for (const char* fault : {"badsig", "truncate", "missing"}) {
        SCOPED_TRACE(fault);
        ui::Dialogs::clearShown();
        fake.launcher.instances.clear();
        // A fresh simulator for each fault, each announcing a newer version.
        start({QStringLiteral("--update-version"), QStringLiteral("v3.1"), QStringLiteral("--update-fault"),
               QString::fromLatin1(fault)});
        ProgramUpdateWindow window(fake.platform);
        window.setCloseMainWindow([this] { ++mainWindowClosed; });
        ui::Dialogs::setModalHook([&](QDialog&) { child<QPushButton>(window, "downloadButton")->click(); });
        offer(window, "v3.0 Build 21042010");
        EXPECT_EQ(read(exe + kProgram), "old program");
        EXPECT_FALSE(exists(exe + kProgram + ".bak"));
        EXPECT_TRUE(fake.launcher.instances.empty());
        EXPECT_EQ(mainWindowClosed, 0);
        EXPECT_EQ(shownOf(ui::DialogKind::Error).size(), 1u);
    }
}

TEST_F(WithSimulator, TheModuleInstallerFetchesAVerifiedInstallerAndRestarts) {
    start({});
    ModuleInstallerWindow moduleInstallerWindow(fake.platform);
    moduleInstallerWindow.attach([] { return true; }); // the recorder is missing
    bool ended = false;
    moduleInstallerWindow.setEndProgram([&] { ended = true; });
    // "vlc" counts as found on the path, so the combo settles on WGET.
    fake.launcher.onPath = {"vlc"};
    moduleInstallerWindow.show();
    ASSERT_EQ(child<QComboBox>(moduleInstallerWindow, "moduleCombo")->currentText(), QStringLiteral("WGET"));
    // Answers yes to the next question dialog.
    ui::Dialogs::setNextAnswer(true);
    child<QPushButton>(moduleInstallerWindow, "downloadButton")->click();
    // The installer is saved beside the program.
    EXPECT_EQ(read(exe + "wget-1.11.4-1-setup.exe").substr(0, 30), "MZ recorder installer stand-in");
    EXPECT_EQ(fake.launcher.opened, std::vector<std::string>{exe + "wget-1.11.4-1-setup.exe"});
    EXPECT_TRUE(ended);
    // The program is started again after the installer is opened.
    EXPECT_EQ(fake.launcher.instances.size(), 1u);
}

} // namespace
} // namespace velmora::testing
