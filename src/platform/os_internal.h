// What the platforms' bodies of the OS services share: the functions tests put in
// place of a service. Not for use outside src/platform/os_*.cpp.
#pragma once

#include <filesystem>
#include <mutex>
#include <utility>

#include "os.h"

namespace zimbrel::os::detail {

// A function that tests put in place of a service; the thread that uses the service
// may be another one than the test's.
template <typename Function>
class ServiceHook {
public:
    void set(Function function) {
        std::lock_guard<std::mutex> lock(mutex_);
        function_ = std::move(function);
    }
    Function get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return function_;
    }

private:
    mutable std::mutex mutex_;
    Function function_;
};

ServiceHook<FreeDiskSpaceHook>& freeDiskSpaceHook();
ServiceHook<MessageBoxHook>& messageBoxHook();

// Marks a request to end the program unless one came already; safe in a signal handler.
void markEndRequest(EndRequest request) noexcept;
// What endSessionNow runs after marking its request.
void setEndSettle(void (*settle)());

// True when a test wants this write step to fail as on a full disk.
bool writeFaultWanted(const std::filesystem::path& path, WriteStep step);

}  // namespace zimbrel::os::detail
