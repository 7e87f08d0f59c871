#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "autoplay_support.h"
#include "game/items/inventory.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "tools/autoplay_goals.h"

namespace zimbrel::tools::test {
namespace {

class AutoplayGoals : public AutoplayTest {
protected:
    void TearDown() override {
        game::Inventory& bag = game::itemsInventory();
        bag.count = 0;
        bag.items.fill(nullptr);
        AutoplayTest::TearDown();
    }
    void putInBag(int32_t index, uint32_t code, int32_t category) {
        items_[static_cast<size_t>(index)].code = code;
        items_[static_cast<size_t>(index)].category = category;
        game::Inventory& bag = game::itemsInventory();
        bag.items[static_cast<size_t>(index)] = &items_[static_cast<size_t>(index)];
        bag.count = std::max(bag.count, index + 1);
    }
    std::array<game::ItemInstance, 20> items_{};
};

TEST_F(AutoplayGoals, OutsideStoryModeTheHubIsWalkedAlongItsWaypoints) {
    autoplayState().floor = 91;
    game::Chr& player = addPlayer(-600, 600);
    game::GameFlags::instance().set(14);  // story flags change nothing outside story mode
    setTick(1);
    testing::internal::CaptureStderr();
    autoplayHubPlay(player);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("hub goal: PT10"), std::string::npos);
    EXPECT_NE(log.find("hub: waypoint 0 reached"), std::string::npos);
    EXPECT_EQ(autoplayState().hubWaypoint, 1);
    EXPECT_LT(padLog().stickY, 128);  // on toward (-400, -900): away from the eye
    player.frame.position = {-400, 0, -2400};
    autoplayState().hubWaypoint = 2;
    padLog().clearTick();
    testing::internal::CaptureStderr();
    autoplayHubPlay(player);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(autoplayState().hubWaypoint, 3);
    padLog().clearTick();
    autoplayHubPlay(player);  // after the third waypoint nothing is done
    EXPECT_EQ(padLog().stickX, -1);
}

TEST_F(AutoplayGoals, AHandOverTurnsToTheCharacterFirstAndIsNotTriedAgainWithin240Ticks) {
    AutoplayState& s = autoplayState();
    s.story = true;
    game::Chr& player = addPlayer(0, 0);
    addChr(game::Chr::Npc, "C10A", 50, 0);
    putInBag(0, game::fourCc("HT01"), 3);
    putInBag(1, game::fourCc("IS00"), 13);
    testing::internal::CaptureStderr();
    setTick(10);
    EXPECT_TRUE(autoplayGive("C10A", "IS00"));
    EXPECT_EQ(padLog().stickX, 166);  // facing +z: turns toward +x with strength 0.3
    EXPECT_EQ(s.macroState, kMacroIdle);
    player.frame.forward = {1, 0, 0};
    setTick(11);
    autoplayGive("C10A", "IS00");
    EXPECT_EQ(s.macroState, kMacroOpen);
    EXPECT_EQ(s.macroIndex, 1);
    EXPECT_EQ(s.macroRow, 3);
    s.macroState = kMacroIdle;
    setTick(11 + 239);
    autoplayGive("C10A", "IS00");
    EXPECT_EQ(s.macroState, kMacroIdle);
    setTick(11 + 240);
    autoplayGive("C10A", "IS00");
    EXPECT_EQ(s.macroState, kMacroOpen);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("item macro start: give to C10A (try 1) idx 1 context row 3"), std::string::npos) << log;
    EXPECT_NE(log.find("item macro start: give to C10A (try 2) idx 1 context row 3"), std::string::npos) << log;
    EXPECT_FALSE(autoplayGive("C02A", "IS00"));  // not on this floor
    EXPECT_FALSE(autoplayGive("C10A", "IS04"));  // not in the bag
}

TEST_F(AutoplayGoals, AFullBagOnFloor128MakesRoomForIs04First) {
    AutoplayState& s = autoplayState();
    s.story = true;
    s.floor = 128;
    game::Chr& player = addPlayer(0, 0);
    game::Chr& lying = addChr(game::Chr::Item, "IT00", 400, 0);
    game::ItemInstance is04;
    is04.code = game::fourCc("IS04");
    lying.itemLink = &is04;
    for (int32_t i = 0; i < 20; ++i) putInBag(i, game::fourCc("HT01"), i == 4 ? 5 : 3);  // a box at 4
    testing::internal::CaptureStderr();
    EXPECT_TRUE(autoplayStoryGoal(player));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("item macro start: make room for IS04 idx 4 context row 2"),
              std::string::npos);
    s.macroState = kMacroIdle;
    game::itemsInventory().count = 19;  // with room: walk to it
    padLog().clearTick();
    EXPECT_TRUE(autoplayStoryGoal(player));
    EXPECT_EQ(padLog().stickX, 255);
    s.story = false;  // outside story mode floor 128 is a floor like any other
    EXPECT_FALSE(autoplayStoryGoal(player));
    lying.itemLink = nullptr;
}

}  // namespace
}  // namespace zimbrel::tools::test
