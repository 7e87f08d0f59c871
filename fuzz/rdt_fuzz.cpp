// Room files from arbitrary bytes: a record or exactly one message, never a fault.
#include <cstdint>
#include <string>

#include "data/rdt_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    std::string error;
    const auto rdt = readRdt(DataSpan(data, size), &error);
    // Both sides are booleans, so this fails when a record comes with a message and when neither
    // comes.
    FUZZ_CHECK(rdt.has_value() != !error.empty());
    if (rdt) {
        FUZZ_CHECK(rdt->cells.size() == 64u * rdt->width * rdt->height);
        FUZZ_CHECK(rdt->doors.size() == rdt->doorCount && rdt->spawns.size() == rdt->spawnCount);
        FUZZ_CHECK(rdt->emitters.size() == rdt->emitterCount && rdt->lights.size() == rdt->lightCount);
        // A row of cells is 8 * width long, so at width 2 a door at row 3, column 5 must lie on
        // cell 53, of type 1.
        for (const RdtDoor& door : rdt->doors)
            FUZZ_CHECK(rdtCellType(rdt->cells[door.row * 8u * rdt->width + door.column]) == 1);
        FUZZ_CHECK(rdt->dataEnd <= size);
    }
    return 0;
}
