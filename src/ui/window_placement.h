#pragma once

class QWidget;

namespace velmora::ui {

// Centres a window, its frame included, on the free area of the screen it is
// on (the primary screen before it has one).
void centerOnDesktop(QWidget& window);

} // namespace velmora::ui
