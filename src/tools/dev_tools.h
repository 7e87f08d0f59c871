// Where the test tools meet the host. For now the tools read only the
// autoplay bot's options and tick only the bot.
#pragma once

namespace zimbrel::tools {

// Reads the test tools' options (talk, traces, autoplay and others).
void devToolsParseArgs(int argc, char** argv);
// One tick of the tools, after the talk step; the host calls it in shot runs.
void devToolsTick();

}  // namespace zimbrel::tools
