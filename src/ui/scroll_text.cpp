/*
 * Paints centred text lines that a 100 ms timer moves up the widget one step at a time. advance
 * moves the step on and wraps it to 0 after m_steps, and paintEvent places the block at textTop()
 * for the current step. Stopping the timer freezes the step; starting it again resets the step to
 * 0. A left button released inside the widget emits clicked.
 */
#include "ui/scroll_text.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmora::ui {

ScrollText::ScrollText(QWidget* parent)
    : QWidget(parent) {
    QFont f = font();
    f.setBold(true);
    f.setItalic(true);
    setFont(f);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ScrollText::advance);
}

void ScrollText::setLines(const QStringList& lines) {
    m_lines = lines;
    update();
}

void ScrollText::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

void ScrollText::setScrolling(bool on) {
    if (on == m_timer.isActive())
        return;
    if (on) {
        m_step = 0;
        m_timer.start();
    } else {
        m_timer.stop();
    }
    update();
}

int ScrollText::textHeight() const {
    return static_cast<int>(m_lines.size()) * fontMetrics().lineSpacing();
}

int ScrollText::textTop() const {
    const double h = height();
    const double t = textHeight();
    // The top moves linearly from h (just below the bottom) at step 0 to -t (just above the top)
    // at the last step; e.g. height 100, text 40, step 100 of 200: lround(140 * 0.5) - 40 = 30.
    const double fraction = 1.0 - static_cast<double>(m_step) / m_steps;
    return static_cast<int>(std::lround((h + t) * fraction)) - static_cast<int>(t);
}

void ScrollText::advance() {
    // The step runs 0..m_steps inclusive, so one pass shows m_steps + 1 positions.
    m_step = m_step >= m_steps ? 0 : m_step + 1;
    update();
}

void ScrollText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const int lineHeight = fontMetrics().lineSpacing();
    int y = textTop();
    // A raised look: a light edge above-left and a dark edge below-right.
    const QColor light = m_color.lighter(170);
    const QColor dark = m_color.darker(300);
    for (const QString& line : m_lines) {
        const QRect box(0, y, width(), lineHeight);
        // Lines wholly outside the widget, and empty lines, are not drawn but still move y down.
        if (box.bottom() >= 0 && box.top() < height() && !line.isEmpty()) {
            painter.setPen(dark);
            painter.drawText(box.translated(1, 1), Qt::AlignHCenter | Qt::AlignVCenter, line);
            painter.setPen(light);
            painter.drawText(box.translated(-1, -1), Qt::AlignHCenter | Qt::AlignVCenter, line);
            painter.setPen(m_color);
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, line);
        }
        y += lineHeight;
    }
}

void ScrollText::mousePressEvent(QMouseEvent* event) {
    // Accepting the left press makes this widget the mouse grabber, so it receives the release
    // that emits clicked.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ScrollText::mouseReleaseEvent(QMouseEvent* event) {
    // A click: the left button released over the text.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace velmora::ui
