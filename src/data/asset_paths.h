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
    // The whole file the relative path stands for. Nothing when no file stands
    // there (`errorText`, when given, is then empty) or when it cannot be read
    // (`errorText` then holds the reason).
    std::optional<std::vector<std::uint8_t>> readFile(std::string_view relative,
                                                      std::string* errorText = nullptr) const;
    // Why a relative path resolves to nothing: empty when nothing stands there, else what
    // stands in the file's place ("is a folder", "not a regular file") or why it cannot
    // be looked at.
    std::string unresolvedReason(std::string_view relative) const;

    std::filesystem::path root;  // the assets folder, set by the constructor
    std::string pack;            // pack folder inside PACKS; empty means none
};

// A file that could not be had, as a line names it: "missing PATH" when the reason is
// empty (nothing stands there), else "PATH: reason".
std::string assetFileFault(std::string_view relative, std::string_view reason);

// "F%03d" of the floor number: F007, F140, F1000.
std::string assetFloorPack(int floor);

}  // namespace zimbrel::data
