// Where the test tools meet the host. For now the tools read nothing and the
// autoplay bot never runs.
#pragma once

namespace zimbrel::tools {

// Reads the test tools' options (talk, traces, autoplay and others).
void devToolsParseArgs(int argc, char** argv);
// The next queued autoplay screenshot name, or null when none is queued.
const char* autoplayPopShotName();
// True once the autoplay bot has finished its run.
bool autoplayFinished();

}  // namespace zimbrel::tools
