// Developer actions on a floor of the test world: spawns, actions, equipment
// and the trail log at counted ticks, read back from the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/chr/chr_test_world.h"
#include "game/chr/head_turn.h"
#include "game/combat/chr_act_load.h"
#include "game/items/items.h"
#include "game/world/dev_actions.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"

namespace zimbrel::test {
namespace {

using game::Chr;

class DevActions : public ::testing::Test {
protected:
    void SetUp() override {
        // E01A gets a second action besides WAIT so that a test can ask for one by name and see it
        // start.
        world.files("E01A", actFile({actAction("WAIT", {}), actAction("MV01_01A", {})}));
        world.files("C03A", actFile({actAction("WAIT", {})}));
    }
    // The developer actions' log lines of n ticks.
    std::vector<std::string> ticks(int n) {
        ::testing::internal::CaptureStderr();
        // The actions report on stderr, so the ticks run inside a capture and the text is then cut
        // into lines. Other output of the same ticks is dropped: a line is kept when it starts
        // with "--" or "trail-log".
        for (int i = 0; i < n; ++i) game::devActionTick();
        std::vector<std::string> lines;
        std::string all = ::testing::internal::GetCapturedStderr();
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\n', at);
            const std::string line = all.substr(at, end - at);
            if (line.rfind("--", 0) == 0 || line.rfind("trail-log", 0) == 0) lines.push_back(line);
            // A last line without a newline gives npos; substr has then taken the rest of the
            // text, and the position is set to the end so that the loop stops.
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }

    ChrWorld world;
};

TEST_F(DevActions, SpawnsAtTheirTickAndRefusesBeyondTheListLimit) {
    game::DevActionOrders orders;
    // The fields are name, x, y, z and tick. The lower-case short name "e01" is accepted as it
    // stands and comes back unchanged in the log line, while ZZ9Z has no files in this world and
    // is refused.
    orders.spawns.push_back({"e01", 10, 0, 20, 2});
    orders.spawns.push_back({"ZZ9Z", 0, 0, 0, 2});
    orders.spawns.push_back({"E01A", 0, 0, 0, 0});  // tick 0 never comes
    game::devActionsSet(orders);
    // Both orders are for tick 2, so the first tick is silent and the second carries them out in
    // the order they were given.
    EXPECT_TRUE(ticks(1).empty());
    EXPECT_EQ(ticks(1), (std::vector<std::string>{"--spawn-at: e01 spawned", "--spawn-at: ZZ9Z refused"}));
    ASSERT_EQ(game::characterList().live.size(), 1u);
    const Chr* chr = game::characterList().live[0];
    EXPECT_EQ(chr->modelFlags, 0x40000011u);
    EXPECT_FLOAT_EQ(chr->frame.position.z, 20.0f);
    EXPECT_FLOAT_EQ(chr->previousPosition.x, 10.0f);

    // A full list refuses; the next floor counts from 1 again.
    for (int i = 0; i < 31; ++i) game::characterList().spawnNamed("E01A", true);
    // The one character already live and the 31 new ones make 32, which leaves no room for e01.
    // The new floor number restarts the count, so the orders set once above fire again on the
    // second tick from here.
    game::gameRuntime().currentFloor += 1;
    EXPECT_TRUE(ticks(1).empty());
    EXPECT_EQ(ticks(1).front(), "--spawn-at: e01 refused");
    // So does the same floor loaded again.
    game::gameRuntime().floorGeneration += 1;
    // The floor number is the same as before; the changed generation alone restarts the count.
    EXPECT_TRUE(ticks(1).empty());
    EXPECT_EQ(ticks(1), (std::vector<std::string>{"--spawn-at: e01 refused", "--spawn-at: ZZ9Z refused"}));
}

TEST_F(DevActions, ActStartsOnTheFirstMatchingCharacterOnly) {
    Chr* first = game::characterList().spawnNamed("E01A", true);
    Chr* second = game::characterList().spawnNamed("E01A", true);
    // Both characters have their actions loaded, so the second one staying idle can only come from
    // the search stopping at the first match.
    ASSERT_TRUE(game::chrLoadAct(*first) && game::chrLoadAct(*second));
    game::DevActionOrders orders;
    orders.acts.push_back({"E01A", "MV01_01A", 1});
    orders.acts.push_back({"E01A", "NOPE", 1});
    orders.acts.push_back({"C99A", "WAIT", 1});
    game::devActionsSet(orders);
    // A missing action on a live character is reported as not found, but C99A, which matches no
    // live character, leaves no line at all.
    EXPECT_EQ(ticks(1), (std::vector<std::string>{"--act-at: E01A MV01_01A started", "--act-at: E01A NOPE not found"}));
    EXPECT_STREQ(first->runner.currentName(), "MV01_01A");
    EXPECT_EQ(second->runner.currentName(), nullptr);
}

TEST_F(DevActions, EquipsUnequippedSwordsCoatsAndWings) {
    // Bag slots 0 to 19 are looked at; categories 0, 1 and 2 (sword, coat, wing) only.
    std::vector<game::ItemInstance> bag(21);
    // Slots start in category 7, outside the three that are equipped, so a slot takes part only
    // where a line below gives it another category.
    std::vector<int> categories(21, 7);
    std::vector<bool> equipped(21, false);
    // A code holds its four letters lowest byte first: 0x53 'S', 0x44 'D', 0x30 '0', 0x31 '1'.
    bag[0].code = 0x31304453;  // "SD01"
    categories[0] = 0;
    bag[1].code = 0x31305443;  // "CT01"
    categories[1] = 1;
    bag[2].code = 0x31304C4D;  // another category
    bag[3].code = 0x32304453;  // equipped already
    categories[3] = 0;
    equipped[3] = true;
    bag[4].code = 0x31304757;  // "WG01"
    categories[4] = 2;
    bag[5].code = 0x31305341;  // category 3
    categories[5] = 3;
    bag[19].code = 0x39314453;  // "SD19": the last slot looked at
    categories[19] = 0;
    bag[20].code = 0x30324453;  // "SD20": beyond
    categories[20] = 0;
    game::ChrItemHooks& h = game::chrItemHooks();
    h.bagCount = [&] { return static_cast<int>(bag.size()); };
    h.bagItem = [&](int i) { return &bag[static_cast<size_t>(i)]; };
    // The category is looked up by the item's place in the bag, found by pointer subtraction, so
    // the hook works only for pointers that bagItem handed out.
    h.category = [&](const game::ItemInstance* item) { return categories[static_cast<size_t>(item - bag.data())]; };
    h.bagEquipped = [&](int i) { return static_cast<bool>(equipped[static_cast<size_t>(i)]); };
    // Slot 0 alone accepts. The refusals logged for slots 1, 4 and 19 show that a refused item
    // does not end the walk through the bag.
    h.bagEquip = [&](int i) { return i == 0; };
    game::DevActionOrders orders;
    orders.equipTick = 2;
    game::devActionsSet(orders);
    EXPECT_TRUE(ticks(1).empty());
    EXPECT_EQ(ticks(1),
              (std::vector<std::string>{"--equip-at: slot 0 (SD01) equipped", "--equip-at: slot 1 (CT01) refused",
                                        "--equip-at: slot 4 (WG01) refused", "--equip-at: slot 19 (SD19) refused"}));
}

TEST_F(DevActions, TrailLogListsNonPlayerCharactersEveryNTicks) {
    Chr* npc = game::characterList().spawnNamed("C03A", true);
    npc->kind = Chr::Npc;
    npc->frame.position = {1, 2, 3};
    game::DevActionOrders orders;
    orders.trailLogPeriod = 2;
    game::devActionsSet(orders);
    const std::vector<std::string> lines = ticks(4);
    // With a period of 2, four ticks log at ticks 2 and 4, and each time write one summary line
    // and one line for the single character: 2 x 2 = 4.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("trail-log t=2 trails=0", 0), 0u);
    EXPECT_EQ(lines[1], "trail-log t=2 npc C03A act=- pos=(1,2,3)");
    EXPECT_EQ(lines[3], "trail-log t=4 npc C03A act=- pos=(1,2,3)");
    orders.trailLogPeriod = 1;  // every tick
    game::devActionsSet(orders);
    EXPECT_EQ(ticks(1).size(), 2u);
}

TEST_F(DevActions, WithoutOrdersTheCounterStands) {
    game::devActionsSet({});
    EXPECT_TRUE(ticks(3).empty());
    // Ticks are counted only while there are orders, so three ticks leave the count at 0.
    EXPECT_EQ(game::devActionState().tick, 0);
}

}  // namespace
}  // namespace zimbrel::test
