/*
 * Builds the same black, frameless About dialog: a bold title, an orange version line and yellow
 * scrolling credits. Here the version text is copied from a line edit the caller owns. Each
 * showing centres the dialog on the primary screen's free area, fills in the version and starts
 * the scroll. A left click released inside the dialog, or a click on the credits, closes it. Those
 * click handlers run through ui::guarded.
 */
#include "about/unit8.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/scroll_text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

namespace velmora {

namespace {
constexpr int kWidth = 443;
constexpr int kHeight = 206;
constexpr int kScrollTop = 78;
} // namespace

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

// Only a reference to the line edit is kept. That line edit must therefore outlive this dialog.
TForm8::TForm8(QLineEdit& currentupd, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_currentupd(currentupd) {
    setObjectName(QStringLiteral("TForm8"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    sLabelFX1 = new ui::EffectLabel(this);
    sLabelFX1->setObjectName(QStringLiteral("sLabelFX1"));
    QFont title = sLabelFX1->font();
    title.setBold(true);
    title.setItalic(true);
    title.setPixelSize(19);
    sLabelFX1->setFont(title);
    QPalette white = sLabelFX1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    sLabelFX1->setPalette(white);
    sLabelFX1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    sLabelFX1->setLabelText(QStringLiteral("DreamBox\nVelmora Player PluS Ultra Light Edition"));
    // The 8-pixel margins on each side give the title 443 - 16 = 427 pixels of width.
    sLabelFX1->setGeometry(8, 6, kWidth - 16, 50);

    LMDLabelFill1 = new QLabel(this);
    LMDLabelFill1->setObjectName(QStringLiteral("LMDLabelFill1"));
    QFont version = LMDLabelFill1->font();
    version.setBold(true);
    LMDLabelFill1->setFont(version);
    QPalette orange = LMDLabelFill1->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 140, 0));
    LMDLabelFill1->setPalette(orange);
    LMDLabelFill1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The box spans x 213 to 413 (443 - 230, plus 200), ending 30 pixels inside the right edge.
    LMDLabelFill1->setGeometry(kWidth - 230, 56, 200, 18);

    LMDScrollText1 = new ui::ScrollText(this);
    LMDScrollText1->setObjectName(QStringLiteral("LMDScrollText1"));
    LMDScrollText1->setTextColor(Qt::yellow);
    LMDScrollText1->setLines(aboutCredits());
    // The scroll area starts 78 pixels down and fills the remaining 206 - 78 = 128 pixels.
    LMDScrollText1->setGeometry(0, kScrollTop, kWidth, kHeight - kScrollTop);

    // A click on a label belongs to the label and closes nothing.
    sLabelFX1->setAttribute(Qt::WA_NoMousePropagation);
    LMDLabelFill1->setAttribute(Qt::WA_NoMousePropagation);

    // A click on the credits reaches LMDScrollText1Click only through ui::guarded.
    connect(LMDScrollText1, &ui::ScrollText::clicked, this,
            [this] { ui::guarded([this] { LMDScrollText1Click(); }); });
}

void TForm8::FormShow() {
    // The text is read at every showing, so an edit made while the dialog was hidden shows up next
    // time.
    LMDLabelFill1->setText(m_currentupd.text());
    LMDScrollText1->setScrolling(true);
}

// This hides the dialog. Nothing here sets WA_DeleteOnClose, so it is not deleted.
void TForm8::FormClick() {
    close();
}

void TForm8::LMDScrollText1Click() {
    close();
}

void TForm8::showEvent(QShowEvent* event) {
    // With no primary screen the dialog stays where it is. Example: an available area of 1920x1040
    // at the origin has its centre at (959, 519). Subtracting (221, 103) places the dialog at
    // (738, 416).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

void TForm8::mousePressEvent(QMouseEvent* event) {
    // Accepting the left press keeps it from the parent. Only the release decides whether to
    // close.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TForm8::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the rectangle, after the pointer was dragged away, does not close the
    // dialog.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        ui::guarded([this] { FormClick(); });
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace velmora
