// The crash report: lines beginning with "crash:" written into the log when the
// process dies of a fault, an uncaught exception or an abort.
#pragma once

namespace zimbrel {

// Installs the fault handler (with a stack walk), the terminate handler and the
// abort handler. They only report; the process then ends as it would have.
void installCrashHandlers();

}  // namespace zimbrel
