#include "host/install_paths.h"

#include <system_error>

namespace zimbrel {

std::string pathText(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::optional<std::uint64_t> freeDiskBytes(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::space_info info = std::filesystem::space(p, ec);
    if (ec) return std::nullopt;
    return info.available;
}

bool moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& message) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (!ec) return true;
    message = ec.message();
    return false;
}

}  // namespace zimbrel
