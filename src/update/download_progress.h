#pragma once

#include "http/anti_freeze.h"
#include "http/client.h"
#include "platform/clock.h"

#include <QString>

#include <cstdint>

namespace velmora {
namespace ui {
class Gauge;
class PanelStatusBar;
} // namespace ui

namespace update {

// The nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4),
// in decimal.
QString roundHalfEven(double value);

// Turns a client's read notifications into the gauge and the three status bar
// panels of a download window: sizes in "ko" (1000 bytes), the rate in "Kb/s"
// (1024 bytes per second). Write notifications change nothing.
class DownloadProgress {
public:
    DownloadProgress(ui::Gauge& gauge, ui::PanelStatusBar& statusBar, Clock& clock,
                     http::AntiFreeze& antiFreeze, QString completionText);

    void workBegin(http::WorkMode mode, std::int64_t announced);
    void work(http::WorkMode mode, std::int64_t count);
    void workEnd(http::WorkMode mode);

private:
    ui::Gauge& m_gauge;
    ui::PanelStatusBar& m_statusBar;
    Clock& m_clock;
    http::AntiFreeze& m_antiFreeze;
    QString m_completionText;
    double m_startDays = 0.0;
};

} // namespace update
} // namespace velmora
