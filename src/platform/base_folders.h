// The executable's folder and the two installed data folders beside it. Nothing
// is stored: each call works them out again from the executable's path.
#pragma once

#include <filesystem>

namespace zimbrel {

// The folder holding the running executable; the current folder when the
// executable's path cannot be found (throws std::filesystem::filesystem_error
// "current_path()" when even that fails).
std::filesystem::path exeDir();
std::filesystem::path assetsDir();  // exeDir() / "assets"
std::filesystem::path discDir();    // exeDir() / "disc"

}  // namespace zimbrel
