// Paths and names as the installation writes and reports them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zimbrel {

// A path as narrow (UTF-8) text for messages and log lines.
std::string pathText(const std::filesystem::path& p);

// Free bytes for this user on the disk that holds path; empty when the query fails.
std::optional<std::uint64_t> freeDiskBytes(const std::filesystem::path& p);

// Moves a file or folder over to, replacing a file there; on false, message holds
// the system's text for the error.
bool moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& message);

}  // namespace zimbrel
