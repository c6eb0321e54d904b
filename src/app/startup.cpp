// Start-up of the main window. Placeholder until the start-up sequence lands.
#include "app/unit1.h"

namespace velmora {

void TForm1::FormCreate() {}
void TForm1::FormShow() {}
void TForm1::FormActivate() {}
void TForm1::loadSettings() {}
void TForm1::writePlayerProfile() {}
void TForm1::playerLibraryGate() {}

} // namespace velmora
