// The AI sequencer: the file, the choice of a sequence by tag, every op's
// effect on the runner's variables after N ticks, calls, the op budget, the
// stops on bad byte code, the start and hit entries and the per-tick rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "ai_test_world.h"
#include "game/app/session_control.h"
#include "game/chr/chr_joints.h"
#include "game/shell/game_random.h"
#include "test_support.h"

namespace zimbrel::test {
namespace {

using alchemy::Vec3;
using game::AiSeqRunner;
using game::Chr;

// var = 0xFFFFFE x 256 = 0xFFFFFE00: literals stop below 0xFFFFFF, so larger values are built.
AiProgram doubled(uint32_t var) {
    AiProgram p;
    p.set(var, 0xFFFFFE);
    for (int k = 0; k < 8; ++k) p.add(var, var);
    return p;
}

class AiSeq : public testing::Test, public AiWorld {
protected:
    uint32_t var(int n) const { return enemy->ai.vars[static_cast<size_t>(n)]; }
};

TEST_F(AiSeq, LoadNeedsTheFileAndItsHead) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(game::aiSeqLoad(dir.path(), &error));
    EXPECT_EQ(error.rfind("DATA/AI/AISEQ.BIN: ", 0), 0u) << error;
    // A folder in the file's place is named and refused, never read.
    std::filesystem::create_directories(dir / "DATA/AI/AISEQ.BIN");
    EXPECT_FALSE(game::aiSeqLoad(dir.path(), &error));
    EXPECT_EQ(error, "DATA/AI/AISEQ.BIN: is a folder");
    std::filesystem::remove(dir / "DATA/AI/AISEQ.BIN");
    writeAiSeqFile(dir.path(), Bytes(23, 0));
    EXPECT_FALSE(game::aiSeqLoad(dir.path(), &error));
    EXPECT_EQ(error, "AISEQ.BIN truncated");
    EXPECT_TRUE(game::aiSeqData().empty());
    writeAiSeqFile(dir.path(), Bytes(24, 0));
    EXPECT_TRUE(game::aiSeqLoad(dir.path(), &error));
    EXPECT_EQ(game::aiSeqData().bytes.size(), 24u);
    // The op budget is the word at word 0's offset: one ending at the file's last byte is read,
    // one reaching past it reads 0.
    for (const auto& [at, budget] : {std::pair<uint8_t, uint32_t>{20, 12345u}, {21, 0u}}) {
        Bytes head(24, 0);
        head[0] = at;
        head[20] = 0x39;  // 12345 = 0x3039
        head[21] = 0x30;
        writeAiSeqFile(dir.path(), head);
        EXPECT_TRUE(game::aiSeqLoad(dir.path(), &error));
        EXPECT_EQ(game::aiSeqData().opBudget, budget) << int{at};
    }
    // A runner over a file without sequences stays stopped.
    game::aiSeqStart(enemy->ai, enemy);
    EXPECT_EQ(tick(), 0);
}

TEST_F(AiSeq, ATagGetsItsOwnSequenceOrTheDefaultAndEntriesAfterTheDefaultAreNeverUsed) {
    AiSeqDesc desc;
    desc.sequences.push_back({.tag = "E01A", .main = AiProgram().set(aiVar(0), 1).end()});
    desc.sequences.push_back({.main = AiProgram().set(aiVar(0), 2).end()});
    desc.sequences.push_back({.tag = "E02A", .main = AiProgram().set(aiVar(0), 3).end()});
    install(desc);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(var(0), 1u);
    for (const char* tag : {"E02A", "E05B"}) {
        enemy->tag = game::tagFromText(tag);
        game::aiSeqStart(enemy->ai, enemy);
        tick();
        EXPECT_EQ(var(0), 2u) << tag;
    }
}

TEST_F(AiSeq, ArithmeticOpsOnVariablesFlagAndMode) {
    struct Case {
        const char* name;
        AiProgram program;
        int var;
        uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"add wraps",          doubled(aiVar(1)).add(aiVar(1), 0x201).end(),                  1, 1},
        {"large is an id",     AiProgram().set(aiVar(1), 0xFFFFFFFF).add(aiVar(1), 2).end(),   1, 2},
        {"sub larger gives 0", AiProgram().set(aiVar(2), 5).sub(aiVar(2), 6).end(),            2, 0},
        {"sub",                AiProgram().set(aiVar(2), 9).sub(aiVar(2), 6).end(),            2, 3},
        {"and",                AiProgram().set(aiVar(3), 0xF0F).bitAnd(aiVar(3), 0x0FF).end(), 3, 0x00F},
        {"source is an id",    AiProgram().set(aiVar(4), 77).set(aiVar(7), aiVar(4)).end(),    7, 77},
        {"literal below ids",  AiProgram().set(aiVar(5), 0xFFFFFE).end(),                      5, 0xFFFFFE},
        {"0xFFFFFF is var 0",  AiProgram().set(aiVar(0), 42).set(aiVar(5), 0xFFFFFF).end(),    5, 42},
        {"a text and op 15 are stepped over", AiProgram().text("hello").raw({15, 9, 9, 9, 9}).set(aiVar(6), 8).end(), 6, 8},
    };
    // clang-format on
    for (const Case& c : cases) {
        enemy->ai.vars = {};
        installMain(c.program);
        EXPECT_EQ(tick(), 1) << c.name;
        EXPECT_EQ(var(c.var), c.expected) << c.name;
    }
    installMain(AiProgram().set(kAiFlag, 9).set(kAiMode, 7).set(0x1000009, 5).end());
    tick();
    EXPECT_EQ(enemy->ai.flags & AiSeqRunner::kFlag, AiSeqRunner::kFlag);
    EXPECT_EQ(enemy->ai.mode(), 3u);
    EXPECT_EQ(enemy->ai.value(kAiMode), 3u);
    EXPECT_NE(enemy->ai.value(0x1000009), 5u);  // the random value is not a destination
    // A start clears the flag and the mode.
    installMain(AiProgram().end());
    EXPECT_EQ(enemy->ai.value(kAiFlag), 0u);
    EXPECT_EQ(enemy->ai.value(kAiMode), 0u);
}

TEST_F(AiSeq, RandomDrawsOnceFromTheGameStateAndStaysInRange) {
    installMain(AiProgram().random(aiVar(0), 0).random(aiVar(1), 3).end());
    Lcg lcg{game::gameRandomState()};
    for (int k = 0; k < 20; ++k) {
        tick();
        lcg.next();
        EXPECT_EQ(var(0), 0u);
        EXPECT_EQ(var(1), lcg.below(4));
        EXPECT_EQ(game::gameRandomState(), lcg.x);
    }
}

TEST_F(AiSeq, ACallReturnsOnceAndOnlyATakenJumpSetsTheReturnPoint) {
    installMain(AiProgram()
                    .jumpIf(aiVar(5), 1, 0, "sub", 1)  // not taken: no return point
                    .jump("sub", 1)
                    .add(aiVar(1), 1)
                    .end()
                    .at("sub")
                    .add(aiVar(0), 1)
                    .end());
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(var(1), 1u);
    // A taken compare with the call byte returns behind the op.
    installMain(AiProgram().jumpIf(aiVar(5), 0, 0, "sub", 1).add(aiVar(1), 1).end().at("sub").add(aiVar(0), 1).end());
    enemy->ai.vars = {};  // 0 equals 0: taken
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(var(1), 1u);
    // A call on the character's tag returns behind the op too.
    installMain(AiProgram().jumpIfTag("E01A", "sub", 1).add(aiVar(1), 1).end().at("sub").add(aiVar(0), 1).end());
    enemy->ai.vars = {};
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(var(1), 1u);
    // Without the call byte it does not come back.
    installMain(AiProgram().jumpIfTag("E01A", "sub").add(aiVar(1), 1).end().at("sub").add(aiVar(0), 1).end());
    enemy->ai.vars = {};
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(var(1), 0u);
    enemy->ai.vars = {};
    // A jump without the call byte: the op 0 behind the target ends the run.
    installMain(AiProgram().jump("sub").add(aiVar(1), 1).end().at("sub").add(aiVar(0), 1).end());
    enemy->ai.vars = {};
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(var(1), 0u);
    // Each jump reads its own call byte (the bytes before it are zeros here), also the
    // jump on the playing action; without the byte that jump does not come back either.
    struct Case {
        const char* name;
        AiProgram program;
        uint32_t var0, var1;
    };
    const auto sub = [](AiProgram p) { return p.add(aiVar(1), 1).end().at("sub").add(aiVar(0), 1).end(); };
    const Case cases[] = {
        {"jump, call", sub(AiProgram().set(aiVar(0), 0).jump("sub", 1)), 1, 1},
        {"on the action, call", sub(AiProgram().set(aiVar(0), 0).jumpIfAction(" ", "sub", 1)), 1, 1},
        {"on the action", sub(AiProgram().set(aiVar(0), 0).jumpIfAction(" ", "sub")), 1, 0},
        {"on another tag", sub(AiProgram().jumpIfTag("E02A", "sub", 1)), 0, 1},  // not taken: on behind it
    };
    enemy->runner.play("WAIT");
    for (const Case& c : cases) {
        installMain(c.program);
        enemy->ai.vars = {};
        EXPECT_EQ(tick(), 1) << c.name;
        EXPECT_EQ(var(0), c.var0) << c.name;
        EXPECT_EQ(var(1), c.var1) << c.name;
    }
}

TEST_F(AiSeq, CompareKindsAreUnsigned) {
    // clang-format off
    const struct { uint8_t kind; uint32_t left, right; bool taken; } cases[] = {
        {0, 5, 5, true}, {0, 5, 6, false}, {1, 5, 5, false}, {1, 5, 6, true},
        {2, 0xFFFFFFFF, 1, true}, {2, 5, 5, false}, {2, 6, 5, true},
        {3, 5, 5, true}, {3, 4, 5, false},
        {4, 1, 0xFFFFFE, true}, {4, 1, 0xFFFFFFFF, false}, {4, 5, 5, false}, {4, 4, 5, true},
        {5, 6, 5, false}, {5, 5, 5, true},
        {6, 6, 2, true}, {6, 4, 2, false}, {7, 5, 5, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        enemy->ai.vars = {};
        enemy->ai.vars[0] = c.left;
        installMain(AiProgram().jumpIf(aiVar(0), c.right, c.kind, "yes").end().at("yes").set(aiVar(1), 1).end());
        tick();
        EXPECT_EQ(var(1), c.taken ? 1u : 0u) << int(c.kind) << " " << c.left << " " << c.right;
    }
}

TEST_F(AiSeq, ALoopRunsExactlyTheBudgetAndSkipsTheAfterStepWork) {
    addPlayer({300.0f, 0.0f, 900.0f});
    // Two ops before the loop, then add and jump in turn: the adds are ops 3, 5, 7 ...
    for (const auto& [budget, adds] : {std::pair{1002u, 500u}, std::pair{1003u, 501u}}) {
        installMain(AiProgram().target(0).steer(90.0f).at("loop").add(aiVar(0), 1).jump("loop"), budget);
        enemy->ai.vars = {};
        EXPECT_EQ(tick(), 0);
        EXPECT_EQ(var(0), adds) << budget;
    }
    const alchemy::Vec3 facing = enemy->frame.forward = {1.0f, 0.0f, 0.0f};
    installMain(AiProgram().target(0).steer(90.0f).at("loop").add(aiVar(0), 1).jump("loop"), 1001);
    enemy->ai.vars = {};
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(var(0), 500u);  // 1001 ops
    EXPECT_EQ(enemy->frame.forward.x, facing.x);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(var(0), 1000u);
    EXPECT_NE(enemy->ai.entry, 0u);  // the budget ends the tick's run, not the runner

    // A jump to offset 0 ends the run the same way: result 0, no turn, the runner goes on.
    installMain(AiProgram().target(0).steer(90.0f).add(aiVar(0), 1).jumpTo(0));
    enemy->ai.vars = {};
    for (uint32_t n = 1; n <= 2; ++n) {
        EXPECT_EQ(tick(), 0) << n;
        EXPECT_EQ(var(0), n);
        EXPECT_EQ(enemy->frame.forward.x, facing.x) << n;
    }
    EXPECT_NE(enemy->ai.entry, 0u);
}

TEST_F(AiSeq, AFileBudgetAboveTheCeilingIsClampedAndLogged) {
    testing::internal::CaptureStderr();
    installMain(AiProgram().at("loop").add(aiVar(0), 1).jump("loop"), 5'000'000);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ai: op budget 5000000 clamped to 100000"), std::string::npos) << log;
    EXPECT_EQ(game::aiSeqData().opBudget, 100000u);
    tick();
    EXPECT_EQ(var(0), 50000u);
}

TEST_F(AiSeq, BadByteCodeStopsTheRunnerForGoodWithOneLogLine) {
    struct Case {
        const char* name;
        AiProgram program;
        const char* line;
    };
    const Case cases[] = {
        {"undefined", AiProgram().add(aiVar(0), 1).raw({7}), "ai: E01A: undefined opcode 0x7 at offset "},
        {"jump outside", AiProgram().add(aiVar(0), 1).jumpTo(0x7FFFFFF0),
         "ai: E01A: jump outside the file to 0x7ffffff0"},
        {"end of data", AiProgram().add(aiVar(0), 1), nullptr},
    };
    for (const Case& c : cases) {
        enemy->ai.vars = {};
        installMain(c.program);
        testing::internal::CaptureStderr();
        EXPECT_EQ(tick(), 0) << c.name;
        EXPECT_EQ(tick(), 0) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(var(0), 1u) << c.name;
        EXPECT_EQ(enemy->ai.entry, 0u) << c.name;
        if (c.line != nullptr) {
            EXPECT_NE(log.find(c.line), std::string::npos) << c.name << ": " << log;
            EXPECT_EQ(log.find("ai: "), log.rfind("ai: ")) << c.name;
        }
        // A hit does not bring a stopped runner back.
        EXPECT_FALSE(enemy->ai.runHitEntry()) << c.name;
        EXPECT_EQ(enemy->ai.entry, 0u) << c.name;
    }
    // A start or a hit program that runs off the end of the data stops the runner too.
    AiSeqDesc start;
    start.sequences.push_back({.main = AiProgram().add(aiVar(1), 1).end(), .start = AiProgram().add(aiVar(0), 1)});
    enemy->ai.vars = {};
    install(start);
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(enemy->ai.entry, 0u) << "start";
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(var(1), 0u);
    AiSeqDesc hit;
    hit.sequences.push_back({.main = AiProgram().add(aiVar(1), 1).end(), .hit = AiProgram().add(aiVar(2), 1)});
    install(hit);
    EXPECT_FALSE(enemy->ai.runHitEntry());
    EXPECT_EQ(var(2), 1u);
    EXPECT_EQ(enemy->ai.entry, 0u) << "hit";
    // A sequence without a main program does nothing, and logs nothing, at a tick.
    AiSeqDesc idle;
    idle.sequences.push_back({.start = AiProgram().add(aiVar(3), 1).end()});
    enemy->ai.vars = {};
    install(idle);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(var(3), 1u);
}

TEST_F(AiSeq, TheStartEntryRunsOnceAtSpawnAndTheHitEntryReportsTheSignal) {
    AiSeqDesc desc;
    desc.sequences.push_back({.main = AiProgram().add(aiVar(1), 1).end(),
                              .start = AiProgram().add(aiVar(0), 5).play("AT01").end(),
                              .hit = AiProgram()
                                         .add(aiVar(2), 1)
                                         .jumpIf(aiVar(2), 2, 3, "quiet")
                                         .signal()
                                         .add(aiVar(3), 1)  // the entry goes on past the signal
                                         .at("quiet")
                                         .end()});
    enemy->ai.vars = {};
    install(desc);
    EXPECT_EQ(var(0), 5u);
    EXPECT_STREQ(enemy->runner.currentName(), "AT01");
    const uint32_t main = enemy->ai.entry;
    tick();
    tick();
    EXPECT_EQ(var(0), 5u);
    EXPECT_EQ(var(1), 2u);
    EXPECT_TRUE(enemy->ai.runHitEntry());
    EXPECT_EQ(enemy->ai.entry, main);
    EXPECT_FALSE(enemy->ai.runHitEntry());  // the second hit skips the signal
    EXPECT_EQ(var(2), 2u);
    EXPECT_EQ(var(3), 1u);
    // A stopped runner (entry 0) runs no hit entry.
    const uint32_t running = enemy->ai.entry;
    enemy->ai.entry = 0;
    EXPECT_FALSE(enemy->ai.runHitEntry());
    EXPECT_EQ(var(2), 2u);
    enemy->ai.entry = running;
    tick();
    EXPECT_EQ(var(1), 3u);
    // The hit entry skips the tick's conditions and work: it runs on a floor that is not
    // laid out, and a pending action waits for the next tick.
    harness.dungeon.flags &= ~game::Dungeon::kFlagLaidOut;
    enemy->ai.setPendingAction("WAIT", 4);
    EXPECT_FALSE(enemy->ai.runHitEntry());
    EXPECT_EQ(var(2), 3u);
    EXPECT_STREQ(enemy->runner.currentName(), "AT01");
    // So does the start entry: a spawn before the floor is laid out runs it.
    enemy->ai.vars = {};
    install(desc);
    EXPECT_EQ(var(0), 5u);
    harness.dungeon.flags |= game::Dungeon::kFlagLaidOut;
}

TEST_F(AiSeq, ActionsPlayByNameAndThePendingActionPlaysAtTheNextTick) {
    installMain(AiProgram()
                    .play("NONE")  // not in the action file: skipped
                    .jumpIfAction("AT01", "playing")
                    .play("AT01")
                    .end()
                    .at("playing")
                    .add(aiVar(0), 1)
                    .jumpIfAction(" ", "any")
                    .end()
                    .at("any")
                    .add(aiVar(1), 1)
                    .end());
    tick();
    EXPECT_STREQ(enemy->runner.currentName(), "AT01");
    EXPECT_EQ(var(0), 0u);
    tick();
    EXPECT_EQ(var(0), 1u);
    EXPECT_EQ(var(1), 1u);
    enemy->ai.setPendingAction("WAITLONGER", 10);  // cut to 8: not an action; cleared all the same
    EXPECT_EQ(std::string(enemy->ai.pendingAction.data(), 8), "WAITLONG");
    tick();
    EXPECT_EQ(enemy->ai.pendingAction[0], 0);
    installMain(AiProgram().end());
    enemy->ai.setPendingAction("WAIT", 4);
    tick();
    EXPECT_STREQ(enemy->runner.currentName(), "WAIT");
}

TEST_F(AiSeq, ATickStepNeedsALaidOutFloorAnActiveLivingCharacter) {
    installMain(AiProgram().add(aiVar(0), 1).end());
    const std::function<void(bool)> conditions[] = {
        [this](bool on) { game::setCurrentDungeon(on ? &harness.dungeon : nullptr); },
        [this](bool on) {
            harness.dungeon.flags = on ? harness.dungeon.flags | game::Dungeon::kFlagLaidOut
                                       : harness.dungeon.flags & ~game::Dungeon::kFlagLaidOut;
        },
        [this](bool on) { enemy->state = on ? enemy->state | Chr::kStateActive : enemy->state & ~Chr::kStateActive; },
        [this](bool on) { enemy->status.hp = on ? 100 : 0; },
    };
    uint32_t expected = 0;
    for (const auto& condition : conditions) {
        condition(false);
        EXPECT_EQ(tick(), 0);
        EXPECT_EQ(var(0), expected);
        condition(true);
        EXPECT_EQ(tick(), 1);
        EXPECT_EQ(var(0), ++expected);
    }
    // A non-player character with HP 0 still runs.
    enemy->kind = Chr::Npc;
    enemy->status.hp = 0;
    EXPECT_EQ(tick(), 1);
}

// Target kinds 2 and 3 roam: a roam target is picked (a waypoint of the floor) unless the
// character already roams, which keeps its target.
TEST_F(AiSeq, RoamingKindsPickARoamTargetOnlyWhenNotRoamingYet) {
    addPlayer({900.0f, 0.0f, 900.0f});             // the far roam needs one
    harness.dungeon.rooms[0].cells[0] |= 0x20000;  // the floor's one waypoint
    for (const uint8_t kind : {2, 3}) {
        installMain(AiProgram().target(kind).end());
        game::aiBuildWaypoints();  // after the install, which empties the lists
        const Vec3 waypoint = game::aiWaypointLists()[0].entries[0].position;
        tick();
        EXPECT_NE(enemy->ai.flags & game::AiSeqRunner::kRoaming, 0u) << int(kind);
        EXPECT_EQ(enemy->ai.targetPoint, waypoint) << int(kind);
        EXPECT_EQ(enemy->ai.value(0x1000016), kind);  // the target kind reads 2 roaming, 3 roaming far
        enemy->ai.targetPoint = {1.0f, 2.0f, 3.0f};
        tick();
        EXPECT_EQ(enemy->ai.targetPoint, (Vec3{1.0f, 2.0f, 3.0f})) << int(kind);
    }
}

TEST_F(AiSeq, SteeringTurnsTowardTheTargetOnlyWhenThereIsOne) {
    Chr* player = addPlayer({900.0f, 0.0f, 300.0f});
    enemy->frame.forward = {0.0f, 0.0f, 1.0f};
    installMain(AiProgram().target(4).steer(180.0f).end());
    tick();
    EXPECT_EQ(enemy->frame.forward.z, 1.0f);
    EXPECT_FALSE(enemy->ai.hasTarget());
    installMain(AiProgram().target(0).steer(180.0f).end());
    tick();
    EXPECT_EQ(enemy->ai.targetChr(), player);
    EXPECT_NEAR(enemy->frame.forward.x, 1.0f, 1e-5f);
    EXPECT_EQ(enemy->ai.value(0x1000016), 0u);
    // An offset of 90 degrees turns the direction from +x to -z.
    installMain(AiProgram().target(1).steerOffset(90.0f).steer(180.0f).end());
    tick();
    EXPECT_NEAR(enemy->frame.forward.z, -1.0f, 1e-5f);
    // Id 1 (the first character spawned) is a target like any other; only id 0 is none.
    ASSERT_EQ(enemy->id, 1);
    enemy->ai.setTargetChr(enemy);
    EXPECT_EQ(enemy->ai.targetChr(), enemy);
}

// Rates and offsets come from the file: whatever their bits, the facing stays a
// unit direction. A rate beyond half a turn turns as half a turn does, one that
// is no number turns nothing, and an offset drops its whole turns.
TEST_F(AiSeq, SteeringRatesAndOffsetsFromTheFileKeepTheFacingFinite) {
    addPlayer({900.0f, 0.0f, 300.0f});  // due +x of the enemy
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float rate;
        float offset;
        std::optional<Vec3> forward;  // none: any unit direction
    };
    const Case cases[] = {
        {"rate 3e38 turns as 180", 3e38f, 0.0f, Vec3{1.0f, 0.0f, 0.0f}},
        {"rate 90 turns half the way", 90.0f, 0.0f, Vec3{0.7071068f, 0.0f, 0.7071068f}},
        {"rate -3e38 turns as -180", -3e38f, 0.0f, Vec3{-1.0f, 0.0f, 0.0f}},
        {"rate NaN turns nothing", std::nanf(""), 0.0f, Vec3{0.0f, 0.0f, 1.0f}},
        {"rate infinite turns nothing", kInf, 0.0f, Vec3{0.0f, 0.0f, 1.0f}},
        {"offset 450 turns as 90", 180.0f, 450.0f, Vec3{0.0f, 0.0f, -1.0f}},
        {"offset 3e38", 180.0f, 3e38f, std::nullopt},
        {"offset -3e38 and rate -3e38", -3e38f, -3e38f, std::nullopt},
    };
    for (const Case& c : cases) {
        enemy->frame = game::OrientFrame{.position = enemy->frame.position};
        installMain(AiProgram().target(0).steerOffset(c.offset).steer(c.rate).end());
        tick();
        const Vec3& f = enemy->frame.forward;
        EXPECT_NEAR(vec3Dot(f, f), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(vec3Dot(enemy->frame.right, f), 0.0f, 1e-5f) << c.name;
        if (!c.forward) continue;
        EXPECT_NEAR(f.x, c.forward->x, 1e-3f) << c.name;
        EXPECT_NEAR(f.z, c.forward->z, 1e-3f) << c.name;
    }
}

TEST_F(AiSeq, BeginTickCountsRoamingEnemiesAndThePlayersAt05) {
    Chr* player = addPlayer({900.0f, 0.0f, 300.0f});
    installMain(AiProgram().end());
    enemy->ai.flags |= AiSeqRunner::kRoaming;
    spawn("E01A", {500.0f, 0.0f, 500.0f})->kind = Chr::Enemy;  // active, not roaming: not counted
    player->runner.play("AT01");
    const uint32_t before = game::aiState().tick.aiTickCount;
    game::aiBeginTick();
    EXPECT_EQ(game::aiState().tick.roamingEnemies, 1u);
    EXPECT_FALSE(game::aiState().tick.playerInAt05);
    EXPECT_EQ(enemy->ai.value(0x100001B), 1u);
    EXPECT_EQ(enemy->ai.value(0x1000014), before + 1);
    EXPECT_EQ(enemy->ai.value(0x1000013), 0u);
    // The player in an action whose name begins "AT05" reads 16, while there is AI data.
    player->runner.play("AT05B");
    game::aiBeginTick();
    EXPECT_TRUE(game::aiState().tick.playerInAt05);
    EXPECT_EQ(enemy->ai.value(0x1000013), 16u);
    std::string error;
    EXPECT_FALSE(game::aiSeqInstall({}, &error));
    game::aiBeginTick();
    EXPECT_FALSE(game::aiState().tick.playerInAt05);
    // Each roaming enemy counts.
    Chr* second = spawn("E01A", {700.0f, 0.0f, 500.0f});
    second->kind = Chr::Enemy;
    second->ai.flags |= AiSeqRunner::kRoaming;
    game::aiBeginTick();
    EXPECT_EQ(game::aiState().tick.roamingEnemies, 2u);
}

TEST(AiSeqNames, NamesFromTheDataArePrintedWithinTheirLengthAndEscaped) {
    EXPECT_EQ(game::aiPrintableName(std::string_view("E01A\x01\xff", 6), 8), "E01A\\x01\\xff");
    EXPECT_EQ(game::aiPrintableName("ABCDEFGHIJ", 8), "ABCDEFGH");
    EXPECT_EQ(game::floatToUint(3.9f), 3u);
    EXPECT_EQ(game::floatToUint(2147483648.0f), 0x80000000u);
    EXPECT_EQ(game::floatToUint(3000000000.0f), 3000000000u);
}

}  // namespace
}  // namespace zimbrel::test
