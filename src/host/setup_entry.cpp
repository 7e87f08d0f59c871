#include "host/setup_entry.h"

#include "log.h"

namespace zimbrel {

namespace {
bool plainStart = true;
}  // namespace

bool isPlainStart() { return plainStart; }

bool runSetup(int argc, char** argv, int& exitCode) {
    exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.size() >= 2 && arg.substr(0, 2) == "--") plainStart = false;
    }
    return true;
}

std::string gameDataNeededText() { return {}; }

void raylibLogToLog(int, const char*, va_list) {}

}  // namespace zimbrel
