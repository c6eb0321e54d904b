/*
 * Builds a frameless, fixed-size black About dialog with a bold white title, an orange
 * right-aligned version line and yellow scrolling credits below them. Each showing centres the
 * dialog on the desktop, asks the version callback for fresh text and starts the credits
 * scrolling. A left click released inside the dialog, or a click signalled by the credits area,
 * closes it. A plain Escape is swallowed. A left press is accepted and does nothing, so only the
 * release can close the dialog.
 */
#include "about/about_window.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/scroll_text.h"
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace velmora {

namespace {
constexpr int kWidth = 443;
constexpr int kHeight = 206;
// The credits start below the title (y 6 to 56) and the version line (y 56 to 74). That leaves
// them 206 - 78 = 128 pixels of height.
constexpr int kScrollTop = 78;
} // namespace

// The empty strings become blank lines between the entries. The two in a row put a wider gap
// before the closing line.
QStringList aboutCredits() {
    return {
        QStringLiteral("Special Thanks to :"),
        QString(),
        QStringLiteral("www.videolan.org  [VLC media player]"),
        QString(),
        QStringLiteral("gnuwin32.sourceforge.net  [GnuWin32 Wget]"),
        QString(),
        QStringLiteral("www.linuxtv.org        [LinuxTV DVB Community]"),
        QString(),
        QStringLiteral("Velmora Player PluS Ultra Light Edition by TORMIVEN"),
        QString(),
        QStringLiteral("Contact & Feedback :"),
        QString(),
        QStringLiteral("Mail: feedback@velmora.example"),
        QStringLiteral("Phone: +1 555 0142"),
        QString(),
        QString(),
        QStringLiteral("Enjoy The Show !!"),
    };
}

// The callback may be empty. Every child widget gets this dialog as its parent, so Qt deletes them
// together with it.
AboutWindow::AboutWindow(std::function<QString()> programVersion, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_programVersion(std::move(programVersion)) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    titleLabel = new ui::EffectLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont title = titleLabel->font();
    title.setBold(true);
    title.setItalic(true);
    title.setPixelSize(19);
    titleLabel->setFont(title);
    QPalette white = titleLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(white);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titleLabel->setLabelText(QStringLiteral("DreamBox\nVelmora Player PluS Ultra Light Edition"));
    // The 8-pixel margins on both sides leave the title 443 - 16 = 427 pixels wide.
    titleLabel->setGeometry(8, 6, kWidth - 16, 50);

    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    QFont version = versionLabel->font();
    version.setBold(true);
    versionLabel->setFont(version);
    QPalette orange = versionLabel->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 140, 0));
    versionLabel->setPalette(orange);
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The box starts at x = 443 - 230 = 213 and is 200 wide. Its right edge therefore sits at 413,
    // 30 pixels inside the window's edge.
    versionLabel->setGeometry(kWidth - 230, 56, 200, 18);

    creditsText = new ui::ScrollText(this);
    creditsText->setObjectName(QStringLiteral("creditsText"));
    creditsText->setTextColor(Qt::yellow);
    creditsText->setLines(aboutCredits());
    creditsText->setGeometry(0, kScrollTop, kWidth, kHeight - kScrollTop);

    // A click on a label belongs to the label and closes nothing.
    titleLabel->setAttribute(Qt::WA_NoMousePropagation);
    versionLabel->setAttribute(Qt::WA_NoMousePropagation);

    // QDialog::close hides the dialog. It is deleted only if WA_DeleteOnClose is set, and nothing
    // here sets it.
    connect(creditsText, &ui::ScrollText::clicked, this, &QDialog::close);
}

void AboutWindow::showVersionAndCredits() {
    // An empty callback leaves the label blank instead of calling an empty std::function, which
    // would throw.
    versionLabel->setText(m_programVersion ? m_programVersion() : QString());
    creditsText->setScrolling(true);
}

void AboutWindow::showEvent(QShowEvent* event) {
    ui::centerOnDesktop(*this);
    QDialog::showEvent(event);
    // The version is read at every showing, so a changed version appears the next time the dialog
    // opens.
    ui::guarded([this] { showVersionAndCredits(); });
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
    // A dialog closes on Escape; this one closes only when clicked.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutWindow::mousePressEvent(QMouseEvent* event) {
    // Accepting the left press keeps it from reaching the parent. The close itself waits for the
    // release.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void AboutWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the dialog's own rectangle. Pressing, then dragging out and
    // releasing, closes nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        close();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace velmora
