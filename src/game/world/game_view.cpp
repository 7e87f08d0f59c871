/*
 * Draws the 3D view between game ticks and records what each tick leaves to be drawn. Once per
 * tick, capturePresentation stores the poses and the camera in force, and stepViewCrossfade
 * advances the picture fade. For each frame, gameRenderView blends those captures, then draws
 * shadows, map, characters, effects and post effects in a fixed order. seeThroughPass runs in
 * between and leaves on the renderer the settings that open walls and characters standing before
 * the player. Fade levels live in the shared view state, while GPU objects are kept here and must
 * be released while the window is open.
 */
#include "game/world/game_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "alchemy/fov43.h"
#include "alchemy/portable_math.h"
#include "alchemy/scene_clock.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/effects/effects_world.h"
#include "game/events/event_mode.h"
#include "game/floor/free_camera.h"
#include "game/floor/map_scene.h"
#include "game/player/player_control.h"
#include "game/player/throw_aim.h"
#include "game/render/chr_draw.h"
#include "game/render/model_lights.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_target.h"
#include "game/render/post/shadow_pass.h"
#include "game/render/present.h"
#include "game/render/weapon_trails.h"
#include "game/shell/frame_state.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/display_layout.h"
#include "platform/log.h"
#include "raylib.h"
#include "rlgl.h"

namespace zimbrel::game {

using alchemy::Mat4;
using alchemy::SceneRenderer;
using alchemy::Vec3;

namespace {

// How long an occluder still counts as blocking after the last ray that hit it, so that a ray
// flickering at an edge does not make it pulse.
constexpr float kHoldSeconds = 0.35f;
// Squared, so that nearSegment can compare without a square root.
constexpr float kChrReach2 = 2025.0f;  // 45 units from a see-through ray
constexpr const char* kAltModelPath = "DATA/CHR/C29/C29A.IGB";

// The view's GPU resources; released explicitly with the window open.
struct GameViewGpu {
    std::unique_ptr<SceneRenderer> renderer;
    // Stays 0 until the renderer's init succeeds, so gameRenderView tries init again on each frame
    // until then.
    uint8_t rendererReady = 0;
    post::PostTarget mask;  // the player silhouette, window-sized
    Texture2D crossfade{};  // the picture an event crossfade fades out
    std::unique_ptr<ChrModelPart> altModel;
};

GameViewGpu& gpu() {
    static GameViewGpu resources;
    return resources;
}

// raylib queues its draws. They must be sent before the framebuffer, viewport or depth state
// changes, or they would land under the new state.
void flush() { rlDrawRenderBatchActive(); }

// Matrices here keep their axes in elements 0 to 2, 4 to 6 and 8 to 10, and the position in 12 to
// 14.
Vec3 translationOf(const Mat4& m) { return {m[12], m[13], m[14]}; }

// Finds the key's entry or appends one at level 0. The reference holds only until the next append,
// which may move the table.
template <typename Key>
SeeThroughFade& fadeEntry(std::vector<std::pair<Key, SeeThroughFade>>& table, Key key) {
    for (auto& entry : table) {
        if (entry.first == key) return entry.second;
    }
    return table.emplace_back(key, SeeThroughFade{}).second;
}

// Steps every entry; entries that faded out are removed. Each survivor is handed to keep.
template <typename Key, typename Listed, typename Keep>
void stepFades(std::vector<std::pair<Key, SeeThroughFade>>& table, const Listed& listed, float dt, Keep keep) {
    // Compacts the table in place: out trails the reading position, so survivors move forward in
    // their old order and the erase drops the tail.
    auto out = table.begin();
    for (auto& entry : table) {
        bool occluding = std::find(listed.begin(), listed.end(), entry.first) != listed.end();
        // Steps the stored level and timer through references, so the entry copied below already
        // holds the new values.
        if (!fadeLevelStep(entry.second.level, entry.second.timer, occluding, dt)) continue;
        keep(entry);
        *out++ = entry;
    }
    table.erase(out, table.end());
}

// Whether one of a character's three points lies within reach of the segment eye -> end.
bool nearSegment(const Vec3& eye, const Vec3& end, const Vec3& position) {
    const Vec3 d = end - eye;
    const float dd = alchemy::vec3Dot(d, d);
    // A segment without length would divide by zero below; written this way, the test turns away
    // NaN as well.
    if (!(dd > 0.0f)) return false;
    for (float h : {165.0f, 95.0f, 40.0f}) {
        const Vec3 p{position.x, position.y + h, position.z};
        const float t = alchemy::vec3Dot(p - eye, d) / dd;
        // Points behind the eye or in the last 8 percent of the ray do not count, so a character
        // standing right beside the target is not taken for an occluder. On a ray of 400 units the
        // limit is 368.
        if (!(t > 0.0f && t < 0.92f)) continue;
        const Vec3 off = p - (eye + t * d);
        if (alchemy::vec3Dot(off, off) < kChrReach2) return true;
    }
    return false;
}

// Also drops the renderer's pointer to the fade table, so that later draws outside this view do
// not use it.
void cutOff(SceneRenderer& renderer) {
    renderer.cut = SceneRenderer::CutParams{};
    renderer.occluderFade = nullptr;
}

const PresentedObject* findPresented(const std::vector<PresentedObject>& objects, const Chr* chr) {
    for (const PresentedObject& object : objects) {
        if (object.chr == chr) return &object;
    }
    return nullptr;
}

ChrModelPart* altModel() {
    GameViewState& state = gameViewState();
    if (!state.altModelTried) {
        // Set before the load, so a missing model costs one attempt and one log line; later calls
        // just return null.
        state.altModelTried = true;
        auto part = std::make_unique<ChrModelPart>();
        if (part->load(characterList().dataRoot / kAltModelPath, "")) {
            gpu().altModel = std::move(part);
        } else {
            logLine(std::string("lust: ") + kAltModelPath + " not loaded");
        }
    }
    return gpu().altModel.get();
}

// The window's picture, cropped to the 2D viewport, scaled to 256 x 256 (nearest texel).
void captureCrossfade(int width, int height) {
    const DisplayLayout layout = displayLayout(width, height);
    unsigned char* pixels = rlReadScreenPixels(width, height);  // top row first
    // Without pixels the earlier crossfade picture stays in place.
    if (pixels == nullptr) return;
    DisplayRect crop = layout.viewport;
    // An empty viewport or one reaching past the window would read outside the pixel buffer, so
    // the whole window is used instead.
    if (crop.w <= 0 || crop.h <= 0 || crop.x < 0 || crop.y < 0 || crop.x + crop.w > width || crop.y + crop.h > height) {
        crop = DisplayRect{0, 0, width, height};
    }
    constexpr int kSide = 256;
    std::vector<unsigned char> scaled(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        // Integer division picks the source row: for a crop 1080 high, row 128 reads 128 * 1080 /
        // 256 = 540 below the crop's top. The result stays below crop.h.
        const int sy = crop.y + y * crop.h / kSide;
        for (int x = 0; x < kSide; ++x) {
            const int sx = crop.x + x * crop.w / kSide;
            const unsigned char* from = pixels + (static_cast<size_t>(sy) * static_cast<size_t>(width) + sx) * 4;
            std::copy(from, from + 4, &scaled[(static_cast<size_t>(y) * kSide + x) * 4]);
        }
    }
    // The pixel buffer comes from rlReadScreenPixels and belongs to the caller.
    std::free(pixels);
    if (gpu().crossfade.id != 0) UnloadTexture(gpu().crossfade);
    // The image only borrows the vector's memory and the upload copies it to the GPU, so
    // UnloadImage must not be called on it.
    const Image image{scaled.data(), kSide, kSide, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    gpu().crossfade = LoadTextureFromImage(image);
}

void drawCrossfade(const GameViewSource& source, int width, int height) {
    GameViewState& state = gameViewState();
    // A changed serial means a new crossfade. The picture is taken from the frame just drawn,
    // before the old picture is laid over it, and storing the serial keeps it to one capture per
    // fade.
    if (source.crossfadeSerial != state.capturedCrossfadeSerial) {
        state.capturedCrossfadeSerial = source.crossfadeSerial;
        captureCrossfade(width, height);
    }
    if (!(source.crossfadeLevel > 0.0f) || gpu().crossfade.id == 0) return;
    const DisplayLayout layout = displayLayout(width, height);
    const float m = layout.sideMargin;
    const float o = source.crossfadeOffset;
    // Worked out in a 512 by 448 picture and then scaled to the window. As the offset grows the
    // picture swells: with no side margin and offset 16 it spans -7.25 to 528.75 across, against
    // 0.75 to 512.75 at offset 0.
    const float x0 = -m - o / 2.0f + 0.75f;
    const float y0 = 0.5f - o / 2.0f;
    const float sx = static_cast<float>(layout.picture.w) / 512.0f;
    const float sy = static_cast<float>(layout.picture.h) / 448.0f;
    const Rectangle dest{static_cast<float>(layout.picture.x) + x0 * sx, static_cast<float>(layout.picture.y) + y0 * sy,
                         (o + 512.0f + m + 0.75f - x0) * sx, (o + 448.0f + 0.5f - y0) * sy};
    const auto alpha = static_cast<unsigned char>(std::min(255.0f, source.crossfadeLevel * 255.0f));
    DrawTexturePro(gpu().crossfade, Rectangle{0, 0, 256, 256}, dest, Vector2{0, 0}, 0.0f, Color{255, 255, 255, alpha});
    flush();
}

void drawObjects(const GameViewSource& source, const std::vector<PresentedObject>& objects, const Chr* player,
                 const Mat4& camera, ChrModelPart* alt, int pass) {
    SceneRenderer& renderer = *source.renderer;
    const GameViewState& state = gameViewState();
    for (const PresentedObject& object : objects) {
        if (object.chr == nullptr) continue;
        Chr& chr = *object.chr;
        // The player is what the cut reveals, so the player alone is drawn uncut.
        renderer.seeThroughActive = &chr != player;
        float level = 0.0f;
        // A character without a fade entry keeps level 0 and is drawn whole. At full level the cut
        // strength is 0.75, so an occluding character never vanishes entirely.
        for (const auto& entry : state.chrFade) {
            if (entry.first == chr.id) level = entry.second.level;
        }
        renderer.chrCutStrength = 0.75f * level;
        Mat4 placement;
        if (alt != nullptr && altModelPlacement(object, camera, source.projection.farZ, placement)) {
            // drawPart is called directly here, so the character's lights must be bound first and
            // cleared afterwards, or the next object would inherit them.
            chr.model.bindLights(renderer);
            chr.model.drawPart(*alt, placement, renderer, pass);
            renderer.clearLights();
        } else {
            chrDrawPresented(chr, object, renderer, pass);
        }
    }
}

}  // namespace

void gameViewSetSettings(GameViewSettingsFn settings) { gameViewState().settings = std::move(settings); }

GameViewSettings gameViewSettings() {
    // Without an installed provider the default settings apply.
    const GameViewSettingsFn& settings = gameViewState().settings;
    return settings ? settings() : GameViewSettings{};
}

SceneRenderer& gameViewRenderer() {
    GameViewGpu& g = gpu();
    // Only creates the object; its GPU side is set up by init in gameRenderView.
    if (!g.renderer) g.renderer = std::make_unique<SceneRenderer>();
    return *g.renderer;
}

uint8_t& gameViewRendererReady() { return gpu().rendererReady; }

void gameViewRelease() {
    GameViewGpu& g = gpu();
    // The shader program is freed by hand before the renderer object goes, and only if init had
    // made one.
    if (g.renderer && g.renderer->ready()) rlUnloadShaderProgram(g.renderer->program());
    g.renderer.reset();
    // Must go back to 0, or the next renderer would be used without init.
    g.rendererReady = 0;
    throwArcRelease();
    g.mask.release();
    if (g.crossfade.id != 0) UnloadTexture(g.crossfade);
    // A zero id makes drawCrossfade skip the picture and keeps a second release from unloading it
    // twice.
    g.crossfade = Texture2D{};
    // A released model loads again on its next use; one that failed is not tried again.
    if (g.altModel) gameViewState().altModelTried = false;
    g.altModel.reset();
}

CameraMatrices frameCamera(const CameraProjection& projection, float fogNear, float fogFar, const Mat4& cameraMatrix,
                           float aspect) {
    CameraMatrices out;
    // A camera matrix without an inverse gives the identity view rather than unset values.
    if (!alchemy::mat4Inverse(out.view, cameraMatrix)) out.view = alchemy::kMat4Identity;
    alchemy::perspectiveFromFov43(out.projection, projection.fov, projection.nearZ, projection.farZ, aspect);
    out.fadeNear = fogNear;
    out.fadeFar = fogFar;
    return out;
}

bool fadeLevelStep(float& level, float& timer, bool occluding, float dt) {
    // Each hit reloads the full hold time; otherwise it runs down by the frame time.
    timer = occluding ? kHoldSeconds : timer - dt;
    const float step = std::max(dt, 0.0f);
    if (timer > 0.0f) {
        // Closes a share of the remaining gap that depends on elapsed time, so the speed is the
        // same at any frame rate. At 1/60 second the share is about 0.21: level 0 becomes 0.21,
        // then 0.37. The approach never quite arrives, hence the snap to 1 above 0.995.
        level = level + (1.0f - level) * (1.0f - alchemy::portableExp(-14.0f * step));
        if (level > 0.995f) level = 1.0f;
        return true;
    }
    // After the hold the level decays more slowly than it rose, from 1 to below 0.01 in about 0.92
    // seconds. False then tells stepFades to drop the entry.
    level = level * alchemy::portableExp(-5.0f * step);
    if (level < 0.01f) {
        level = 0.0f;
        return false;
    }
    return level > 0.0f;
}

// Leaves the cut settings on the renderer for the draws that follow and returns the player, or
// null when inactive. It may start a frame of its own for the mask, so the caller must call
// beginFrame again afterwards.
const Chr* seeThroughPass(const GameViewSource& source, const Mat4& camera, const Mat4& view, const Mat4& projection,
                          bool active, const Vec3& target, const std::vector<PresentedObject>& objects, int width,
                          int height) {
    GameViewState& state = gameViewState();
    SceneRenderer& renderer = *source.renderer;
    if (!active) {
        // Forgetting every level makes the effect start from nothing when it becomes active again,
        // instead of showing old occluders.
        state.meshFade.clear();
        state.chrFade.clear();
        state.rendererFade.clear();
        state.global = {};
        cutOff(renderer);
        return nullptr;
    }
    const Chr* player = characterList().player;
    const Vec3 eye = translationOf(camera);
    // The camera's side axis laid flat on the ground, which spreads the rays to the left and right
    // of the target. If the axis points straight up or down nothing is left to normalize, and
    // world x stands in.
    float sideX = camera[0];
    float sideZ = camera[2];
    const float sideLength = std::sqrt(sideX * sideX + sideZ * sideZ);
    if (sideLength > 0.0001f) {
        sideX /= sideLength;
        sideZ /= sideLength;
    } else {
        sideX = 1.0f;
        sideZ = 0.0f;
    }

    state.meshHits.clear();
    state.chrHits.clear();
    // Nine rays go from the eye to the target: three heights, each at the middle and 28 units to
    // either side. Anything hit by one of them counts as an occluder.
    for (float h : {165.0f, 95.0f, 40.0f}) {
        for (float s : {0.0f, -28.0f, 28.0f}) {
            const Vec3 end{target.x + s * sideX, target.y + h, target.z + s * sideZ};
            cameraGridSegmentTestFor(source.mapScene, source.floorGeneration, eye, end, &state.meshHits);
            for (const PresentedObject& object : objects) {
                const Chr* chr = object.chr;
                if (chr == nullptr || chr == player) continue;
                // Several rays can pass the same character, but one entry is enough.
                if (std::find(state.chrHits.begin(), state.chrHits.end(), chr->id) != state.chrHits.end()) continue;
                if (nearSegment(eye, end, translationOf(object.world))) state.chrHits.push_back(chr->id);
            }
        }
    }
    const Vec3 chest{target.x, target.y + 95.0f, target.z};
    // Only the z row of the view transform is needed. The view looks down negative z, so the sign
    // is turned and 25 units are taken off: a chest at view z -400 gives depth 375, a little in
    // front of the player.
    const float viewZ = chest.x * view[2] + chest.y * view[6] + chest.z * view[10] + view[14];
    const float depth = -viewZ - 25.0f;

    // New occluders must enter the tables before the step, since stepFades only walks entries that
    // already exist. An id listed twice finds its first entry again.
    for (uint64_t id : state.meshHits) fadeEntry(state.meshFade, id);
    for (int32_t id : state.chrHits) fadeEntry(state.chrFade, id);
    const float dt = source.frameTime;
    // The renderer's table keeps its nodes from frame to frame: only new occluders allocate.
    stepFades(state.meshFade, state.meshHits, dt,
              [&](const auto& entry) { state.rendererFade[entry.first] = entry.second.level; });
    // Removes the levels of meshes whose fade has just ended, so the renderer draws them whole
    // again.
    std::erase_if(state.rendererFade, [&state](const auto& entry) {
        return std::none_of(state.meshFade.begin(), state.meshFade.end(),
                            [&entry](const auto& fade) { return fade.first == entry.first; });
    });
    stepFades(state.chrFade, state.chrHits, dt, [](const auto&) {});
    // One shared level drives the whole cut and follows whether anything at all is in the way.
    fadeLevelStep(state.global.level, state.global.timer, !state.meshHits.empty() || !state.chrHits.empty(), dt);

    SceneRenderer::CutParams params;
    params.on = true;
    params.silhouette = source.silhouette;
    params.strength = state.global.level;
    params.depth = depth;
    params.floorY = target.y + 15.0f;
    // The dot size follows the window height in whole pixels, never below 1: 1080 gives floor(2.5)
    // = 2 and 1440 gives floor(3.17) = 3.
    params.dotPx = std::max(1.0f, std::floor(static_cast<float>(height) / 540.0f + 0.5f));
    params.near = {30.0f, 30.0f};
    params.chrNear = {70.0f, 190.0f};

    // The silhouette costs an extra pass over the player, so it is drawn only while the cut is
    // visible.
    if (source.silhouette && state.global.level > 0.0f) {
        // Remembered because the view may itself be drawing into an offscreen target, which has to
        // be bound again afterwards.
        const uint32_t previous = post::postActiveFramebuffer();
        post::PostTarget& mask = gpu().mask;
        mask.ensure(width, height, false);
        flush();
        post::postBindTarget(mask.framebuffer, width, height);
        rlColorMask(true, true, true, true);
        rlClearColor(0, 0, 0, 0);
        rlClearScreenBuffers();
        renderer.beginFrame(view, projection);
        // The mask needs the player's whole outline, so last frame's cut must not apply to it.
        cutOff(renderer);
        renderer.maskPass = true;
        if (const PresentedObject* self = findPresented(objects, player); self != nullptr) {
            for (int pass = 0; pass < 2; ++pass) chrDrawPresented(*self->chr, *self, renderer, pass);
        }
        renderer.maskPass = false;
        flush();
        post::postBindTarget(previous, width, height);
        params.maskTexture = mask.texture;
        params.maskSize = {static_cast<float>(width), static_cast<float>(height)};
    }
    renderer.cut = params;
    // The renderer keeps a pointer into the view state, valid until cutOff takes it back at the
    // end of the scene.
    renderer.occluderFade = &state.rendererFade;
    return player;
}

namespace {

// The first-person camera looks from inside the player; an event or a talk camera
// takes the view elsewhere, and the player is seen again.
bool firstPersonView() {
    const PlayerControl* control = playerControl();
    if (control == nullptr || (control->flags & kCameraFirstPerson) == 0) return false;
    // The call needs somewhere to write, but only its yes or no matters here.
    float eye[3];
    float target[3];
    return !eventIsRunning() && !talkCameraEyeTarget(eye, target);
}

}  // namespace

bool altModelPlacement(const PresentedObject& object, const Mat4& camera, float farZ, Mat4& out) {
    const Chr* chr = object.chr;
    // Only kinds up to 3 without an object of their own take the other model; the rest are drawn
    // as usual.
    if (chr == nullptr || chr->kind > 3 || chr->object != nullptr) return false;
    const ChrModel& model = chr->model;
    // The body must be loaded and visible, so a hidden character does not appear through the
    // replacement.
    if (model.parts.empty() || !model.parts[0].scene || model.parts[0].visible == 0) return false;
    if (chr == characterList().player && firstPersonView()) return false;
    const Vec3 offset = translationOf(object.world) - translationOf(camera);
    // Beyond the far plane plus 100 units the replacement is refused and drawObjects falls back to
    // the normal draw.
    if (!(alchemy::vec3Length(offset) < farZ + 100.0f)) return false;
    out = object.world;
    // Brings the three axes to length 1, so the character's scale does not carry over to the other
    // model; the position row is left alone.
    for (int row = 0; row < 3; ++row) {
        Vec3 axis{out[row * 4], out[row * 4 + 1], out[row * 4 + 2]};
        alchemy::vec3Normalize(axis);
        out[row * 4] = axis.x;
        out[row * 4 + 1] = axis.y;
        out[row * 4 + 2] = axis.z;
    }
    // Keeps the second axis from pointing down: an upside-down -1 becomes 1.
    out[5] = std::fabs(out[5]);
    return true;
}

bool gameRenderView(const GameViewSource& source, int width, int height, float blend) {
    if (!source.sceneActive || !source.floorLoaded || source.camera == nullptr || source.renderer == nullptr) {
        return false;
    }
    SceneRenderer& renderer = *source.renderer;
    if (source.rendererReady != nullptr && *source.rendererReady == 0) *source.rendererReady = renderer.init() ? 1 : 0;
    PresentBuffer& present = presentBuffer();
    // Before the first capture there is nothing to blend.
    if (present.captures == 0) return false;
    GameViewState& state = gameViewState();

    // Blend 1 shows the newest tick. It is forced on the frame that starts a crossfade, so the
    // captured picture is not a blend of two ticks.
    const float x = (!source.interpolation || source.crossfadeSerial != state.capturedCrossfadeSerial)
                        ? 1.0f
                        : std::clamp(blend, 0.0f, 1.0f);
    Mat4 camera;
    int32_t kind = present.newestSnapshot().camera.source;
    if (!presentCamera(present, x, camera, &kind)) camera = source.camera->matrix;
    // Blending can leave values in the fourth column; the inverse and the view need a plain affine
    // matrix.
    camera[3] = camera[7] = camera[11] = 0.0f;
    camera[15] = 1.0f;
    Vec3 target;
    const bool hasTarget = presentTarget(present, x, target);
    // The free camera replaces only the game camera, never an event or talk camera. It rewrites
    // the matrix, so it must run before the view is derived from it.
    if (hasTarget && kind == 0 && freeCameraState().active != 0) {
        const CameraPreset& preset = source.camera->preset;
        freeCameraUpdate(source.mapScene, source.floorGeneration, target, preset.height, preset.distance, preset.pitch,
                         source.frameTime, camera);
    }
    Mat4 view;
    // Leaves before the clock and the light are overridden, so nothing needs undoing.
    if (!alchemy::mat4Inverse(view, camera)) return false;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    Mat4 projection;
    alchemy::perspectiveFromFov43(projection, source.projection.fov, source.projection.nearZ, source.projection.farZ,
                                  aspect);

    if (present.newestSnapshot().camera.followsLight && kind == 0) {
        // The third axis points backwards from the view, so its negative is the direction the
        // camera looks in.
        const Vec3 direction{-camera[8], -camera[9], -camera[10]};
        sceneLightFollow(&direction);
    }
    // Scene animation reads the blended tick, so it moves in step with the characters. The clock
    // is taken back at the end of the frame.
    alchemy::sceneSetClock([x] { return static_cast<int64_t>(presentTick(presentBuffer(), x)); });
    const std::vector<PresentedObject>& objects = presentObjects(present, x);

    // Without a target the last height is kept, so the shadow area does not jump.
    if (hasTarget) state.shadowCentreHeight = target.y + 500.0f;
    post::shadowPass().renderCasters(
        renderer, camera, state.shadowCentreHeight,
        [&objects](SceneRenderer& r, int pass) {
            for (const PresentedObject& object : objects) {
                if (object.chr != nullptr && object.chr->kind <= Chr::Enemy) {
                    chrDrawPresented(*object.chr, object, r, pass);
                }
            }
        },
        post::postActiveFramebuffer(), width, height);

    // The shadow pass has used its own target, so the viewport, depth test and clear are set up
    // anew for the window.
    flush();
    rlViewport(0, 0, width, height);
    rlEnableDepthTest();
    const std::array<float, 4> clear =
        source.altLook ? std::array<float, 4>{0.5f, 0.125f, 0.5f, 1.0f} : source.fogColor;
    // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
    auto toByte = [](float c) { return static_cast<unsigned char>(static_cast<int>(c * 255.0f + 0.5f)); };
    rlClearColor(toByte(clear[0]), toByte(clear[1]), toByte(clear[2]), toByte(clear[3]));
    rlClearScreenBuffers();
    renderer.setFog(true, clear, source.fogNear, source.fogFar);

    ChrModelPart* alt = source.altLook ? altModel() : nullptr;

    renderer.beginFrame(view, projection);
    const bool active = hasTarget && kind == 0 && characterList().player != nullptr && freeCameraState().active != 0;
    const Chr* player = seeThroughPass(source, camera, view, projection, active, target, objects, width, height);
    // The mask pass may have drawn a frame of its own, so the scene's matrices are set again.
    renderer.beginFrame(view, projection);
    // Map and characters share each pass, so all of pass 0 is down before anything of pass 1 is
    // drawn.
    for (int pass = 0; pass < 2; ++pass) {
        // The floor is always cut; the last character's setting must not carry over to it.
        renderer.seeThroughActive = true;
        if (!source.mapHidden && source.mapScene != nullptr) source.mapScene->draw(renderer, pass);
        drawObjects(source, objects, player, camera, alt, pass);
    }
    renderer.seeThroughActive = true;
    renderer.chrCutStrength = 0.0f;
    cutOff(renderer);
    // Clears the second texture slot and returns to slot 0, which raylib's own drawing expects.
    rlActiveTextureSlot(1);
    rlDisableTexture();
    rlActiveTextureSlot(0);
    renderer.endFrame();
    flush();

    post::shadowPass().renderReceivers(view, projection);
    // The aim arc is part of the scene the depth of field and the effects' screen copy see.
    throwArcDraw(view, projection);
    post::postDofAndExiScreen(post::postTargets(), width, height, projection, source.projection.fov);
    rlEnableDepthTest();
    const CameraMatrices frame = frameCamera(source.projection, source.fogNear, source.fogFar, camera, aspect);
    // Effects are drawn with the window's aspect but also receive a 4:3 projection.
    const CameraMatrices frame43 = frameCamera(source.projection, source.fogNear, source.fogFar, camera, 4.0f / 3.0f);
    effectsRender(frame, frame43.projection);
    flush();
    trailRender(frame.view, frame.projection);
    flush();
    rlDisableDepthTest();
    post::postBloom(post::postTargets(), width, height);
    // Comes after the bloom and before the overlay, so the captured picture holds the first but
    // not the second, and the overlay is not applied to it twice.
    drawCrossfade(source, width, height);
    post::postOverlay(post::postTargets(), width, height);

    // The light and the clock are overridden for this frame only; left in place, they would reach
    // code outside the view.
    sceneLightFollow(nullptr);
    alchemy::sceneSetClock(nullptr);
    return true;
}

void capturePresentation(GameCamera* camera, uint8_t& altLook) {
    CharacterList& list = characterList();
    for (Chr* chr : list.live) {
        // Poses must be current before the capture below records them.
        if (chr != nullptr && !chr->removed()) chrUpdatePose(*chr);
    }
    PresentCamera record;
    alchemy::Mat4 eventCamera;
    float talkCamera[16];
    // The first camera that answers wins: event, then talk, then the game's own. The source
    // numbers 1, 2 and 0 tell gameRenderView which one it was, and only 0 allows the free camera
    // and the cut.
    if (eventCameraMatrix(eventCamera, 1.0f)) {
        record.valid = true;
        record.source = 1;
        record.matrix = eventCamera;
        record.serial = static_cast<uint32_t>(eventState().cameraCut);
        record.followsLight = camera != nullptr && camera->target->ordinaryFloor != 0;
    } else if (talkCameraSnapshot(talkCamera)) {
        // The talk camera leaves the fourth element of each row unwritten: the matrix is affine.
        record.valid = true;
        record.source = 2;
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col) record.matrix[4 * row + col] = talkCamera[4 * row + col];
            record.matrix[4 * row + 3] = row == 3 ? 1.0f : 0.0f;
        }
        record.serial = 0;
    } else if (camera != nullptr) {
        record.valid = true;
        record.source = 0;
        record.matrix = camera->matrix;
        record.serial = static_cast<uint32_t>(camera->serial);
        record.followsLight = camera->target->ordinaryFloor != 0;
    }
    if (talkManager().active != 0) record.followsLight = false;  // the talk turns the light onto the speaker
    // Without a camera the detail levels are measured from the origin.
    const Vec3 position = record.valid ? translationOf(record.matrix) : Vec3{};
    chrListUpdateLod(position, post::shadowPass().enabled);
    capturePresent(presentBuffer(), record, static_cast<int64_t>(FrameState::instance().tickCounter));
    const uint8_t look = list.player != nullptr && (list.player->status.statusBits & 0x10u) != 0 ? 1 : 0;
    // The picture fades whenever status bit 0x10 is gained or lost. Without a player the look
    // drops to 0 with no crossfade.
    if (list.player != nullptr && look != altLook) eventState().requestCrossfade(0.0f, 5);
    altLook = look;
}

void stepViewCrossfade(ViewCrossfade& crossfade) {
    // Read before the begin call, because the last line must know whether the fade started on this
    // very tick.
    const bool starts = eventCrossfadePending();
    if (starts) {
        eventBeginCrossfade();
        // The new serial is what makes drawCrossfade take a picture on the next frame.
        ++crossfade.serial;
    }
    float value = 0.0f;
    crossfade.level = eventCrossfadeLevel(&value);
    crossfade.offset = value;
    // A fade that has just begun is not stepped, so its starting level is shown for one full tick.
    if (!starts) eventStepCrossfade();
}

}  // namespace zimbrel::game
