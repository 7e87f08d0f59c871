#include "game/shell/game_random.h"
#include "game/app/session_control.h"

#include <gtest/gtest.h>

namespace {

using namespace zimbrel::game;

// Floors, respawns and behaviours replay only while the generator and the way a
// draw is scaled stay exactly the console's.
TEST(GameRandom, StepsAndScaledDrawsArePinned) {
    uint32_t x = 0;
    EXPECT_EQ(randomNext(x), 1013904223u);
    EXPECT_EQ(randomNext(x), 1196435762u);
    EXPECT_EQ(x, 1196435762u);

    x = 12345;
    for (int i = 0; i < 10000; ++i) randomNext(x);
    EXPECT_EQ(x, 2793649609u);

    // A draw in 0..n-1 is the high word of x' * n: x' = 3161387871 gives 12 of 17.
    x = 0x80000000u;
    EXPECT_EQ(randomBelow(x, 17), 12u);
    EXPECT_EQ(x, 3161387871u);
}

TEST(GameRandom, TheStateIsTheSessions) {
    gameSessionReset();
    EXPECT_EQ(gameRandomState(), 0u);
    gameRandomState() = 77;
    EXPECT_EQ(gameRandomState(), 77u);
    gameSessionReset();
}

}  // namespace
