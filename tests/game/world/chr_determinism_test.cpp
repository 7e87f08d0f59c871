// The character pass is deterministic: the same spawns and inputs over a few
// hundred ticks give the same state, twice in one process and in another
// process (the update order, the console float mode and the game's random
// generator decide it, nothing else).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "chr_pass.h"
#include "game/chr/act_runner_rig.h"
#include "game/chr/chr_contact.h"
#include "game/chr/chr_tag.h"
#include "game/combat/knockback.h"
#include "game/floor/collision.h"
#include "game/shell/game_random.h"
#include "os.h"
#include "path_text.h"
#include "test_process.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;

constexpr int kTicks = 300;

// WALK hands over to TURN at frame 8 and TURN back to WALK at frame 5, so a character that once
// plays WALK keeps moving and changing clips until a reaction breaks in. The suffix completes the
// reaction names: "_H1" for the player, "_E1" for the enemies.
ActFileDesc walkingActs(const std::string& suffix) {
    auto reaction = [](const std::string& name) {
        return actAction(name,
                         {cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M003"))}), frame(4, {cmd("End")})});
    };
    return actFile({actAction("WALK", {cmd("Initial", {}, {cmd("AnmSet", ActOperandBytes().s4("M001"))}),
                                       cmd("Move", ActOperandBytes().f(3.0f).f(0.0f)),
                                       frame(8, {cmd("Action", ActOperandBytes().s8("TURN"))})}),
                    actAction("TURN", {cmd("Initial", {}, {cmd("AnmChg", ActOperandBytes().s4("M002"))}),
                                       cmd("Move", ActOperandBytes().f(2.0f).f(90.0f)),
                                       frame(5, {cmd("Action", ActOperandBytes().s8("WALK"))})}),
                    reaction("DM01" + suffix), reaction("DM02" + suffix), reaction("DD01" + suffix)});
}

// %a writes the float's exact value, so two dumps agree only when the numbers do; a rounded
// decimal could hide a small drift.
void hexFloats(std::string& out, const char* label, std::initializer_list<float> values) {
    out += label;
    for (float v : values) {
        char text[32];
        std::snprintf(text, sizeof text, " %a", static_cast<double>(v));
        out += text;
    }
}

// The scenario from a clean game; the dump of every character at the end.
std::string runScenario() {
    // Back to the animation clock of a fresh process.
    zimbrel::alchemy::animClockAdvance(0 - zimbrel::alchemy::animClockNow());
    ChrWorld world({{.tag = "C00A", .hp = 60},
                    {.tag = "E01A", .hp = 40, .radius = 20.0f, .shapeX = 20.0f},
                    {.tag = "E02A", .hp = 30, .radius = 15.0f, .shapeX = 25.0f, .shapeZ = 15.0f}});
    const ChrModelDesc model{.clips = {{"M001", 12}, {"M002", 9}, {"M003", 5}}};
    world.files("C00A", walkingActs("_H1"), model);
    world.files("E01A", walkingActs("_E1"), model);
    world.files("E02A", walkingActs("_E1"), model);
    // No mesh instance goes into this set; it is there to carry chrContactPush, through which the
    // characters act on each other.
    auto bodies = std::make_shared<CollisionSet>();
    bodies->contactPush = chrContactPush;
    collisionSetActive(bodies);
    CharacterList& list = characterList();
    list.player = list.spawnNamed("C00", true);
    // The layout has a generator of its own with a fixed seed and takes nothing from the game's
    // random state. A draw is a whole number from -100 to 99: the first seed gives 54236 after the
    // shift, 54236 % 200 = 36, so -64.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 16) % 200) - 100.0f;
    };
    for (int i = 0; i < 15; ++i) {
        Chr* c = list.spawnNamed(i % 2 ? "E01A" : "E02A", true);
        // A braced list is evaluated left to right, so x always takes the first draw and z the
        // second, whatever the compiler.
        c->frame.position = {next(), 0.0f, next()};
        c->frame.turn(next() / 50.0f);
    }
    for (int t = 0; t < kTicks; ++t) {
        // The first ticks go to loading the characters; an action started before that would have
        // no ACT file to come from.
        if (t == 3)
            for (Chr* c : list.live) c->runner.play("WALK");
        Chr* some = list.live[static_cast<size_t>(t) % list.live.size()];
        // Falls on ticks 23, 46 and so on up to 299, and the odd ones pass 0x1000. The direct
        // request below comes every 37 ticks; the two never share a tick, as 23 x 37 = 851 is past
        // the end.
        if (t > 3 && t % 23 == 0) chrApplyKnockback(*some, t % 2 ? 0x1000 : 0, {}, false);
        if (t > 3 && t % 37 == 0) {
            some->body.knockVelocity = {static_cast<float>(t % 7) + 3.0f, 0.0f, 2.0f};
            some->reaction.request(ChrReaction::KnockBack, 0, 0);
        }
        // One death, so that dying and the purge of the list are part of what is compared.
        if (t == 150) list.live[4]->status.hp = 0;
        list.player->frame.turn(0.03f);
        chrPassTick();
    }
    std::string out;
    char line[128];
    // The random state shows one draw too many or too few even where every character ended up the
    // same.
    std::snprintf(line, sizeof line, "random %08x live %zu\n", gameRandomState(), list.live.size());
    out += line;
    for (const Chr* c : list.live) {
        std::snprintf(line, sizeof line, "%d %s r%u/%u/%d %s f%d hp%d st%x fl%x", c->id, chrTagText(*c).c_str(),
                      c->reaction.state, c->reaction.current, c->reaction.requested,
                      c->runner.currentName() ? c->runner.currentName() : "-", c->runner.lastClipFrame, c->status.hp,
                      c->state, c->flags);
        out += line;
        const OrientFrame& f = c->frame;
        hexFloats(out, " p", {f.position.x, f.position.y, f.position.z});
        hexFloats(out, " a", {f.right.x, f.right.z, f.forward.x, f.forward.z});
        hexFloats(out, " o", {c->overridePosition.x, c->overridePosition.z});
        out += '\n';
    }
    return out;
}

TEST(ChrDeterminism, TwiceInOneProcess) {
    const std::string first = runScenario();
    const std::string second = runScenario();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("random "), std::string::npos);
    // One line is the header, so more than 10 lines means at least 10 characters left: two equal
    // but nearly empty dumps do not pass.
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 10);
}

// Run by the next test in a second process.
TEST(ChrDeterminism, WriteDumpForAnotherProcess) {
    const char* path = std::getenv("ZIMBREL_CHR_DUMP");
    if (path == nullptr) GTEST_SKIP() << "run by ChrDeterminism.InAnotherProcess";
    // The temporary stream closes at the end of the statement, so the dump is complete before the
    // process ends.
    std::ofstream(path, std::ios::binary) << runScenario();
}

TEST(ChrDeterminism, InAnotherProcess) {
    TempDir dir;
    const std::filesystem::path dump = dir / "dump.txt";
    ProcessRun run;
    run.program = zimbrel::os::executablePath();
    // The filter names the test above; a change of its name must be made here too, or the second
    // process writes no dump.
    run.args = {"--gtest_filter=ChrDeterminism.WriteDumpForAnotherProcess"};
    run.outputFile = dir / "output.txt";
    run.setEnv = {"ZIMBREL_CHR_DUMP=" + zimbrel::utf8Text(dump)};
    ASSERT_EQ(runProcess(run).exitCode, 0) << readFile(run.outputFile);
    EXPECT_EQ(readFile(dump), runScenario());
}

}  // namespace
