// libFuzzer target: the PRMCHAR reader and the PRMITEM reader (the first byte
// picks the item file number, 14 and 15 being invalid ones) on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include "data/prm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    if (size == 0) return 0;
    const unsigned itemClass = data[0] & 0x0F;
    const DataSpan file(data + 1, size - 1);

    std::string error;
    auto chars = readPrmChar(file, &error);
    if (!chars && error.empty()) std::abort();
    if (chars) {
        if (chars->firstEnemy > chars->records.size()) std::abort();
        for (const auto& r : chars->records) chars->findById(static_cast<std::uint32_t>(r.params1[0]));
    }
    error.clear();
    auto items = readPrmItem(file, itemClass, &error);
    if (!items && error.empty()) std::abort();
    if (items)
        for (const auto& r : items->records)
            if (r.groupCount < 0 || r.groupCount > 2) std::abort();
    return 0;
}
