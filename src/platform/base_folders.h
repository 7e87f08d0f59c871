// The executable's folder and the two installed data folders beside it.
#pragma once

#include <filesystem>

namespace zimbrel {

std::filesystem::path exeDir();
std::filesystem::path assetsDir();  // exeDir() / "assets"
std::filesystem::path discDir();    // exeDir() / "disc"

}  // namespace zimbrel
