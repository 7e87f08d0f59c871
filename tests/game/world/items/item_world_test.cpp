// Items in the world over real ticks on a flat floor: dropping, falling and
// landing, throws with their speed and drag, pick-up into the bag, the full
// bag's notice, hovering and vanishing, falling out of the world; the entity
// hooks; the state request rule; traps placed by items and ground markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/act.h"
#include "data/asset_paths.h"
#include "data/prm.h"
#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/chr_files.h"
#include "fixtures/collision_meshes.h"
#include "fixtures/exi_writer.h"
#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/collision.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/items/item_entity.h"
#include "game/items/item_trap.h"
#include "game/items/item_world_tables.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/ui2d/message_window.h"
#include "item_floor_harness.h"
#include "test_support.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr int32_t kResting = static_cast<int32_t>(ItemWorldState::Resting);
constexpr int32_t kFalling = static_cast<int32_t>(ItemWorldState::Falling);
constexpr int32_t kThrown = static_cast<int32_t>(ItemWorldState::Thrown);

// Messages put in the window since its last reset (nothing ticks its timers here; at most six).
size_t messagesShown() {
    size_t n = 0;
    for (int32_t t : gameMessageWindow().timers) n += t == MessageWindow::kLifetime ? 1 : 0;
    return n;
}

// The newest line of the message window.
std::string newestMessage() { return gameMessageWindow().lines[0].data(); }

// Installs a string table holding the given English texts (the next install replaces it).
void installTexts(std::map<int, std::string> texts) {
    BootExeDesc desc;
    desc.english = std::move(texts);
    const Bytes image = writeBootExe(desc);
    data::StringTable table;
    table.readExecutable(data::DataSpan(image));
    data::stringsInstall(table);
}

// The four-character tag of a text.
uint32_t tagOf(const char* text) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// Effect instances of the number in use.
int effectsShown(int32_t number) {
    int n = 0;
    for (const EffectInstance& effect : effectsWorld().instances) n += effect.inUse != 0 && effect.effect == number;
    return n;
}

// An effects archive of `count` quad effects, so that every effect below it can be shown.
void installEffects(size_t count) {
    ExiDesc effects = exiQuadEffectDesc();
    effects.effects.resize(count, effects.effects[0]);
    ASSERT_TRUE(effectsWorld().install(writeExi(effects)));
}

// The first seed after which the second draw (the first is a yaw's) satisfies `wanted`.
template <typename Wanted>
uint32_t seedForSecondDraw(Wanted wanted) {
    for (uint32_t seed = 1;; ++seed) {
        uint32_t state = seed;
        randomNext(state);
        if (wanted(randomNext(state))) return seed;
    }
}

// clang-format off
TEST(ItemWorldTables, CategoryRows) {
    struct Row { int32_t category; float size, gravity, drag, lift; const char* model; };
    const Row rows[] = {
        {0,  50.0f, 0.74f, 0.1f, 4.0f,  "DATA/OBJ/OBJ001.IGB"},
        {1,  50.0f, 0.8f,  0.6f, 3.7f,  "DATA/OBJ/OBJ003.IGB"},
        {2,  40.0f, 0.4f,  0.0f, 9.89f, "DATA/OBJ/OBJ004.IGB"},
        {3,  25.0f, 0.39f, 0.0f, 6.44f, "DATA/OBJ/OBJ005.IGB"},
        {4,  25.0f, 0.39f, 0.0f, 4.14f, "DATA/OBJ/OBJ006.IGB"},
        {5,  25.0f, 0.4f,  0.0f, 11.0f, "DATA/OBJ/OBJ007.IGB"},
        {6,  25.0f, 0.4f,  0.0f, 4.0f,  "DATA/OBJ/OBJ008.IGB"},
        {7,  25.0f, 0.32f, 0.0f, 4.5f,  "DATA/OBJ/OBJ009.IGB"},
        {8,  35.0f, 0.48f, 0.0f, 2.5f,  "DATA/OBJ/OBJ010.IGB"},
        {9,  50.0f, 0.65f, 0.3f, 1.7f,  "DATA/OBJ/OBJ011.IGB"},
        {10, 25.0f, 0.25f, 0.0f, 4.935f, "DATA/OBJ/OBJ012.IGB"},
        {11, 25.0f, 0.35f, 0.0f, 5.72f, "DATA/OBJ/OBJ013.IGB"},
        {12, 50.0f, 1.0f,  0.2f, 3.7f,  "DATA/OBJ/OBJ002.IGB"},
        {13, 22.0f, 0.8f,  0.1f, 4.5f,  "DATA/OBJ/OBJ014.IGB"},
        {14, 25.0f, 1.0f,  0.0f, 4.5f,  "DATA/OBJ/OBJ015.IGB"},
        {15, 50.0f, 0.74f, 0.1f, 4.0f,  "DATA/OBJ/OBJ001.IGB"},  // no category: row 0
        {-1, 50.0f, 0.74f, 0.1f, 4.0f,  "DATA/OBJ/OBJ001.IGB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.category);
        EXPECT_EQ(itemCategoryParams(r.category).size, r.size);
        EXPECT_EQ(itemCategoryParams(r.category).gravity, r.gravity);
        EXPECT_EQ(itemCategoryParams(r.category).drag, r.drag);
        EXPECT_EQ(itemDisplayLift(r.category), r.lift);
        EXPECT_STREQ(itemEntityModelPath(r.category), r.model);
    }
}
// clang-format on

TEST(ItemWorldState, RequestWhilePendingAndHeldIsIgnored) {
    ItemInstance item;
    item.requestWorldState(kFalling);
    EXPECT_EQ(item.nextWorldState, kFalling);
    item.worldStateHold = 1;
    item.requestWorldState(kThrown);
    EXPECT_EQ(item.nextWorldState, kFalling);
    item.worldStateHold = 0;
    item.requestWorldState(kThrown);
    EXPECT_EQ(item.nextWorldState, kThrown);
}

TEST(ItemsInTheWorld, DroppedItemFallsLandsAndRests) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    ASSERT_NE(item, nullptr);
    item->position = {300.0f, 200.0f, 300.0f};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    EXPECT_TRUE(item->presentInWorld());
    Chr* entity = itemEntityOf(item);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->kind, Chr::Item);
    floor.ticks(40);
    EXPECT_EQ(item->worldState, kResting);
    EXPECT_NEAR(item->position.y, 0.0f, 1.0f);
    EXPECT_EQ(floor.sound.count(182), 1);  // landed with a sound
    // The shown item is lifted by the sword's lift above where it lies.
    EXPECT_NEAR(item->shownPosition.y, item->position.y + 4.0f, 1e-3f);
    EXPECT_EQ(entity->overrideActive, 1);
}

TEST(ItemsInTheWorld, DroppedInPlaceLandsWithoutSound) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    item->position = {300.0f, 100.0f, 300.0f};
    item->dropInPlace(floor.ctx());
    floor.ticks(30);
    EXPECT_EQ(item->worldState, kResting);
    EXPECT_EQ(floor.sound.count(182), 0);
    EXPECT_FALSE(item->hasState(item_state::kDroppedInPlace));
}

// A sword thrown by the player flies at 30 (40 with "ST07" worn) and loses
// 0.1 a tick; a coat loses 0.6.
TEST(ItemsInTheWorld, PlayerThrowSpeedAndDrag) {
    struct Case {
        const char* code;
        uint32_t seal;
        float speed;
        float drag;
    };
    const Case cases[] = {{"SD01", 0, 30.0f, 0.1f}, {"SD01", fourCc("ST07"), 40.0f, 0.1f}, {"CT01", 0, 30.0f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ItemFloor floor;
        floor.playerAccess()->setWornSealCode(c.seal);
        ItemInstance* item = floor.make(c.code);
        itemThrow(floor.ctx(), item, {0.0f, 100.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, floor.playerAccess());
        floor.tick();
        EXPECT_NEAR(item->flightSpeed, c.speed - c.drag, 1e-4f);
        floor.tick();
        EXPECT_NEAR(item->flightSpeed, c.speed - 2 * c.drag, 1e-4f);
        EXPECT_GT(item->position.x, c.speed);
    }
}

// A sword thrown by a non-player character or an enemy takes its category's gravity (0.74) and
// drag (0.1) at the vector's length; thrown by nobody or by anything else, gravity 1 and no drag.
// The flight keeps its thrower only while that is live: an enemy that died is dropped, an NPC needs no HP.
TEST(ItemsInTheWorld, TheThrowersKindChoosesGravityAndDrag) {
    const struct {
        int kind;  // -1: no thrower
        float gravity, drag;
        int32_t hp = 100;
        int kept = -1;  // 1: the flight keeps its thrower, 0: drops it, -1: not asked
    } rows[] = {{-1, 1.0f, 0.0f},        {Chr::Npc, 0.74f, 0.1f, 100, 1}, {Chr::Enemy, 0.74f, 0.1f, 100, 1},
                {Chr::Item, 1.0f, 0.0f}, {Chr::Enemy, 0.74f, 0.1f, 0, 0}, {Chr::Npc, 0.74f, 0.1f, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + " with HP " + std::to_string(row.hp));
        ItemFloor floor;
        CharacterAccess* thrower = nullptr;
        if (row.kind >= 0) {
            Chr* c = characterList().adopt(std::make_unique<Chr>());
            characterList().activate(c);
            c->tag = fourCc(row.kind == Chr::Item ? "J001" : "E01A");
            c->kind = static_cast<uint32_t>(row.kind);
            c->state |= Chr::kStateActive;
            c->flags |= Chr::kFlagInWorld;
            c->status.owner = c;
            c->status.maxHp = 100;
            c->status.hp = row.hp;
            c->frame.position = {0.0f, 0.0f, -1500.0f};
            thrower = chrAccessFor(c);
        }
        ItemInstance* item = floor.make("SD01");
        itemThrow(floor.ctx(), item, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, thrower);
        floor.tick();
        EXPECT_FLOAT_EQ(item->gravityScale, row.gravity);
        EXPECT_FLOAT_EQ(item->flightDrag, row.drag);
        EXPECT_FLOAT_EQ(item->flightSpeed, 5.0f - row.drag);
        if (row.kept >= 0) EXPECT_EQ(item->thrower, row.kept == 1 ? thrower : nullptr);
    }
}

TEST(ItemsInTheWorld, ThrownItemLandsAndRests) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    itemThrow(floor.ctx(), item, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, floor.playerAccess());
    floor.ticks(60);
    EXPECT_EQ(item->worldState, kResting);
    EXPECT_NEAR(item->position.y, 0.0f, 1.0f);
    EXPECT_GT(item->position.z, 100.0f);
    EXPECT_FALSE(item->hasState(item_state::kThrown));
}

TEST(ItemsInTheWorld, PlayerPicksUpAnItemItStandsOn) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    item->position = {0.0f, 50.0f, 0.0f};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.ticks(20);
    ASSERT_EQ(item->worldState, kResting);
    EXPECT_EQ(floor.ctx().bag->count, 0);
    floor.player->frame.position = {10.0f, 0.0f, 0.0f};
    floor.ticks(2);
    EXPECT_EQ(floor.ctx().bag->count, 1);
    EXPECT_EQ(floor.ctx().bag->at(0), item);
    EXPECT_FALSE(item->presentInWorld());
    EXPECT_EQ(floor.sound.count(75), 1);
    floor.ticks(2);
    EXPECT_EQ(itemEntityOf(item), nullptr);  // the entity went with the next purge
    EXPECT_FALSE(item->inWorld);
}

TEST(ItemsInTheWorld, FullBagLeavesTheItemAndNoticesOncePerTouch) {
    ItemFloor floor;
    for (int i = 0; i < Inventory::kCapacity; ++i) ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), floor.make("HT00")));
    ItemInstance* item = floor.make("SD01");
    item->position = {0.0f, 20.0f, 0.0f};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.ticks(20);
    gameMessageWindow().reset();
    const size_t before = messagesShown();
    floor.player->frame.position = {0.0f, 0.0f, 0.0f};
    floor.ticks(5);
    EXPECT_TRUE(item->presentInWorld());
    EXPECT_EQ(messagesShown(), before + 1);
    floor.player->frame.position = {0.0f, 0.0f, -1000.0f};
    floor.ticks(2);
    floor.player->frame.position = {0.0f, 0.0f, 0.0f};
    floor.ticks(2);
    EXPECT_EQ(messagesShown(), before + 2);
}

// A trap dropped in place on floor 91 is marked for flag 96 and not turned; elsewhere it is not marked.
TEST(ItemsInTheWorld, ATrapDroppedOnFloor91IsMarked) {
    for (const int32_t number : {91, 90, 92}) {
        SCOPED_TRACE(number);
        ItemFloor floor;
        floorInfo().floor = number;
        ItemInstance* trap = floor.make("TP01");
        trap->position = {300.0f, 50.0f, 300.0f};
        trap->dropInPlace(floor.ctx());
        EXPECT_EQ(trap->hasState(item_state::kDroppedTp91), number == 91);
    }
}

TEST(ItemsInTheWorld, FallingOutOfTheWorldMarksTheItemGone) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    item->position = {5000.0f, 0.0f, 5000.0f};  // beyond the floor
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.ticks(200);
    EXPECT_FALSE(item->presentInWorld());
    EXPECT_FALSE(floor.adapter().isRegistered(item));
}

TEST(ItemsInTheWorld, SeedHoversAboveTheGround) {
    ItemFloor floor;
    ItemInstance* item = floor.make("IS01");
    item->position = {500.0f, 40.0f, 500.0f};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.tick();
    EXPECT_NEAR(item->position.y, 120.0f, 1.0f);
    floor.ticks(100);
    EXPECT_EQ(item->worldState, kResting);
    EXPECT_NEAR(item->bobTargetY, 120.0f, 1.0f);
    EXPECT_NEAR(item->position.y, 120.0f, 25.0f);
}

TEST(ItemsInTheWorld, CharacterItemShrinksAfter300TicksAndVanishes) {
    ItemFloor floor;
    ItemInstance* item = floor.make("CC00");
    item->position = {500.0f, 0.0f, 500.0f};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.ticks(2);
    ASSERT_EQ(item->worldState, kResting);
    floor.ticks(298);
    EXPECT_EQ(item->scale, 1.0f);
    floor.tick();
    EXPECT_NEAR(item->scale, 0.9f, 1e-5f);
    floor.ticks(7);  // a tenth less each tick
    EXPECT_NEAR(item->scale, 0.2f, 1e-5f);
    EXPECT_TRUE(item->presentInWorld());
    floor.ticks(2);  // below 0.1 it is gone
    EXPECT_FALSE(item->presentInWorld());
}

// An item thrown by a non-player character ("C" tag) at the player goes into
// the bag; thrown by the player at an enemy it breaks unless it is a trap.
TEST(ItemsInTheWorld, ThrownItemsMeetingCharacters) {
    struct Case {
        const char* code;
        bool byNpc;
        bool inBag;
        bool present;
    };
    const Case cases[] = {{"SD01", true, true, false}, {"SD01", false, false, false}, {"TP01", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ItemFloor floor;
        // Every contact counts as a hit here; what a hit does is the combat rules' concern.
        attackTable().applyHit = [](float, Chr&, Chr*, uint32_t&, uint32_t&, uint32_t&, uint32_t, int32_t, Chr*) {
            return int32_t{1};
        };
        Chr* target = floor.player;
        floor.player->hitVolume = attackTable().addCylinderVolume(30.0f, 150.0f, floor.player);
        CharacterAccess* thrower = nullptr;
        if (c.byNpc) {
            Chr* npc = characterList().adopt(std::make_unique<Chr>());
            characterList().activate(npc);
            npc->tag = fourCc("C05A");
            npc->kind = Chr::Npc;
            npc->frame.position = {0.0f, 0.0f, -1300.0f};
            thrower = chrAccessFor(npc);
        } else {
            target = characterList().adopt(std::make_unique<Chr>());
            characterList().activate(target);
            target->tag = fourCc("E01A");
            target->kind = Chr::Enemy;
            target->state |= Chr::kStateActive;
            target->flags |= Chr::kFlagInWorld;
            target->status.owner = target;
            target->status.maxHp = target->status.hp = 100;
            target->frame.position = {0.0f, 0.0f, -1000.0f};
            target->hitVolume = attackTable().addCylinderVolume(40.0f, 150.0f, target);
            floor.player->frame.position = {0.0f, 0.0f, -1300.0f};
            thrower = floor.playerAccess();
        }
        ItemInstance* item = floor.make(c.code);
        itemThrow(floor.ctx(), item, {0.0f, 60.0f, -1200.0f}, {0.0f, 0.0f, c.byNpc ? 30.0f : 1.0f}, thrower);
        for (int t = 0; t < 12; ++t) {
            floor.tick();
            // A trap that survives the hit stops dead there: from 30 less 0.3 a tick straight to 0.
            if (c.present) EXPECT_TRUE(item->flightSpeed == 0.0f || item->flightSpeed > 26.0f) << item->flightSpeed;
        }
        if (c.present) EXPECT_EQ(item->flightSpeed, 0.0f);
        EXPECT_EQ(floor.ctx().bag->indexOf(item) >= 0, c.inBag);
        EXPECT_EQ(item->presentInWorld(), c.present);
    }
}

TEST(ItemsInTheWorld, PutDownFromTheBagLandsInFront) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    item->gravityScale = 0.25f;  // as an earlier flight may leave it: a put-down falls at full gravity
    ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), item));
    PendingItemAction& pending = itemsMenu().pendingAction;
    ASSERT_TRUE(itemPutDown(floor.ctx(), pending, 0, false));
    EXPECT_EQ(pending.kind, PendingItemAction::PutDown);
    EXPECT_EQ(floor.ctx().bag->pendingThrow, item);
    floor.ctx().bag->finishPendingThrow(floor.ctx(), pending, false, {0.0f, 50.0f, -950.0f});
    EXPECT_EQ(floor.ctx().bag->count, 1);  // nothing without the release
    floor.ctx().bag->finishPendingThrow(floor.ctx(), pending, true, {0.0f, 50.0f, -950.0f});
    EXPECT_EQ(floor.ctx().bag->count, 0);
    EXPECT_EQ(pending.kind, PendingItemAction::None);
    EXPECT_EQ(floor.ctx().bag->pendingThrow, nullptr);
    floor.tick();
    EXPECT_EQ(item->gravityScale, 1.0f);
    floor.ticks(19);
    EXPECT_EQ(item->worldState, kResting);
    EXPECT_EQ(floor.sound.count(77), 1);
    EXPECT_GT(item->position.z, -950.0f);  // pushed along the player's facing
}

// At the release the character takes the item; one that took something else
// since the request refuses it, and the item falls at the player's feet.
TEST(ItemsInTheWorld, AHandOverRefusedAtTheReleaseDropsTheItemAtThePlayersFeet) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        ItemFloor floor;
        Chr* npc = characterList().adopt(std::make_unique<Chr>());
        characterList().activate(npc);
        npc->tag = fourCc("C05A");
        npc->kind = Chr::Npc;
        npc->frame.position = {0.0f, 0.0f, -950.0f};
        ItemInstance* item = floor.make("SD01");
        ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), item));
        PendingItemAction& pending = itemsMenu().pendingAction;
        pending.kind = PendingItemAction::HandOver;
        floor.ctx().bag->pendingThrow = item;
        floor.ctx().bag->handOverTarget = chrAccessFor(npc);
        ItemInstance* other = floor.make("SD01");
        if (refused) npc->heldItem = other;
        floor.ctx().bag->finishPendingThrow(floor.ctx(), pending, true, {0.0f, 50.0f, -980.0f});
        EXPECT_EQ(floor.ctx().bag->count, 0);
        EXPECT_EQ(pending.kind, PendingItemAction::None);
        EXPECT_EQ(npc->heldItem, refused ? other : item);
        EXPECT_EQ(item->presentInWorld(), refused);
        if (!refused) continue;
        floor.ticks(30);
        EXPECT_EQ(item->worldState, kResting);
        EXPECT_NEAR(item->position.x, 0.0f, 1e-3f);
        EXPECT_NEAR(item->position.z, -1000.0f, 1e-3f);
        npc->heldItem = nullptr;
    }
}

// The nearest NPC within 100 units of gap (150 on floor 99) and a cone of 30 radians about
// the player's facing (cosine 0.154: up to 81 degrees to the side) may take an item, except
// the characters whose tags never take one.
TEST(ItemsInTheWorld, HandOverReachAndTheTagsThatNeverTakeAnItem) {
    struct Row {
        const char* tag;
        float ahead;  // centre distance; the gap is 50 less (the two radii)
        int32_t floor;
        bool taken;
        float sideDegrees = 0.0f;  // off the player's facing
        bool holding = false;      // the character holds an item already
        bool blocked = false;      // the character's catch is blocked
        const char* action = "";   // the character's action
    };
    const Row rows[] = {
        {"C05A", 100.0f, 3, true, 80.0f},
        {"C05A", 100.0f, 3, false, 84.0f},
        {"C05A", 140.0f, 3, true},
        {"C05A", 160.0f, 3, false},
        {"C05A", 190.0f, 99, true},
        {"C05A", 210.0f, 99, false},
        {"C18A", 100.0f, 3, false},
        {"C04B", 100.0f, 3, false},
        {"C19B", 100.0f, 3, false},
        {"C19C", 100.0f, 3, false},
        {"C19D", 100.0f, 3, false},
        {"C19A", 100.0f, 3, true},
        {"C19E", 100.0f, 3, true},
        {"C23A", 100.0f, 3, true},
        {"C05A", 100.0f, 3, false, 0.0f, true},
        {"C05A", 100.0f, 3, false, 0.0f, false, true},
        {"C05A", 100.0f, 3, false, 0.0f, false, false, "DM01"},
        {"C05A", 100.0f, 3, false, 0.0f, false, false, "DD00"},
        {"C05A", 100.0f, 3, true, 0.0f, false, false, "D001"},
    };
    static const data::ActAction anAction;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + " at " + std::to_string(row.ahead) + ", " +
                     std::to_string(row.sideDegrees) + " degrees, on floor " + std::to_string(row.floor) +
                     (row.holding ? ", holding" : "") + (row.blocked ? ", blocked" : "") + " " + row.action);
        ItemFloor floor;
        floorInfo().floor = row.floor;
        Chr* npc = characterList().adopt(std::make_unique<Chr>());
        characterList().activate(npc);
        npc->tag =
            uint32_t(row.tag[0]) | uint32_t(row.tag[1]) << 8 | uint32_t(row.tag[2]) << 16 | uint32_t(row.tag[3]) << 24;
        npc->kind = Chr::Npc;
        npc->collider.radius = 20.0f;
        if (row.holding) npc->heldItem = floor.make("HT00");
        if (row.blocked) npc->itemPickup |= 1u;
        if (*row.action != 0) {
            npc->runner.current = &anAction;
            npc->runner.name = row.action;
        }
        const float side = row.sideDegrees * 3.14159265f / 180.0f;
        npc->frame.position = {row.ahead * std::sin(side), 0.0f, -1000.0f + row.ahead * std::cos(side)};
        ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), floor.make("SD01")));
        EXPECT_EQ(itemCanHandOver(floor.ctx(), 0), row.taken);
        PendingItemAction& pending = itemsMenu().pendingAction;
        pending = PendingItemAction{};
        EXPECT_EQ(itemHandOver(floor.ctx(), pending, 0), row.taken);
        EXPECT_EQ(floor.ctx().bag->handOverTarget, row.taken ? chrAccessFor(npc) : nullptr);
        floor.ctx().bag->handOverTarget = nullptr;
    }
}

// An equipped item leaves the bag (thrown, put down) only when it can come off; a put-down
// keeps the keep-upright flag.
TEST(ItemsInTheWorld, AnEquippedItemLeavesTheBagOnlyWhenItCanComeOff) {
    const struct {
        bool equipped, locked, leaves;
    } rows[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.equipped ? "equipped" : "carried") + (row.locked ? ", locked" : ""));
        ItemFloor floor;
        ItemInstance* sword = floor.make("SD01");
        ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), sword));
        if (row.equipped) ASSERT_TRUE(floor.ctx().bag->setEquipped(floor.ctx(), 0, true));
        if (row.locked) sword->state |= item_state::kLocked;
        EXPECT_EQ(itemCanLeaveBag(floor.ctx(), 0), row.leaves);
        EXPECT_FALSE(itemCanLeaveBag(floor.ctx(), 1)) << "no item there";
        PendingItemAction& pending = itemsMenu().pendingAction;
        pending = PendingItemAction{};
        EXPECT_EQ(itemThrowStart(floor.ctx(), pending, 0), row.leaves);
        EXPECT_EQ(pending.kind, row.leaves ? PendingItemAction::Throw : PendingItemAction::None);
        for (const bool upright : {true, false}) {
            pending = PendingItemAction{};
            pending.flag = 7;
            EXPECT_EQ(itemPutDown(floor.ctx(), pending, 0, upright), row.leaves);
            EXPECT_EQ(pending.flag, row.leaves ? (upright ? 1 : 0) : 7);
        }
    }
}

// The player picks up what lies between 10 below its feet and its head (height 150), unless
// an event holds the item.
TEST(ItemsInTheWorld, ThePlayerReachesItemsWithinItsHeight) {
    const struct {
        float playerAbove;  // the player's feet over the item
        bool frozen;
        bool taken;
    } rows[] = {{9.5f, false, true},    {10.0f, false, false},   {10.5f, false, false},
                {-149.5f, false, true}, {-150.0f, false, false}, {0.0f, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.playerAbove) + (row.frozen ? ", frozen" : ""));
        ItemFloor floor;
        ItemInstance* item = floor.make("SD01");
        item->position = {0.0f, 20.0f, 0.0f};
        itemLaunch(floor.ctx(), item, 0.0f, nullptr);
        floor.ticks(20);
        ASSERT_EQ(item->worldState, kResting);
        ASSERT_EQ(item->position.y, 0.0f);
        if (row.frozen) item->state |= item_state::kFrozenByEvent;
        floor.player->frame.position = {10.0f, row.playerAbove, 0.0f};
        floor.ticks(2);
        EXPECT_EQ(floor.ctx().bag->count, row.taken ? 1 : 0);
    }
}

// With the seal "ST16" worn, a trap less than 600 away and ahead (within 60 degrees of the
// facing) is noticed: it becomes identified, and message 584 names it.
TEST(ItemTraps, TheSt16SealNoticesATrapAheadWithin600) {
    installTexts({{584, "Noticed: %s"}});
    const struct {
        float distance, degrees;  // from the player's facing
        uint32_t seal;
        bool noticed;
    } rows[] = {{599.0f, 0.0f, fourCc("ST16"), true},   {601.0f, 0.0f, fourCc("ST16"), false},
                {650.0f, 0.0f, fourCc("ST16"), false},  {300.0f, 55.0f, fourCc("ST16"), true},
                {300.0f, 70.0f, fourCc("ST16"), false}, {300.0f, 180.0f, fourCc("ST16"), false},
                {600.0f, 0.0f, fourCc("ST16"), false},  {300.0f, 57.0f, fourCc("ST16"), true},
                {300.0f, 62.0f, fourCc("ST16"), false}, {300.0f, 0.0f, 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.distance) + " at " + std::to_string(row.degrees) + " degrees");
        ItemFloor floor;
        floor.playerAccess()->setWornSealCode(row.seal);
        ItemInstance* trap = floor.make("TP01");
        trap->position = {0.0f, 20.0f, 0.0f};
        itemLaunch(floor.ctx(), trap, 0.0f, nullptr);
        floor.ticks(20);
        ASSERT_EQ(trap->worldState, kResting);
        trap->state &= ~item_state::kIdentified;
        const float a = row.degrees * 3.14159265f / 180.0f;
        floor.player->frame.position = trap->position - Vec3{std::sin(a), 0.0f, std::cos(a)} * row.distance;
        floor.player->frame.position.y = 0.0f;
        gameMessageWindow().reset();
        floor.ticks(2);
        EXPECT_EQ(trap->identified(), row.noticed);
        EXPECT_EQ(messagesShown(), row.noticed ? 1u : 0u);
        if (row.noticed) EXPECT_EQ(newestMessage(), "Noticed: " + itemDisplayName(floor.ctx(), *trap));
    }
    data::stringsInstall(data::StringTable{});
}

// A "BN" item bursts where its flight touches: sound 213, and it is gone.
TEST(ItemsInTheWorld, ABnItemBurstsWhereItsFlightEnds) {
    ItemFloor floor;
    ItemInstance* item = floor.make("BN01");
    itemThrow(floor.ctx(), item, {0.0f, 60.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, nullptr);
    floor.ticks(30);
    EXPECT_EQ(floor.sound.count(213), 1);
    EXPECT_EQ(floor.sound.count(182), 0);
    EXPECT_FALSE(item->presentInWorld());
}

// The preview of a sword's throw (speed 30, drag 0.1, three times its gravity 0.74 a step):
// a pair of vertices every other step, across the side by the phase, which grows by 0.05
// a pair and starts again at 0 past 1; green by the phase, full alpha.
TEST(ItemsInTheWorld, TheThrowArcPairsVerticesAlongTheFlight) {
    ItemFloor floor;
    ItemInstance* sword = floor.make("SD01");
    Vec3 vertices[60];
    uint32_t colours[60];
    float phase = 1.0f;
    sword->throwArc(floor.ctx(), {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, vertices, colours,
                    phase);
    EXPECT_FLOAT_EQ(phase, 0.95f);
    const struct {
        int pair;
        float y, z, across;
        uint32_t green;
    } rows[] = {{0, 100.0f, 0.0f, 0.95f, 245},
                {1, 93.34f, 59.9f, 1.0f, 255},
                {2, 77.8f, 119.4f, 0.0f, 63},
                {3, 53.38f, 178.5f, 0.05f, 73},
                {29, -3497.7f, 1574.7f, -1.0f, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pair);
        const Vec3& a = vertices[2 * row.pair];
        const Vec3& b = vertices[2 * row.pair + 1];
        EXPECT_NEAR((a.x + b.x) / 2.0f, 0.0f, 1e-4f);
        EXPECT_NEAR(a.y, row.y, 0.05f);
        EXPECT_NEAR(b.y, row.y, 0.05f);
        EXPECT_NEAR(a.z, row.z, 0.05f);
        EXPECT_NEAR(b.z, row.z, 0.05f);
        if (row.across < 0.0f) continue;
        EXPECT_NEAR(a.x, row.across, 1e-4f);
        EXPECT_NEAR(b.x, -row.across, 1e-4f);
        EXPECT_EQ(colours[2 * row.pair], row.green << 8 | 0xff000000u);
        EXPECT_EQ(colours[2 * row.pair + 1], row.green << 8 | 0xff000000u);
    }
    phase = 0.02f;
    sword->throwArc(floor.ctx(), {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, vertices, colours,
                    phase);
    EXPECT_EQ(phase, 1.0f);
    phase = 0.05f;
    // Thrown upward and to the side: it climbs by 0.6 of the speed less the gravity's steps.
    sword->throwArc(floor.ctx(), {0.0f, 100.0f, 0.0f}, {0.48f, 0.6f, 0.64f}, {0.8f, 0.0f, -0.6f}, vertices, colours,
                    phase);
    EXPECT_EQ(phase, 0.0f);
    const Vec3 expected[] = {{28.752f, 129.34f, 38.336f}, {57.312f, 149.8f, 76.416f}};
    for (int pair = 1; pair <= 2; ++pair) {
        const Vec3 middle = (vertices[2 * pair] + vertices[2 * pair + 1]) * 0.5f;
        EXPECT_NEAR(middle.x, expected[pair - 1].x, 0.01f) << pair;
        EXPECT_NEAR(middle.y, expected[pair - 1].y, 0.01f) << pair;
        EXPECT_NEAR(middle.z, expected[pair - 1].z, 0.01f) << pair;
    }
    // A coat (drag 0.6) stops after 50 steps: 765 along its flight, and no further.
    ItemInstance* coat = floor.make("CT01");
    coat->throwArc(floor.ctx(), {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, vertices, colours, phase);
    EXPECT_NEAR(vertices[58].z, 765.0f, 0.05f);
}

TEST(ItemsInTheWorld, CharacterCodeDropsThroughItsHooks) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    chrItemHooks().place(item, {700.0f, 80.0f, 700.0f});
    chrItemHooks().launch(item, 0.0f);
    EXPECT_TRUE(chrItemHooks().liesInWorld(item));
    floor.ticks(30);
    EXPECT_EQ(item->worldState, kResting);
    EXPECT_NEAR(item->position.x, 700.0f, 1e-3f);
    chrItemHooks().access(item, ChrItemHooks::Destroy);
    EXPECT_FALSE(floor.adapter().isRegistered(item));
}

// A character carrying an item hands it its position and axes; dropping the item also sets it down
// where it is.
TEST(ItemEntities, TheCarrierHandsItsFrameToItsItem) {
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        ItemFloor floor;
        ItemInstance* item = floor.make("SD01");
        Chr carrier;
        carrier.itemLink = item;
        carrier.frame.position = {120.0f, 40.0f, -60.0f};
        carrier.frame.right = {0.0f, 0.0f, -1.0f};
        carrier.frame.up = {0.0f, 1.0f, 0.0f};
        carrier.frame.forward = {1.0f, 0.0f, 0.0f};
        if (drop)
            itemEntityDrop(carrier);
        else
            itemEntityCopyTransform(carrier);
        EXPECT_EQ(item->position, carrier.frame.position);
        if (!drop) {
            EXPECT_EQ(item->right, carrier.frame.right);
            EXPECT_EQ(item->forward, carrier.frame.forward);
        }
        EXPECT_EQ(item->hasState(item_state::kDroppedInPlace), drop);
        EXPECT_EQ(item->nextWorldState, drop ? kFalling : 0);
        carrier.itemLink = nullptr;
    }
}

TEST(ItemEntities, EnterWorldRevivesTheExistingEntity) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    Chr* entity = itemEntityOf(item);
    ASSERT_NE(entity, nullptr);
    floor.adapter().removeItemFromWorld(item);
    EXPECT_TRUE(entity->removed());
    floor.adapter().placeItemInWorld(item);
    EXPECT_EQ(itemEntityOf(item), entity);
    EXPECT_FALSE(entity->removed());
    int carriers = 0;
    for (Chr* c : characterList().live) carriers += c->itemLink == item ? 1 : 0;
    EXPECT_EQ(carriers, 1);
}

TEST(ItemEntities, UnlistedEntityDropsItsItem) {
    ItemFloor floor;
    Chr* entity = characterList().adopt(itemEntitySpawn(fourCc("SD01")));
    entity->tag = fourCc("SD01");
    itemEntityBind(*entity);
    EXPECT_EQ(entity->itemLink, nullptr);
    EXPECT_EQ(entity->flags, Chr::kFlagRemoved);
    ItemInstance* item = floor.adapter().itemAt(floor.adapter().itemCount() - 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->code, fourCc("SD01"));
    EXPECT_EQ(item->entityFlags & item_entity::kPresent, 0u);
}

TEST(ItemEntities, PlayerHandThrowTakesTheItemFromTheBag) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), item));
    itemThrowFromPlayerHand(item, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(floor.ctx().bag->count, 0);
    EXPECT_TRUE(item->presentInWorld());
    EXPECT_EQ(item->nextWorldState, kThrown);
    EXPECT_EQ(item->position.z, floor.player->frame.position.z);
}

// An item in the world wears its category's model (flags 0x44000001 added, the
// model marked loaded); one with a skeleton gets its clips and its animation
// player bound to them; without its file the item stands without a model.
TEST(ItemEntities, AnItemInTheWorldWearsItsCategorysModel) {
    // clang-format off
    const struct { const char* code; const char* model; bool written; bool skeleton; } rows[] = {
        {"SD01", "DATA/OBJ/OBJ001.IGB", true,  false},
        {"HT00", "DATA/OBJ/OBJ005.IGB", true,  false},
        {"GN00", "DATA/OBJ/OBJ002.IGB", true,  true},
        {"SD01", "DATA/OBJ/OBJ001.IGB", false, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " " << row.written << " " << row.skeleton);
        ItemFloor floor;
        TempDir data;
        characterList().dataRoot = data.path();
        if (row.skeleton) {
            ChrModelDesc desc;
            desc.clips = {{"M001", 30}, {"M002", 20}};
            writeAssetFile(data.path(), row.model, writeChrModel(desc));
        } else if (row.written) {
            IgbBuilder model;  // an empty scene: enough to be loaded
            igbSceneInfo(model, igbNode(model, "igGroup", "root", {}));
            writeAssetFile(data.path(), row.model, model.bytes());
        }
        ItemInstance* item = floor.make(row.code);
        ASSERT_NE(item, nullptr);
        item->position = {300.0f, 20.0f, 300.0f};
        itemLaunch(floor.ctx(), item, 0.0f, nullptr);
        Chr* entity = itemEntityOf(item);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->modelFlags & 0x44000001u, 0x44000001u);
        EXPECT_EQ(entity->model.parts.size(), row.written ? 1u : 0u);
        EXPECT_EQ(entity->model.animated(), row.written);
        EXPECT_EQ(entity->model.clips.size(), row.skeleton ? 2u : 0u);
        EXPECT_EQ(entity->model.anim.clips != nullptr, row.skeleton);
        EXPECT_EQ(entity->model.anim.skeleton != nullptr, row.skeleton);
        floor.ticks(30);
        EXPECT_EQ(item->worldState, kResting);
        EXPECT_EQ(entity->model.parts.size(), row.written ? 1u : 0u);
    }
}

// An item that comes to rest in a shallow valley touches both its slopes: the
// first contact's face gives the floor normal, the second's the surface normal
// the item stands up along. On one flat face there is no second contact.
TEST(ItemEntities, ASecondFloorContactGivesTheSurfaceNormal) {
    for (const bool valley : {true, false}) {
        SCOPED_TRACE(valley);
        ItemFloor floor;
        if (valley) {
            // Two slopes of 100 in 1000 meeting along z at x = 0, y = 0.
            const std::vector<ClsTriangleDesc> faces = {
                {{{{-1000.0f, 100.0f, -1000.0f}, {-1000.0f, 100.0f, 1000.0f}, {0.0f, 0.0f, 1000.0f}}}, 'F', ""},
                {{{{0.0f, 0.0f, 1000.0f}, {0.0f, 0.0f, -1000.0f}, {-1000.0f, 100.0f, -1000.0f}}}, 'F', ""},
                {{{{0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, 1000.0f}, {1000.0f, 100.0f, 1000.0f}}}, 'F', ""},
                {{{{1000.0f, 100.0f, 1000.0f}, {1000.0f, 100.0f, -1000.0f}, {0.0f, 0.0f, -1000.0f}}}, 'F', ""},
            };
            auto mesh = std::make_shared<CollisionMesh>();
            collisionBuildSet(*mesh, clsFromTriangles(faces));
            auto set = std::make_shared<CollisionSet>();
            set->instances.push_back({mesh, {}});
            collisionSetActive(set);
        }
        ItemInstance* item = floor.make("SD01");
        item->position = {0.0f, 60.0f, 100.0f};
        itemLaunch(floor.ctx(), item, 0.0f, nullptr);
        floor.ticks(40);
        ASSERT_EQ(item->worldState, kResting);
        ASSERT_NE(item->floorPolygon, nullptr);
        EXPECT_EQ(item->hasSurfaceNormal, valley ? 1 : 0);
        if (!valley) continue;
        const float side = 0.09950372f;  // the slopes' normals: (-+0.0995, 0.995, 0)
        EXPECT_NEAR(std::fabs(item->floorNormal.x), side, 1e-4f);
        EXPECT_NEAR(std::fabs(item->surfaceNormal.x), side, 1e-4f);
        EXPECT_LT(item->floorNormal.x * item->surfaceNormal.x, 0.0f);  // one of each slope
        EXPECT_NEAR(item->surfaceNormal.y, 0.99503719f, 1e-4f);
        EXPECT_NEAR(item->up.x, item->surfaceNormal.x, 1e-3f);
        EXPECT_NEAR(item->up.y, item->surfaceNormal.y, 1e-3f);
    }
}

// The character code finishes the bag's pending action through its hook, as
// the release of the player's throw: the item put down leaves the bag at the
// release point.
TEST(ItemEntities, TheCharacterHookFinishesThePendingPutDown) {
    ItemFloor floor;
    ItemInstance* item = floor.make("SD01");
    ASSERT_TRUE(floor.ctx().bag->add(floor.ctx(), item));
    PendingItemAction& pending = itemsMenu().pendingAction;
    ASSERT_TRUE(itemPutDown(floor.ctx(), pending, 0, false));
    ASSERT_TRUE(chrItemHooks().pendingThrow);
    EXPECT_EQ(chrItemHooks().pendingThrow(), item);
    ASSERT_TRUE(chrItemHooks().finishPendingThrow);
    chrItemHooks().finishPendingThrow(*floor.player, {0.0f, 50.0f, -950.0f});
    EXPECT_EQ(floor.ctx().bag->count, 0);
    EXPECT_EQ(pending.kind, PendingItemAction::None);
    EXPECT_EQ(chrItemHooks().pendingThrow(), nullptr);
    EXPECT_TRUE(item->presentInWorld());
    EXPECT_FLOAT_EQ(item->position.x, 0.0f);
    EXPECT_FLOAT_EQ(item->position.z, -950.0f);
}

// The character code asks the bag where its hand-over target stands, to face it while handing over.
TEST(ItemEntities, TheCharacterHookTellsWhereTheHandOverTargetStands) {
    ItemFloor floor;
    ASSERT_TRUE(chrItemHooks().handOverTarget);
    alchemy::Vec3 at{};
    EXPECT_FALSE(chrItemHooks().handOverTarget(at));
    floor.player->frame.position = {120.0f, 30.0f, -40.0f};
    floor.ctx().bag->handOverTarget = floor.playerAccess();
    ASSERT_TRUE(chrItemHooks().handOverTarget(at));
    EXPECT_EQ(at, (alchemy::Vec3{120.0f, 30.0f, -40.0f}));
    floor.ctx().bag->handOverTarget = nullptr;
}

// Transmuting the world's items shows effect 108 (scale 100, no offset) on each
// item that changes, then plays sound 85 and puts texts 663 and 751 in the
// message window, but only when some item changed: a skill lying in the world is
// spared, and with nothing else there nothing is said.
TEST(ItemEntities, TransmutingTheWorldSaysSoOnlyWhenAnItemChanged) {
    BootExeDesc texts;
    texts.english = {{663, "Items changed"}, {751, "into something else"}};
    const Bytes image = writeBootExe(texts);
    data::StringTable table;
    table.readExecutable(data::DataSpan(image));
    data::stringsInstall(table);
    for (const bool withSword : {false, true}) {
        SCOPED_TRACE(withSword);
        ItemFloor floor;
        ExiDesc effects = exiQuadEffectDesc();
        effects.effects.resize(109, effects.effects[0]);
        ASSERT_TRUE(effectsWorld().install(writeExi(effects)));
        ItemInstance* skill = floor.make("IS01");
        skill->position = {300.0f, 20.0f, 300.0f};
        itemLaunch(floor.ctx(), skill, 0.0f, nullptr);
        ItemInstance* sword = nullptr;
        if (withSword) {
            sword = floor.make("SD01");
            sword->position = {-300.0f, 20.0f, 300.0f};
            itemLaunch(floor.ctx(), sword, 0.0f, nullptr);
        }
        floor.ticks(30);
        gameMessageWindow().reset();
        floor.sound.ids.clear();
        const Vec3 at = sword != nullptr ? sword->position : Vec3{};
        floor.adapter().transmuteWorldItems(fourCc("TL03"));
        EXPECT_EQ(skill->code, fourCc("IS01"));
        if (withSword) EXPECT_EQ(sword->code, fourCc("TL03"));
        EXPECT_EQ(floor.sound.count(85), withSword ? 1 : 0);
        EXPECT_EQ(messagesShown(), withSword ? 2u : 0u);
        if (withSword) {
            EXPECT_STREQ(gameMessageWindow().lines[1].data(), "Items changed");
            EXPECT_STREQ(gameMessageWindow().lines[0].data(), "into something else");
        }
        int shown = 0;
        for (const EffectInstance& effect : effectsWorld().instances) {
            if (effect.inUse == 0 || effect.effect != 108) continue;
            ++shown;
            Vec3 placed;
            alchemy::mat4GetTranslation(placed, effect.placement);
            EXPECT_FLOAT_EQ(placed.x, at.x);
            EXPECT_FLOAT_EQ(placed.z, at.z);
            EXPECT_EQ(effect.scale[0], 100.0f);
            EXPECT_EQ(effect.forwardOffset, 0.0f);
        }
        EXPECT_EQ(shown, withSword ? 1 : 0);
    }
    data::stringsInstall(data::StringTable{});
}

TEST(ItemEntities, WdFloorNeedsAPolygon) {
    ItemFloor floor;
    EXPECT_FALSE(floor.adapter().entityHooks->wdFloorActive(nullptr));
}

// A floor face spoils food only while flag 73 is set and its code begins with "WD".
TEST(ItemEntities, WdFloorNeedsAWdFaceWhileFlag73IsSet) {
    ItemFloor floor;
    const struct {
        const char* code;
        bool flag;
        bool active;
    } cases[] = {
        {"WD00", true, true},
        {"WD00", false, false},
        {"WA00", true, false},
        {"AD00", true, false},
    };
    for (const auto& c : cases) {
        CollisionTriangle face;
        std::copy_n(c.code, 4, face.attr.begin());
        if (c.flag)
            GameFlags::instance().set(73);
        else
            GameFlags::instance().clear(73);
        EXPECT_EQ(floor.adapter().entityHooks->wdFloorActive(&face), c.active) << c.code << ' ' << c.flag;
    }
    GameFlags::instance().clear(73);
}

// An item the game makes lying in the world comes with a listed entity; an item without one gets a
// new entity, listed, with state flags 0, when it enters the world.
TEST(ItemEntities, ItemsInTheWorldHaveListedEntities) {
    ItemFloor floor;
    auto listed = [](const Chr* entity) {
        const std::vector<Chr*>& live = characterList().live;
        return entity != nullptr && std::find(live.begin(), live.end(), entity) != live.end();
    };
    ItemInstance* made = floor.adapter().createItem(fourCc("SD01"), true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(listed(itemEntityOf(made)));
    EXPECT_EQ(made->entityFlags & item_entity::kPresent, item_entity::kPresent);

    Chr* unlisted = characterList().adopt(itemEntitySpawn(fourCc("SD02")));
    unlisted->tag = fourCc("SD02");
    itemEntityBind(*unlisted);
    ItemInstance* loose = floor.adapter().itemAt(floor.adapter().itemCount() - 1);
    ASSERT_NE(loose, nullptr);
    floor.adapter().placeItemInWorld(loose);
    Chr* entity = itemEntityOf(loose);
    ASSERT_TRUE(listed(entity));
    EXPECT_EQ(entity->state, 0u);
    EXPECT_EQ(entity->flags, Chr::kFlagInWorld);
    EXPECT_EQ(loose->entityId, entity->id);
}

// Traps placed by items.

Chr& enemyAt(const Vec3& p, int32_t hp = 100) {
    Chr* chr = characterList().adopt(std::make_unique<Chr>());
    characterList().activate(chr);
    chr->tag = fourCc("E01A");
    chr->kind = Chr::Enemy;
    chr->state |= Chr::kStateActive;
    chr->flags |= Chr::kFlagInWorld;
    chr->status.owner = chr;
    chr->status.maxHp = chr->status.hp = hp;
    chr->frame.position = p;
    return *chr;
}

TEST(ItemTraps, FloorTrapReachesEveryoneButItsSource) {
    ItemFloor floor;
    Chr& near = enemyAt({100.0f, 0.0f, 0.0f});
    Chr& far = enemyAt({1900.0f, 0.0f, 1900.0f});
    TrapObject trap;
    TrapObject::init(trap, {0.0f, 0.0f, 0.0f}, static_cast<int32_t>(TrapKind::Floor), 0, 0x4, 0, 0,
                     floor.playerAccess(), fourCc("TL01"), floor.ctx());
    EXPECT_EQ(trap.room, -1);
    EXPECT_LT(trap.radius, 0.0f);
    TrapObject::apply(trap, floor.ctx());
    EXPECT_NE(near.status.statusBits & 0x4, 0u);
    EXPECT_NE(far.status.statusBits & 0x4, 0u);
    EXPECT_EQ(floor.player->status.statusBits & 0x4, 0u);
}

TEST(ItemTraps, BurstReachesOnlyItsRadius) {
    ItemFloor floor;
    Chr& near = enemyAt({150.0f, 0.0f, 0.0f});
    Chr& far = enemyAt({400.0f, 0.0f, 0.0f});
    TrapObject trap;
    TrapObject::init(trap, {0.0f, 0.0f, 0.0f}, static_cast<int32_t>(TrapKind::Burst), 0x1, 0x4, 0, 0, nullptr,
                     fourCc("TL01"), floor.ctx());
    EXPECT_EQ(trap.radius, 200.0f);
    EXPECT_EQ(floor.sound.count(184), 1);
    TrapObject::apply(trap, floor.ctx());
    EXPECT_NE(near.status.statusBits & 0x4, 0u);
    EXPECT_EQ(far.status.statusBits & 0x4, 0u);
}

// Any status word is given, bit 0 alone too; an NPC in reach is passed over.
TEST(ItemTraps, ABurstGivesItsStatusToEnemiesButNotToNpcs) {
    ItemFloor floor;
    Chr& enemy = enemyAt({100.0f, 0.0f, 0.0f});
    Chr& npc = enemyAt({-100.0f, 0.0f, 0.0f});
    npc.kind = Chr::Npc;
    TrapObject trap;
    TrapObject::init(trap, {0.0f, 0.0f, 0.0f}, static_cast<int32_t>(TrapKind::Burst), 0, 0x1, 0, 0, nullptr,
                     fourCc("TL01"), floor.ctx());
    TrapObject::apply(trap, floor.ctx());
    EXPECT_NE(enemy.status.statusBits & 0x1, 0u);
    EXPECT_EQ(npc.status.statusBits & 0x1, 0u);
}

TEST(ItemTraps, ElementBitZeroSpoilsFoodInReach) {
    ItemFloor floor;
    ItemInstance* meat = floor.make("HT00");
    ItemInstance* spoilt = floor.make("HT02");
    meat->position = {50.0f, 0.0f, 0.0f};
    spoilt->position = {60.0f, 0.0f, 0.0f};
    itemLaunch(floor.ctx(), meat, 0.0f, nullptr);
    itemLaunch(floor.ctx(), spoilt, 0.0f, nullptr);
    TrapObject trap;
    TrapObject::init(trap, {0.0f, 0.0f, 0.0f}, static_cast<int32_t>(TrapKind::Burst), 0x1, 0, 0, 0, nullptr,
                     fourCc("TL01"), floor.ctx());
    TrapObject::apply(trap, floor.ctx());
    EXPECT_EQ(meat->code, fourCc("HT02"));
    EXPECT_EQ(spoilt->code, fourCc("HT02"));
}

TEST(ItemTraps, PlacedTrapAppliesOnItsFirstTickAndLeaves) {
    ItemFloor floor;
    Chr& enemy = enemyAt({100.0f, 0.0f, 0.0f});
    floor.adapter().placeTrap({0.0f, 0.0f, 0.0f}, static_cast<int32_t>(TrapKind::Burst), 0, 0x4, 0, 0, nullptr,
                              fourCc("TL01"));
    EXPECT_EQ(enemy.status.statusBits & 0x4, 0u);
    floor.tick();
    EXPECT_NE(enemy.status.statusBits & 0x4, 0u);
    floor.tick();
    for (Chr* c : characterList().live) EXPECT_NE(c->kind, static_cast<uint32_t>(Chr::PlacedObject));
}

// The player who steps on an upside-down trap picks it up instead when its number is 1 to 10,
// 15 to 17 or 22, or one of the cures whose status the player does not have.
TEST(ItemTraps, AnUpsideDownTrapIsPickedUpByThePlayerInsteadOfTriggering) {
    struct Row {
        const char* code;
        uint32_t status;
        bool pickedUp;
    };
    const Row rows[] = {
        {"TP00", 0, false},   {"TP01", 0, true},   {"TP10", 0, true},     {"TP11", 0x2, false}, {"TP11", 0x1, true},
        {"TP12", 0x8, false}, {"TP12", 0x4, true}, {"TP13", 0x40, false}, {"TP13", 0x20, true}, {"TP14", 0x40, false},
        {"TP14", 0x80, true}, {"TP15", 0, true},   {"TP17", 0, true},     {"TP18", 0, false},   {"TP21", 0, false},
        {"TP22", 0, true},    {"TP23", 0, false},  {"TP25", 0x10, false}, {"TP25", 0x8, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + " status " + std::to_string(row.status));
        ItemFloor floor;
        ItemInstance* trap = floor.make(row.code);
        trap->position = {0.0f, 50.0f, 0.0f};
        itemLaunch(floor.ctx(), trap, 0.0f, nullptr);
        floor.ticks(20);
        ASSERT_EQ(trap->worldState, kResting);
        trap->state |= item_state::kUpsideDown;
        floor.player->status.statusBits = row.status;
        floor.player->frame.position = {10.0f, 0.0f, 0.0f};
        floor.ticks(2);
        EXPECT_EQ(floor.ctx().bag->count, row.pickedUp ? 1 : 0);
    }
}

// A "BN22" bursting reads the floor: on a main dungeon floor 3900, 3000, 2200 or 1600 by the first of
// flags 37, 36, 35, 34 that is set, 400 with none; 700 on a branch floor, 9900 on a 400 floor
// (message 580 with the value); message 581 on any other floor.
TEST(ItemsInTheWorld, ABn22BurstingReadsTheFloor) {
    installTexts({{580, "Reading %d"}, {581, "No reading"}});
    const struct {
        int32_t floor;
        std::vector<uint32_t> flags;
        const char* shown;
    } rows[] = {
        {120, {37, 36, 35, 34}, "Reading 3900"},
        {120, {36, 35, 34}, "Reading 3000"},
        {120, {35, 34}, "Reading 2200"},
        {120, {34}, "Reading 1600"},
        {299, {}, "Reading 400"},
        {305, {37}, "Reading 700"},
        {450, {37}, "Reading 9900"},
        {50, {37}, "No reading"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.floor);
        ItemFloor floor;
        floorInfo().floor = row.floor;
        for (const uint32_t flag : row.flags) GameFlags::instance().set(flag);
        gameMessageWindow().reset();
        ItemInstance* item = floor.make("BN22");
        itemThrow(floor.ctx(), item, {0.0f, 60.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, nullptr);
        floor.ticks(30);
        EXPECT_FALSE(item->presentInWorld());
        EXPECT_EQ(messagesShown(), 1u);
        EXPECT_EQ(newestMessage(), row.shown);
    }
    data::stringsInstall(data::StringTable{});
}

// A "BN02" in flight homes in on the nearest enemy within 500 (less its radius) and 45 radians
// of cone (cosine 0.525) about its flight: it stops falling (gravity 0) and flies on at half its
// speed along its flight plus half along the line to the enemy's middle (half its body height up).
TEST(ItemsInTheWorld, ABn02HomesInOnTheNearestEnemyAhead) {
    data::PrmCharRecord record;
    record.params4[(172 - 144) / 4] = std::bit_cast<int32_t>(160.0f);  // body height 160
    const struct {
        const char* code;
        Vec3 at;  // the enemy's feet
        float speed;
        bool homes;
        Chr::Kind kind = Chr::Enemy;
    } rows[] = {
        {"BN02", {0.0f, 0.0f, 300.0f}, 1.0f, true},
        {"BN01", {0.0f, 0.0f, 300.0f}, 1.0f, false},
        {"BN02", {0.0f, 0.0f, 300.0f}, 1.0f, false, Chr::Npc},
        {"BN02", {0.0f, 0.0f, 510.0f}, 1.0f, true},     // 499.7 away beyond its radius
        {"BN02", {0.0f, 0.0f, 530.0f}, 1.0f, false},    // 519.4
        {"BN02", {229.8f, 0.0f, 192.8f}, 1.0f, true},   // 50 degrees to the side: cosine 0.61 with the drop
        {"BN02", {259.8f, 0.0f, 150.0f}, 1.0f, false},  // 60 degrees: cosine 0.47
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " at " << row.at.x << ", " << row.at.z << " speed "
                                          << row.speed << " kind " << row.kind);
        ItemFloor floor;
        Chr& enemy = enemyAt(row.at);
        enemy.kind = row.kind;
        enemy.collider.radius = 20.0f;
        enemy.status.prm = &record;
        ItemInstance* item = floor.make(row.code);
        const Vec3 from{0.0f, 100.0f, 0.0f};
        itemThrow(floor.ctx(), item, from, {0.0f, 0.0f, row.speed}, nullptr);
        floor.tick();
        EXPECT_EQ(item->gravityScale, row.homes ? 0.0f : 1.0f);
        if (row.homes) {
            Vec3 to = row.at + Vec3{0.0f, 80.0f, 0.0f} - from;
            to = to * (1.0f / alchemy::vec3Length(to));
            const Vec3 expected = (Vec3{0.0f, 0.0f, 1.0f} + to) * (0.5f * row.speed);
            EXPECT_NEAR(item->velocity.x, expected.x, 1e-4f);
            EXPECT_NEAR(item->velocity.y, expected.y, 1e-4f);
            EXPECT_NEAR(item->velocity.z, expected.z, 1e-4f);
        }
        enemy.status.prm = nullptr;
    }
}

// An item thrown out of the bag tumbles: each tick it rolls, turns and pitches by a sixth of pi
// about its own axes, so after the first tick its right, up and forward axes stand 0.433, 0.875 and
// -0.2165 high whatever its yaw. It lands square to the world without a yaw; a trap lands turned
// over while flag 925 is set.
TEST(ItemsInTheWorld, AScatteredItemTumblesAndLandsSquare) {
    for (const char* code : {"SD01", "TP01"}) {
        SCOPED_TRACE(code);
        ItemFloor floor;
        const bool trap = std::string(code) == "TP01";
        if (trap) GameFlags::instance().set(925);
        ItemInstance* item = floor.make(code);
        item->position = {0.0f, 100.0f, 0.0f};
        floor.adapter().placeItemInWorld(item);
        item->requestWorldState(static_cast<int32_t>(ItemWorldState::Scattered));
        floor.tick();
        EXPECT_NEAR(item->right.y, 0.4330f, 1e-3f);
        EXPECT_NEAR(item->up.y, 0.875f, 1e-3f);
        EXPECT_NEAR(item->forward.y, -0.2165f, 1e-3f);
        floor.ticks(60);
        ASSERT_EQ(item->worldState, kResting);
        const float side = trap ? -1.0f : 1.0f;
        EXPECT_EQ(item->hasState(item_state::kUpsideDown), trap);
        EXPECT_NEAR(item->right.x, 1.0f, 1e-4f);
        EXPECT_NEAR(item->up.y, side, 1e-4f);
        EXPECT_NEAR(item->forward.z, side, 1e-4f);
    }
}

// A trap dropped where it lies turns over when flag 925 is set, or when the draw after its yaw's
// gives (r * 101) >> 32 below 50.
TEST(ItemsInTheWorld, ADroppedTrapTurnsOverOnFlag925OrALowDraw) {
    const auto value = [](uint32_t r, uint64_t n) { return static_cast<uint32_t>((uint64_t{r} * n) >> 32); };
    const struct {
        const char* what;
        bool flag;
        uint32_t seed;
        bool over;
    } rows[] = {
        {"49 (50 over 102)", false,
         seedForSecondDraw([&](uint32_t r) { return value(r, 101) == 49 && value(r, 102) == 50; }), true},
        {"50", false, seedForSecondDraw([&](uint32_t r) { return value(r, 101) == 50; }), false},
        {"0", false, seedForSecondDraw([&](uint32_t r) { return value(r, 101) == 0; }), true},
        {"100", false, seedForSecondDraw([&](uint32_t r) { return value(r, 101) == 100; }), false},
        {"100, flag 925", true, seedForSecondDraw([&](uint32_t r) { return value(r, 101) == 100; }), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ItemFloor floor;
        if (row.flag) GameFlags::instance().set(925);
        ItemInstance* trap = floor.make("TP01");
        trap->position = {300.0f, 50.0f, 300.0f};
        gameRandomState() = row.seed;
        trap->dropInPlace(floor.ctx());
        floor.ticks(30);
        ASSERT_EQ(trap->worldState, kResting);
        EXPECT_EQ(trap->hasState(item_state::kUpsideDown), row.over);
    }
}

// The storage keeper ("C23") takes an item into the storage (while flag 5 lets the storage take
// anything) and holds it; a gun it gives back out of the storage at once. Others only hold it.
TEST(ItemsInTheWorld, TheStorageKeeperPutsAHandedItemInTheStorageButAGun) {
    const struct {
        const char* tag;
        const char* code;
        bool flag5, stored;
    } rows[] = {{"C23A", "SD01", true, true},
                {"C23A", "GN00", true, false},
                {"C23A", "SD01", false, false},
                {"C05A", "SD01", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + " " + row.code + (row.flag5 ? ", flag 5" : ""));
        ItemFloor floor;
        if (row.flag5) GameFlags::instance().set(5);
        Chr* npc = characterList().adopt(std::make_unique<Chr>());
        characterList().activate(npc);
        npc->tag = tagOf(row.tag);
        npc->kind = Chr::Npc;
        npc->frame.position = {0.0f, 0.0f, -950.0f};
        ItemInstance* item = floor.make(row.code);
        ASSERT_TRUE(item->handOver(floor.ctx(), *chrAccessFor(npc)));
        EXPECT_EQ(npc->heldItem, item);
        EXPECT_EQ(floor.ctx().storage->indexOf(item) >= 0, row.stored);
        EXPECT_EQ(floor.ctx().storage->count, row.stored ? 1 : 0);
        npc->heldItem = nullptr;
    }
}

// On floor 100 the kept items come back, but a gun while flag 30 is set is destroyed instead.
TEST(ItemsInTheWorld, AKeptGunIsDestroyedWhileFlag30IsSet) {
    for (const bool flag30 : {false, true}) {
        SCOPED_TRACE(flag30);
        ItemFloor floor;
        data::AssetRoot assets{"."};
        uint32_t layoutRandom = 0;
        Dungeon dungeon(assets, &layoutRandom);
        dungeon.flagTest = [flag30](unsigned flag) { return flag30 && flag == 30; };
        ItemInstance* gun = floor.make("GN00");
        ItemInstance* sword = floor.make("SD01");
        itemsInventory().kept[0] = gun;
        itemsInventory().kept[1] = sword;
        itemsDropKept(dungeon);
        EXPECT_EQ(floor.adapter().isRegistered(gun), !flag30);
        if (flag30) EXPECT_EQ(itemsInventory().kept[0], nullptr);
        EXPECT_TRUE(floor.adapter().isRegistered(sword));
        itemsInventory().kept = {};
    }
}

// A trap acts on the character that steps on it (effect 136 at the trap) and keeps it as its contact
// while it stands there; when the contact steps off, a use is counted, and the last use ends the
// trap: effect 233, sound 214, message 589 with its name, gone; flag 96 when it was dropped on floor 91.
TEST(ItemTraps, ATrapActsOnItsContactAndIsUsedUpWhenTheLastContactLeaves) {
    installTexts({{589, "%s is used up"}});
    const struct {
        int32_t uses;
        bool droppedOn91;
    } rows[] = {{2, false}, {1, false}, {1, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.uses) + (row.droppedOn91 ? ", dropped on floor 91" : ""));
        ItemFloor floor;
        installEffects(234);
        ItemInstance* trap = floor.make("TP17");
        trap->position = {0.0f, 50.0f, 0.0f};
        itemLaunch(floor.ctx(), trap, 0.0f, nullptr);
        floor.ticks(20);
        ASSERT_EQ(trap->worldState, kResting);
        trap->counter = row.uses;
        if (row.droppedOn91) trap->state |= item_state::kDroppedTp91;
        const std::string name = itemDisplayName(floor.ctx(), *trap);
        floor.player->frame.position = {10.0f, 0.0f, 0.0f};
        floor.ticks(3);
        EXPECT_EQ(effectsShown(136), 1);
        EXPECT_EQ(trap->counter, row.uses);
        gameMessageWindow().reset();
        floor.player->frame.position = {0.0f, 0.0f, -1000.0f};
        floor.ticks(2);
        const bool usedUp = row.uses == 1;
        EXPECT_EQ(trap->presentInWorld(), !usedUp);
        EXPECT_EQ(effectsShown(233), usedUp ? 1 : 0);
        EXPECT_EQ(floor.sound.count(214), usedUp ? 1 : 0);
        EXPECT_EQ(messagesShown(), usedUp ? 1u : 0u);
        if (usedUp) EXPECT_EQ(newestMessage(), name + " is used up");
        EXPECT_EQ(GameFlags::instance().test(96), row.droppedOn91);
        if (!usedUp) EXPECT_EQ(trap->counter, row.uses - 1);
    }
    data::stringsInstall(data::StringTable{});
}

TEST(GroundMarkers, TwentiethMarkerRemovesTheFarthest) {
    ItemFloor floor;
    floor.player->frame.position = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(floor.adapter().placeMarker({100.0f + 50.0f * static_cast<float>(i), 0.0f, 0.0f}));
    int live = 0;
    float farthest = 0.0f;
    for (Chr* c : characterList().live)
        if (c->kind == Chr::PlacedObject && !c->removed()) {
            ++live;
            farthest = std::max(farthest, c->frame.position.x);
        }
    EXPECT_EQ(live, 19);
    EXPECT_EQ(farthest, 100.0f + 50.0f * 18.0f);  // the newest was the farthest
    EXPECT_EQ(itemEntityState().markers.count, 19);
    EXPECT_EQ(floor.sound.count(116), 20);  // each marker sounds where it lies
    EXPECT_EQ(floor.sound.lastVolume[116], 1.0f);
    floor.tick();  // the farthest leaves the list; the others keep their entries
    EXPECT_EQ(itemEntityState().markers.count, 19);
}

// Of two markers equally far from the player, only a strictly farther one
// replaces the first found: the older goes.
TEST(GroundMarkers, OfTwoEquallyFarMarkersTheOlderGoes) {
    ItemFloor floor;
    floor.player->frame.position = {0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(floor.adapter().placeMarker({-1000.0f, 0.0f, 0.0f}));
    for (int i = 0; i < 18; ++i)
        ASSERT_TRUE(floor.adapter().placeMarker({100.0f + 20.0f * static_cast<float>(i), 0.0f, 0.0f}));
    ASSERT_TRUE(floor.adapter().placeMarker({1000.0f, 0.0f, 0.0f}));
    std::vector<float> kept;
    for (Chr* c : characterList().live)
        if (c->kind == Chr::PlacedObject && !c->removed() && std::fabs(c->frame.position.x) == 1000.0f)
            kept.push_back(c->frame.position.x);
    EXPECT_EQ(kept, std::vector<float>{1000.0f});
}

TEST(GroundMarkers, NoFloorBelowGivesNoEffect) {
    ItemFloor floor;
    EXPECT_EQ(placeMarkerEffect(145, {5000.0f, 0.0f, 5000.0f}), -1);
    EXPECT_GE(placeMarkerEffect(145, {0.0f, 0.0f, 0.0f}), 0);
}

// An effects archive whose effect 145, the marker's, is a quad.
void installMarkerEffect() {
    ExiDesc desc = exiQuadEffectDesc();
    desc.effects.resize(146, desc.effects[0]);
    ASSERT_TRUE(effectsWorld().install(writeExi(desc)));
}

// The marker's effect lies where the cast down from 10 above the point stops (its
// sphere of radius 1 touches the floor 1 above it), raised 0.15; its up row is the
// floor's normal and its other rows turn about it by one draw of whole degrees.
TEST(GroundMarkers, TheMarkersEffectLiesOnTheFloorTurnedByOneDraw) {
    ItemFloor floor;
    installMarkerEffect();
    // clang-format off
    const struct { uint32_t seed; Vec3 first, third; } rows[] = {
        {0xc230d16du, {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -100.0f}},   // 0 degrees
        {0x0230d16du, {0.0f, 0.0f, -100.0f}, {-100.0f, 0.0f, 0.0f}},  // 90 degrees
    };
    // clang-format on
    for (const auto& row : rows) {
        gameRandomState() = row.seed;
        const int32_t id = placeMarkerEffect(145, {30.0f, 50.0f, -40.0f});
        ASSERT_NE(effectsWorld().findInstance(id), nullptr);
        EXPECT_EQ(effectsWorld().findInstance(id)->forwardOffset, 0.0f);
        const alchemy::Mat4& m = effectsWorld().findInstance(id)->placement;
        const float expected[16] = {row.first.x, row.first.y, row.first.z, 0.0f, 0.0f,  100.0f, 0.0f,   0.0f,
                                    row.third.x, row.third.y, row.third.z, 0.0f, 30.0f, 1.15f,  -40.0f, 1.0f};
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-3f) << row.seed << " element " << i;
    }
}

// The marker farthest from the player goes, wherever the player stands; its
// effect (number 145) is told to run out: no more repeats, looping back to 0.
TEST(GroundMarkers, TheMarkerFarthestFromThePlayerGoesAndItsEffectRunsOut) {
    ItemFloor floor;
    installMarkerEffect();
    floor.player->frame.position = {2000.0f, 0.0f, 0.0f};
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(floor.adapter().placeMarker({100.0f + 50.0f * static_cast<float>(i), 0.0f, 0.0f}));
    int32_t firstEffect = -1;
    for (Chr* c : characterList().live)
        if (c->kind == Chr::PlacedObject && c->frame.position.x == 100.0f) firstEffect = c->object->iwork[9];
    ASSERT_NE(effectsWorld().findInstance(firstEffect), nullptr);
    EXPECT_EQ(effectsWorld().findInstance(firstEffect)->effect, 145);
    EXPECT_EQ(effectsWorld().findInstance(firstEffect)->overrideOn, 0);
    ASSERT_TRUE(floor.adapter().placeMarker({1050.0f, 0.0f, 0.0f}));
    floor.ticks(1);
    float nearest = 1e9f;
    for (Chr* c : characterList().live)
        if (c->kind == Chr::PlacedObject && !c->removed()) nearest = std::min(nearest, c->frame.position.x);
    EXPECT_EQ(nearest, 150.0f);  // the marker at 100 was the farthest from 2000
    const EffectInstance* effect = effectsWorld().findInstance(firstEffect);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->overrideOn, 1);
    EXPECT_EQ(effect->overrideRepeat, 0);
    EXPECT_EQ(effect->overrideTo, 0);
}

}  // namespace
