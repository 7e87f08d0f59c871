// What the platforms' bodies of the OS services share: the functions tests put in
// place of a service. Not for use outside src/platform/os_*.cpp and
// file_copy_*.cpp.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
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

// pathLengthRefusal's words: `part` ("name" or "path") is longer than `limit` `unit`
// ("bytes") that `whose` ("a file name may have"); with a temporary suffix, longer than
// what is left of the limit once the suffix is added.
inline std::string lengthRefusal(std::string_view part, std::size_t limit, std::string_view unit,
                                 std::string_view whose, std::string_view suffix) {
    const std::string fit = "the " + std::to_string(limit) + " " + std::string(unit) + " " + std::string(whose);
    if (suffix.empty()) return "has a " + std::string(part) + " longer than " + fit;
    const std::size_t room = limit > suffix.size() ? limit - suffix.size() : 0;
    return "has a " + std::string(part) + " longer than " + std::to_string(room) + " " + std::string(unit) +
           ": it is written as its " + std::string(part) + " + " + std::string(suffix) + " first, which must fit " +
           fit;
}

}  // namespace zimbrel::os::detail
