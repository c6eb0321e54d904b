/*
 * Gives a dialog a fixed size and a title bar whose only button is close.
 */
#include "parental/dialog_frame.h"

#include <QDialog>

namespace velmora::parental {

void makeFixedDialog(QDialog& dialog, int width, int height) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setFixedSize(width, height);
}

} // namespace velmora::parental
