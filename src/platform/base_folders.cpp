#include "base_folders.h"

#include <system_error>

namespace zimbrel {

std::filesystem::path exeDir() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.parent_path();
    return std::filesystem::current_path();
}

std::filesystem::path assetsDir() { return exeDir() / "assets"; }
std::filesystem::path discDir() { return exeDir() / "disc"; }

}  // namespace zimbrel
