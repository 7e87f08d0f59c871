/*
 * Builds a dense table of talk voice rows at compile time from a short sparse list, so that a talk
 * number can index it directly, and serves it either whole or one range-checked row at a time.
 */
#include <array>

#include "data/tlk.h"

namespace zimbrel::data {
namespace {

struct KnownRow {
    std::size_t row;
    TalkVoiceEntry entry;
};

// The rows whose contents we know; the others stay empty until they are filled in.
constexpr KnownRow kKnownRows[] = {
    {0, {"C00A_V15B", "1289", "C25B"}},
    {1, {"C00A_V05", "1279", "C25B"}},
    {29, {"C01A_V16", "3164", "C25B"}},
    {30, {"C02_V401", "1330", "C02A"}},
    {149, {"C04A_V000B", "1418", ""}},
    {585, {"C11B_V001", "1947", "TUTO"}},
    {1041, {"C20_V0020", "2423", "C20A"}},
    {1589, {"C27_V001", "2951", "C27A"}},
};

constexpr std::array<TalkVoiceEntry, kTalkVoiceCount> buildTable() {
    std::array<TalkVoiceEntry, kTalkVoiceCount> table{};
    for (TalkVoiceEntry& e : table) e = {"", "", ""};
    // An index of 1590 or more here would break constant evaluation and so fail the build.
    for (const KnownRow& known : kKnownRows) table[known.row] = known.entry;
    return table;
}

constexpr std::array<TalkVoiceEntry, kTalkVoiceCount> kTalkVoiceTable = buildTable();

}  // namespace

const TalkVoiceEntry* talkVoiceTable() { return kTalkVoiceTable.data(); }

const TalkVoiceEntry* talkVoiceEntry(std::int64_t talkNumber) {
    if (talkNumber < 0 || talkNumber >= static_cast<std::int64_t>(kTalkVoiceCount)) return nullptr;
    const TalkVoiceEntry& e = kTalkVoiceTable[static_cast<std::size_t>(talkNumber)];
    // The clip alone decides: row 149 has an empty speaker but is still returned.
    return e.clip[0] != '\0' ? &e : nullptr;
}

}  // namespace zimbrel::data
