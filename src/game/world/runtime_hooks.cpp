/*
 * Connects the character, combat, movement, action and object runtimes to the rest of the game by
 * filling their tables of callbacks. The install functions write different slots, even where two
 * of them fill the same table, so one does not undo another. The callbacks look up the player,
 * camera, floor or bag when they are called, and many answer with a neutral value when it is
 * absent, so installing does not need a loaded floor. The bindings that act on the player are put
 * in later, when a player character is set up.
 */
#include "game/world/runtime_hooks.h"

#include "audio/sound_manager.h"
#include "audio/sound_system.h"
#include "game/ai/ai_nav.h"
#include "game/ai/ai_seq.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/act_executor.h"
#include "game/combat/move_hooks.h"
#include "game/effects/effects_world.h"
#include "game/events/event_actor_sets.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/floor/game_camera.h"
#include "game/hud/game_ui.h"
#include "game/hud/mini_map.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_projectile.h"
#include "game/player/player_control.h"
#include "game/render/weapon_trails.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/screen_fade.h"
#include "game/world/chr_routines.h"
#include "game/world/game_scene.h"
#include "game/world/item_hooks.h"
#include "game/world/point_triggers.h"

namespace zimbrel::game {

namespace {

// Views a vector as three floats, which relies on x, y and z lying next to each other. The pointer
// lasts only as long as the vector.
float* xyz(alchemy::Vec3& v) { return &v.x; }

void runtimeHooksSpawnEffect(int effect, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale) {
    // One scale serves all three axes, and the rotation pointer is handed on unchanged, null
    // included.
    const alchemy::Vec3 scales{scale, scale, scale};
    effectsWorld().spawn(0.0f, effect, &position, rotation, &scales);
}

// The combat runtime's mute slot: on silences sound effects and voices, while
// the game's own sound system is the current manager.
void muteSoundEffects(bool on) {
    audio::SoundSystem* system = eventBoundSoundSystem();
    // The check guards both directions: while the stub manager is current, neither a mute nor an
    // unmute reaches the sound system.
    if (!system || &soundManager() == &soundStubManager()) return;
    if (on) {
        system->muteSeAndVoice();
    } else {
        system->unmuteSeAndVoice();
    }
}

constexpr uint32_t kSd13 = itemCode("SD13");
constexpr uint32_t kWm16 = itemCode("WM16");

// One "WM16" chain from c0 along the next links: 1 when c0 or c1 is a WM16,
// 1 more when c1 or c2 is.
int32_t wm16ChainSteps(const ItemInstance* c0) {
    // Looks at no more than three items and returns 0 to 2. A WM16 only at c0 gives 1 and one only
    // at c2 gives 1, but one at c1 falls into both tests and gives 2 by itself. WM16 at all three
    // also gives 2.
    if (c0 == nullptr) return 0;
    const ItemInstance* c1 = c0->linkB;
    const ItemInstance* c2 = c1 != nullptr ? c1->linkB : nullptr;
    const auto isWm16 = [](const ItemInstance* item) { return item != nullptr && item->code == kWm16; };
    // The conditional covers the whole "or": either of the two items gives one step, and both
    // together still give one.
    int32_t steps = isWm16(c0) || isWm16(c1) ? 1 : 0;
    if (isWm16(c1) || isWm16(c2)) steps += 1;
    return steps;
}

// The attack speed of a status block's owner: the player's first sword "SD13"
// and the WM16 links of both swords, and the WM16 chain of the block's worn
// item. The bag is the player's alone, so other characters' attacks never
// take the player's swords.
void fillAttackRate(const StatusBlock& status, alchemy::AttackRateInputs& inputs) {
    const Chr* player = characterList().player;
    if (player != nullptr && status.owner == player) {
        const Inventory& bag = itemsInventory();
        const ItemInstance* first = bag.equipment[Inventory::kSlotSword];
        const ItemInstance* second = bag.equipment[Inventory::kSlotSecondSword];
        // With an empty sword slot the caller's value is left as it was; with a sword it is
        // overwritten, to false for any other code.
        if (first != nullptr) inputs.baseBoost = first->code == kSd13;
        // Counting starts at the item linked to the sword, so the sword's own code is never
        // tested. With two swords the player gains at most 4 steps here.
        inputs.stepCount += wm16ChainSteps(first != nullptr ? first->linkB : nullptr);
        inputs.stepCount += wm16ChainSteps(second != nullptr ? second->linkB : nullptr);
    }
    // Here the chain starts at the worn item itself, for any character. Steps are added to what
    // the caller already had.
    inputs.stepCount += wm16ChainSteps(status.wornInstance);
}

void fillCombatRuntime(ChrRuntimeHooks& hooks) {
    hooks.itemMenuOpen = [] { return itemMenuIsOpen(); };
    hooks.mayInflictStatus12 = [](const StatusBlock& status) {
        // A block without an owner has no room to forbid the status, so it is allowed.
        return status.owner == nullptr || chrRoomAllowsAction(*status.owner);
    };
    hooks.moveEffect = [](int id, const alchemy::Vec3& position) { effectsWorld().setPosition(id, position); };
    hooks.attackRate = &fillAttackRate;
    hooks.endEffect = [](int id) { effectsWorld().stop(id); };
    hooks.muteSeAndVoice = &muteSoundEffects;
    hooks.spawnEffect = [](int effect, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale) {
        runtimeHooksSpawnEffect(effect, position, rotation, scale);
    };
    // The message window, the status HUD and the camera's eye: each callback
    // answers nothing while the game scene has not made what it needs.
    hooks.showMessage = [](int text, int number) {
        // The text is used as a printf format with one integer, so a string shown this way may
        // hold at most one integer placeholder. An unknown text shows nothing.
        const char* format = stringsGet(text);
        if (format) gameMessageWindow().printf(format, number);
    };
    hooks.hudSetHp = [](int hp) { statusHudSetHp(hp); };
    hooks.hudSetVt = [](int vt) { statusHudSetVt(vt); };
    hooks.cameraEye = [] {
        const PlayerControl* control = playerControl();
        // Without a camera the eye is reported at the world origin, which a caller cannot tell
        // from a real position there.
        if (!control || !control->camera) return alchemy::Vec3{};
        const alchemy::Mat4& world = control->camera->matrix;
        // Elements 12 to 14 are the translation of the camera's matrix, the same ones the sound
        // listener uses.
        return alchemy::Vec3{world[12], world[13], world[14]};
    };
}

void fillActionRunner(ActRunnerHooks& hooks) {
    hooks.playSe3D = [](float volume, int id, alchemy::Vec3 position) {
        // The position arrives by value, so the pointer made from it points at this call's own
        // copy.
        return static_cast<int>(soundManager().playSe3D(volume, id, xyz(position)));
    };
    // Copies the slot filled just above, so the assignment of playSe3D has to stay before it.
    hooks.startLoopSe = hooks.playSe3D;
    // Handles travel through the runtime as int. The cast back restores the same 32 bits, even for
    // a handle that looked negative on the way.
    hooks.stopSound = [](int handle, int value) { soundManager().stopSe(static_cast<uint32_t>(handle), value); };
    hooks.playVoice = [](int id) { soundManager().playVoice(1.0f, id); };
    hooks.playBgm = [](int id) { soundManager().playBgm(id, 0, 1); };
    hooks.jointEffectCommand = &chrJointEffectCommand;
    hooks.killJointEffects = &chrKillJointEffects;
    hooks.startEvent = [](int n) { eventStart(n); };
    hooks.padPressed = [] { return padState().pressed; };
    // The mask keeps the index within 0 to 7, so action 9 reads the button of action 1.
    hooks.actionButton = [](int action) { return ButtonMap::instance().buttons[static_cast<size_t>(action & 7)]; };
    hooks.playerControl = [] { return playerControl(); };
    hooks.addCounter = [](int counter, int amount) {
        GameCounters::instance().add(static_cast<uint32_t>(counter), static_cast<uint32_t>(amount));
    };
    hooks.trailStart = &trailStart;
    hooks.trailStop = &trailStop;
    hooks.trailRelease = &trailReleaseChr;
}

// The ACT command executor's calls into the AI, the item rules and the objects.
void wireActionRunner(ActRunnerHooks& hooks) {
    hooks.spotNearTarget = &aiRandomSpotNearTarget;
    hooks.bossLogLevel = [] { return static_cast<int>(aiState().bossLogLevel); };
    hooks.unseenItemCode = [] {
        // The item rules are set up before the context is asked for a code, since this can be the
        // first use of them.
        itemRulesInit();
        return itemsContext().pickUnseenCode();
    };
    hooks.launchProjectile = &objLaunchProjectile;
}

// The way to reach the item context from the player's slots: it runs the rules' setup on every
// call, so no caller depends on an earlier one having done it.
ItemContext& itemRules() {
    itemRulesInit();
    return itemsContext();
}

// Events, the floor, the fade, the mini-map, the bag, the remembered bag
// cursor with the quick-item cycling, and the throw preview.
void fillPlayerServices(MoveHooks& hooks) {
    hooks.itemCursor = [] { return static_cast<int>(itemMenuCursor()); };
    hooks.setItemCursor = [](int index) { itemMenuSetCursor(index); };
    hooks.cycleQuickItem = [](bool forward) { quickItemCycle(forward); };
    hooks.eventRunning = [] { return eventIsRunning() ? 1 : 0; };
    hooks.startEvent = [](int n) { eventStart(n); };
    hooks.floorNumber = [] { return static_cast<int>(floorInfo().floor); };
    hooks.fadeFramesLeft = [] { return static_cast<int>(ScreenFade::instance().framesLeft); };
    hooks.miniMapShown = [] { return miniMapIsShown(); };
    hooks.showMiniMap = [] { miniMapShow(); };
    hooks.hideMiniMap = [] { miniMapHide(); };
    // Mode 0 is full screen and every other mode counts as not full screen; the setter below
    // writes only 0 or 1.
    hooks.miniMapFullScreen = [] { return mapView().cornerMode == 0; };
    hooks.setMiniMapFullScreen = [](bool on) { mapView().cornerMode = on ? 0 : 1; };
    hooks.applyFloorItemEffects = [] { itemsInventory().applyFloorEffects(itemRules()); };
    hooks.bagCount = [] { return static_cast<int>(itemsInventory().count); };
    // Handed out as an untyped pointer, so the movement code can pass an item on, as to
    // throwPreview, without knowing its type.
    hooks.bagItem = [](int index) -> const void* { return itemsInventory().at(index); };
    hooks.weaponStance = [] { return static_cast<int>(itemsInventory().weaponStance(itemRules())); };
    hooks.weaponHasCounter = [] {
        const ItemInstance* weapon = itemsInventory().equipment[Inventory::kSlotSword];
        // An empty sword slot answers false rather than being read.
        return weapon != nullptr && weapon->counter != 0;
    };
    hooks.applyModifiers = [](int value, int stat) { return static_cast<int>(equipApplyModifiers(value, stat)); };
    hooks.equipSlotOf = [](int index) { return static_cast<int>(itemsInventory().equipSlotOf(index)); };
    hooks.throwPreview = [](const void* item, const MoveHooks::Point& start, const MoveHooks::Point& direction,
                            const MoveHooks::Point& side, float(*vertices)[3], unsigned* colours) {
        // The preview only reads the bag's item; the item rules take it mutable.
        auto* instance = static_cast<ItemInstance*>(const_cast<void*>(item));
        // The arc is built in a local array and then copied out by component. The caller's
        // vertices must have room for kArcVertices rows, and the item must not be null, because it
        // is used without a test.
        std::array<alchemy::Vec3, PlayerControl::kArcVertices> points{};
        instance->throwArc(itemRules(), {start[0], start[1], start[2]}, {direction[0], direction[1], direction[2]},
                           {side[0], side[1], side[2]}, points.data(), colours, throwPreviewPhase());
        for (size_t k = 0; k < points.size(); ++k) {
            vertices[k][0] = points[k].x;
            vertices[k][1] = points[k].y;
            vertices[k][2] = points[k].z;
        }
    };
}

// The room slots of the current floor and the AI values; the other slots wait for their areas.
void fillMoveHooks(MoveHooks& hooks) {
    const auto room = [](int index) -> const DungeonRoom* {
        const Dungeon* dungeon = currentDungeon();
        // Null stands for no floor or no such room. The index is held against both the floor's
        // room count and the array's size, so a count larger than the array cannot lead past its
        // end.
        if (dungeon == nullptr || index < 0 || index >= dungeon->roomCount || index >= Dungeon::kMaxRooms)
            return nullptr;
        return &dungeon->rooms[static_cast<size_t>(index)];
    };
    hooks.roomKind = [room](int index) -> char {
        const DungeonRoom* r = room(index);
        // Kind 0 is the answer for a room that does not exist.
        return r != nullptr ? static_cast<char>(r->id) : 0;
    };
    const auto origin = [room](int index, bool x) {
        const DungeonRoom* r = room(index);
        // The floor can be read here without a null test because a room was found on it. Floors
        // that are not ordinary report 0 for both axes.
        if (r == nullptr || !floorIsOrdinary(currentDungeon()->floor)) return 0.0f;
        // The room's local origin is converted to world space; component 0 is its x and component
        // 2 its z.
        return roomLocalToWorld(*r, {})[x ? 0 : 2];
    };
    hooks.roomOriginX = [origin](int index) { return origin(index, true); };
    hooks.roomOriginZ = [origin](int index) { return origin(index, false); };
    hooks.aiValue = [](const Chr& chr, int id) {
        // The AI's value lookup is not a const call, so the cast is needed although the slot
        // promises a const character.
        return static_cast<int>(const_cast<Chr&>(chr).ai.value(static_cast<uint32_t>(id)));
    };
    fillPlayerServices(hooks);
}

}  // namespace

void installRuntimeWiring() {
    ChrRuntimeHooks& hooks = chrRuntimeHooks();
    hooks.startLeaveRoutine = &chrStartLeaveRoutine;
    hooks.trapDamage = [](Chr& victim, Chr& trap, int power, uint32_t elementBits) {
        // The victim's side receives the damage and the trap is passed as its source; swapping
        // them would hurt the trap.
        return static_cast<int>(chrAccessFor(&victim)->damageFrom(chrAccessFor(&trap), power, elementBits));
    };
    hooks.itemCode = [](const ItemInstance& item) { return static_cast<uint32_t>(item.code); };
    hooks.talkSpeaker = [](const Chr& chr) {
        const TalkManager& talk = talkManager();
        // Speaker 0 means nobody is talking and is ruled out before the search, so a failed lookup
        // is not compared for it.
        return talk.speaker != 0 && talkFindNpc(talk, talk.speaker) == &chr;
    };
    hooks.loadActorSet = [](Chr& chr, int set, const char* letters) { eventLoadActorSet(chr, set, letters); };
    hooks.releaseActorSet = [](Chr& chr, int set) { eventReleaseActorSet(chr, set); };
    ObjWorldHooks& objects = objWorldHooks();
    objects.crossfade = [](float value, int32_t frames) { eventState().requestCrossfade(value, frames); };
    objects.mapToggle = &gameSetMapToggle;
    objects.addTrigger = [](uint32_t code, const alchemy::Vec3& at) {
        // The trigger is created at the origin and placed right after, before it can be stepped.
        // Its target stays null, which for a "PT13" means there is no item to wait for.
        PointTrigger& trigger = pointTriggerCreate(code);
        trigger.x = at.x;
        trigger.y = at.y;
        trigger.z = at.z;
    };
    objects.statusHudCommit = &statusHudCommit;
    objects.statusHudLayout = &statusHudLayout;
}

void installRuntimeHooks() {
    fillCombatRuntime(chrRuntimeHooks());
    fillMoveHooks(moveHooks());
    fillActionRunner(actRunnerHooks());
    itemsInstallRuntimeHooks();
}

void installSceneRuntimeHooks() {
    setPlayerControlHook([](Chr& chr) {
        // The control object is looked up on each call, and without one the character is simply
        // not steered.
        if (PlayerControl* control = playerControl()) control->update(chr);
    });
}

// Adds the AI, item and projectile slots to the table whose other slots installRuntimeHooks fills;
// the order of the two calls does not matter.
void installActionRunnerWiring() { wireActionRunner(actRunnerHooks()); }

void worldInstallChrKind() {
    // Runs again for every player character that is set up. That is harmless, since the same
    // callbacks are stored each time.
    chrKindOps(Chr::Player).setup = [](Chr&) { installCharacterRuntimeHooks(); };
}

void installCharacterRuntimeHooks() {
    EventBindings& bindings = eventBindings();
    bindings.holdPlayer = [](Chr& chr) { chr.reaction.request(ChrReaction::PostEvent, 0, 2); };
    bindings.statusVisual = [](int status, bool on) {
        // Acts on whoever is the player at the time of the call, and does nothing while there is
        // none.
        if (Chr* player = characterList().player) player->status.setStatusVisual(status, on);
    };
}

}  // namespace zimbrel::game
