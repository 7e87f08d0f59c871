// DATA.DIR planning over arbitrary bytes: the first 8 bytes give the DATA.BIN size,
// the rest is laid over a table of 1188 entries (short inputs are zero-padded).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/data_archive.h"

namespace {

// A name may hold dots ("F00..FDT" is one file); only a whole component of "." or
// ".." (or an empty one) would leave the install folder.
bool leavesFolder(const std::string& path) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t binSize = 0;
    if (size >= 8) {
        std::memcpy(&binSize, data, 8);
        data += 8;
        size -= 8;
    }
    std::vector<std::uint8_t> dir(std::max<std::size_t>(size, 38016), 0);
    if (size) std::memcpy(dir.data(), data, size);
    std::vector<zimbrel::ExtractEntry> plan;
    std::string error;
    if (zimbrel::planDataExtraction(dir, binSize, plan, &error)) {
        for (const auto& e : plan)
            if (e.dataOffset + e.size > binSize || leavesFolder(e.outputPath)) __builtin_trap();
    }
    return 0;
}
