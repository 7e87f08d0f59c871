#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autoplay_support.h"
#include "data/asset_paths.h"
#include "game/floor/dungeon.h"
#include "game/hud/game_ui.h"
#include "game/items/inventory.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "tools/autoplay_floor.h"

namespace zimbrel::tools::test {
namespace {

class AutoplayFloor : public AutoplayTest {
protected:
    void SetUp() override {
        AutoplayTest::SetUp();
        autoplayState().floor = 105;
        autoplayState().nextItemCheck = 1'000'000;  // no item checks unless a test asks
    }
    void TearDown() override {
        game::Inventory& bag = game::itemsInventory();
        bag.count = 0;
        bag.items.fill(nullptr);
        bag.equipment.fill(nullptr);
        AutoplayTest::TearDown();
    }
    // A bag of n items of the category (the item records live in the fixture).
    void fillBag(int32_t n, int32_t category) {
        game::Inventory& bag = game::itemsInventory();
        for (int32_t i = 0; i < n; ++i) {
            items_[static_cast<size_t>(i)].category = category;
            items_[static_cast<size_t>(i)].code = 0x31305448u;  // "HT01"
            bag.items[static_cast<size_t>(i)] = &items_[static_cast<size_t>(i)];
        }
        bag.count = n;
    }
    std::string play(game::Chr& player, uint64_t at) {
        setTick(at);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        autoplayFloorPlay(player);
        return testing::internal::GetCapturedStderr();
    }

    std::array<game::ItemInstance, 20> items_{};
};

TEST_F(AutoplayFloor, AFightLocksOnAndItsStrokesReplaceTheLockOn) {
    game::Chr& player = addPlayer(0, 0);
    game::Chr& foe = addChr(game::Chr::Enemy, "E01A", 200, 0);
    play(player, 20);  // a multiple of 10 beyond 130 units: a stroke, replacing that tick's L2
    EXPECT_EQ(padLog().buttons, (std::vector<uint32_t>{kBotL2, kBotSquare}));
    EXPECT_EQ(padLog().stickX, 255);
    EXPECT_EQ(autoplayState().combatTarget.get(), &foe);
    padLog().buttons.clear();
    play(player, 21);
    EXPECT_EQ(padLog().buttons, (std::vector<uint32_t>{kBotL2}));
    foe.frame.position.x = 100;  // close: strokes every 9 ticks, small turns at 4 and 5
    play(player, 27);
    EXPECT_EQ(padLog().lastButtons, kBotSquare);
    EXPECT_EQ(padLog().stickX, -1);
    play(player, 31);
    EXPECT_EQ(padLog().stickX, 128 + 51);
    foe.frame.position.y = 200;  // out of reach in height: no fight
    padLog().buttons.clear();
    play(player, 32);
    EXPECT_TRUE(padLog().buttons.empty());
    EXPECT_EQ(autoplayState().combatTarget.get(), nullptr);
}

// The bot fights an enemy closer than 320 across and within 180 of its
// height; beyond 130 it strokes on multiples of 10, within 130 on multiples
// of 9.
TEST_F(AutoplayFloor, FightReachAndStrokeRhythmAtTheirEdges) {
    // clang-format off
    const struct { float distance; float height; uint64_t tick; bool fights; bool strokes; } rows[] = {
        {319.5f, 0, 21, true, false},   {320.5f, 0, 21, false, false},
        {200, 179.5f, 21, true, false}, {200, 180.5f, 21, false, false}, {200, -180.5f, 21, false, false},
        {130.5f, 0, 20, true, true},    {129.5f, 0, 20, true, false},
        {129.5f, 0, 27, true, true},    {130.5f, 0, 27, true, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        TearDown();
        SetUp();
        game::Chr& player = addPlayer(0, 0);
        game::Chr& foe = addChr(game::Chr::Enemy, "E01A", row.distance, 0);
        foe.frame.position.y = row.height;
        padLog().buttons.clear();
        play(player, row.tick);
        const std::string what =
            std::to_string(row.distance) + " " + std::to_string(row.height) + " tick " + std::to_string(row.tick);
        EXPECT_EQ(autoplayState().combatTarget.get() == &foe, row.fights) << what;
        const bool stroked =
            std::find(padLog().buttons.begin(), padLog().buttons.end(), kBotSquare) != padLog().buttons.end();
        EXPECT_EQ(stroked, row.strokes) << what;
    }
}

TEST_F(AutoplayFloor, AFoeThatLosesNoHpFor900TicksIsIgnored) {
    game::Chr& player = addPlayer(0, 0);
    game::Chr& foe = addChr(game::Chr::Enemy, "E01A", 200, 0);
    play(player, 100);
    foe.status.hp -= 1;  // a hit restarts the patience
    play(player, 500);
    EXPECT_EQ(autoplayState().combatLastDrop, 500);
    play(player, 1400);
    const std::string log = play(player, 1401);
    EXPECT_NE(log.find("combat: give up on E01A hp 49"), std::string::npos) << log;
    EXPECT_EQ(autoplayState().ignored.at(foe.id), 1401 + 1800);
}

TEST_F(AutoplayFloor, ItemsArePickedUpOnlyWithRoomInTheBag) {
    setGrid({"......", "......"});
    game::Chr& player = addPlayer(centre(0), centre(0));
    game::Chr& item = addChr(game::Chr::Item, "IT00", centre(5), centre(1));
    game::ItemInstance lying;
    item.itemLink = &lying;
    fillBag(20, 3);
    play(player, 5);
    EXPECT_EQ(autoplayState().itemTarget.get(), nullptr);
    game::itemsInventory().count = 19;
    play(player, 6);
    EXPECT_EQ(autoplayState().itemTarget.get(), &item);
    EXPECT_EQ(padLog().stickX, 255);  // toward the first waypoint along the top row
    const std::string log = play(player, 6 + 451);
    EXPECT_NE(log.find("item: give up on IT00"), std::string::npos);
    EXPECT_TRUE(autoplayIsIgnored(item));
    item.itemLink = nullptr;
}

TEST_F(AutoplayFloor, EatingAndEquippingChoices) {
    game::Chr& player = addPlayer(0, 0);
    player.status.vt = 10;
    player.status.maxVt = 100;
    fillBag(2, 4);
    struct Case {
        int32_t phase, floor;
        int32_t index;
        const char* label;
    };
    // clang-format off
    const Case cases[] = {
        {kPhaseRun1,    103, 0,  "eat (VT low)"},
        {kPhaseRun1,    104, -1, ""},               // the first run never eats from floor 104 on
        {kPhaseDescent, 120, 0,  "eat (VT low)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        autoplayState().phase = c.phase;
        autoplayState().floor = c.floor;
        std::string label;
        EXPECT_EQ(autoplayPickItemAction(label), c.index) << c.floor;
        EXPECT_EQ(label, c.label);
    }
    player.status.vt = 100;
    player.status.hp = 30;  // HP low, unless HP is kept
    std::string label;
    EXPECT_EQ(autoplayPickItemAction(label), 0);
    EXPECT_EQ(label, "eat (HP low)");
    autoplayState().keepHp = true;
    EXPECT_EQ(autoplayPickItemAction(label), -1);
}

TEST_F(AutoplayFloor, TheItemMacroPagesMovesUsesAndCloses) {
    addPlayer(0, 0);
    fillBag(16, 3);
    game::ItemMenu& menu = game::itemsMenu();
    testing::internal::CaptureStderr();
    setTick(100);
    autoplayStartItemMacro(15, 1, "eat (VT low)");
    struct Step {
        int32_t open, actions, faded, page, cursor, row;
        uint32_t press;  // 0: none this step
    };
    // clang-format off
    const Step steps[] = {
        {0, 0, 0, 0, 0,  0, kBotTriangle},  // open the menu
        {1, 0, 1, 0, 0,  0, 0},             // settled: to the cursor state
        {1, 0, 1, 0, 0,  0, kBotRight},     // index 15 lies a page on
        {1, 0, 1, 1, 10, 0, kBotDown},
        {1, 0, 1, 1, 15, 0, 0},             // on the item: to the action list
        {1, 0, 1, 1, 15, 0, kBotCross},
        {1, 1, 1, 1, 15, 0, 0},
        {1, 1, 1, 1, 15, 0, kBotDown},      // row 0 -> the context row 1
        {1, 1, 1, 1, 15, 1, kBotCross},     // used
        {1, 0, 1, 1, 15, 1, kBotTriangle},  // close
        {0, 0, 0, 1, 15, 1, 0},
    };
    // clang-format on
    uint64_t tick = 100;
    for (const Step& s : steps) {
        tick += 6;
        menu.open = s.open;
        menu.actionMenuOpen = s.actions;
        menu.fade = s.faded != 0 ? 64 : 0;
        menu.listPage[0] = s.page;
        menu.cursor[0] = s.cursor;
        menu.actionCursor = s.row;
        setTick(tick);
        padLog().clearTick();
        autoplayItemMacroStep();
        EXPECT_EQ(padLog().lastButtons, s.press) << "at tick " << tick;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("item macro start: eat (VT low) idx 15 context row 1"), std::string::npos);
    EXPECT_NE(log.find("item use: eat (VT low) idx 15 id HT01 cls 3"), std::string::npos) << log;
    EXPECT_EQ(autoplayState().macroState, kMacroIdle);
    EXPECT_EQ(autoplayState().itemUses, 1);
    EXPECT_EQ(autoplayState().nextItemCheck, static_cast<int64_t>(tick) + 30);
    menu = game::ItemMenu{};
}

TEST_F(AutoplayFloor, AMacroThatDoesNotFinishIsClosedAndTheNextCheckWaits) {
    addPlayer(0, 0);
    fillBag(1, 3);
    setTick(0);
    testing::internal::CaptureStderr();
    autoplayStartItemMacro(0, 0, "x");
    game::itemsMenu().open = 1;  // never settles
    setTick(401);
    padLog().clearTick();
    autoplayItemMacroStep();
    EXPECT_EQ(padLog().lastButtons, kBotTriangle);
    game::itemsMenu().open = 0;
    setTick(402);
    autoplayItemMacroStep();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("item macro abort (timeout) idx 0"), std::string::npos);
    EXPECT_EQ(autoplayState().macroState, kMacroIdle);
    EXPECT_EQ(autoplayState().nextItemCheck, 1002);
}

// A floor of one room of 2 x 1 blocks at the origin, for the exit, hole and arena rules.
class AutoplayFloorLayout : public AutoplayFloor {
protected:
    void SetUp() override {
        AutoplayFloor::SetUp();
        game::DungeonRoom& room = dungeon_.rooms[0];
        room.state = game::kRoomPlaced;
        room.widthBlocks = 2;
        room.heightBlocks = 1;
        room.cells.assign(128, 0x1000u);
        dungeon_.roomCount = 1;
        dungeon_.gridWidth = 16;
        dungeon_.gridHeight = 8;
        game::setCurrentDungeon(&dungeon_);
    }
    void TearDown() override {
        game::setCurrentDungeon(nullptr);
        AutoplayFloor::TearDown();
    }
    void onFloor(int32_t floor) {
        dungeon_.floor = floor;
        game::gameRuntime().currentFloor = floor;
        autoplayState().floor = floor;
    }

    data::AssetRoot assets_{""};
    uint32_t random_ = 0;
    game::Dungeon dungeon_{assets_, &random_};
};

TEST_F(AutoplayFloorLayout, TheExitIsTheLastPointTriggerAndIsWalkedToAlongThePath) {
    onFloor(105);
    game::Placement trigger;
    trigger.kind = game::PlacementKind::Trigger;
    trigger.position = {100.0f, 0.0f, 1500.0f};
    dungeon_.placements.push_back(trigger);
    trigger.position = {2900.0f, 0.0f, 100.0f};
    dungeon_.placements.push_back(trigger);
    game::Chr& player = addPlayer(100, 100);
    const std::string log = play(player, 150);
    EXPECT_EQ(padLog().stickX, 255);  // toward the last trigger along the row
    EXPECT_EQ(padLog().stickY, 128);
    EXPECT_NE(log.find("exit (2900 100) path len 14 next (300 100) still 0 strike 0 side 0 state 0 act - ctl 0 "
                       "cam fwd (0.00 0.00 1.00)"),
              std::string::npos)
        << log;
}

TEST_F(AutoplayFloorLayout, HoleFloorsCrossTheWalkwayRoomTowardMinusZ) {
    onFloor(139);
    dungeon_.rooms[0].id = 32;
    dungeon_.gridWidth = 1100;  // no grid: walks go straight
    game::Chr& player = addPlayer(100 + 1200, 100 + 500);
    uint32_t word = 0x1000;  // a room cell of room 0
    player.cell = &word;
    play(player, 1);
    EXPECT_EQ(padLog().stickX, 128);
    EXPECT_EQ(padLog().stickY, 1);
    player.frame.position.x = 100 + 500;  // off the walkway: to its start
    play(player, 2);
    EXPECT_EQ(padLog().stickX, 239);
    EXPECT_EQ(padLog().stickY, 255);
    player.cell = nullptr;
}

TEST_F(AutoplayFloorLayout, TheArenaWalksToAWarpPadUntilItsGuardiansAreGone) {
    onFloor(140);
    game::Chr& player = addPlayer(100, 100);
    game::Chr& guardian = addChr(game::Chr::WorldObject, "O01Q", 3000, 1500);
    addChr(game::Chr::WorldObject, "O8AA", 100, 1500);
    std::string log = play(player, 150);
    EXPECT_NE(log.find("arena: walking to warp pad O8AA"), std::string::npos) << log;
    EXPECT_EQ(padLog().stickY, 255);
    guardian.flags |= game::Chr::kFlagRemoved;  // gone, though the list keeps it until the next purge
    log = play(player, 450);
    EXPECT_NE(log.find("arena cleared: walking to the stage PT00 at (900 1100)"), std::string::npos) << log;
    onFloor(141);
    log = play(player, 750);
    EXPECT_NE(log.find("arena: walking to warp pad O8AA"), std::string::npos) << log;
}

}  // namespace
}  // namespace zimbrel::tools::test
