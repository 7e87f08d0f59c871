// Floor tables from arbitrary bytes: a record or exactly one message, never a fault.
#include <cstdint>
#include <string>

#include "data/fdt_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    std::string error;
    const auto fdt = readFdt(DataSpan(data, size), &error);
    FUZZ_CHECK(fdt.has_value() != !error.empty());
    if (fdt) {
        FUZZ_CHECK(fdt->roomIds.size() == fdt->roomCount);
        FUZZ_CHECK(fdt->entities.size() == fdt->entityCount);
        FUZZ_CHECK(fdt->dataEnd <= size);
    }
    return 0;
}
