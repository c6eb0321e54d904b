#pragma once

#include <QColor>
#include <QWidget>

namespace velmora::ui {

// A progress gauge: a minimum of 0, a maximum and a position. The position is
// always kept within 0..maximum; the bar is labelled with the whole percentage
// of position over maximum, truncated (0 % when the maximum is 0).
class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);

    int minimum() const { return 0; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    // A maximum below 0 counts as 0; a maximum below the position lowers the position.
    void setMaximum(int maximum);
    // Clamped into 0..maximum.
    void setPosition(int position);
    int percent() const;
    QString text() const;

    void setBarColor(const QColor& color);
    QColor barColor() const { return m_barColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maximum = 100;
    int m_position = 0;
    QColor m_barColor{0, 120, 215};
};

} // namespace velmora::ui
