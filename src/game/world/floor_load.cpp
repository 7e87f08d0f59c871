#include "game/world/floor_load.h"

#include <string>

#include "audio/sound_manager.h"
#include "base_folders.h"
#include "game/chr/chr.h"
#include "game/chr/chr_contact.h"
#include "game/chr/enemy_kinds.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/collision.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/floor/free_camera.h"
#include "game/hud/game_ui.h"
#include "game/items/game_access.h"
#include "game/items/inventory.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/render/post/shadow_pass.h"
#include "game/shell/data_failure.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "game/world/game_hooks.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"
#include "game/world/world_steps.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kControlFloor95Event = 1u << 20;

struct LevelFlag {
    int32_t level;
    uint32_t flag;
};

// clang-format off
// Searched from the first row.
constexpr LevelFlag kMainLevelFlags[] = {
    {0, 984}, {1, 985}, {2, 986}, {3, 987}, {4, 988}, {5, 989}, {6, 990}, {7, 991}, {8, 992}, {10, 993},
    {11, 994}, {12, 995}, {14, 996}, {15, 997}, {16, 998}, {18, 999}, {20, 1000}, {25, 1001}, {28, 1002},
    {29, 1003}, {39, 1004}, {30, 1007}, {22, 1008},
};
constexpr LevelFlag kDeepLevelFlags[] = {{2, 52}, {5, 53}, {10, 54}, {15, 55}, {99, 56}};
// clang-format on

template <size_t N>
void setLevelFlag(const LevelFlag (&table)[N], int32_t level) {
    for (const LevelFlag& row : table) {
        if (row.level != level) continue;
        GameFlags::instance().set(row.flag);
        return;
    }
}

void mainDungeonStoryFlags(int32_t level) {
    GameFlags& flags = GameFlags::instance();
    switch (level) {
        case 13: flags.set(42); break;
        case 4: flags.set(41); break;
        case 3: flags.set(40); break;
        case 2:
            if (flags.test(38))
                flags.clear(38);
            else
                flags.set(38);
            flags.set(39);
            break;
        case 0:
            flags.set(32);
            GameCounters::instance().add(26, 1);
            if (flags.test(22)) flags.setRunResult(1114);
            flags.setRunResult(1119);
            if (flags.test(37)) flags.setRunResult(1127);
            break;
        default: break;
    }
}

// The Dungeon's hooks for this floor: the entity hooks with the floor's own slots, the flags,
// and the item of a category by the floor's drop weights.
void giveDungeonHooks(Dungeon& dungeon) {
    dungeon.flagTest = [](unsigned flag) { return GameFlags::instance().test(flag); };
    dungeon.flagSet = [](unsigned flag) { GameFlags::instance().set(flag); };
    dungeon.itemPick = [](int category, unsigned roll) {
        itemRulesInit();
        return itemsContext().codeForRoll(category, roll);
    };
    EntityHooks hooks = entityHooks();
    hooks.dropItem = &entityDropItem;
    hooks.placePlayer = &entityPlacePlayer;
    hooks.entitiesPlaced = &enemyKindsCaptureLimits;
    hooks.floor100Items = [] {
        if (Dungeon* current = currentDungeon()) itemsDropKept(*current);
    };
    dungeon.entityHooks = std::move(hooks);
}

// Every live player, non-player character and enemy, in list order. The sweep
// of a moving body stops at those marked in `pushable`: the solid ones, which
// block like a wall; the others overlap softly through the contact push.
void characterBodies(std::vector<CollBody>& list) {
    for (Chr* chr : characterList().live) {
        if (chr->kind > Chr::Enemy) continue;
        CollBody body = collBodyOf(*chr);
        body.active = chr->active() ? 1 : 0;
        body.excluded = (chr->state & Chr::kStateHeldByEvent) != 0 ? 1 : 0;
        body.pushable = chrIsSolidBody(*chr) ? 1 : 0;
        list.push_back(body);
    }
}

void fillCollisionCallbacks(FloorMapScene& scene) {
    CollisionSet& set = *scene.collision;
    set.characterBodies = &characterBodies;
    Chr* player = characterList().player;
    set.playerPosition = player != nullptr ? &player->frame.position : nullptr;
    set.cellLookup = [](const alchemy::Vec3& at) -> uint32_t* {
        Dungeon* dungeon = currentDungeon();
        if (dungeon == nullptr) return nullptr;
        const float position[3] = {at.x, at.y, at.z};
        int32_t cellX = 0;
        int32_t cellZ = 0;
        return dungeon->cellAt(position, cellX, cellZ);
    };
    set.contactPush = &chrContactPush;
}

// A floor without its table, rooms or collision cannot be played: the game stops and
// the player is told which file (the error names it), rather than left before a black window.
void floorFilesFailed(int32_t floor, const std::string& error) {
    gameDataFailed("floor " + std::to_string(floor), error);
}

}  // namespace

void forgetDungeonCells() {
    for (Chr* chr : characterList().live) chr->cell = nullptr;
}

bool loadFloor(GameRuntime& rt) {
    const int32_t floor = rt.currentFloor;
    rt.floorGeneration += 1;
    clearRoomEffects(rt);
    FloorInfo& info = floorInfo();
    info.forcedOn = 0;
    info.forcedOff = 0;

    if (!rt.assetRoot)
        rt.assetRoot = std::make_unique<data::AssetRoot>(rt.assetsFolder.empty() ? assetsDir() : rt.assetsFolder);
    rt.assetRoot->pack = data::assetFloorPack(floor);
    // The old map scene's collision sets lie on the old Dungeon's meshes: neither
    // may stay active once that Dungeon is gone, also when this load fails.
    collisionSetActive(nullptr);
    rt.mapScene.reset();
    cameraGridClear();
    forgetDungeonCells();
    rt.dungeon.reset();
    setCurrentDungeon(nullptr);
    rt.dungeon = std::make_unique<Dungeon>(*rt.assetRoot, &gameRandomState());
    Dungeon& dungeon = *rt.dungeon;
    setCurrentDungeon(&dungeon);
    giveDungeonHooks(dungeon);

    std::string error;
    if (!dungeon.load(floor, rt.previousFloor, &error)) {
        logLine("game: floor " + std::to_string(floor) + ": " + error);
        floorFilesFailed(floor, error);
        return false;
    }
    // The items the build drops read the floor (its drop weights, floor 91's traps): this one.
    floorInfoRefresh();
    dungeon.layOut();
    if (!dungeon.loadCollision(&error)) {
        logLine("game: floor collision: " + error);
        floorFilesFailed(floor, error);
        return false;
    }
    dungeon.build();

    rt.mapScene = std::make_unique<FloorMapScene>();
    FloorMapScene& scene = *rt.mapScene;
    scene.build(dungeon, *rt.assetRoot, true);
    for (const std::string& fault : scene.fileFaults) logLine("game: " + fault);
    fillCollisionCallbacks(scene);
    post::shadowPass().buildReceiverMesh(dungeon);

    rt.mapHidden = 0;
    collisionSetActive(scene.collision);
    return true;
}

void floorEntryFlags(const GameRuntime& rt) {
    GameFlags& flags = GameFlags::instance();
    const int32_t floor = rt.currentFloor;
    const int32_t level = floorLevel(floor);
    if (floor == 91) {
        flags.set(982);
    } else if (floor == 92) {
        flags.set(46);
        flags.set(983);
    } else if (floor == 99) {
        flags.set(1005);
    } else if (floor >= 100 && floor <= 299) {
        flags.set(1270);
        if (flags.test(5)) mainDungeonStoryFlags(level);
        setLevelFlag(kMainLevelFlags, level);
    } else if (floorIsSideDungeon(floor)) {
        const uint32_t base = floorIsSideDungeon1(floor) ? 764u : floorIsSideDungeon2(floor) ? 771u : 778u;
        flags.set(base + static_cast<uint32_t>(level));
    } else if (floorIsDeepDungeon(floor)) {
        if (flags.test(919)) setLevelFlag(kDeepLevelFlags, level);
    }
}

namespace {

// An item made for the floor at a point, dropped where it is; null when the
// item rules cannot make it.
ItemInstance* dropFloorItem(uint32_t code, const alchemy::Vec3& at) {
    ItemContext& ctx = itemsContext();
    if (ctx.game == nullptr) return nullptr;
    ItemInstance* item = ctx.game->createItem(code, false);
    if (item == nullptr) return nullptr;
    item->position = at;
    item->dropInPlace(ctx);
    return item;
}

// With the gun in the bag its rounds are filled again; without it the gun lies on the floor.
void floor99Gun() {
    Inventory& bag = itemsInventory();
    if (bag.findCode(fourCc("GN00")) == nullptr) {
        dropFloorItem(fourCc("GN00"), {0.0f, 0.0f, 1000.0f});
        return;
    }
    for (int32_t i = 0; i < bag.count; ++i) {
        ItemInstance* item = bag.at(i);
        if (item != nullptr && item->category == kCatGN) item->counter = 5;
    }
}

}  // namespace

void floorEntryEvents(GameRuntime& rt) {
    const GameFlags& flags = GameFlags::instance();
    uint32_t& control = rt.playerControl.flags;
    switch (rt.currentFloor) {
        case 95:
            if (!flags.test(1)) {
                eventStart(1);
            } else if (flags.test(2)) {
                eventStart(51);
            } else if ((control & kControlFloor95Event) != 0) {
                control &= ~kControlFloor95Event;
                eventStart(53);
            } else {
                eventStart(52);
            }
            return;
        case 92:
            if (flags.test(15)) {
                ItemInstance* item = dropFloorItem(fourCc("IS01"), {0.0f, 100.0f, 0.0f});
                pointTriggerCreate(fourCc("PT13")).target = item;
            } else {
                eventStart(flags.test(88) ? 6 : 62);
            }
            return;
        case 96: eventStart(flags.test(88) ? 71 : 72); return;
        case 99:
            if (flags.test(33)) {
                floor99Gun();
                return;
            }
            break;
        default: break;
    }
    if (rt.dungeon && rt.dungeon->fdt.mapNumber == 6 && rt.mapScene) rt.mapScene->setToggle(flags.test(73) ? 0 : 1);
}

void setFloorReverb(const GameRuntime& rt) {
    const int32_t floor = rt.currentFloor;
    const int32_t level = floorLevel(floor);
    struct Reverb {
        int32_t floor, mode, depth;
    };
    // clang-format off
    static constexpr Reverb kFixed[] = {
        {91, 4, 0x2000}, {92, 2, 0x3000}, {93, 1, 0x1000}, {94, 1, 0x800},
        {95, 1, 0x3000}, {96, 5, 0x2000}, {99, 5, 0x4000},
    };
    // clang-format on
    for (const Reverb& row : kFixed) {
        if (row.floor != floor) continue;
        soundManager().setEffect(row.mode, row.depth);
        return;
    }
    if (floorIsSideDungeon(floor))
        soundManager().setEffect(3, level * 800 + 0x1000);
    else if ((floor >= 100 && floor <= 299) || floorIsDeepDungeon(floor))
        soundManager().setEffect(3, level * 400 + 0x1800);
}

// Each effect at once, through its event binding when one is filled.
void setFloorScreenFx(float bloomA, float bloomB, float dofDistance, float overlayLevel) {
    const EventBindings& bindings = eventBindings();
    if (bindings.bloomTo) bindings.bloomTo(bloomA, bloomB, 0);
    if (bindings.depthOfFieldTo) bindings.depthOfFieldTo(dofDistance, 0);
    if (bindings.overlayTo) bindings.overlayTo(overlayLevel, 0);
}

}  // namespace zimbrel::game
