/*
 * Draws the program's pictures with QPainter at run time: a gradient logo plate, four glyph icons
 * of 20 pixels, and helpers that build a flat glyph tool button and a bold red label. The logo and
 * the glyphs share the two accent colours.
 */
#include "ui/artwork.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QToolButton>

namespace velmora::ui {

const QColor kAccent(0x1f, 0x6f, 0xb5);
const QColor kAccentDark(0x10, 0x3a, 0x63);

QPixmap logoPicture(int w, int h, const QString& text, int pointSize) {
    QPixmap pm(w, h);
    // The pixmap starts transparent, so the corners outside the rounded plate show what lies
    // beneath.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, kAccent.lighter(130));
    g.setColorAt(1, kAccentDark);
    QPainterPath rounded;
    // The half-pixel inset and the one-pixel shrink keep the antialiased edge inside the pixmap.
    rounded.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
    p.fillPath(rounded, g);
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPointSize(pointSize);
    p.setFont(f);
    // The text is drawn twice: first a translucent black copy one pixel down and right as a
    // shadow, then the white text on top.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRect(1, 1, w, h), Qt::AlignCenter, text);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    return pm;
}

QIcon glyphIcon(Glyph glyph) {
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
        // ellipse as the shackle. The body is filled after it and covers the lower ends of the
        // shackle.
        p.drawArc(QRectF(5, 2, 10, 12), 0, 180 * 16);
        p.drawLine(QPointF(5, 8), QPointF(5, 10));
        p.drawLine(QPointF(15, 8), QPointF(15, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd9, 0xa4, 0x1e));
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

QToolButton* toolButton(QWidget* parent, Glyph glyph, const QRect& geometry, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setIcon(glyphIcon(glyph));
    // An icon size of 18 draws the 20-pixel glyph slightly smaller inside the button.
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setGeometry(geometry);
    b->setToolTip(QString::fromUtf8(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* redBoldLabel(QWidget* parent, const char* text, const QRect& geometry) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0xd0, 0x10, 0x10));
    l->setPalette(pal);
    l->setGeometry(geometry);
    return l;
}

} // namespace velmora::ui
