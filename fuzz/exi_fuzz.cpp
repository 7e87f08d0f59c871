// Effect files from arbitrary bytes: a record whose every index and index range
// lies inside its table, or exactly one message; never a fault.
#include <cstdint>
#include <string>

#include "data/exi_file.h"
#include "fuzz_check.h"

namespace {

using namespace zimbrel::data;

// A negative count is treated as zero, yet the first index must still exist. In a table of 10,
// first 9 with count 1 passes, count 2 fails, and first 10 fails even with count 0.
bool inside(std::uint64_t first, std::int64_t count, std::size_t table) {
    return first < table && first + static_cast<std::uint64_t>(count > 0 ? count : 0) <= table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto exi = readExi(DataSpan(data, size), &error);
    FUZZ_CHECK(exi.has_value() != !error.empty());
    if (!exi) return 0;
    FUZZ_CHECK(!exi->chunks.empty());
    for (const ExiObject& o : exi->objects) {
        // Each reference starts a run of vertexCount vertices, so the whole run is tested and not
        // just its first index.
        for (std::uint32_t ref : o.vertexRefs) FUZZ_CHECK(inside(ref, o.vertexCount, exi->vertices.size()));
        for (const ExiTrack& t : o.tracks) FUZZ_CHECK(inside(t.firstKey, t.keyCount, exi->keyframes.size()));
    }
    for (const ExiEmitter& e : exi->emitters) {
        FUZZ_CHECK(e.objectRef < exi->objects.size());
        for (const ExiTrack& t : e.tracks) FUZZ_CHECK(inside(t.firstKey, t.keyCount, exi->keyframes.size()));
    }
    // The emitter field selects the table that the index points into, so the bound has to be
    // chosen for each sequence.
    for (const ExiSequence& s : exi->sequences)
        FUZZ_CHECK(s.index < (s.emitter ? exi->emitters.size() : exi->objects.size()));
    for (const ExiEffect& f : exi->effects) {
        FUZZ_CHECK(inside(f.sequenceRef, f.sequenceCount, exi->sequences.size()));
        // An effect with no rsqs may carry any rsqIndex, so the range is tested only from a count
        // of 1. The sequence range above has no such exemption: its first index must exist even
        // when the count is zero.
        if (f.rsqCount >= 1) FUZZ_CHECK(inside(f.rsqIndex, f.rsqCount, exi->rsqs.size()));
    }
    return 0;
}
