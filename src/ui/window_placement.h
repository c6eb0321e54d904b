#pragma once

#include <QRect>

class QWidget;

namespace velmora::ui {

// The free area (without panels and docks) of the screen a window is on, the
// primary screen before it has one; empty without any screen.
QRect freeDesktopArea(const QWidget& window);

// Centres a window, its frame included, on the free area of its screen.
void centerOnDesktop(QWidget& window);

// Moves a window left until its right edge, frame included, is inside the
// free area of its screen, never past that area's left edge.
void keepRightEdgeOnScreen(QWidget& window);

} // namespace velmora::ui
