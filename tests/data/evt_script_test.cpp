#include "data/evt_script.h"

#include <gtest/gtest.h>

#include <utility>

#include "fixtures/evt_writer.h"

namespace zimbrel::data {
namespace {

using test::Bytes;
using test::EvtCueDesc;
using test::EvtDesc;

struct Parsed {
    bool ok = false;
    std::vector<EvtCueBlock> blocks;
    std::string reason;
};

Parsed parse(const Bytes& bytes) {
    Parsed p;
    p.ok = parseEvt(bytes, p.blocks, p.reason);
    return p;
}

TEST(CueOpcodeTable, HoldsEightySevenKindsInOpcodeOrder) {
    const auto rows = CueOpcodeTable::rows();
    ASSERT_EQ(rows.size(), 87u);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].opcode, rows[i].opcode);
    ASSERT_NE(evtCueOpcode(27), nullptr);
    EXPECT_STREQ(evtCueOpcode(27)->name, "ShowText");
    EXPECT_EQ(evtCueOpcode(27)->operandCount, 6);
    EXPECT_EQ(evtCueOpcode(112)->operandCount, 11);
    EXPECT_STREQ(evtCueOpcode(999)->name, "Wait999");
    EXPECT_EQ(evtCueOpcode(999)->operandCount, 0);
    for (int unknown : {0, 26, 49, 54, 201, 998, 1000, -27}) EXPECT_EQ(evtCueOpcode(unknown), nullptr) << unknown;
    // The operand count of every kind decides where the next cue starts.
    const std::pair<int, int> operands[] = {
        {27, 6},  {28, 1},  {29, 4},   {30, 4},  {31, 2},  {32, 5},  {33, 2},  {34, 4},  {35, 5},  {36, 1},  {37, 3},
        {38, 3},  {39, 1},  {40, 2},   {41, 1},  {42, 1},  {43, 0},  {44, 2},  {45, 1},  {46, 1},  {47, 2},  {48, 4},
        {50, 8},  {51, 4},  {52, 1},   {53, 1},  {55, 0},  {56, 3},  {57, 3},  {58, 3},  {59, 0},  {60, 3},  {61, 3},
        {62, 3},  {63, 4},  {75, 3},   {76, 1},  {80, 3},  {81, 1},  {85, 3},  {86, 1},  {87, 0},  {88, 0},  {90, 5},
        {91, 5},  {92, 4},  {93, 2},   {94, 4},  {95, 2},  {96, 2},  {97, 1},  {98, 8},  {100, 3}, {101, 3}, {105, 5},
        {110, 2}, {111, 3}, {112, 11}, {113, 1}, {120, 3}, {121, 4}, {123, 3}, {124, 4}, {125, 1}, {126, 1}, {128, 1},
        {129, 0}, {130, 2}, {132, 3},  {133, 4}, {137, 1}, {138, 1}, {139, 1}, {140, 1}, {141, 1}, {142, 1}, {150, 3},
        {180, 1}, {189, 2}, {190, 1},  {191, 1}, {192, 3}, {193, 1}, {198, 0}, {199, 0}, {200, 0}, {999, 0}};
    for (auto [opcode, count] : operands) {
        ASSERT_NE(evtCueOpcode(opcode), nullptr) << opcode;
        EXPECT_EQ(evtCueOpcode(opcode)->operandCount, count) << opcode;
    }
}

TEST(EvtOperandCount, CoversTheTopLevelOperations) {
    EXPECT_EQ(evtOperandCount(1), 1);
    EXPECT_EQ(evtOperandCount(5), 0);
    EXPECT_EQ(evtOperandCount(7), 3);
    EXPECT_EQ(evtOperandCount(14), 1);
    EXPECT_EQ(evtOperandCount(15), 2);
    EXPECT_EQ(evtOperandCount(16), 4);
    EXPECT_EQ(evtOperandCount(20), 64);
    EXPECT_EQ(evtOperandCount(201), 0);
    for (int unknown : {0, 2, 3, 4, 17, 19, 21, 200, 202}) EXPECT_EQ(evtOperandCount(unknown), -1) << unknown;
}

TEST(ParseEvt, ReadsBlocksWithTheFrameOfTheLastMarker) {
    EvtDesc desc;
    desc.ops = {
        test::evtBlock({test::evtSetFlag(3)}),  // before any marker: frame 0
        test::evtFrame(30),
        {5, {}, {}},
        {7, {201, 20, 1}, {}},  // timeline values are skipped whatever they hold
        {16, {1, 20, 201, 0}, {}},
        test::evtBlock({test::evtShowText(1, 0), test::evtTextWindow(0, 4), test::evtVoice(77)}),
        test::evtFrame(-5),
        test::evtBlock({{999, {}}, test::evtEndEvent()}),
        test::evtEnd(),
    };
    const Parsed p = parse(test::writeEvt(desc));
    ASSERT_TRUE(p.ok) << p.reason;
    ASSERT_EQ(p.blocks.size(), 3u);
    EXPECT_EQ(p.blocks[0].frame, 0);
    EXPECT_EQ(p.blocks[0].firstWord, 1u);
    EXPECT_EQ(p.blocks[1].frame, 30);
    EXPECT_EQ(p.blocks[1].firstWord, 65u + 2 + 1 + 4 + 5 + 1);
    ASSERT_EQ(p.blocks[1].cues.size(), 3u);
    EXPECT_EQ(p.blocks[1].cues[0], (EvtCue{27, {1, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(p.blocks[1].cues[1], (EvtCue{110, {0, 4}}));
    EXPECT_EQ(p.blocks[1].cues[2], (EvtCue{132, {77, 0, 0}}));
    EXPECT_EQ(p.blocks[2].frame, -5);
    ASSERT_EQ(p.blocks[2].cues.size(), 2u);
    EXPECT_EQ(p.blocks[2].cues[0].opcode, 999);  // a cue without operands, not the end of the block
}

TEST(ParseEvt, SmallestScriptWithOnlyTheEndReadsNoBlocks) {
    EvtDesc desc;
    desc.ops = {test::evtEnd()};
    const Bytes bytes = test::writeEvt(desc);
    ASSERT_EQ(bytes.size(), 4096u);
    const Parsed p = parse(bytes);
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.blocks.empty());
}

TEST(ParseEvt, ABlockEndsAtItsSixtyFourthWord) {
    std::vector<EvtCueDesc> cues(9, test::evtShowText(0, 0));  // 63 words
    cues.push_back({999, {}});
    EvtDesc desc;
    desc.ops = {test::evtBlock(cues), test::evtEnd()};
    Parsed p = parse(test::writeEvt(desc));
    ASSERT_TRUE(p.ok) << p.reason;
    EXPECT_EQ(p.blocks[0].cues.size(), 10u);

    cues.back() = {28, {1}};  // would need a 65th word
    desc.ops = {test::evtBlock(cues), test::evtEnd()};
    p = parse(test::writeEvt(desc));
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.reason, "cue operands past the block");
}

TEST(ParseEvt, EndCueEndsTheBlockAndTheRestIsNotRead) {
    EvtDesc desc;
    desc.ops = {test::evtBlock({test::evtEndEvent(), {5000, {}}, {-1, {}}}), test::evtEnd()};
    const Parsed p = parse(test::writeEvt(desc));
    ASSERT_TRUE(p.ok) << p.reason;
    ASSERT_EQ(p.blocks[0].cues.size(), 1u);
}

TEST(ParseEvt, ABlockMayEndOnTheLastWordOfTheStream) {
    // 510 stream words: a block opened at word 445 ends exactly at word 509.
    EvtDesc desc;
    desc.ops = {{5, {}, {}}};
    for (int i = 0; i < 444; ++i) desc.ops.push_back({5, {}, {}});
    desc.ops.push_back(test::evtBlock({test::evtSetFlag(1)}));
    Parsed p = parse(test::writeEvt(desc));
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.reason, "EVT stream has no terminator");
    ASSERT_EQ(p.blocks.size(), 1u);  // found before the failure: kept
    EXPECT_EQ(p.blocks[0].firstWord, 446u);

    desc.ops.insert(desc.ops.begin(), {5, {}, {}});
    desc.size = 4096;  // the block now needs word 510
    p = parse(test::writeEvt(desc));
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.reason, "short cue block");
    EXPECT_TRUE(p.blocks.empty());
}

TEST(ParseEvt, RejectsBadScripts) {
    struct Case {
        const char* name;
        EvtDesc desc;
        const char* reason;
    };
    auto withOps = [](std::vector<test::EvtOpDesc> ops, std::optional<std::size_t> size = std::nullopt) {
        EvtDesc desc;
        desc.ops = std::move(ops);
        desc.size = size;
        return desc;
    };
    std::vector<test::EvtOpDesc> frameLast(508, {5, {}, {}});
    frameLast.push_back({1, {}, {}});  // the frame marker is the last of 510 words
    frameLast.insert(frameLast.begin(), {5, {}, {}});
    std::vector<test::EvtOpDesc> operandsPast(509, {5, {}, {}});
    operandsPast.push_back({16, {}, {}});  // four operands wanted after the last word
    const Case cases[] = {
        {"size 2048", withOps({test::evtEnd()}, 2048), "bad EVT size"},
        {"size 2056", withOps({test::evtEnd()}, 2056), "bad EVT size"},
        {"size 4097", withOps({test::evtEnd()}, 4097), "bad EVT size"},
        {"unknown operation", withOps({{2, {}, {}}}), "bad EVT opcode 2"},
        {"negative operation", withOps({{-7, {}, {}}}), "bad EVT opcode -7"},
        {"unknown cue", withOps({test::evtBlock({{26, {}}}), test::evtEnd()}), "unknown cue opcode 26"},
        {"frame marker last", withOps(frameLast), "EVT stream has no terminator"},
        {"operands past the end", withOps(operandsPast), "EVT stream has no terminator"},
    };
    for (const Case& c : cases) {
        const Bytes bytes = test::writeEvt(c.desc);
        const Parsed p = parse(bytes);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.reason, c.reason) << c.name;
    }
}

TEST(ParseEvt, EveryTruncationFailsCleanly) {
    const Bytes bytes = test::writeEvt();
    for (std::size_t n = 0; n < bytes.size(); n += 4) {
        std::vector<EvtCueBlock> blocks;
        std::string reason;
        EXPECT_FALSE(parseEvt(DataSpan(bytes.data(), n), blocks, reason)) << n;
        EXPECT_EQ(reason, "bad EVT size");
    }
}

}  // namespace
}  // namespace zimbrel::data
