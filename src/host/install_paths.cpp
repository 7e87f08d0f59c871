#include "host/install_paths.h"

#include "log.h"

namespace zimbrel {

std::string pathText(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return escapeControlBytes(std::string(u.begin(), u.end()));
}

}  // namespace zimbrel
