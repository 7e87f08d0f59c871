/*
 * Checks which goal the autoplay bot picks on the hub and on story floors, and what it presses or
 * starts to reach it. A test sets the shared bot state, story flags, bag, characters and sometimes
 * the current dungeon, runs a bot decision, then reads the recorded pad input, the item macro
 * state or the text logged to stderr. Much of that state is global, so tables whose rows need a
 * fresh start rerun TearDown and SetUp for each row. Pointers to a test's own dungeon or items are
 * cleared before these go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "autoplay_support.h"
#include "game/floor/dungeon.h"
#include "game/floor/dungeon_harness.h"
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
        // The bag is global and outlives the fixture, so its count and its pointers into items_
        // are dropped here; otherwise the next test would see items whose records are gone.
        bag.count = 0;
        bag.items.fill(nullptr);
        AutoplayTest::TearDown();
    }
    void putInBag(int32_t index, uint32_t code, int32_t category) {
        items_[static_cast<size_t>(index)].code = code;
        items_[static_cast<size_t>(index)].category = category;
        game::Inventory& bag = game::itemsInventory();
        bag.items[static_cast<size_t>(index)] = &items_[static_cast<size_t>(index)];
        // The count grows to cover the highest slot filled and never shrinks: slot 1 after slot 0
        // gives 2, and rewriting slot 4 of a full bag leaves 20. The index must stay within 0 to
        // 19, the size of items_.
        bag.count = std::max(bag.count, index + 1);
    }
    std::array<game::ItemInstance, 20> items_{};
};

TEST_F(AutoplayGoals, OutsideStoryModeTheHubIsWalkedAlongItsWaypoints) {
    autoplayState().floor = 91;
    // The player starts exactly on waypoint 0, so one call both counts it as reached and already
    // steers for the next one, 1500 units toward -z.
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

// The hub goal in story mode: from the story flags, the bag, the characters and items on
// the floor and the floor's PT12 point trigger.
TEST_F(AutoplayGoals, TheHubGoalFollowsTheStory) {
    // Several rows differ in a single condition: flags 14 and 34 with PT12 on the floor lead
    // there, while taking away flag 14 or the trigger, or adding IS01 to the bag, falls back to
    // PT10.
    struct Row {
        const char* what;
        std::vector<uint32_t> flags;
        const char* bag;  // nullptr: empty
        bool c10a, c13b, is00OnTheFloor, pt12;
        int32_t goal;
    };
    // clang-format off
    const Row rows[] = {
        {"give IS00 to C10A",           {},        "IS00", true,  false, false, false, kHubGiveIs00},
        {"given already: idle",         {13},      "IS00", true,  false, false, false, kHubIdle},
        {"pick IS00 after flag 10",     {10},      nullptr, false, false, true, false, kHubPickIs00},
        {"pick IS00 after flag 12",     {12},      nullptr, false, false, true, false, kHubPickIs00},
        {"IS00 after flag 13: idle",    {10, 13},  nullptr, false, false, true, false, kHubIdle},
        {"hit C13B",                    {8},       nullptr, false, true,  false, false, kHubHitC13B},
        {"flag 10 without IS00: idle",  {8, 10},   nullptr, false, true,  false, false, kHubIdle},
        {"flag 8 without C13B",         {8},       nullptr, false, false, false, false, kHubPt10},
        {"to PT12",                     {14, 34},  nullptr, false, false, false, true,  kHubPt12},
        {"IS01 in the bag: PT10",       {14, 34},  "IS01", false, false, false, true,  kHubPt10},
        {"PT12 before flag 14: PT10",   {34},      nullptr, false, false, false, true,  kHubPt10},
        {"no PT12 on the floor: PT10",  {14, 34},  nullptr, false, false, false, false, kHubPt10},
    };
    // clang-format on
    for (const Row& r : rows) {
        // The rows share one test body, so the fixture is restarted for each. They depend on a
        // clean slate: flag 13 left over from the second row would make the third, which expects
        // IS00 to be picked up, idle.
        TearDown();
        SetUp();
        autoplayState().story = true;
        for (uint32_t f : r.flags) game::GameFlags::instance().set(f);
        if (r.bag != nullptr)
            putInBag(0, std::string(r.bag) == "IS00" ? game::fourCc("IS00") : game::fourCc("IS01"), 7);
        if (r.c10a) addChr(game::Chr::Npc, "C10A", 0, 500);
        if (r.c13b) addChr(game::Chr::Npc, "C13B", 0, 700);
        if (r.is00OnTheFloor) {
            // The lying item uses the last record, apart from slot 0, which the bag may use. As
            // the record belongs to the fixture, the link stays valid through TearDown.
            items_[19].code = game::fourCc("IS00");
            addChr(game::Chr::Item, "IS00", 300, 0).itemLink = &items_[19];
        }
        zimbrel::test::DungeonHarness harness;
        const float at[3] = {100.0f, 0.0f, 100.0f};
        harness.dungeon.recordPlacement(game::PlacementKind::Trigger, game::fourCc("PT10"), at, 0.0f, 0);
        if (r.pt12) harness.dungeon.recordPlacement(game::PlacementKind::Trigger, game::fourCc("PT12"), at, 0.0f, 0);
        game::setCurrentDungeon(&harness.dungeon);
        EXPECT_EQ(autoplayHubGoal(), r.goal) << r.what;
        // The harness ends with this pass of the loop, so the global pointer must let go of its
        // dungeon first.
        game::setCurrentDungeon(nullptr);
    }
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
    // The character stands at +x while the player faces +z, so the facing is 0 and this call only
    // turns. It still returns true, as the goal is being worked on. Full deflection is 127 above
    // the centre 128, and 0.3 of it, 38.1, gives the 166 below.
    EXPECT_TRUE(autoplayGive("C10A", "IS00"));
    EXPECT_EQ(padLog().stickX, 166);  // facing +z: turns toward +x with strength 0.3
    EXPECT_EQ(s.macroState, kMacroIdle);
    // The player now looks straight at the character, so the next call can start the macro. IS00
    // lies in slot 1 behind another item, which is why index 1 is expected.
    player.frame.forward = {1, 0, 0};
    setTick(11);
    autoplayGive("C10A", "IS00");
    EXPECT_EQ(s.macroState, kMacroOpen);
    EXPECT_EQ(s.macroIndex, 1);
    EXPECT_EQ(s.macroRow, 3);
    // Set back by hand, as no macro steps run here; left open, the checks below could not tell a
    // new start from the old one. The wait counts from the start at tick 11: tick 250 is 239 later
    // and still refused, 251 is 240 later and accepted.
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
    // The first item of category 0, 1, 2, 5 or 6 makes room; category 3 (and 4) never does.
    for (int32_t category : {0, 1, 2, 5, 6}) {
        s.macroState = kMacroIdle;
        // Slot 4 holds the one item that may go, so index 4 in the log shows that the bag is
        // searched by category and the first slot is not simply taken.
        for (int32_t i = 0; i < 20; ++i) putInBag(i, game::fourCc("HT01"), i == 4 ? category : 3);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(autoplayStoryGoal(player));
        EXPECT_NE(
            testing::internal::GetCapturedStderr().find("item macro start: make room for IS04 idx 4 context row 2"),
            std::string::npos)
            << "category " << category;
    }
    s.macroState = kMacroIdle;
    // Lowering the count is enough to make room, though slot 19 still holds its pointer. The item
    // lies straight along +x, so the stick goes fully right.
    game::itemsInventory().count = 19;  // with room: walk to it
    padLog().clearTick();
    EXPECT_TRUE(autoplayStoryGoal(player));
    EXPECT_EQ(padLog().stickX, 255);
    s.story = false;  // outside story mode floor 128 is a floor like any other
    EXPECT_FALSE(autoplayStoryGoal(player));
    // The record is local to this body and ends before TearDown runs, so the link to it is cut
    // here.
    lying.itemLink = nullptr;
}

// A hub waypoint is reached closer than 60.
TEST_F(AutoplayGoals, HubWaypointReach) {
    // clang-format off
    const struct { float distance; int32_t waypointAfter; } rows[] = {{59.5f, 1}, {60.5f, 0}};
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        autoplayState().floor = 91;
        // The player is moved along x from waypoint 0 at (-600, 600), so the offset is the whole
        // distance: 59.5 advances the index to 1, 60.5 leaves it at 0.
        game::Chr& player = addPlayer(-600 + r.distance, 600);
        setTick(1);
        testing::internal::CaptureStderr();
        autoplayHubPlay(player);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(autoplayState().hubWaypoint, r.waypointAfter) << r.distance;
    }
}

// Handing over: within the two body radii + 70 and facing the character
// (0.9) the hand-over starts; beyond, the bot walks; facing less, it turns.
TEST_F(AutoplayGoals, HandOverReachAndFacing) {
    enum Does { Walks, Turns, Gives };
    // clang-format off
    const struct { float distance, facing; Does does; } rows[] = {
        {114.5f, 1, Gives}, {115.5f, 1, Walks},
        {100, 0.895f, Turns}, {100, 0.905f, Gives},
    };
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        autoplayState().story = true;
        game::Chr& player = addPlayer(0, 0);
        // Radii 20 and 25 plus 70 put the limit at 115, so the rows at 114.5 and 115.5 lie on
        // either side of it.
        player.collider.radius = 20;
        // The player faces +z, so (side, facing) is a unit vector whose dot product with the
        // player's forward is the wanted facing. For 0.895 at distance 100 the character stands at
        // about (44.6, 89.5).
        const float side = std::sqrt(1.0f - r.facing * r.facing);
        game::Chr& npc = addChr(game::Chr::Npc, "C10A", r.distance * side, r.distance * r.facing);
        npc.collider.radius = 25;
        putInBag(0, game::fourCc("IS00"), 13);
        setTick(500);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(autoplayGive("C10A", "IS00"));
        testing::internal::GetCapturedStderr();
        const std::string what = "distance " + std::to_string(r.distance) + " facing " + std::to_string(r.facing);
        EXPECT_EQ(autoplayState().macroState == kMacroOpen, r.does == Gives) << what;
        if (r.does == Walks) {
            EXPECT_EQ(padLog().stickY, 255) << what;
        }
        if (r.does == Turns) {
            EXPECT_GT(padLog().stickX, 128) << what;
            EXPECT_LE(padLog().stickX, 128 + 39) << what;  // strength 0.3
        }
    }
}

// The C13B goal: within the two body radii + 60 and facing it (0.95) a stroke
// every 60 ticks; beyond, walk to it; facing less, turn.
TEST_F(AutoplayGoals, HubHitReachFacingAndRhythm) {
    enum Does { Walks, Turns, Strikes, Waits };
    // clang-format off
    const struct { float distance, facing; uint64_t tick; Does does; } rows[] = {
        {104.5f, 1, 120, Strikes}, {105.5f, 1, 120, Walks},
        {100, 0.945f, 120, Turns}, {100, 0.955f, 120, Strikes},
        {100, 1, 121, Waits},      {100, 1, 180, Strikes},
    };
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        AutoplayState& s = autoplayState();
        s.story = true;
        s.floor = 91;
        game::GameFlags::instance().set(8);  // the hit goal: flag 8 with 10, 12 and 14 clear
        game::Chr& player = addPlayer(0, 0);
        // Here the limit is 20 + 25 + 60 = 105, tighter than for a hand-over, and so is the
        // facing: 0.945 still turns although it would pass the 0.9 there.
        player.collider.radius = 20;
        const float side = std::sqrt(1.0f - r.facing * r.facing);
        game::Chr& npc = addChr(game::Chr::Npc, "C13B", r.distance * side, r.distance * r.facing);
        npc.collider.radius = 25;
        // ASSERT rather than EXPECT: with another goal chosen, the stick and button checks below
        // would measure some other behaviour.
        ASSERT_EQ(autoplayHubGoal(), kHubHitC13B);
        setTick(r.tick);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        autoplayHubPlay(player);
        testing::internal::GetCapturedStderr();
        const std::string what = "distance " + std::to_string(r.distance) + " facing " + std::to_string(r.facing) +
                                 " tick " + std::to_string(r.tick);
        EXPECT_EQ(padLog().lastButtons == kBotSquare, r.does == Strikes) << what;
        switch (r.does) {
            case Walks: EXPECT_EQ(padLog().stickY, 255) << what; break;
            case Turns:
                EXPECT_GT(padLog().stickX, 128) << what;
                EXPECT_LE(padLog().stickX, 128 + 39) << what;
                break;
            case Strikes:
            // Striking and waiting both leave the stick at -1, its cleared value; the button check
            // above tells them apart.
            case Waits: EXPECT_EQ(padLog().stickX, -1) << what; break;
        }
    }
}

// On floor 115 the bot waits within 50 of the spot 170 in front of C02A.
// On floor 120 (flag 35 set, flag 24 clear) the bot heads for the zone of the first placed
// room built from room map 30: (column x 1600 + 1100, row x 1600 + 1600).
TEST_F(AutoplayGoals, Floor120HeadsForTheZoneOfThePlacedMap30Room) {
    AutoplayState& s = autoplayState();
    s.story = true;
    s.floor = 120;
    game::GameFlags::instance().set(35);
    auto harness = std::make_unique<zimbrel::test::DungeonHarness>(120);
    game::Dungeon* dungeon = &harness->dungeon;
    dungeon->roomCount = 3;
    // Room 0 is the one to be found: column 2 gives 2 x 1600 + 1100 = 4300 and row 1 gives 1600 +
    // 1600 = 3200, the zone in the log. Room 2 would also qualify but comes later.
    dungeon->rooms[0].id = 30;
    dungeon->rooms[0].state = game::kRoomPlaced;
    dungeon->rooms[0].column = 2;
    dungeon->rooms[0].row = 1;
    dungeon->rooms[1].id = 30;  // not part of the layout
    dungeon->rooms[2].id = 30;  // a later one
    dungeon->rooms[2].state = game::kRoomPlaced;
    game::Dungeon* before = game::currentDungeon();
    game::setCurrentDungeon(dungeon);
    game::Chr& player = addPlayer(0, 0);
    setTick(300);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(autoplayStoryGoal(player));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("story: C22B zone (4300 3200), player (0 0)"),
              std::string::npos);
    // With rooms 0 and 2 changed, room 1 still has id 30 but is not placed, so it must not count
    // and the goal no longer applies.
    dungeon->rooms[0].id = 31;
    dungeon->rooms[2].id = 12;
    setTick(600);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(autoplayStoryGoal(player));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("story: floor 120 has no map-30 room"), std::string::npos);
    game::setCurrentDungeon(before);
}

TEST_F(AutoplayGoals, TalkSpotInFrontOfC02A) {
    // The spot lies 170 units along C02A's forward axis; flag 34 alone (without IS01 in the
    // bag) hands nothing over.
    // clang-format off
    // With IS01 in the bag, flag 34 set and flag 17 clear, the bot walks to C02A to hand it over.
    const struct { float forwardX, forwardZ, offset; bool waits, flag34, is01, flag17; } rows[] = {
        {0.0f, -1.0f, 49.5f, true, false, false, false}, {0.0f, -1.0f, 50.5f, false, false, false, false},
        {0.6f, -0.8f, 0.0f, true, false, false, false},  {0.0f, -1.0f, 0.0f, true, true, false, false},
        {0.0f, -1.0f, 0.0f, false, true, true, false},   {0.0f, -1.0f, 0.0f, true, true, true, true}};
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        AutoplayState& s = autoplayState();
        s.story = true;
        s.floor = 115;
        if (r.flag34) game::GameFlags::instance().set(34);
        if (r.flag17) game::GameFlags::instance().set(17);
        if (r.is01) putInBag(0, game::fourCc("IS01"), 7);
        game::Chr& npc = addChr(game::Chr::Npc, "C02A", 0, 1000);
        npc.frame.forward = {r.forwardX, 0.0f, r.forwardZ};
        // Puts the player r.offset beyond the spot along -z. With forward (0, -1) the spot is (0,
        // 830), so 49.5 gives z 780.5 and the bot still waits; with (0.6, -0.8) the spot is (102,
        // 864).
        game::Chr& player = addPlayer(170 * r.forwardX, 1000 + 170 * r.forwardZ - r.offset);
        setTick(7);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        // Waiting on the spot counts as a goal too, so true is expected in each row; the untouched
        // stick is what tells waiting from walking.
        EXPECT_TRUE(autoplayStoryGoal(player));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(padLog().stickY == -1, r.waits) << r.offset;
    }
}

// Once flag 6, 16 or 8 is set the talk on floor 115 is over: no goal there.
TEST_F(AutoplayGoals, Floor115TalkEndsWithFlag6Or16Or8) {
    // clang-format off
    const struct { uint32_t flag; bool applies; } rows[] = {
        {6, false}, {16, false}, {8, false}, {7, true}, {9, true},
    };
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        autoplayState().story = true;
        autoplayState().floor = 115;
        game::GameFlags::instance().set(r.flag);
        addChr(game::Chr::Npc, "C02A", 0, 1000);
        game::Chr& player = addPlayer(0, 0);
        setTick(7);
        // Flags 7 and 9 border on the ending flags 6 and 8 and must not end the talk, so a test of
        // the wrong neighbour would show up.
        EXPECT_EQ(autoplayStoryGoal(player), r.applies) << "flag " << r.flag;
    }
}

// With IS04 in the bag the bot hands it to C03A, only on floor 128, with flag
// 36 set and flag 25 clear.
TEST_F(AutoplayGoals, Is04GoesToC03AOnFloor128) {
    // clang-format off
    const struct { int32_t floor; std::vector<uint32_t> flags; bool gives; } rows[] = {
        {128, {36}, true}, {120, {36}, false}, {129, {36}, false},
        {128, {}, false}, {128, {37}, false}, {128, {36, 25}, false}, {128, {36, 26}, true},
    };
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        autoplayState().story = true;
        autoplayState().floor = r.floor;
        for (uint32_t f : r.flags) game::GameFlags::instance().set(f);
        putInBag(0, game::fourCc("IS04"), 13);
        // C03A stands 500 units straight along +z, out of hand-over reach, so an accepted goal
        // shows as a walk with the stick fully down and not yet as a macro.
        addChr(game::Chr::Npc, "C03A", 0, 500);
        game::Chr& player = addPlayer(0, 0);
        setTick(7);
        padLog().clearTick();
        EXPECT_EQ(autoplayStoryGoal(player), r.gives) << "floor " << r.floor << " flags " << r.flags.size();
        EXPECT_EQ(padLog().stickY == 255, r.gives) << "walks to C03A on floor " << r.floor;
    }
}

// On the way to PT12 the bot logs where it heads every 300 ticks.
TEST_F(AutoplayGoals, TheWalkToPt12IsLoggedEvery300Ticks) {
    autoplayState().story = true;
    autoplayState().floor = 91;
    game::GameFlags::instance().set(14);
    game::GameFlags::instance().set(34);
    zimbrel::test::DungeonHarness harness;
    const float at[3] = {300.0f, 0.0f, 2500.0f};
    harness.dungeon.recordPlacement(game::PlacementKind::Trigger, game::fourCc("PT12"), at, 0.0f, 0);
    game::setCurrentDungeon(&harness.dungeon);
    game::Chr& player = addPlayer(300, 100);
    // clang-format off
    const struct { uint64_t tick; bool logs; } rows[] = {{300, true}, {301, false}, {600, true}};
    // clang-format on
    for (const auto& r : rows) {
        // No restart between these rows: nothing here moves the player, so the position in the log
        // stays (300 100) and just the tick decides whether the line appears. The walk itself goes
        // on at each tick, logged or not.
        setTick(r.tick);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        autoplayHubPlay(player);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("hub: to PT12 (300 2500), player (300 100)") != std::string::npos, r.logs)
            << r.tick << ": " << log;
        EXPECT_EQ(padLog().stickY, 255) << r.tick;
    }
    game::setCurrentDungeon(nullptr);
}

}  // namespace
}  // namespace zimbrel::tools::test
