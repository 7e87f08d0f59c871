/*
 * Locates the data folders from where the executable sits, so the working directory matters only
 * when os::executablePath returns an empty path.
 */
#include "base_folders.h"

#include <system_error>

#include "os.h"

namespace zimbrel {

std::filesystem::path exeDir() {
    std::filesystem::path self = os::executablePath();
    if (!self.empty()) return self.parent_path();
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec) throw std::filesystem::filesystem_error("current_path()", ec);
    return current;
}

std::filesystem::path assetsDir() { return exeDir() / "assets"; }
std::filesystem::path discDir() { return exeDir() / "disc"; }

}  // namespace zimbrel
