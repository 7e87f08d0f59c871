// Points the PC pages of the menus at the program's settings records, the
// controls.ini key names and the live keyboard and mouse.
#pragma once

namespace zimbrel {

void installPcPageHooks();

}  // namespace zimbrel
