/*
 * Turns flags 736 to 729 into a value for the talk's printed number.
 */
#include "game/talk/talk_flag_rank.h"

#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {
struct RankRow {
    uint32_t flag;
    uint32_t value;
};
// The order decides: with 733 and 730 both set, the scan stops at 733 and gives 30.
constexpr RankRow kRankRows[] = {{736, 50}, {735, 40}, {734, 35}, {733, 30},
                                 {732, 25}, {731, 20}, {730, 15}, {729, 10}};
constexpr uint32_t kNoRank = 5;
}  // namespace

uint32_t talkFlagRank(const GameFlags& flags) {
    for (const RankRow& row : kRankRows) {
        if (flags.test(row.flag)) return row.value;
    }
    return kNoRank;
}

}  // namespace zimbrel::game
