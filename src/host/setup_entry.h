// The setup entry: command-line setup options, log start-up, and making sure the
// game data is installed before the game starts.
#pragma once

#include <cstdarg>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/iso_reader.h"

namespace zimbrel {

// True means start the game; false means exit with exitCode:
// 0 (also after a --setup-data run that succeeded or had nothing to do),
// 2 (data missing or no usable disc image; --setup-data without its image is refused
// with the other option values, before this runs), 3 (installation failed, cancelled or
// left the data incomplete, or a --setup-data voice setup failed),
// 4 (another copy of the program runs from the same folder).
bool runSetup(int argc, char** argv, int& exitCode);

inline constexpr int kExitAlreadyRunning = 4;

// True when no argument began with "--" (a double-click or a file dropped on the
// program): only then are errors shown in message boxes.
bool isPlainStart();

// What the setup entry hands to the voice setup.
struct VoiceSetupContext {
    DiscEdition chosenEdition = DiscEdition::None;
    std::filesystem::path chosenImage;          // may be empty
    std::vector<std::filesystem::path> images;  // next to the executable, largest first
};

// Adds a missing second voice language from a European or Japanese image. False
// when a voice setup was attempted and failed or was cancelled.
bool setupVoices(const VoiceSetupContext& context);

// The message shown when the data is missing and no usable disc image exists.
std::string gameDataNeededText();

// raylib's trace-log callback: routes raylib's own lines into the log; its
// information and debug lines go to the log file alone, so that a terminal shows
// only its warnings and errors.
void raylibLogToLog(int level, const char* format, va_list args);

// When the window system would not start at all (the display refused the connection),
// its own words ("X11: Failed to open display :1"), as raylib relayed them to
// raylibLogToLog; empty when it started or was never asked.
std::optional<std::string> windowSystemFailure();

}  // namespace zimbrel
