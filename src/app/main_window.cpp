// The main window: its controls, their initial state, the event plumbing and
// the small handlers (keys, hints, the buttons that open the other windows).
#include "app/main_window.h"

#include "about/about_window.h"
#include "parental/parental_lock_window.h"
#include "receiver/channel_view.h"
#include "receiver/guide_line.h"
#include "settings/settings_file.h"
#include "settings/settings_window.h"
#include "ui/artwork.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"
#include "ui/window_placement.h"
#include "update/module_installer_window.h"
#include "update/update_server.h"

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
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

namespace velmora {

namespace {

// Status bar panel 0 while the receiver refuses the password; the tip says what to do.
constexpr const char* kPasswordRefused = "Receiver refused password";
// The tooltip of status bar panel 0 while the password is refused, set by showFirstPanel.
constexpr const char* kPasswordRefusedHint =
    "The receiver refused the password (401 Unauthorized): the channel label and \"Db:\" show its "
    "refusal page. Correct the password (the receiver's root password) and press CONNECT>>info again.";
// A notice keeps panel 0 this long before the guide line has it back.
constexpr int kNoticeMs = 15000;

// Turns a UTF-8 literal into a QString; no translation is looked up.
QString tr8(const char* text) {
    return QString::fromUtf8(text);
}

// The window's keys, with any modifiers held (they are not looked at).
QList<QKeySequence> withAnyModifiers(Qt::Key key) {
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                              Qt::MetaModifier};
    QList<QKeySequence> sequences;
    for (int set = 0; set < 16; ++set) {
        Qt::KeyboardModifiers held;
        for (int i = 0; i < 4; ++i)
            if (set & (1 << i))
                held |= modifiers[i];
        sequences.append(QKeySequence(QKeyCombination(held, key)));
    }
    return sequences;
}

} // namespace

// Returned by reference: it is valid as long as the label lives and keeps its text.
const std::string& MainWindow::channelName() const {
    return channelLabel->bytes();
}

// Read from the settings, which the password edit writes on every change.
QString MainWindow::receiverPassword() const {
    return ui::fromBytes(m_settings.receiverPassword);
}

// CustomizeWindowHint with only the listed hints gives a title bar, a system menu, minimize and
// close, and no maximize button; the size is fixed in buildControls.
MainWindow::MainWindow(Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_platform(platform)
    , m_link(platform, m_httpClient) {
    setObjectName(QStringLiteral("MainWindow"));
    prepareBrowserEngine();
    buildControls();
    showLinkEvents();

    // The main window's client: Basic credentials from the start; a challenge
    // that finds no user name asks the window for the receiver's.
    m_httpClient.request.basicAuthentication = true;
    // Called when the receiver answers with a challenge; the lambda forwards it to
    // supplyReceiverCredentials.
    m_httpClient.onAuthorization = [this](http::Client& sender, bool& handled) {
        ui::guarded([&] { supplyReceiverCredentials(sender, handled); });
    };
    // Its callback handles the pending events, so while it runs other handlers of this window may
    // run too.
    m_antiFreeze = std::make_unique<http::AntiFreeze>([] { QCoreApplication::processEvents(); });

    // Status bar panel 0: what is on the tuned channel now, and next in its tooltip.
    m_guideLine = new GuideLine(
        m_httpClient, [this](const std::string& path) { return receiverUrl(path); }, this);
    m_guideLine->setObjectName(QStringLiteral("guideLine"));
    connect(m_guideLine, &GuideLine::changed, this, [this] {
        showGuideLine();
        publishMediaState();
    });

    // The folders are prepared last, once the controls, the client and the guide line exist.
    ui::guarded([this] { prepareFolders(); });
}

void MainWindow::showGuideLine() {
    showFirstPanel();
}

// Panel 0 shows one thing, in this priority: the password refusal, then a notice whose timer still
// runs, then the guide line. A refusal that ends while a notice's time still runs brings the
// notice back.
void MainWindow::showFirstPanel() {
    if (m_passwordRefused) {
        statusBar->setElidedPanelText(0, tr8(kPasswordRefused));
        statusBar->setPanelToolTip(0, tr8(kPasswordRefusedHint));
    } else if (m_noticeTimer != nullptr && m_noticeTimer->isActive()) {
        statusBar->setElidedPanelText(0, m_noticeText);
        statusBar->setPanelToolTip(0, m_noticeToolTip);
    } else {
        statusBar->setElidedPanelText(0, m_guideLine->panelText());
        statusBar->setPanelToolTip(0, m_guideLine->toolTip());
    }
}

// Each notice restarts the 15 seconds, so the newest gets the whole time. The timer is created on
// the first notice only.
void MainWindow::showNotice(const QString& text, const QString& toolTip) {
    m_noticeText = text;
    m_noticeToolTip = toolTip;
    if (m_noticeTimer == nullptr) {
        m_noticeTimer = new QTimer(this);
        m_noticeTimer->setObjectName(QStringLiteral("noticeTimer"));
        m_noticeTimer->setSingleShot(true);
        // The guide line has the panel back once it has something to say.
        connect(m_noticeTimer, &QTimer::timeout, this, [this] {
            // When the guide line has nothing to show at that moment, the notice text stays in the
            // panel until showFirstPanel is next called, e.g. by a guide line change.
            if (!m_guideLine->panelText().isEmpty())
                showFirstPanel();
        });
    }
    m_noticeTimer->start(kNoticeMs);
    showFirstPanel();
}

void MainWindow::showPasswordRefusal(bool refused) {
    // An unchanged state draws nothing.
    if (refused == m_passwordRefused)
        return;
    m_passwordRefused = refused;
    showFirstPanel();
}

MainWindow::~MainWindow() {
    // No report of the desktop background may reach a window that is gone.
    m_platform.desktopBackground.cancel();
}

// The fixed size is the main frame's 434 pixels plus the status bar's 20 below it: 454 in all, 702
// wide. All geometries are in pixels of the parent.
void MainWindow::buildControls() {
    setFixedSize(702, 454);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    // The style sheet holds for every group box below, the main frame and the connection fields
    // included.
    setStyleSheet(
        QStringLiteral("QGroupBox { font-weight: bold; color: #103a63; border: 1px solid #9fb6cc;"
                       " border-radius: 4px; margin-top: 7px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"));

    mainGroup = new QGroupBox(tr8("Main Interface:-----------Video Mode:"), this);
    mainGroup->setGeometry(0, 0, 702, 434);

    // Connection fields.
    connectionGroup = new QGroupBox(tr8("Dream Connection Settings:"), mainGroup);
    connectionGroup->setGeometry(6, 14, 262, 54);
    auto* ipLabel = new QLabel(tr8("IP:"), connectionGroup);
    ipLabel->setGeometry(8, 17, 18, 18);
    receiverAddressEdit = new QLineEdit(connectionGroup);
    receiverAddressEdit->setGeometry(28, 16, 112, 18);
    receiverAddressEdit->setToolTip(tr8("Enter Dreambox IP! Actual IP is: "));
    // With mouse tracking the edit gets mouse moves without a pressed button; the event filter
    // then renews its tooltip with the address typed.
    receiverAddressEdit->setMouseTracking(true);
    receiverAddressEdit->installEventFilter(this);
    auto* loginLabel = new QLabel(tr8("Login:"), connectionGroup);
    loginLabel->setGeometry(146, 17, 36, 18);
    // The credentials sent on a challenge use the fixed name root (see supplyReceiverCredentials),
    // not this field's text.
    receiverLoginEdit = new QLineEdit(tr8("root"), connectionGroup);
    receiverLoginEdit->setGeometry(184, 16, 70, 18);
    receiverLoginEdit->setToolTip(tr8("Dreambox Login Default: root"));
    auto* passwordLabel = new QLabel(tr8("Password:"), connectionGroup);
    passwordLabel->setGeometry(8, 35, 60, 16);
    receiverPasswordEdit = new QLineEdit(connectionGroup);
    receiverPasswordEdit->setGeometry(70, 34, 184, 17);
    receiverPasswordEdit->setEchoMode(QLineEdit::Password);
    receiverPasswordEdit->setToolTip(tr8("Enter Dreambox Password"));

    // Connect and video mode.
    connectButton = new QPushButton(tr8("CONNECT>>info"), mainGroup);
    connectButton->setGeometry(274, 16, 104, 25);
    {
        // The caption must fit the fixed button whole.
        QFont captionFont = connectButton->font();
        // 90% of the button's font size, e.g. 10 points become 9.
        captionFont.setPointSizeF(captionFont.pointSizeF() * 0.9);
        connectButton->setFont(captionFont);
    }
    connectButton->setToolTip(tr8("Connect/Info"));
    // The button starts disabled.
    connectButton->setEnabled(false);
    videoModeCombo = new QComboBox(mainGroup);
    videoModeCombo->setEditable(true);
    videoModeCombo->addItems({tr8("Normal"), tr8("Desktop")});
    // The initial index and text are set before the selector's signals are connected further down,
    // so they reach no handler.
    videoModeCombo->setCurrentIndex(0);
    videoModeCombo->setEditText(tr8("Normal"));
    videoModeCombo->setGeometry(274, 44, 104, 22);
    videoModeCombo->setToolTip(tr8("Switch Video Mode: Normal/Desktop"));

    // Settings, home page, parental lock, recording.
    settingsButton = new QPushButton(tr8("Settings"), mainGroup);
    settingsButton->setGeometry(384, 16, 70, 25);
    settingsButton->setToolTip(tr8("General Settings"));
    homePageButton =
        ui::toolButton(mainGroup, ui::Glyph::Home, QRect(458, 16, 25, 25),
                       "Velmora Player Plus HOME! Latest News & Current Updates & FAQ/Help Can be "
                       "Found Here!");
    parentalLockButton = ui::toolButton(mainGroup, ui::Glyph::Lock, QRect(486, 16, 25, 25),
                                        "Parental Lock System [Manual/Automatic Mode]");
    // The parental lock button starts disabled.
    parentalLockButton->setEnabled(false);
    autoRecordCheck = new QCheckBox(mainGroup);
    autoRecordCheck->setGeometry(520, 20, 18, 18);
    autoRecordCheck->setToolTip(
        tr8("By Selecting  this Option : Record Mode will be Auto For The Selected Channel !"));
    stopRecordingButton =
        ui::toolButton(mainGroup, ui::Glyph::Stop, QRect(540, 16, 25, 25), "REC MODE [Click to STOP REC]");
    // The stop button starts disabled; startLocalTimer enables it and endLocalTimer disables it
    // unless automatic recording is checked.
    stopRecordingButton->setEnabled(false);
    recordingLabel = new ui::BlinkingLabel(mainGroup);
    recordingLabel->setText(tr8("REC"));
    {
        QFont f = recordingLabel->font();
        f.setBold(true);
        recordingLabel->setFont(f);
        QPalette pal = recordingLabel->palette();
        pal.setColor(QPalette::WindowText, QColor(0xd0, 0x10, 0x10));
        recordingLabel->setPalette(pal);
    }
    recordingLabel->setGeometry(568, 20, 30, 18);
    // The red REC label stays hidden until a recording shows it; endLocalTimer stops its blinking
    // and hides it.
    recordingLabel->hide();
    libraryWarningImage = new QLabel(mainGroup);
    libraryWarningImage->setPixmap(ui::glyphIcon(ui::Glyph::Warning).pixmap(20, 20));
    libraryWarningImage->setGeometry(600, 18, 20, 20);
    libraryWarningImage->setToolTip(tr8("Correct Lib Not Installed"));
    libraryWarningImage->hide();
    lockedLabel = ui::redBoldLabel(mainGroup, "LOCKED", QRect(626, 20, 70, 18));
    lockedLabel->hide();
    // The channel list's switch sits at the right end of the frame's title
    // line, where it takes no room from the controls below.
    channelListButton = new QToolButton(mainGroup);
    channelListButton->setText(tr8("Channels \u25B8"));
    // Checkable, so the button can show whether the list is shown.
    channelListButton->setCheckable(true);
    channelListButton->setAutoRaise(true);
    // Without focus, a click leaves the focus where it was, in an edit for instance.
    channelListButton->setFocusPolicy(Qt::NoFocus);
    channelListButton->setGeometry(616, 0, 80, 16);
    channelListButton->setToolTip(
        tr8("Show or hide the channel list (F3). Previous and next channel: Ctrl+Up and Ctrl+Down"));
    // The receiver's recordings and timers beside it.
    recordingsButton = new QToolButton(mainGroup);
    recordingsButton->setText(tr8("Recordings"));
    recordingsButton->setAutoRaise(true);
    recordingsButton->setFocusPolicy(Qt::NoFocus);
    recordingsButton->setGeometry(478, 0, 76, 16);
    recordingsButton->setToolTip(tr8("The recordings on the receiver's disk: play, copy, delete (F4)"));
    timersButton = new QToolButton(mainGroup);
    timersButton->setText(tr8("Timers"));
    timersButton->setAutoRaise(true);
    timersButton->setFocusPolicy(Qt::NoFocus);
    timersButton->setGeometry(556, 0, 58, 16);
    timersButton->setToolTip(tr8("The receiver's timers: list, delete, clean up (F5)"));

    // The About banner and the channel label.
    auto* bannerPanel = new QFrame(mainGroup);
    bannerPanel->setFrameShape(QFrame::Panel);
    bannerPanel->setFrameShadow(QFrame::Sunken);
    // The 56 by 24 panel leaves a 2-pixel border around the 52 by 20 About picture.
    bannerPanel->setGeometry(384, 43, 56, 24);
    aboutImage = new QLabel(bannerPanel);
    aboutImage->setPixmap(ui::logoPicture(52, 20, tr8("About"), 8));
    aboutImage->setGeometry(2, 2, 52, 20);
    aboutImage->setToolTip(tr8("About Velmora Player PluS Ultra Light Edition"));
    aboutImage->setCursor(Qt::PointingHandCursor);
    // The event filter opens the About window on a left click on the picture.
    aboutImage->installEventFilter(this);
    channelLabel = new ui::EffectLabel(mainGroup);
    channelLabel->setGeometry(444, 34, 252, 35);
    // The fixed size keeps the label's place whatever text it shows.
    channelLabel->setFixedSize(252, 35);
    channelLabel->setMouseTracking(true);
    channelLabel->installEventFilter(this);
    {
        QPalette pal = channelLabel->palette();
        pal.setColor(QPalette::WindowText, ui::kAccentDark);
        channelLabel->setPalette(pal);
    }

    // The two browser views share one place; the channel view lies beneath.
    channelView = new ChannelView(mainGroup);
    channelView->setGeometry(11, 70, 680, 359);
    logoImage = new QLabel(mainGroup);
    logoImage->setPixmap(ui::logoPicture(250, 37, tr8("Velmora Player PluS"), 14));
    logoImage->setGeometry(226, 231, 250, 37);
    idleView = new QWebEngineView(mainGroup);
    idleView->setGeometry(11, 70, 679, 360);

    // Three panels: panel 0 carries the guide line, notices and the refusal, panel 1 for instance
    // the playing recording.
    statusBar = new ui::PanelStatusBar({180, 310, 50}, this);
    statusBar->setGeometry(0, 434, 702, 20);

    const std::pair<QObject*, const char*> names[] = {{mainGroup, "mainGroup"},
                                                      {connectionGroup, "connectionGroup"},
                                                      {receiverAddressEdit, "receiverAddressEdit"},
                                                      {receiverLoginEdit, "receiverLoginEdit"},
                                                      {receiverPasswordEdit, "receiverPasswordEdit"},
                                                      {connectButton, "connectButton"},
                                                      {videoModeCombo, "videoModeCombo"},
                                                      {settingsButton, "settingsButton"},
                                                      {homePageButton, "homePageButton"},
                                                      {parentalLockButton, "parentalLockButton"},
                                                      {autoRecordCheck, "autoRecordCheck"},
                                                      {stopRecordingButton, "stopRecordingButton"},
                                                      {channelListButton, "channelListButton"},
                                                      {recordingsButton, "recordingsButton"},
                                                      {timersButton, "timersButton"},
                                                      {recordingLabel, "recordingLabel"},
                                                      {channelLabel, "channelLabel"},
                                                      {lockedLabel, "lockedLabel"},
                                                      {libraryWarningImage, "libraryWarningImage"},
                                                      {logoImage, "logoImage"},
                                                      {idleView, "idleView"},
                                                      {channelView, "channelView"},
                                                      {aboutImage, "aboutImage"},
                                                      {statusBar, "statusBar"}};
    // Every control gets the object name listed with it.
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));

    // The edits write the receiver's address and password into the settings;
    // the receiver link builds its addresses from them.
    connect(receiverAddressEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_settings.receiverAddress = ui::toBytes(text);
        m_link.setReceiver(m_settings.receiverAddress, m_settings.receiverPassword);
    });
    connect(receiverPasswordEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_settings.receiverPassword = ui::toBytes(text);
        m_link.setReceiver(m_settings.receiverAddress, m_settings.receiverPassword);
    });

    // Handlers, each entered through the guard.
    connect(connectButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { connectToReceiver(); }); });
    connect(settingsButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { openSettings(); }); });
    connect(homePageButton, &QToolButton::clicked, this, [this] { ui::guarded([this] { openHomePage(); }); });
    connect(parentalLockButton, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { openParentalLock(); }); });
    connect(stopRecordingButton, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { stopRecording(); }); });
    connect(channelListButton, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { toggleChannelList(); }); });
    connect(recordingsButton, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { openRecordings(); }); });
    connect(timersButton, &QToolButton::clicked, this, [this] { ui::guarded([this] { openTimers(); }); });
    // Runs after every change of the box, by the user or by the program.
    connect(autoRecordCheck, &QCheckBox::toggled, this,
            [this] { ui::guarded([this] { onAutoRecordToggled(); }); });
    // The selector's text is the video mode of the settings (filling it from
    // the settings changes nothing). Connected first: a restart below saves it.
    connect(videoModeCombo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { m_settings.videoModeText = ui::toBytes(text); });
    // Only the user's changes: choosing the other mode or typing into the
    // field. Filling the selector from the settings runs nothing.
    connect(videoModeCombo, &QComboBox::activated, this,
            [this](int index) { ui::guarded([this, index] { chooseVideoMode(index); }); });
    // textEdited fires only on the user's typing, once for each change of the text; setEditText
    // above does not fire it.
    connect(videoModeCombo->lineEdit(), &QLineEdit::textEdited, this,
            [this] { ui::guarded([this] { restartForVideoMode(); }); });
    // The page's address is copied into the work, which waits until the HTTP client is free; then
    // the guide line's channel change runs onDocumentComplete.
    connect(channelView, &ChannelView::documentComplete, this, [this](const QString& address) {
        whenClientFree([this, address] {
            m_guideLine->channelChange(
                [this, address] { ui::guarded([&] { onDocumentComplete(address); }); });
        });
    });
    // The channel list asks nothing while the channel view loads a page.
    connect(channelView, &QWebEngineView::loadStarted, this, [this] { setReceiverBusy(true); });
    connect(channelView, &QWebEngineView::loadFinished, this, [this] { setReceiverBusy(false); });

    // The window's keys act wherever the focus is inside the window, an edit included.
    for (const Qt::Key key : {Qt::Key_F6, Qt::Key_F2}) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(withAnyModifiers(key));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this,
                [this, key] { ui::guarded([this, key] { handleFunctionKey(key); }); });
    }

    // The channel list and the steps through the tuned channel's bouquet.
    const std::pair<QKeySequence, std::function<void()>> channelKeys[] = {
        {QKeySequence(Qt::Key_F3), [this] { toggleChannelList(); }},
        {QKeySequence(Qt::Key_F4), [this] { openRecordings(); }},
        {QKeySequence(Qt::Key_F5), [this] { openTimers(); }},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Up), [this] { stepChannel(-1); }},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Down), [this] { stepChannel(1); }},
        {QKeySequence(Qt::Key_MediaPrevious), [this] { stepChannel(-1); }},
        {QKeySequence(Qt::Key_MediaNext), [this] { stepChannel(1); }}};
    for (const auto& [keys, work] : channelKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        // The work is copied into the connection, as the array is gone once buildControls returns.
        connect(shortcut, &QShortcut::activated, this, [work] { ui::guarded(work); });
    }

    // Centred on the desktop.
    ui::centerOnDesktop(*this);
}

void MainWindow::attachWindows(const Windows& windows) {
    // A copy of the window pointers; each opener checks its pointer before use, so a window not
    // given is never opened.
    m_windows = windows;
}

// Event plumbing.

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show the program asks for runs startUp; spontaneous shows, such as a restore
    // by the window system, and later shows do not.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    ui::guarded([this] { startUp(); });
    // Set after startUp, so an activation during startUp is not handled at once but by the
    // zero-delay check below.
    m_showDone = true;
    // The window may have been activated while it was being shown: the first
    // activation is handled once the show handler has finished.
    QTimer::singleShot(0, this, [this] {
        // Runs once the show handling has returned; if the window is active by then, the start-up
        // is finished here.
        if (isActiveWindow())
            finishStartUpOnce();
    });
}

bool MainWindow::event(QEvent* event) {
    // The base class handles the event first; each later activation then calls finishStartUpOnce,
    // which does the work only the first time.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && m_showDone)
        finishStartUpOnce();
    return result;
}

void MainWindow::finishStartUpOnce() {
    if (m_activated)
        return;
    m_activated = true;
    ui::guarded([this] { finishStartUp(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool close = true;
    // The question about a running copy comes first; a close from SIGTERM or SIGINT also arrives
    // here, through close().
    ui::guarded([&] { close = closeDuringCopy(); });
    if (!close) {
        event->ignore();
        return;
    }
    // shutDown runs only for a close that goes on, and before the event is accepted.
    ui::guarded([this] { shutDown(); });
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Mouse moves reach the filter only because mouse tracking is on for the label and the edit.
    if (event->type() == QEvent::MouseMove) {
        if (watched == channelLabel)
            ui::guarded([this] { updateChannelHint(); });
        else if (watched == receiverAddressEdit)
            ui::guarded([this] { updateAddressHint(); });
    } else if (event->type() == QEvent::MouseButtonRelease && watched == aboutImage) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The release must be a left button inside the picture: a press dragged off the picture
        // opens nothing.
        if (mouse->button() == Qt::LeftButton && aboutImage->rect().contains(mouse->position().toPoint()))
            ui::guarded([this] { openAbout(); });
    }
    // The base class's answer is returned, so the filter consumes no event; the controls still get
    // them.
    return QWidget::eventFilter(watched, event);
}

// Small handlers.

void MainWindow::openSettings() {
    // The settings open modally, and only once attachWindows has given a window.
    if (m_windows.settingsWindow)
        ui::Dialogs::showModal(*m_windows.settingsWindow);
}

void MainWindow::openParentalLock() {
    if (m_windows.parentalLockWindow)
        ui::Dialogs::showModal(*m_windows.parentalLockWindow);
}

void MainWindow::openAbout() {
    if (m_windows.aboutWindow)
        ui::Dialogs::showModal(*m_windows.aboutWindow);
}

void MainWindow::openHomePage() {
    // Without an update server there is nothing to open.
    const std::string address = update::homePageUrl(m_platform);
    if (!address.empty())
        m_platform.launcher.shellOpen(address);
}

void MainWindow::updateChannelHint() {
    // The tooltip repeats the whole text of the label, which its fixed size may cut.
    channelLabel->setToolTip(channelLabel->text());
}

void MainWindow::updateAddressHint() {
    receiverAddressEdit->setToolTip(tr8("Enter Dreambox IP! Actual IP is: ") + receiverAddressEdit->text());
}

void MainWindow::handleFunctionKey(Qt::Key key) {
    // Only F6 and F2 are routed here; any other key does nothing.
    if (key == Qt::Key_F6)
        openSettings();
    else if (key == Qt::Key_F2)
        ui::Dialogs::message(tr8("F2 OK"));
}

void MainWindow::supplyReceiverCredentials(http::Client& sender, bool& handled) {
    // The credentials are set on the client that was challenged: basic authentication, the fixed
    // user name root and the password from the settings.
    sender.request.basicAuthentication = true;
    sender.request.username = "root";
    sender.request.password = m_settings.receiverPassword;
    (void)handled; // left false: the request is not tried again
}

} // namespace velmora
