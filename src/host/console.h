// Connecting the standard streams to a console when the program was started with
// options.
#pragma once

namespace zimbrel {

// Connects standard output, error and input to the console the program was
// started from when they lead nowhere (with `allowNewConsole` also a new console,
// where the platform can open one); then makes standard error unbuffered.
void attachConsole(bool allowNewConsole);

}  // namespace zimbrel
