#pragma once

#include "about/unit8.h"
#include "app/unit1.h"
#include "parental/unit3.h"
#include "parental/unit4.h"
#include "settings/unit6.h"
#include "update/unit2.h"
#include "update/unit7.h"

namespace velmora {

// The program's windows, created in the program's order (the main window
// first, the others as its children) and wired together as the program runs
// them. Destroyed in the reverse order.
struct ProgramWindows {
    explicit ProgramWindows(Platform& platform);
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    TForm6 form6;
    TForm7 form7;
    TForm8 form8;
};

} // namespace velmora
