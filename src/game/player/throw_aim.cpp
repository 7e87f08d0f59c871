/*
 * Runs the throw aim and draws its arc. playerThrowAim sets up the pose on the first tick, steers
 * with the stick and hands over to playerThrowAimTick, which derives the direction, has the
 * preview hook fill the arc and sways the pose. throwArcDraw later reads the arc from the
 * PlayerControl record and draws only while throwAiming and arcValid are both 1. The shader
 * program is built on the first such draw and kept until throwArcRelease.
 */
#include "game/player/throw_aim.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "alchemy/uniform_matrix.h"
#include "game/chr/chr.h"
#include "game/chr/orient_frame.h"
#include "game/combat/move_hooks.h"
#include "game/player/player_control.h"
#include "game/shell/frame_state.h"
#include "platform/log.h"
#include "rlgl.h"

namespace zimbrel::game {

using alchemy::Vec3;

namespace {

constexpr float kThrowAimPi = 3.14159265358979f;
constexpr Vec3 kHand{-8.416f, 115.208f, 42.576f};  // right, up, forward
constexpr float kSideLength = 3.0f;
constexpr float kDeadZone = 0.5f;
constexpr float kTurnPerTick = 0.17453294f;  // 10 degrees at full deflection
constexpr float kTiltPerTick = 5.0f;
constexpr float kTiltLimit = 60.0f;
constexpr float kSwayStep = 0.05f;
constexpr float kSwayLimit = 0.4f;
constexpr int64_t kFrameNs = 33'333'333;

// The arc's program: GPU state of the drawing, not of the game.
struct ThrowArcProgram {
    unsigned int id = 0;
    bool failed = false;
    int mvp = -1;
    std::array<int, 32> locations{};
};

// Static storage matters: rlSetShader keeps the pointer to the locations array rather than a copy.
ThrowArcProgram& arcProgram() {
    static ThrowArcProgram program;
    return program;
}

bool arcProgramReady() {
    ThrowArcProgram& p = arcProgram();
    if (p.id != 0) return true;
    // A failed build is remembered, so it is neither repeated nor logged again on every frame.
    if (p.failed) return false;
    p.id = rlLoadShaderCode(kThrowArcVertexShader, kThrowArcFragmentShader);
    if (p.id == 0) {
        p.failed = true;
        logLine("aim arc: shader failed");
        return false;
    }
    // The slots follow rlgl's order: 0 position, 1 texture coordinate, 5 colour. The matrix slot
    // stays -1, which OpenGL ignores, so the batch's own matrix upload cannot overwrite uMvp.
    p.locations.fill(-1);
    p.mvp = rlGetLocationUniform(p.id, "uMvp");
    p.locations[0] = rlGetLocationAttrib(p.id, "vertexPosition");
    p.locations[1] = rlGetLocationAttrib(p.id, "vertexTexCoord");
    p.locations[5] = rlGetLocationAttrib(p.id, "vertexColor");
    return true;
}

// The stick turns the player (normal control only) or else tilts the throw.
void steerAim(PlayerControl& pc, Chr& player) {
    const StickReading& stick = padState().leftStick;
    const float m = stick.magnitude;
    // Written as a negation so that a NaN magnitude also returns.
    if (!(m > 0.0f)) return;
    const bool cameraMode = (pc.flags & PlayerControl::kCameraMode) != 0;
    if (!cameraMode && std::fabs(stick.x) > kDeadZone) {
        // Deflection past the dead zone is rescaled to 0..1 and multiplied by the magnitude. x
        // 0.75 at magnitude 0.8 gives 0.5 * 0.8 * 10 = 4 degrees.
        const float angle = (std::fabs(stick.x) - kDeadZone) / kDeadZone * m * kTurnPerTick;
        player.frame.turn(stick.x >= 0.0f ? -angle : angle);
        // A tick that turns does not tilt as well.
        return;
    }
    if (std::fabs(stick.y) > kDeadZone) {
        // Full deflection adds 5 degrees per tick, so the 60 degree limit is reached from level in
        // 12 ticks.
        const float d = (std::fabs(stick.y) - kDeadZone) / kDeadZone * m * kTiltPerTick;
        if (stick.y < 0.0f)
            pc.throwPitch = std::min(pc.throwPitch + d, kTiltLimit);
        else
            pc.throwPitch = std::max(pc.throwPitch - d, -kTiltLimit);
    }
}

}  // namespace

const char* const kThrowArcVertexShader = R"(#version 330
in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec4 vertexColor;
uniform mat4 uMvp;
out vec4 col;
void main() {
    col = vertexColor;
    gl_Position = uMvp * vec4(vertexPosition, 1.0);
}
)";

// A colour or alpha byte of 128 counts as full, so 64 comes out as 0.5 and anything above 128 is
// capped at 1. Alpha of 2 or less is not drawn.
const char* const kThrowArcFragmentShader = R"(#version 330
in vec4 col;
out vec4 finalColor;
void main() {
    vec4 cf = col * 255.0;
    if (cf.a <= 2.0) discard;
    finalColor = vec4(min(min(cf.rgb, 255.0) / 255.0 * (255.0 / 128.0), 1.0), min(cf.a / 128.0, 1.0));
}
)";

void playerThrowAim(PlayerControl& pc, Chr& player, ItemInstance* item) {
    if (pc.throwAiming == 0) {
        pc.throwAiming = 1;
        pc.arcValid = 0;
        pc.throwPitch = 0.0f;
        pc.throwDirection = player.frame.forward;
        if (alchemy::ActorAnim* anim = player.runner.anim) {
            // If the pose clip is not found, clip 0 is blended in instead.
            const int32_t clip = anim->findClip("M079");
            anim->blendTo(0.25f, 0.5f, clip >= 0 ? clip : 0, 4);
        }
        pc.swayState = 0;
        pc.swaySpeed = 0.0f;
    }
    // The runner must stay without an action during the aim, since update takes a current action
    // as the end of it and clears throwAiming.
    if (player.runner.currentName() != nullptr) {
        player.runner.stop();
        player.body.extraVelocity = {};
    }
    steerAim(pc, player);
    playerThrowAimTick(pc, player, item);
}

void playerThrowAimTick(PlayerControl& pc, Chr& player, const ItemInstance* item) {
    const OrientFrame& f = player.frame;
    const Vec3 hand = f.position + kHand.x * f.right + kHand.y * f.up + kHand.z * f.forward;
    Mat3 m;
    // Turning about the player's right axis tilts the throw up or down but never sideways.
    // throwPitch is kept in degrees.
    axisAngleMatrix(m, pc.throwPitch * kThrowAimPi / 180.0f, f.right);
    rotateByMatrix(pc.throwDirection, f.forward, m);
    const Vec3 side = kSideLength * f.right;

    const MoveHooks& hooks = moveHooks();
    // Without the hook or an item the arc is left as it was, and arcValid is not set.
    if (hooks.throwPreview && item != nullptr) {
        float vertices[PlayerControl::kArcVertices][3] = {};
        hooks.throwPreview(item, {hand.x, hand.y, hand.z},
                           {pc.throwDirection.x, pc.throwDirection.y, pc.throwDirection.z}, {side.x, side.y, side.z},
                           vertices, pc.arcColours.data());
        for (int k = 0; k < PlayerControl::kArcVertices; ++k)
            pc.arc[static_cast<size_t>(k)] = {vertices[k][0], vertices[k][1], vertices[k][2]};
        pc.arcValid = 1;
    }

    // The pose plays back and forth around its sixth and seventh frames.
    alchemy::ActorAnim* anim = player.runner.anim;
    const float frame = anim != nullptr ? static_cast<float>(anim->clipTime() / kFrameNs) : 0.0f;
    // Speed changes by 0.05 per tick between -0.4 and 0.4, so the pose slows down through 0 before
    // it reverses. Passing frame 6.5 starts the way back, falling below 6 the way forward.
    if (pc.swayState == 1) {
        pc.swaySpeed = std::max(pc.swaySpeed - kSwayStep, -kSwayLimit);
        if (frame < 6.0f) pc.swayState = 0;
    } else {
        pc.swaySpeed = std::min(pc.swaySpeed + kSwayStep, kSwayLimit);
        if (frame > 6.5f) pc.swayState = 1;
    }
    if (anim != nullptr) anim->setTimeScale(pc.swaySpeed);
}

void throwArcDraw(const alchemy::Mat4& view, const alchemy::Mat4& projection) {
    const PlayerControl* pc = playerControl();
    if (pc == nullptr || pc->throwAiming != 1 || pc->arcValid != 1) return;
    if (!arcProgramReady()) return;
    ThrowArcProgram& p = arcProgram();

    // rlgl collects vertices and draws them later with the state of that moment, so pending
    // geometry must go out before the state changes.
    rlDrawRenderBatchActive();
    rlEnableDepthTest();
    rlEnableDepthMask();
    rlDisableBackfaceCulling();
    rlEnableColorBlend();
    rlSetBlendMode(0);
    // Alpha writes are off, so the arc leaves the target's alpha channel as it was.
    rlColorMask(true, true, true, false);
    // The program has to be bound before its uniform is set.
    rlEnableShader(p.id);
    alchemy::Mat4 mvp;
    alchemy::mat4Multiply(mvp, view, projection);
    // The Mat4's row-vector layout uploaded as it lies is the column-vector transpose the shader multiplies by.
    rlSetUniformMatrix(p.mvp, alchemy::mat4ForUniform(mvp));
    rlSetShader(p.id, p.locations.data());

    rlSetTexture(0);
    rlBegin(RL_TRIANGLES);
    // The vertices form a strip, written out as triangles 0-1-2, 1-2-3 and so on. Their winding
    // alternates, which is why culling is off.
    for (int k = 0; k + 2 < PlayerControl::kArcVertices; ++k) {
        for (int v = k; v < k + 3; ++v) {
            const uint32_t c = pc->arcColours[static_cast<size_t>(v)];
            // Red is the lowest byte: 0x80FF0040 is red 0x40, green 0, blue 0xFF, alpha 0x80.
            rlColor4ub(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, (c >> 24) & 0xff);
            rlTexCoord2f(0.0f, 0.0f);
            const Vec3& a = pc->arc[static_cast<size_t>(v)];
            rlVertex3f(a.x, a.y, a.z);
        }
    }
    rlEnd();
    // Draws the arc while its shader and state are still set; only then are they put back.
    rlDrawRenderBatchActive();
    rlSetShader(rlGetShaderIdDefault(), rlGetShaderLocsDefault());
    rlColorMask(true, true, true, true);
    rlEnableBackfaceCulling();
}

// Resetting id is what makes arcProgramReady build the program again.
void throwArcRelease() {
    ThrowArcProgram& p = arcProgram();
    if (p.id != 0) rlUnloadShaderProgram(p.id);
    p.id = 0;
    p.mvp = -1;
}

}  // namespace zimbrel::game
