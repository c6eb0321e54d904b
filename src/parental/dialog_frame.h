#pragma once

class QDialog;
class QWidget;

namespace velmora::parental {

// A fixed-size dialog with a single border and only a close button in its title bar.
void makeFixedDialog(QDialog& dialog, int width, int height);

// Centres a window on the desktop it is shown on.
void centerOnDesktop(QWidget& window);

} // namespace velmora::parental
