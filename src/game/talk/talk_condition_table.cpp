// The condition rows of the talk entries that this repository knows. Rows not
// listed here take the default: kind 0 (an approach talk) with a, b and c of -1,
// the row most entries carry, so the story condition alone decides them. The
// first evaluation of such a row is logged (talk_conditions.cpp).
#include <array>

#include "game/talk/talk_conditions.h"

namespace zimbrel::game {

namespace {

struct KnownConditionRow {
    int32_t first;
    int32_t last;
    TalkConditionRow row;
};

// clang-format off
constexpr KnownConditionRow kKnownRows[] = {
    {0,    29,   {3,  0,    0,    -1}},  // C25B: room class 0 on floor value 0
    {33,   33,   {2,  7,    -1,   -1}},  // C02_V420: any item
    {34,   34,   {1,  1,    -1,   -1}},  // C02_V002B: hit of type 1
    {154,  154,  {4,  2,    -1,   -1}},  // C04A_V004: floor level 2
    {238,  238,  {12, 8,    -1,   -1}},  // C04B_V035: a noted GN00
    {585,  596,  {13, -1,   -1,   -1}},  // periodic checks
    {1092, 1092, {15, 14,   1800, -1}},  // C22A_V401: every 1800 ticks on floor level 14
};
// clang-format on

constexpr TalkConditionRow kDefaultRow{0, -1, -1, -1};

struct Table {
    std::array<TalkConditionRow, kTalkEntryCount> rows{};
    std::array<bool, kTalkEntryCount> known{};
};

constexpr Table buildTable() {
    Table table;
    for (TalkConditionRow& row : table.rows) row = kDefaultRow;
    for (const KnownConditionRow& known : kKnownRows) {
        for (int32_t i = known.first; i <= known.last; ++i) {
            table.rows[static_cast<size_t>(i)] = known.row;
            table.known[static_cast<size_t>(i)] = true;
        }
    }
    return table;
}

constexpr Table kTable = buildTable();

}  // namespace

TalkConditionRow talkConditionRow(int32_t entry) {
    if (static_cast<uint32_t>(entry) >= static_cast<uint32_t>(kTalkEntryCount)) return {};
    if (const auto row = talkEntrySource().row) return row(entry);
    return kTable.rows[static_cast<size_t>(entry)];
}

bool talkConditionRowKnown(int32_t entry) {
    if (talkEntrySource().row != nullptr) return true;
    return static_cast<uint32_t>(entry) < static_cast<uint32_t>(kTalkEntryCount) &&
           kTable.known[static_cast<size_t>(entry)];
}

}  // namespace zimbrel::game
