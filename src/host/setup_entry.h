// The setup entry: command-line setup options, log start-up, and making sure the
// game data is installed before the game starts.
#pragma once

#include <cstdarg>
#include <string>

namespace zimbrel {

// True means start the game; false means exit with exitCode (0, 2 or 3).
bool runSetup(int argc, char** argv, int& exitCode);

// True when no argument began with "--" (a double-click or a file dropped on the
// program): only then are errors shown in message boxes.
bool isPlainStart();

// The message shown when the data is missing and no usable disc image exists.
std::string gameDataNeededText();

// raylib's trace-log callback: routes raylib's own lines into the log.
void raylibLogToLog(int level, const char* format, va_list args);

}  // namespace zimbrel
