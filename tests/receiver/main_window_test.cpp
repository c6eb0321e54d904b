// The main window before any handler runs, and its small handlers.
#include "form_fixture.h"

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
    const TForm1& f = *form;
    const Row rows[] = {
        {f.sGroupBox1, text("Main Interface:-----------Video Mode:"), {}, true, true},
        {f.sGroupBox2, text("Dream Connection Settings:"), {}, true, true},
        {f.FtpServerEdit, {}, text("Enter Dreambox IP! Actual IP is: "), true, true},
        {f.root, text("root"), text("Dreambox Login Default: root"), true, true},
        {f.PasswordEdit, {}, text("Enter Dreambox Password"), true, true},
        {f.Button1, text("CONNECT>>info"), text("Connect/Info"), false, true},
        {f.sComboBox1, text("Normal"), text("Switch Video Mode: Normal/Desktop"), true, true},
        {f.sButton1, text("Settings"), text("General Settings"), true, true},
        {f.sSpeedButton1,
         {},
         text("Velmora Player Plus HOME! Latest News & Current Updates & FAQ/Help Can be Found Here!"),
         true,
         true},
        {f.sSpeedButton2, {}, text("Parental Lock System [Manual/Automatic Mode]"), false, true},
        {f.rec,
         {},
         text("By Selecting  this Option : Record Mode will be Auto For The Selected Channel !"),
         true,
         true},
        {f.sSpeedButton3, {}, text("REC MODE [Click to STOP REC]"), false, true},
        {f.LMDLabel1, text("REC"), {}, true, false},
        {f.sLabelFX1, {}, {}, true, true},
        {f.sLabel4, text("LOCKED"), {}, true, false},
        {f.Image3, {}, text("Correct Lib Not Installed"), true, false},
        {f.Image1, {}, {}, true, true},
        {f.WebBrowser1, {}, {}, true, true},
        {f.web1, {}, {}, true, true},
        {f.Image4, {}, text("About Velmora Player PluS Ultra Light Edition"), true, true},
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
    EXPECT_FALSE(f.rec->isChecked());
    EXPECT_EQ(f.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(f.sComboBox1->isEditable());
    ASSERT_EQ(f.sComboBox1->count(), 2);
    EXPECT_EQ(f.sComboBox1->itemText(0), text("Normal"));
    EXPECT_EQ(f.sComboBox1->itemText(1), text("Desktop"));
    EXPECT_TRUE(f.sLabelFX1->font().bold());
    EXPECT_TRUE(f.sLabel4->font().bold());
    EXPECT_TRUE(f.LMDLabel1->font().bold());
    EXPECT_FALSE(f.LMDLabel1->blinking());
    EXPECT_EQ(f.currentupd->text(), text("v3.0 Build 21042010"));
    EXPECT_TRUE(f.currentupd->isReadOnly());
    for (QWidget* holder :
         {static_cast<QWidget*>(f.Edit1), static_cast<QWidget*>(f.Edit2), static_cast<QWidget*>(f.Edit4),
          static_cast<QWidget*>(f.currentupd), static_cast<QWidget*>(f.Memo1)})
        EXPECT_TRUE(holder->isHidden()) << holder->objectName().toStdString();
}

TEST_F(MainWindowTest, WindowGeometryAndBorder) {
    EXPECT_EQ(form->size(), QSize(702, 454));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()); // fixed border
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(form->sLabelFX1->size(), QSize(252, 35));
    EXPECT_EQ(form->sLabelFX1->minimumSize(), form->sLabelFX1->maximumSize());
    EXPECT_EQ(form->WebBrowser1->size(), QSize(679, 360));
    EXPECT_EQ(form->web1->size(), QSize(680, 359));
    EXPECT_EQ(form->Image1->size(), QSize(250, 37));
    EXPECT_EQ(form->sGroupBox1->geometry(), QRect(0, 0, 702, 434 - 0));
    // The idle view lies over the channel view in the same place.
    EXPECT_EQ(form->WebBrowser1->pos(), form->web1->pos());
    const QObjectList& order = form->sGroupBox1->children();
    EXPECT_LT(order.indexOf(form->web1), order.indexOf(form->WebBrowser1));
    ASSERT_EQ(form->sStatusBar1->panelCount(), 3);
    EXPECT_EQ(form->sStatusBar1->panelWidth(0), 180);
    EXPECT_EQ(form->sStatusBar1->panelWidth(1), 310);
    EXPECT_EQ(form->sStatusBar1->panelWidth(2), 50);
}

TEST_F(MainWindowTest, FunctionKeysActOnlyWhenTheWindowHoldsTheFocus) {
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    ui::Dialogs::clearShown(); // whatever the start-up showed

    // Focus in the address edit: F6 and F2 do nothing.
    form->FtpServerEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->FtpServerEdit);
    for (Qt::Key key : {Qt::Key_F6, Qt::Key_F2}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form->FtpServerEdit, &press);
    }
    EXPECT_TRUE(ui::Dialogs::shown().empty());

    // Focus on the window itself.
    form->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.get());
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::ShiftModifier); // modifiers are not looked at
    QApplication::sendEvent(form.get(), &f6);
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Modal);
    EXPECT_EQ(ui::Dialogs::shown()[0].text, text("TForm6"));

    ui::Dialogs::clearShown();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &f2);
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Message);
    EXPECT_EQ(ui::Dialogs::shown()[0].text, text("F2 OK"));

    ui::Dialogs::clearShown();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &other);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

void hover(QWidget* w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(MainWindowTest, HoverHintsFollowTheCurrentTexts) {
    hover(form->FtpServerEdit);
    EXPECT_EQ(form->FtpServerEdit->toolTip(), text("Enter Dreambox IP! Actual IP is: "));
    form->FtpServerEdit->setText(text(" 192.168.0.5:8080 "));
    hover(form->FtpServerEdit);
    EXPECT_EQ(form->FtpServerEdit->toolTip(), text("Enter Dreambox IP! Actual IP is:  192.168.0.5:8080 "));

    form->sLabelFX1->setBytes("  A Very Long Channel Name That Does Not Fit");
    hover(form->sLabelFX1);
    EXPECT_EQ(form->sLabelFX1->toolTip(), text("  A Very Long Channel Name That Does Not Fit"));
}

TEST_F(MainWindowTest, ButtonsOpenTheirWindowsModally) {
    form->sButton1->click();
    form->sSpeedButton2->setEnabled(true);
    form->sSpeedButton2->click();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), form->Image4->mapToGlobal(QPointF(4, 4)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), form->Image4->mapToGlobal(QPointF(4, 4)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->Image4, &press);
    QApplication::sendEvent(form->Image4, &release);

    std::vector<QString> opened;
    for (const auto& d : dialogs(DialogKind::Modal))
        opened.push_back(d.text);
    EXPECT_EQ(opened, (std::vector<QString>{text("TForm6"), text("TForm3"), text("TForm8")}));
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
        form->sSpeedButton1->click();
        EXPECT_EQ(fake.launcher.opened, c.opened);
        EXPECT_TRUE(fake.launcher.launches.empty());
    }
}

TEST_F(MainWindowTest, ReceiverUrlTakesBothEditsAsTyped) {
    struct Case {
        const char* password;
        const char* address;
        const char* url;
    };
    const Case cases[] = {
        {"dreambox", "192.168.0.5", "http://root:dreambox@192.168.0.5/version"},
        {"", "192.168.0.5", "http://root:@192.168.0.5/version"},
        {"p@ss:w/rd", " box:8080 ", "http://root:p@ss:w/rd@ box:8080 /version"},
        {"secret", "", "http://root:secret@/version"},
    };
    for (const Case& c : cases) {
        form->PasswordEdit->setText(text(c.password));
        form->FtpServerEdit->setText(text(c.address));
        EXPECT_EQ(form->receiverUrl("/version"), c.url);
    }
    form->root->setText(text("admin")); // the login edit is never read
    EXPECT_EQ(form->receiverUrl("/x"), "http://root:secret@/x");
}

TEST_F(MainWindowTest, CredentialChallengeGivesTheReceiverUserAndCurrentPassword) {
    http::Client client;
    client.request.basicAuthentication = false;
    form->PasswordEdit->setText(text("dreambox"));
    bool handled = false;
    ASSERT_TRUE(form->IdHTTP1.onAuthorization);
    form->IdHTTP1.onAuthorization(client, handled);
    EXPECT_TRUE(client.request.basicAuthentication);
    EXPECT_EQ(client.request.username, "root");
    EXPECT_EQ(client.request.password, "dreambox");
    EXPECT_FALSE(handled);
    EXPECT_TRUE(form->IdHTTP1.request.basicAuthentication);
}

} // namespace
} // namespace velmora::testing
