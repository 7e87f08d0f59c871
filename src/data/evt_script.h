// Event scripts ("E%02d.EVT" in DATA/EVENT/ and DATA/EVENT_EN/): a 2048-byte text
// area, the room word, one more word, then a stream of 32-bit words with frame
// markers, camera timeline entries and 64-word blocks of timed cues.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/byte_reader.h"

namespace zimbrel::data {

inline constexpr std::uint64_t kEvtTextAreaSize = 2048;
inline constexpr std::uint64_t kEvtRoomWordAt = 2048;
inline constexpr std::uint64_t kEvtStreamAt = 2056;
inline constexpr std::uint32_t kEvtBlockWords = 64;

// Top-level stream operations.
inline constexpr std::int32_t kEvtOpFrame = 1;
inline constexpr std::int32_t kEvtOpCueBlock = 20;
inline constexpr std::int32_t kEvtOpEnd = 201;

// Cue opcodes the timing rebuild treats specially.
inline constexpr std::int32_t kCueShowText = 27;
inline constexpr std::int32_t kCueTextWindow = 110;
inline constexpr std::int32_t kCueEndEvent = 200;

struct CueOpcodeRow {
    std::uint16_t opcode;
    const char* name;
    std::uint8_t operandCount;
};

// The 87 cue kinds of a cue block with the number of operand words of each.
class CueOpcodeTable {
public:
    static std::span<const CueOpcodeRow> rows();
    static const CueOpcodeRow* find(std::int32_t opcode);  // null for an unknown opcode
};

struct EvtCue {
    std::int32_t opcode = 0;
    std::vector<std::int32_t> operands;  // as many as the cue opcode table gives
    bool operator==(const EvtCue&) const = default;
};

struct EvtCueBlock {
    std::int32_t frame = 0;        // operand of the last frame marker before the block, 0 when none
    std::uint32_t firstWord = 0;   // stream index of the block's first word (after the opcode 20)
    std::vector<EvtCue> cues;
};

// Operand words of a top-level operation (64 for a cue block), -1 when unknown.
int evtOperandCount(std::int32_t opcode);
// The cue opcode table's row of a cue opcode, or null.
const CueOpcodeRow* evtCueOpcode(std::int32_t opcode);
// Word `index` of the stream (byte offset 2056 + 4 x index); throws FormatError past the end.
std::int32_t evtReadWord(DataSpan script, std::uint64_t index);

// Splits a script into its cue blocks. True when the stream ends at operation 201;
// otherwise false with `reason` set. `out` receives the blocks read, also those
// found before a failure.
bool parseEvt(DataSpan bytes, std::vector<EvtCueBlock>& out, std::string& reason);

}  // namespace zimbrel::data
