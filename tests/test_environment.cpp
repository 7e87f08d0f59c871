// Linked into every test program (not through the fixture library, whose unreferenced
// objects the linker drops).
#include "host/controls_config.h"

namespace {
// Code under test that reads the pad loads the controls lazily; a missing file must not be
// written with its defaults beside the test programs. Tests of the file itself turn it on.
const bool controlsDefaultsOff = [] {
    zimbrel::setControlsDefaultsWritable(false);
    return true;
}();
}  // namespace
