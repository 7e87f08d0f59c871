// The requests to end the program, marked the same way on every platform; the
// platforms' bodies install what catches them.
#include <atomic>

#include "os_internal.h"

namespace zimbrel::os {

namespace {

// Written from signal handlers: only lock-free atomics.
std::atomic<int> firstRequest{static_cast<int>(EndRequest::None)};
std::atomic<void (*)()> settleFunction{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free);

}  // namespace

namespace detail {

void markEndRequest(EndRequest request) noexcept {
    int none = static_cast<int>(EndRequest::None);
    firstRequest.compare_exchange_strong(none, static_cast<int>(request));
}

void setEndSettle(void (*settle)()) { settleFunction.store(settle); }

}  // namespace detail

EndRequest endRequest() { return static_cast<EndRequest>(firstRequest.load()); }

const char* endRequestName(EndRequest request) {
    switch (request) {
        case EndRequest::None: return "no request";
        case EndRequest::Interrupt: return "SIGINT";
        case EndRequest::Terminate: return "SIGTERM";
        case EndRequest::Hangup: return "SIGHUP";
        case EndRequest::ConsoleClose: return "console close";
        case EndRequest::Logoff: return "logoff";
        case EndRequest::Shutdown: return "shutdown";
        case EndRequest::SessionEnd: return "end of session";
    }
    return "unknown request";
}

void requestEnd(EndRequest request) { firstRequest.store(static_cast<int>(request)); }

void endSessionNow() {
    detail::markEndRequest(EndRequest::SessionEnd);
    if (void (*settle)() = settleFunction.load()) settle();
}

}  // namespace zimbrel::os
