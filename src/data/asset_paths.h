// Game data files by relative data path under the installed assets folder,
// preferring the current floor's pack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::data {

class AssetRoot {
public:
    explicit AssetRoot(std::filesystem::path rootPath);

    // The file a relative data path ("DATA/MAP/FLOOR/F007.FDT") stands for: the
    // pack's copy under root/PACKS/pack when one exists, else the main one.
    // Paths that could leave the root (absolute, "..", "\\", ":", control bytes)
    // resolve to nothing.
    std::optional<std::filesystem::path> resolve(std::string_view relative) const;
    std::optional<std::vector<std::uint8_t>> readFile(std::string_view relative) const;

    std::filesystem::path root;  // the assets folder, set by the constructor
    std::string pack;            // pack folder inside PACKS; empty means none
};

// "F%03d" of the floor number: F007, F140, F1000.
std::string assetFloorPack(int floor);

// The whole file, or nothing when it cannot be opened or read. An empty file
// gives an empty vector.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path);

}  // namespace zimbrel::data
