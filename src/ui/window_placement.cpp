/*
 * Places top-level windows within the free area of the screen they are on, measuring with the
 * frame geometry so the title bar and borders count. Both movers do nothing when no screen gives
 * an area.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace velmora::ui {

QRect freeDesktopArea(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void centerOnDesktop(QWidget& window) {
    const QRect area = freeDesktopArea(window);
    if (area.isEmpty())
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}

void keepRightEdgeOnScreen(QWidget& window) {
    const QRect area = freeDesktopArea(window);
    if (area.isEmpty())
        return;
    const QRect frame = window.frameGeometry();
    if (frame.right() > area.right())
        window.move(std::max(area.left(), frame.left() - (frame.right() - area.right())), frame.top());
}

} // namespace velmora::ui
