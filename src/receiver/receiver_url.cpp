// The receiver's address, built afresh from the two edits at each use.
#include "app/main_window.h"

#include "ui/dialogs.h"

#include <QLineEdit>

namespace velmora {

// User "root" always; password and address go in exactly as typed, unescaped
// and untrimmed.
std::string MainWindow::receiverUrl(const std::string& path) const {
    return "http://root:" + ui::toBytes(receiverPasswordEdit->text()) + "@" +
           ui::toBytes(receiverAddressEdit->text()) + path;
}

} // namespace velmora
