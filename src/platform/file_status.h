// File system status questions shared by the install, the sound folders and the
// developer options, and the bounded read of a small outside file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zimbrel {

// The path names a regular file (a failed status query answers no).
bool isRegularFile(const std::filesystem::path& path);

// Reads at most `maxBytes` of a regular file without ever waiting: a named pipe, a
// device or a folder is refused, so neither a pipe without a writer nor an endless
// device can hold the caller. Empty, with the reason in `errorText` (when given),
// when the file cannot be read; `truncated` (when given) tells whether it was longer.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           bool* truncated = nullptr, std::string* errorText = nullptr);

}  // namespace zimbrel
