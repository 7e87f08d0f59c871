/*
 * Logs why the process is dying. Signals and faults reach reportFault or reportAbort through the
 * handlers installed in the os layer, and uncaught exceptions reach reportTerminate. All text is
 * formatted into fixed stack buffers and handed to logLineInCrash.
 */
#include "host/crash_report.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "os.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

// Lines and code locations are cut at these sizes; nothing is allocated while the
// process is dying.
constexpr std::size_t kLineBytes = 256;
// Smaller than a line, so a full location still leaves room for the text around it.
constexpr std::size_t kLocationBytes = 160;

const char* accessWord(os::AccessKind kind) {
    switch (kind) {
        case os::AccessKind::Read: return "read";
        case os::AccessKind::Write: return "write";
        default: return "execute";
    }
}

void reportFault(const os::CrashInfo& info) {
    char location[kLocationBytes];
    char line[kLineBytes];
    char address[32];
    os::describeCodeAddress(info.address, location, sizeof location);
    os::formatPointer(info.address, address, sizeof address);
    std::snprintf(line, sizeof line, "crash: unhandled exception 0x%08lx at %s (%s)",
                  static_cast<unsigned long>(info.code), address, location);
    logLineInCrash(line);
    // A sent signal has no meaningful access address, so this check comes first.
    if (info.sentByProcess) {
        // Not a fault of this program: the signal came from elsewhere.
        std::snprintf(line, sizeof line, "crash: signal sent by process %lld (no fault address)",
                      static_cast<long long>(info.senderPid));
        logLineInCrash(line);
    } else if (info.code == os::kAccessViolation && info.access != os::AccessKind::None) {
        std::snprintf(line, sizeof line, "crash: %s address 0x%llx", accessWord(info.access),
                      static_cast<unsigned long long>(info.accessAddress));
        logLineInCrash(line);
    }
    for (int i = 0; i < info.frameCount && i < os::kMaxCrashFrames; ++i) {
        // A zero address ends the call stack early, even when frameCount is larger.
        if (info.frames[i] == 0) break;
        os::describeCodeAddress(info.frames[i], location, sizeof location);
        std::snprintf(line, sizeof line, "crash:   #%02d %s", i, location);
        logLineInCrash(line);
    }
}

void reportAbort() { logLineInCrash("crash: abort()"); }

[[noreturn]] void reportTerminate() {
    const char* message = "unknown";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the way to get at the exception's text; anything not derived from
            // std::exception stays "unknown".
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
    }
    char line[kLineBytes];
    std::snprintf(line, sizeof line, "crash: std::terminate (uncaught exception: %s)", message);
    logLineInCrash(line);
    // A terminate handler must not return, so the process is ended here.
    std::abort();
}

}  // namespace

// Call early: crashes before this go unreported.
void installCrashHandlers() {
    os::installCrashSignalHandlers(reportFault, reportAbort);
    std::set_terminate(reportTerminate);
}

}  // namespace zimbrel
