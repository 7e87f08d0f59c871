/*
 * Runs the game scene: entering a floor, the tick, leaving, the two tasks that advance world and
 * camera, and the gathering of what a frame is drawn from. All of it works on the one GameRuntime
 * record. Entering from another scene builds the session parts (tasks, player, camera), while a
 * change from floor to floor keeps them and replaces the floor. The camera task copies the player
 * into the camera target before the camera updates, and the tick ends by capturing the result for
 * drawing. Leaving looks at the requested scene to decide how much is torn down, and drops
 * borrowed pointers before their owners are destroyed.
 */
#include "game/world/game_scene.h"

#include <optional>
#include <string>
#include <vector>

#include "audio/game_sound_manager.h"
#include "audio/sound_manager.h"
#include "base_folders.h"
#include "game/ai/ai_seq.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/chr/chr_runtime.h"
#include "game/chr/enemy_kinds.h"
#include "game/chr/equip_models.h"
#include "game/combat/act_executor.h"
#include "game/effects/effects_world.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/events/scene_lights.h"
#include "game/floor/collision.h"
#include "game/floor/floor_info.h"
#include "game/floor/floor_rules.h"
#include "game/floor/free_camera.h"
#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/objects/obj_spawn.h"
#include "game/progress/run_progress.h"
#include "game/render/post/post_load.h"
#include "game/render/post/screen_fx.h"
#include "game/render/post/shadow_pass.h"
#include "game/render/present.h"
#include "game/render/weapon_trails.h"
#include "game/shell/four_cc.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_start.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/save_record.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "game/world/chr_tick.h"
#include "game/world/common_tick.h"
#include "game/world/dev_actions.h"
#include "game/world/floor_load.h"
#include "game/world/game_helpers.h"
#include "game/world/game_hooks.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene_services.h"
#include "game/world/game_view.h"
#include "game/world/point_triggers.h"
#include "game/world/runtime_hooks.h"
#include "game/world/world_steps.h"
#include "platform/file_status.h"
#include "platform/log.h"
#include "platform/pad_state.h"
#include "raylib.h"

namespace zimbrel::game {

namespace {

// Scene ids are eight characters, padded with dots, and are compared in their packed 64-bit form.
constexpr const char* kGameSceneId = "Game....";
constexpr const char* kEndingSceneId = "Ending..";
constexpr const char* kPrmCharPath = "DATA/PARAM/PRMCHAR.PRM";
// Both ends belong to the range, so it spans nine slots; entering from another scene loads them
// and leaveGame unloads them.
constexpr int kHudTextureFirst = 35;
constexpr int kHudTextureLast = 43;
constexpr int32_t kHalvedHpFloor = 324;

std::filesystem::path dataFolder(const GameRuntime& rt) {
    return rt.assetsFolder.empty() ? assetsDir() : rt.assetsFolder;
}

// The parameter table, read once per process (tried again at the next entry after a failure).
void loadPrmChar(GameRuntime& rt) {
    if (rt.prmCharLoaded) return;
    std::string error;
    // The read and the parse report into the same string, so the log line below names whichever
    // failed. The loaded flag is set only at the end, which is what lets the next entry try again.
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(dataFolder(rt) / kPrmCharPath, &error);
    std::optional<data::PrmCharTable> table;
    if (bytes) table = data::readPrmChar(*bytes, &error);
    if (!table) {
        logLine(std::string("game: PRMCHAR ") + kPrmCharPath + ": " + error);
        return;
    }
    // The character list holds the address of rt.prmChar, so the table is moved into that object
    // and the object itself stays where it is.
    rt.prmChar = std::move(*table);
    rt.prmCharLoaded = true;
}

// The follow camera's ray against the floor's active collision set.
bool cameraCastRay(const float* start, const float* vector, float radius, float* hitDistance) {
    return collisionRayCast({start[0], start[1], start[2]}, {vector[0], vector[1], vector[2]}, radius, hitDistance);
}

// The orbit camera's ray, drawn between ticks: it leaves the contacts of the
// last query as the game rules left them (swapped out and back, so that no
// frame allocates once both lists have grown).
bool orbitCastRay(const float* start, const float* vector, float radius, float* hitDistance) {
    CollisionHits& kept = freeCameraState().keptHits;
    // The first swap parks the game's contacts in kept and gives the query the spare list to fill;
    // the second puts them back. Every path between the two has to reach the second swap, or the
    // game rules would go on with the camera's contacts.
    std::swap(kept, collisionLastHits());
    const bool hit = cameraCastRay(start, vector, radius, hitDistance);
    std::swap(kept, collisionLastHits());
    return hit;
}

void spawnPlayer() {
    CharacterList& list = characterList();
    Chr* player = list.spawnNamed("C00", true);
    if (player == nullptr) return;
    player->modelFlags = 0x11;
    // The list learns its player before the first chrTick, so code reached from that tick already
    // finds it. If the spawn failed, the function has returned and list.player is as it was.
    list.player = player;
    chrTick(player);
}

// Steps 6.1 to 6.8 of entering a floor: the game is entered from another scene.
void enterFromOtherScene(GameRuntime& rt) {
    GameSceneObjects& objects = gameSceneObjects();
    // A change from floor to floor does not come through here, so the play clock runs on across
    // floors.
    rt.clockSeconds = 0;
    rt.clockMinutes = 0;
    rt.clockHours = 0;
    rt.floorMusic = -1;
    soundManager().start();
    GameConfig::instance().apply();
    WindowGradient::instance().create();
    itemsHudReset();
    TextureBank::instance().loadRange(kHudTextureFirst, kHudTextureLast);
    ui::menuKeepTextures();
    systemMessageKeepTextures();

    rt.assetRoot = std::make_unique<data::AssetRoot>(dataFolder(rt));
    // The data folder and the parameter table are given to the list before spawnPlayer, which
    // creates the first character from it. The table's address is set even when reading it failed,
    // and the table is then unfilled.
    characterList().dataRoot = dataFolder(rt);
    loadPrmChar(rt);
    characterList().prmChar = &rt.prmChar;
    TaskList::instance().add(&objects.worldTask, 0);
    spawnPlayer();

    // The old camera goes before the new one is made. The new one keeps pointers to the target and
    // the projection in rt, and the player-control record and chrView hold plain pointers to it,
    // so both are renewed below; a camera replaced anywhere else needs the same.
    rt.camera.reset();
    rt.camera = std::make_unique<GameCamera>(&rt.cameraTarget, &rt.projection, GameScene::makeHooks());
    freeCameraState().castRay = &orbitCastRay;
    TaskList::instance().add(&objects.cameraTask, 0);
    rt.playerControl.camera = rt.camera.get();
    setPlayerControl(&rt.playerControl);
    rt.chrView.camera = rt.camera.get();
    setChrGameRuntime(&rt.chrView);

    installSceneRuntimeHooks();
    post::screenFx().init();
    if (IsWindowReady()) post::postLoad();  // GPU resources: only with the window open
}

void setLightSet(const std::array<float, 4>& diffuse, const std::array<float, 4>& ambient) {
    SceneLights& lights = sceneLights();
    // The modulo keeps the index inside the array whatever value current holds.
    SceneLightSet& set = lights.sets[static_cast<size_t>(lights.current) % SceneLights::kSetCount];
    set.enabled = 1;
    // Only a starting value: the camera's viewDirection hook overwrites the direction of the
    // current set.
    set.direction = {-1.0f, -1.0f, -1.0f};
    set.diffuse = diffuse;
    set.ambient = ambient;
    set.attenuation = {0.0f, 0.0f, 0.0f};
}

// Lights, projection and fog by floor (the follow presets belong to the camera).
void applyFloorPresentation(GameRuntime& rt) {
    const int32_t floor = rt.currentFloor;
    // Floors 91 and 96 share light and fog colours but not distances. Every branch sets all its
    // values, so nothing of the last floor's look is left when the next one is entered.
    const bool hazy = floor == 91 || floor == 96;
    if (hazy)
        setLightSet({0.75f, 0.65f, 0.55f, 1.0f}, {0.35f, 0.3f, 0.25f, 1.0f});
    else
        setLightSet({0.75f, 0.75f, 0.75f, 1.0f}, {0.25f, 0.25f, 0.25f, 1.0f});
    rt.projection.nearZ = 10.0f;
    // Floor 99 shares the 45 degree view with 91 but not the haze, while 96 has the haze and the
    // usual 48.
    rt.projection.fov = (floor == 91 || floor == 99) ? 45.0f : 48.0f;
    rt.projection.farZ = floor == 91 ? 14000.0f : floor == 96 ? 70000.0f : 1500.0f;
    if (hazy) {
        rt.fogColor = {0.2f, 0.05f, 0.025f, 1.0f};
        // On floor 91 the fog runs from 200 to 3000, well inside the far plane of 14000. On 96 it
        // ends at 100000, beyond the far plane of 70000. On the other floors both end at 1500, so
        // geometry is cut off where the fog ends.
        rt.fogNear = floor == 91 ? 200.0f : 10000.0f;
        rt.fogFar = floor == 91 ? 3000.0f : 100000.0f;
    } else {
        rt.fogColor = {0.0f, 0.0f, 0.0f, 1.0f};
        rt.fogNear = 755.0f;
        rt.fogFar = 1500.0f;
    }
}

// The follow preset by floor and first-person flag.
void applyFollowPreset(GameRuntime& rt) {
    if (!rt.camera) return;
    const int32_t floor = rt.currentFloor;
    const bool firstPerson = (rt.playerControl.flags & PlayerControl::kFirstPerson) != 0;
    // The order decides: floor 96 keeps the standard preset even in first person, while 91 and 99
    // give up their wide one for it.
    if (floor == 96)
        rt.camera->setFollowParams(kCameraPresetStandard);
    else if (firstPerson)
        rt.camera->setFollowParams(kCameraPresetFirstPerson);
    else if (floor == 91 || floor == 99)
        rt.camera->setFollowParams(kCameraPresetWide);
    else
        rt.camera->setFollowParams(kCameraPresetStandard);
}

void logFloorCharacters(const GameRuntime& rt) {
    const CharacterList& list = characterList();
    std::string tags;
    int count = 0;
    for (const Chr* chr : list.live) {
        // The player and characters already marked removed are neither counted nor named.
        if (chr == list.player || chr->removed()) continue;
        ++count;
        tags += " " + fourCcText(chr->tag);
    }
    logLine("game: floor " + std::to_string(rt.currentFloor) + " characters:" + std::to_string(count) + tags);
}

void copyPlayerToTarget(GameRuntime& rt, const Chr& player) {
    const alchemy::Vec3& p = player.frame.position;
    const alchemy::Vec3& f = player.frame.forward;
    // The camera reads this copy and not the character, so the player's movement reaches it only
    // when this has run.
    rt.cameraTarget.position = p;
    rt.cameraTarget.facing = f;
}

// Steps 14 to 16 of entering a floor, once it loaded.
void startLoadedFloor(GameRuntime& rt) {
    miniMapOpen();
    Chr* player = characterList().player;
    // The shift rounds down, so the larger half stays: with 301 HP it passes -150, and with 1 HP
    // it passes 0. The halving alone cannot bring the player to 0.
    if (rt.currentFloor == kHalvedHpFloor && player != nullptr) player->status.addHp(-(player->status.hp >> 1));
    rt.playerControl.flags &= ~PlayerControl::kLocked;
    ScreenFade::instance().freeze(0);
    // Reads the dungeon without a test, so this function may be called only after loadFloor has
    // succeeded.
    setFloorMusic(rt, rt.dungeon->fdt.mapNumber);
    aiBuildWaypoints();
    logFloorCharacters(rt);
}

// Step 7 of a tick: the player's room cell.
void lookUpPlayerCell(GameRuntime& rt) {
    Chr* player = characterList().player;
    if (player == nullptr || !rt.dungeon) return;
    const alchemy::Vec3& p = player->frame.position;
    const float position[3] = {p.x, p.y, p.z};
    player->cell = rt.dungeon->cellAt(position, player->cellColumn, player->cellRow);
}

// The mouse orbit camera's tick: allowed, seeded from the game camera after a
// snap, and turned by the right stick.
void orbitCameraStep(GameRuntime& rt) {
    FreeCameraState& orbit = freeCameraState();
    // Switching the option off or going into first person clears seeded along with active, so the
    // old orbit is not simply picked up again.
    if (!gameViewSettings().freeCameraEnabled || (rt.playerControl.flags & PlayerControl::kFirstPerson) != 0) {
        orbit.active = 0;
        orbit.seeded = 0;
        return;
    }
    // No null test here: CameraTask::run, the caller, has already returned when there is no
    // camera.
    const GameCamera& camera = *rt.camera;
    freeCameraSeed(camera.direction.x, camera.direction.z, camera.serial);
    // While an event or talk camera holds the view inControl is 0, which also stops the orbit.
    orbit.active = camera.inControl;
    const StickReading& stick = padState().rightStick;
    if (orbit.active != 0 && stick.magnitude > 0.0f && freeCameraSteerable(rt)) {
        // The deflection counts twice, once in the axis and once in the magnitude, for finer
        // control near the centre. Fully to the side gives a yaw step of 4; half way, 0.5 * 4 *
        // 0.5 gives 1. Pitch has the smaller factor 3.
        freeCameraTurn(stick.x * 4.0f * stick.magnitude, stick.y * 3.0f * stick.magnitude);
    }
}

// Step 9 of leaving: the game itself ends.
void leaveGame(GameRuntime& rt, bool toEnding) {
    GameSceneObjects& objects = gameSceneObjects();
    // The tasks leave the list first, so neither can run on the characters and the camera that are
    // destroyed below.
    TaskList::instance().remove(&objects.worldTask);
    TaskList::instance().remove(&objects.cameraTask);
    characterList().clear();
    equipClearAll();
    enemyKindsReset();
    setPlayerControlHook(nullptr);
    // Both borrowed pointers are cleared before the camera they point to is destroyed.
    rt.playerControl.camera = nullptr;
    rt.chrView.camera = nullptr;
    rt.camera.reset();
    post::screenFx().reset();
    // Releasing GPU resources needs the window, so a run without one skips it, as entering skips
    // the load.
    if (IsWindowReady()) {
        post::postUnload();
        gameViewRelease();
    }
    TextureBank& bank = TextureBank::instance();
    bank.releaseKept();
    for (int slot = kHudTextureFirst; slot <= kHudTextureLast; ++slot) bank.unload(slot);
    itemsSceneExit(false, toEnding);
    chrAccessClear();
    // The ending still finds the run's flags and counters; going to any other scene outside the
    // game clears them.
    if (!toEnding) {
        GameFlags::instance().clearAll();
        GameCounters::instance().clearAll();
    }
}

}  // namespace

// Decides for both stick and mouse. The active flag is the one the last orbitCameraStep left, so
// mouse movement between two ticks goes by the state of the last tick. A pause, an event, a locked
// or dead player, an open menu or a system message each refuse the turn.
bool freeCameraSteerable(const GameRuntime& rt) {
    if (!rt.camera || freeCameraState().active == 0) return false;
    if (FrameState::instance().isPaused() || eventModeActive() || eventIsRunning()) return false;
    if ((rt.playerControl.flags & (PlayerControl::kItemMenuOpen | PlayerControl::kLocked)) != 0) return false;
    const Chr* player = characterList().player;
    if (player == nullptr || !playerAlive(*player)) return false;
    return !itemMenuIsOpen() && ui::menuHost().open == 0 && SystemMessage::instance().isOpen == 0;
}

void gameCameraMouseLook(float yaw, float pitch) {
    if (freeCameraSteerable(gameRuntime())) freeCameraTurn(yaw, pitch);
}

CameraHooks GameScene::makeHooks() {
    CameraHooks hooks;
    hooks.castRay = &cameraCastRay;
    hooks.turnTarget = [](float radians) {
        Chr* player = characterList().player;
        if (player == nullptr) return;
        player->frame.turn(radians);
        // The camera target is otherwise refreshed only at the start of the camera task. Without
        // this copy the rest of the same camera update would still work with the facing from
        // before the turn.
        gameRuntime().cameraTarget.facing = player->frame.forward;
    };
    hooks.afterSnap = [] { eventState().requestCrossfade(0.0f, 2); };
    // Keeps the current light set shining along the view, in place of the fixed direction that
    // setLightSet gave it.
    hooks.viewDirection = [](const float* direction) {
        SceneLights& lights = sceneLights();
        SceneLightSet& set = lights.sets[static_cast<size_t>(lights.current) % SceneLights::kSetCount];
        set.direction = {direction[0], direction[1], direction[2]};
    };
    hooks.unused = [] {};
    return hooks;
}

void GameScene::init() {
    GameRuntime& rt = gameRuntime();
    presentReset(presentBuffer());
    ScreenFade& fade = ScreenFade::instance();
    // The screen goes to opaque black at once and then clears over 15 ticks. The freeze holds that
    // fade back during the load; startLoadedFloor lets it go with freeze(0).
    fade.start(0xFF000000u, 0, 0);
    fade.start(0x00000000u, 15, 0);
    fade.freeze(1);

    const SceneManager& scenes = SceneManager::instance();
    const bool fromGame = scenes.previousId == sceneIdPack(kGameSceneId);
    const bool fromEnding = scenes.previousId == sceneIdPack(kEndingSceneId);

    const GameStart& start = GameStart::instance();
    bool revivePending = false;
    if (fromGame) {
        // Read before progressEnterFloor, which is handed the whole record and may change the run
        // flags. Coming from another scene leaves it false.
        revivePending = (rt.runFlags & GameRuntime::kRevivePending) != 0;
    } else {
        enterFromOtherScene(rt);
    }
    SaveHooks::instance().newGameMode = static_cast<uint32_t>(start.mode);

    progressEnterFloor(rt, fromGame, fromEnding, start.mode, start.slot, SaveDataManager::instance().buffer);
    // By now the player was either spawned by enterFromOtherScene or kept by the last leave; a
    // failed spawn leaves none, hence the test here and further down.
    if (Chr* player = characterList().player) {
        if (revivePending || fromEnding) playerClearDying(*player);
        // Parts hidden on the last floor would otherwise stay hidden on this one.
        for (ChrModelPart& part : player->model.parts) part.visible = 1;
    }
    rt.deathState = 0;
    rt.heartTimer = 60;
    rt.heartInterval = 60;
    itemsSceneEnter();

    applyFloorPresentation(rt);
    applyFollowPreset(rt);
    setFloorScreenFx(0.5f, 0.5f, 1100.0f, 0.12f);
    floorEntryFlags(rt);
    // The steps above need only the floor number, which progressEnterFloor has settled; the ones
    // below that need the built floor test floorLoaded.
    rt.floorLoaded = loadFloor(rt) ? 1 : 0;
    itemsDepthReset();
    if (rt.floorLoaded != 0) startLoadedFloor(rt);

    // Comes after the load, because the floor's build puts the player at its start. The camera
    // then resets onto the new position, and the entry events follow with the camera in place.
    if (Chr* player = characterList().player) copyPlayerToTarget(rt, *player);
    if (rt.camera) rt.camera->reset();
    if (rt.floorLoaded != 0) floorEntryEvents(rt);
    setFloorReverb(rt);
    rt.clockTicks = 0;
    rt.sceneActive = 1;
}

void GameScene::tick() {
    GameRuntime& rt = gameRuntime();
    commonTick();
    // Poses are updated after commonTick, and before the joint effects and trails further down.
    for (Chr* chr : characterList().live)
        if (!chr->removed()) chrUpdatePose(*chr);
    post::shadowPass().tick();
    post::screenFx().tick();
    if (rt.camera && rt.floorLoaded != 0) {
        // A copy, so that the event camera's view goes to the effects without changing the game
        // camera's own matrix.
        alchemy::Mat4 view = rt.camera->matrix;
        eventCameraMatrix(view, 1.0f);  // the event camera's view while an event runs
        effectsUpdate(frameCamera(rt.projection, rt.fogNear, rt.fogFar, view, 4.0f / 3.0f));
    }
    chrUpdateAllJointEffects();
    trailTick();
    devActionTick();
    // The player's cell is looked up before the room music is chosen, so the music step has the
    // cell of this tick.
    lookUpPlayerCell(rt);
    setRoomMusic(rt);
    floorMusicStep(rt);
    playClockTick(rt);
    stepViewCrossfade(rt.crossfade);
    // Comes last, so the captured state holds this tick's poses, effects and crossfade.
    capturePresentation(rt.camera.get(), rt.altLook);
}

void GameScene::leave() {
    GameRuntime& rt = gameRuntime();
    presentReset(presentBuffer());
    rt.floorMusic = -1;
    if (const EventBindings& bindings = eventBindings(); bindings.afterExit) bindings.afterExit();
    talkManager().end();  // a talk does not outlive its floor
    rt.playerControl.flags &= ~(PlayerControl::kKnockFlag | PlayerControl::kKnockedBack);
    soundManager().stopAll();
    // Done while the player is still in the list; clearKeepPlayer then drops the other characters,
    // and leaveGame later drops the player too if the game ends.
    playerCancelReaction();
    characterList().clearKeepPlayer();
    objPullRegistryClear();

    const Chr* player = characterList().player;
    // The kept player still needs its own kind, so only that one stays; without a player the tag
    // is 0.
    enemyKindsKeepOnly(player != nullptr ? player->tag : 0u);
    pointTriggersClear();
    // The list only borrows the triggers, so it is emptied along with them and holds no pointers
    // to destroyed ones.
    stageTriggers().clear();
    clearRoomEffects(rt);
    effectsWorld().killAll();
    effectsClearBatches();
    trailClearAll();
    FloorInfo& info = floorInfo();
    info.forcedOn = 0;
    info.forcedOff = 0;
    itemsGame().sceneGeneration += 1;  // item records destroyed before now may be freed
    miniMapClose();
    setCurrentDungeon(nullptr);

    // The requested scene decides the extent: another floor keeps player, camera and HUD textures,
    // while any other scene goes through leaveGame.
    const uint64_t next = SceneManager::instance().requestedId;
    if (next == sceneIdPack(kGameSceneId))
        itemsSceneExit(true, false);
    else
        leaveGame(rt, next == sceneIdPack(kEndingSceneId));

    // The users of the floor's data let go first: the active collision set before the map scene is
    // destroyed, and the characters' cells before the dungeon is. The other way round they would
    // be left pointing at freed memory.
    collisionSetActive(nullptr);
    cameraGridClear();
    rt.mapScene.reset();
    post::shadowPass().clearReceiverMesh();
    forgetDungeonCells();
    rt.dungeon.reset();
    rt.sceneActive = 0;
    rt.floorLoaded = 0;
}

void GameTask::run() {
    GameRuntime& rt = gameRuntime();
    // Event mode holds the world still: characters, menus and the death sequence wait, and only
    // the triggers go on.
    if (eventModeActive()) {
        keepPreviousPositions();
        pointTriggersTick();
        return;
    }
    gameMenuGate(rt);
    // The pause is tested after gameMenuGate, so a change made there already counts in this tick.
    // A paused tick still takes the world step but skips the character pass, the triggers and the
    // death sequence.
    if (FrameState::instance().isPaused()) {
        keepPreviousPositions();
        gameWorldStep(rt);
        return;
    }
    characterPass(rt);
    pointTriggersTick();
    deathSequence(rt);
    gameWorldStep(rt);
}

void CameraTask::run() {
    GameRuntime& rt = gameRuntime();
    if (!rt.camera) return;
    // Taken before the target and the camera change, so the snapshot shows the view of the last
    // tick.
    talkCameraTakeSnapshot();
    CameraTarget& target = rt.cameraTarget;
    if (const Chr* player = characterList().player) copyPlayerToTarget(rt, *player);
    target.controlFlags = rt.playerControl.flags;
    target.controlState = rt.playerControl.controlState();
    target.throwAiming = rt.playerControl.throwAiming;
    target.paused = FrameState::instance().isPaused() ? 1 : 0;
    target.eventRunning = eventIsRunning() ? 1u : 0u;
    target.floorFlag = rt.dungeon ? static_cast<uint8_t>(rt.dungeon->flags & Dungeon::kFlagBuilt) : 0;
    // The condition covers the whole choice: 92 to 96 and 99 give 0, everything else 1. Floor 91
    // counts as ordinary here, although it has its own light, fog and preset.
    target.ordinaryFloor = (rt.currentFloor >= 92 && rt.currentFloor <= 96) || rt.currentFloor == 99 ? 0 : 1;
    // The event camera and the talk camera take the view from the player while they run.
    rt.camera->inControl = eventCameraActive() || talkCameraActive() ? 0 : 1;
    // The update needs the target and inControl filled in above. The orbit step follows it, since
    // it seeds itself from the direction and serial the update leaves.
    rt.camera->update();
    orbitCameraStep(rt);
}

void GamePauseHooks::setPaused(bool on) {
    FrameState& frame = FrameState::instance();
    // Only the pause bit changes; the other frame flags are kept.
    if (on)
        frame.flags |= FrameState::kFlagPause;
    else
        frame.flags &= ~FrameState::kFlagPause;
}
// Through the event bindings' effects-pause and voice-hold slots; an empty slot is skipped.
void GamePauseHooks::pauseEffects(bool on) {
    if (const auto& pause = eventBindings().effectsPaused) pause(on);
}
void GamePauseHooks::pauseVoice(bool on) {
    if (const auto& hold = eventBindings().voiceHold) hold(on);
}
void GamePauseHooks::stopSoundEffects() { soundManager().stopSe(0xfffe, 2); }
void GamePauseHooks::setMusicLevel(float level, int32_t ticks) { soundManager().fadeBgmLevel(level, ticks); }
void GamePauseHooks::skipEvent() { eventState().requestSkip(false); }

void gameRegisterScene() { SceneManager::instance().replace(kGameSceneId, &gameSceneObjects().scene); }

void gameSetStartFloor(int32_t floor, int32_t switchNow) {
    // The floor is stored in any case, but the scene is requested only when switchNow is exactly
    // 1; otherwise the number waits for the next entry.
    gameRuntime().nextFloor = floor;
    if (switchNow == 1) SceneManager::instance().request(sceneIdPack(kGameSceneId));
}

int32_t gameStartFloor() { return gameRuntime().nextFloor; }

void gameSetMapToggle(bool on) {
    GameRuntime& rt = gameRuntime();
    // Between floors there is no map scene, and the toggle is then dropped and not remembered.
    if (rt.mapScene) rt.mapScene->setToggle(on ? 1 : 0);
}

bool gameRender3D(int width, int height, float blend) {
    // Collects one frame's input from the runtime without changing it, so it can be called several
    // times between two ticks with a different blend.
    GameRuntime& rt = gameRuntime();
    const GameViewSettings settings = gameViewSettings();
    GameViewSource source;
    source.sceneActive = rt.sceneActive != 0;
    source.floorLoaded = rt.floorLoaded != 0;
    // The camera and the map scene are borrowed and may be null; they are good for this call only,
    // since leaving a floor destroys the map scene.
    source.camera = rt.camera.get();
    source.renderer = &gameViewRenderer();
    source.rendererReady = &gameViewRendererReady();
    source.mapScene = rt.mapScene.get();
    // Passed beside the map scene because a new floor's scene can lie at the old address;
    // comparing the pointer alone would miss the change.
    source.floorGeneration = rt.floorGeneration;
    source.projection = rt.projection;
    source.fogNear = rt.fogNear;
    source.fogFar = rt.fogFar;
    source.fogColor = rt.fogColor;
    source.altLook = rt.altLook != 0;
    source.mapHidden = rt.mapHidden != 0;
    source.crossfadeSerial = rt.crossfade.serial;
    source.crossfadeLevel = rt.crossfade.level;
    source.crossfadeOffset = rt.crossfade.offset;
    source.interpolation = settings.interpolation;
    source.silhouette = settings.silhouette;
    source.frameTime = settings.frameTime;
    return gameRenderView(source, width, height, blend);
}

}  // namespace zimbrel::game
