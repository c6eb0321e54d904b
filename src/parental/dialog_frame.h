#pragma once

class QDialog;

namespace velmora::parental {

// A fixed-size dialog with a single border and only a close button in its title bar.
void makeFixedDialog(QDialog& dialog, int width, int height);

} // namespace velmora::parental
