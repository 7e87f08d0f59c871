// The program after its toolchain test: setup entry, command line, settings,
// window, audio and game subsystems in a fixed order, the main loop, and the
// shutdown in a fixed order. Returns the process exit code.
#pragma once

namespace zimbrel {

int runProgram(int argc, char** argv);

}  // namespace zimbrel
