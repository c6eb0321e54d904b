#pragma once

#include <QLabel>
#include <QTimer>

namespace velmora::ui {

// A label that can blink: while blinking its text is drawn for 700 ms, then
// left out for 700 ms, and so on. The label stays shown (visible) throughout;
// only the drawing of its text alternates.
class BlinkingLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPhaseMs = 700;

    explicit BlinkingLabel(QWidget* parent = nullptr);
    void setBlinking(bool on);
    bool blinking() const { return m_timer.isActive(); }
    // True while the text is drawn (always, when not blinking).
    bool lit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    bool m_lit = true;
};

} // namespace velmora::ui
