/*
 * Drives update::checkForUpdate against a scripted web server and checks what
 * ProgramUpdateWindow::offerUpdate then does with its result: whether the chime plays, which
 * dialogs are recorded, what the features memo and version label show, and which files and folders
 * remain. Each test first tells the server how to answer paths under kFolder, then calls run(),
 * which checks with kCurrent as the running version and hands the result to the window.
 * ui::Dialogs keeps a record of each dialog shown, which tests read afterwards through shown() and
 * shownOf(). The last two tests check the embedded chime wave against its script and the
 * Windows-1256 byte mapping.
 */
#include "find_child.h"
#include "update_fixture.h"

#include "update/chime.h"
#include "update/cp1256.h"
#include "update/program_update_window.h"
#include "update/update_check.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>

namespace velmora::testing {
namespace {

// The running program's version for every check made through run(); a server answer byte-equal to
// it counts as the same version.
const QString kCurrent = QStringLiteral("v3.0 Build 21042010");

// The constructor's configure() writes this test's server base and public key into config.ini, so
// each test starts with an update server set; tests wanting another set-up call configure again.
class UpdateCheck : public UpdateFixture {
protected:
    UpdateCheck() { configure(); }
    // Uses the fixture's own window; a test that needs a fresh window for each iteration calls
    // offer with its own.
    void run() { offer(programUpdateWindow); }
    // The check as the start-up makes it, its result shown by `window`.
    void offer(ProgramUpdateWindow& window) {
        // The running version is passed as bytes, since the server's version text is compared and
        // kept as raw bytes.
        window.offerUpdate(update::checkForUpdate(fake.platform, mainClient, ui::toBytes(kCurrent)));
    }

    http::Client mainClient;
    ProgramUpdateWindow programUpdateWindow{fake.platform};
};

// The label shows the server's version even when nothing is offered.
TEST_F(UpdateCheck, TheSameVersionPlaysNothingAndShowsNothing) {
    server.answer(kFolder + "version.vrs", "v3.0 Build 21042010");
    run();
    EXPECT_EQ(fake.sound.played, 0);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(child<QLabel>(programUpdateWindow, "serverVersionLabel")->text(), kCurrent);
    // Only version.vrs is requested: with equal versions the features file is never fetched.
    EXPECT_EQ(server.paths(), std::vector<std::string>{kFolder + "version.vrs"});
}

// The comparison is plain byte equality with no ordering: a trailing line break, a CR LF, a
// letter-case change and an older version all count as new.
TEST_F(UpdateCheck, AnyDifferenceOffersTheUpdateWithChimeAndFeatures) {
    const char* versions[] = {
        "v3.0 Build 21042010\n",   // a trailing line break
        "v3.0 Build 21042010\r\n", //
        "v3.0 build 21042010",     // letter case
        "v2.9 Build 01012009",     // an older one
        "v3.1 Build 01052011",
    };
    // Each iteration clears the dialog record and the sound count and builds its own window, so
    // one version's results don't count toward the next.
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        ui::Dialogs::clearShown();
        fake.sound.played = 0;
        server.answer(kFolder + "version.vrs", version);
        server.answer(kFolder + "features.fts", "Faster start\r\nNew channels");
        ProgramUpdateWindow window(fake.platform);
        QString memoWhileShown;
        // The hook runs while the window is being shown modally, so reading the memo there proves
        // the features were loaded before the window opened.
        ui::Dialogs::setModalHook(
            [&](QDialog&) { memoWhileShown = child<QPlainTextEdit>(window, "featuresText")->toPlainText(); });
        offer(window);

        EXPECT_EQ(fake.sound.played, 1);
        // The played sound is the whole chime wave: a 44-byte header and 92160 data bytes, as the
        // Chime test checks.
        EXPECT_EQ(fake.sound.lastSize, 44u + 92160u);
        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Modal);
        EXPECT_EQ(ui::Dialogs::shown()[0].text, QStringLiteral("ProgramUpdateWindow"));
        // The version is kept as served, its line break included.
        EXPECT_EQ(window.serverVersion(), version);
        // Each CR LF becomes "\n", and a line break is added after the last line.
        EXPECT_EQ(memoWhileShown, QStringLiteral("Faster start\nNew channels\n"));
    }
}

// The window keeps its size: a resizable one is given the window manager's
// resize handle along its bottom edge and a maximize button. Its controls
// fit inside it, the status bar at the bottom included.
TEST_F(UpdateCheck, TheWindowHasAFixedSizeThatHoldsItsControls) {
    // Shown so that the layout gives the window and its controls real geometry.
    programUpdateWindow.show();
    // Equal minimum and maximum sizes are what make the size fixed.
    EXPECT_EQ(programUpdateWindow.minimumSize(), programUpdateWindow.maximumSize());
    EXPECT_EQ(programUpdateWindow.size(), programUpdateWindow.minimumSize());
    for (const char* name : {"featuresText", "downloadButton", "progressGauge", "statusBar"}) {
        SCOPED_TRACE(name);
        const QWidget* control = child<QWidget>(programUpdateWindow, name);
        // A control's position is relative to its parent, so its origin is mapped into window
        // coordinates before comparing with the window's rectangle.
        const QRect inWindow(control->mapTo(&programUpdateWindow, QPoint(0, 0)), control->size());
        EXPECT_TRUE(programUpdateWindow.rect().contains(inWindow))
            << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x" << inWindow.height();
    }
    programUpdateWindow.hide();
}

TEST_F(UpdateCheck, FeatureTextIsShownInTheArabicCodePage) {
    // Any version other than kCurrent, so the window opens with the features.
    server.answer(kFolder + "version.vrs", "v3.1");
    // "Salam" in Arabic letters, then a line with bytes that differ from Latin-1.
    server.answer(kFolder + "features.fts", "\xD3\xE1\xC7\xE3\r\n\x80\x81\xFF");
    run();
    EXPECT_EQ(child<QPlainTextEdit>(programUpdateWindow, "featuresText")->toPlainText(),
              QString::fromUtf16(u"\u0633\u0644\u0627\u0645\n\u20AC\u067E\u06D2\n"));
}

TEST_F(UpdateCheck, FeatureTextOfAnyBytesIsShownWholeAndVersionOfAnyBytesIsKept) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // As large as a version text may be.
    const std::string bigVersion = std::string((1 << 20) - 256, 'v') + everyByte;
    server.answer(kFolder + "version.vrs", bigVersion);
    // Within a copy byte 0x0D comes after 0x0A, never before it, so no CR LF pair occurs in this
    // text.
    server.answer(kFolder + "features.fts", everyByte + everyByte);
    run();
    EXPECT_EQ(programUpdateWindow.serverVersion(), bigVersion);
    EXPECT_EQ(fake.sound.played, 1);
    const QString features = child<QPlainTextEdit>(programUpdateWindow, "featuresText")->toPlainText();
    // One character per byte (CR LF pairs become one line break), then the closing line break.
    EXPECT_EQ(features.size(), 2 * 256 + 1);
    // Index 0xC7 is byte 0xC7 of the first copy and 256 + 0x80 is byte 0x80 of the second; both
    // match entries of the Windows1256 test.
    EXPECT_EQ(features.at(0xC7), QChar(0x0627));
    EXPECT_EQ(features.at(256 + 0x80), QChar(0x20AC));
    // The window keeps a usable size whatever the version's length.
    EXPECT_LT(programUpdateWindow.sizeHint().width(), 1200);
}

TEST_F(UpdateCheck, TheWindowOpensWithAnEmptyFeatureTextWhenTheFeaturesCannotBeFetched) {
    server.answer(kFolder + "version.vrs", "v3.1");
    run();
    // features.fts is not answered, so the server's 404 comes back as one Error dialog while the
    // window still opens.
    const auto errors = shownOf(ui::DialogKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("HTTP/1.1 404 Not Found."));
    EXPECT_EQ(shownOf(ui::DialogKind::Modal).size(), 1u);
    EXPECT_TRUE(child<QPlainTextEdit>(programUpdateWindow, "featuresText")->toPlainText().isEmpty());
}

TEST_F(UpdateCheck, ClosingTheWindowAbandonsFeaturesThatDoNotArrive) {
    server.answer(kFolder + "version.vrs", "v3.1");
    server.answer(kFolder + "features.fts",
                  WebAnswer{.body = std::string(10000, 'f'), .framing = WebAnswer::Body::Stall});
    bool closedWhileWaiting = false;
    // The timer fires 600 ms into run(); it records whether the window is open then and closes it.
    // Giving the window as context drops the timer if the window is destroyed first.
    QTimer::singleShot(600, &programUpdateWindow, [&] {
        closedWhileWaiting = programUpdateWindow.isVisible();
        programUpdateWindow.close();
    });
    run();
    EXPECT_TRUE(closedWhileWaiting);
    EXPECT_EQ(shownOf(ui::DialogKind::Modal).size(), 1u);
    // Closing abandons the fetch without an error dialog.
    EXPECT_TRUE(shownOf(ui::DialogKind::Error).empty());
    EXPECT_TRUE(child<QPlainTextEdit>(programUpdateWindow, "featuresText")->toPlainText().isEmpty());
}

TEST_F(UpdateCheck, AFailedVersionRequestSaysErrorAndOffersNothing) {
    run(); // version.vrs is not there: 404
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Message);
    EXPECT_EQ(ui::Dialogs::shown()[0].text, QStringLiteral("ERROR: HTTP/1.1 404 Not Found"));
    EXPECT_EQ(fake.sound.played, 0);

    ui::Dialogs::clearShown();
    // Port 1 on the loopback address, where nothing listens; the error text that follows is
    // compared exactly, line break included.
    configure("http://127.0.0.1:1", signer.publicBase64()); // nothing listens there

    run();
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Message);
    EXPECT_EQ(ui::Dialogs::shown()[0].text,
              QStringLiteral("ERROR: Socket Error # 10061\r\nConnection refused."));
    EXPECT_EQ(fake.sound.played, 0);
}

// The start-up shows the check's result; the check itself plays and shows nothing.
TEST_F(UpdateCheck, ReturnsWhatItFoundAndShowsNothing) {
    using Found = update::UpdateCheckResult::Found;
    // arrange sets up the server or config after configure() has restored the default set-up.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Found found;
        std::string serverVersion;
        std::string failure;
    };
    // A failure keeps serverVersion empty, and failure holds the status line without the "ERROR: "
    // prefix the shown message carries.
    const Case cases[] = {
        {"no server", [&] { configure("", ""); }, Found::NoServer, "", ""},
        {"same version", [&] { server.answer(kFolder + "version.vrs", "v3.0 Build 21042010"); },
         Found::SameVersion, "v3.0 Build 21042010", ""},
        {"other version", [&] { server.answer(kFolder + "version.vrs", "v3.0 Build 21042010\r\n"); },
         Found::NewVersion, "v3.0 Build 21042010\r\n", ""},
        {"failed request",
         [&] { server.answer(kFolder + "version.vrs", WebAnswer{.status = 404, .body = "gone"}); },
         Found::Failure, "", "HTTP/1.1 404 Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the server set-up, since the "no server" case empties it.
        configure();
        c.arrange();
        const update::UpdateCheckResult result =
            update::checkForUpdate(fake.platform, mainClient, "v3.0 Build 21042010");
        EXPECT_EQ(result.found, c.found);
        EXPECT_EQ(result.serverVersion, c.serverVersion);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(fake.sound.played, 0);
        EXPECT_TRUE(ui::Dialogs::shown().empty());
        // The fixture's window is never given these results, so its label keeps its place holder.
        EXPECT_EQ(child<QLabel>(programUpdateWindow, "serverVersionLabel")->text(),
                  QStringLiteral("-----------------------------"));
    }
}

TEST_F(UpdateCheck, PreparesItsFoldersAndRemovesTheLeftoverDownloadFirst) {
    // write() does not create folders, so upd is made first.
    QDir(QString::fromStdString(exe)).mkdir(QStringLiteral("upd"));
    write(exe + "upd/" + kProgram, "copy left by the last replacement");
    server.answer(kFolder + "version.vrs", "v3.0 Build 21042010");
    run();
    // The leftover download is removed even though the versions match.
    EXPECT_FALSE(exists(exe + "upd/" + kProgram));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(exe + "upd")).isDir());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(exe + "Record")).isDir());
}

TEST_F(UpdateCheck, WithoutAnUpdateServerOnlyTheFoldersArePrepared) {
    configure("", "");
    run();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(exe + "upd")).isDir());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(exe + "Record")).isDir());
    EXPECT_TRUE(server.paths().empty());
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(fake.sound.played, 0);
}

// A file named Record keeps the folder from being made.
TEST_F(UpdateCheck, AFolderThatCannotBeCreatedIsAFailureOfItsCaller) {
    write(exe + "Record", "a file where the folder belongs");
    server.answer(kFolder + "version.vrs", "v3.1");
    EXPECT_THROW(run(), IoFailure);
    // No request is made: the folders are prepared before the version is fetched.
    EXPECT_TRUE(server.paths().empty());
}

TEST_F(UpdateCheck, ClosingTheWindowRemovesALeftoverBackupAndKeepsTheProgram) {
    write(exe + kProgram, "running program");
    write(exe + kProgram + ".bak", "backup of an earlier replacement");
    server.answer(kFolder + "version.vrs", "v3.1");
    run();
    EXPECT_EQ(shownOf(ui::DialogKind::Modal).size(), 1u);
    EXPECT_FALSE(programUpdateWindow.isVisible());
    EXPECT_FALSE(exists(exe + kProgram + ".bak"));
    // The window is closed without downloading: the stale backup goes, the program file is left as
    // it was and nothing is launched.
    EXPECT_EQ(read(exe + kProgram), "running program");
    EXPECT_TRUE(fake.launcher.instances.empty());
}

TEST(Chime, IsTheCommittedWaveThatItsScriptMakes) {
    const std::string_view wave = update::chimeWave();
    ASSERT_EQ(wave.size(), 44u + 92160u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    // Reads `bytes` bytes at `at` as a little-endian unsigned number, from the last byte down.
    // Example: bytes 22 56 00 00 at offset 24 give 0x00, 0x00, 0x56, then 0x5622 = 22050.
    auto le = [&](std::size_t at, int bytes) {
        unsigned value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(wave[at + static_cast<std::size_t>(i)]);
        return value;
    };
    EXPECT_EQ(le(20, 2), 1u);     // PCM
    EXPECT_EQ(le(22, 2), 1u);     // mono
    EXPECT_EQ(le(24, 4), 22050u); // samples per second
    EXPECT_EQ(le(34, 2), 16u);    // bits per sample
    EXPECT_EQ(wave.substr(36, 4), "data");
    // The data chunk's length agrees with the 44 + 92160 total checked above.
    EXPECT_EQ(le(40, 4), 92160u);

    TempFolder folder;
    const QString made = QString::fromStdString(folder.file("chime.wav"));
    // The script must exit with 0, and what it writes must equal the embedded wave byte for byte.
    ASSERT_EQ(QProcess::execute(QStringLiteral(VELMORA_CHIME_SCRIPT), {made}), 0);
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().toStdString() == wave)
        << "data/sound/chime.wav differs from what make-chime makes";
}

TEST(Windows1256, MapsEveryByteToOneCharacter) {
    const std::pair<unsigned char, char16_t> cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x067E},
        {0xA0, 0x00A0}, {0xC7, 0x0627}, {0xE1, 0x0644}, {0xFE, 0x200F}, {0xFF, 0x06D2},
    };
    for (const auto& [byte, character] : cases) {
        // One byte in, so the result must be exactly one UTF-16 unit.
        const QString text = update::fromWindows1256(std::string(1, static_cast<char>(byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text.at(0).unicode(), character) << int(byte);
    }
}

} // namespace
} // namespace velmora::testing
