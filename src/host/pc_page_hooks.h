// Points the PC pages of the menus at the program's settings records and the
// controls.ini key names.
#pragma once

namespace zimbrel {

void installPcPageHooks();

}  // namespace zimbrel
