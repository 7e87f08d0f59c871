// Event scripts from arbitrary bytes: the reader on the whole input, and the
// timing rebuild on its two halves (split at a 2048-byte boundary). Either a
// result or exactly one reason; a rebuilt script reads back and keeps the
// Japanese script's size.
#include <cstdint>
#include <string>
#include <vector>

#include "data/evt_script.h"
#include "data/evt_timing.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zimbrel::data;
    std::vector<EvtCueBlock> blocks;
    std::string reason;
    const bool ok = parseEvt(DataSpan(data, size), blocks, reason);
    FUZZ_CHECK(ok == reason.empty());
    for (const EvtCueBlock& block : blocks) {
        FUZZ_CHECK(block.firstWord + std::uint64_t{64} <= (size - 2056) / 4);
        for (const EvtCue& cue : block.cues) FUZZ_CHECK(evtCueOpcode(cue.opcode) != nullptr);
    }

    const std::size_t split = size / 2 / 2048 * 2048;
    if (split < 4096) return 0;
    const DataSpan english(data, split);
    const DataSpan japanese(data + split, size - split);
    reason.clear();
    const auto rebuilt = evtAlignJapaneseTiming(english, japanese, &reason);
    FUZZ_CHECK(rebuilt.has_value() == reason.empty());
    if (rebuilt) {
        FUZZ_CHECK(rebuilt->size() == japanese.size());
        std::string again;
        FUZZ_CHECK(parseEvt(*rebuilt, blocks, again));
    }
    return 0;
}
