// Where the test tools meet the host: the tools' command line, their per-tick
// step after the common tick's talk step (the frame hook), and the boss tools' step at the
// end of the AI's per-tick start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::tools {

// Reads the test tools' options (talk, traces, scripted input, boss tools, the
// autoplay bot). Values are read strictly (option_values.h): the result holds
// one message per refused value or missing values, and the host stops with a
// usage error when there is any.
std::vector<std::string> devToolsParseArgs(int argc, char** argv);
// Makes the folders the tools' options name (the autoplay bot's shots, when the bot
// plays), once the program holds its folder's lock: one message per folder that
// cannot be made.
std::vector<std::string> devToolsMakeFolders();
// The tools' start lines (the autoplay bot's), once the log is open.
void devToolsLogStart();

// What the tools ask of the host: input forced onto the pad for some ticks, and
// whether the run is the main program's shot run (input is injected only then).
struct DevToolsHost {
    void (*forceButtons)(uint32_t mask, int32_t ticks) = nullptr;
    void (*forceStick)(int32_t x, int32_t y, int32_t ticks) = nullptr;
    bool shotRun = false;
};

// Makes devToolsTick the frame hook (after the common tick's event and talk
// steps) and bossDevTick at the end of the AI's per-tick start; the host's
// forced input becomes the tools' pad (tool_pad.h), which the scripted input
// and the autoplay bot press.
void devToolsInstall(const DevToolsHost& host);
// Once per logic tick, after the talk step.
void devToolsTick();

}  // namespace zimbrel::tools
