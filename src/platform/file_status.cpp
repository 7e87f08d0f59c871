#include "file_status.h"

#include <algorithm>
#include <system_error>

#include "os.h"

namespace zimbrel {

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes, bool* truncated,
                                           std::string* errorText) {
    if (truncated) *truncated = false;
    const os::FileHandle file = os::openRegularForReading(path, errorText);
    if (file == os::kInvalidFile) return std::nullopt;
    const std::uint64_t size = os::fileSize(file).value_or(0);
    std::string text(static_cast<std::size_t>(std::min(size, maxBytes)), '\0');
    const bool read = os::readAt(file, 0, text.data(), text.size());
    os::closeFile(file);
    if (!read) {
        if (errorText) *errorText = "read error";
        return std::nullopt;
    }
    if (truncated) *truncated = size > maxBytes;
    return text;
}

}  // namespace zimbrel
