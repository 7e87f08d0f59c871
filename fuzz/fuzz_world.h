// What the game-level fuzz targets share: a scratch folder of their own under the
// system's temporary folder, made once per process.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zimbrel::fuzz {

// <tmp>/zimbrel-fuzz-<name>-<pid>, emptied and made on the first call.
inline const std::filesystem::path& scratchDir(const char* name) {
    static const std::filesystem::path dir = [name] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("zimbrel-fuzz-" + std::string(name) + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p;
    }();
    return dir;
}

}  // namespace zimbrel::fuzz
