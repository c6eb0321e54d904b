/*
 * Drives the parental lock window and its authorization window end to end, with the list file kept
 * in a temporary folder that is set as the executable folder. Each test opens the lock window
 * through Dialogs::showModal. A modal hook runs test code while that window is open, and again
 * while the authorization window is open. Dialogs keeps a record of the dialogs shown, which tests
 * compare as "kind: text" strings. Widgets are looked up by object name through child, and list
 * rows are read through BytesRole so their exact bytes can be compared. The tests cover adding
 * channels, the stored-list view, failures to write or create the file, and the password-guarded
 * erase.
 */
#include "find_child.h"
#include "parental/authorization_window.h"
#include "parental/lock_list.h"
#include "parental/parental_lock_window.h"

#include "fake_platform.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace velmora {
namespace {

using testing::child;

using ui::DialogKind;
using ui::Dialogs;
using Rows = std::vector<std::string>;

// Reads the file in binary mode, so the comparisons see the CR LF pairs exactly as written.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes unchanged in binary mode, replacing the file's content; used to plant lists the
// window never wrote.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each row's exact bytes.
Rows rowsOf(const QListWidget& list) {
    // Reads BytesRole rather than the item text, because the text may be shortened and cannot hold
    // bytes that are invalid in any encoding.
    Rows rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->data(ParentalLockWindow::BytesRole).toByteArray().toStdString());
    return rows;
}

// What the user was shown, as "kind: text".
std::vector<QString> shown() {
    std::vector<QString> out;
    for (const auto& d : Dialogs::shown()) {
        // Any kind other than message, error or confirm is printed as "modal".
        const char* kind = d.kind == DialogKind::Message   ? "message"
                           : d.kind == DialogKind::Error   ? "error"
                           : d.kind == DialogKind::Confirm ? "confirm"
                                                           : "modal";
        out.push_back(QString::fromLatin1(kind) + QStringLiteral(": ") + d.text);
    }
    return out;
}

// Decodes the expected text as UTF-8 so it compares equal to the QString that Dialogs recorded.
QString msg(const char* kindAndText) {
    return QString::fromUtf8(kindAndText);
}

class LockWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The list file is expected in the executable folder, so pointing that folder at the
        // temporary one gives each test a fresh, empty location.
        fake.folders.exe = dir.path();
        path = fake.folders.exe + "lst.lck";
        label.setBytes("  Das Erste");
        password.setText(QStringLiteral("Secret"));
        // Links the lock window to the authorization window that its erase button leads to.
        parentalLockWindow.setAuthorizationWindow(&authorizationWindow);
        // The record of dialogs shown outlives a single test, so it is cleared before each test to
        // make the comparisons start from nothing.
        Dialogs::clearShown();
    }
    void TearDown() override {
        // The hook captures references to the arguments of an openLockWindow call that has already
        // returned, so it is cleared to keep any later modal from running them.
        Dialogs::setModalHook({});
        Dialogs::clearShown();
    }

    // Shows the lock window modally as the main window does; inLock runs while
    // it is open, inAuth while the authorization window is.
    void openLockWindow(const std::function<void()>& inLock, const std::function<void()>& inAuth = {}) {
        // The hook sees every modal window; comparing addresses picks which callback runs. The
        // callbacks run while showModal is still on the stack, so the captured references stay
        // valid.
        Dialogs::setModalHook([&](QDialog& window) {
            if (&window == &parentalLockWindow && inLock)
                inLock();
            if (&window == &authorizationWindow && inAuth)
                inAuth();
        });
        Dialogs::showModal(parentalLockWindow);
    }

    void addSelectedChannel() {
        // Row 0 is the channel taken from the main label, since the channel list offers only that
        // label.
        child<QListWidget>(parentalLockWindow, "channelList")->setCurrentRow(0);
        child<QPushButton>(parentalLockWindow, "addButton")->click();
    }

    // Opens the lock window, adds the channel the main label shows, closes.
    void addChannel(const std::string& labelBytes) {
        label.setBytes(labelBytes);
        openLockWindow([&] { addSelectedChannel(); });
    }

    // Opens the lock window, presses "Erase List", types the password and
    // presses OK with the given answer queued for the confirmation.
    void erase(const QString& typed, bool answer, const std::function<void()>& afterOk = {}) {
        openLockWindow([&] { child<QPushButton>(parentalLockWindow, "eraseButton")->click(); },
                       [&] {
                           child<QLineEdit>(authorizationWindow, "passwordEdit")->setText(typed);
                           // The answer is queued before the click because the confirmation is
                           // asked inside the OK handler.
                           Dialogs::setNextAnswer(answer);
                           child<QPushButton>(authorizationWindow, "okButton")->click();
                           if (afterOk)
                               afterOk();
                       });
    }

    testing::TempFolder dir;
    testing::FakePlatform fake;
    ui::EffectLabel label;
    QLineEdit password;
    // Declared after label, so the lambda can read the label's current bytes each time the window
    // opens.
    ParentalLockWindow parentalLockWindow{fake.platform, [this] { return label.bytes(); }};
    // Declared after parentalLockWindow, which it takes by reference, so that window is built
    // first.
    AuthorizationWindow authorizationWindow{fake.platform, [this] { return password.text(); },
                                            parentalLockWindow};
    std::string path;
};

TEST_F(LockWindows, ShowingOffersTheChannelUnselectedAndCreatesAnEmptyList) {
    // Setting a status beforehand shows that opening the window clears it.
    child<QLabel>(parentalLockWindow, "statusLabel")->setText(QStringLiteral("Done"));
    openLockWindow([&] {
        EXPECT_EQ(parentalLockWindow.windowTitle(), QStringLiteral("Parental Lock System"));
        EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "channelList")), Rows{"  Das Erste"});
        EXPECT_EQ(child<QListWidget>(parentalLockWindow, "channelList")->item(0)->text(),
                  QStringLiteral("  Das Erste"));
        EXPECT_TRUE(child<QListWidget>(parentalLockWindow, "channelList")->selectedItems().isEmpty());
        EXPECT_TRUE(child<QLabel>(parentalLockWindow, "statusLabel")->text().isEmpty());
        EXPECT_FALSE(child<QPushButton>(parentalLockWindow, "retrieveButton")->isVisible());
        EXPECT_TRUE(child<QPushButton>(parentalLockWindow, "addButton")->isVisible());
    });
    // Showing the window alone creates the list as a zero-byte file.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(readBytes(path), "");
}

// With no row selected, the add button reports "Error ! Database Not Found!" and writes nothing.
TEST_F(LockWindows, AddingWithoutASelectedRowAddsNothing) {
    openLockWindow([&] { child<QPushButton>(parentalLockWindow, "addButton")->click(); });
    EXPECT_EQ(shown(), (std::vector<QString>{msg("modal: ParentalLockWindow"),
                                             msg("message: Error ! Database Not Found!")}));
    EXPECT_EQ(readBytes(path), "");
    EXPECT_EQ(child<QListWidget>(parentalLockWindow, "storedList")->count(), 0);
}

// The entry is the label's bytes exactly as the receiver sent them, whatever
// letters they hold, even when they are not valid in the locale's encoding;
// and the lock test then refuses that channel.
TEST_F(LockWindows, OneAdditionStoresTheLabelBytesAndAnEmptyLine) {
    // Each label must be stored byte for byte, even when its bytes are not valid UTF-8.
    const std::string labels[] = {
        "  Das Erste",
        "  \xc3\x84rzte TV \xd0\x9f\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9", // UTF-8: Ärzte TV Первый
        "  \xc4rzte\xff TV",                                                  // Latin-1, not UTF-8
        "Lib version: 1.0.5",                                                 // before any channel was shown
    };
    for (const std::string& entry : labels) {
        SCOPED_TRACE(entry);
        // Removing the file gives each label a fresh list, so the expected bytes hold that one
        // entry only.
        std::filesystem::remove(path);
        Dialogs::clearShown();
        addChannel(entry);
        EXPECT_EQ(shown(), std::vector<QString>{msg("modal: ParentalLockWindow")});
        EXPECT_EQ(readBytes(path), entry + "\r\n\r\n");
        // The file holds the entry plus 4 break bytes, for example 11 + 4 = 15 bytes for the
        // default label.
        EXPECT_EQ(std::filesystem::file_size(path), entry.size() + 4);
        EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")), (Rows{entry, ""}));
        const std::string lockText = lock_list::readLockText(fake.platform.files, path);
        EXPECT_TRUE(lock_list::isLocked(entry, lockText));
        EXPECT_FALSE(lock_list::isLocked("  ZDF", lockText));
    }
}

TEST_F(LockWindows, TheSameChannelTwiceIsStoredTwice) {
    openLockWindow([&] {
        addSelectedChannel();
        addSelectedChannel();
    });
    EXPECT_EQ(readBytes(path), "  Das Erste\r\n\r\n  Das Erste\r\n\r\n");
    EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")),
              (Rows{"  Das Erste", "", "  Das Erste", ""}));
}

// The stored list shows the list as it stood after this run's last addition,
// not what the file holds when the window opens.
TEST_F(LockWindows, ReopeningShowsTheLastAdditionOfTheRun) {
    // The first opening shows no stored rows even though the file holds one entry. The stored list
    // is filled only by additions, not by reading the file on opening.
    writeBytes(path, "  Old\r\n\r\n");
    openLockWindow([&] { EXPECT_EQ(child<QListWidget>(parentalLockWindow, "storedList")->count(), 0); });

    addChannel("  A");
    // Overwrites the file after the addition; the next opening still shows "  Old", "", "  A", "",
    // the list as it stood after that addition.
    writeBytes(path, "  X\r\n");
    label.setBytes("  B");
    openLockWindow([&] {
        EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "channelList")), Rows{"  B"});
        EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")),
                  (Rows{"  Old", "", "  A", ""}));
    });
}

TEST_F(LockWindows, ListDeletedWhileOpenMakesAnAdditionDoNothing) {
    addChannel("  A");
    Dialogs::clearShown();
    openLockWindow([&] {
        // With the file gone, the addition neither recreates it nor shows a dialog, and the stored
        // list keeps the previous content.
        std::filesystem::remove(path);
        addSelectedChannel();
    });
    EXPECT_EQ(shown(), std::vector<QString>{msg("modal: ParentalLockWindow")});
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")), (Rows{"  A", ""}));
}

TEST_F(LockWindows, AFailedWriteIsReportedAndTheStoredListKept) {
    // The test needs a device whose every write fails for lack of space, so it is skipped where
    // there is none.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "needs /dev/full";
    addChannel("  A");
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/full", path); // every write fails: no space
    Dialogs::clearShown();
    openLockWindow([&] {
        addSelectedChannel();
        EXPECT_TRUE(parentalLockWindow.isVisible());
    });
    EXPECT_EQ(shown(), (std::vector<QString>{msg("modal: ParentalLockWindow"),
                                             msg("message: Error ! Database Not Found!")}));
    EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")), (Rows{"  A", ""}));
}

// When the empty list cannot be created the window still opens, reports the
// failure and keeps the row of its previous opening.
TEST_F(LockWindows, ShowReportsAListThatCannotBeCreated) {
    // A first opening with no callback creates the list and fills the channel list with the
    // default label.
    openLockWindow({});
    std::filesystem::remove(path);
    // A folder now sits at the list path, so creating the list file fails on the next opening.
    std::filesystem::create_directory(path);
    label.setBytes("  B");
    Dialogs::clearShown();
    bool opened = false;
    openLockWindow([&] { opened = parentalLockWindow.isVisible(); });
    EXPECT_TRUE(opened);
    // The two dialogs are the lock window itself and the error, whose text names the list path.
    ASSERT_EQ(Dialogs::shown().size(), 2u);
    EXPECT_EQ(Dialogs::shown()[1].kind, DialogKind::Error);
    EXPECT_TRUE(Dialogs::shown()[1].text.contains(QString::fromStdString(path)))
        << Dialogs::shown()[1].text.toStdString();
    // The channel list still shows the earlier label, not "  B", since the failed opening did not
    // refresh the row.
    EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "channelList")), Rows{"  Das Erste"});
}

TEST_F(LockWindows, OkClosesAndEraseListLeadsToAuthorization) {
    bool authorizationShown = false;
    openLockWindow(
        [&] {
            child<QPushButton>(parentalLockWindow, "eraseButton")->click();
            EXPECT_TRUE(parentalLockWindow.isVisible());
            // OK closes the lock window; the erase button had left it open beneath the
            // authorization window.
            child<QPushButton>(parentalLockWindow, "okButton")->click();
            EXPECT_FALSE(parentalLockWindow.isVisible());
        },
        [&] {
            authorizationShown = authorizationWindow.isVisible();
            EXPECT_EQ(authorizationWindow.windowTitle(), QStringLiteral("Authorization"));
            EXPECT_EQ(child<QLineEdit>(authorizationWindow, "passwordEdit")->echoMode(), QLineEdit::Password);
        });
    EXPECT_TRUE(authorizationShown);
}

// Only the exact receiver password leads to the erase confirmation; anything
// else is refused and leaves the window open with the typed text.
TEST_F(LockWindows, PasswordCheck) {
    // Comparison is exact and case-sensitive: a trailing blank or different case is refused, and
    // an empty password matches only empty input.
    const struct {
        const char* receiver;
        const char* typed;
        bool accepted;
    } cases[] = {
        {"Secret", "Secret", true},
        {"Secret", "secret", false},
        {"Secret", "SECRET", false},
        {"", "", true},
        {"Secret", "", false},
        {"Secret", "Secret ", false},
        {"", "x", false},
        {"Gr\xc3\xbc\xc3\x9f", "Gr\xc3\xbc\xc3\x9f", true},
    };
    // Every case queues "no" for the confirmation, so even accepted passwords must leave these
    // bytes untouched.
    writeBytes(path, "  A\r\n\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " / " + c.typed);
        password.setText(QString::fromUtf8(c.receiver));
        Dialogs::clearShown();
        bool stillOpen = false;
        // afterOk runs after the OK click; an accepted password has closed the authorization
        // window by then, while a refused one leaves it open.
        erase(QString::fromUtf8(c.typed), false, [&] { stillOpen = authorizationWindow.isVisible(); });
        // The confirmation text ends with a blank, which the comparison includes.
        const QString outcome =
            c.accepted ? msg("confirm: Erase Data List ?! ") : msg("message: Wrong Password");
        EXPECT_EQ(shown(), (std::vector<QString>{msg("modal: ParentalLockWindow"),
                                                 msg("modal: AuthorizationWindow"), outcome}));
        EXPECT_EQ(stillOpen, !c.accepted);
        // The typed text stays in the field whichever way the check went.
        EXPECT_EQ(child<QLineEdit>(authorizationWindow, "passwordEdit")->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(readBytes(path), "  A\r\n\r\n");
    }
}

TEST_F(LockWindows, CancelKeepsTheListAndSaysSo) {
    addChannel("  A");
    bool stillOpen = true;
    erase(QStringLiteral("Secret"), false, [&] {
        stillOpen = authorizationWindow.isVisible();
        EXPECT_TRUE(parentalLockWindow.isVisible());
    });
    EXPECT_FALSE(stillOpen);
    // Answering no closes the authorization window and reports the abort on the lock window's
    // status line.
    EXPECT_EQ(child<QLabel>(parentalLockWindow, "statusLabel")->text(),
              QStringLiteral("Operation Aborted By User!"));
    EXPECT_EQ(readBytes(path), "  A\r\n\r\n");
}

TEST_F(LockWindows, YesEmptiesTheListButNotTheStoredList) {
    addChannel("  A");
    addChannel("  B");
    bool stillOpen = true;
    // Answering yes truncates the file to zero bytes but keeps it, so no label is locked any more.
    // The stored list still shows both additions, because erasing does not refresh it.
    erase(QStringLiteral("Secret"), true, [&] { stillOpen = authorizationWindow.isVisible(); });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(child<QLabel>(parentalLockWindow, "statusLabel")->text(), QStringLiteral("Done"));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_FALSE(lock_list::isLocked("  A", lock_list::readLockText(fake.platform.files, path)));
    EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")), (Rows{"  A", "", "  B", ""}));

    // The next opening empties the status line.
    openLockWindow([&] { EXPECT_TRUE(child<QLabel>(parentalLockWindow, "statusLabel")->text().isEmpty()); });
}

TEST_F(LockWindows, AFailedEraseIsReportedAndLeavesTheWindowOpen) {
    bool stillOpen = false;
    openLockWindow(
        [&] {
            std::filesystem::remove(path);
            // A folder at the list path makes the truncation fail after the user has confirmed.
            std::filesystem::create_directory(path); // cannot be written as a file
            child<QPushButton>(parentalLockWindow, "eraseButton")->click();
        },
        [&] {
            child<QLineEdit>(authorizationWindow, "passwordEdit")->setText(QStringLiteral("Secret"));
            Dialogs::setNextAnswer(true);
            child<QPushButton>(authorizationWindow, "okButton")->click();
            stillOpen = authorizationWindow.isVisible();
        });
    EXPECT_TRUE(stillOpen);
    // The four dialogs are the two modals, the confirmation, and the error that the failed erase
    // reports.
    ASSERT_EQ(Dialogs::shown().size(), 4u);
    EXPECT_EQ(Dialogs::shown()[2].text, QStringLiteral("Erase Data List ?! "));
    EXPECT_EQ(Dialogs::shown()[3].kind, DialogKind::Error);
    // On failure the status line is not set to "Done", and the authorization window stays open.
    EXPECT_NE(child<QLabel>(parentalLockWindow, "statusLabel")->text(), QStringLiteral("Done"));
}

TEST_F(LockWindows, TheTypedPasswordIsThereAtTheNextOpening) {
    // "Secre" is refused, yet it stays in the field for the next opening, still masked.
    erase(QStringLiteral("Secre"), true);
    openLockWindow(
        [&] { child<QPushButton>(parentalLockWindow, "eraseButton")->click(); },
        [&] {
            EXPECT_EQ(child<QLineEdit>(authorizationWindow, "passwordEdit")->text(), QStringLiteral("Secre"));
            EXPECT_EQ(child<QLineEdit>(authorizationWindow, "passwordEdit")->echoMode(), QLineEdit::Password);
        });
}

// Lists the window never wrote: several megabytes, binary bytes, no line end.
// The window opens, an addition keeps every byte before it, and the lock test
// finds both the old and the new entries.
TEST_F(LockWindows, LargeAndBinaryListsStayWhole) {
    std::string manyLines;
    // Appends numbered entries until the text reaches 4 MiB, which is well past entry 1000.
    for (int i = 0; manyLines.size() < 4 * 1024 * 1024; ++i)
        manyLines += "  Channel " + std::to_string(i) + "\r\n\r\n";
    std::string binary(4 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) {
        const char byte = static_cast<char>(i * 131 % 256);
        // Same pattern as the byte table elsewhere, with CR and LF replaced by 0x01, so the
        // content has no line break.
        binary[i] = byte == '\r' || byte == '\n' ? '\x01' : byte;
    }
    binary += "  Kanal \xe4";
    const struct {
        const char* name;
        std::string content;
        std::string oldEntry;
    } cases[] = {
        {"many lines", manyLines, "  Channel 1000"},
        {"binary, no line end", binary, "  Kanal \xe4"},
        {"bare line feeds", "  One\n\n  Two", "  Two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.content);
        Dialogs::clearShown();
        addChannel("  New");
        EXPECT_EQ(shown(), std::vector<QString>{msg("modal: ParentalLockWindow")});
        const std::string after = readBytes(path);
        // The addition appends exactly "  New" plus 4 break bytes, which is 9 bytes, after the old
        // content.
        ASSERT_EQ(after.size(), c.content.size() + 9);
        // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing both multi-megabyte
        // strings.
        EXPECT_TRUE(after == c.content + "  New\r\n\r\n");
        // After an addition, the stored rows are the whole file re-split, so planted content shows
        // up too.
        EXPECT_EQ(rowsOf(*child<QListWidget>(parentalLockWindow, "storedList")),
                  lock_list::splitLines(after));
        // A row of megabytes is shown cut short (laying it out would stall
        // every repaint); its bytes stay whole.
        for (int i = 0; i < child<QListWidget>(parentalLockWindow, "storedList")->count(); ++i)
            ASSERT_LE(child<QListWidget>(parentalLockWindow, "storedList")->item(i)->text().size(), 1025)
                << "row " << i;
        const std::string lockText = lock_list::readLockText(fake.platform.files, path);
        EXPECT_TRUE(lock_list::isLocked(c.oldEntry, lockText));
        EXPECT_TRUE(lock_list::isLocked("  New", lockText));
    }
}

} // namespace
} // namespace velmora
