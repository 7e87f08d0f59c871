/*
 * Walks a script's word stream and cuts out its cue blocks. Two separate opcode sets are in play:
 * evtOperandCount() gives the step over a top-level operation, and the sorted cue table gives the
 * step from cue to cue inside a block. EvtParser appends blocks as it meets them and throws on the
 * first fault, which parseEvt() turns into false and a reason.
 */
#include "data/evt_script.h"

#include <algorithm>
#include <array>

namespace zimbrel::data {

namespace {

// Sorted by opcode.
constexpr std::array<CueOpcodeRow, 87> kCueOpcodes{{
    {27, "ShowText", 6},       {28, "ClearText", 1},      {29, "Effect29", 4},       {30, "SpawnObject30", 4},
    {31, "Op31", 2},           {32, "AnimChange", 5},     {33, "AnimSpeed", 2},      {34, "Op34", 4},
    {35, "Op35", 5},           {36, "Op36", 1},           {37, "Op37", 3},           {38, "Op38", 3},
    {39, "Op39", 1},           {40, "Op40", 2},           {41, "Op41", 1},           {42, "Op42", 1},
    {43, "Movie43", 0},        {44, "Op44", 2},           {45, "Timer45", 1},        {46, "Timer46", 1},
    {47, "Op47", 2},           {48, "SpawnObject48", 4},  {50, "Op50", 8},           {51, "Op51", 4},
    {52, "DropItem52", 1},     {53, "Op53", 1},           {55, "Camera55", 0},       {56, "CameraPos56", 3},
    {57, "CameraTarget57", 3}, {58, "CameraUp58", 3},     {59, "CameraReset59", 0},  {60, "Camera60", 3},
    {61, "Camera61", 3},       {62, "Camera62", 3},       {63, "Camera63", 4},       {75, "Light75", 3},
    {76, "Light76", 1},        {80, "Op80", 3},           {81, "Op81", 1},           {85, "Env85", 3},
    {86, "Env86", 1},          {87, "Env87", 0},          {88, "Env88", 0},          {90, "Effect90", 5},
    {91, "Effect91", 5},       {92, "EffectCtl92", 4},    {93, "EffectCtl93", 2},    {94, "EffectCtl94", 4},
    {95, "EffectCtl95", 2},    {96, "EffectCtl96", 2},    {97, "EffectCtl97", 1},    {98, "Effect98", 8},
    {100, "Op100", 3},         {101, "Op101", 3},         {105, "Anim105", 5},       {110, "TextWindow110", 2},
    {111, "TextWindow111", 3}, {112, "Fade112", 11},      {113, "FadeEnd113", 1},    {120, "Sound120", 3},
    {121, "SE121", 4},         {123, "Sound123", 3},      {124, "SE124", 4},         {125, "SEStop125", 1},
    {126, "SEStop126", 1},     {128, "BGM128", 1},        {129, "BGMStop129", 0},    {130, "BGMFade130", 2},
    {132, "Voice132", 3},      {133, "Voice133", 4},      {137, "SoundCtl137", 1},   {138, "SoundCtl138", 1},
    {139, "SoundCtl139", 1},   {140, "SoundCtl140", 1},   {141, "SoundCtl141", 1},   {142, "SoundCtl142", 1},
    {150, "SetAction150", 3},  {180, "Op180", 1},         {189, "Op189", 2},         {190, "SetFlag190", 1},
    {191, "ClearFlag191", 1},  {192, "Pad192", 3},        {193, "Op193", 1},         {198, "Op198", 0},
    {199, "Op199", 0},         {200, "EndEvent200", 0},   {999, "Wait999", 0},
}};

class EvtParser {
public:
    EvtParser(DataSpan bytes, std::vector<EvtCueBlock>& out) : bytes_(bytes), out_(out) {}

    void parse() {
        const std::uint64_t size = bytes_.size();
        // The size must be a multiple of 2048 and reach past the stream start, so the smallest
        // script accepted is 4096 bytes, with 510 stream words.
        if (size % kEvtTextAreaSize != 0 || size <= kEvtStreamAt) throw FormatError("bad EVT size");
        const std::uint64_t n = (size - kEvtStreamAt) / 4;
        std::uint64_t c = 0;
        std::int32_t frame = 0;
        while (c < n) {
            const std::int32_t w = evtReadWord(bytes_, c);
            if (w == kEvtOpEnd) return;
            if (w == kEvtOpCueBlock) {
                // The opcode and its 64 words must fit: in a stream of 510 words the last possible
                // start is word 445.
                if (c + 1 + kEvtBlockWords > n) throw FormatError("short cue block");
                out_.push_back(readBlock(static_cast<std::uint32_t>(c + 1), frame));
                // The step is 65 words however few of them the cues use.
                c += 1 + kEvtBlockWords;
            } else if (w == kEvtOpFrame) {
                // A frame marker in the last word has no operand; the loop ends and the missing
                // terminator is reported.
                if (c + 1 >= n) break;
                frame = evtReadWord(bytes_, c + 1);
                c += 2;
            } else {
                const int k = evtOperandCount(w);
                if (k < 0) throw FormatError("bad EVT opcode " + std::to_string(w));
                // If the operands run past the stream, the loop condition ends the walk and the
                // throw below reports it.
                c += static_cast<std::uint64_t>(k) + 1;
            }
        }
        throw FormatError("EVT stream has no terminator");
    }

private:
    // Reads cues until a zero word, cue 200 or a full block. The caller has checked that all 64
    // words lie in the stream.
    EvtCueBlock readBlock(std::uint32_t first, std::int32_t frame) const {
        EvtCueBlock block;
        block.frame = frame;
        block.firstWord = first;
        std::uint32_t g = 0;
        for (;;) {
            const std::int32_t h = evtReadWord(bytes_, first + g);
            if (h == 0) break;
            const CueOpcodeRow* row = evtCueOpcode(h);
            if (!row) throw FormatError("unknown cue opcode " + std::to_string(h));
            // m is the block index just after this cue. ShowText has 6 operands, so at word 57 it
            // ends exactly at 64 and fills the block, while at word 58 it would reach 65 and is
            // refused.
            const std::uint32_t m = g + row->operandCount + 1;
            if (m > kEvtBlockWords) throw FormatError("cue operands past the block");
            EvtCue cue;
            cue.opcode = h;
            cue.operands.reserve(row->operandCount);
            for (std::uint32_t k = 1; k <= row->operandCount; ++k) cue.operands.push_back(evtReadWord(bytes_, first + g + k));
            block.cues.push_back(std::move(cue));
            // Without the test on m, the next pass would read its opcode from beyond the block.
            if (h == kCueEndEvent || m >= kEvtBlockWords) break;
            g = m;
        }
        return block;
    }

    DataSpan bytes_;
    std::vector<EvtCueBlock>& out_;
};

}  // namespace

std::span<const CueOpcodeRow> CueOpcodeTable::rows() { return kCueOpcodes; }

const CueOpcodeRow* CueOpcodeTable::find(std::int32_t opcode) {
    // The binary search relies on the table's order and stops at the first row not below the
    // opcode. The numbers have gaps, so equality must still be tested: 49 lands on the row for 50
    // and gives null.
    auto it = std::lower_bound(kCueOpcodes.begin(), kCueOpcodes.end(), opcode,
                               [](const CueOpcodeRow& row, std::int32_t op) { return row.opcode < op; });
    return it != kCueOpcodes.end() && it->opcode == opcode ? &*it : nullptr;
}

const CueOpcodeRow* evtCueOpcode(std::int32_t opcode) { return CueOpcodeTable::find(opcode); }

// These numbers are unrelated to the cue opcodes: 15 takes two operands here and has no row in the
// cue table. The parser rejects -1, because without a count it could not find the next operation.
int evtOperandCount(std::int32_t opcode) {
    switch (opcode) {
    case 1: return 1;
    case 5: return 0;
    case 6: return 1;
    case 7:
    case 8: return 3;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: return 1;
    case 15: return 2;
    case 16: return 4;
    case 20: return static_cast<int>(kEvtBlockWords);
    case 201: return 0;
    default: return -1;
    }
}

std::int32_t evtReadWord(DataSpan script, std::uint64_t index) {
    // An index this large is past every span; keep the byte offset from wrapping.
    if (index > (UINT64_MAX - kEvtStreamAt) / 4) script.need(UINT64_MAX, 4);
    return script.i32(kEvtStreamAt + 4 * index);
}

bool parseEvt(DataSpan bytes, std::vector<EvtCueBlock>& out, std::string& reason) {
    // Blocks from an earlier call are dropped first. On success `reason` keeps its old value.
    out.clear();
    try {
        EvtParser(bytes, out).parse();
        return true;
    } catch (const FormatError& e) {
        reason = e.what();
        return false;
    }
}

}  // namespace zimbrel::data
