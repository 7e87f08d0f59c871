/*
 * Checks that the highest set flag from 729 to 736 decides the capacity, with 5 when none is set:
 * 731 and 732 together give 25, not the 20 of 731 alone.
 */
#include "game/shell/talk_flag_rank.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/shell/game_flags.h"

namespace zimbrel::game {
namespace {

struct CapacityCase {
    std::vector<uint32_t> set;
    uint32_t expected;
};

TEST(TalkFlagRank, FirstCapacityFlagFromTheTopWins) {
    // clang-format off
    const std::vector<CapacityCase> cases = {
        {{},              5},  {{728, 737}, 5},  {{729},       10}, {{729, 736}, 50},
        {{730, 733},      30}, {{735},      40}, {{731, 732}, 25}, {{734},      35},
        {{731},           20}, {{730},      15},
    };
    // clang-format on
    for (const CapacityCase& c : cases) {
        GameFlags flags;
        // Flag 729 is bit 25 of word 22.
        for (uint32_t id : c.set) flags.words[id / 32] |= 1u << (id % 32);
        EXPECT_EQ(talkFlagRank(flags), c.expected) << c.set.size() << " flags";
    }
}

}  // namespace
}  // namespace zimbrel::game
