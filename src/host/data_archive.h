// Planning the extraction of the disc's data archive: DATA.DIR describes a tree
// of directories and files whose data lies back to back in DATA.BIN; later trees
// describe the members of pack files. The plan lists every file to write below
// the assets folder with its byte range in DATA.BIN.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zimbrel {

// One file to write.
struct ExtractEntry {
    std::string path;           // tree root name, directories and file name joined by "/"
    std::uint32_t size = 0;     // bytes
    std::uint32_t offset = 0;   // as stored: into DATA.BIN, or into the pack for pack members
    std::uint32_t tree = 0;     // top-level tree index; 0 is the main data tree
    std::uint64_t dataOffset = 0;  // where the bytes lie in DATA.BIN
    std::string outputPath;     // below the assets folder, "/"-separated, upper-case names
};

// Turns DATA.DIR and the size of DATA.BIN into the list of files to write. On
// false the list's contents are unspecified and errorText holds the reason. Every
// name stays inside its folder and every range lies inside DATA.BIN.
bool planDataExtraction(std::span<const std::uint8_t> dataDir, std::uint64_t dataBinSize,
                        std::vector<ExtractEntry>& plan, std::string* errorText);

}  // namespace zimbrel
