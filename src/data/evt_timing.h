// Rebuilding an English event script so that it keeps its English texts but
// follows the Japanese script's timing: the two editions time their cutscenes
// for their own voice recordings, and English text over Japanese voices must
// follow the Japanese timing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/byte_reader.h"
#include "data/evt_script.h"

namespace zimbrel::data {

// One "ShowText" cue of a script with what the pairing needs to know about it.
struct EvtPage {
    std::size_t blockIndex = 0;
    std::size_t cueIndex = 0;
    EvtCue cue;                  // the "ShowText" cue: text number, window, ...
    bool hasWindowCue = false;   // the next cue of the block is "TextWindow110" for the same window
    std::int32_t windowValue = 0;
    std::int64_t length = 1;     // characters of its text, at least 1
};

// Pages grouped by (voice segment, window number), in ascending order.
using EvtPageKey = std::pair<std::int64_t, std::int32_t>;
using EvtPageGroups = std::map<EvtPageKey, std::vector<EvtPage>>;

// Orders cues by opcode, then by their operands compared one by one as signed
// numbers (a prefix comes first).
struct EvtCueOrder {
    bool operator()(const EvtCue& a, const EvtCue& b) const {
        if (a.opcode != b.opcode) return a.opcode < b.opcode;
        return a.operands < b.operands;
    }
};
using EvtStateCueCounts = std::map<EvtCue, std::int64_t, EvtCueOrder>;

// Cues whose effect on the game (a movie, a timer, an item, music, a flag, the pad)
// must happen exactly as often in the rebuilt script as in the English one.
bool evtIsStateCue(std::int32_t opcode);

// Characters of text `text` of a script's text area (at least 1).
std::int64_t evtTextLength(DataSpan script, std::int32_t text);

// The text pages of one script, grouped by voice segment and window.
EvtPageGroups evtCollectPages(DataSpan script, const std::vector<EvtCueBlock>& blocks);

// For every English page of one group, the Japanese page it replaces (indices into
// `japanese`, increasing). Needs 1 <= english.size() <= japanese.size().
std::vector<std::size_t> evtPairPages(const std::vector<EvtPage>& english, const std::vector<EvtPage>& japanese);

// Every distinct state cue of the blocks (or cue lists) with its count.
EvtStateCueCounts evtCountStateCues(const std::vector<EvtCueBlock>& blocks);
EvtStateCueCounts evtCountStateCues(const std::vector<std::vector<EvtCue>>& cueLists);

// Index of the first block that holds cue 200, or -1.
std::ptrdiff_t evtEndBlock(const std::vector<EvtCueBlock>& blocks);

// The English script with the Japanese script's frames, voices and other cues:
// a copy of the Japanese script with the English texts and text cues. Nothing,
// with `reason` set when given, when the scripts cannot be matched.
std::optional<std::vector<std::uint8_t>> evtAlignJapaneseTiming(DataSpan english, DataSpan japanese,
                                                                std::string* reason = nullptr);

}  // namespace zimbrel::data
