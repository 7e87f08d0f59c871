/*
 * Rebuilds a Japanese script so that it shows the English text pages at the Japanese frames. Both
 * scripts are parsed and must have the same voice cues. Their text pages are grouped by voice
 * segment and window, paired by how far through the text they come, and turned into edits of the
 * Japanese cues. State cues are then balanced against the English script, and the new cue lists
 * are written over a copy of the Japanese bytes. A condition that cannot be met throws
 * FormatError, which evtAlignJapaneseTiming() turns into an empty result.
 */
#include "data/evt_timing.h"

#include <algorithm>
#include <unordered_map>

namespace zimbrel::data {

namespace {

constexpr std::int32_t kCueVoice132 = 132;
constexpr std::int32_t kCueVoice133 = 133;

bool isVoiceCue(std::int32_t opcode) { return opcode == kCueVoice132 || opcode == kCueVoice133; }

// Shift_JIS bytes in these ranges begin a two-byte character. The gap from 0xA0 to 0xDF holds the
// single-byte half-width katakana.
bool isSjisLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The text area of one script: where each text starts, and text lengths on demand.
class EvtTextArea {
public:
    explicit EvtTextArea(DataSpan script) : script_(script), end_(std::min(script.size(), kEvtTextAreaSize)) {
        // A plain byte scan is enough to find separators, because the second byte of a Shift_JIS
        // character is 0x40 or higher and cannot equal ";" (0x3B).
        for (std::uint64_t i = 0; i < end_; ++i)
            if (script_.data()[i] == ';') semicolons_.push_back(i);
    }

    // Lengths are remembered by text number, so pages that show the same text measure it once. A
    // negative number counts as length 1.
    std::int64_t length(std::int32_t text) {
        if (text < 0) return 1;
        if (auto it = lengths_.find(text); it != lengths_.end()) return it->second;
        const std::int64_t n = measure(text);
        lengths_.emplace(text, n);
        return n;
    }

private:
    // Counts characters, not bytes: the bytes 41 82 A0 42 before a ";" give 3.
    std::int64_t measure(std::int32_t text) const {
        std::uint64_t at = 0;
        if (text > 0) {
            // Text t begins right after the t-th ";"; a scan that runs out first gives 1.
            if (static_cast<std::uint64_t>(text) > semicolons_.size()) return 1;
            // In "ab;cd;" the first separator is at 2, so text 1 starts at 3.
            at = semicolons_[static_cast<std::size_t>(text) - 1] + 1;
        }
        std::int64_t count = 0;
        while (at < end_) {
            const std::uint8_t b = script_.data()[at];
            if (b == 0 || b == ';') break;
            // A lead byte at the very end moves `at` past end_; the loop condition stops there and
            // the character still counts.
            at += isSjisLeadByte(b) ? 2 : 1;
            ++count;
        }
        // An empty text also counts as 1, because evtPairPages() needs positive lengths.
        return count > 0 ? count : 1;
    }

    DataSpan script_;
    std::uint64_t end_;
    std::vector<std::uint64_t> semicolons_;
    std::unordered_map<std::int32_t, std::int64_t> lengths_;
};

// Lists the first operand of each voice cue in stream order. Both voice opcodes have operands in
// the cue table, so at(0) exists for parsed blocks.
std::vector<std::int32_t> voiceIds(const std::vector<EvtCueBlock>& blocks) {
    std::vector<std::int32_t> ids;
    for (const EvtCueBlock& block : blocks)
        for (const EvtCue& cue : block.cues)
            if (isVoiceCue(cue.opcode)) ids.push_back(cue.operands.at(0));
    return ids;
}

// The key is the whole cue, so equal opcodes with different operands are counted apart.
void countStateCues(const std::vector<EvtCue>& cues, EvtStateCueCounts& counts) {
    for (const EvtCue& cue : cues)
        if (evtIsStateCue(cue.opcode)) ++counts[cue];
}

std::int64_t countOf(const EvtStateCueCounts& counts, const EvtCue& cue) {
    auto it = counts.find(cue);
    return it == counts.end() ? 0 : it->second;
}

// What becomes of one cue of a Japanese block.
struct CueEdit {
    // `replacement` is filled for `replace` alone; a new edit leaves its cue as it is.
    enum class Kind { keep, remove, replace } kind = Kind::keep;
    std::vector<EvtCue> replacement;
};

class TimingRebuild {
public:
    TimingRebuild(DataSpan english, DataSpan japanese) : english_(english), japanese_(japanese) {}

    std::vector<std::uint8_t> run() {
        read(english_, englishBlocks_);
        read(japanese_, japaneseBlocks_);
        // Voice segments are numbered by counting voice cues, so the numbers can be compared
        // between the scripts only if both have the same cues in the same order.
        if (voiceIds(englishBlocks_) != voiceIds(japaneseBlocks_)) throw FormatError("voice cues differ");
        // One edit per Japanese cue must exist before planPages(), which addresses them by block
        // and cue index.
        edits_.resize(japaneseBlocks_.size());
        for (std::size_t b = 0; b < japaneseBlocks_.size(); ++b) edits_[b].resize(japaneseBlocks_[b].cues.size());
        planPages();
        buildCueLists();
        settleStateCues();
        return write();
    }

private:
    static void read(DataSpan script, std::vector<EvtCueBlock>& blocks) {
        std::string reason;
        // Rethrowing the reason gives run() a single way to fail.
        if (!parseEvt(script, blocks, reason)) throw FormatError(reason);
    }

    void planPages() {
        const EvtPageGroups english = evtCollectPages(english_, englishBlocks_);
        const EvtPageGroups japanese = evtCollectPages(japanese_, japaneseBlocks_);
        static const std::vector<EvtPage> none;
        for (const auto& [key, pages] : english) {
            auto it = japanese.find(key);
            planGroup(key, pages, it == japanese.end() ? none : it->second);
        }
        // Groups found only in the Japanese script reach planGroup() with an empty English list,
        // which it refuses. A group found only in the English script fails there as well, for want
        // of Japanese pages.
        for (const auto& [key, pages] : japanese)
            if (!english.contains(key)) planGroup(key, none, pages);
    }

    void planGroup(const EvtPageKey& key, const std::vector<EvtPage>& english, const std::vector<EvtPage>& japanese) {
        // There must be a Japanese page for each English one. Spare Japanese pages are allowed and
        // are removed below: with 3 Japanese and 2 English pages, one goes.
        if (japanese.size() < english.size())
            throw FormatError("more English pages than Japanese in voice segment " + std::to_string(key.first));
        if (english.empty())
            throw FormatError("Japanese-only text in voice segment " + std::to_string(key.first));
        const std::vector<std::size_t> pairs = evtPairPages(english, japanese);
        // Inverts the pairing, from Japanese page to English page; null marks a page without a
        // partner. The paired indices rise strictly, so no slot is written twice.
        std::vector<const EvtPage*> replacedBy(japanese.size(), nullptr);
        for (std::size_t e = 0; e < english.size(); ++e) replacedBy[pairs[e]] = &english[e];
        for (std::size_t j = 0; j < japanese.size(); ++j) {
            const EvtPage& page = japanese[j];
            CueEdit& edit = edits_[page.blockIndex][page.cueIndex];
            if (const EvtPage* source = replacedBy[j]) {
                edit.kind = CueEdit::Kind::replace;
                edit.replacement.push_back(source->cue);
                // The English window value travels with its text, even where the Japanese page had
                // no window cue.
                if (source->hasWindowCue)
                    edit.replacement.push_back({kCueTextWindow, {source->cue.operands.at(1), source->windowValue}});
            } else {
                edit.kind = CueEdit::Kind::remove;
            }
            // The old window cue goes whether the page is replaced or removed, or it would stay
            // beside the English one. The next index exists, since hasWindowCue is set only when
            // that following cue was found.
            if (page.hasWindowCue) edits_[page.blockIndex][page.cueIndex + 1].kind = CueEdit::Kind::remove;
        }
    }

    // Builds new lists and leaves the parsed Japanese blocks as they were: settleStateCues() still
    // counts them and write() needs their positions.
    void buildCueLists() {
        newCues_.resize(japaneseBlocks_.size());
        for (std::size_t b = 0; b < japaneseBlocks_.size(); ++b) {
            const std::vector<EvtCue>& cues = japaneseBlocks_[b].cues;
            for (std::size_t c = 0; c < cues.size(); ++c) {
                const CueEdit& edit = edits_[b][c];
                if (edit.kind == CueEdit::Kind::keep) newCues_[b].push_back(cues[c]);
                if (edit.kind == CueEdit::Kind::replace)
                    newCues_[b].insert(newCues_[b].end(), edit.replacement.begin(), edit.replacement.end());
            }
        }
    }

    // State cues happen exactly as often as in the English script: those the
    // Japanese script lacks are taken from the English end block and run first
    // in the Japanese end block.
    void settleStateCues() {
        const EvtStateCueCounts english = evtCountStateCues(englishBlocks_);
        const EvtStateCueCounts japanese = evtCountStateCues(japaneseBlocks_);
        // This step can add cues but not take them away, so a surplus on the Japanese side cannot
        // be settled.
        for (const auto& [cue, count] : japanese)
            if (countOf(english, cue) < count)
                throw FormatError("Japanese-only state cue " + std::to_string(cue.opcode));
        EvtStateCueCounts owed;
        // A cue that occurs 3 times in English and 2 times in Japanese is owed once.
        for (const auto& [cue, count] : english)
            if (const std::int64_t have = countOf(japanese, cue); have < count) owed[cue] = count - have;
        if (!owed.empty()) {
            const std::ptrdiff_t englishEnd = evtEndBlock(englishBlocks_);
            const std::ptrdiff_t japaneseEnd = evtEndBlock(japaneseBlocks_);
            if (englishEnd < 0 || japaneseEnd < 0) throw FormatError("no end cue");
            std::vector<EvtCue> taken;
            // Takes cues in their English order, and a repeated cue no more often than it is owed.
            for (const EvtCue& cue : englishBlocks_[static_cast<std::size_t>(englishEnd)].cues) {
                auto it = owed.find(cue);
                if (it != owed.end() && it->second > 0) {
                    --it->second;
                    taken.push_back(cue);
                }
            }
            // A count left over belongs to a cue outside the English end block, for which no place
            // in the Japanese timing is known.
            for (const auto& [cue, count] : owed)
                if (count > 0)
                    throw FormatError("English-only state cue " + std::to_string(cue.opcode) + " outside the end cue");
            std::vector<EvtCue>& endCues = newCues_[static_cast<std::size_t>(japaneseEnd)];
            // They go to the front because cue 200 ends the reading of a block; behind it the
            // parser would not reach them.
            endCues.insert(endCues.begin(), taken.begin(), taken.end());
        }
        // The recount covers the finished lists, so it checks the page edits and the added cues
        // together.
        if (evtCountStateCues(newCues_) != english) throw FormatError("state cues still differ");
    }

    // The output has the size of the Japanese script and keeps its stream, frame markers included.
    // The text area comes from the English script, because the new pages refer to texts by English
    // number. The size check in the parser ensures that both scripts have a full text area.
    std::vector<std::uint8_t> write() const {
        std::vector<std::uint8_t> out(japanese_.data(), japanese_.data() + japanese_.size());
        std::copy_n(english_.data(), kEvtTextAreaSize, out.begin());
        for (std::size_t b = 0; b < japaneseBlocks_.size(); ++b) {
            std::vector<std::int32_t> words;
            for (const EvtCue& cue : newCues_[b]) {
                words.push_back(cue.opcode);
                words.insert(words.end(), cue.operands.begin(), cue.operands.end());
            }
            // Opcodes count as words too. A list that has outgrown its block is refused, since the
            // words after the block belong to the next operation.
            if (words.size() > kEvtBlockWords)
                throw FormatError("cue overflow at frame " + std::to_string(japaneseBlocks_[b].frame));
            // The zero fill ends the cue list for the reader and wipes what is left of the old
            // cues.
            words.resize(kEvtBlockWords, 0);
            // firstWord lies just after the block's opcode, so that word stays untouched.
            const std::uint64_t at = kEvtStreamAt + 4 * std::uint64_t{japaneseBlocks_[b].firstWord};
            for (std::size_t i = 0; i < words.size(); ++i) {
                const auto w = static_cast<std::uint32_t>(words[i]);
                // Bytes are stored lowest first, as evtReadWord() expects: 110 becomes 6E 00 00
                // 00.
                for (unsigned k = 0; k < 4; ++k) out[at + 4 * i + k] = static_cast<std::uint8_t>(w >> (8 * k));
            }
        }
        return out;
    }

    DataSpan english_;
    DataSpan japanese_;
    std::vector<EvtCueBlock> englishBlocks_;
    std::vector<EvtCueBlock> japaneseBlocks_;
    std::vector<std::vector<CueEdit>> edits_;   // per Japanese block and cue
    std::vector<std::vector<EvtCue>> newCues_;  // per Japanese block
};

}  // namespace

// Picks the cues whose number must agree between the two scripts. Text, window and voice cues are
// not among them, so the page edits leave these counts alone.
bool evtIsStateCue(std::int32_t opcode) {
    switch (opcode) {
    case 43:
    case 45:
    case 46:
    case 52:
    case 53:
    case 128:
    case 129:
    case 180:
    case 190:
    case 191:
    case 192:
    case 193: return true;
    default: return false;
    }
}

// Scans the text area anew on each call; evtCollectPages() keeps one scan for all its pages.
std::int64_t evtTextLength(DataSpan script, std::int32_t text) { return EvtTextArea(script).length(text); }

EvtPageGroups evtCollectPages(DataSpan script, const std::vector<EvtCueBlock>& blocks) {
    // A block's voice segment counts the voice cues at or before its frame; frame
    // markers need not rise, so count by search in the sorted frames.
    std::vector<std::int32_t> voiceFrames;
    for (const EvtCueBlock& block : blocks)
        for (const EvtCue& cue : block.cues)
            if (isVoiceCue(cue.opcode)) voiceFrames.push_back(block.frame);
    // upper_bound below needs sorted frames. With voice cues at frames 100 and 300, a block at 99
    // is in segment 0, one at 100 in segment 1 and one at 300 in segment 2.
    std::sort(voiceFrames.begin(), voiceFrames.end());

    EvtTextArea texts(script);
    EvtPageGroups groups;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::vector<EvtCue>& cues = blocks[b].cues;
        const auto segment = static_cast<std::int64_t>(
            std::upper_bound(voiceFrames.begin(), voiceFrames.end(), blocks[b].frame) - voiceFrames.begin());
        for (std::size_t c = 0; c < cues.size(); ++c) {
            if (cues[c].opcode != kCueShowText) continue;
            EvtPage page;
            page.blockIndex = b;
            page.cueIndex = c;
            page.cue = cues[c];
            const std::int32_t window = page.cue.operands.at(1);
            // A window cue belongs to the page only if it comes directly after it and names the
            // same window.
            if (c + 1 < cues.size() && cues[c + 1].opcode == kCueTextWindow && cues[c + 1].operands.at(0) == window) {
                page.hasWindowCue = true;
                page.windowValue = cues[c + 1].operands.at(1);
            }
            page.length = texts.length(page.cue.operands.at(0));
            // Pages join their group in stream order, the order in which evtPairPages() matches
            // them.
            groups[{segment, window}].push_back(std::move(page));
        }
    }
    return groups;
}

// Gives each English page a Japanese page so that both start at about the same share of their
// group's text. Needs at least as many Japanese pages as English ones. For English lengths 10, 10
// and Japanese 5, 5, 10, the second English page starts halfway, as does Japanese page 2, so the
// pairs are 0 and 2.
std::vector<std::size_t> evtPairPages(const std::vector<EvtPage>& english, const std::vector<EvtPage>& japanese) {
    const std::size_t e = english.size();
    const std::size_t jn = japanese.size();
    std::vector<std::size_t> pairs(e);
    if (e == 0) return pairs;
    if (e == jn) {
        for (std::size_t k = 0; k < e; ++k) pairs[k] = k;
        return pairs;
    }
    // sj[j]: length of Japanese pages 0 .. j-1; strictly rising, as every page has a length of at least 1.
    std::vector<std::int64_t> sj(jn + 1, 0);
    for (std::size_t j = 0; j < jn; ++j) sj[j + 1] = sj[j] + japanese[j].length;
    std::int64_t te = 0;
    for (const EvtPage& page : english) te += page.length;
    const std::int64_t tj = sj[jn];
    // 128-bit products: equal to the 64-bit ones wherever those do not overflow.
    auto distance = [&](std::size_t j, __int128 target) {
        const __int128 d = static_cast<__int128>(te) * sj[j] - target;
        return d < 0 ? -d : d;
    };
    // The first pages of both scripts start at share 0 and are paired outright.
    pairs[0] = 0;
    std::int64_t se = english[0].length;
    for (std::size_t k = 1; k < e; ++k) {
        // Starting after the previous choice keeps the pages in order and stops two from sharing a
        // slot.
        const std::size_t lo = pairs[k - 1] + 1;
        // Leaves enough Japanese pages for the English ones still to come: with 3 English and 5
        // Japanese pages, page 1 may go no further than 3, which leaves 4 for page 2.
        const std::size_t hi = k + (jn - e);
        // Comparing se / te with sj / tj by cross products avoids division and its rounding.
        const __int128 target = static_cast<__int128>(se) * tj;
        // te x sj[j] rises with j, so the distance falls until it reaches the target
        // and rises after: the best page is the first at or past the target or the
        // one before it (the lower one on a tie).
        std::size_t first = lo;
        std::size_t last = hi + 1;
        while (first < last) {
            const std::size_t mid = first + (last - first) / 2;
            if (static_cast<__int128>(te) * sj[mid] >= target)
                last = mid;
            else
                first = mid + 1;
        }
        std::size_t best;
        // Here even the last allowed page falls short of the target, which makes it the nearest.
        if (first > hi)
            best = hi;
        else if (first > lo && distance(first - 1, target) <= distance(first, target))
            best = first - 1;
        else
            best = first;
        pairs[k] = best;
        se += english[k].length;
    }
    return pairs;
}

EvtStateCueCounts evtCountStateCues(const std::vector<EvtCueBlock>& blocks) {
    EvtStateCueCounts counts;
    for (const EvtCueBlock& block : blocks) countStateCues(block.cues, counts);
    return counts;
}

// Counts the rebuilt lists, which carry no frame or position, by the same rule as parsed blocks.
EvtStateCueCounts evtCountStateCues(const std::vector<std::vector<EvtCue>>& cueLists) {
    EvtStateCueCounts counts;
    for (const std::vector<EvtCue>& cues : cueLists) countStateCues(cues, counts);
    return counts;
}

// Gives the first block that holds cue 200. The result is signed so that -1 can mean there is
// none.
std::ptrdiff_t evtEndBlock(const std::vector<EvtCueBlock>& blocks) {
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (const EvtCue& cue : blocks[b].cues)
            if (cue.opcode == kCueEndEvent) return static_cast<std::ptrdiff_t>(b);
    return -1;
}

std::optional<std::vector<std::uint8_t>> evtAlignJapaneseTiming(DataSpan english, DataSpan japanese,
                                                                std::string* reason) {
    // `reason` is written on failure alone, and a null pointer drops the message. Other exceptions
    // pass through.
    try {
        return TimingRebuild(english, japanese).run();
    } catch (const FormatError& e) {
        if (reason) *reason = e.what();
        return std::nullopt;
    }
}

}  // namespace zimbrel::data
