// The event player: the one EventState that plays a story script (camera keys,
// cue blocks, movers and timed effects), started by number, stepped once per
// common tick, skipped on request and restored at its end; event
// mode, which the point triggers switch; and the small queries the rest of the
// game asks while an event plays (running, camera, crossfade).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"
#include "game/chr/chr.h"
#include "game/events/event_actor_sets.h"
#include "game/events/event_skip.h"
#include "game/shell/task_list.h"

namespace zimbrel::game {

struct SpriteNode;

// One camera key of a script: where the camera is at an event frame and how it
// moves on toward the next key.
struct EventCameraKey {
    alchemy::Vec3 position;
    int32_t mode = 0;  // 0 linear, 1 accelerate then decelerate, 2 accelerate, 3 decelerate
    int32_t targetFlag = 0;
    alchemy::Vec3 target;
    int32_t arcMode = 0;  // 0 none, else a half circle (1 turns the other way)
    int32_t arcFlag = 0;  // with an arc: 0 horizontal, else in the vertical x-y plane
    std::array<float, 3> angles{};
    std::array<int32_t, 3> wrapFlags{};  // non-zero: turn through decreasing values
    alchemy::Vec3 curvePoint;
    float curvePercent = 0.0f;
    int32_t frame = 0;
};

// A cue block: 64 operation words due at one event frame.
struct EventCue {
    static constexpr int kWords = 64;
    std::array<int32_t, kWords> words{};
    int32_t frame = 0;
};

// A character that walks, turns or is pinned for some frames.
struct EventMover {
    ChrHandle character;  // none: the mover is free
    int32_t moveFrames = 0;
    alchemy::Vec3 velocity;
    alchemy::Vec3 acceleration;
    int32_t pitchFrames = 0;
    int32_t yawFrames = 0;
    int32_t rollFrames = 0;
    float pitchStep = 0.0f;  // degrees per frame
    float yawStep = 0.0f;
    float rollStep = 0.0f;
    int32_t holdFrames = 0;
    int32_t holdMode = 0;  // 1: a placement moves the pinned position along
    alchemy::Vec3 heldPosition;
};

// An effect instance the script placed and may move.
struct EventEffectSlot {
    int32_t handle = 0;  // 0 none
    alchemy::Vec3 position;
    alchemy::Vec3 velocity;
    alchemy::Vec3 acceleration;
    int32_t frames = 0;
};

// Copies the event camera into a matrix every tick it is on the task list.
class EventCameraTask : public Task {
public:
    void run() override;

    alchemy::Mat4 current = alchemy::kMat4Identity;  // rows right, up, forward, eye
    alchemy::Mat4 previous = alchemy::kMat4Identity;
    bool active = false;
};

struct EventState {
    static constexpr int kKeyCount = 402;
    static constexpr int kCueCount = 402;
    static constexpr int kLoadedKeyLimit = 300;
    static constexpr int kLoadedCueLimit = 400;
    static constexpr int kMoverCount = 24;
    static constexpr int kEffectSlots = 16;
    static constexpr size_t kHeaderBytes = 2048;

    EventState();
    EventState(const EventState&) = delete;
    EventState& operator=(const EventState&) = delete;

    void begin(const char* name);
    void update(bool paused);
    void step();
    void end();
    // Starts a skip when allowed: after 60 frames, forced or (not locked and skippable).
    void requestSkip(bool forced);
    void requestCrossfade(float value, int32_t frames);

    bool loadScript(const char* name);
    void startCameraSpan();
    void cameraStep(float span);
    void curveOffset(float span, float d);
    void basisFromAngles(float x, float y, float z);
    int32_t nextCueWord();
    int32_t peekCueWord(int32_t offset) const;

    int32_t running = 0;
    int32_t frame = 0;
    EventCameraTask* cameraMatrix = nullptr;  // the camera task while begun; null: not begun
    alchemy::Vec3 roomOrigin;
    int32_t roomIndex = -1;
    alchemy::Vec3 cameraRight;  // all zero until an event sets them
    alchemy::Vec3 cameraUp;
    alchemy::Vec3 cameraForward;
    alchemy::Vec3 cameraEye;
    std::array<char, kHeaderBytes> header{};
    int32_t entryLimit = 0;
    int32_t lastCue = 0;
    std::vector<EventCameraKey> keys;  // kKeyCount
    int32_t keyIndex = 0;
    std::array<float, 3> cameraAngles{};
    std::vector<EventCue> cues;  // kCueCount
    int32_t cueIndex = 0;
    std::array<EventMover, kMoverCount> movers{};
    int32_t selector = -1;
    int16_t seStopFade = 2;
    int32_t cueCursor = 0;
    SpriteNode* letterboxTop = nullptr;
    SpriteNode* letterboxBottom = nullptr;
    int32_t letterboxCounter = -1;
    int32_t letterboxState = 0;  // 0 none, 1 opening, 2 shown, 3 closing
    SpriteNode* overlay = nullptr;
    int32_t overlaySteps = 0;
    alchemy::Vec3 cameraVelocity;
    alchemy::Vec3 cameraAcceleration;
    alchemy::Vec3 cameraTarget;
    int32_t equipmentSwapped = 0;
    float savedFogNear = 0.0f;
    float savedFogFar = 0.0f;
    float savedFar = 0.0f;
    float savedFov = 0.0f;
    int32_t playerActorSet = 0;
    int32_t crossfadeFrames = -1;
    float crossfadeStep = 0.0f;
    float crossfadeLevel = 0.0f;
    int32_t crossfadeActive = 0;
    int32_t crossfadePending = 0;
    int32_t crossfadeRequestFrames = 0;
    float crossfadeValue = 0.0f;
    std::array<EventEffectSlot, kEffectSlots> effects{};
    int32_t lightSet = -1;
    alchemy::Vec3 lightStep;
    int32_t lightStepFrames = 0;
    alchemy::Vec3 lightDirection;
    std::array<float, 11> savedLight{};
    int32_t nextEvent = -1;
    int32_t framesSinceStart = 0;
    int32_t skippable = 1;
    int32_t skipLocked = 1;
    int32_t skipCountdown = -1;
    int32_t cameraCut = 0;

    // The number of the event started last (eventStart or a chain), -1 before any.
    int32_t lastStarted = -1;
    // Where the sound listener stands while an event runs: the event camera's eye and right axis.
    std::array<float, 3> listenerPosition{};
    std::array<float, 3> listenerAxis{1.0f, 0.0f, 0.0f};

    // Beside the state: the camera task, event mode, the voice-end log, the
    // player's saved status, the remembered equipment, the prompt and the actor sets.
    std::unique_ptr<EventCameraTask> cameraTask;
    int32_t mode = 0;
    bool voiceWasPlaying = false;
    uint32_t savedStatusBits = 0;
    std::array<int32_t, StatusBlock::kStatusCount> savedStatusTimers{};
    std::array<ItemInstance*, 4> savedEquipment{};
    std::vector<int32_t> unloadedModelsLogged;  // characters whose failed model was reported
    EventSkipPrompt skipPrompt;
    EventActorSets actorSets;
    bool diagnostics = false;  // the program was started with a "--" option
};

// The earlier name of the record, kept for its callers.
using EventModeState = EventState;

EventState& eventState();

// Formats "E%02d.EVT" and begins it; holds the player through slot 22.
void eventStart(int32_t event);
bool eventIsRunning();
bool eventCameraActive();
// The event camera's matrix between the last two ticks (t 0..1); false without an active camera.
bool eventCameraMatrix(alchemy::Mat4& out, float t);
// The common tick's event step: update, hold-to-skip prompt, the floor information bytes.
void eventFrame(bool paused);

bool eventCrossfadePending();
void eventBeginCrossfade();
void eventStepCrossfade();
// The running crossfade's level (and its value through `value`), 0 when none runs.
float eventCrossfadeLevel(float* value);

// Event mode on or off: the pause bit, effects and voice paused, music at 0.7.
void eventSetMode(int32_t on);
bool eventModeActive();
// Wiring: answers the lower areas' questions (shell/event_status.h) from this player's state.
void eventInstallStatus();
// A room's origin on one axis (0 x, else z): column or row x 1600 + 100; 0 without rooms.
float eventRoomOrigin(int32_t room, int32_t axis);

// Voice and frame diagnostics are logged only when the program was started with a "--" option.
void eventSetDiagnostics(bool on);

// The whole file under the assets folder, empty when it cannot be read (the reason
// then in `errorText`, when given).
std::vector<uint8_t> eventReadAsset(const std::string& relativePath, std::string* errorText = nullptr);

void eventSavePlayerStatus();
void eventRestorePlayerStatus();
void eventHideWorld();
void eventRestoreWorld();
void eventSwapEquipment(int32_t type);
void eventRestoreEquipment();

}  // namespace zimbrel::game
