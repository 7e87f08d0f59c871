#include "data/evt_timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "fixtures/evt_writer.h"

namespace zimbrel::data {
namespace {

using test::Bytes;
using test::EvtCueDesc;
using test::EvtOpDesc;
using test::EvtDesc;
using test::evtBlock;
using test::evtEnd;
using test::evtEndEvent;
using test::evtFrame;
using test::evtSetFlag;
using test::evtShowText;
using test::evtTextWindow;
using test::evtVoice;

EvtCue cue(const EvtCueDesc& desc) { return {desc.opcode, desc.operands}; }

std::vector<EvtCueBlock> blocksOf(const Bytes& bytes) {
    std::vector<EvtCueBlock> blocks;
    std::string reason;
    EXPECT_TRUE(parseEvt(bytes, blocks, reason)) << reason;
    return blocks;
}

EvtDesc script(std::vector<std::string> texts, std::vector<EvtOpDesc> ops, std::int32_t room = -1) {
    EvtDesc desc;
    desc.texts = std::move(texts);
    desc.ops = std::move(ops);
    desc.ops.push_back(evtEnd());
    desc.room = room;
    return desc;
}

std::string align(const Bytes& english, const Bytes& japanese, Bytes* out = nullptr) {
    std::string reason = "<aligned>";
    auto result = evtAlignJapaneseTiming(english, japanese, &reason);
    if (result && out) *out = *result;
    return result ? "<aligned>" : reason;
}

// Pages with the given lengths, for the pairing.
std::vector<EvtPage> pages(std::vector<std::int64_t> lengths) {
    std::vector<EvtPage> list;
    for (std::int64_t n : lengths) {
        EvtPage page;
        page.length = n;
        list.push_back(page);
    }
    return list;
}

TEST(EvtTextLength, CountsCharactersOfOneText) {
    EvtDesc desc;
    desc.texts = {"Hello", "", std::string("\x82\xa0\x82\xa2" "A", 5)};
    const Bytes bytes = test::writeEvt(desc);
    EXPECT_EQ(evtTextLength(bytes, 0), 5);
    EXPECT_EQ(evtTextLength(bytes, 1), 1);  // empty text counts 1
    EXPECT_EQ(evtTextLength(bytes, 2), 3);  // two double-byte characters and one byte
    EXPECT_EQ(evtTextLength(bytes, 3), 1);  // after the last ";": up to the zero byte, so empty
    EXPECT_EQ(evtTextLength(bytes, 4), 1);  // no such text
    EXPECT_EQ(evtTextLength(bytes, -1), 1);
}

TEST(EvtTextLength, TextRunningToTheEndOfTheAreaStopsThere) {
    EvtDesc desc;
    desc.texts = {std::string(3000, 'x')};
    const Bytes bytes = test::writeEvt(desc);
    EXPECT_EQ(evtTextLength(bytes, 0), 2048);
}

TEST(EvtCollectPages, GroupsByVoiceSegmentAndWindow) {
    const Bytes bytes = test::writeEvt(script({"a", "bb", "ccc"}, {
        evtFrame(0), evtBlock({evtShowText(0, 1)}),                              // before the voice: segment 0
        evtFrame(20), evtBlock({evtShowText(1, 0), evtVoice(5), evtShowText(2, 0), evtTextWindow(0, 7)}),
        evtFrame(40), evtBlock({evtShowText(2, 1), evtTextWindow(0, 3)}),        // window cue of another window
    }));
    const auto blocks = blocksOf(bytes);
    const EvtPageGroups groups = evtCollectPages(bytes, blocks);
    ASSERT_EQ(groups.size(), 3u);
    auto it = groups.begin();
    EXPECT_EQ(it->first, (EvtPageKey{0, 1}));
    ASSERT_EQ(it->second.size(), 1u);
    EXPECT_EQ(it->second[0].length, 1);
    ++it;
    EXPECT_EQ(it->first, (EvtPageKey{1, 0}));  // a page in the voice's block counts that voice
    ASSERT_EQ(it->second.size(), 2u);
    EXPECT_EQ(it->second[0].blockIndex, 1u);
    EXPECT_EQ(it->second[0].cueIndex, 0u);
    EXPECT_FALSE(it->second[0].hasWindowCue);  // the next cue is the voice
    EXPECT_EQ(it->second[0].length, 2);
    EXPECT_TRUE(it->second[1].hasWindowCue);
    EXPECT_EQ(it->second[1].windowValue, 7);
    EXPECT_EQ(it->second[1].cueIndex, 2u);
    ++it;
    EXPECT_EQ(it->first, (EvtPageKey{1, 1}));
    EXPECT_FALSE(it->second[0].hasWindowCue);
}

TEST(EvtPairPages, EqualCountsPairInOrderWhateverTheLengths) {
    EXPECT_EQ(evtPairPages(pages({1, 50, 3}), pages({40, 2, 9})), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(EvtPairPages, FollowsTheShareOfTextShown) {
    // English 5 + 3 of 8; Japanese 4 + 4 + 4 of 12: page 1 starts at 5/8, closest to 8/12.
    EXPECT_EQ(evtPairPages(pages({5, 3}), pages({4, 4, 4})), (std::vector<std::size_t>{0, 2}));
    // A tie between two Japanese pages takes the earlier one: 1/2 lies between 1/4 and 3/4.
    EXPECT_EQ(evtPairPages(pages({1, 1}), pages({1, 2, 1})), (std::vector<std::size_t>{0, 1}));
    // Enough Japanese pages stay free for the English pages still to come.
    EXPECT_EQ(evtPairPages(pages({100, 1, 1}), pages({1, 1, 1, 1, 100})), (std::vector<std::size_t>{0, 3, 4}));
}

// The pairing exactly as described, for comparison: every candidate page tried.
std::vector<std::size_t> pairByScan(const std::vector<EvtPage>& e, const std::vector<EvtPage>& j) {
    std::vector<std::size_t> out(e.size());
    if (e.size() == j.size()) {
        for (std::size_t k = 0; k < e.size(); ++k) out[k] = k;
        return out;
    }
    std::int64_t te = 0, tj = 0;
    for (auto& p : e) te += p.length;
    for (auto& p : j) tj += p.length;
    auto sj = [&](std::size_t n) {
        std::int64_t s = 0;
        for (std::size_t i = 0; i < n; ++i) s += j[i].length;
        return s;
    };
    std::int64_t se = e[0].length;
    for (std::size_t k = 1; k < e.size(); ++k) {
        std::size_t best = 0;
        std::int64_t bestDistance = -1;
        for (std::size_t c = out[k - 1] + 1; c <= k + (j.size() - e.size()); ++c) {
            const std::int64_t d = std::llabs(te * sj(c) - se * tj);
            if (bestDistance < 0 || d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
        out[k] = best;
        se += e[k].length;
    }
    return out;
}

TEST(EvtPairPages, MatchesTheFullScanOnRandomGroups) {
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t e = 1 + random() % 8;
        const std::size_t j = e + random() % 8;
        std::vector<std::int64_t> el, jl;
        const int maxLength = round % 2 ? 4 : 60;  // short pages make many ties
        for (std::size_t i = 0; i < e; ++i) el.push_back(1 + random() % maxLength);
        for (std::size_t i = 0; i < j; ++i) jl.push_back(1 + random() % maxLength);
        ASSERT_EQ(evtPairPages(pages(el), pages(jl)), pairByScan(pages(el), pages(jl))) << round;
    }
}

TEST(EvtAlignJapaneseTiming, KeepsEnglishTextOnTheJapaneseTimeline) {
    const Bytes english = test::writeEvt(script({"Hello", "Bye"}, {
        evtFrame(0), evtBlock({evtVoice(7), evtShowText(0, 0)}),
        evtFrame(30), evtBlock({evtShowText(1, 0), evtTextWindow(0, 5)}),
        evtFrame(60), evtBlock({evtSetFlag(10), evtEndEvent()}),
    }, 4));
    EvtDesc japaneseDesc = script({"AAAA", "BBBB", "CCCC"}, {
        evtFrame(0), evtBlock({evtVoice(7), evtShowText(0, 0), evtTextWindow(0, 9)}),
        evtFrame(45), {5, {}, {}}, {6, {2}, {}}, evtBlock({evtShowText(1, 0)}),
        evtFrame(80), evtBlock({evtShowText(2, 0), {29, {1, 2, 3, 4}}}),
        evtFrame(100), evtBlock({evtSetFlag(10), evtEndEvent()}),
    }, 9);
    japaneseDesc.entryWord = 33;
    japaneseDesc.size = 6144;
    const Bytes japanese = test::writeEvt(japaneseDesc);

    Bytes out;
    ASSERT_EQ(align(english, japanese, &out), "<aligned>");
    ASSERT_EQ(out.size(), japanese.size());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2048, english.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 2048, out.begin() + 2056, japanese.begin() + 2048));  // room and entry words
    const auto blocks = blocksOf(out);
    const auto japaneseBlocks = blocksOf(japanese);
    ASSERT_EQ(blocks.size(), 4u);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].frame, japaneseBlocks[b].frame);
        EXPECT_EQ(blocks[b].firstWord, japaneseBlocks[b].firstWord);
    }
    // Page 0 -> page 0 (its Japanese window cue goes); page 1 (5 of 8 characters in)
    // -> Japanese page 2 (8 of 12), with its window cue; Japanese page 1 is dropped.
    EXPECT_EQ(blocks[0].cues, (std::vector<EvtCue>{cue(evtVoice(7)), cue(evtShowText(0, 0))}));
    EXPECT_TRUE(blocks[1].cues.empty());
    EXPECT_EQ(blocks[2].cues, (std::vector<EvtCue>{cue(evtShowText(1, 0)), cue(evtTextWindow(0, 5)),
                                                   EvtCue{29, {1, 2, 3, 4}}}));
    EXPECT_EQ(blocks[3].cues, (std::vector<EvtCue>{cue(evtSetFlag(10)), cue(evtEndEvent())}));
    // Everything outside the blocks' words is the Japanese script's.
    for (std::size_t i = 2048; i < out.size(); i += 4) {
        const std::size_t word = (i - 2056) / 4;
        bool inBlock = false;
        for (const auto& b : blocks) inBlock |= i >= 2056 && word >= b.firstWord && word < b.firstWord + 64;
        if (!inBlock) {
            EXPECT_EQ(test::getU32(out, i), test::getU32(japanese, i)) << i;
        }
    }
}

TEST(EvtAlignJapaneseTiming, OwedStateCuesRunFirstInTheJapaneseEndBlock) {
    const Bytes english = test::writeEvt(script({"Hi"}, {
        evtFrame(0), evtBlock({evtShowText(0, 0), evtSetFlag(2)}),
        evtFrame(50), evtBlock({{128, {3}}, evtSetFlag(4), evtSetFlag(4), {43, {}}, evtEndEvent()}),
    }));
    const Bytes japanese = test::writeEvt(script({"Yo"}, {
        evtFrame(0), evtBlock({evtShowText(0, 0), evtSetFlag(2), evtSetFlag(4)}),
        evtFrame(70), evtBlock({{199, {}}, evtEndEvent()}),
    }));
    Bytes out;
    ASSERT_EQ(align(english, japanese, &out), "<aligned>");
    const auto blocks = blocksOf(out);
    EXPECT_EQ(blocks[1].cues, (std::vector<EvtCue>{{128, {3}}, cue(evtSetFlag(4)), {43, {}}, {199, {}},
                                                   cue(evtEndEvent())}));
}

TEST(EvtAlignJapaneseTiming, GivesTheFirstReasonThatApplies) {
    const std::vector<EvtOpDesc> plain = {evtFrame(0), evtBlock({evtVoice(1), evtShowText(0, 0)}),
                                          evtFrame(30), evtBlock({evtEndEvent()})};
    struct Case {
        const char* name;
        EvtDesc english;
        EvtDesc japanese;
        const char* reason;
    };
    EvtDesc badSize = script({"x"}, plain);
    badSize.size = 4100;
    const Case cases[] = {
        {"English unreadable", badSize, script({"x"}, plain), "bad EVT size"},
        {"Japanese unreadable", script({"x"}, plain), script({"x"}, {{3, {}, {}}}), "bad EVT opcode 3"},
        {"voices", script({"x"}, plain), script({"x"}, {evtBlock({evtVoice(2), evtShowText(0, 0)})}),
         "voice cues differ"},
        {"voice order", script({"x"}, {evtBlock({evtVoice(1), evtVoice(2)})}),
         script({"x"}, {evtBlock({evtVoice(2), evtVoice(1)})}), "voice cues differ"},
        {"more English pages",
         script({"x"}, {evtBlock({evtVoice(1)}), evtBlock({evtShowText(0, 0), evtShowText(0, 0)})}),
         script({"x"}, {evtBlock({evtVoice(1)}), evtBlock({evtShowText(0, 0)})}),
         "more English pages than Japanese in voice segment 1"},
        {"Japanese-only window", script({"x"}, {evtBlock({evtShowText(0, 0)})}),
         script({"x"}, {evtBlock({evtShowText(0, 0), evtShowText(0, 2)})}),
         "Japanese-only text in voice segment 0"},
        {"English groups first", script({"x"}, {evtBlock({evtShowText(0, 0), evtShowText(0, 0), evtShowText(0, 5)})}),
         script({"x"}, {evtBlock({evtShowText(0, 0), evtShowText(0, 3), evtShowText(0, 5)})}),
         "more English pages than Japanese in voice segment 0"},
        {"Japanese-only state cue", script({"x"}, plain),
         script({"x"}, {evtFrame(0), evtBlock({evtVoice(1), evtShowText(0, 0), {45, {1}}}), evtFrame(30),
                        evtBlock({evtEndEvent()})}),
         "Japanese-only state cue 45"},
        {"no English end cue", script({"x"}, {evtBlock({evtShowText(0, 0), evtSetFlag(1)})}),
         script({"x"}, {evtBlock({evtShowText(0, 0), evtEndEvent()})}), "no end cue"},
        {"no Japanese end cue", script({"x"}, {evtBlock({evtShowText(0, 0), evtSetFlag(1), evtEndEvent()})}),
         script({"x"}, {evtBlock({evtShowText(0, 0)})}), "no end cue"},
        {"state cue outside the end block",
         script({"x"}, {evtBlock({evtShowText(0, 0), evtSetFlag(1), {129, {}}}), evtBlock({evtEndEvent()})}),
         script({"x"}, {evtBlock({evtShowText(0, 0)}), evtBlock({evtEndEvent()})}),
         "English-only state cue 129 outside the end cue"},
        {"block overflow",
         script({"x"}, {evtBlock({evtShowText(0, 0), evtTextWindow(0, 1)})}),
         [&] {
             // 64 words; the English page's window cue adds two more
             std::vector<EvtCueDesc> cues(28, EvtCueDesc{36, {1}});
             cues.insert(cues.begin(), evtShowText(0, 0));
             cues.push_back({999, {}});
             return script({"x"}, {evtFrame(12), evtBlock(cues)});
         }(),
         "cue overflow at frame 12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(align(test::writeEvt(c.english), test::writeEvt(c.japanese)), c.reason) << c.name;
    }
}

TEST(EvtAlignJapaneseTiming, NoReasonTextIsFine) {
    const Bytes english = test::writeEvt(script({"x"}, {evtBlock({evtVoice(1)})}));
    const Bytes japanese = test::writeEvt(script({"x"}, {evtBlock({evtVoice(2)})}));
    EXPECT_FALSE(evtAlignJapaneseTiming(english, japanese));
}

TEST(EvtAlignJapaneseTiming, ScriptsWithoutPagesOrStateCuesAlignToTheJapaneseWords) {
    const Bytes english = test::writeEvt(script({"a"}, {evtFrame(5), evtBlock({evtVoice(3)})}));
    const Bytes japanese = test::writeEvt(script({"b"}, {evtFrame(9), evtBlock({evtVoice(3), {999, {}}})}));
    Bytes out;
    ASSERT_EQ(align(english, japanese, &out), "<aligned>");
    EXPECT_EQ(out[0], 'a');
    EXPECT_TRUE(std::equal(out.begin() + 2048, out.end(), japanese.begin() + 2048));
}

}  // namespace
}  // namespace zimbrel::data
