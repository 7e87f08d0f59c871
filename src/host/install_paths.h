// Paths and names as the installation writes and reports them.
#pragma once

#include <filesystem>
#include <string>

namespace zimbrel {

// A path as narrow (UTF-8) text for messages and log lines.
std::string pathText(const std::filesystem::path& p);

}  // namespace zimbrel
