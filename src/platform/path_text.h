// Paths to and from the program's text, which is UTF-8 everywhere. A narrow string
// given to std::filesystem means the system's code page on Windows, so a name outside
// it is garbled one way and throws the other; these convert as UTF-8 on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zimbrel {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace zimbrel
