// The scripted input of shot runs: buttons pressed every few ticks, the left
// stick held, and the player walked to points of the floor.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alchemy/mat4.h"
#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_scene_services.h"
#include "platform/log.h"
#include "tools/dev_tools_state.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

constexpr float kReachedDistance = 40.0f;
// Counted in ticks from the one in which the walk to a target began.
constexpr int64_t kGotoTimeout = 300;

// The end tick is excluded, so a rule from 10 to 20 last applies at tick 19.
bool within(int64_t t, int32_t first, int32_t end) { return first <= t && t < end; }

int32_t stickByte(float value) { return std::clamp(static_cast<int32_t>(std::lround(value)), 0, 255); }

void logGoto(const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    logLine(line);
}

// Unit directions on the ground; the defaults equal what an orbit yaw of 0 gives.
struct GroundAxes {
    float forwardX = 0.0f, forwardZ = 1.0f;
    float rightX = 1.0f, rightZ = 0.0f;
};

// The camera's ground-plane axes as the host's walk orders steer by them: forward
// is the orientation's third row (from the look-at point toward the eye), right
// its first; the mouse orbit camera, while it draws, gives them from its yaw.
GroundAxes groundAxes(const game::GameCamera& camera) {
    GroundAxes a;
    const game::FreeCameraState& orbit = game::freeCameraState();
    if (orbit.active != 0) {
        // Sine and cosine already form unit vectors, so this branch returns without the scaling
        // that the matrix needs.
        a.forwardX = alchemy::portableSin(orbit.yaw);
        a.forwardZ = alchemy::portableCos(orbit.yaw);
        a.rightX = alchemy::portableCos(orbit.yaw);
        a.rightZ = -alchemy::portableSin(orbit.yaw);
        return a;
    }
    const alchemy::Mat4& m = camera.matrix;
    a.forwardX = m[8];
    a.forwardZ = m[10];
    a.rightX = m[0];
    a.rightZ = m[2];
    // A camera pitched up or down has a shorter ground part in its forward row, so it is scaled
    // back to length 1. A row without any ground part stays zero instead of being divided by zero.
    const float f = alchemy::portableHypot(a.forwardX, a.forwardZ);
    if (f > 0.0f) {
        a.forwardX /= f;
        a.forwardZ /= f;
    }
    const float r = alchemy::portableHypot(a.rightX, a.rightZ);
    if (r > 0.0f) {
        a.rightX /= r;
        a.rightZ /= r;
    }
    return a;
}

// One tick of the walks: true while a target holds the stick (later targets wait).
void walkTick(DevToolsState& s, int64_t t) {
    game::Chr* player = game::characterList().player;
    game::GameRuntime& runtime = game::gameRuntime();
    for (GotoTarget& target : s.gotos) {
        if (target.reached) continue;
        // Returning here, not continuing, keeps the targets in list order: a later one waits even
        // if its own start tick has passed.
        if (target.startTick > t) return;
        if (player == nullptr || runtime.camera == nullptr || !game::gameSceneActive()) return;
        const int32_t floor = runtime.currentFloor;
        // The first tick that can really walk fixes the floor and starts the timeout, so time
        // spent waiting for earlier targets or for the scene doesn't count.
        if (target.startedTick < 0) {
            target.startedTick = static_cast<int32_t>(t);
            target.floor = floor;
        }
        if (floor != target.floor) {
            // Marked as reached only to retire it; the loop then goes on, and the next target may
            // start in this same tick.
            target.reached = true;
            logLine("trace goto dropped (floor changed)");
            continue;
        }
        const alchemy::Vec3& at = player->frame.position;
        const float dx = target.x - at.x;
        const float dz = target.z - at.z;
        const float length = alchemy::portableHypot(dx, dz);
        // A walk begun at tick 100 still steers at tick 400 and is given up at 401.
        if (length < kReachedDistance || t - target.startedTick > kGotoTimeout) {
            target.reached = true;
            logGoto("trace goto (%.0f %.0f) %s at t=%ld pos=(%.0f %.0f)", target.x, target.z,
                    length < kReachedDistance ? "reached" : "TIMEOUT", static_cast<long>(t), at.x, at.z);
            continue;
        }
        const GroundAxes a = groundAxes(*runtime.camera);
        const StickPosition stick = devWalkStick(dx, dz, a.forwardX, a.forwardZ, a.rightX, a.rightZ);
        toolStick(stick.x, stick.y);
        return;
    }
}

}  // namespace

// Projects the wanted direction onto the camera axes and stretches it until the larger part is a
// full push. With forward (0, 1) and right (1, 0), (300, 400) gives f 0.8 and r 0.6, scaled to 1
// and 0.75, so the stick is x 223, y 255.
StickPosition devWalkStick(float dx, float dz, float forwardX, float forwardZ, float rightX, float rightZ) {
    const float length = alchemy::portableHypot(dx, dz);
    // Written as a negated comparison so that a NaN length is turned away along with zero.
    if (!(length > 0.0f)) return {};
    const float f = (forwardX * dx + forwardZ * dz) / length;
    const float r = (rightX * dx + rightZ * dz) / length;
    const float m = std::max(std::fabs(f), std::fabs(r));
    // If both projections are zero, the scale of 0 yields the centre, 128 on both axes.
    const float scale = m > 0.0f ? 1.0f / m : 0.0f;
    return {stickByte(scale * r * 127.0f + 128.0f), stickByte(scale * f * 127.0f + 128.0f)};
}

void devInputTick(uint64_t tick) {
    DevToolsState& s = devToolsState();
    const auto t = static_cast<int64_t>(tick);
    uint32_t buttons = 0;
    for (const PressEveryRule& p : s.presses) {
        // Presses fall on the first tick and every period after it: first 10, end 20, period 4
        // gives 10, 14 and 18. Rules due together are merged into one press.
        if (within(t, p.first, p.end) && (t - p.first) % p.period == 0) buttons |= p.mask;
    }
    if (buttons != 0) toolPress(buttons);
    for (const StickRule& stick : s.sticks) {
        if (within(t, stick.first, stick.end)) toolStick(stick.x, stick.y);
    }
    // Runs last, so a walk's stick call comes after those of the stick rules in the same tick.
    walkTick(s, t);
}

}  // namespace zimbrel::tools
