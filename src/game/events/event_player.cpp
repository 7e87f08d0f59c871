#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "base_folders.h"
#include "game/chr/chr_tag.h"
#include "game/events/event_bindings.h"
#include "game/events/event_camera.h"
#include "game/events/event_cues.h"
#include "game/events/event_mode.h"
#include "game/events/event_motion.h"
#include "game/events/scene_lights.h"
#include "game/floor/floor_info.h"
#include "game/items/item_menu.h"
#include "game/shell/event_status.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/ui_status.h"
#include "platform/file_status.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

struct SkipLockRow {
    const char* name;
    uint32_t flag;
};

// Events that may be skipped without force only once their flag (seen) is set;
// E21 to E49 follow with flags 3800 to 3828.
constexpr std::array<SkipLockRow, 23> kSkipLocks{{
    {"E01.EVT", 656}, {"E51.EVT", 658}, {"E52.EVT", 659}, {"E53.EVT", 674}, {"E91.EVT", 3829}, {"E92.EVT", 3830},
    {"E03.EVT", 657}, {"E04.EVT", 661}, {"E05.EVT", 660}, {"E06.EVT", 662}, {"E62.EVT", 676},  {"E71.EVT", 663},
    {"E72.EVT", 664}, {"E08.EVT", 665}, {"E82.EVT", 677}, {"E09.EVT", 666}, {"E10.EVT", 668},  {"E83.EVT", 675},
    {"E11.EVT", 667}, {"E12.EVT", 669}, {"E13.EVT", 670}, {"E14.EVT", 671}, {"E15.EVT", 672},
}};

// The flag of the first lock row of the name; -1 when it has none.
int64_t skipLockFlag(const std::string& name) {
    for (const SkipLockRow& row : kSkipLocks)
        if (name == row.name) return row.flag;
    int number = 0;
    char tail[8] = {};
    if (std::sscanf(name.c_str(), "E%2d%7s", &number, tail) == 2 && std::string(tail) == ".EVT" && name.size() == 7 &&
        number >= 21 && number <= 49)
        return 3800 + (number - 21);
    return -1;
}

struct ActorRow {
    const char* name;
    const char* code;
};

constexpr std::array<ActorRow, 28> kActorSets{{
    {"E01.EVT", "AE01"}, {"E02.EVT", "AE02"}, {"E03.EVT", "AE03"}, {"E04.EVT", "AE04"}, {"E05.EVT", "AE05"},
    {"E06.EVT", "AE06"}, {"E07.EVT", "AE07"}, {"E08.EVT", "AE08"}, {"E09.EVT", "AE09"}, {"E10.EVT", "AE10"},
    {"E11.EVT", "AE11"}, {"E12.EVT", "AE12"}, {"E13.EVT", "AE13"}, {"E14.EVT", "AE14"}, {"E15.EVT", "AE15"},
    {"E16.EVT", "AE16"}, {"E17.EVT", "AE17"}, {"E18.EVT", "AE18"}, {"E51.EVT", "AE02"}, {"E52.EVT", "AE02"},
    {"E53.EVT", "AE02"}, {"E71.EVT", "AE07"}, {"E72.EVT", "AE07"}, {"E62.EVT", "AE06"}, {"E82.EVT", "AE08"},
    {"E83.EVT", "AE10"}, {"E91.EVT", "AE03"}, {"E92.EVT", "AE03"},
}};

std::string eventName(int32_t event) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "E%02d.EVT", event);
    return buffer.data();
}

void clearTexts() {
    TextBoxes::instance().clear(-1);
    MessageWindow& window = gameMessageWindow();
    window.clearCaption();
    window.reset();
}

void freeSprite(SpriteNode*& node) {
    if (node) SpriteList::instance().free(node);
    node = nullptr;
}

bool playerCanStart(const Chr& player) {
    return !((player.kind == Chr::Player || player.kind == Chr::Enemy) && player.status.hp == 0);
}

void saveLight(EventState& s) {
    const SceneLights& lights = sceneLights();
    const SceneLightSet& set = lights.sets[static_cast<size_t>(lights.current)];
    for (size_t i = 0; i < 3; ++i) s.savedLight[i] = set.direction[i];
    for (size_t i = 0; i < 4; ++i) s.savedLight[3 + i] = set.diffuse[i];
    for (size_t i = 0; i < 4; ++i) s.savedLight[7 + i] = set.ambient[i];
}

void restoreLight(const EventState& s) {
    SceneLights& lights = sceneLights();
    SceneLightSet& set = lights.sets[static_cast<size_t>(lights.current)];
    for (size_t i = 0; i < 3; ++i) set.direction[i] = s.savedLight[i];
    for (size_t i = 0; i < 4; ++i) set.diffuse[i] = s.savedLight[3 + i];
    for (size_t i = 0; i < 4; ++i) set.ambient[i] = s.savedLight[7 + i];
}

void resetForBegin(EventState& s) {
    s.running = 0;
    s.frame = 0;
    s.cameraMatrix = nullptr;
    s.roomOrigin = {};
    s.cameraAngles = {};
    s.keyIndex = 0;
    s.cueIndex = 0;
    s.lastCue = 0;
    s.cueCursor = 0;
    s.letterboxCounter = -1;
    s.letterboxState = 0;
    s.crossfadeFrames = -1;
    s.crossfadeStep = 0.0f;
    s.crossfadeLevel = 0.0f;
    s.letterboxTop = nullptr;
    s.letterboxBottom = nullptr;
    s.overlay = nullptr;
    s.overlaySteps = 0;
    s.selector = -1;
    s.equipmentSwapped = 0;
    s.savedFogNear = s.savedFogFar = s.savedFar = s.savedFov = 0.0f;
    s.playerActorSet = 0;
    s.lightSet = -1;
    s.lightStepFrames = 0;
    s.lightDirection = {};
    s.crossfadeActive = 0;
    s.crossfadePending = 0;
    s.seStopFade = 2;
    s.nextEvent = -1;
    s.framesSinceStart = 0;
    s.skippable = 1;
    s.skipCountdown = -1;
    s.skipLocked = 1;
    s.cameraCut += 1;
}

// The event camera task starts from the game camera's view when there is one.
void takeOverCamera(EventState& s) {
    if (!s.cameraTask) s.cameraTask = std::make_unique<EventCameraTask>();
    EventCameraTask& task = *s.cameraTask;
    TaskList::instance().remove(&task);
    task.taskFlags = 0;
    task.current = alchemy::kMat4Identity;
    task.previous = alchemy::kMat4Identity;
    task.active = false;
    const EventBindings& b = eventBindings();
    alchemy::Mat4 m = alchemy::kMat4Identity;
    if (b.cameraMatrix && b.cameraMatrix(m.data())) {
        s.cameraRight = {m[0], m[1], m[2]};
        s.cameraUp = {m[4], m[5], m[6]};
        s.cameraForward = {m[8], m[9], m[10]};
        s.cameraEye = {m[12], m[13], m[14]};
    }
    task.active = true;
    s.cameraMatrix = &task;
    TaskList::instance().add(&task, 0);
    task.previous = task.current;
    eventCameraCopy(s, task.current);
    task.previous = task.current;
}

// A model that failed to load counts as loaded (logged once), so that one
// missing file cannot stall the event.
bool eventModelReady(EventState& s, const Chr& chr) {
    if (chr.model.animated()) return true;
    // Loading runs the ACT file, then the model, in one tick each; a character
    // still loading past either step found its file missing or broken, and one
    // whose loading was cut short (an event's own reaction request) never loads.
    const ChrReaction& r = chr.reaction;
    const bool pending = r.requested == ChrReaction::Loading ||
                         (r.state == ChrReaction::Loading && (chr.step == 0 || (chr.step == 1 && chr.actLoaded != 0)));
    if (pending) return false;
    for (int32_t id : s.unloadedModelsLogged)
        if (id == chr.id) return true;
    s.unloadedModelsLogged.push_back(chr.id);
    logLine("event: " + chrTagText(chr) + " has no model; the event goes on without it");
    return true;
}

bool trackedModelsReady(EventState& s) {
    bool ready = true;
    for (Chr* chr : characterList().live) {
        // Enemies the event hid do not tick, so their models are not waited for.
        if (!chr || chr->removed() || (chr->state & Chr::kStateHeldByEvent) || chr->kind > Chr::Enemy) continue;
        if (!eventModelReady(s, *chr)) ready = false;
    }
    return ready;
}

}  // namespace

EventState::EventState() : keys(kKeyCount), cues(kCueCount) {}

void eventSetDiagnostics(bool on) { eventState().diagnostics = on; }

std::vector<uint8_t> eventReadAsset(const std::string& relativePath, std::string* errorText) {
    return readWholeFile(assetsDir() / relativePath, errorText).value_or(std::vector<uint8_t>{});
}

void eventStart(int32_t event) {
    EventState& s = eventState();
    s.lastStarted = event;
    s.begin(eventName(event).c_str());
    Chr* player = characterList().player;
    const EventBindings& b = eventBindings();
    if (player && b.holdPlayer) b.holdPlayer(*player);
    ScreenFade::instance().fadeFlags &= ~ScreenFade::kKeep;
}

void EventState::begin(const char* name) {
    if (running != 0 || letterboxTop) return;
    talkManager().releaseCamera();
    Chr* player = characterList().player;
    if (!player || !playerCanStart(*player)) return;
    if (player->runner.currentName() != nullptr) player->runner.stop();
    player->body.velocity = {};
    eventSavePlayerStatus();
    const EventBindings& b = eventBindings();
    if (b.purgeStoppedEffects) b.purgeStoppedEffects();

    resetForBegin(*this);
    if (b.afterExit) b.afterExit();
    clearTexts();
    eventHideWorld();
    if (b.hideMiniMap) b.hideMiniMap();
    soundManager().setMuteBypass(1);
    for (EventMover& m : movers) m = EventMover{};
    for (EventEffectSlot& e : effects) e = EventEffectSlot{};
    saveLight(*this);
    savedFov = b.fieldOfView ? b.fieldOfView() : 0.0f;
    savedFar = b.farPlane ? b.farPlane() : 0.0f;
    if (b.fogRange) b.fogRange(&savedFogNear, &savedFogFar);
    clearTexts();
    takeOverCamera(*this);

    const bool loaded = loadScript(name);
    startCameraSpan();
    cameraTarget = keys[static_cast<size_t>(keyIndex)].target;
    const std::string script = name;
    for (const ActorRow& row : kActorSets) {
        if (script != row.name) continue;
        playerActorSet = 1;
        eventLoadActorSet(*player, 1, row.code);
    }
    if (b.stopSe) b.stopSe(0xFFFE, 2);
    running = 1;
    const int64_t lockFlag = skipLockFlag(script);
    skipLocked = lockFlag >= 0 && !GameFlags::instance().test(static_cast<uint32_t>(lockFlag)) ? 1 : 0;
    requestCrossfade(0.0f, 5);
    logLine("event: start " + script);
    // A script that did not load has nothing to play: the event ends at once.
    if (!loaded) end();
}

void EventState::update(bool paused) {
    framesSinceStart += 1;
    const bool sceneCovered =
        SceneManager::instance().currentId != sceneIdPack("Game....") || itemMenuIsOpen() || uiMenuPageOpen();
    if (letterboxTop && letterboxBottom && sceneCovered) {
        freeSprite(letterboxTop);
        freeSprite(letterboxBottom);
    }
    if (running == 0) freeSprite(overlay);
    if (paused) return;
    eventAnimateLetterbox(*this);
    if (running == 0) return;
    if (talkRunning()) return;
    SceneLights& lights = sceneLights();
    SceneLightSet& set = lights.sets[static_cast<size_t>(lights.current)];
    const bool fixed = lightDirection.x != 0.0f || lightDirection.y != 0.0f || lightDirection.z != 0.0f;
    const alchemy::Vec3 d = fixed ? lightDirection : -cameraForward;
    set.direction = {d.x, d.y, d.z};
    if (skipCountdown == -1 && trackedModelsReady(*this)) step();
    if (skipCountdown > 0) {
        skipCountdown -= 1;
        if (skipCountdown == 0) {
            cueIndex = lastCue;
            skipCountdown = -1;
            cueCursor = 0;
            eventRunCues(*this, true);
            end();
        }
    }
}

void EventState::step() {
    const size_t k = static_cast<size_t>(keyIndex);
    const EventCameraKey& a = keys[k];
    const EventCameraKey& b = keys[k + 1];
    if (frame + 1 == b.frame && a.targetFlag != 1 && b.targetFlag == 1) cameraTarget = b.target;
    cameraStep(eventFrameSpan(a.frame, b.frame));
    if (diagnostics) {
        const bool playing = eventVoicePlaying() != 0;
        if (voiceWasPlaying && !playing) logLine("event: voice end frame " + std::to_string(frame));
        voiceWasPlaying = playing;
    }
    if (!eventRunCues(*this, false)) return;
    frame += 1;
    // entryLimit - 1 in the script's 32-bit arithmetic: an entry word of 0x7FFFFFFF wraps
    // the limit to the lowest int and back, and bounds nothing.
    const auto lastEntry = static_cast<int32_t>(static_cast<uint32_t>(entryLimit) - 1u);
    if (keys[static_cast<size_t>(keyIndex) + 1].frame <= frame && keyIndex < lastEntry && keyIndex + 2 < kKeyCount) {
        keyIndex += 1;
        startCameraSpan();
    }
    if (cues[static_cast<size_t>(cueIndex) + 1].frame <= frame && cueIndex < lastEntry && cueIndex + 2 < kCueCount) {
        cueIndex += 1;
        cueCursor = 0;
    }
}

void EventState::requestSkip(bool forced) {
    if (skipCountdown != -1 || framesSinceStart <= 59) return;
    if (!forced && (skipLocked != 0 || skippable == 0)) return;
    skipCountdown = 30;
    ScreenFade::instance().start(0x80000000u, 0, 0);
    ScreenFade::instance().start(0x80000000u, 35, 0);
}

void EventState::requestCrossfade(float value, int32_t frames) {
    crossfadeValue = value;
    crossfadePending = 1;
    crossfadeRequestFrames = frames;
}

void EventState::end() {
    if (!cameraMatrix || running == 0) return;
    running = 0;
    if (cameraTask) {
        cameraTask->active = false;
        TaskList::instance().remove(cameraTask.get());
    }
    cameraMatrix = nullptr;
    TextBoxes::instance().clear(-1);
    eventRestoreWorld();
    if (letterboxState != 0 && letterboxState != 3) {
        letterboxCounter = 30;
        letterboxState = 3;
    }
    if (equipmentSwapped) {
        eventRestoreEquipment();
        equipmentSwapped = 0;
    }
    restoreLight(*this);
    const EventBindings& b = eventBindings();
    if (b.setFogRange) b.setFogRange(savedFogNear, savedFogFar);
    if (b.setProjection) b.setProjection(savedFar, savedFov);
    for (EventEffectSlot& e : effects) {
        if (e.handle == 0) continue;
        if (b.effectAlive && b.effectAlive(e.handle) && b.killEffect) b.killEffect(e.handle);
    }
    if (lightSet >= 0 && lightSet <= 4) sceneLights().release(lightSet);
    if (crossfadeFrames > 0) {
        crossfadeActive = 0;
        crossfadeFrames = -1;
    }
    if (b.afterExit) b.afterExit();
    if (b.stopSe) b.stopSe(0xFFFE, 2);
    if (diagnostics && eventVoicePlaying() != 0)
        logLine("event: end frame " + std::to_string(frame) + " stops a voice that is still playing");
    if (b.stopVoice) b.stopVoice(0xFFFE, 2);
    Chr* player = characterList().player;
    if (playerActorSet) {
        playerActorSet = 0;
        if (player) eventReleaseActorSet(*player, 1);
    }
    soundManager().setMuteBypass(0);
    eventRestorePlayerStatus();
    if (b.resetCameraIfTurned) b.resetCameraIfTurned();
    logLine("event: end");
    if (nextEvent != -1) {
        freeSprite(letterboxTop);
        freeSprite(letterboxBottom);
        freeSprite(overlay);
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "E%02d.EVT", nextEvent);
        lastStarted = nextEvent;
        begin(name.data());
        ScreenFade::instance().start(0x80000000u, 0, 0);
        ScreenFade::instance().start(0u, 30, 0);
    }
}

bool eventIsRunning() { return eventState().running != 0; }

void eventFrame(bool paused) {
    EventState& s = eventState();
    s.update(paused);
    eventSkipTick(&s, paused);
    FloorInfo& info = floorInfo();
    info.stateBytes[0] = eventIsRunning() ? 1 : 0;
    info.stateBytes[3] = s.mode != 0 ? 1 : 0;
}

bool eventCrossfadePending() { return eventState().crossfadePending != 0; }

void eventBeginCrossfade() {
    EventState& s = eventState();
    if (s.crossfadePending == 0) return;
    s.crossfadeFrames = s.crossfadeRequestFrames;
    s.crossfadeLevel = 1.0f;
    s.crossfadeActive = 1;
    s.crossfadePending = 0;
    s.crossfadeStep = s.crossfadeFrames != 0 ? 1.0f / static_cast<float>(s.crossfadeFrames) : 1.0f;
}

void eventStepCrossfade() {
    EventState& s = eventState();
    if (s.crossfadeFrames <= 0) return;
    s.crossfadeFrames -= 1;
    s.crossfadeLevel -= s.crossfadeStep;
    if (s.crossfadeFrames < 1) {
        s.crossfadeActive = 0;
        s.crossfadeFrames = -1;
    }
}

float eventCrossfadeLevel(float* value) {
    const EventState& s = eventState();
    if (s.crossfadeFrames <= 0) return 0.0f;
    if (value) *value = s.crossfadeValue;
    return s.crossfadeLevel;
}

void eventSetMode(int32_t on) {
    EventState& s = eventState();
    s.mode = on;
    floorInfo().stateBytes[3] = on != 0 ? 1 : 0;
    FrameState& frame = FrameState::instance();
    if (on != 0) {
        frame.flags |= FrameState::kFlagPause;
    } else {
        frame.flags &= ~FrameState::kFlagPause;
    }
    const EventBindings& b = eventBindings();
    if (b.effectsPaused) b.effectsPaused(on != 0);
    if (on != 0 && b.stopSe) b.stopSe(0xFFFE, 2);
    if (b.voiceHold) b.voiceHold(on != 0);
    soundManager().fadeBgmLevel(on != 0 ? 0.7f : 1.0f, 4);
}

bool eventModeActive() { return eventState().mode != 0; }

void eventInstallStatus() {
    EventStatusHooks& hooks = eventStatusHooks();
    hooks.running = &eventIsRunning;
    hooks.modeOn = &eventModeActive;
}

float eventRoomOrigin(int32_t room, int32_t axis) {
    const EventBindings& b = eventBindings();
    if (!b.ordinaryFloor || !b.roomGrid || !b.ordinaryFloor()) return 0.0f;
    return static_cast<float>(b.roomGrid(room, axis)) * 1600.0f + 100.0f;
}

}  // namespace zimbrel::game
