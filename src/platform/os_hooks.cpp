// The test hooks of the OS services, the same on every platform.
#include "os_internal.h"

namespace zimbrel::os {

namespace detail {

// Built on the first call, so a hook can be set even while other files' statics are still being
// constructed.
ServiceHook<FreeDiskSpaceHook>& freeDiskSpaceHook() {
    static ServiceHook<FreeDiskSpaceHook> hook;
    return hook;
}

ServiceHook<MessageBoxHook>& messageBoxHook() {
    static ServiceHook<MessageBoxHook> hook;
    return hook;
}

namespace {

ServiceHook<WriteFaultHook>& writeFaultHook() {
    static ServiceHook<WriteFaultHook> hook;
    return hook;
}

}  // namespace

bool writeFaultWanted(const std::filesystem::path& path, WriteStep step) {
    // get() returns a copy, so the hook runs with the mutex released and may itself call
    // setWriteFaultHook without deadlock.
    WriteFaultHook hook = writeFaultHook().get();
    return hook && hook(path, step);
}

}  // namespace detail

void setFreeDiskSpaceHook(FreeDiskSpaceHook hook) { detail::freeDiskSpaceHook().set(std::move(hook)); }
void setMessageBoxHook(MessageBoxHook hook) { detail::messageBoxHook().set(std::move(hook)); }
// An empty hook ends the injected faults: writeFaultWanted then answers false.
void setWriteFaultHook(WriteFaultHook hook) { detail::writeFaultHook().set(std::move(hook)); }

}  // namespace zimbrel::os
