#pragma once

#include "http/anti_freeze.h"
#include "http/client.h"
#include "platform/clock.h"
#include "update/download_progress.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora {
namespace ui {
class Gauge;
class PanelStatusBar;
} // namespace ui

namespace update {

// The HTTP client of a download window with what goes with it: the
// anti-freeze that keeps the windows responsive while a request waits, the
// window's gauge and status bar panels that follow what the client reads, and
// the abandon of a request when the window closes.
class DownloadSession {
public:
    DownloadSession(ui::Gauge& gauge, ui::PanelStatusBar& statusBar, Clock& clock, QString completionText);
    DownloadSession(const DownloadSession&) = delete;
    DownloadSession& operator=(const DownloadSession&) = delete;

    http::Client& client() { return m_client; }
    // True while a download runs.
    bool downloading() const { return m_downloading; }

    // Runs a request on the client. Returns false when the request was
    // abandoned (the window closed meanwhile: there is nothing to report);
    // any other failure goes on to the caller.
    bool fetch(const std::function<void(http::Client&)>& request);
    // The same for a download, after which the connection is closed however it ended.
    bool download(const std::function<void(http::Client&)>& request);
    // Abandons a request that is still running; called when the window closes.
    void abandon();

private:
    // The client's work notifications, which the gauge and the status bar follow.
    void onDownloadBegin(http::WorkMode mode, std::int64_t announced);
    void onDownloadProgress(http::WorkMode mode, std::int64_t count);
    void onDownloadEnd(http::WorkMode mode);

    http::Client m_client;
    http::AntiFreeze m_antiFreeze;
    DownloadProgress m_progress;
    bool m_downloading = false;
    bool m_abandoned = false;
};

} // namespace update
} // namespace velmora
