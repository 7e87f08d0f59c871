#include "tools/dev_tools.h"

#include "tools/autoplay.h"

namespace zimbrel::tools {

void devToolsParseArgs(int argc, char** argv) { autoplayParseArgs(argc, argv); }

void devToolsTick() { autoplayTick(); }

}  // namespace zimbrel::tools
