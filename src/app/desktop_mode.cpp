// The Desktop video mode: after each player start the player's video window
// becomes the desktop background. Where that cannot be done the player keeps
// its own window, and the status bar says so once.
#include "app/main_window.h"

#include "receiver/guide_line.h"
#include "ui/dialogs.h"
#include "ui/status_bar.h"

#include <QComboBox>
#include <QMetaObject>

namespace velmora {

namespace {

constexpr const char* kDesktopModeUnavailable = "Desktop mode unavailable";

QString reasonFor(DesktopBackground::Outcome outcome) {
    using Outcome = DesktopBackground::Outcome;
    switch (outcome) {
    case Outcome::NoSession:
        return QStringLiteral(
            "The desktop background needs an X11 session; the player keeps its own window.");
    case Outcome::NoWindowManager:
        return QStringLiteral("No window manager here takes EWMH requests; the player keeps its own window.");
    case Outcome::NoWindow:
        return QStringLiteral("The player showed no video window in time.");
    case Outcome::Ignored:
        return QStringLiteral("The window manager did not put the player's window behind the others.");
    case Outcome::Done:
    case Outcome::PlayerEnded:
        break;
    }
    return {};
}

} // namespace

void MainWindow::makePlayerTheBackground(std::uint32_t playerPid) {
    if (m_settings.videoMode() != VideoMode::Desktop)
        return;
    // The report comes from the service's own thread; the window takes it in
    // its own (and never once it is gone: it cancels the request first).
    m_platform.desktopBackground.start(playerPid, [this](DesktopBackground::Outcome outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome] { ui::guarded([&] { showDesktopModeOutcome(outcome); }); },
            Qt::QueuedConnection);
    });
}

void MainWindow::showDesktopModeOutcome(DesktopBackground::Outcome outcome) {
    const QString reason = reasonFor(outcome);
    // A player that ended, or a background that worked, needs no word.
    if (reason.isEmpty() || m_desktopModeNoticeShown)
        return;
    m_desktopModeNoticeShown = true;
    showNotice(QString::fromLatin1(kDesktopModeUnavailable), reason);
}

} // namespace velmora
