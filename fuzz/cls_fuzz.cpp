// Collision files from arbitrary bytes: a record whose every index lies inside its
// list, or exactly one message; never a fault.
#include <cstdint>
#include <string>

#include "data/cls_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    std::string error;
    const auto cls = readCls(DataSpan(data, size), &error);
    // Exactly one of the two must hold: a record with an empty message, or no record with a
    // message.
    FUZZ_CHECK(cls.has_value() != !error.empty());
    if (!cls) return 0;
    FUZZ_CHECK(cls->vertices.size() == cls->vertexCount && cls->vectors.size() == cls->vectorCount);
    FUZZ_CHECK(cls->faces.size() == cls->faceCount && cls->cells.size() == cls->cellCount);
    for (const ClsFace& face : cls->faces) {
        FUZZ_CHECK(face.normal < cls->vectors.size());
        for (int e = 0; e < 3; ++e) {
            FUZZ_CHECK(face.corners[e] < cls->vertices.size());
            FUZZ_CHECK(face.vecA[e] < cls->vectors.size() && face.vecB[e] < cls->vectors.size());
            // A neighbour of -1 is allowed beside real face indices. Casting the size to a signed
            // type keeps the comparison signed, so -1 is not turned into a huge index.
            FUZZ_CHECK(face.neighbour[e] >= -1 && face.neighbour[e] < static_cast<std::int64_t>(cls->faces.size()));
        }
    }
    // Widening before the addition keeps the sum from wrapping at 32 bits, where 0xFFFFFFFF + 2
    // would become 1 and pass. An empty cell may start right at the list's end.
    for (const ClsCell& cell : cls->cells) FUZZ_CHECK(std::uint64_t{cell.first} + cell.count <= cls->faceIndices.size());
    for (std::uint32_t face : cls->faceIndices) FUZZ_CHECK(face < cls->faces.size());
    FUZZ_CHECK(cls->dataEnd <= size);
    return 0;
}
