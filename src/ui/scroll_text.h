#pragma once

#include <QColor>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace velmora::ui {

// Text lines, each centred, scrolling from the bottom edge to the top edge of
// the widget in fixed steps. The block enters just below the bottom edge at
// step 0 and has just left above the top edge at the last step; then the pass
// starts again from the bottom, endlessly, while scrolling is on.
class ScrollText : public QWidget {
    Q_OBJECT
public:
    explicit ScrollText(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    QStringList lines() const { return m_lines; }
    void setTextColor(const QColor& color);

    // Switching on while on changes nothing; switching on while off starts
    // the pass at step 0. Switching off keeps the position.
    void setScrolling(bool on);
    bool scrolling() const { return m_timer.isActive(); }

    int stepIntervalMs() const { return m_timer.interval(); }
    int stepsPerPass() const { return m_steps; }
    // The step of the current pass, 0 to stepsPerPass().
    int step() const { return m_step; }
    // Height of the whole text block.
    int textHeight() const;
    // Top of the text block relative to the top of the widget at this step.
    int textTop() const;
    // One step further (what the timer does).
    void advance();

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList m_lines;
    QColor m_color{Qt::yellow};
    QTimer m_timer;
    int m_steps = 200;
    int m_step = 0;
};

} // namespace velmora::ui
