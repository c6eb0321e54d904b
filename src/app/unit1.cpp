// The main window: its controls, their initial state, the event plumbing and
// the small handlers (keys, hints, the buttons that open the other windows).
#include "app/unit1.h"

#include "about/unit8.h"
#include "parental/unit3.h"
#include "platform/ini.h"
#include "receiver/channel_view.h"
#include "settings/unit6.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"
#include "update/unit2.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

namespace velmora {

namespace {

// The home page's path on the update server.
constexpr const char* kHomePagePath = "/forumdisplay.php?f=70";

// kAccentDark is the same colour the style sheet in buildControls gives group box titles
// (#103a63), so the drawn pictures and the frames match.
const QColor kAccent(0x1f, 0x6f, 0xb5);
const QColor kAccentDark(0x10, 0x3a, 0x63);

// Every caption in this file passes through here: the literal is read as UTF-8, and no translation
// lookup is done.
QString tr8(const char* text) {
    return QString::fromUtf8(text);
}

// Pictures are drawn here rather than shipped: they stay sharp and need no files.
QPixmap logoPicture(int w, int h, const QString& text, int pointSize) {
    // The pixmap is cleared to transparent first, so the corners outside the rounded rectangle
    // stay see-through over the group box.
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, kAccent.lighter(130));
    g.setColorAt(1, kAccentDark);
    QPainterPath rounded;
    // The half-pixel offset and the width and height less one keep the antialiased edge inside the
    // pixmap. For 52×20 the shape spans 0.5 to 51.5 across and 0.5 to 19.5 down.
    rounded.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
    p.fillPath(rounded, g);
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPointSize(pointSize);
    p.setFont(f);
    // The text is drawn twice: first a translucent black copy one pixel right and down as a
    // shadow, then white at the true position on top of it.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRect(1, 1, w, h), Qt::AlignCenter, text);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    return pm;
}

// Selects which drawing glyphIcon makes. It is used only by the speed buttons and the library
// warning picture.
enum class Glyph { Home, Lock, Stop, Warning };

QIcon glyphIcon(Glyph glyph) {
    // Every glyph is drawn in 20×20 coordinates on a transparent canvas. speedButton then shows it
    // at 18×18, and the warning label shows it at 20×20.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case Glyph::Home: {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        QPolygonF roof({QPointF(10, 2), QPointF(19, 10), QPointF(1, 10)});
        p.drawPolygon(roof);
        p.drawRect(QRectF(4, 10, 12, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.5, 13, 3, 5));
        break;
    }
    case Glyph::Lock:
        p.setPen(QPen(kAccentDark, 2));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
        // ellipse as the shackle. The two short lines carry its ends down into the body.
        p.drawArc(QRectF(5, 2, 10, 12), 0, 180 * 16);
        p.drawLine(QPointF(5, 8), QPointF(5, 10));
        p.drawLine(QPointF(15, 8), QPointF(15, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd9, 0xa4, 0x1e));
        // The body is painted after the shackle, so it covers the shackle's lower ends.
        p.drawRoundedRect(QRectF(3, 9, 14, 10), 2, 2);
        break;
    case Glyph::Stop:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc6, 0x28, 0x28));
        p.drawEllipse(QRectF(1, 1, 18, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 6.5, 7, 7));
        break;
    case Glyph::Warning:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0x8a, 0x00));
        p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(19, 18), QPointF(1, 18)}));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(10, 7), QPointF(10, 12));
        p.drawPoint(QPointF(10, 15));
        break;
    }
    return QIcon(pm);
}

// The button is a child of parent, so Qt deletes it with the parent. NoFocus keeps a click from
// taking the keyboard focus, which keyPressEvent needs to stay on the window for the function keys
// to work.
QToolButton* speedButton(QWidget* parent, Glyph glyph, const QRect& geometry, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setIcon(glyphIcon(glyph));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setGeometry(geometry);
    b->setToolTip(tr8(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Uses the same red and bold as the REC label, which buildControls styles inline.
QLabel* redBoldLabel(QWidget* parent, const char* text, const QRect& geometry) {
    auto* l = new QLabel(tr8(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0xd0, 0x10, 0x10));
    l->setPalette(pal);
    l->setGeometry(geometry);
    return l;
}

// Windows virtual key code of a key, as the key handler expects it.
int virtualKey(const QKeyEvent& e) {
    // For example, F6 is Key_F1 + 5, so it gives 112 + 5 = 117, the value FormKeyDown tests. Qt
    // codes for A–Z and 0–9 equal their ASCII values, which the virtual key codes share. Every
    // other key gives 0, which FormKeyDown ignores.
    const int k = e.key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    default:
        return 0;
    }
}

} // namespace

// The window flags offer no maximise button, which suits the fixed size set in buildControls.
// FormCreate runs last, once every control and the client's authorization handler exist.
TForm1::TForm1(Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_platform(platform) {
    setObjectName(QStringLiteral("TForm1"));
    prepareBrowserEngine();
    buildControls();

    // The main window's client: Basic credentials from the start; a challenge
    // that finds no user name asks the window for the receiver's.
    IdHTTP1.request.basicAuthentication = true;
    // Like every other handler, authorization runs inside ui::guarded.
    IdHTTP1.onAuthorization = [this](http::Client& sender, bool& handled) {
        ui::guarded([&] { IdHTTP1Authorization(sender, handled); });
    };
    // AntiFreeze is handed a callback that runs pending Qt events. When it is called is up to
    // http::AntiFreeze.
    IdAntiFreeze1 = std::make_unique<http::AntiFreeze>([] { QCoreApplication::processEvents(); });

    ui::guarded([this] { FormCreate(); });
}

// The child widgets are deleted by QWidget's parent ownership, and unique_ptr members such as
// IdAntiFreeze1 free themselves.
TForm1::~TForm1() = default;

void TForm1::buildControls() {
    // 454 is the 434-pixel group box plus the 20-pixel status bar placed at y = 434.
    setFixedSize(702, 454);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("QGroupBox { font-weight: bold; color: #103a63; border: 1px solid #9fb6cc;"
                       " border-radius: 4px; margin-top: 7px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"));

    sGroupBox1 = new QGroupBox(tr8("Main Interface:-----------Video Mode:"), this);
    sGroupBox1->setGeometry(0, 0, 702, 434);

    // Connection fields.
    sGroupBox2 = new QGroupBox(tr8("Dream Connection Settings:"), sGroupBox1);
    // Geometry is relative to the parent: sGroupBox2's position is inside sGroupBox1.
    sGroupBox2->setGeometry(6, 14, 262, 54);
    auto* ipLabel = new QLabel(tr8("IP:"), sGroupBox2);
    ipLabel->setGeometry(8, 17, 18, 18);
    FtpServerEdit = new QLineEdit(sGroupBox2);
    FtpServerEdit->setGeometry(28, 16, 112, 18);
    FtpServerEdit->setToolTip(tr8("Enter Dreambox IP! Actual IP is: "));
    // Mouse tracking makes moves arrive without a button pressed, and the event filter routes them
    // to FtpServerEditMouseMove.
    FtpServerEdit->setMouseTracking(true);
    FtpServerEdit->installEventFilter(this);
    auto* loginLabel = new QLabel(tr8("Login:"), sGroupBox2);
    loginLabel->setGeometry(146, 17, 36, 18);
    // IdHTTP1Authorization sends "root" as the user name without reading this field.
    root = new QLineEdit(tr8("root"), sGroupBox2);
    root->setGeometry(184, 16, 70, 18);
    root->setToolTip(tr8("Dreambox Login Default: root"));
    auto* passwordLabel = new QLabel(tr8("Password:"), sGroupBox2);
    passwordLabel->setGeometry(8, 35, 60, 16);
    PasswordEdit = new QLineEdit(sGroupBox2);
    PasswordEdit->setGeometry(70, 34, 184, 17);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setToolTip(tr8("Enter Dreambox Password"));

    // Connect and video mode.
    Button1 = new QPushButton(tr8("CONNECT>>info"), sGroupBox1);
    Button1->setGeometry(274, 16, 104, 25);
    {
        // The caption must fit the fixed button whole.
        QFont captionFont = Button1->font();
        // Scaling by 0.9 shrinks a 9-point font to 8.1 points, so "CONNECT>>info" fits the fixed
        // 104-pixel width.
        captionFont.setPointSizeF(captionFont.pointSizeF() * 0.9);
        Button1->setFont(captionFont);
    }
    Button1->setToolTip(tr8("Connect/Info"));
    // The button starts disabled, and nothing in this file enables it.
    Button1->setEnabled(false);
    sComboBox1 = new QComboBox(sGroupBox1);
    // Because the box is editable, its text can differ from both items. A typed text reaches
    // sComboBox1Change through textEdited.
    sComboBox1->setEditable(true);
    sComboBox1->addItems({tr8("Normal"), tr8("Desktop")});
    // The index and the edit text are both set to "Normal", so the field and the selected item
    // agree at start.
    sComboBox1->setCurrentIndex(0);
    sComboBox1->setEditText(tr8("Normal"));
    sComboBox1->setGeometry(274, 44, 104, 22);
    sComboBox1->setToolTip(tr8("Switch Video Mode: Normal/Desktop"));

    // Settings, home page, parental lock, recording.
    sButton1 = new QPushButton(tr8("Settings"), sGroupBox1);
    sButton1->setGeometry(384, 16, 70, 25);
    sButton1->setToolTip(tr8("General Settings"));
    sSpeedButton1 = speedButton(sGroupBox1, Glyph::Home, QRect(458, 16, 25, 25),
                                "Velmora Player Plus HOME! Latest News & Current Updates & FAQ/Help Can be "
                                "Found Here!");
    sSpeedButton2 = speedButton(sGroupBox1, Glyph::Lock, QRect(486, 16, 25, 25),
                                "Parental Lock System [Manual/Automatic Mode]");
    sSpeedButton2->setEnabled(false);
    rec = new QCheckBox(sGroupBox1);
    rec->setGeometry(520, 20, 18, 18);
    rec->setToolTip(tr8("By Selecting  this Option : Record Mode will be Auto For The Selected Channel !"));
    sSpeedButton3 =
        speedButton(sGroupBox1, Glyph::Stop, QRect(540, 16, 25, 25), "REC MODE [Click to STOP REC]");
    sSpeedButton3->setEnabled(false);
    LMDLabel1 = new ui::BlinkingLabel(sGroupBox1);
    LMDLabel1->setText(tr8("REC"));
    {
        QFont f = LMDLabel1->font();
        f.setBold(true);
        LMDLabel1->setFont(f);
        QPalette pal = LMDLabel1->palette();
        pal.setColor(QPalette::WindowText, QColor(0xd0, 0x10, 0x10));
        LMDLabel1->setPalette(pal);
    }
    LMDLabel1->setGeometry(568, 20, 30, 18);
    LMDLabel1->hide();
    Image3 = new QLabel(sGroupBox1);
    Image3->setPixmap(glyphIcon(Glyph::Warning).pixmap(20, 20));
    Image3->setGeometry(600, 18, 20, 20);
    Image3->setToolTip(tr8("Correct Lib Not Installed"));
    Image3->hide();
    sLabel4 = redBoldLabel(sGroupBox1, "LOCKED", QRect(626, 20, 70, 18));
    sLabel4->hide();

    // The About banner and the channel label.
    auto* bannerPanel = new QFrame(sGroupBox1);
    bannerPanel->setFrameShape(QFrame::Panel);
    bannerPanel->setFrameShadow(QFrame::Sunken);
    // The image sits 2 pixels inside the panel, so the sunken frame shows around it.
    bannerPanel->setGeometry(384, 43, 56, 24);
    Image4 = new QLabel(bannerPanel);
    Image4->setPixmap(logoPicture(52, 20, tr8("About"), 8));
    Image4->setGeometry(2, 2, 52, 20);
    Image4->setToolTip(tr8("About Velmora Player PluS Ultra Light Edition"));
    Image4->setCursor(Qt::PointingHandCursor);
    // The filter turns a left-button release inside the image into Image4Click. A plain QLabel has
    // no clicked signal.
    Image4->installEventFilter(this);
    sLabelFX1 = new ui::EffectLabel(sGroupBox1);
    sLabelFX1->setGeometry(444, 34, 252, 35);
    // The fixed size stops long channel text from growing the label over its neighbours.
    // sLabelFX1MouseMove shows the full text as a tooltip.
    sLabelFX1->setFixedSize(252, 35);
    sLabelFX1->setMouseTracking(true);
    sLabelFX1->installEventFilter(this);
    {
        QPalette pal = sLabelFX1->palette();
        pal.setColor(QPalette::WindowText, kAccentDark);
        sLabelFX1->setPalette(pal);
    }

    // The two browser views share one place; the channel view lies beneath.
    web1 = new ChannelView(sGroupBox1);
    web1->setGeometry(11, 70, 680, 359);
    Image1 = new QLabel(sGroupBox1);
    Image1->setPixmap(logoPicture(250, 37, tr8("Velmora Player PluS"), 14));
    Image1->setGeometry(226, 231, 250, 37);
    // WebBrowser1 is created after web1 and Image1, so as a later sibling it is stacked above them
    // in the same area.
    WebBrowser1 = new QWebEngineView(sGroupBox1);
    WebBrowser1->setGeometry(11, 70, 679, 360);

    // The status bar is built with three panels of 180, 310 and 50 pixels.
    sStatusBar1 = new ui::PanelStatusBar({180, 310, 50}, this);
    sStatusBar1->setGeometry(0, 434, 702, 20);

    // Hidden holders of shared values.
    Edit1 = new QLineEdit(this);
    Edit1->hide();
    Edit2 = new QLineEdit(this);
    Edit2->hide();
    Edit4 = new QLineEdit(this);
    Edit4->hide();
    // Read-only and hidden, it holds kCurrentVersion as text.
    currentupd = new QLineEdit(QString::fromLatin1(kCurrentVersion), this);
    currentupd->setReadOnly(true);
    currentupd->hide();
    Memo1 = new QPlainTextEdit(this);
    Memo1->hide();

    // Each control gets its member name as its Qt object name, so it can be found with
    // QObject::findChild or matched by name in a style sheet.
    const std::pair<QObject*, const char*> names[] = {{sGroupBox1, "sGroupBox1"},
                                                      {sGroupBox2, "sGroupBox2"},
                                                      {FtpServerEdit, "FtpServerEdit"},
                                                      {root, "root"},
                                                      {PasswordEdit, "PasswordEdit"},
                                                      {Button1, "Button1"},
                                                      {sComboBox1, "sComboBox1"},
                                                      {sButton1, "sButton1"},
                                                      {sSpeedButton1, "sSpeedButton1"},
                                                      {sSpeedButton2, "sSpeedButton2"},
                                                      {rec, "rec"},
                                                      {sSpeedButton3, "sSpeedButton3"},
                                                      {LMDLabel1, "LMDLabel1"},
                                                      {sLabelFX1, "sLabelFX1"},
                                                      {sLabel4, "sLabel4"},
                                                      {Image3, "Image3"},
                                                      {Image1, "Image1"},
                                                      {WebBrowser1, "WebBrowser1"},
                                                      {web1, "web1"},
                                                      {Image4, "Image4"},
                                                      {sStatusBar1, "sStatusBar1"},
                                                      {Edit1, "Edit1"},
                                                      {Edit2, "Edit2"},
                                                      {Edit4, "Edit4"},
                                                      {currentupd, "currentupd"},
                                                      {Memo1, "Memo1"}};
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));

    // Handlers, each entered through the guard.
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button1Click(); }); });
    connect(sButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton1Click(); }); });
    connect(sSpeedButton1, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { sSpeedButton1Click(); }); });
    connect(sSpeedButton2, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { sSpeedButton2Click(); }); });
    connect(sSpeedButton3, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { sSpeedButton3Click(); }); });
    // Runs after every change of the box, by the user or by the program.
    connect(rec, &QCheckBox::toggled, this, [this] { ui::guarded([this] { recClick(); }); });
    // Only the user's changes: choosing an item or typing into the field.
    // Filling the selector from the settings runs nothing.
    connect(sComboBox1, &QComboBox::activated, this, [this] { ui::guarded([this] { sComboBox1Change(); }); });
    // textEdited fires on every keystroke but not on setEditText. Typing "Nor" therefore calls
    // sComboBox1Change three times, once for each partial text.
    connect(sComboBox1->lineEdit(), &QLineEdit::textEdited, this,
            [this] { ui::guarded([this] { sComboBox1Change(); }); });
    connect(web1, &ChannelView::documentComplete, this,
            [this](const QString& address) { ui::guarded([&] { web1DocumentComplete(address); }); });

    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The set of windows is copied whole. Any of its pointers may be null, which is why every handler
// that opens a window checks first.
void TForm1::attachWindows(const Windows& windows) {
    m_windows = windows;
}

// Event plumbing.

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimising.
    // Together with m_shown, this makes FormShow run only for the first show the program itself
    // makes.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    ui::guarded([this] { FormShow(); });
    // Until this is set, event() ignores activations, so FormActivate never runs before FormShow
    // has returned.
    m_showDone = true;
    // The window may have been activated while it was being shown: the first
    // activation is handled once the show handler has finished.
    QTimer::singleShot(0, this, [this] {
        if (isActiveWindow())
            firstActivation();
    });
}

bool TForm1::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // Every activation after the show reaches firstActivation, and m_activated turns all but the
    // first into nothing.
    if (event->type() == QEvent::WindowActivate && m_showDone)
        firstActivation();
    return result;
}

void TForm1::firstActivation() {
    if (m_activated)
        return;
    // The flag is set before FormActivate runs, so an activation that arrives during it does not
    // run it a second time.
    m_activated = true;
    ui::guarded([this] { FormActivate(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    ui::guarded([this] { FormClose(); });
    // The close is accepted unconditionally: FormClose has no way to keep the window open.
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Keys act only when they reach the window itself, not when they come up
    // from an edit or another control that holds the keyboard focus.
    const QWidget* holder = QApplication::focusWidget();
    // With no focused widget, or the window itself focused, the key is handled here. Otherwise it
    // goes to Qt's default handling.
    if (holder != nullptr && holder != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = virtualKey(*event);
    ui::guarded([this, key] { FormKeyDown(key); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == sLabelFX1)
            ui::guarded([this] { sLabelFX1MouseMove(); });
        else if (watched == FtpServerEdit)
            ui::guarded([this] { FtpServerEditMouseMove(); });
    } else if (event->type() == QEvent::MouseButtonRelease && watched == Image4) {
        // The static_cast is valid because the event type was just checked to be a mouse button
        // release.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a release still inside the image counts as a click, so pressing and dragging off
        // the image cancels it, as with a button.
        if (mouse->button() == Qt::LeftButton && Image4->rect().contains(mouse->position().toPoint()))
            ui::guarded([this] { Image4Click(); });
    }
    // The filter never consumes an event, so the watched widgets still receive every event they
    // get.
    return QWidget::eventFilter(watched, event);
}

// Small handlers.

void TForm1::sButton1Click() {
    if (m_windows.form6)
        ui::Dialogs::showModal(*m_windows.form6);
}

void TForm1::sSpeedButton2Click() {
    if (m_windows.form3)
        ui::Dialogs::showModal(*m_windows.form3);
}

void TForm1::Image4Click() {
    if (m_windows.form8)
        ui::Dialogs::showModal(*m_windows.form8);
}

void TForm1::sSpeedButton1Click() {
    // The home page lives on the update server; without one there is nothing to open.
    std::string base = readProfileString(m_exeFolder + "config.ini", "Settings", "Update Server");
    // Only a web address is handed to the desktop: the setting must not be
    // able to open a local file or start a program.
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0)
        return;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    m_platform.launcher.shellOpen(base + kHomePagePath);
}

void TForm1::sLabelFX1MouseMove() {
    // Updated on each hover, so the tooltip always carries the label's current full text.
    sLabelFX1->setToolTip(sLabelFX1->text());
}

void TForm1::FtpServerEditMouseMove() {
    // Rebuilt from the field on each mouse move, so the hint shows the address as currently typed.
    FtpServerEdit->setToolTip(tr8("Enter Dreambox IP! Actual IP is: ") + FtpServerEdit->text());
}

void TForm1::FormKeyDown(int key) {
    // These values come from virtualKey: 112 + 5 for F6 and 112 + 1 for F2. Any other code does
    // nothing.
    if (key == 117) // F6
        sButton1Click();
    else if (key == 113) // F2
        ui::Dialogs::message(tr8("F2 OK"));
}

void TForm1::IdHTTP1Authorization(http::Client& sender, bool& handled) {
    // Each challenge sets Basic authentication again, with the fixed user "root" and the password
    // field's current text converted with ui::toBytes.
    sender.request.basicAuthentication = true;
    sender.request.username = "root";
    sender.request.password = ui::toBytes(PasswordEdit->text());
    (void)handled; // left false: the request is not tried again
}

} // namespace velmora
