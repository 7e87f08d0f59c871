// The player's control step of one tick (stick held, lock-on held with 31
// other characters to search, attack and item buttons read) beside the gait
// step alone; the throw aim's arc step (hand point, tilted direction, a
// 60-vertex preview and the pose sway) beside the preview's fill alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/gait.h"
#include "game/combat/move_hooks.h"
#include "game/player/player_control.h"
#include "game/player/throw_aim.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_random.h"

using namespace zimbrel;
using namespace zimbrel::game;

namespace {

// Two pairs of benchmarks, each setting a whole step against a smaller part of the work. Crowd
// puts the player at the origin of the global character list with 31 others on a ring around it,
// and both control benchmarks run on that same set-up. The arc pair needs no crowd: one installs
// fillParabola behind the preview hook and runs the aim tick, the other calls fillParabola
// directly. The session is global, so the benchmarks that use it reset it before and after.
struct Crowd {
    Crowd() {
        gameSessionReset();
        ButtonMap::instance().reset();
        player = add(Chr::Player, {0.0f, 0.0f, 0.0f});
        characterList().player = player;
        for (int i = 0; i < 31; ++i) {
            const float a = static_cast<float>(i) * 0.2f;
            // Steps of 0.2 radians end at 6.0, short of a full turn, so no two characters share a
            // place. One in four is an Npc: 8 of them and 23 enemies.
            add(i % 4 == 0 ? Chr::Npc : Chr::Enemy, {std::sin(a) * 400.0f, 0.0f, std::cos(a) * 400.0f});
        }
        PadState& pad = padState();
        pad.held = 0x01;  // lock-on held: every tick searches the list
        // The first two parts have length 1 (0.36 + 0.64), in agreement with the third.
        pad.leftStick = {0.6f, -0.8f, 1.0f};
    }
    ~Crowd() { gameSessionReset(); }
    Chr* add(uint32_t kind, alchemy::Vec3 at) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        chr->status.hp = 100;
        chr->body.radius = 20.0f;
        chr->frame.position = at;
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }
    Chr* player = nullptr;
    PlayerControl control;
};

void BM_PlayerControlStep(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        crowd.control.update(*crowd.player);
        // Back to the origin, so the ring stays 400 away and each iteration searches from the same
        // place.
        crowd.player->frame.position = {};
        benchmark::DoNotOptimize(crowd.player->body.extraVelocity);
    }
}
BENCHMARK(BM_PlayerControlStep);

void BM_PlayerControlBaselineGaitOnly(benchmark::State& state) {
    Crowd crowd;
    const GaitPlay play = [](std::string_view) {};
    for (auto _ : state) {
        // Reading the input is inside the timed loop, so the baseline is input plus gait step.
        MoveOutputs in = playerMoveInput(crowd.control, *crowd.player);
        playerMoveStep(crowd.control, crowd.player->frame, crowd.player->body, in, play, gameRandomState(), false);
        benchmark::DoNotOptimize(crowd.player->body.extraVelocity);
    }
}
BENCHMARK(BM_PlayerControlBaselineGaitOnly);

// A stand-in preview: 60 points of a parabola from the start along the direction.
void fillParabola(const MoveHooks::Point& start, const MoveHooks::Point& d, float (*v)[3], unsigned* colours) {
    for (int k = 0; k < PlayerControl::kArcVertices; ++k) {
        const float t = static_cast<float>(k);
        // With start (1, 115, 42) and direction (0, 0.34, 0.94), point 10 lies at y = 115 + 34 -
        // 50 = 99 and z = 42 + 94 = 136.
        v[k][0] = start[0] + d[0] * 10.0f * t;
        v[k][1] = start[1] + d[1] * 10.0f * t - 0.5f * t * t;
        v[k][2] = start[2] + d[2] * 10.0f * t;
        // The index goes into bits 8 to 15; the last one, 59, gives 0x80003B80 and touches no
        // other byte.
        colours[k] = 0x80000080u | (static_cast<unsigned>(k) << 8);
    }
}

void BM_ThrowArcStep(benchmark::State& state) {
    gameSessionReset();
    moveHooks().throwPreview = [](const void*, const MoveHooks::Point& s, const MoveHooks::Point& d,
                                  const MoveHooks::Point&, float(*v)[3], unsigned* c) { fillParabola(s, d, v, c); };
    Chr player;
    PlayerControl control;
    control.throwPitch = 20.0f;
    const int item = 0;
    for (auto _ : state) {
        playerThrowAimTick(control, player, reinterpret_cast<const ItemInstance*>(&item));
        benchmark::DoNotOptimize(control.arc);
    }
    gameSessionReset();
}
BENCHMARK(BM_ThrowArcStep);

void BM_ThrowArcBaselinePreviewOnly(benchmark::State& state) {
    float vertices[PlayerControl::kArcVertices][3];
    unsigned colours[PlayerControl::kArcVertices];
    const MoveHooks::Point start{1.0f, 115.0f, 42.0f};
    // A tilt of 20 degrees (sine 0.34, cosine 0.94), the number BM_ThrowArcStep gives throwPitch.
    const MoveHooks::Point direction{0.0f, 0.34f, 0.94f};
    for (auto _ : state) {
        fillParabola(start, direction, vertices, colours);
        benchmark::DoNotOptimize(vertices);
        benchmark::DoNotOptimize(colours);
    }
}
BENCHMARK(BM_ThrowArcBaselinePreviewOnly);

}  // namespace
