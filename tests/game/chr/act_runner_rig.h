// A loaded character whose action runner the test drives frame by frame, with
// recording hooks: the animation's local time is set directly, so each tick
// sees exactly the clip frame the test names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "chr_test_world.h"
#include "game/chr/act_runner.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/combat/chr_act_load.h"
#include "game/player/player_control.h"

namespace zimbrel::test {

// Sets up one character from an ACT file and a model description built in memory, then routes the
// runner's output into a text log. A test sets inputs such as pressed, calls at() with a clip
// frame to run one tick, and compares take() with the expected lines. The global hooks capture
// this rig's address, so the rig must stay in place and alive while the runner can call them, and
// a second rig takes them over.
class RunnerRig {
public:
    explicit RunnerRig(std::vector<ActActionDesc> actions,
                       ChrModelDesc model = {.clips = {{"M001", 10}, {"M002", 20}, {"M003", 5}}}) {
        // The files have to exist before the spawn and the two loads below, which look them up by
        // the character's name.
        world.files("E01A", actFile(std::move(actions)), model);
        chr = game::characterList().spawnNamed("E01A", true);
        EXPECT_TRUE(game::chrLoadAct(*chr));
        EXPECT_TRUE(game::chrLoadModel(*chr));
        game::ActRunnerHooks& h = game::actRunnerHooks();
        // Each hook checks first, so that a silent rig builds no text.
        h.playSe3D = [this](float v, int s, alchemy::Vec3) {
            // The volume is logged only when it isn't 1: sound 5 at 0.5 gives "SE 5 vol 0.500000",
            // at full volume just "SE 5".
            if (recording) record("SE " + std::to_string(s) + (v != 1.0f ? " vol " + std::to_string(v) : ""));
            return 0;
        };
        h.startLoopSe = [this](float, int s, alchemy::Vec3) {
            if (recording) record("loop " + std::to_string(s));
            // Handles count up from 1 even while recording is off, so "stop 3/2" means the third
            // loop started, stopped with mode 2.
            return ++handles;
        };
        h.stopSound = [this](int handle, int mode) {
            if (recording) record("stop " + std::to_string(handle) + "/" + std::to_string(mode));
        };
        h.playVoice = [this](int v) {
            if (recording) record("voice " + std::to_string(v));
        };
        h.playBgm = [this](int m) {
            if (recording) record("bgm " + std::to_string(m));
        };
        h.startEvent = [this](int e) {
            if (recording) record("event " + std::to_string(e));
        };
        game::chrRuntimeHooks().spawnEffect = [this](int e, const alchemy::Vec3&, const alchemy::Vec3*, float) {
            if (recording) record("effect " + std::to_string(e));
        };
        h.padPressed = [this] { return pressed; };
        // These bits are what tests put in pressed: 0x40 presses action 2, 0x20 action 1.
        h.actionButton = [](int action) { return action == 2 ? 0x40u : action == 1 ? 0x20u : 0u; };
        h.playerControl = [this] { return &control; };
        h.addCounter = [this](int c, int n) {
            if (recording) record("counter " + std::to_string(c) + "+" + std::to_string(n));
        };
    }

    // One runner tick at the clip frame.
    void at(int frame) {
        // A frame is a thirtieth of a second in nanoseconds, rounded down; the extra 1000 makes up
        // for the rounding. Frame 3 gives 99,999,999 + 1000, just past 0.1 s instead of just short
        // of it. A track must be playing, since the pointer is not checked.
        chr->model.anim.currentTrack()->localTime = int64_t(frame) * 33'333'333 + 1000;
        chr->runner.tick();
    }
    void record(std::string line) { log.push_back(std::move(line)); }
    // Empties the log as well, so each check sees only the lines since the last one.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    ChrWorld world;
    game::Chr* chr = nullptr;
    game::PlayerControl control;
    std::vector<std::string> log;
    uint32_t pressed = 0;
    int handles = 0;
    bool recording = true;
};

// Commands by name with their operands.
inline ActCmndDesc cmd(const std::string& name, ActOperandBytes operands = {}, std::vector<ActCmndDesc> children = {}) {
    ActCmndDesc c;
    c.name = name;
    c.operands = operands;
    c.children = std::move(children);
    return c;
}
inline ActCmndDesc se(int sound) { return cmd("SE", ActOperandBytes().i(sound)); }
inline ActCmndDesc frame(int n, std::vector<ActCmndDesc> children) {
    return cmd("Frame", ActOperandBytes().i(n), std::move(children));
}

}  // namespace zimbrel::test
