// Shut-down and restart. Placeholder until they land.
#include "app/unit1.h"

namespace velmora {

void TForm1::FormClose() {}
void TForm1::sComboBox1Change() {}

} // namespace velmora
