/*
 * Maps the HTTP client's read notifications onto a gauge and three status panels. workBegin sets
 * the gauge's maximum and records the start time; work moves the gauge and rewrites the size, rate
 * and previous-position panels; workEnd shows the completion text and fills the gauge. Write-mode
 * notifications return at once. A work call past the first elapsed second also runs the
 * anti-freeze, so the event loop keeps turning during the download.
 */
#include "update/download_progress.h"

#include "http/anti_freeze.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace velmora::update {

namespace {

// Counts arrive as 64-bit numbers; the gauge holds 32-bit ones.
int toGaugeValue(std::int64_t value) {
    if (value < 0)
        return 0;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

} // namespace

QString roundHalfEven(double value) {
    // nearbyint rounds in the current mode; the default mode rounds a half to even.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    // Restoring the saved rounding mode keeps the change local to this call.
    std::fesetround(saved);
    return QString::number(static_cast<long long>(rounded));
}

DownloadProgress::DownloadProgress(ui::Gauge& gauge, ui::PanelStatusBar& statusBar, Clock& clock,
                                   http::AntiFreeze& antiFreeze, QString completionText)
    : m_gauge(gauge)
    , m_statusBar(statusBar)
    , m_clock(clock)
    , m_antiFreeze(antiFreeze)
    , m_completionText(std::move(completionText)) {}

void DownloadProgress::workBegin(http::WorkMode mode, std::int64_t announced) {
    if (mode != http::WorkMode::Read)
        return;
    m_gauge.setMaximum(toGaugeValue(announced));
    m_gauge.setPosition(0);
    m_statusBar.setPanelText(1, QStringLiteral("Download @ 0 ko/s"));
    m_startDays = m_clock.nowDays();
}

void DownloadProgress::work(http::WorkMode mode, std::int64_t count) {
    if (mode != http::WorkMode::Read)
        return;
    const int previous = m_gauge.position();
    const int c = toGaugeValue(count);
    m_gauge.setPosition(c);
    m_statusBar.setPanelText(0, QStringLiteral("Download Progress: ") + roundHalfEven(c / 1000.0) +
                                    QStringLiteral(" ko / ") + roundHalfEven(m_gauge.maximum() / 1000.0) +
                                    QStringLiteral(" ko."));
    // Elapsed time is whole seconds taken from the clock's day count (86400 seconds a day); under
    // one second the rate is not shown and the anti-freeze is not run.
    const double seconds = std::trunc(std::fabs(m_clock.nowDays() - m_startDays) * 86400.0);
    if (seconds == 0.0)
        return;
    m_statusBar.setPanelText(1, QStringLiteral("Download rate @ ") + roundHalfEven(c / 1024.0 / seconds) +
                                    QStringLiteral("Kb/s"));
    // Panel 2 shows the gauge position from before this update, not the current count.
    m_statusBar.setPanelText(2, QStringLiteral("Progress: ") + QString::number(previous));
    m_antiFreeze.process();
}

void DownloadProgress::workEnd(http::WorkMode mode) {
    if (mode != http::WorkMode::Read)
        return;
    m_statusBar.setPanelText(0, m_completionText);
    m_gauge.setPosition(m_gauge.maximum());
}

} // namespace velmora::update
