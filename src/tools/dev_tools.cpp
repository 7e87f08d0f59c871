#include "tools/dev_tools.h"

namespace zimbrel::tools {

void devToolsParseArgs(int, char**) {}
const char* autoplayPopShotName() { return nullptr; }
bool autoplayFinished() { return false; }

}  // namespace zimbrel::tools
