/*
 * Finds the talk entry that fits an event. talkFirstPassingEntry walks the entries of one speaker,
 * or the whole table, and returns the first that talkConditionPasses accepts. That check compares
 * the entry's condition row with the kind and values of the event, sends item rows through
 * talkItemTest, and asks the story condition last. The hooks and the entry source live in
 * talkLinks; a source function that is set takes the place of the built-in data.
 */
#include "game/talk/talk_conditions.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/tlk.h"
#include "game/progress/story_conditions.h"
#include "game/shell/game_flags.h"
#include "game/shell/talk_flag_rank.h"
#include "game/talk/talk_manager.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Where the search for a speaker begins. The entries of a speaker must follow one another from
// first on, because the search ends at the first entry of another speaker.
struct SpeakerStart {
    uint32_t code;
    int32_t first;
};

// clang-format off
constexpr SpeakerStart kSpeakerTable[] = {
    {talkCode("C02A"), 30},   {talkCode("C03A"), 78},   {talkCode("C04A"), 161},  {talkCode("C04B"), 223},
    {talkCode("C04E"), 155},  {talkCode("C05A"), 262},  {talkCode("C05B"), 268},  {talkCode("C05C"), 304},
    {talkCode("C05D"), 322},  {talkCode("C05E"), 286},  {talkCode("C05F"), 274},  {talkCode("C05G"), 298},
    {talkCode("C05H"), 310},  {talkCode("C05I"), 292},  {talkCode("C05J"), 316},  {talkCode("C05K"), 280},
    {talkCode("C06A"), 328},  {talkCode("C07A"), 361},  {talkCode("C08A"), 376},  {talkCode("C08B"), 422},
    {talkCode("C08C"), 428},  {talkCode("C09A"), 436},  {talkCode("C10A"), 486},  {talkCode("C10B"), 522},
    {talkCode("C11A"), 526},  {talkCode("C12A"), 736},  {talkCode("C13A"), 786},  {talkCode("C13B"), 827},
    {talkCode("C13C"), 836},  {talkCode("C14A"), 841},  {talkCode("C14B"), 876},  {talkCode("C15A"), 905},
    {talkCode("C15B"), 956},  {talkCode("C17A"), 995},  {talkCode("C18A"), 1003}, {talkCode("C19A"), 1020},
    {talkCode("C20A"), 1040}, {talkCode("C21A"), 1061}, {talkCode("C22B"), 1069}, {talkCode("C23A"), 1100},
    {talkCode("C24A"), 1159}, {talkCode("C25B"), 0},    {talkCode("C27A"), 1582},
};

// The flags that itemFlagsAllSet wants set for an item code; first and last both belong to the
// range.
struct ItemFlagRange {
    uint32_t code;
    uint32_t first;
    uint32_t last;
};

constexpr ItemFlagRange kItemFlagRanges[] = {
    {talkCode("IS00"), 2645, 2652}, {talkCode("IS01"), 2700, 2707}, {talkCode("IS02"), 2665, 2675},
    {talkCode("IS03"), 2692, 2699}, {talkCode("IS04"), 2676, 2683}, {talkCode("IS05"), 2655, 2662},
    {talkCode("IS06"), 2684, 2691}, {talkCode("IS11"), 2819, 2826}, {talkCode("IS12"), 2787, 2794},
    {talkCode("IS13"), 2779, 2786}, {talkCode("IS14"), 2867, 2874}, {talkCode("IS15"), 2835, 2842},
    {talkCode("IS16"), 2851, 2858}, {talkCode("IS17"), 2899, 2906}, {talkCode("IS18"), 2827, 2834},
    {talkCode("IS19"), 2803, 2810}, {talkCode("IS20"), 2739, 2746}, {talkCode("IS21"), 2891, 2898},
    {talkCode("IS22"), 2763, 2770}, {talkCode("IS23"), 2771, 2778}, {talkCode("IS24"), 2811, 2818},
    {talkCode("IS25"), 2843, 2850}, {talkCode("IS26"), 2907, 2914}, {talkCode("IS27"), 2755, 2762},
    {talkCode("IS28"), 2795, 2802}, {talkCode("IS29"), 2859, 2866}, {talkCode("IS30"), 2875, 2882},
    {talkCode("IS31"), 2747, 2754}, {talkCode("IS32"), 2883, 2890}, {talkCode("IS33"), 2711, 2738},
    {talkCode("IS34"), 2931, 2938}, {talkCode("IS35"), 2923, 2930}, {talkCode("IS36"), 2939, 2946},
    {talkCode("IS37"), 2915, 2922},
};

// Tests that only compare the whole code.
struct CodeTest {
    int32_t test;
    uint32_t code;
};
// talkItemTest looks here before its switch, so a test number listed here never reaches a case
// there.
constexpr CodeTest kCodeTests[] = {
    {0, talkCode("IS01")},  {3, talkCode("ST06")},  {6, talkCode("IS04")},  {8, talkCode("GN00")},
    {9, talkCode("LQ22")},  {25, talkCode("BN11")}, {27, talkCode("BN14")}, {28, talkCode("WM20")},
    {29, talkCode("IS00")}, {31, talkCode("IS02")}, {32, talkCode("IS03")}, {33, talkCode("IS05")},
    {34, talkCode("IS06")}, {36, talkCode("ST05")}, {41, talkCode("WM21")}, {43, talkCode("LQ12")},
    {44, talkCode("LQ21")}, {45, talkCode("HT00")}, {46, talkCode("HT01")}, {51, talkCode("BN19")},
    {52, talkCode("BN20")}, {54, talkCode("TL26")}, {55, talkCode("LQ06")}, {61, talkCode("BX21")},
};

// Tests 13..23: the two-letter prefix alone.
constexpr const char* kPrefixTests[] = {"SD", "CT", "WG", "BX", "LQ", "ST", "TL", "TP", "BN", "WM", "IS"};
// clang-format on

constexpr uint32_t kBrokenFlag = 4;  // item state bit the tests call "broken"

bool hasPrefix(uint32_t code, const char* prefix) {
    return (code & 0xFF) == static_cast<uint8_t>(prefix[0]) && ((code >> 8) & 0xFF) == static_cast<uint8_t>(prefix[1]);
}

bool isC23(uint32_t code) {
    return code == talkCode("C23A") || code == talkCode("C23B") || code == talkCode("C23C") || code == talkCode("C23D");
}

uint32_t entrySpeaker(int32_t entry) { return talkCodeOf(talkEntrySpeaker(entry)); }

// The unsigned cast turns a negative entry into a huge number, so one comparison rejects both
// ends.
bool inEntries(int32_t entry) { return static_cast<uint32_t>(entry) < static_cast<uint32_t>(kTalkEntryCount); }

// Without a hook the count is 0, which never equals a capacity (the lowest is 5), so item tests 62
// and 63 fail.
int32_t storageCountFromHook() {
    const TalkConditionHooks& hooks = talkConditionHooks();
    return hooks.storageCount != nullptr ? hooks.storageCount() : 0;
}

// True when the whole range is set; a code without a range fails. IS00, for example, needs flags
// 2645 to 2651 and 2654, since 2652 is read from 2654.
bool itemFlagsAllSet(uint32_t code, const GameFlags& flags) {
    for (const ItemFlagRange& range : kItemFlagRanges) {
        if (range.code != code) continue;
        for (uint32_t flag = range.first; flag <= range.last; ++flag) {
            // Two flags of the ranges are read from their neighbours' places.
            const uint32_t read = flag == 2652 ? 2654 : flag == 2662 ? 2664 : flag;
            if (!flags.test(read)) return false;
        }
        return true;
    }
    return false;
}

// Matches a hit type with a row's a: 3 takes types 0 and 1, 4 takes types 0 to 2, and a smaller
// value takes just its own type. An a of -1 is no wildcard for types 0 to 2. Types outside that
// range are not filtered.
bool hitTypeAccepted(int32_t a, int32_t type) {
    switch (type) {
        case 0: return a == 0 || a == 3 || a == 4;
        case 1: return a == 1 || a == 3 || a == 4;
        case 2: return a == 2 || a == 4;
        default: return true;
    }
}

// Matches a hit code c with a row's b, where -1 takes each code, 8 takes 1 to 7 and 9 takes 4 to
// 7. So c = 5 passes with b of 5, 8, 9 or -1, but c = 2 fails with b = 9. Codes outside 0 to 7 are
// not filtered.
bool hitCodeAccepted(int32_t b, int32_t c) {
    if (c == 0) return b == 0 || b == -1;
    if (c >= 1 && c <= 3) return b == c || b == 8 || b == -1;
    if (c >= 4 && c <= 7) return b == c || b == 8 || b == 9 || b == -1;
    return true;
}

void logUnknownRowOnce(int32_t entry) {
    if (talkConditionRowKnown(entry)) return;
    auto& logged = talkLinks().unknownRowLogged;
    // One mark per entry limits the log to a single line, however often the entry is tested.
    if (logged.test(static_cast<size_t>(entry))) return;
    logged.set(static_cast<size_t>(entry));
    logLine("talk: condition row of entry " + std::to_string(entry) + " is not known; it takes the default (kind 0)");
}

}  // namespace

// Packs up to four characters, the first in the lowest byte, so "IS" gives 0x5349; null gives 0.
// The results are compared with talkCode constants, so both must use the same byte order.
uint32_t talkCodeOf(const char* text) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && text != nullptr && text[i] != '\0'; ++i)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return code;
}

TalkConditionHooks& talkConditionHooks() { return talkLinks().conditions; }
TalkEntrySource& talkEntrySource() { return talkLinks().entries; }

const char* talkEntrySpeaker(int32_t entry) {
    // Checked before the source is asked, so neither a source function nor the table gets an entry
    // out of range.
    if (!inEntries(entry)) return "";
    if (const auto speaker = talkEntrySource().speaker) return speaker(entry);
    return data::talkVoiceTable()[entry].speaker;
}

const char* talkEntryNumber(int32_t entry) {
    if (!inEntries(entry)) return "";
    if (const auto number = talkEntrySource().number) return number(entry);
    return data::talkVoiceTable()[entry].number;
}

bool talkStoryAllows(const GameFlags& flags, int32_t entry) {
    if (const auto story = talkEntrySource().story) return story(flags, entry);
    return progressTalkCondition(flags, entry);
}

// kind, type and c describe the event, and row holds what the entry asks for. The row is checked
// first and the story condition last, so the story is not asked about an entry whose row already
// failed.
bool talkConditionPasses(const TalkConditionContext& context, int32_t entry, int32_t kind, int32_t type, int32_t c,
                         const GameFlags& flags) {
    const TalkConditionRow row = talkConditionRow(entry);
    auto story = [&] { return talkStoryAllows(flags, entry); };
    if (row.kind != kind) {
        // An event of kind 5 accepts rows of every kind on the story condition alone. For other
        // events a different kind fails here, before anything is logged.
        if (kind != 5) return false;
        logUnknownRowOnce(entry);
        return story();
    }
    logUnknownRowOnce(entry);
    if (kind == 0 || kind >= 16) return story();
    switch (kind) {
        case 1: return hitTypeAccepted(row.a, type) && hitCodeAccepted(row.b, c) && story();
        case 2: {
            const TalkConditionHooks& hooks = talkConditionHooks();
            // A missing hook counts as no character present.
            if (hooks.characterPresent == nullptr || !hooks.characterPresent(context.hookCharacter)) return false;
            // With no second item to test, row.a is ignored and the story decides.
            if (context.item2 == nullptr) return story();
            return talkItemTest(context, *context.item2, row.a, flags) && story();
        }
        case 3:
            // An a of -1 takes any type and leaves b unread. Entries 0 to 29 have a = 0 and b = 0,
            // so they need type 0 and c = 0.
            if (row.a != -1 && (row.a != type || (row.b != -1 && row.b != c))) return false;
            return row.c == -1 && story();
        case 4:
        // Entry 154 has a = 2 and passes only for type 2. Of the row, only a counts here; b, such
        // as the 1800 of entry 1092, is not read.
        case 15: return (row.a == -1 || row.a == type) && story();
        // Unlike kind 2, a missing item fails the entry.
        case 12: return context.item1 != nullptr && talkItemTest(context, *context.item1, row.a, flags) && story();
        default: return story();
    }
}

// Returns the lowest passing entry, so table order is priority, or -1 when none passes. With
// scanAll the speaker is not compared and the reference may be absent, but a reference to the
// muted character still ends the search.
int32_t talkFirstPassingEntry(const TalkConditionContext& context, std::optional<TalkCharacterRef> reference,
                              int32_t kind, int32_t type, int32_t c, bool scanAll, const GameFlags& flags) {
    if (!scanAll && !reference) return -1;
    if (reference && reference->code == context.mutedCharacter) return -1;
    int32_t start = 0;
    uint32_t speaker = 0;
    if (!scanAll) {
        // The four C23 codes share the entries of C23A, the only one of them in kSpeakerTable.
        speaker = isC23(reference->code) ? talkCode("C23A") : reference->code;
        const auto* found = std::find_if(std::begin(kSpeakerTable), std::end(kSpeakerTable),
                                         [&](const SpeakerStart& s) { return s.code == speaker; });
        // A speaker without a row keeps start at 0, where the loop ends at once unless entry 0 is
        // that speaker's.
        if (found != std::end(kSpeakerTable)) start = found->first;
        if (start >= kTalkEntryCount) return -1;
    }
    for (int32_t entry = start; entry < kTalkEntryCount; ++entry) {
        if (!scanAll && entrySpeaker(entry) != speaker) return -1;
        if (talkConditionPasses(context, entry, kind, type, c, flags)) return entry;
    }
    return -1;
}

// Exact codes, prefixes and the numbered IS items are settled before the switch. An unknown test
// number fails, so a row.a of -1 fails here, although kinds 3, 4 and 15 take it as any.
bool talkItemTest(const TalkConditionContext& context, const TalkItemInfo& info, int32_t test, const GameFlags& flags) {
    const uint32_t code = info.code;
    const uint32_t bits = info.stateBits;
    const bool broken = (bits & kBrokenFlag) != 0;
    for (const CodeTest& t : kCodeTests)
        if (t.test == test) return code == t.code;
    if (test >= 13 && test <= 23) return hasPrefix(code, kPrefixTests[test - 13]);
    // Tests 64 to 90 stand for IS11 to IS37: 64 - 53 = 11 and 90 - 53 = 37.
    if (test >= 64 && test <= 90) {
        char text[8];
        std::snprintf(text, sizeof text, "IS%d", test - 53);
        return code == talkCodeOf(text);
    }
    const bool hat = hasPrefix(code, "HT");
    const bool mantle = hasPrefix(code, "MT");
    switch (test) {
        case 1: return code != talkCode("IS01") && (code & 0xFF) != 'I' && ((code >> 8) & 0xFF) != 'S';
        case 2: return broken && (hat || mantle);
        case 7: return true;
        case 12: return hat || mantle;
        // An IS item numbered above 10: IS10 fails and IS11 passes.
        case 35: {
            if (!hasPrefix(code, "IS")) return false;
            for (int n = 0; n <= 10; ++n) {
                char text[16];  // room for any int: GCC at -O1 cannot see that n stays below 11
                std::snprintf(text, sizeof text, "IS%02d", n);
                if (code == talkCodeOf(text)) return false;
            }
            return true;
        }
        case 37: return !broken && mantle;
        case 38: return broken && mantle;
        case 39: return !broken && hat;
        case 40: return broken && hat;
        case 47: return mantle;
        case 48: return hat;
        // Broken, or weakened by a negative modifier; the category selects which modifier counts.
        case 50:
            return broken || (info.category == 0 && info.attackModifier < 0) ||
                   (info.category == 1 && info.defenceModifier < 0);
        case 53: return (code != talkCode("HT02") && hat) || (code != talkCode("MT03") && mantle);
        case 56: return hasPrefix(code, "IS") && itemFlagsAllSet(code, flags);
        case 57: return (bits & 0x10000) != 0;
        case 58: return hasPrefix(code, "IS") && flags.test(1248);
        // The modifier counts towards the limit: a base of 25 with +5 passes, while 32 with -3
        // gives 29 and fails.
        case 59:
            return (hasPrefix(code, "SD") && info.attackBase + info.attackModifier >= 30) ||
                   (hasPrefix(code, "CT") && info.defenceBase + info.defenceModifier >= 30);
        case 60: return context.item2Value != 0;
        // Tests 62 and 63 ignore the item. Both need the storage count to equal the capacity
        // exactly, such as 50 with flag 736 set, and storageFullNote decides which of the two can
        // pass.
        case 62:
            return context.storageFullNote == 0 && storageCountFromHook() == static_cast<int32_t>(talkFlagRank(flags));
        case 63:
            return context.storageFullNote == 1 && storageCountFromHook() == static_cast<int32_t>(talkFlagRank(flags));
        case 91:
            return code == talkCode("IS00") || code == talkCode("IS02") || code == talkCode("IS03") ||
                   code == talkCode("IS05") || code == talkCode("IS06");
        case 92: return code == talkCode("GN00") && context.item1Value == 0;
        default: return false;
    }
}

}  // namespace zimbrel::game
