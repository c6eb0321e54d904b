#include "find_child.h"
#include "update_fixture.h"

#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/program_update_window.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace velmora::testing {
namespace {

const std::string kNewProgram = std::string(200000, 'N') + "new program";

// Real files, except that copies and moves into chosen paths fail, as they do
// in a folder the program may not write.
class RefusingFiles : public Files {
public:
    explicit RefusingFiles(Files& real)
        : m_real(real) {}
    std::string refuse;
    bool fileExists(const std::string& p) const override { return m_real.fileExists(p); }
    bool folderExists(const std::string& p) const override { return m_real.folderExists(p); }
    bool removeFile(const std::string& p) override { return m_real.removeFile(p); }
    bool createFolder(const std::string& p) override { return m_real.createFolder(p); }
    bool renameFile(const std::string& f, const std::string& t) override { return m_real.renameFile(f, t); }
    bool copyFile(const std::string& f, const std::string& t) override {
        if (t == refuse) {
            m_real.writeFile(t, "half a cop"); // a copy that breaks off
            return false;
        }
        return m_real.copyFile(f, t);
    }
    bool moveFile(const std::string& f, const std::string& t) override {
        return t == refuse ? false : m_real.moveFile(f, t);
    }
    std::vector<FolderEntry> listFolder(const std::string& p) const override { return m_real.listFolder(p); }
    std::string readFile(const std::string& p) const override { return m_real.readFile(p); }
    void writeFile(const std::string& p, const std::string& b) override { m_real.writeFile(p, b); }
    void createFile(const std::string& p, const std::string& b) override { m_real.createFile(p, b); }
    void appendFile(const std::string& p, const std::string& b) override { m_real.appendFile(p, b); }
    bool makeExecutable(const std::string& p) override { return m_real.makeExecutable(p); }

private:
    Files& m_real;
};

class Replacement : public UpdateFixture {
protected:
    Replacement() {
        configure();
        server.answer(kFolder + "features.fts", "Faster start");
        QDir(QString::fromStdString(exe)).mkdir(QStringLiteral("upd"));
        write(program(), "old program");
    }
    std::string program() const { return exe + kProgram; }

    // Clicks "Download>>" through the window's guard, noting what the button
    // showed while the body arrived.
    void download(ProgramUpdateWindow& programUpdateWindow) {
        programUpdateWindow.setCloseMainWindow([this] { ++mainWindowClosed; });
        programUpdateWindow.show(); // fetches the features first
        buttonEnabledDuringDownload = false;
        auto work = programUpdateWindow.httpClient().onWork;
        programUpdateWindow.httpClient().onWork = [&, work](http::WorkMode mode, std::int64_t count) {
            buttonEnabledDuringDownload =
                buttonEnabledDuringDownload ||
                child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled();
            if (work)
                work(mode, count);
        };
        child<QPushButton>(programUpdateWindow, "downloadButton")->click();
    }
    void expectNothingReplaced(const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ(read(program()), "old program");
        EXPECT_FALSE(exists(program() + ".bak"));
        EXPECT_FALSE(exists(exe + "upd/" + kProgram));
        EXPECT_TRUE(fake.launcher.instances.empty());
        EXPECT_EQ(mainWindowClosed, 0);
    }

    bool buttonEnabledDuringDownload = false;
    int mainWindowClosed = 0;
};

TEST_F(Replacement, AVerifiedDownloadTakesTheProgramsPlaceAndRestartsIt) {
    for (auto mode : {WebAnswer::Body::Length, WebAnswer::Body::Chunked, WebAnswer::Body::UntilClose}) {
        SCOPED_TRACE(static_cast<int>(mode));
        write(program(), "old program");
        fake.launcher.instances.clear();
        fake.clock.sleeps.clear();
        mainWindowClosed = 0;
        serveSigned(kProgramOnServer, kNewProgram, mode);
        ProgramUpdateWindow programUpdateWindow(fake.platform);
        download(programUpdateWindow);

        EXPECT_TRUE(ui::Dialogs::shown().empty());
        EXPECT_EQ(read(program()), kNewProgram);
        EXPECT_TRUE(QFileInfo(QString::fromStdString(program())).isExecutable());
        EXPECT_FALSE(exists(program() + ".bak"));
        EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});
        EXPECT_EQ(fake.clock.sleeps, std::vector<int>{1500});
        EXPECT_EQ(mainWindowClosed, 1);
        EXPECT_FALSE(programUpdateWindow.isVisible());
        EXPECT_FALSE(buttonEnabledDuringDownload);
        EXPECT_EQ(child<ui::PanelStatusBar>(programUpdateWindow, "statusBar")->panelText(0),
                  QStringLiteral("Download Complete"));
        EXPECT_EQ(child<ui::Gauge>(programUpdateWindow, "progressGauge")->position(),
                  child<ui::Gauge>(programUpdateWindow, "progressGauge")->maximum());
    }
}

TEST_F(Replacement, FailuresReplaceNothingSayWhyAndLeaveTheWindowUsable) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"bad signature",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig", signer.sign("something else"));
         },
         "does not carry a valid signature"},
        {"signature of another key",
         [&] {
             SigningKey other;
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig", other.sign(kNewProgram));
         },
         "does not carry a valid signature"},
        {"signature of the wrong size",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig", signer.sign(kNewProgram).substr(0, 63));
         },
         "does not carry a valid signature"},
        {"truncated download",
         [&] {
             serveSigned(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer, WebAnswer{.body = kNewProgram.substr(0, 100000),
                                                       .framing = WebAnswer::Body::Short,
                                                       .announced = kNewProgram.size()});
         },
         "ended early"},
        {"program not on the server",
         [&] { server.answer(kProgramOnServer + ".sig", signer.sign(kNewProgram)); }, "404 Not Found"},
        {"no signature on the server", [&] { server.answer(kProgramOnServer, kNewProgram); }, "signature"},
        {"no key",
         [&] {
             configure(server.base(), "");
             serveSigned(kProgramOnServer, kNewProgram);
         },
         "No update key"},
        {"a key that is not one",
         [&] {
             configure(server.base(), "bm90IGEga2V5");
             serveSigned(kProgramOnServer, kNewProgram);
         },
         "not a valid public key"},
    };
    for (const Case& c : cases) {
        configure();
        server.answer(kProgramOnServer, WebAnswer{.status = 404, .body = "gone"});
        server.answer(kProgramOnServer + ".sig", WebAnswer{.status = 404, .body = "gone"});
        c.arrange();
        ui::Dialogs::clearShown();
        ProgramUpdateWindow programUpdateWindow(fake.platform);
        download(programUpdateWindow);

        expectNothingReplaced(c.name);
        const auto errors = shownOf(ui::DialogKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_TRUE(errors[0].text.contains(QString::fromLatin1(c.message))) << errors[0].text.toStdString();
        EXPECT_TRUE(child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled()) << c.name;
        EXPECT_TRUE(programUpdateWindow.isVisible()) << c.name;
    }
}

TEST_F(Replacement, AFolderThatCannotTakeTheDownloadChangesNothing) {
    QDir(QString::fromStdString(exe + "upd")).removeRecursively();
    write(exe + "upd", "a file where the folder belongs");
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    download(programUpdateWindow);
    EXPECT_EQ(read(program()), "old program");
    EXPECT_TRUE(fake.launcher.instances.empty());
    EXPECT_EQ(shownOf(ui::DialogKind::Error).size(), 1u);
    EXPECT_TRUE(child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled());
}

TEST_F(Replacement, AProgramThatCannotBeWrittenIsPutBackAsItWas) {
    RefusingFiles files(systemPlatform().files);
    files.refuse = program();
    Platform platform{fake.folders, files,      fake.processes,         fake.launcher,     fake.playerLibrary,
                      fake.clock,   fake.sound, fake.desktopBackground, fake.mediaControls};
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(platform);
    download(programUpdateWindow);
    EXPECT_EQ(read(program()), "old program");
    EXPECT_FALSE(exists(program() + ".bak"));
    EXPECT_TRUE(fake.launcher.instances.empty());
    EXPECT_EQ(mainWindowClosed, 0);
    const auto errors = shownOf(ui::DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("left as it was"))) << errors[0].text.toStdString();
}

TEST_F(Replacement, AnOldBackupIsReplacedAndRemoved) {
    write(program() + ".bak", "backup of an earlier replacement");
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    download(programUpdateWindow);
    EXPECT_EQ(read(program()), kNewProgram);
    EXPECT_FALSE(exists(program() + ".bak"));
    EXPECT_EQ(fake.launcher.instances.size(), 1u);
}

TEST_F(Replacement, AProgramRunningUnderAnotherNameGetsTheNewVersionBesideIt) {
    QFile::remove(QString::fromStdString(program()));
    fake.folders.exeFile = exe + "velmora-dev";
    write(fake.folders.exeFile, "running program");
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    download(programUpdateWindow);
    EXPECT_EQ(read(program()), kNewProgram);
    EXPECT_EQ(read(fake.folders.exeFile), "running program");
    EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});
}

TEST_F(Replacement, AStalledDownloadKeepsTheWindowResponsiveAndClosingItAbandonsTheDownload) {
    serveSigned(kProgramOnServer, kNewProgram, WebAnswer::Body::Stall);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    bool ranDuringDownload = false;
    bool buttonEnabled = true;
    QTimer::singleShot(600, &programUpdateWindow, [&] {
        ranDuringDownload = programUpdateWindow.downloading();
        buttonEnabled = child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled();
        programUpdateWindow.close();
    });
    download(programUpdateWindow);
    EXPECT_TRUE(ranDuringDownload);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(programUpdateWindow.isVisible());
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    expectNothingReplaced("stalled");
    EXPECT_TRUE(child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled());
}

} // namespace
} // namespace velmora::testing
