/*
 * Fills the hook tables through which the flag, progress, save, point-trigger and event rules
 * reach the game, and hands the floor's build its entity hooks. The callbacks hold no state of
 * their own: they look up the runtime, the character list's player or the current dungeon when
 * called, so they stay valid across scene switches and floor changes. Entities travel as untyped
 * pointers, and the stage-trigger list is what tells a point trigger from a character. That list
 * therefore has to be emptied by entityHooks before a build and filled by stageSpawn before the
 * other entity hooks see the pointer.
 */
#include "game/world/game_hooks.h"

#include <algorithm>
#include <cstring>
#include <numbers>
#include <string>

#include "data/prm.h"
#include "game/chr/chr.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/floor/game_camera.h"
#include "game/hud/game_ui.h"
#include "game/items/item_entity.h"
#include "game/items/items.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/player/player_control.h"
#include "game/progress/progress_hooks.h"
#include "game/progress/run_progress.h"
#include "game/render/post/screen_fx.h"
#include "game/render/post/shadow_pass.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_record.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/world/game_helpers.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/item_hooks.h"
#include "game/world/point_triggers.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Twelve words cover the console offsets 0 to 44; playerStat takes offsets past them from its
// switch.
constexpr int32_t kStatusWords = 12;  // maximum HP, HP, maximum VT, VT and the eight after them
constexpr float kNearPlane = 10.0f;
constexpr float kPi = std::numbers::pi_v<float>;

GameRuntime& runtime() { return gameRuntime(); }
Chr* hookPlayer() { return characterList().player; }
bool hasPlayer() { return hookPlayer() != nullptr; }

// A word of the player's status by its console offset.
int playerStat(int offset) {
    // A missing player, a negative offset and one that is not a multiple of 4 all read as 0.
    // Offset 4 gives words[1], the current HP, and offset 44 gives words[11], param1.
    const Chr* chr = hookPlayer();
    if (!chr || offset < 0 || offset % 4 != 0) return 0;
    const StatusBlock& s = chr->status;
    const int32_t words[kStatusWords] = {s.maxHp,
                                         s.hp,
                                         s.maxVt,
                                         s.vt,
                                         s.attackBase,
                                         s.attack,
                                         s.attackLevelBonus,
                                         s.defenceBase,
                                         s.defence,
                                         s.defenceLevelBonus,
                                         s.critical,
                                         s.param1};
    // Offset 72 would be index 18, past the table, so it goes on to the switch and returns the
    // level; offset 48, index 12, has no case and returns 0.
    if (offset / 4 < kStatusWords) return words[offset / 4];
    switch (offset) {
        case 72: return s.level;
        case 76: return s.experience;
        case 80: return s.nextLevelExp;
        default: return 0;
    }
}

void resetPlayerStatus() {
    if (Chr* chr = hookPlayer()) StatusBlock::initPlayerDefaults(chr->status);
}

void applyRunBonuses() {
    if (Chr* chr = hookPlayer()) StatusBlock::recountFlagBonuses(chr->status);
}

void playPlayerMotion(const char* name) {
    Chr* chr = hookPlayer();
    if (!chr || !name) return;
    // A clip the model does not have comes back negative, and the player then keeps its present
    // motion.
    const int32_t clip = chr->model.anim.findClip(name);
    if (clip >= 0) chr->model.anim.play(clip);
}

void requestScene(const char* id) {
    if (id) SceneManager::instance().request(sceneIdPack(id));
}

// The run-end trigger asks the no-save question with or without a player: after the
// ending's movies no one is on a floor, and that question is the only way on.
void postRunScript(const char* text) {
    if (!text) return;
    // Packs up to four characters into a tag with the first in the low byte, so "PT" becomes
    // 0x5450, the value stageSpawn tests for. A shorter text leaves the upper bytes 0, and the
    // cast through uint8_t keeps a character above 0x7F from spreading its sign bit over the
    // others.
    uint32_t code = 0;
    for (int k = 0; k < 4 && text[k] != '\0'; ++k)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(text[k])) << (8 * k);
    pointTriggerAskNoSave(pointTriggerCreate(code));
}

// The counter group reset asks whether a live object of class "O..A" still has
// its flag bit 0 clear.
void probeObjects(int32_t* count, bool* found) {
    // The walk stops at the first object whose bit 0 is clear, and that object is counted too:
    // with three matching objects of which the second has it clear, count grows by 2. Both results
    // are only added to or set, so the caller has to start them at 0 and false.
    for (const Chr* chr : characterList().live) {
        if (chr->removed() || !chr->object) continue;
        // Only the first and the fourth character are compared; the two between may be anything.
        if (fourCcChar(chr->tag, 0) != 'O' || fourCcChar(chr->tag, 3) != 'A') continue;
        *count += 1;
        if ((chr->object->flags & 1u) == 0) {
            *found = true;
            return;
        }
    }
}

void fillFlagHooks() {
    GameFlagHooks& hooks = GameFlagHooks::instance();
    hooks.currentFloor = [] { return runtime().currentFloor; };
    hooks.playerStatus = [](int32_t bits) {
        if (Chr* chr = hookPlayer()) chr->status.applyStatusMask(static_cast<uint32_t>(bits));
    };
    hooks.probe = &probeObjects;
}

void fillProgressHooks() {
    ProgressHooks& hooks = progressHooks();
    hooks.hasPlayer = &hasPlayer;
    hooks.playerStat = &playerStat;
    hooks.resetPlayerStatus = &resetPlayerStatus;
    hooks.applyRunBonuses = &applyRunBonuses;
    hooks.playPlayerMotion = &playPlayerMotion;
    // Reviving and starting a new run share one routine, so a change to playerResetForRun affects
    // both.
    hooks.revivePlayer = &playerResetForRun;
    hooks.requestScene = &requestScene;
    hooks.triggerEvent = [](int n) { eventStart(n); };
    hooks.postRunScript = &postRunScript;
}

void fillSaveHooks() {
    SaveHooks& hooks = SaveHooks::instance();
    hooks.currentFloor = [] { return static_cast<uint32_t>(runtime().currentFloor); };
    hooks.playClock = [](uint8_t* seconds, uint8_t* minutes, uint16_t* hours) {
        *seconds = runtime().clockSeconds;
        *minutes = runtime().clockMinutes;
        *hours = runtime().clockHours;
    };
    hooks.hasPlayer = &hasPlayer;
    hooks.playerHp = [](uint32_t) {
        const Chr* chr = hookPlayer();
        // HP below zero is reported as 0; without the clamp -5 would turn into 4294967291 in the
        // unsigned result.
        return chr ? static_cast<uint32_t>(std::max(chr->status.hp, 0)) : 0u;
    };
    hooks.resetPlayerStatus = &resetPlayerStatus;
    hooks.zeroPlayerHp = [] {
        if (Chr* chr = hookPlayer()) chr->status.hp = 0;
    };
    hooks.applyRunBonuses = &applyRunBonuses;
    hooks.packPlayerStatus = [](uint8_t* dst) {
        // Writes the whole player section, so dst needs room for kPlayerStatusSaveSize (1096)
        // bytes. Without a player the buffer keeps what it held.
        if (const Chr* chr = hookPlayer()) playerStatusToSave(chr->status, dst);
    };
    hooks.unpackPlayerStatus = [](const uint8_t* src) {
        if (Chr* chr = hookPlayer()) playerStatusFromSave(chr->status, src);
    };
}

void fillPointTriggerHooks() {
    PointTriggerHooks& hooks = pointTriggerHooks();
    hooks.hideMap = [] { runtime().mapHidden = 1; };
    hooks.gotoFloor = [](int32_t floor) { progressSetNextFloor(runtime(), floor, 1); };
    hooks.currentFloor = [] { return runtime().currentFloor; };
}

// Goes through the player-control record, not the runtime, so it is null as soon as the scene
// takes its camera out of that record. Callers have to test it.
GameCamera* camera() {
    const PlayerControl* control = playerControl();
    return control ? control->camera : nullptr;
}

const DungeonRoom* dungeonRoom(int room) {
    const Dungeon* dungeon = currentDungeon();
    // The upper bound is the dungeon's roomCount, so a room number from an event that does not fit
    // this floor yields null. The pointer reaches into the dungeon's own array and must not be
    // kept past the floor.
    if (!dungeon || room < 0 || room >= dungeon->roomCount) return nullptr;
    return &dungeon->rooms[static_cast<size_t>(room)];
}

void fillScreenBindings(EventBindings& b) {
    b.bloomTo = [](float a, float c, int ticks) { post::screenFx().bloomTo(a, c, ticks); };
    // The switch-off slots take a tick count to match their table, but the effect is given none.
    b.bloomOff = [](int) { post::screenFx().bloomOff(); };
    b.overlayTo = [](float level, int ticks) { post::screenFx().overlayTo(level, ticks); };
    b.overlayOff = [](int) { post::screenFx().overlayOff(); };
    b.depthOfFieldTo = [](float distance, int ticks) { post::screenFx().dofTo(distance, ticks); };
    b.depthOfFieldOff = [](int) { post::screenFx().dofOff(); };
    b.shadowPass = [](bool on) {
        if (on) {
            post::shadowPass().enable();
        } else {
            post::shadowPass().disable();
        }
    };
}

void fillViewBindings(EventBindings& b) {
    b.fieldOfView = [] { return runtime().projection.fov; };
    b.farPlane = [] { return runtime().projection.farZ; };
    b.setProjection = [](float far, float fov) {
        CameraProjection& projection = runtime().projection;
        // An fov of -1 means "leave it as it is": setProjection(3000, -1) changes the far plane
        // and keeps the angle. The near plane is put back to 10 on every call.
        if (fov != -1.0f) projection.fov = fov;
        projection.nearZ = kNearPlane;
        projection.farZ = far;
    };
    b.fogRange = [](float* near, float* far) {
        *near = runtime().fogNear;
        *far = runtime().fogFar;
    };
    b.setFogRange = [](float near, float far) {
        runtime().fogNear = near;
        runtime().fogFar = far;
    };
    b.resetCameraIfTurned = [] {
        if (GameCamera* cam = camera()) cam->resetIfTargetTurned();
    };
    b.cameraMatrix = [](float* matrix) {
        const GameCamera* cam = camera();
        // On false the caller's matrix is untouched; on true it has received 16 floats.
        if (!cam) return false;
        std::memcpy(matrix, cam->matrix.data(), sizeof(float) * 16);
        return true;
    };
    b.hideMiniMap = [] { miniMapHide(); };
}

void fillDungeonBindings(EventBindings& b) {
    b.roomCount = [] {
        const Dungeon* dungeon = currentDungeon();
        return dungeon ? dungeon->roomCount : 0;
    };
    b.roomId = [](int room) {
        const DungeonRoom* r = dungeonRoom(room);
        return r ? static_cast<int>(r->id) : 0;
    };
    b.ordinaryFloor = [] { return floorIsOrdinary(runtime().currentFloor); };
    b.roomGrid = [](int room, int axis) {
        const DungeonRoom* r = dungeonRoom(room);
        if (!r) return 0;
        // Axis 0 asks for the column, any other value for the row. A missing room answers 0 above,
        // which a caller cannot tell from a real first column or row.
        return static_cast<int>(axis == 0 ? r->column : r->row);
    };
}

// The entities the floor's build hands back: a listed point trigger, else a character.
PointTrigger* asTrigger(void* entity) {
    // Compares addresses only and never looks inside the entity, since its type is unknown until
    // it has been found in the list.
    for (PointTrigger* t : stageTriggers())
        if (t == entity) return t;
    return nullptr;
}

// Whatever is not a listed trigger is cast to Chr unchecked, so the entity hooks may be given only
// null or pointers that stageSpawn returned and that are still alive.
Chr* asCharacter(void* entity) { return entity && !asTrigger(entity) ? static_cast<Chr*>(entity) : nullptr; }

// The item a character carries settles where the character now stands and as it faces.
void dropHeldItem(Chr& chr) {
    if (!chr.itemLink) return;
    itemRulesInit();
    itemEntityDrop(chr);
}

}  // namespace

// The three event-binding fills write into one shared table, each to its own slots, and
// eventBindEffects runs after them.
void installGameHooks() {
    fillFlagHooks();
    fillProgressHooks();
    fillSaveHooks();
    itemsInstallGameHooks();
    fillPointTriggerHooks();
    EventBindings& bindings = eventBindings();
    fillScreenBindings(bindings);
    fillViewBindings(bindings);
    fillDungeonBindings(bindings);
    eventBindEffects();
}

void* stageSpawn(unsigned tag) {
    // The low two bytes decide: 0x50 is 'P' and 0x54 is 'T', and the upper half of the tag is
    // free. A null from the character spawn is passed on, and asCharacter lets the other hooks
    // ignore it.
    if ((tag & 0xFFFFu) != 0x5450u) return characterList().spawn(tag, true);
    PointTrigger& trigger = pointTriggerCreate(tag);
    // Without this entry asCharacter would take the trigger for a character and the hooks would
    // write over it as a Chr.
    stageTriggers().push_back(&trigger);
    return &trigger;
}

EntityHooks entityHooks() {
    // Must come before the build's first spawn. Called in the middle of a build, it would forget
    // the triggers already listed, and they would then be treated as characters.
    stageTriggers().clear();
    EntityHooks hooks;
    hooks.spawn = &stageSpawn;
    hooks.setPosition = [](void* entity, const float position[3]) {
        // A trigger has only a position here; the facing and turning hooks pass over it.
        if (PointTrigger* t = asTrigger(entity)) {
            t->x = position[0];
            t->y = position[1];
            t->z = position[2];
        } else if (Chr* chr = asCharacter(entity)) {
            chr->frame.position = {position[0], position[1], position[2]};
            // The previous position moves along, so that the placement does not count as a
            // movement from the old spot.
            chr->previousPosition = chr->frame.position;
            itemEntityCopyTransform(*chr);
        }
    };
    hooks.resetFacing = [](void* entity) {
        if (Chr* chr = asCharacter(entity)) {
            chr->frame.reset();
            itemEntityCopyTransform(*chr);
        }
    };
    hooks.rotate = [](void* entity, float radians) {
        if (Chr* chr = asCharacter(entity)) {
            // Turns about the world's up axis, while the turn hook below leaves the axis to the
            // frame. Both settle a carried item afterwards, so it lies as the new facing asks.
            chr->frame.rotate(radians, worldUpAxis());
            dropHeldItem(*chr);
        }
    };
    hooks.turn = [](void* entity, float radians) {
        if (Chr* chr = asCharacter(entity)) {
            chr->frame.turn(radians);
            dropHeldItem(*chr);
        }
    };
    hooks.flipItem = [](void* entity) {
        Chr* chr = asCharacter(entity);
        if (!chr || !chr->itemLink) return;
        // A half turn. The item takes over the turned frame before its tilt flag is worked out
        // again.
        objTurnFrame(chr->frame, kPi);
        itemEntityCopyTransform(*chr);
        chr->itemLink->updateTiltFlag();
    };
    hooks.code = [](void* entity) -> unsigned {
        const Chr* chr = asCharacter(entity);
        if (!chr) return 0;
        // An entity with an item answers with the item's code instead of its own tag.
        return chr->itemLink ? static_cast<unsigned>(chr->itemLink->code) : chr->tag;
    };
    hooks.itemFlags = [](void* entity) -> unsigned {
        const Chr* chr = asCharacter(entity);
        return chr && chr->itemLink ? chr->itemLink->state : 0u;
    };
    hooks.setItemFlags = [](void* entity, unsigned flags) {
        Chr* chr = asCharacter(entity);
        if (chr && chr->itemLink) chr->itemLink->state = flags;
    };
    return hooks;
}

void entityDropItem(void* entity) {
    if (Chr* chr = asCharacter(entity)) dropHeldItem(*chr);
}

void entityPlacePlayer(const PlayerStart& start) {
    Chr* chr = hookPlayer();
    if (!chr || start.valid == 0) return;
    chr->frame.reset();
    // A relative start shifts the player by subtraction in x and z and leaves height and yaw
    // alone: x 500 with a start of 300 becomes 200. An absolute start replaces all three
    // coordinates and turns the freshly reset frame by the yaw.
    if (start.relative != 0) {
        chr->frame.position.x -= start.position[0];
        chr->frame.position.z -= start.position[2];
    } else {
        chr->frame.position = {start.position[0], start.position[1], start.position[2]};
        chr->frame.turn(start.yaw);
    }
    // Set after the move and together with cleared speeds, so neither the jump to the start nor a
    // fall from the last floor carries into the first tick.
    chr->previousPosition = chr->frame.position;
    chr->body.speed = 0.0f;
    chr->body.fallSpeed = 0.0f;
}

}  // namespace zimbrel::game
