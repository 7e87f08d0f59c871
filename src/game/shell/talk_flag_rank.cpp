#include "game/shell/talk_flag_rank.h"

#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {
struct CapacityFlag {
    uint32_t flag;
    uint32_t value;
};
// Scanned in this order: the highest capacity flag that is set wins.
constexpr CapacityFlag talkStorageCapacityFlags[] = {{736, 50}, {735, 40}, {734, 35}, {733, 30},
                                                     {732, 25}, {731, 20}, {730, 15}, {729, 10}};
constexpr uint32_t kNoCapacityFlag = 5;
}  // namespace

uint32_t talkFlagRank(const GameFlags& flags) {
    for (const CapacityFlag& row : talkStorageCapacityFlags) {
        if (flags.test(row.flag)) return row.value;
    }
    return kNoCapacityFlag;
}

}  // namespace zimbrel::game
