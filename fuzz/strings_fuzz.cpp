// The string table from an arbitrary boot executable: never a fault, and no text
// longer than the limit.
#include <cstdint>
#include <memory>

#include "data/string_table.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    auto table = std::make_unique<StringTable>();
    const bool ok = table->readExecutable(DataSpan(data, size));
    for (std::int32_t id = 0; id < StringTable::kCount; ++id) {
        FUZZ_CHECK(table->english()[id].size() <= StringTable::kMaxTextBytes);
        FUZZ_CHECK(table->japanese()[id].size() <= StringTable::kMaxTextBytes);
        if (!ok) FUZZ_CHECK(table->english()[id].empty() && table->japanese()[id].empty());
    }
    return 0;
}
