// The 3D view of the game scene, drawn once per presented frame between the
// last two tick snapshots: the frame's camera (with the mouse orbit camera and
// camera cuts), the see-through of walls and characters in front of the player,
// the shadow pass, the floor map and the characters in two passes, the effects,
// weapon trails and post passes, and the freeze-frame crossfade of events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "alchemy/mat4.h"
#include "alchemy/scene_render.h"
#include "alchemy/vec3.h"
#include "game/floor/game_camera.h"

namespace zimbrel::game {

struct Chr;
struct PresentedObject;
class FloorMapScene;

// What the frame reads of the game runtime and of the settings; the game scene fills it.
struct GameViewSource {
    bool sceneActive = false;
    bool floorLoaded = false;
    GameCamera* camera = nullptr;
    alchemy::SceneRenderer* renderer = nullptr;
    uint8_t* rendererReady = nullptr;  // set once the renderer's program compiled
    FloorMapScene* mapScene = nullptr;
    uint32_t floorGeneration = 0;  // the floor load that made mapScene
    CameraProjection projection;
    float fogNear = 755.0f;
    float fogFar = 1500.0f;
    std::array<float, 4> fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool altLook = false;
    bool mapHidden = false;
    uint32_t crossfadeSerial = 0;
    float crossfadeLevel = 0.0f;
    float crossfadeOffset = 0.0f;
    bool interpolation = true;  // the `interpolation` setting
    bool silhouette = false;    // the `see_through` setting: silhouette instead of object fade
    float frameTime = 0.0f;     // seconds since the last drawn frame
};

// What the view and the camera step read of the program's settings; the host
// answers through the settings hook (an empty hook gives these defaults).
struct GameViewSettings {
    bool interpolation = true;       // draw frames between two ticks in between
    bool silhouette = false;         // see-through as the player's silhouette instead of fading occluders
    bool freeCameraEnabled = false;  // the mouse orbit camera may be used
    float frameTime = 0.0f;          // seconds since the last drawn frame
};
using GameViewSettingsFn = std::function<GameViewSettings()>;

struct SeeThroughFade {
    float level = 0.0f;  // 0..1
    float timer = 0.0f;  // seconds the level keeps rising
};

// What the frame carries from frame to frame (GPU resources excepted).
struct GameViewState {
    std::vector<std::pair<uint64_t, SeeThroughFade>> meshFade;  // by map-mesh id
    // By character id: a freed character's address can come back for the next one.
    std::vector<std::pair<int32_t, SeeThroughFade>> chrFade;
    alchemy::SceneRenderer::FadeMap rendererFade;  // this frame's mesh levels for the renderer
    SeeThroughFade global;
    float shadowCentreHeight = 0.0f;
    uint32_t capturedCrossfadeSerial = 0;
    bool altModelTried = false;
    // Per-frame work lists, kept to avoid allocating every frame.
    std::vector<uint64_t> meshHits;
    std::vector<int32_t> chrHits;  // character ids
    GameViewSettingsFn settings;   // the settings hook, filled by the host
};

GameViewState& gameViewState();
void gameViewSetSettings(GameViewSettingsFn settings);
GameViewSettings gameViewSettings();
// The game view's scene renderer and whether its program compiled (GPU resources, owned by the view).
alchemy::SceneRenderer& gameViewRenderer();
uint8_t& gameViewRendererReady();

// The 3D view; false when nothing was drawn.
bool gameRenderView(const GameViewSource& source, int width, int height, float blend);
// Frees the view's GPU resources (the renderer's program, the player mask, the crossfade picture,
// the alternative model).
void gameViewRelease();

CameraMatrices frameCamera(const CameraProjection& projection, float fogNear, float fogFar,
                           const alchemy::Mat4& cameraMatrix, float aspect);
// One frame of an occluder's fade; false once the level reached 0.
bool fadeLevelStep(float& level, float& timer, bool occluding, float dt);
// The see-through of occluders between the eye and the player; the player when active, else null.
const Chr* seeThroughPass(const GameViewSource& source, const alchemy::Mat4& camera, const alchemy::Mat4& view,
                          const alchemy::Mat4& projection, bool active, const alchemy::Vec3& target,
                          const std::vector<PresentedObject>& objects, int width, int height);
// Where the alternative model stands in for a character; false when it does not.
bool altModelPlacement(const PresentedObject& object, const alchemy::Mat4& camera, float farZ, alchemy::Mat4& out);

// The event crossfade as the view draws it: a new serial captures the picture the level then fades out.
struct ViewCrossfade {
    uint32_t serial = 0;
    float level = 0.0f;
    float offset = 0.0f;
};

// Starts a pending event crossfade (a new serial) or steps the running one, and reads its level.
void stepViewCrossfade(ViewCrossfade& crossfade);

// The end of every game-scene tick: poses, level of detail and the presentation snapshot.
// The camera record is the event camera's while one runs, else the game camera's; altLook follows
// the player's status, and a change of it asks for a short crossfade.
void capturePresentation(GameCamera* camera, uint8_t& altLook);

}  // namespace zimbrel::game
