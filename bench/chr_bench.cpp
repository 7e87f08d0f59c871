// The character pass for 32 actors (the player and 31 enemies) walking through
// their ACT actions, with the stand-in AI and collision and the contact push
// installed; the contact push alone for 32 crowded characters; one action
// runner tick of a 50-command action. Each beside a baseline of the same run:
// the pass with idle characters, the plain pair distances, a bare walk over
// the 50 commands.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/chr/act_runner_rig.h"
#include "game/chr/chr_contact.h"
#include "game/floor/collision.h"
#include "game/world/chr_pass.h"

using namespace zimbrel::game;
using namespace zimbrel::test;

namespace {

constexpr int kChrActors = 32;

// The bones form a binary tree: bone i hangs from (i - 1) / 2, so 1 and 2 hang from 0, and 29 from
// 14. A parent's index is lower than its child's, and only bone 0 has none (-1). Clearing first
// keeps the total at 30 whatever bones a fresh description holds.
ChrModelDesc thirtyBones() {
    ChrModelDesc d;
    d.bones.clear();
    for (int i = 0; i < 30; ++i) d.bones.push_back({"b" + std::to_string(i), i == 0 ? -1 : (i - 1) / 2});
    // Both names are used by walking(): WALK sets M001 and TURN changes to M002.
    d.clips = {{"M001", 12}, {"M002", 9}};
    return d;
}

// Two actions that name each other, WALK at frame 8 and TURN at frame 5, so the crowd keeps
// cycling however many iterations the benchmark runs.
ActFileDesc walking() {
    return actFile({actAction("WALK", {cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M001"))}),
                                       cmd("Move", ActOperandBytes().f(3.0f).f(0.0f)), frame(2, {se(10)}),
                                       frame(8, {cmd("Action", ActOperandBytes().s8("TURN"))})}),
                    actAction("TURN", {cmd("Initial", {}, {cmd("AnmChg", ActOperandBytes().s4("M002"))}),
                                       cmd("Move", ActOperandBytes().f(2.0f).f(90.0f)), frame(3, {se(11)}),
                                       frame(5, {cmd("Action", ActOperandBytes().s8("WALK"))})})});
}

// 32 loaded, active characters in a 300-unit square.
struct ChrCrowd {
    explicit ChrCrowd(bool walk)
        : world({{.tag = "C00A", .hp = 60}, {.tag = "E01A", .hp = 40, .radius = 20.0f, .shapeX = 20.0f}}) {
        world.files("C00A", walking(), thirtyBones());
        world.files("E01A", walking(), thirtyBones());
        // The set gets no mesh instances, only the contact push, so no floor geometry is searched
        // in the pass.
        auto bodies = std::make_shared<CollisionSet>();
        bodies->contactPush = chrContactPush;
        collisionSetActive(bodies);
        CharacterList& list = characterList();
        list.player = list.spawnNamed("C00", true);
        for (int i = 1; i < kChrActors; ++i) {
            Chr* c = list.spawnNamed("E01A", true);
            // Six to a row, 50 units apart: i = 31 lands at x 50, z 250. Slot 0 stays free, since
            // the player is not placed here.
            c->frame.position = {static_cast<float>(i % 6) * 50.0f, 0.0f, static_cast<float>(i / 6) * 50.0f};
        }
        // Run here, ahead of the timed loop, so that the first ticks after spawning are not
        // measured; WALK starts only afterwards.
        chrPassTicks(3);
        if (walk)
            for (Chr* c : list.live) c->runner.play("WALK");
    }
    ChrWorld world;
};

void BM_CharacterPassIdle32(benchmark::State& state) {
    ChrCrowd crowd(false);
    for (auto _ : state) chrPassTick();
}
BENCHMARK(BM_CharacterPassIdle32)->Unit(benchmark::kMicrosecond);

void BM_CharacterPassWalking32(benchmark::State& state) {
    ChrCrowd crowd(true);
    for (auto _ : state) chrPassTick();
}
BENCHMARK(BM_CharacterPassWalking32)->Unit(benchmark::kMicrosecond);

// Visits all 32 x 32 = 1024 ordered pairs, each character with itself included.
void BM_PairDistances32(benchmark::State& state) {
    ChrCrowd crowd(false);
    const std::vector<Chr*>& live = characterList().live;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Chr* a : live)
            for (const Chr* b : live) {
                const float dx = a->frame.position.x - b->frame.position.x;
                const float dz = a->frame.position.z - b->frame.position.z;
                sum += std::sqrt(dx * dx + dz * dz);
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PairDistances32)->Unit(benchmark::kMicrosecond);

void BM_ContactPush32(benchmark::State& state) {
    ChrCrowd crowd(false);
    // Neighbours in a row go from 50 to 25 units apart, less than the 40 that two enemy radii of
    // 20 add up to.
    for (Chr* c : characterList().live) c->frame.position.x *= 0.5f;  // crowded: many overlaps
    for (auto _ : state)
        for (Chr* c : characterList().live) benchmark::DoNotOptimize(chrContactPush(c->body));
}
BENCHMARK(BM_ContactPush32)->Unit(benchmark::kMicrosecond);

// Ten rounds of five top-level commands make the 50; the sounds and moves nested inside them come
// on top. The frame commands carry the numbers 0 to 9.
std::vector<ActCmndDesc> fiftyCommands() {
    std::vector<ActCmndDesc> commands;
    for (int i = 0; i < 10; ++i) {
        commands.push_back(frame(i, {se(i), cmd("Move", ActOperandBytes().f(1.0f).f(0.0f))}));
        commands.push_back(cmd("Pad", ActOperandBytes().i(0)));
        commands.push_back(cmd("PadEnd", ActOperandBytes().i(0), {se(99)}));
        commands.push_back(cmd("SEvol", ActOperandBytes().i(7).f(0.5f)));
        commands.push_back(cmd("CollsRes", ActOperandBytes().i(1), {se(5)}));
    }
    return commands;
}

void BM_ActRunnerTick50(benchmark::State& state) {
    RunnerRig rig({actAction("LONG", fiftyCommands())});
    rig.recording = false;
    rig.chr->runner.play("LONG");
    int t = 0;
    // Wraps over 0 to 9, the numbers of the frame commands, so each tick meets one of them.
    for (auto _ : state) rig.at(t++ % 10);
}
BENCHMARK(BM_ActRunnerTick50);

void BM_BareWalk50(benchmark::State& state) {
    RunnerRig rig({actAction("LONG", fiftyCommands())});
    // The rig was built with LONG alone, so the front action is the one to walk.
    const zimbrel::data::ActCmndList& list = rig.chr->runner.actions->front().commands;
    for (auto _ : state) {
        int sum = 0;
        for (const zimbrel::data::ActCmnd& c : list) sum += c.command + static_cast<int>(c.operands.size());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareWalk50);

}  // namespace
