// The main window before any handler runs, and its small handlers.
#include "find_child.h"
#include "main_window_fixture.h"

#include "platform/ini.h"
#include "receiver/channel_view.h"
#include "ui/blinking_label.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

namespace velmora::testing {
namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

TEST_F(MainWindowTest, ControlsStartWithTheirTextsHintsAndStates) {
    struct Row {
        QWidget* control;
        QString caption;
        QString hint;
        bool enabled;
        bool shown; // not hidden by itself
    };
    const MainWindow& f = *mainWindow;
    const Row rows[] = {
        {child<QGroupBox>(f, "mainGroup"), text("Main Interface:-----------Video Mode:"), {}, true, true},
        {child<QGroupBox>(f, "connectionGroup"), text("Dream Connection Settings:"), {}, true, true},
        {child<QLineEdit>(f, "receiverAddressEdit"),
         {},
         text("Enter Dreambox IP! Actual IP is: "),
         true,
         true},
        {child<QLineEdit>(f, "receiverLoginEdit"), text("root"), text("Dreambox Login Default: root"), true,
         true},
        {child<QLineEdit>(f, "receiverPasswordEdit"), {}, text("Enter Dreambox Password"), true, true},
        {child<QPushButton>(f, "connectButton"), text("CONNECT>>info"), text("Connect/Info"), false, true},
        {child<QComboBox>(f, "videoModeCombo"), text("Normal"), text("Switch Video Mode: Normal/Desktop"),
         true, true},
        {child<QPushButton>(f, "settingsButton"), text("Settings"), text("General Settings"), true, true},
        {child<QToolButton>(f, "homePageButton"),
         {},
         text("Velmora Player Plus HOME! Latest News & Current Updates & FAQ/Help Can be Found Here!"),
         true,
         true},
        {child<QToolButton>(f, "parentalLockButton"),
         {},
         text("Parental Lock System [Manual/Automatic Mode]"),
         false,
         true},
        {child<QCheckBox>(f, "autoRecordCheck"),
         {},
         text("By Selecting  this Option : Record Mode will be Auto For The Selected Channel !"),
         true,
         true},
        {child<QToolButton>(f, "stopRecordingButton"), {}, text("REC MODE [Click to STOP REC]"), false, true},
        {child<ui::BlinkingLabel>(f, "recordingLabel"), text("REC"), {}, true, false},
        {child<ui::EffectLabel>(f, "channelLabel"), {}, {}, true, true},
        {child<QLabel>(f, "lockedLabel"), text("LOCKED"), {}, true, false},
        {child<QLabel>(f, "libraryWarningImage"), {}, text("Correct Lib Not Installed"), true, false},
        {child<QLabel>(f, "logoImage"), {}, {}, true, true},
        {child<QWebEngineView>(f, "idleView"), {}, {}, true, true},
        {child<ChannelView>(f, "channelView"), {}, {}, true, true},
        {child<QLabel>(f, "aboutImage"),
         {},
         text("About Velmora Player PluS Ultra Light Edition"),
         true,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control->objectName().toStdString());
        QString caption;
        if (auto* g = qobject_cast<QGroupBox*>(r.control))
            caption = g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(r.control))
            caption = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(r.control))
            caption = b->text();
        else if (auto* c = qobject_cast<QComboBox*>(r.control))
            caption = c->currentText();
        else if (auto* l = qobject_cast<QLabel*>(r.control))
            caption = l->text();
        EXPECT_EQ(caption, r.caption);
        EXPECT_EQ(r.control->toolTip(), r.hint);
        EXPECT_EQ(r.control->isEnabled(), r.enabled);
        EXPECT_EQ(!r.control->isHidden(), r.shown);
    }
    EXPECT_FALSE(child<QCheckBox>(f, "autoRecordCheck")->isChecked());
    EXPECT_EQ(child<QLineEdit>(f, "receiverPasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QComboBox>(f, "videoModeCombo")->isEditable());
    ASSERT_EQ(child<QComboBox>(f, "videoModeCombo")->count(), 2);
    EXPECT_EQ(child<QComboBox>(f, "videoModeCombo")->itemText(0), text("Normal"));
    EXPECT_EQ(child<QComboBox>(f, "videoModeCombo")->itemText(1), text("Desktop"));
    EXPECT_TRUE(child<ui::EffectLabel>(f, "channelLabel")->font().bold());
    EXPECT_TRUE(child<QLabel>(f, "lockedLabel")->font().bold());
    EXPECT_TRUE(child<ui::BlinkingLabel>(f, "recordingLabel")->font().bold());
    EXPECT_FALSE(child<ui::BlinkingLabel>(f, "recordingLabel")->blinking());
    EXPECT_EQ(f.programVersion(), text("v3.0 Build 21042010"));
    EXPECT_TRUE(f.playlistLines().empty());
}

TEST_F(MainWindowTest, WindowGeometryAndBorder) {
    EXPECT_EQ(mainWindow->size(), QSize(702, 454));
    EXPECT_EQ(mainWindow->minimumSize(), mainWindow->maximumSize()); // fixed border
    const Qt::WindowFlags flags = mainWindow->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->size(), QSize(252, 35));
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->minimumSize(),
              child<ui::EffectLabel>(*mainWindow, "channelLabel")->maximumSize());
    EXPECT_EQ(child<QWebEngineView>(*mainWindow, "idleView")->size(), QSize(679, 360));
    EXPECT_EQ(child<ChannelView>(*mainWindow, "channelView")->size(), QSize(680, 359));
    EXPECT_EQ(child<QLabel>(*mainWindow, "logoImage")->size(), QSize(250, 37));
    EXPECT_EQ(child<QGroupBox>(*mainWindow, "mainGroup")->geometry(), QRect(0, 0, 702, 434 - 0));
    // The idle view lies over the channel view in the same place.
    EXPECT_EQ(child<QWebEngineView>(*mainWindow, "idleView")->pos(),
              child<ChannelView>(*mainWindow, "channelView")->pos());
    const QObjectList& order = child<QGroupBox>(*mainWindow, "mainGroup")->children();
    EXPECT_LT(order.indexOf(child<ChannelView>(*mainWindow, "channelView")),
              order.indexOf(child<QWebEngineView>(*mainWindow, "idleView")));
    ASSERT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelCount(), 3);
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelWidth(0), 180);
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelWidth(1), 310);
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelWidth(2), 50);
}

// F6 opens the settings and F2 says "F2 OK" wherever the focus is in the
// window, an edit included; with any modifier held; other keys do nothing.
TEST_F(MainWindowTest, FunctionKeysActWhereverTheFocusIsInTheWindow) {
    mainWindow->show();
    mainWindow->activateWindow();
    QApplication::setActiveWindow(mainWindow);
    QApplication::processEvents();
    ui::Dialogs::clearShown(); // whatever the start-up showed

    struct Case {
        const char* focus; // objectName; empty: the window itself
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        DialogKind kind;
        const char* text;
    };
    const Case cases[] = {
        {"receiverAddressEdit", Qt::Key_F6, Qt::NoModifier, DialogKind::Modal, "SettingsWindow"},
        {"receiverAddressEdit", Qt::Key_F2, Qt::NoModifier, DialogKind::Message, "F2 OK"},
        {"receiverPasswordEdit", Qt::Key_F6, Qt::ShiftModifier, DialogKind::Modal, "SettingsWindow"},
        {"videoModeCombo", Qt::Key_F2, Qt::ControlModifier, DialogKind::Message, "F2 OK"},
        {"", Qt::Key_F6, Qt::NoModifier, DialogKind::Modal, "SettingsWindow"},
        {"", Qt::Key_F2, Qt::AltModifier, DialogKind::Message, "F2 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(*c.focus ? c.focus : "window") + " key " + std::to_string(c.key));
        QWidget* holder = *c.focus ? child<QWidget>(*mainWindow, c.focus) : mainWindow;
        holder->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), holder);
        ui::Dialogs::clearShown();
        QTest::keyClick(holder, c.key, c.modifiers);
        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, c.kind);
        EXPECT_EQ(ui::Dialogs::shown()[0].text, text(c.text));
    }

    ui::Dialogs::clearShown();
    child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setFocus();
    QTest::keyClick(child<QLineEdit>(*mainWindow, "receiverAddressEdit"), Qt::Key_F5);
    mainWindow->setFocus();
    QTest::keyClick(mainWindow, Qt::Key_F5);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

void hover(QWidget* w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(MainWindowTest, HoverHintsFollowTheCurrentTexts) {
    hover(child<QLineEdit>(*mainWindow, "receiverAddressEdit"));
    EXPECT_EQ(child<QLineEdit>(*mainWindow, "receiverAddressEdit")->toolTip(),
              text("Enter Dreambox IP! Actual IP is: "));
    child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(text(" 192.168.0.5:8080 "));
    hover(child<QLineEdit>(*mainWindow, "receiverAddressEdit"));
    EXPECT_EQ(child<QLineEdit>(*mainWindow, "receiverAddressEdit")->toolTip(),
              text("Enter Dreambox IP! Actual IP is:  192.168.0.5:8080 "));

    child<ui::EffectLabel>(*mainWindow, "channelLabel")
        ->setBytes("  A Very Long Channel Name That Does Not Fit");
    hover(child<ui::EffectLabel>(*mainWindow, "channelLabel"));
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->toolTip(),
              text("  A Very Long Channel Name That Does Not Fit"));
}

TEST_F(MainWindowTest, ButtonsOpenTheirWindowsModally) {
    child<QPushButton>(*mainWindow, "settingsButton")->click();
    child<QToolButton>(*mainWindow, "parentalLockButton")->setEnabled(true);
    child<QToolButton>(*mainWindow, "parentalLockButton")->click();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4),
                      child<QLabel>(*mainWindow, "aboutImage")->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4),
                        child<QLabel>(*mainWindow, "aboutImage")->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(child<QLabel>(*mainWindow, "aboutImage"), &press);
    QApplication::sendEvent(child<QLabel>(*mainWindow, "aboutImage"), &release);

    std::vector<QString> opened;
    for (const auto& d : dialogs(DialogKind::Modal))
        opened.push_back(d.text);
    EXPECT_EQ(opened, (std::vector<QString>{text("SettingsWindow"), text("ParentalLockWindow"),
                                            text("AboutWindow")}));
}

TEST_F(MainWindowTest, HomePageOpensOnlyAWebAddressOfTheUpdateServer) {
    struct Case {
        const char* server; // nullptr: no setting
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"http://updates.example.net:8081", {"http://updates.example.net:8081/forumdisplay.php?f=70"}},
        {"https://updates.example.net/", {"https://updates.example.net/forumdisplay.php?f=70"}},
        {"/usr/bin/xterm", {}},
        {"file:///etc/passwd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server ? c.server : "(none)");
        systemPlatform().files.removeFile(exe + "config.ini");
        if (c.server)
            writeProfileString(exe + "config.ini", "Settings", "Update Server", c.server);
        fake.launcher.opened.clear();
        child<QToolButton>(*mainWindow, "homePageButton")->click();
        EXPECT_EQ(fake.launcher.opened, c.opened);
        EXPECT_TRUE(fake.launcher.launches.empty());
    }
}

// The address goes in as typed; the password too, with the bytes a URL's
// user part cannot hold escaped, so that it is read back whole.
TEST_F(MainWindowTest, ReceiverUrlTakesBothEditsAsTyped) {
    struct Case {
        const char* password;
        const char* address;
        const char* url;
    };
    const Case cases[] = {
        {"dreambox", "192.168.0.5", "http://root:dreambox@192.168.0.5/version"},
        {"", "192.168.0.5", "http://root:@192.168.0.5/version"},
        {"p@ss:w/rd", " box:8080 ", "http://root:p%40ss:w%2Frd@ box:8080 /version"},
        {" a/b@c#d:e%f g ", "box", "http://root:%20a%2Fb%40c%23d:e%25f%20g%20@box/version"},
        {"secret", "", "http://root:secret@/version"},
    };
    for (const Case& c : cases) {
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(text(c.password));
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(text(c.address));
        EXPECT_EQ(mainWindow->receiverUrl("/version"), c.url);
    }
    child<QLineEdit>(*mainWindow, "receiverLoginEdit")
        ->setText(text("admin")); // the login edit is never read
    EXPECT_EQ(mainWindow->receiverUrl("/x"), "http://root:secret@/x");
}

// The receiver's other ports (its movie stream) are reached at the host of
// the address as typed, whatever port the web interface has.
TEST(ReceiverHostTest, HostOfTheTypedAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.0.5", "192.168.0.5"},
        {"192.168.0.5:8080", "192.168.0.5"},
        {"box", "box"},
        {"box:80", "box"},
        {"[fe80::1]:8080", "[fe80::1]"},
        {"[fe80::1]", "[fe80::1]"},
        {"fe80::1", "fe80::1"},
        {"", ""},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(receiverHost(address), host) << address;
}

TEST_F(MainWindowTest, CredentialChallengeGivesTheReceiverUserAndCurrentPassword) {
    http::Client client;
    client.request.basicAuthentication = false;
    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(text("dreambox"));
    bool handled = false;
    ASSERT_TRUE(mainWindow->httpClient().onAuthorization);
    mainWindow->httpClient().onAuthorization(client, handled);
    EXPECT_TRUE(client.request.basicAuthentication);
    EXPECT_EQ(client.request.username, "root");
    EXPECT_EQ(client.request.password, "dreambox");
    EXPECT_FALSE(handled);
    EXPECT_TRUE(mainWindow->httpClient().request.basicAuthentication);
}

} // namespace
} // namespace velmora::testing
