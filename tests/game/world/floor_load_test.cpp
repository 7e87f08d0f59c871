// Loading a floor into the runtime, the stage spawn, and the rule sets of a
// floor entry: flags before the load, events after it, the reverb.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "data/asset_paths.h"
#include "fixtures/item_tables.h"
#include "game/chr/chr.h"
#include "game/events/event_mode.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/map_scene.h"
#include "game/hud/game_ui.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/world/floor_load.h"
#include "game/world/game_hooks.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"
#include "game_world_rig.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using zimbrel::test::GameWorldRig;
using zimbrel::test::oneRoomFloor;
using zimbrel::test::rdtSpawn;

// Loads one floor that has files and then one that has none, to see both what a load puts in place
// and what a failed load leaves behind.
TEST(FloorLoad, BuildsTheFloorFromItsPackAndMakesItsCollisionActive) {
    GameWorldRig rig;
    zimbrel::test::FloorFilesDesc files = oneRoomFloor(12, {rdtSpawn("E01A", 300, 0, 300)});
    files.pack = "F012";
    rig.writeFloor(files);
    GameRuntime& rt = gameRuntime();
    rt.currentFloor = 12;
    // A leftover value from an earlier floor, set so that the check after the load can see it
    // cleared.
    floorInfo().forcedOn = 0xFF;
    ASSERT_TRUE(loadFloor(rt));
    EXPECT_EQ(rt.assetRoot->pack, "F012");
    ASSERT_NE(rt.dungeon, nullptr);
    // The current dungeon is a plain pointer to the one the runtime owns, so it has to be set anew
    // whenever the runtime's dungeon is replaced.
    EXPECT_EQ(currentDungeon(), rt.dungeon.get());
    EXPECT_EQ(floorInfo().forcedOn, 0u);
    ASSERT_NE(rt.mapScene, nullptr);
    ASSERT_NE(rt.mapScene->collision, nullptr);
    EXPECT_FALSE(rt.mapScene->collision->instances.empty());
    EXPECT_EQ(collisionActiveSet(), rt.mapScene->collision.get());
    ASSERT_TRUE(rt.mapScene->collision->cellLookup);
    int32_t cellX = 0;
    int32_t cellZ = 0;
    const float centre[3] = {300, 0, 300};
    // The collision set finds cells through a function, which must give the same cell as the
    // dungeon does for the same point; otherwise bodies would be tested against the wrong room.
    EXPECT_EQ(rt.mapScene->collision->cellLookup({300, 0, 300}), rt.dungeon->cellAt(centre, cellX, cellZ));
    EXPECT_EQ(std::count_if(characterList().live.begin(), characterList().live.end(),
                            [](const Chr* c) { return c->tag == fourCc("E01A"); }),
              1);

    rt.currentFloor = 5;  // no files: the old floor's sets are no longer active
    EXPECT_FALSE(loadFloor(rt));
    // The active set is also a plain pointer into the map scene. It is cleared together with the
    // scene, or it would point at freed memory.
    EXPECT_EQ(collisionActiveSet(), nullptr);
    EXPECT_EQ(rt.mapScene, nullptr);
    EXPECT_EQ(rt.assetRoot->pack, "F005");
    EXPECT_EQ(currentDungeon(), rt.dungeon.get()) << "the new Dungeon is current even when the load failed";
}

// The floor's collision lists every player, non-player character and enemy as
// a body, and marks the solid ones that moving bodies stop at.
TEST(FloorLoad, TheCollisionListsTheCharactersAndMarksTheSolidOnes) {
    GameWorldRig rig;
    rig.writeFloor(oneRoomFloor(105, {rdtSpawn("E01A", 300, 0, 300), rdtSpawn("O00A", 500, 0, 500)}));
    GameRuntime& rt = gameRuntime();
    rt.currentFloor = 105;
    ASSERT_TRUE(loadFloor(rt));
    // These two are spawned after the load and still appear below, so the body list is made from
    // the live characters when it is asked for, not when the floor is built.
    for (const char* tag : {"C05A", "C18A"}) ASSERT_NE(characterList().spawnNamed(tag, true), nullptr) << tag;
    const CollisionSet* set = collisionActiveSet();
    ASSERT_TRUE(set != nullptr && set->characterBodies);
    std::vector<CollBody> bodies;
    set->characterBodies(bodies);
    std::vector<std::string> listed;
    for (const CollBody& body : bodies) {
        ASSERT_NE(body.chr, nullptr);
        // A body points at the character's own physics data and position instead of holding
        // copies, so the list is good only while the characters live.
        EXPECT_EQ(body.phys, &body.chr->body);
        EXPECT_EQ(body.position, &body.chr->frame.position);
        // Each entry is the tag, with " solid" added when the body is pushable, so a single
        // comparison checks order, membership and solidity. The enemy E01A is listed but not
        // solid.
        listed.push_back(fourCcText(body.chr->tag) + (body.pushable != 0 ? " solid" : ""));
    }
    // The object is no character body; the non-player characters but C18A are solid.
    EXPECT_EQ(listed, (std::vector<std::string>{"E01A", "C05A solid", "C18A"}));
}

// A stage spawn returns an untyped pointer, to a PointTrigger or to a Chr depending on the code.
// The caller has to know which before it casts.
TEST(FloorLoad, StageSpawnTellsTriggersFromCharacters) {
    GameWorldRig rig;
    void* trigger = stageSpawn(fourCc("PT10"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(static_cast<PointTrigger*>(trigger)->code, fourCc("PT10"));
    void* enemy = stageSpawn(fourCc("E01A"));
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(static_cast<Chr*>(enemy)->tag, fourCc("E01A"));
    // Only the trigger is remembered as one: the hooks tell the two apart by this list.
    ASSERT_EQ(stageTriggers().size(), 1u);
    EXPECT_EQ(stageTriggers()[0], trigger);
}

// Four sword rows whose drop weights count only on the floors of depth band 1
// (levels 5 to 12, floor 110 among them).
void installBandOneSwords(const std::array<int32_t, 4>& weights) {
    itemRulesInit();
    std::vector<zimbrel::test::PrmItemRecordDesc> rows(weights.size());
    // Index 1 is the weight for depth band 1. Row i stands for item SD0i, so weights[2] is the
    // weight of SD02.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].params1[1] = weights[i];
    ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(kCatSD, rows)));
}

TEST(FloorLoad, TheItemPickWalksACategorysRowsByTheFloorsDropWeights) {
    GameWorldRig rig;
    // The pick walks the rows and adds up their weights until the sum passes the roll. Here SD00
    // takes rolls 0 to 9, SD01 10 to 29 and SD03 30 to 59; SD02 has weight 0 and is skipped. The
    // sum is 60, so a roll of 60 or more gives no item.
    installBandOneSwords({10, 20, 0, 30});
    rig.writeFloor(oneRoomFloor(110, {rdtSpawn("PLAY", 300, 0, 300)}));
    GameRuntime& rt = gameRuntime();
    rt.currentFloor = 110;
    ASSERT_TRUE(loadFloor(rt));
    // The load leaves the pick function on the dungeon; it is called directly here so that the
    // roll can be chosen instead of drawn.
    const auto& pick = rt.dungeon->itemPick;
    ASSERT_TRUE(pick);
    struct Case {
        int category;
        unsigned roll;
        uint32_t code;  // 0: none
    };
    // clang-format off
    const Case cases[] = {
        {kCatSD, 0, fourCc("SD00")}, {kCatSD, 9, fourCc("SD00")}, {kCatSD, 10, fourCc("SD01")},
        {kCatSD, 29, fourCc("SD01")}, {kCatSD, 30, fourCc("SD03")}, {kCatSD, 59, fourCc("SD03")},
        {kCatSD, 60, 0}, {kCatSD, 255, 0},
        {kCatCT, 0, 0},  // no rows
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(pick(c.category, c.roll), c.code) << c.category << " " << c.roll;
}

// A floor whose table places items: each lies in the world where the build put
// it, carried by an item entity, its drop weights those of the floor being
// built; the same random state places the same items; the player standing on
// one picks it up.
TEST(FloorLoad, AFloorsRandomItemsLieInTheWorldAndArePickedUp) {
    using Spot = std::pair<uint32_t, std::array<float, 3>>;
    // Kept outside the loop because the first run's rig, and the floor with it, is gone when the
    // second run compares its items.
    std::vector<Spot> firstRun;
    for (int run = 0; run < 2; ++run) {
        GameWorldRig rig;
        rig.writeParams({{"C00A"}});
        // The weights add up to 256, so rolls 0 to 255 each land on a row: 0 to 63 give SD00, 64
        // to 191 SD01 and 192 to 255 SD03.
        installBandOneSwords({64, 128, 0, 64});  // every roll gives a sword
        zimbrel::test::FloorFilesDesc files = oneRoomFloor(110, {rdtSpawn("PLAY", 300, 0, 300, 90)});
        files.table.itemCount = 3;
        // The whole weight lies on the first category, so the three items are swords and use the
        // rows installed above.
        files.table.itemWeights = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        files.flatRooms = true;  // the items land on it
        rig.writeFloor(files);
        // The random state is global and moves on as the floor is built, so it is set again in
        // each run, before the game is entered. The value itself does not matter as long as both
        // runs share it.
        gameRandomState() = 77;
        rig.enterNewGame(110);

        std::vector<Spot> spots;
        std::vector<Chr*> entities;
        for (const Placement& p : gameRuntime().dungeon->placements) {
            // The player's start is a placement of the same floor too; only the random items are
            // compared.
            if (p.kind != PlacementKind::RandomItem) continue;
            EXPECT_NE(p.code, 0u) << "a sword of the floor's band";
            spots.emplace_back(p.code, p.position);
            const auto& live = characterList().live;
            // An entity is matched by its kind and by the code, x and z of the item it carries.
            // The height is left out of the match because the items land on the floor.
            const auto entity = std::find_if(live.begin(), live.end(), [&](const Chr* c) {
                return c->kind == Chr::Item && c->itemLink != nullptr && c->itemLink->code == p.code &&
                       c->itemLink->position.x == p.position[0] && c->itemLink->position.z == p.position[2];
            });
            ASSERT_NE(entity, live.end()) << fourCcText(p.code);
            EXPECT_TRUE((*entity)->itemLink->presentInWorld());
            EXPECT_EQ((*entity)->itemLink->inWorld, 1);
            entities.push_back(*entity);
        }
        ASSERT_EQ(spots.size(), 3u);
        if (run == 0) {
            // The first run only records its places; the pick-up is tried once, in the second run.
            firstRun = spots;
            continue;
        }
        EXPECT_EQ(spots, firstRun);

        Chr* player = characterList().player;
        ASSERT_NE(player, nullptr);
        ItemInstance* item = entities[0]->itemLink;
        player->frame.position = item->position;
        // The previous position moves along with the current one, so the jump to the item leaves
        // no step between the two.
        player->previousPosition = item->position;
        // A negative index means that the item is not in the bag. The loop ends on the tick that
        // picks it up and gives up after 10 ticks, so a failure shows in the check below and not
        // as an endless loop.
        for (int i = 0; i < 10 && itemsInventory().indexOf(item) < 0; ++i) rig.tick();
        EXPECT_GE(itemsInventory().indexOf(item), 0);
        EXPECT_FALSE(item->presentInWorld());
    }
}

// Checks the listed flags and no others: those under set must be on after the entry and those
// under clear must be off, whether the entry turned them off or never touched them.
TEST(FloorLoad, EntryFlagsByFloor) {
    struct Case {
        const char* name;
        int32_t floor;
        std::vector<uint32_t> before;
        std::vector<uint32_t> set;
        std::vector<uint32_t> clear;
    };
    // clang-format off
    const Case cases[] = {
        {"hub",                 91,  {},          {982},            {}},
        {"floor 92",            92,  {},          {46, 983},        {}},
        {"floor 99",            99,  {},          {1005},           {1270}},
        {"level 9: no level flag", 109, {},       {1270},           {993, 992}},
        {"level 0 with flag 5", 100, {5, 22},     {1270, 984, 32},  {}},
        {"level 2 toggles 38",  102, {5, 38},     {39, 986},        {38}},
        {"level 2 without 5",   102, {},          {986},            {38, 39}},
        {"side dungeon 313",    313, {},          {774},            {}},
        {"deep without 919",    401, {},          {},               {52}},
        {"deep with 919",       401, {919},       {52},             {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Flags are global, so a case must not inherit those of the one before. "level 2 without
        // 5", for example, expects 39 off right after a case that turned it on.
        GameWorldRig rig;
        GameFlags& flags = GameFlags::instance();
        for (uint32_t f : c.before) flags.set(f);
        gameRuntime().currentFloor = c.floor;
        floorEntryFlags(gameRuntime());
        for (uint32_t f : c.set) EXPECT_TRUE(flags.test(f)) << c.name << ": " << f;
        for (uint32_t f : c.clear) EXPECT_FALSE(flags.test(f)) << c.name << ": " << f;
    }
    // The same floor as the "level 0 with flag 5" case, now without the flag.
    GameWorldRig rig;
    gameRuntime().currentFloor = 100;
    floorEntryFlags(gameRuntime());
    EXPECT_EQ(GameCounters::instance().words[26], 0u) << "counter 26 only with flag 5";
}

// Flags choose the event a fixed floor starts. On floor 95, no flags give event 1 and flags 1 and
// 2 together give 51; with flag 1 alone, bit 20 of the player control picks 53 over 52. On floors
// 92 and 96 flag 88 picks between two events, and -1 means that no event was started.
TEST(FloorLoad, EntryEventsOfTheFixedFloors) {
    struct Case {
        int32_t floor;
        std::vector<uint32_t> flags;
        uint32_t control;
        int32_t event;
    };
    // clang-format off
    const Case cases[] = {
        {95, {},     0,         1},
        {95, {1, 2}, 0,         51},
        {95, {1},    1u << 20,  53},
        {95, {1},    0,         52},
        {92, {88},   0,         6},
        {92, {},     0,         62},
        {96, {88},   0,         71},
        {96, {},     0,         72},
        {105, {},    0,         -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        GameWorldRig rig;
        for (uint32_t f : c.flags) GameFlags::instance().set(f);
        GameRuntime& rt = gameRuntime();
        rt.currentFloor = c.floor;
        rt.playerControl.flags = c.control;
        floorEntryEvents(rt);
        EXPECT_EQ(eventState().lastStarted, c.event) << c.floor;
        // The entry uses the bit up: it is set going in for the case that starts event 53 and must
        // be off afterwards, or a later entry would read it again.
        EXPECT_EQ(rt.playerControl.flags & (1u << 20), 0u) << c.floor;
    }
}

// Map 6 shows the child flag 73 picks, except on floor 99 entered with flag 33
// (the gun's floor), whose entry does nothing more.
TEST(FloorLoad, TheMapSixToggleFollowsFlag73ExceptOnFloor99WithFlag33) {
    // The map number is 6 unless a row says otherwise. The first two rows differ only in the map
    // and show that map 7 is left alone.
    struct Case {
        int32_t floor;
        std::vector<uint32_t> flags;
        int32_t child;  // -1: not switched
        uint8_t map = 6;
    };
    // clang-format off
    const Case cases[] = {
        {105, {},       -1, 7},
        {105, {},       1},
        {105, {73},     0},
        {99,  {},       1},
        {99,  {73},     0},
        {99,  {33},     -1},
        {99,  {33, 73}, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        GameWorldRig rig;
        for (uint32_t f : c.flags) GameFlags::instance().set(f);
        GameRuntime& rt = gameRuntime();
        rt.currentFloor = c.floor;
        data::AssetRoot assets(rig.dir.path());
        // No floor is loaded here. The dungeon is made by hand and given just a map number, and
        // the map scene gets a single model with one switch.
        rt.dungeon = std::make_unique<Dungeon>(assets, &gameRandomState());
        rt.dungeon->fdt.mapNumber = c.map;
        rt.mapScene = std::make_unique<FloorMapScene>();
        auto scene = std::make_unique<alchemy::IgbScene>();
        // The switch starts with child -1, so a case that expects -1 shows that the entry did not
        // touch it.
        scene->switches.push_back(alchemy::SceneSwitch{0, "Toggle", -1, 0xFFFFFFFFu});
        // The reference is taken before the scene is moved into the model. Moving a unique_ptr
        // hands over ownership but leaves the object where it is, so the reference holds until the
        // map scene is reset below.
        const alchemy::IgbScene& seen = *scene;
        rt.mapScene->models["DATA/MAP/M06/ROOM.IGB"].scene = std::move(scene);
        floorEntryEvents(rt);
        EXPECT_EQ(seen.switches[0].selectedChild, c.child) << c.floor << " flags " << c.flags.size();
        // A world object's switch: on shows child 1, off child 0.
        for (const bool on : {c.child != 1, c.child == 1}) {
            // The loop first asks for the opposite of what the entry left and then turns the
            // switch back, so both calls have to change it. With child 1 it goes off and then on,
            // otherwise on and then off. This toggle also works on map 7 and on floor 99 with flag
            // 33, where the entry does nothing.
            gameSetMapToggle(on);
            EXPECT_EQ(seen.switches[0].selectedChild, on ? 1 : 0) << c.floor;
        }
        // The runtime outlives this loop body, so the scene and the dungeon are dropped here,
        // before the local asset root they were set up with goes away.
        rt.mapScene.reset();
        rt.dungeon.reset();
    }
}

// Fixed floors have a mode and depth of their own, while dungeon floors get deeper with the level.
// Main floor 150 is level 50: 50 * 400 + 0x1800 = 20000 + 6144 = 26144. Side floor 313 counts 3 *
// 800 + 0x1000 = 6496. Deep floor 420 counts one more than its level, 21 * 400 + 6144 = 14544.
// Floors 98 and 300 belong to none of these and read -1 for both.
TEST(FloorLoad, ReverbByFloor) {
    struct Case {
        int32_t floor;
        int32_t mode;
        int32_t depth;
    };
    // clang-format off
    const Case cases[] = {
        {91, 4, 0x2000}, {94, 1, 0x800}, {99, 5, 0x4000}, {313, 3, 3 * 800 + 0x1000},
        {150, 3, 50 * 400 + 0x1800}, {420, 3, 21 * 400 + 0x1800}, {98, -1, -1},
        {100, 3, 0x1800}, {299, 3, 99 * 400 + 0x1800}, {300, -1, -1}, {92, 2, 0x3000}, {93, 1, 0x1000},
        {95, 1, 0x3000}, {96, 5, 0x2000},
    };
    // clang-format on
    for (const Case& c : cases) {
        GameWorldRig rig;
        gameRuntime().currentFloor = c.floor;
        setFloorReverb(gameRuntime());
        // The rig's sound keeps the mode and depth it was given as a pair, so both are checked at
        // once without playing anything.
        EXPECT_EQ(rig.sound.reverb, (std::pair<int32_t, int32_t>{c.mode, c.depth})) << c.floor;
    }
}

}  // namespace
