// The receiver's address, built afresh from the two edits at each use.
#include "app/unit1.h"

#include "ui/dialogs.h"

#include <QLineEdit>

namespace velmora {

// User "root" always; password and address go in exactly as typed, unescaped
// and untrimmed.
std::string TForm1::receiverUrl(const std::string& path) const {
    return "http://root:" + ui::toBytes(PasswordEdit->text()) + "@" + ui::toBytes(FtpServerEdit->text()) +
           path;
}

} // namespace velmora
