// The lock list in use: the main window shows a channel of the simulated
// receiver, the lock window adds it, the next channel change refuses it, and
// the password-guarded erase lets it play again.
#include "app/program_windows.h"
#include "fake_platform.h"
#include "find_child.h"
#include "http/client.h"
#include "lineup.h"
#include "receiver/channel_view.h"
#include "simulator.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using testing::child;

using ui::Dialogs;

const std::string kPassword = "dreambox";
const std::string kFrench = "T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
                            "aise \xc3\x9c"
                            "bersee";

class LockFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe = dir.path();
        QDir().mkpath(QString::fromStdString(exe + "tmp"));
        fake.folders.exe = exe;
        fake.folders.exeFile = exe + "Velmora Player Ultra Light By TORMIVEN";
        fake.folders.temp = exe + "tmp/";
        fake.launcher.processes = &fake.processes;
        Dialogs::setModalHook({});
        simulator.start();

        windows = std::make_unique<ProgramWindows>(fake.platform);
        mainWindow = &windows->mainWindow;
        parentalLockWindow = &windows->parentalLockWindow;
        authorizationWindow = &windows->authorizationWindow;
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")
            ->setText(QStringLiteral("127.0.0.1:%1").arg(simulator.receiverPort()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QString::fromStdString(kPassword));
        fake.platform.files.writeFile(exe + "lst.lck", ""); // as Connect leaves it
        Dialogs::clearShown();
    }

    void TearDown() override {
        Dialogs::setModalHook({});
        windows.reset();
        simulator.stop();
    }

    // The receiver switches to the named service, as a remote control would.
    void zap(const std::string& name) {
        std::string reference;
        for (const auto& service : sim::defaultLineup().services)
            if (service.name == name)
                reference = service.reference;
        ASSERT_FALSE(reference.empty()) << name;
        http::Client control;
        EXPECT_EQ(control.get("http://127.0.0.1:" + std::to_string(simulator.receiverPort()) + "/_sim/" +
                              simulator.controlToken() + "/set?service=" + reference),
                  "ok\n");
    }

    // A document of the channel view completes: the channel-change handler runs.
    void documentComplete() {
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://127.0.0.1/body"));
        QCoreApplication::processEvents();
    }

    // Zaps and lets the main window take the change.
    void change(const std::string& name) {
        zap(name);
        documentComplete();
        ASSERT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  " + name);
    }

    void addShownChannel() {
        Dialogs::setModalHook([&](QDialog& window) {
            if (&window != parentalLockWindow)
                return;
            child<QListWidget>(*parentalLockWindow, "channelList")->setCurrentRow(0);
            child<QPushButton>(*parentalLockWindow, "addButton")->click();
        });
        mainWindow->openParentalLock();
    }

    void eraseList(const QString& typed) {
        Dialogs::setModalHook([&](QDialog& window) {
            if (&window == parentalLockWindow) {
                child<QPushButton>(*parentalLockWindow, "eraseButton")->click();
            } else if (&window == authorizationWindow) {
                child<QLineEdit>(*authorizationWindow, "passwordEdit")->setText(typed);
                Dialogs::setNextAnswer(true);
                child<QPushButton>(*authorizationWindow, "okButton")->click();
            }
        });
        mainWindow->openParentalLock();
    }

    bool playing() const { return fake.processes.isRunning("vlc"); }
    bool lockedShown() const { return !child<QLabel>(*mainWindow, "lockedLabel")->isHidden(); }
    std::string lockFile() const { return fake.platform.files.readFile(exe + "lst.lck"); }

    testing::TempFolder dir;
    std::string exe;
    testing::FakePlatform fake;
    sim::Simulator simulator{sim::Options{}};
    std::unique_ptr<ProgramWindows> windows;
    MainWindow* mainWindow = nullptr;
    ParentalLockWindow* parentalLockWindow = nullptr;
    AuthorizationWindow* authorizationWindow = nullptr;
};

TEST_F(LockFlowTest, AddedChannelIsRefusedUntilTheListIsErased) {
    change(kFrench);
    EXPECT_TRUE(playing());

    addShownChannel();
    EXPECT_EQ(lockFile(), "  " + kFrench + "\r\n\r\n"); // the receiver's bytes
    EXPECT_TRUE(playing());                             // the playing channel goes on until the next change

    change("ZDF");
    EXPECT_TRUE(playing());
    EXPECT_FALSE(lockedShown());

    change(kFrench);
    EXPECT_TRUE(lockedShown());
    EXPECT_FALSE(playing());

    eraseList(QStringLiteral("Dreambox")); // letter case counts
    EXPECT_EQ(lockFile(), "  " + kFrench + "\r\n\r\n");
    eraseList(QString::fromStdString(kPassword));
    EXPECT_EQ(lockFile(), "");
    EXPECT_EQ(child<QLabel>(*parentalLockWindow, "statusLabel")->text(), QStringLiteral("Done"));
    EXPECT_TRUE(lockedShown()); // until the next change

    change(kFrench);
    EXPECT_TRUE(playing());
    EXPECT_FALSE(lockedShown());

    std::vector<QString> messages;
    for (const auto& d : Dialogs::shown())
        if (d.kind == ui::DialogKind::Message || d.kind == ui::DialogKind::Error)
            messages.push_back(d.text);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Wrong Password")});
}

// An entry holds the whole label, so a channel whose label lies inside it is
// refused as well: "News Channel" on the list refuses "News", not the reverse.
TEST_F(LockFlowTest, AnEntryRefusesEveryChannelWhoseLabelItContains) {
    change("News Channel");
    addShownChannel();

    change("News");
    EXPECT_TRUE(lockedShown());
    EXPECT_FALSE(playing());

    fake.platform.files.writeFile(exe + "lst.lck", "");
    change("News");
    addShownChannel();
    change("News Channel");
    EXPECT_FALSE(lockedShown());
    EXPECT_TRUE(playing());
}

} // namespace
} // namespace velmora
