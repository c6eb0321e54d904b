/*
 * Routes one HTTP client's work callbacks to a DownloadProgress and runs requests so that an
 * abandon turns into a false result instead of an exception. The anti-freeze pumps the Qt event
 * loop while the client waits, so the window's close and its abandon can come during a request.
 */
#include "update/download_session.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace velmora::update {

DownloadSession::DownloadSession(ui::Gauge& gauge, ui::PanelStatusBar& statusBar, Clock& clock,
                                 QString completionText)
    : m_antiFreeze([] { QCoreApplication::processEvents(); })
    , m_progress(gauge, statusBar, clock, m_antiFreeze, std::move(completionText)) {
    m_client.onWorkBegin = [this](http::WorkMode mode, std::int64_t announced) {
        onDownloadBegin(mode, announced);
    };
    m_client.onWork = [this](http::WorkMode mode, std::int64_t count) { onDownloadProgress(mode, count); };
    m_client.onWorkEnd = [this](http::WorkMode mode) { onDownloadEnd(mode); };
}

void DownloadSession::onDownloadBegin(http::WorkMode mode, std::int64_t announced) {
    m_progress.workBegin(mode, announced);
}

void DownloadSession::onDownloadProgress(http::WorkMode mode, std::int64_t count) {
    m_progress.work(mode, count);
}

void DownloadSession::onDownloadEnd(http::WorkMode mode) {
    m_progress.workEnd(mode);
}

bool DownloadSession::fetch(const std::function<void(http::Client&)>& request) {
    m_abandoned = false;
    try {
        request(m_client);
    } catch (...) {
        // A failure after an abandon comes from the forced disconnect and is swallowed;
        // m_abandoned is reset at each fetch, so an earlier abandon cannot hide a later failure.
        if (m_abandoned)
            return false;
        throw;
    }
    return true;
}

bool DownloadSession::download(const std::function<void(http::Client&)>& request) {
    m_downloading = true;
    // The guard closes the connection and clears the flag on return and on a throw alike.
    const auto end = qScopeGuard([this] {
        m_client.disconnect();
        m_downloading = false;
    });
    return fetch(request);
}

void DownloadSession::abandon() {
    if (!m_client.busy())
        return;
    m_abandoned = true;
    m_client.disconnect();
}

} // namespace velmora::update
