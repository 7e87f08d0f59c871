// Paths and names as the installation writes and reports them.
#pragma once

#include <filesystem>
#include <string>

namespace zimbrel {

// A path as narrow (UTF-8) text for messages and log lines.
std::string pathText(const std::filesystem::path& p);

// The program's file name as the system shows it ("zimbrel", "Zimbrel.exe"), for
// messages that tell the player what to start or where things go.
std::string programName();

}  // namespace zimbrel
