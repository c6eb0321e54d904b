/*
 * Draws a progress bar over 0..maximum with the truncated percentage centred on it. Every setter
 * clamps its value and then calls update(), so paintEvent repaints from the stored fields alone.
 */
#include "ui/gauge.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace velmora::ui {

Gauge::Gauge(QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(18);
}

void Gauge::setMaximum(int maximum) {
    m_maximum = std::max(0, maximum);
    // Lowering the maximum drags the position down so the 0..maximum rule holds; e.g. position 80
    // with a new maximum of 50 becomes 50.
    if (m_position > m_maximum)
        m_position = m_maximum;
    update();
}

void Gauge::setPosition(int position) {
    m_position = std::clamp(position, 0, m_maximum);
    update();
}

int Gauge::percent() const {
    if (m_maximum <= 0)
        return 0;
    // 64 bits: position * 100 overflows 32 bits for large downloads.
    return static_cast<int>(static_cast<std::int64_t>(m_position) * 100 / m_maximum);
}

QString Gauge::text() const {
    return QString::number(percent()) + QLatin1Char('%');
}

void Gauge::setBarColor(const QColor& color) {
    m_barColor = color;
    update();
}

QSize Gauge::sizeHint() const {
    return {200, 20};
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Base));
    // The bar's width scales the frame width by position over maximum in 64 bits; e.g. frame width
    // 199, position 50, maximum 100 gives 99 pixels.
    const int filled =
        m_maximum > 0 ? static_cast<int>(static_cast<std::int64_t>(frame.width()) * m_position / m_maximum)
                      : 0;
    if (filled > 0)
        p.fillRect(QRect(frame.left(), frame.top(), filled, frame.height() + 1), m_barColor);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmora::ui
