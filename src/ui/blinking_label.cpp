#include "ui/blinking_label.h"

namespace velmora::ui {

BlinkingLabel::BlinkingLabel(QWidget* parent)
    : QLabel(parent) {
    m_timer.setInterval(kPhaseMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_lit = !m_lit;
        update();
    });
}

// A repeat of the current state is ignored. Otherwise the text is made lit, so starting begins
// with a drawn phase and stopping never leaves the text hidden.
void BlinkingLabel::setBlinking(bool on) {
    if (on == blinking())
        return;
    m_lit = true;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    update();
}

void BlinkingLabel::paintEvent(QPaintEvent* event) {
    if (m_lit)
        QLabel::paintEvent(event);
}

} // namespace velmora::ui
