#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    foe.status.hp = 1;                                       // the last point of HP still fights
    addChr(game::Chr::Npc, "C10A", 0, 150);                  // nearer, but no enemy
    addChr(game::Chr::Enemy, "E02A", 100, 0).status.hp = 0;  // nearer, but dead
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
    // A bag of one item is looked through too.
    player.status.vt = 10;
    fillBag(1, 3);
    EXPECT_EQ(autoplayPickItemAction(label), 0);
    EXPECT_EQ(label, "eat (VT low)");
    // A better sword first in the bag is put on.
    player.status.vt = 100;
    fillBag(1, 0);
    EXPECT_EQ(autoplayPickItemAction(label), 0);
    EXPECT_EQ(label, "equip sword");
    // On the angel floor outside story mode the first rifle of the bag is equipped.
    fillBag(2, 0);
    items_[1].category = 12;
    autoplayState().floor = 99;
    EXPECT_EQ(autoplayPickItemAction(label), 1);
    EXPECT_EQ(label, "equip rifle");
    fillBag(1, 12);  // a rifle first in the bag
    EXPECT_EQ(autoplayPickItemAction(label), 0);
    EXPECT_EQ(label, "equip rifle");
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
    // A player on the floor in the middle of the walkway room (room 0, built
    // from room map 32), its cell word the given one; walks go straight.
    game::Chr& onWalkway(int32_t floor, uint32_t& word) {
        onFloor(floor);
        dungeon_.rooms[0].id = 32;
        dungeon_.gridWidth = 1100;  // no grid
        game::Chr& player = addPlayer(100 + 1200, 100 + 500);
        word = 0x1000;  // a room cell of room 0
        player.cell = &word;
        return player;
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
    uint32_t word = 0;
    game::Chr& player = onWalkway(139, word);
    play(player, 1);
    EXPECT_EQ(padLog().stickX, 128);
    EXPECT_EQ(padLog().stickY, 1);
    player.frame.position.x = 100 + 500;  // off the walkway: to its start
    play(player, 2);
    EXPECT_EQ(padLog().stickX, 239);
    EXPECT_EQ(padLog().stickY, 255);
    player.cell = nullptr;
}

// Floors 139, 216, 222 and 230 have holes: the bot crosses the walkway room
// toward -z; another floor without an exit or a warp pad stands still.
TEST_F(AutoplayFloorLayout, EachHoleFloorCrossesItsWalkway) {
    // clang-format off
    const struct { int32_t floor; int32_t stickY; } rows[] = {
        {139, 1}, {216, 1}, {222, 1}, {230, 1}, {138, -1}, {217, -1}, {223, -1}, {231, -1},
    };
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        uint32_t word = 0;
        game::Chr& player = onWalkway(r.floor, word);
        play(player, 1);
        EXPECT_EQ(padLog().stickY, r.stickY) << "floor " << r.floor;
        player.cell = nullptr;
    }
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
    game::currentDungeon()->rooms[0].column = 1;  // the stage lies by the first room's place in the grid
    game::currentDungeon()->rooms[0].row = 2;
    log = play(player, 750);
    EXPECT_NE(log.find("arena cleared: walking to the stage PT00 at (2500 4300)"), std::string::npos) << log;
    onFloor(141);
    log = play(player, 750);
    EXPECT_NE(log.find("arena: walking to warp pad O8AA"), std::string::npos) << log;
}

// Eating: VT x 2 below the maximum, or (unless HP is kept) HP x 3 below it;
// only food of categories 3, 4 and 10; never in the first run from floor 104.
TEST_F(AutoplayFloor, EatingWhenVtOrHpRunsLow) {
    struct Row {
        int32_t vt, maxVt, hp, maxHp;
        bool keepHp;
        int32_t category, phase, floor;
        int32_t index;
        const char* label;
    };
    // clang-format off
    const Row rows[] = {
        {49, 100, 100, 100, false, 3, kPhaseDescent, 105, 0,  "eat (VT low)"},
        {50, 100, 100, 100, false, 3, kPhaseDescent, 105, -1, ""},
        {50, 101, 100, 100, false, 3, kPhaseDescent, 105, 0,  "eat (VT low)"},
        {100, 100, 33, 100, false, 4, kPhaseDescent, 105, 0,  "eat (HP low)"},
        {100, 100, 34, 100, false, 4, kPhaseDescent, 105, -1, ""},
        {100, 100, 33, 99,  false, 4, kPhaseDescent, 105, -1, ""},
        {100, 100, 33, 100, true,  4, kPhaseDescent, 105, -1, ""},
        {49, 100, 33, 100,  true,  4, kPhaseDescent, 105, 0,  "eat (VT low)"},
        {49, 100, 33, 100,  false, 4, kPhaseDescent, 105, 0,  "eat (VT low)"},
        {49, 100, 100, 100, false, 10, kPhaseDescent, 105, 0, "eat (VT low)"},
        {49, 100, 100, 100, false, 2,  kPhaseDescent, 105, -1, ""},
        {49, 100, 100, 100, false, 5,  kPhaseDescent, 105, -1, ""},
        {49, 100, 100, 100, false, 9,  kPhaseDescent, 105, -1, ""},
        {49, 100, 100, 100, false, 11, kPhaseDescent, 105, -1, ""},
        {49, 100, 100, 100, false, 3, kPhaseRun1, 103, 0,  "eat (VT low)"},
        {49, 100, 100, 100, false, 3, kPhaseRun1, 104, -1, ""},
        {49, 100, 100, 100, false, 3, kPhaseRun1, 99,  0,  "eat (VT low)"},
        {49, 100, 100, 100, false, 3, kPhaseDescent, 104, 0, "eat (VT low)"},
        {49, 100, 100, 100, false, 3, kPhaseDead, 130, 0,  "eat (VT low)"},
    };
    // clang-format on
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        game::Chr& player = addPlayer(0, 0);
        player.status.vt = r.vt;
        player.status.maxVt = r.maxVt;
        player.status.hp = r.hp;
        player.status.maxHp = r.maxHp;
        autoplayState().keepHp = r.keepHp;
        autoplayState().phase = r.phase;
        autoplayState().floor = r.floor;
        fillBag(1, r.category);
        std::string label;
        const std::string what = "vt " + std::to_string(r.vt) + "/" + std::to_string(r.maxVt) + " hp " +
                                 std::to_string(r.hp) + "/" + std::to_string(r.maxHp) + " category " +
                                 std::to_string(r.category) + " floor " + std::to_string(r.floor);
        EXPECT_EQ(autoplayPickItemAction(label), r.index) << what;
        EXPECT_EQ(label, r.label) << what;
    }
}

// The item check runs once the tick reaches the next check, and waits 90 ticks.
TEST_F(AutoplayFloor, ItemChecksEveryNinetyTicks) {
    // clang-format off
    const struct { uint64_t tick; int64_t next; } rows[] = {{99, 100}, {100, 190}, {101, 191}};
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        game::Chr& player = addPlayer(0, 0);
        autoplayState().nextItemCheck = 100;
        play(player, r.tick);
        EXPECT_EQ(autoplayState().nextItemCheck, r.next) << "tick " << r.tick;
    }
}

// An item is picked up when it lies within 120 of the player's height, within
// 2400 across and at most 14 path steps away, and only with room in the bag.
TEST_F(AutoplayFloor, ItemPickupReach) {
    struct Row {
        std::vector<std::string> grid;
        int32_t column, row;  // the item's cell
        float dx, height;     // added to the cell centre
        int32_t bag;
        bool taken;
        const char* what;
    };
    const std::vector<std::string> straight = {std::string(14, '.')};
    const std::vector<std::string> bend = {"........", "#######.", "........"};
    // clang-format off
    const Row rows[] = {
        {straight, 12, 0, -0.5f, 0,      0,  true,  "2399.5 across"},
        {straight, 12, 0, 0.5f,  0,      0,  false, "2400.5 across"},
        {straight, 12, 0, 0,     0,      0,  true,  "2400 across"},
        {straight, 0,  0, 30,    0,      0,  true,  "in the player's own cell"},
        {straight, 3,  0, 0,     119.5f, 0,  true,  "119.5 above"},
        {straight, 3,  0, 0,     120.5f, 0,  false, "120.5 above"},
        {straight, 3,  0, 0,     -120.5f, 0, false, "120.5 below"},
        {straight, 3,  0, 0,     0,      19, true,  "19 in the bag"},
        {straight, 3,  0, 0,     0,      20, false, "20 in the bag"},
        {bend,     2,  2, 0,     0,      0,  true,  "14 steps"},
        {bend,     1,  2, 0,     0,      0,  false, "15 steps"},
    };
    // clang-format on
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        setGrid(r.grid);
        game::Chr& player = addPlayer(centre(0), centre(0));
        game::Chr& item = addChr(game::Chr::Item, "IT00", centre(r.column) + r.dx, centre(r.row));
        item.frame.position.y = r.height;
        game::ItemInstance lying;
        item.itemLink = &lying;
        fillBag(r.bag, 5);
        play(player, 7);
        EXPECT_EQ(autoplayState().itemTarget.get() == &item, r.taken) << r.what;
        item.itemLink = nullptr;
    }
}

// Of items the same number of steps away the first in the list is taken.
TEST_F(AutoplayFloor, OfItemsEquallyFarTheFirstIsTaken) {
    setGrid({std::string(7, '.')});
    game::Chr& player = addPlayer(centre(3), centre(0));
    game::Chr& left = addChr(game::Chr::Item, "IT00", centre(0), centre(0));
    game::Chr& right = addChr(game::Chr::Item, "IT01", centre(6), centre(0));
    game::ItemInstance lying;
    left.itemLink = right.itemLink = &lying;
    play(player, 7);
    EXPECT_EQ(autoplayState().itemTarget.get(), &left);
    left.itemLink = right.itemLink = nullptr;
}

// An item not reached 450 ticks after it was chosen is given up for the floor.
TEST_F(AutoplayFloor, ItemPatienceIs450Ticks) {
    // clang-format off
    const struct { uint64_t after; bool givesUp; } rows[] = {{449, false}, {450, false}, {451, true}};
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        setGrid({"......"});
        game::Chr& player = addPlayer(centre(0), centre(0));
        game::Chr& item = addChr(game::Chr::Item, "IT00", centre(5), centre(0));
        game::ItemInstance lying;
        item.itemLink = &lying;
        play(player, 1000);
        ASSERT_EQ(autoplayState().itemTarget.get(), &item);
        const std::string log = play(player, 1000 + r.after);
        EXPECT_EQ(log.find("item: give up on IT00") != std::string::npos, r.givesUp) << r.after;
        EXPECT_EQ(autoplayIsIgnored(item), r.givesUp) << r.after;
        if (r.givesUp) {
            EXPECT_EQ(autoplayState().ignored.at(item.id), 1000 + 451 + 1'000'000);
        }
        item.itemLink = nullptr;
    }
}

// The macro steps at most every 6 ticks, and gives up 400 ticks after its start
// (then the next item check waits 600 ticks); while timing out, an open menu
// is closed with a press at most every 8 ticks.
TEST_F(AutoplayFloor, ItemMacroPaceAndTimeout) {
    // clang-format off
    const struct { bool menuOpen; int64_t lastPress; uint64_t tick; uint32_t press; bool aborted; } rows[] = {
        {false, 100, 105, 0,            false},
        {false, 100, 106, kBotTriangle, false},
        {false, 390, 400, kBotTriangle, false},
        {false, 390, 401, 0,            true},
        {true,  400, 407, 0,            false},
        {true,  400, 408, kBotTriangle, false},
    };
    // clang-format on
    for (const auto& r : rows) {
        TearDown();
        SetUp();
        addPlayer(0, 0);
        fillBag(1, 3);
        setTick(0);
        testing::internal::CaptureStderr();
        autoplayStartItemMacro(0, 0, "x");
        autoplayState().macroLastPress = r.lastPress;
        game::itemsMenu().open = r.menuOpen ? 1 : 0;  // never settles
        setTick(r.tick);
        padLog().clearTick();
        autoplayItemMacroStep();
        testing::internal::GetCapturedStderr();
        const std::string what = "tick " + std::to_string(r.tick) + " menu open " + std::to_string(r.menuOpen);
        EXPECT_EQ(padLog().lastButtons, r.press) << what;
        EXPECT_EQ(autoplayState().macroState == kMacroIdle, r.aborted) << what;
        if (r.aborted) {
            EXPECT_EQ(autoplayState().nextItemCheck, static_cast<int64_t>(r.tick) + 600) << what;
        }
        game::itemsMenu() = game::ItemMenu{};
    }
}

// The angel outside story mode: with a gun, walk up from beyond 650, shoot
// from 380 to 650 when facing it (0.995) and 90 ticks have passed since the
// last shot, back off inside 380; without one, back off inside 450.
TEST_F(AutoplayFloor, AngelRangesFacingAndShotSpacing) {
    enum Does { Nothing, Approaches, Turns, Shoots, BacksOff };
    struct Row {
        bool gun;
        float distance, facing;
        int64_t lastShot;  // -1: none yet
        Does does;
    };
    // clang-format off
    const Row rows[] = {
        {true, 650.5f, 1, -1, Approaches}, {true, 649.5f, 1, -1, Shoots},
        {true, 380.5f, 1, -1, Shoots},     {true, 379.5f, 1, -1, BacksOff},
        {true, 500, 0.9945f, -1, Turns},   {true, 500, 0.9955f, -1, Shoots},
        {true, 500, 1, 1000 - 90, Nothing}, {true, 500, 1, 1000 - 91, Shoots},
        {false, 449.5f, 1, -1, BacksOff},  {false, 450.5f, 1, -1, Nothing},
    };
    // clang-format on
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        autoplayState().floor = 99;
        game::Chr& player = addPlayer(0, 0);  // facing +z
        const float side = std::sqrt(1.0f - r.facing * r.facing);
        addChr(game::Chr::Npc, "C19A", r.distance * side, r.distance * r.facing);
        if (r.gun) {
            fillBag(1, 12);
            game::itemsInventory().equipment[game::Inventory::kSlotSword] = &items_[0];
        }
        autoplayState().angelLastShot = r.lastShot;
        setTick(1000);
        padLog().clearTick();
        testing::internal::CaptureStderr();
        autoplayAngel(player);
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string what = "gun " + std::to_string(r.gun) + " distance " + std::to_string(r.distance) +
                                 " facing " + std::to_string(r.facing) + " last shot " + std::to_string(r.lastShot);
        const bool shot = padLog().lastButtons == kBotSquare;
        EXPECT_EQ(shot, r.does == Shoots) << what;
        EXPECT_EQ(autoplayState().angelShots, shot ? 1 : 0) << what;
        if (shot) {
            EXPECT_EQ(autoplayState().angelLastShot, 1000) << what;
        }
        // Toward the angel the stick leans to +z (down the screen), away from it to -z.
        switch (r.does) {
            case Nothing:
            case Shoots: EXPECT_EQ(padLog().stickY, -1) << what; break;
            case Approaches: EXPECT_EQ(padLog().stickY, 255) << what; break;
            case Turns:
                EXPECT_GT(padLog().stickX, 128) << what;
                EXPECT_LE(padLog().stickX, 128 + 45) << what;  // strength 0.35
                break;
            case BacksOff: EXPECT_EQ(padLog().stickY, 1) << what; break;
        }
    }
}

}  // namespace
}  // namespace zimbrel::tools::test
