// DATA.DIR planning over arbitrary bytes: the first 8 bytes give the DATA.BIN size,
// the rest is laid over a table of 1188 entries (short inputs are zero-padded).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/data_archive.h"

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
            if (e.dataOffset + e.size > binSize || e.outputPath.find("..") != std::string::npos) __builtin_trap();
    }
    return 0;
}
