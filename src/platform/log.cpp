#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace zimbrel {

namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void logLine(std::string_view text) {
    std::lock_guard<std::mutex> lock(logMutex());
    std::string line(text);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace zimbrel
