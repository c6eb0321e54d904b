#include "app/program_windows.h"

#include <QLineEdit>

namespace velmora {

ProgramWindows::ProgramWindows(Platform& platform)
    : form1(platform)
    , form2(platform, &form1)
    , form3(platform, *form1.sLabelFX1, &form1)
    , form4(platform, *form1.PasswordEdit, form3, &form1)
    , form6(platform, &form1)
    , form7(platform, &form1)
    , form8(*form1.currentupd, &form1) {
    form2.attach(form1.Edit1, form6.Edit1);
    form3.setAuthorizationWindow(&form4);
    form7.setCloseMainWindow([this] { form1.close(); });
    form1.attachWindows({&form2, &form3, &form4, &form6, &form7, &form8});
}

} // namespace velmora
