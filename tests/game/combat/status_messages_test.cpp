// Each status's game flag and messages, shown where a player sees them: inflicted
// on the player or on another character, and cured; and the statuses that still
// take hold while status 16 blocks every hit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "combat_test_world.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/status_effects.h"
#include "game/combat/status_rules.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::CombatWorld;

constexpr int kNoMessage = 0;
constexpr uint32_t kNoFlag = 0;

struct StatusMessageRow {
    uint32_t flag;
    int playerStart, otherStart, playerEnd;
};

// By status index.
// clang-format off
constexpr std::array<StatusMessageRow, 19> kStatusMessageRows{{
    {101, 704, 676, 666}, {113, 707, 680, 699}, {103, 711, 683, 734}, {104, 706, 679, 674},
    {105, 714, 686, 758}, {106, 710, 682, 726}, {112, 712, 684, 746},
    {kNoFlag, kNoMessage, kNoMessage, kNoMessage}, {kNoFlag, kNoMessage, kNoMessage, kNoMessage},
    {kNoFlag, kNoMessage, kNoMessage, kNoMessage}, {kNoFlag, kNoMessage, kNoMessage, kNoMessage},
    {kNoFlag, kNoMessage, kNoMessage, kNoMessage}, {kNoFlag, kNoMessage, kNoMessage, kNoMessage},
    {kNoFlag, kNoMessage, kNoMessage, kNoMessage},
    {107, 709, 681, 724}, {108, kNoMessage, kNoMessage, kNoMessage}, {109, 713, 685, 752},
    {110, kNoMessage, kNoMessage, kNoMessage}, {111, 708, kNoMessage, 721},
}};
// clang-format on

std::vector<int> statusMessagesOf(int message) {
    return message == kNoMessage ? std::vector<int>{} : std::vector<int>{message};
}

class StatusMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ChrRuntimeHooks& hooks = chrRuntimeHooks();
        hooks.showMessage = [this](int text, int) { shown.push_back(text); };
        hooks.mayInflictStatus12 = [](const StatusBlock&) { return true; };
    }

    CombatWorld world;
    Chr& player = world.add({.tag = "C00A", .kind = Chr::Player, .hp = 100, .vt = 50});
    Chr& enemy = world.add({.tag = "E05A", .position = {0.0f, 0.0f, 10.0f}});
    std::vector<int> shown;
};

// The messages of the table, asked one by one.
TEST_F(StatusMessages, EachStatusStartsAndEndsWithItsMessages) {
    for (int i = 0; i < 19; ++i) {
        const StatusMessageRow& row = kStatusMessageRows[size_t(i)];
        shown.clear();
        statusStartMessage(i, true);
        EXPECT_EQ(shown, statusMessagesOf(row.playerStart)) << "status " << i << " on the player";
        shown.clear();
        statusStartMessage(i, false);
        EXPECT_EQ(shown, statusMessagesOf(row.otherStart)) << "status " << i << " on another";
        shown.clear();
        statusEndMessage(i, true);
        EXPECT_EQ(shown, statusMessagesOf(row.playerEnd)) << "status " << i << " ends";
        shown.clear();
        statusEndMessage(i, false);
        EXPECT_TRUE(shown.empty()) << "status " << i << " ends unseen";
        GameFlags::instance().clearAll();
        statusFlagSet(i);
        for (uint32_t f = 100; f <= 114; ++f)
            EXPECT_EQ(GameFlags::instance().test(f), f == row.flag) << "status " << i << ", flag " << f;
        if (row.flag != kNoFlag) {
            statusFlagClear(i);
            EXPECT_FALSE(GameFlags::instance().test(row.flag)) << "status " << i;
        }
    }
}

// The same messages through the rules: inflicted on the player and on another
// character, and cured (the end is said for the player only). Statuses 7 and 8
// act at once and say what they changed instead.
TEST_F(StatusMessages, InflictedAndCuredOnThePlayerAndOnAnother) {
    for (int i = 0; i < 19; ++i) {
        if (i == 7 || i == 8) continue;
        const StatusMessageRow& row = kStatusMessageRows[size_t(i)];
        const uint32_t bit = 1u << i;
        shown.clear();
        EXPECT_EQ(player.status.inflictStatus(bit), bit) << i;
        EXPECT_EQ(shown, statusMessagesOf(row.playerStart)) << "status " << i << " on the player";
        shown.clear();
        player.status.cure(bit);
        EXPECT_EQ(shown, statusMessagesOf(row.playerEnd)) << "status " << i << " cured on the player";
        shown.clear();
        EXPECT_EQ(enemy.status.inflictStatus(bit), bit) << i;
        EXPECT_EQ(shown, statusMessagesOf(row.otherStart)) << "status " << i << " on another";
        shown.clear();
        enemy.status.cure(bit);
        EXPECT_TRUE(shown.empty()) << "status " << i << " cured on another";
    }
}

// While status 16 blocks, a request keeps only statuses 12, 14, 15, 16 and 17.
TEST_F(StatusMessages, OnlyFiveStatusesTakeHoldWhileBlocking) {
    const uint32_t allowed = (1u << 12) | (1u << 14) | (1u << 15) | (1u << 16) | (1u << 17);
    for (int i = 0; i < 19; ++i) {
        const uint32_t bit = 1u << i;
        for (Chr* chr : {&player, &enemy}) {
            StatusBlock& s = chr->status;
            s.cureAll();
            ASSERT_EQ(s.inflictStatus(1u << 16), 1u << 16);
            EXPECT_EQ(s.inflictStatus(bit), bit & allowed)
                << "status " << i << (chr == &player ? " on the player" : "");
            s.cureAll();
            EXPECT_EQ(s.inflictStatus(bit), bit) << "status " << i << " without the block";
        }
    }
    StatusBlock& e = enemy.status;
    e.cureAll();
    e.inflictStatus(1u << 16);
    EXPECT_EQ(e.inflictStatus(0x7ffff | 0x300000), allowed);
}

}  // namespace
