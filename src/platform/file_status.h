// File system status questions shared by the install and the sound folders.
#pragma once

#include <filesystem>

namespace zimbrel {

// The path names a regular file (a failed status query answers no).
bool isRegularFile(const std::filesystem::path& path);

}  // namespace zimbrel
