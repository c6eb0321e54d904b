/*
 * Tests that clicking the download button in the program update window fetches the program and its
 * signature from a scripted server and checks them. On success the new program takes the old one's
 * place, the old one is kept as a .bak, the new one is started and the main window is asked to
 * close. The Replacement fixture writes an old program and an empty upd folder. Its download
 * helper offers the server's version, shows the window and clicks the button, recording whether
 * the button was ever enabled while data arrived. Failure cases check that nothing is replaced, a
 * single error dialog explains why and the window stays usable. RefusingFiles wraps the real file
 * system so chosen writes fail, or a file changes right after it is read.
 */
#include "find_child.h"
#include "update_fixture.h"

#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/program_update_window.h"
#include "update/update_check.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace velmora::testing {
namespace {

// 200011 bytes in all, so the truncated case can serve 100000 of them against a larger announced
// length. The trailing text tells it apart from "old program".
const std::string kNewProgram = std::string(200000, 'N') + "new program";

// Real files, except that copies and moves into chosen paths fail, as they do
// in a folder the program may not write.
class RefusingFiles : public Files {
public:
    // Holds a reference to the wrapped files, so they must outlive this object; every call not
    // overridden with a condition passes straight through.
    explicit RefusingFiles(Files& real)
        : m_real(real) {}
    // Target path for which copyFile, moveFile and replaceFile fail; the tests that want a refusal
    // set it to the installed program's path.
    std::string refuse;
    bool fileExists(const std::string& p) const override { return m_real.fileExists(p); }
    bool folderExists(const std::string& p) const override { return m_real.folderExists(p); }
    bool removeFile(const std::string& p) override { return m_real.removeFile(p); }
    bool createFolder(const std::string& p) override { return m_real.createFolder(p); }
    bool renameFile(const std::string& f, const std::string& t) override { return m_real.renameFile(f, t); }
    // Writes a fragment before failing, so the code under test meets a damaged target rather than
    // an untouched one.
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
    // The caller gets the bytes as they were when read, while the file on disk no longer matches
    // them.
    std::string readFile(const std::string& p) const override {
        std::string bytes = m_real.readFile(p);
        // Someone changes the file right after it was read.
        if (p == tamper)
            m_real.writeFile(p, "changed after the check");
        return bytes;
    }
    // Path whose contents are overwritten right after every read of it.
    std::string tamper;
    void writeFile(const std::string& p, const std::string& b) override { m_real.writeFile(p, b); }
    void createFile(const std::string& p, const std::string& b) override { m_real.createFile(p, b); }
    void appendFile(const std::string& p, const std::string& b) override { m_real.appendFile(p, b); }
    bool createNewFile(const std::string& p) override { return m_real.createNewFile(p); }
    bool makeExecutable(const std::string& p) override { return m_real.makeExecutable(p); }
    // Throws rather than returning false, because replaceFile reports failure only through
    // IoFailure.
    void replaceFile(const std::string& p, const std::string& b, const std::string& backup, bool x) override {
        if (p == refuse)
            throw IoFailure("Cannot write to file \"" + p + "\". Permission denied");
        m_real.replaceFile(p, b, backup, x);
    }

private:
    Files& m_real;
};

class Replacement : public UpdateFixture {
protected:
    // Each test starts with the features text served, an empty upd folder beside the program and
    // "old program" in the program's place.
    Replacement() {
        configure();
        // The window fetches this when shown, before any download is started.
        server.answer(kFolder + "features.fts", "Faster start");
        QDir(QString::fromStdString(exe)).mkdir(QStringLiteral("upd"));
        write(program(), "old program");
    }
    // Where the installed program lives; the tests compare its contents and look for program() +
    // ".bak".
    std::string program() const { return exe + kProgram; }

    // Clicks "Download>>" through the window's guard, noting what the button
    // showed while the body arrived.
    void download(ProgramUpdateWindow& programUpdateWindow) {
        // Counts close requests instead of closing anything, so tests can check the window asked
        // once or not at all.
        programUpdateWindow.setCloseMainWindow([this] { ++mainWindowClosed; });
        // The update check found the server's version.
        programUpdateWindow.offerUpdate({update::UpdateCheckResult::Found::SameVersion, serverVersion, {}});
        programUpdateWindow.show(); // fetches the features first
        buttonEnabledDuringDownload = false;
        // The current handler is copied before being replaced, and the new one calls it
        // afterwards, so the window's own progress handling still runs.
        auto work = programUpdateWindow.httpClient().onWork;
        programUpdateWindow.httpClient().onWork = [&, work](http::WorkMode mode, std::int64_t count) {
            // Ored across calls: one report made while the button was enabled keeps it true.
            buttonEnabledDuringDownload =
                buttonEnabledDuringDownload ||
                child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled();
            if (work)
                work(mode, count);
        };
        // The click runs the whole download; the tests read their results after it returns.
        child<QPushButton>(programUpdateWindow, "downloadButton")->click();
    }
    // The trace names the case in any failure. The checks are: the old program is unchanged, there
    // is no backup and no copy in upd, nothing was launched and the main window was not asked to
    // close.
    void expectNothingReplaced(const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ(read(program()), "old program");
        EXPECT_FALSE(exists(program() + ".bak"));
        EXPECT_FALSE(exists(exe + "upd/" + kProgram));
        EXPECT_TRUE(fake.launcher.instances.empty());
        EXPECT_EQ(mainWindowClosed, 0);
    }

    // Lists the names in the program's folder without "." and "..", so a test can compare against
    // the exact set of files it expects.
    std::set<std::string> filesBesideTheProgram() const {
        std::set<std::string> names;
        for (const FolderEntry& e : systemPlatform().files.listFolder(exe))
            if (e.name != "." && e.name != "..")
                names.insert(e.name);
        return names;
    }

    // Set by the onWork hook in download; reset at the start of each download.
    bool buttonEnabledDuringDownload = false;
    // Raised by the close callback that download installs.
    int mainWindowClosed = 0;
};

TEST_F(Replacement, AVerifiedDownloadTakesTheProgramsPlaceAndRestartsIt) {
    // The same replacement runs with the body framed by Content-Length, in chunks, and until the
    // connection closes.
    for (auto mode : {WebAnswer::Body::Length, WebAnswer::Body::Chunked, WebAnswer::Body::UntilClose}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The fixture is set up once for the whole loop, so each pass restores the old program and
        // clears launches, sleeps and close counts left by the previous pass.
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
        // The old program stays until the new one has started and removed it.
        EXPECT_EQ(read(program() + ".bak"), "old program");
        // Only the new program, its backup, config.ini and upd remain; a temporary file left
        // behind would make the set differ.
        EXPECT_EQ(filesBesideTheProgram(),
                  (std::set<std::string>{"Velmora Player Ultra Light By TORMIVEN",
                                         "Velmora Player Ultra Light By TORMIVEN.bak", "config.ini", "upd"}));
        // The launcher starts the path of the running executable, which here is the program just
        // replaced.
        EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});
        // A single pause of 1500 is recorded by the fake clock during the replacement.
        EXPECT_EQ(fake.clock.sleeps, std::vector<int>{1500});
        EXPECT_EQ(mainWindowClosed, 1);
        EXPECT_FALSE(programUpdateWindow.isVisible());
        // The button stayed disabled at every progress report.
        EXPECT_FALSE(buttonEnabledDuringDownload);
        EXPECT_EQ(child<ui::PanelStatusBar>(programUpdateWindow, "statusBar")->panelText(0),
                  QStringLiteral("Download Complete"));
        // The gauge ends full.
        EXPECT_EQ(child<ui::Gauge>(programUpdateWindow, "progressGauge")->position(),
                  child<ui::Gauge>(programUpdateWindow, "progressGauge")->maximum());
    }
}

TEST_F(Replacement, FailuresReplaceNothingSayWhyAndLeaveTheWindowUsable) {
    // Each case arranges the server or the settings, and names the text its error dialog must
    // contain.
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
             // A freshly made key that the settings do not name.
             SigningKey other;
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(
                 kProgramOnServer + ".sig",
                 other.sign(update::signedMessage(update::UpdateRole::Program, serverVersion, kNewProgram)));
         },
         "does not carry a valid signature"},
        {"signature of the wrong size",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             // 63 bytes, one short of the 64-byte signatures that the endless server below serves.
             server.answer(kProgramOnServer + ".sig",
                           signatureFor(kProgramOnServer, kNewProgram).substr(0, 63));
         },
         "does not carry a valid signature"},
        // Signed, but for something else: served under another role, or relabelled.
        {"signature made for the player installer",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig",
                           signatureFor(kFolder + "vlc-1.0.5-win32.exe", kNewProgram));
         },
         "does not carry a valid signature"},
        {"signature made for the recorder installer",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig",
                           signatureFor(kFolder + "wget-1.11.4-1-setup.exe", kNewProgram));
         },
         "does not carry a valid signature"},
        {"signature made for another version",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig",
                           signer.sign(update::signedMessage(update::UpdateRole::Program,
                                                             "v3.0 Build 21042010", kNewProgram)));
         },
         "does not carry a valid signature"},
        {"signature of the bare bytes",
         [&] {
             server.answer(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer + ".sig", signer.sign(kNewProgram));
         },
         "does not carry a valid signature"},
        {"announced larger than a program may be",
         [&] {
             // The signature stays as served, but the program's answer is replaced by one
             // announcing 256 MiB plus one byte, 268435457. The expected message shows that the
             // announced length alone is refused.
             serveSigned(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer, WebAnswer{.body = kNewProgram,
                                                       .framing = WebAnswer::Body::Short,
                                                       .announced = std::size_t(256) * 1024 * 1024 + 1});
         },
         "larger than 268435456 bytes"},
        {"truncated download",
         [&] {
             // Sends 100000 of the 200011 bytes while announcing them all, then closes.
             serveSigned(kProgramOnServer, kNewProgram);
             server.answer(kProgramOnServer, WebAnswer{.body = kNewProgram.substr(0, 100000),
                                                       .framing = WebAnswer::Body::Short,
                                                       .announced = kNewProgram.size()});
         },
         "ended early"},
        {"program not on the server",
         [&] { server.answer(kProgramOnServer + ".sig", signatureFor(kProgramOnServer, kNewProgram)); },
         "404 Not Found"},
        {"no signature on the server", [&] { server.answer(kProgramOnServer, kNewProgram); }, "signature"},
        {"no key",
         [&] {
             // An empty key in the settings.
             configure(server.base(), "");
             serveSigned(kProgramOnServer, kNewProgram);
         },
         "No update key"},
        {"a key that is not one",
         [&] {
             // A value that is not a usable public key.
             configure(server.base(), "bm90IGEga2V5");
             serveSigned(kProgramOnServer, kNewProgram);
         },
         "not a valid public key"},
    };
    for (const Case& c : cases) {
        // Every case starts from fresh settings and 404 answers for both files, so a case arranges
        // only what it needs.
        configure();
        server.answer(kProgramOnServer, WebAnswer{.status = 404, .body = "gone"});
        server.answer(kProgramOnServer + ".sig", WebAnswer{.status = 404, .body = "gone"});
        c.arrange();
        // Cleared so that only this case's dialogs are counted.
        ui::Dialogs::clearShown();
        ProgramUpdateWindow programUpdateWindow(fake.platform);
        download(programUpdateWindow);

        expectNothingReplaced(c.name);
        const auto errors = shownOf(ui::DialogKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_TRUE(errors[0].text.contains(QString::fromLatin1(c.message))) << errors[0].text.toStdString();
        // After the error the button is enabled again, so the user can retry.
        EXPECT_TRUE(child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled()) << c.name;
        EXPECT_TRUE(programUpdateWindow.isVisible()) << c.name;
    }
}

TEST_F(Replacement, AFolderThatCannotTakeTheDownloadChangesNothing) {
    // A plain file takes the folder's place, so the download has nowhere to be stored.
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
    // Real files, except that any copy, move or replacement onto the program's path fails.
    RefusingFiles files(systemPlatform().files);
    files.refuse = program();
    // The fake platform's parts, with the file system swapped for the refusing wrapper.
    Platform platform{fake.folders, files,      fake.processes,         fake.launcher,     fake.playerLibrary,
                      fake.clock,   fake.sound, fake.desktopBackground, fake.mediaControls};
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(platform);
    download(programUpdateWindow);
    EXPECT_EQ(read(program()), "old program");
    // No backup remains: the old program was put back rather than left as a .bak.
    EXPECT_FALSE(exists(program() + ".bak"));
    EXPECT_TRUE(fake.launcher.instances.empty());
    EXPECT_EQ(mainWindowClosed, 0);
    const auto errors = shownOf(ui::DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("left as it was"))) << errors[0].text.toStdString();
}

TEST_F(Replacement, AnOldBackupGivesWayToTheProgramJustReplaced) {
    // A leftover backup from an earlier update.
    write(program() + ".bak", "backup of an earlier replacement");
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    download(programUpdateWindow);
    EXPECT_EQ(read(program()), kNewProgram);
    // The leftover backup is overwritten by the program just replaced.
    EXPECT_EQ(read(program() + ".bak"), "old program");
    EXPECT_EQ(fake.launcher.instances.size(), 1u);
}

// What is installed is what was checked: a download changed on disk after
// its signature was checked does not become the program.
TEST_F(Replacement, TheCheckedBytesAreTheOnesInstalled) {
    // The downloaded copy in upd is overwritten as soon as it has been read. The install must
    // still write kNewProgram, the bytes that were read and checked, and must not write what is on
    // disk afterwards.
    RefusingFiles files(systemPlatform().files);
    files.tamper = exe + "upd/" + kProgram;
    Platform platform{fake.folders, files,      fake.processes,         fake.launcher,     fake.playerLibrary,
                      fake.clock,   fake.sound, fake.desktopBackground, fake.mediaControls};
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(platform);
    download(programUpdateWindow);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(read(program()), kNewProgram);
    EXPECT_EQ(fake.launcher.instances.size(), 1u);
}

// A download that goes on past the most a program may be stops there with a
// message; nothing of it stays and the program is untouched.
TEST_F(Replacement, ADownloadPastItsLimitStopsThereAndChangesNothing) {
    // A server written out by hand, because the scripted framings have no endless body. It answers
    // each connection by looking at the request.
    LoopbackServer endless([&](Peer& peer, int) {
        const std::string request = peer.readRequest();
        if (request.find("features.fts") != std::string::npos) {
            peer.send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnews");
        } else if (request.find(".sig ") != std::string::npos) {
            const std::string sig = signatureFor(kProgramOnServer, kNewProgram);
            // A correct signature, so only the body's length can stop the download.
            peer.send("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + sig);
        } else {
            // Neither length nor chunks: the body lasts as long as the server sends.
            peer.send("HTTP/1.1 200 OK\r\n\r\n");
            peer.sendEndless('N');
        }
    });
    // Points the settings at this server, with the signer's public key.
    configure(endless.base(), signer.publicBase64());
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    download(programUpdateWindow);
    expectNothingReplaced("endless");
    const auto errors = shownOf(ui::DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("larger than 268435456 bytes")))
        << errors[0].text.toStdString();
    // The partial download in upd was removed, not left behind.
    EXPECT_FALSE(exists(exe + "upd/" + kProgram));
}

TEST_F(Replacement, AProgramRunningUnderAnotherNameGetsTheNewVersionBesideIt) {
    // Only the running executable, under its other name, exists in the folder.
    QFile::remove(QString::fromStdString(program()));
    fake.folders.exeFile = exe + "velmora-dev";
    write(fake.folders.exeFile, "running program");
    serveSigned(kProgramOnServer, kNewProgram);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    download(programUpdateWindow);
    // The new version is written under the program's usual name. The running file is left alone,
    // and it is the one that gets started.
    EXPECT_EQ(read(program()), kNewProgram);
    EXPECT_EQ(read(fake.folders.exeFile), "running program");
    EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});
}

TEST_F(Replacement, AStalledDownloadKeepsTheWindowResponsiveAndClosingItAbandonsTheDownload) {
    // The server sends half of the body and then holds the connection open.
    serveSigned(kProgramOnServer, kNewProgram, WebAnswer::Body::Stall);
    ProgramUpdateWindow programUpdateWindow(fake.platform);
    bool ranDuringDownload = false;
    bool buttonEnabled = true;
    // Fires 600 ms into the download, through the event loop that the stalled download keeps
    // running. It records the state, then closes the window.
    QTimer::singleShot(600, &programUpdateWindow, [&] {
        ranDuringDownload = programUpdateWindow.downloading();
        buttonEnabled = child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled();
        programUpdateWindow.close();
    });
    // Returns only once the close has abandoned the stalled download.
    download(programUpdateWindow);
    EXPECT_TRUE(ranDuringDownload);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(programUpdateWindow.isVisible());
    // Abandoning by closing shows no dialog.
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    expectNothingReplaced("stalled");
    // Once abandoned, the download button is enabled again.
    EXPECT_TRUE(child<QPushButton>(programUpdateWindow, "downloadButton")->isEnabled());
}

} // namespace
} // namespace velmora::testing
