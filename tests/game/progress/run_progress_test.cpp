/*
 * Exercises the life of a run: entering a floor, choosing the next one, ending the run by script
 * or by death, and entering it in the ranking. Each test fills a RunState plus the process-wide
 * flags, counters and run-end state, calls a progress function, and then checks those same places
 * and the order of the hook calls. The hooks are lambdas that answer from g_game and log into it.
 * Because all of this except the RunState is global, SetUp has to come before every independent
 * scenario, and many tests call it again by hand halfway through.
 */
#include "game/progress/run_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/ranking_block_writer.h"
#include "fixtures/save_file_writer.h"
#include "game/app/session_control.h"
#include "game/progress/progress_hooks.h"
#include "game/progress/progress_save.h"
#include "game/progress/ranking.h"
#include "game/progress/run_results.h"
#include "game/progress/run_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_record.h"

namespace zimbrel::game {
namespace {

using test::Bytes;

// What the game side would answer, and every hook call in order.
struct FakeGame {
    // Only hooks that act, and playerStat, are logged here; hasPlayer, playerName and rankingBlock
    // answer silently, so expected call lists never contain them.
    std::vector<std::string> calls;
    bool player = true;
    int level = 1;
    int experience = 0;
    // Well under the 50 at which a scripted run end marks result 1101, so tests that don't care
    // about that mark don't get it by accident.
    int baseAttack = 17;
    std::string name = "HERO";
    // Makes the rankingBlock hook return null while it stays installed, which is a different case
    // from removing the hook.
    bool rankingMissing = false;
};
FakeGame g_game;

void call(std::string text) { g_game.calls.push_back(std::move(text)); }

// Assigns every hook the tests use, so calling it again restores those a test has set to nullptr.
// It leaves g_game alone: values changed there, such as player, survive and must be put back
// separately.
void installFakeGame() {
    ProgressHooks& hooks = progressHooks();
    hooks.hasPlayer = [] { return g_game.player; };
    // The offset selects the value: 20 is the base attack, 72 the level and 76 the experience.
    // Other offsets read as 0, and each read is logged before it is answered.
    hooks.playerStat = [](int offset) {
        call("playerStat " + std::to_string(offset));
        if (offset == 20) return g_game.baseAttack;
        if (offset == 72) return g_game.level;
        if (offset == 76) return g_game.experience;
        return 0;
    };
    hooks.resetPlayerStatus = [] { call("resetPlayerStatus"); };
    hooks.applyRunBonuses = [] { call("applyRunBonuses"); };
    hooks.playPlayerMotion = [](const char* name) { call(std::string("playPlayerMotion ") + name); };
    hooks.revivePlayer = [] { call("revivePlayer"); };
    // The pointer refers to the buffer inside g_game.name, so it is valid only until that string
    // is changed or FakeGame is replaced.
    hooks.playerName = [] { return g_game.name.c_str(); };
    hooks.requestScene = [](const char* id) { call(std::string("requestScene ") + id); };
    hooks.triggerEvent = [](int n) { call("triggerEvent " + std::to_string(n)); };
    hooks.postRunScript = [](const char* tag) { call(std::string("postRunScript ") + tag); };
    hooks.rankingBlock = []() -> RankingEntry* { return g_game.rankingMissing ? nullptr : rankingTable().data(); };
    hooks.itemWorldRunEnd = [] { call("itemWorldRunEnd"); };
    hooks.onGameEntered = [] { call("onGameEntered"); };
}

// Sets the bit directly in the word array. Flag 1267, for example, is bit 19 of word 39, since 39
// * 32 = 1248.
void setProgressFlag(uint32_t id) { GameFlags::instance().words[id / 32] |= 1u << (id % 32); }
bool flag(uint32_t id) { return GameFlags::instance().test(id); }
// A result has two separate places: its mark for the current run, which lies in an offset bank and
// is read here, and the flag with the result's own number, which is set only when the run is
// committed. Read that one with flag().
bool marked(uint32_t result) { return flag(result + GameFlags::kRunResultBankOffset); }

// The hook calls without the status reads.
std::vector<std::string> actions() {
    std::vector<std::string> out;
    for (const std::string& c : g_game.calls) {
        // With a start position of 0, rfind matches only at the beginning, so this is a prefix
        // test that drops "playerStat 20" and the like.
        if (c.rfind("playerStat", 0) != 0) out.push_back(c);
    }
    return out;
}

using Calls = std::vector<std::string>;

class RunProgressTest : public testing::Test {
protected:
    void SetUp() override {
        // The session is reset before the fake game is put in place, so the hooks installed last
        // are the ones the test runs with. The runtime member is not touched: a test that calls
        // SetUp again keeps its RunState values unless it assigns them anew.
        gameSessionReset();
        g_game = FakeGame{};
        installFakeGame();
    }

    // Runs the step with standard error captured; returns the log.
    template <typename Step>
    std::string logged(Step step) {
        // The test framework allows one capture of standard error at a time, so a step passed in
        // here must not itself call logged().
        testing::internal::CaptureStderr();
        step();
        return testing::internal::GetCapturedStderr();
    }

    RunState runtime;
};

// --- Floor entry ----------------------------------------------------------------

TEST_F(RunProgressTest, FloorAfterFloorOnlyMovesTheFloorNumbers) {
    runtime.currentFloor = 104;
    runtime.previousFloor = 103;
    runtime.nextFloor = 105;
    // The arguments after runtime are, as the tests use them: coming from another floor, coming
    // back from the ending, new game, save slot (-1 for none) and the save image.
    progressEnterFloor(runtime, true, false, 0, 1, {});
    EXPECT_EQ(runtime.previousFloor, 104);
    EXPECT_EQ(runtime.currentFloor, 105);
    // The next floor is used up by the entry; -1 stands for none chosen.
    EXPECT_EQ(runtime.nextFloor, -1);
    EXPECT_EQ(actions(), Calls{"onGameEntered"});
    EXPECT_EQ(GameFlags::instance().firstRunResult(), 0u);
}

TEST_F(RunProgressTest, FloorEntryAfterARunEndRevivesThePlayer) {
    // The extra bit 0x10 proves that the entry clears only the revive bit and leaves the rest of
    // runFlags as it was.
    runtime.runFlags = RunState::kRevivePending | 0x10;
    runtime.currentFloor = 150;
    runtime.nextFloor = 91;
    progressEnterFloor(runtime, true, false, 0, -1, {});
    // The order matters to the check: the player is revived before the bonuses are applied, and
    // onGameEntered comes last.
    EXPECT_EQ(actions(), (Calls{"revivePlayer", "applyRunBonuses", "playPlayerMotion M005", "onGameEntered"}));
    EXPECT_EQ(runtime.runFlags, 0x10u);
    EXPECT_EQ(runtime.currentFloor, 91);
    EXPECT_TRUE(marked(1152));

    // Without its hook the revival is reported and the rest still runs.
    SetUp();
    // The first entry has already cleared this bit in the same runtime, so it has to be raised
    // again for the second pass.
    runtime.runFlags = RunState::kRevivePending;
    progressHooks().revivePlayer = nullptr;
    // Unlike revivePlayer, this hook may be absent without a message; the log expected below holds
    // one line only.
    progressHooks().onGameEntered = nullptr;
    const std::string log = logged([&] { progressEnterFloor(runtime, true, false, 0, -1, {}); });
    EXPECT_EQ(log, "progress: hook not installed: revivePlayer (FUN_0011a8a0)\n");
    EXPECT_EQ(actions(), (Calls{"applyRunBonuses", "playPlayerMotion M005"}));
    EXPECT_EQ(runtime.runFlags, 0u);
}

TEST_F(RunProgressTest, ComingBackFromTheEndingStartsOnTheHub) {
    runtime.runFlags = RunState::kRevivePending;
    runtime.currentFloor = 140;
    // The entry must ignore this floor: the return from the ending goes to 91 whatever was chosen
    // before, and the previous floor becomes -1 instead of 140.
    runtime.nextFloor = 150;
    progressEnterFloor(runtime, false, true, 0, 0, {});
    EXPECT_EQ(runtime.currentFloor, 91);
    EXPECT_EQ(runtime.previousFloor, -1);
    EXPECT_EQ(runtime.nextFloor, -1);
    EXPECT_EQ(runtime.runFlags, 0u);
    // The pending revival is dropped without calling revivePlayer; the status reset takes its
    // place here, and no motion is played.
    EXPECT_EQ(actions(), (Calls{"resetPlayerStatus", "applyRunBonuses", "onGameEntered"}));
    EXPECT_TRUE(marked(1152));
}

TEST_F(RunProgressTest, NewGameStartsFromTheDefaultsAndKeepsTheDifficulty) {
    // Two difficulty flags are set on purpose. Of 1267 and 1268 only the lower one remains, while
    // the ordinary flags 5, 30 and 1155 are wiped.
    for (uint32_t id : {5u, 30u, 1155u, 1267u, 1268u}) setProgressFlag(id);
    GameCounters::instance().words[18] = 4;
    runtime.nextFloor = 91;
    runtime.runFlags = RunState::kRevivePending;
    // Slot -1 means that no save was asked for, so starting from the defaults is the normal path
    // and logs nothing.
    EXPECT_EQ(logged([&] { progressEnterFloor(runtime, false, false, 1, -1, {}); }), "");
    for (uint32_t id : {926u, 88u, 3083u, 1267u}) EXPECT_TRUE(flag(id)) << id;
    for (uint32_t id : {5u, 30u, 1155u, 1268u}) EXPECT_FALSE(flag(id)) << id;
    EXPECT_EQ(GameCounters::instance().words[18], 0u);
    EXPECT_EQ(actions(), (Calls{"resetPlayerStatus", "applyRunBonuses", "onGameEntered"}));
    EXPECT_EQ(runtime.currentFloor, 91);
    EXPECT_EQ(runtime.runFlags, 0u);

    // Each of the four difficulty flags is kept.
    for (uint32_t difficulty = 1265; difficulty <= 1268; ++difficulty) {
        SetUp();
        setProgressFlag(difficulty);
        progressEnterFloor(runtime, false, false, 1, -1, {});
        for (uint32_t id = 1265; id <= 1268; ++id) EXPECT_EQ(flag(id), id == difficulty) << difficulty << ": " << id;
    }
}

TEST_F(RunProgressTest, NewGameFromAClearedSaveTakesWhatItCarriesOver) {
    installFakeGame();
    // With this mode set, the new game reads the given slot of the save image and carries part of
    // it over.
    SaveHooks::instance().newGameMode = 1;
    test::SaveSlotDesc slot;
    // Completion flags 1155 and 1160 are carried over but flag 5 is not; likewise counter 16 keeps
    // its 20 while counter 2 starts again at 0.
    slot.flags = {5, 1155, 1160};
    slot.counters = {{16, 20}, {2, 9}};
    test::SaveFileDesc file;
    file.slots[1] = slot;
    const Bytes image = test::saveFileBytes(file);
    // This flag is in the running session and not in the saved slot, so finding it afterwards
    // shows that the difficulty comes from the session.
    setProgressFlag(1266);
    progressEnterFloor(runtime, false, false, 1, 1, image);
    for (uint32_t id : {1155u, 1160u, 88u, 3083u, 1266u}) EXPECT_TRUE(flag(id)) << id;
    EXPECT_FALSE(flag(5));
    EXPECT_EQ(GameCounters::instance().words[16], 20u);
    EXPECT_EQ(GameCounters::instance().words[2], 0u);
}

TEST_F(RunProgressTest, NewGameWithASlotButNoSaveStartsFromTheDefaults) {
    // State of an earlier game in the same process must not leak into the new one.
    for (uint32_t id : {5u, 1155u, 1266u}) setProgressFlag(id);
    // Counter 16 is one that a cleared save does carry over, so it must come from the image and
    // not from whatever the process still holds.
    GameCounters::instance().words[16] = 30;
    const std::string log = logged([&] { progressEnterFloor(runtime, false, false, 1, 2, {}); });
    EXPECT_EQ(log,
              "progress: new game from save slot 2 without a usable save image; starting from the new-game "
              "defaults\n");
    for (uint32_t id : {926u, 88u, 3083u, 1266u}) EXPECT_TRUE(flag(id)) << id;
    for (uint32_t id : {5u, 1155u}) EXPECT_FALSE(flag(id)) << id;
    EXPECT_EQ(GameCounters::instance().words[16], 0u);

    // A damaged image counts as none.
    SetUp();
    setProgressFlag(1155);
    test::SaveFileDesc file;
    file.slots[0] = test::SaveSlotDesc{};
    Bytes image = test::saveFileBytes(file);
    // Overwriting the first four bytes is enough to make the image unusable. The exact message is
    // left open; only some report is required.
    test::putU32(image, 0, 0xFFFFFFFFu);
    EXPECT_NE(logged([&] { progressEnterFloor(runtime, false, false, 1, 0, image); }), "");
    EXPECT_FALSE(flag(1155));
}

TEST_F(RunProgressTest, ResumingASaveTakesItsFloorsAndClock) {
    test::SaveSlotDesc slot;
    // The two saved floors end up in different places: resumeFloor becomes the current floor and
    // floor becomes the previous one, so 113 and 212 replace the result of the ordinary shift.
    slot.floor = 212;
    slot.resumeFloor = 113;
    slot.hp = 80;
    slot.clockSeconds = 5;
    slot.clockMinutes = 6;
    slot.clockHours = 7;
    test::SaveFileDesc file;
    file.slots[2] = slot;
    const Bytes image = test::saveFileBytes(file);
    runtime.nextFloor = 91;
    progressEnterFloor(runtime, false, false, 0, 2, image);
    EXPECT_EQ(runtime.currentFloor, 113);
    EXPECT_EQ(runtime.previousFloor, 212);
    EXPECT_EQ(runtime.clockSeconds, 5);
    EXPECT_EQ(runtime.clockMinutes, 6);
    EXPECT_EQ(runtime.clockHours, 7);

    // Without a usable save the shifted floor numbers stay.
    for (const Bytes& bytes : {image, Bytes{}}) {
        RunState fresh;
        fresh.currentFloor = 150;
        fresh.nextFloor = 104;
        progressEnterFloor(fresh, false, false, 0, -1, bytes);
        EXPECT_EQ(fresh.currentFloor, 104) << bytes.size();
        EXPECT_EQ(fresh.previousFloor, 150) << bytes.size();
    }
}

// --- Next floor -----------------------------------------------------------------

TEST_F(RunProgressTest, SetNextFloorSwitchesOnlyWhenAskedTo) {
    // The last argument asks for the scene switch only when it is 1. Both 0 and 2 just store the
    // floor, so it can't be treated as a plain true or false value.
    progressSetNextFloor(runtime, 91, 0);
    EXPECT_EQ(runtime.nextFloor, 91);
    progressSetNextFloor(runtime, 92, 2);
    EXPECT_EQ(runtime.nextFloor, 92);
    EXPECT_TRUE(actions().empty());
    progressSetNextFloor(runtime, 91, 1);
    EXPECT_EQ(actions(), Calls{"requestScene Game...."});

    progressHooks().requestScene = nullptr;
    EXPECT_EQ(logged([&] { progressSetNextFloor(runtime, 101, 1); }),
              "progress: hook not installed: requestScene (FUN_00206550)\n");
    // The floor is stored even though the scene request could not be made.
    EXPECT_EQ(runtime.nextFloor, 101);
}

// --- Scripted run ends ----------------------------------------------------------

struct TriggerCase {
    const char* name;
    bool ending;
    std::vector<uint32_t> flags;
    Calls calls;
    // Flags that must be set afterwards. Only their presence is checked, so an empty list says
    // nothing about other flags.
    std::vector<uint32_t> setAfter;
    // A value of -1 means the branch leaves the next floor alone, because the test puts -1 there
    // before the call.
    int32_t nextFloor;
};

// clang-format off
const std::vector<TriggerCase> kTriggerCases = {
    {"exit, flag 28",          false, {28, 22, 5},  {"triggerEvent 10"},       {},                       -1},
    {"exit, flag 22",          false, {22, 5},      {"triggerEvent 10"},       {26, 94},                 -1},
    {"exit, flag 28 alone",    false, {28, 5},      {"triggerEvent 10"},       {},                       -1},
    {"exit, flag 5 clear",     false, {88},         {"requestScene Game...."}, {2, 3084, 3101, 3102},    95},
    {"exit, flag 88 clear",    false, {5},          {"triggerEvent 83"},       {},                       -1},
    {"exit, otherwise",        false, {5, 88},      {"triggerEvent 10"},       {21, 93},                 -1},
    {"ending, flag 30",        true,  {30, 25, 22}, {"requestScene Ending.."}, {},                       -1},
    {"ending, flag 25",        true,  {25, 22},     {"triggerEvent 15"},       {},                       -1},
    {"ending, flag 22",        true,  {22},         {"triggerEvent 11"},       {},                       -1},
    {"ending, flag 5 clear",   true,  {},           {"postRunScript PT99", "itemWorldRunEnd"}, {},       -1},
    {"ending, otherwise",      true,  {5},          {"requestScene Game...."}, {},                       96},
};
// clang-format on

TEST_F(RunProgressTest, ScriptedRunEndsFollowTheirFlags) {
    for (const TriggerCase& c : kTriggerCases) {
        SetUp();
        // SetUp does not cover the RunState, and the reset masks left by one row would otherwise
        // be read as the result of the next.
        runtime = RunState{};
        runtime.nextFloor = -1;
        runtime.currentFloor = 150;
        for (uint32_t id : c.flags) setProgressFlag(id);
        setProgressFlag(91);  // of the reset set
        if (c.ending) {
            progressOnTriggerEnding(runtime);
        } else {
            progressOnTriggerExit(runtime);
        }
        EXPECT_EQ(actions(), c.calls) << c.name;
        for (uint32_t id : c.setAfter) EXPECT_TRUE(flag(id)) << c.name << ": " << id;
        EXPECT_EQ(runtime.nextFloor, c.nextFloor) << c.name;
        EXPECT_FALSE(flag(91)) << c.name;
        EXPECT_EQ(runEndState().triggerEnding, c.ending ? 1 : 0) << c.name;
        EXPECT_EQ(runEndState().died, 0) << c.name;
        // Works out from the row's input whether flag 5 was set when the run ended; the run-end
        // state must hold that same value.
        const bool flag5 = std::find(c.flags.begin(), c.flags.end(), 5u) != c.flags.end();
        EXPECT_EQ(runEndState().flag5AtEnd, flag5 ? 1 : 0) << c.name;
        // Only the common run end posts PT99, and it applies the pending reset masks and zeroes
        // them. In the other branches the run goes on for now, so both masks must still hold 1 for
        // a later run end to use.
        const bool endedHere = c.calls.front() == "postRunScript PT99";
        EXPECT_EQ(runtime.flagResetMask, endedHere ? 0u : 1u) << c.name;
        EXPECT_EQ(runtime.counterResetMask, endedHere ? 0u : 1u) << c.name;
    }
}

TEST_F(RunProgressTest, ScriptedRunEndMarksAStrongBaseAttack) {
    // The limit is inclusive: 49 earns no mark and 50 does. Flag 28 only selects the branch that
    // triggers event 10.
    for (int attack : {49, 50}) {
        SetUp();
        setProgressFlag(1270);
        setProgressFlag(28);
        g_game.baseAttack = attack;
        progressOnTriggerExit(runtime);
        EXPECT_EQ(marked(1101), attack == 50) << attack;
    }
    SetUp();
    setProgressFlag(28);
    g_game.baseAttack = 80;
    progressOnTriggerExit(runtime);
    EXPECT_FALSE(marked(1101)) << "needs flag 1270";

    SetUp();
    setProgressFlag(1270);
    setProgressFlag(28);
    progressHooks().playerStat = nullptr;
    progressOnTriggerExit(runtime);
    EXPECT_FALSE(marked(1101)) << "no check without the hook";
}

TEST_F(RunProgressTest, MissingEventAndSceneHooksAreReported) {
    progressHooks().triggerEvent = nullptr;
    progressHooks().requestScene = nullptr;
    setProgressFlag(22);
    EXPECT_EQ(logged([&] { progressOnTriggerExit(runtime); }),
              "progress: hook not installed: triggerEvent (FUN_001d1d30)\n");
    // The branch for flag 22 sets its flags even if the event cannot be triggered.
    EXPECT_TRUE(flag(26));
    // Flag 30 takes precedence over flag 22, still set from above, so this call reaches the scene
    // request and not an event.
    setProgressFlag(30);
    EXPECT_EQ(logged([&] { progressOnTriggerEnding(runtime); }),
              "progress: hook not installed: requestScene (FUN_00206550)\n");
}

// --- Death ----------------------------------------------------------------------

struct DeathCase {
    int32_t floor;
    uint32_t maskBefore;
    uint32_t maskAfter;
};

TEST_F(RunProgressTest, DeathMaskIsTheAreaBitWith0x81) {
    setProgressFlag(33);  // keeps the masks: the run does not end here
    // clang-format off
    const std::vector<DeathCase> cases = {
        {91, 0, 0x83},   {150, 0, 0x85},  {99, 0, 0x85},  {305, 0, 0x89}, {450, 0, 0x91},
        {150, 0x20, 0x85}, {91, 0x18, 0x83},  // the area bit replaces what the mask held
        {92, 0, 0x81},   {92, 0x20, 0xA1}, {95, 0x04, 0x85},  // off the areas the mask keeps its value
    };
    // clang-format on
    for (const DeathCase& c : cases) {
        runtime.currentFloor = c.floor;
        runtime.flagResetMask = c.maskBefore;
        // Starts at the value a scripted run end leaves, to show that a death overwrites the
        // counter mask with 128 and does not add to it.
        runtime.counterResetMask = 1;
        progressOnPlayerDeath(runtime);
        EXPECT_EQ(runtime.flagResetMask, c.maskAfter) << c.floor << " from " << c.maskBefore;
        EXPECT_EQ(runtime.counterResetMask, 128u) << c.floor;
    }
}

TEST_F(RunProgressTest, DeathWithFlag33RevivesOnFloor95AndTheNextRunEndAppliesItsMasks) {
    setProgressFlag(33);
    setProgressFlag(5);
    setProgressFlag(3710);                  // cleared by every run end's full reset
    GameCounters::instance().words[7] = 3;  // in the death's counter group
    runtime.currentFloor = 91;
    // A leftover from an earlier scripted ending; the death has to clear it, or the run would
    // later count as ended by script.
    runEndState().triggerEnding = 1;
    progressOnPlayerDeath(runtime);
    EXPECT_EQ(runEndState().triggerEnding, 0);
    EXPECT_EQ(actions(), (Calls{"revivePlayer", "requestScene Game...."}));
    EXPECT_EQ(runtime.nextFloor, 95);
    // A death sets flag 86 only if flag 5 was set, which is why this test sets both 33 and 5.
    EXPECT_TRUE(flag(86));
    EXPECT_EQ(rankingTable()[0].rank, 0);
    EXPECT_EQ(runtime.runFlags, 0u);
    // With flag 33 the run is still open: nothing is reset, nothing enters the ranking and no
    // revival is left pending. The masks wait for the progressEndRun call below.
    EXPECT_TRUE(flag(3710));
    EXPECT_EQ(runEndState().died, 1);
    EXPECT_EQ(runEndState().flag5AtEnd, 1);

    g_game.calls.clear();
    // The floor is now 95, yet the resets follow floor 91, where the death happened, because the
    // masks were stored at that moment.
    runtime.currentFloor = 95;
    progressEndRun(runtime);
    EXPECT_FALSE(flag(3710));
    EXPECT_TRUE(flag(43)) << "the hub group with flag 86 sets flag 43";
    EXPECT_EQ(GameCounters::instance().words[7], 0u);
    EXPECT_EQ(runtime.flagResetMask, 0u);
    EXPECT_EQ(runtime.counterResetMask, 0u);
    // The run was finished by a later call, but the died mark set at the death still counts, so
    // the entry is listed as a death.
    EXPECT_EQ(rankingTable()[0].notByDeath, 0);

    // Without the scene hook the revival and the floor still happen.
    SetUp();
    setProgressFlag(33);
    progressHooks().requestScene = nullptr;
    EXPECT_EQ(logged([&] { progressOnPlayerDeath(runtime); }),
              "progress: hook not installed: requestScene (FUN_00206550)\n");
    EXPECT_EQ(actions(), Calls{"revivePlayer"});
    EXPECT_EQ(runtime.nextFloor, 95);
}

TEST_F(RunProgressTest, DeathEndsTheRun) {
    runtime.currentFloor = 150;
    // Without flag 33 the death goes straight on to the common run end, so the ranking entry and
    // the pending revival are there as soon as the call returns.
    progressOnPlayerDeath(runtime);
    EXPECT_EQ(actions(), (Calls{"postRunScript PT99", "itemWorldRunEnd"}));
    EXPECT_EQ(runtime.runFlags, RunState::kRevivePending);
    EXPECT_EQ(rankingTable()[0].rank, 1);
    EXPECT_EQ(rankingTable()[0].notByDeath, 0);
    EXPECT_FALSE(flag(86)) << "flag 5 was clear";
}

// --- Ranking values -------------------------------------------------------------

struct AreaCase {
    int32_t floor;
    std::vector<uint32_t> flags;
    int32_t kind;
    // Compared with stats.floor, not with the player's level. Floor 150 is listed as 50, 305 as 5
    // and 450 as 51, while 91 to 93 are listed as 0.
    uint32_t level;
};

TEST_F(RunProgressTest, RankingValuesOfTheRun) {
    // clang-format off
    const std::vector<AreaCase> cases = {
        {91,  {},         0,  0},  {91,  {919},      3,  0},  {150, {},         1,  50},
        {99,  {},         1,  99}, {92,  {},         10, 0},  {305, {},         2,  5},
        {317, {920},      2,  7},  {93,  {922, 925}, 6,  0},  {93,  {925},      9,  0},
        {93,  {},         0,  0},  {450, {},         0,  51}, {450, {921},      5,  51},
        {93,  {926},      0,  0},
    };
    // clang-format on
    for (const AreaCase& c : cases) {
        SetUp();
        for (uint32_t id : c.flags) setProgressFlag(id);
        runtime.currentFloor = c.floor;
        progressCollectRankingStats(runtime);
        EXPECT_EQ(runEndState().stats.areaKind, c.kind) << c.floor;
        EXPECT_EQ(runEndState().stats.floor, c.level) << c.floor;
    }

    SetUp();
    g_game.level = 12;
    g_game.experience = 3456;
    runtime.clockSeconds = 1;
    runtime.clockMinutes = 2;
    runtime.clockHours = 3;
    // With two difficulty flags set the lower one counts, and the value is its distance from 1265:
    // 1267 - 1265 = 2.
    setProgressFlag(1267);
    setProgressFlag(1268);
    progressCollectRankingStats(runtime);
    EXPECT_EQ(runEndState().stats.level, 12);
    EXPECT_EQ(runEndState().stats.experience, 3456);
    EXPECT_EQ(runEndState().difficulty, 2);
    EXPECT_EQ(runEndState().stats.seconds, 1);
    EXPECT_EQ(runEndState().stats.minutes, 2);
    EXPECT_EQ(runEndState().stats.hours, 3);

    // No difficulty flag: the mode stays; no player: nothing is gathered.
    GameFlags::instance().words.fill(0);
    g_game.level = 40;
    progressCollectRankingStats(runtime);
    EXPECT_EQ(runEndState().difficulty, 2);
    EXPECT_EQ(runEndState().stats.level, 40);
    g_game.player = false;
    // A new value that must not appear in the statistics: without a player, or without the hook
    // that tells, the level of 40 gathered before stays.
    g_game.level = 77;
    progressCollectRankingStats(runtime);
    EXPECT_EQ(runEndState().stats.level, 40);
    progressHooks().hasPlayer = nullptr;
    progressCollectRankingStats(runtime);
    EXPECT_EQ(runEndState().stats.level, 40);

    // Without the status hook the level and the experience are 0.
    installFakeGame();
    // installFakeGame only restores the hooks, so the player removed above has to be brought back
    // here; otherwise nothing would be gathered and the old 40 would remain.
    g_game.player = true;
    progressHooks().playerStat = nullptr;
    progressCollectRankingStats(runtime);
    EXPECT_EQ(runEndState().stats.level, 0);
    EXPECT_EQ(runEndState().stats.experience, 0);
}

// --- Common run end -------------------------------------------------------------

TEST_F(RunProgressTest, EndRunCountsRecordsAndResets) {
    setProgressFlag(5);
    setProgressFlag(3710);
    GameFlags::instance().setRunResult(1102);
    GameCounters::instance().words[1] = 4;
    GameCounters::instance().words[21] = 2;  // in the scripted run end's counter group
    runtime.clockSeconds = 9;
    runtime.clockMinutes = 8;
    runtime.clockHours = 7;
    runtime.flagResetMask = 1;
    runtime.counterResetMask = 1;
    progressEndRun(runtime);
    EXPECT_EQ(actions(), (Calls{"postRunScript PT99", "itemWorldRunEnd"}));
    EXPECT_EQ(GameCounters::instance().words[1], 5u);
    EXPECT_EQ(GameCounters::instance().words[21], 0u);
    EXPECT_EQ(runtime.runFlags, RunState::kRevivePending);
    EXPECT_EQ(runtime.clockSeconds, 0);
    EXPECT_EQ(runtime.clockMinutes, 0);
    EXPECT_EQ(runtime.clockHours, 0);
    EXPECT_FALSE(flag(3710));
    EXPECT_FALSE(marked(1102));
    EXPECT_EQ(GameFlags::instance().firstRunResult(), 0u);
    // 1102 was the lowest mark when the run was committed.
    EXPECT_TRUE(flag(1102));
    // Committing sets two flags: the result's own number and its completion flag 64 higher, here
    // 1166.
    EXPECT_TRUE(flag(1102 + 64));
    // The ranking stores a result as its distance from 1091, so 1102 becomes 11 and the fallback
    // result 1154 becomes 63.
    EXPECT_EQ(rankingTable()[0].result, 11);
    EXPECT_EQ(rankingTable()[0].notByDeath, 1);
    EXPECT_STREQ(rankingTable()[0].name, "HERO");

    // The mark of 1102 is cleared after the item world's run end, which may set it again.
    SetUp();
    progressHooks().itemWorldRunEnd = [] {
        GameFlags::instance().setRunResult(1102);
        GameFlags::instance().setRunResult(1103);
    };
    progressEndRun(runtime);
    EXPECT_FALSE(marked(1102));
    EXPECT_TRUE(marked(1103));
}

TEST_F(RunProgressTest, EndRunCutsALongNameTo15Bytes) {
    g_game.name = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad";  // eight two-byte characters
    progressEndRun(runtime);
    // The name takes 16 bytes and is cut by bytes, not by characters: seven whole characters
    // remain, followed by the first byte of the eighth. The last byte of the field is kept for the
    // terminator.
    EXPECT_EQ(std::string(rankingTable()[0].name), g_game.name.substr(0, 15));
    EXPECT_EQ(rankingTable()[0].name[15], '\0');

    SetUp();
    progressHooks().playerName = nullptr;
    progressEndRun(runtime);
    // A missing name does not stop the entry from being made; it is ranked with an empty name.
    EXPECT_EQ(rankingTable()[0].rank, 1);
    EXPECT_EQ(rankingTable()[0].name[0], '\0');
}

TEST_F(RunProgressTest, EndRunReportsItsMissingHooksAndGoesOn) {
    ProgressHooks& hooks = progressHooks();
    hooks.postRunScript = nullptr;
    hooks.rankingBlock = nullptr;
    hooks.itemWorldRunEnd = nullptr;
    runtime.flagResetMask = 1;
    setProgressFlag(3710);
    // The messages come in the order in which the run end reaches the hooks, so this also checks
    // that the ranking is handled between the script and the item world.
    EXPECT_EQ(logged([&] { progressEndRun(runtime); }),
              "progress: hook not installed: postRunScript (FUN_00179f60 / FUN_0017b640)\n"
              "progress: hook not installed: rankingBlock (0x53deb0)\n"
              "progress: hook not installed: itemWorldRunEnd (FUN_001d98b0 / FUN_001d5e60)\n");
    EXPECT_FALSE(flag(3710));
    EXPECT_TRUE(flag(1154)) << "the run's result is still committed";

    SetUp();
    g_game.rankingMissing = true;
    // A hook that returns null is reported with the same text as one that is not installed, and
    // the table stays empty.
    EXPECT_EQ(logged([&] { progressEndRun(runtime); }), "progress: hook not installed: rankingBlock (0x53deb0)\n");
    EXPECT_EQ(rankingTable()[0].rank, 0);
}

// A series of runs, each ended its own way, leaves the ranking block written here by hand.
TEST_F(RunProgressTest, RunsLeaveTheRankingBlockByteForByte) {
    struct Run {
        bool death;
        int32_t floor;
        int level;
        int experience;
        uint8_t seconds, minutes;
        uint16_t hours;
        std::vector<uint32_t> flags;
        std::string name;
    };
    // Flag 5 stays clear, so a scripted ending without flag 30 ends the run at once.
    // clang-format off
    const std::vector<Run> runs = {
        {true,  105, 3, 120, 10, 20, 0, {1266},     "ALICE"},  // first row
        {true,  91,  5, 300, 0,  45, 1, {1266},     "ALICE"},  // more experience: above
        {false, 91,  9, 300, 5,  30, 2, {1268},     "BOB"},    // survived: above the equal death, longer time
        {true,  305, 2, 50,  59, 59, 0, {920, 109}, "BOB"},    // last; result 1140; difficulty kept
        {false, 150, 9, 300, 4,  30, 2, {30, 1265}, "CAROL"},  // deeper: new best after the ending, 1120
    };
    // clang-format on
    for (const Run& run : runs) {
        // All four difficulty flags are cleared first, so a run that lists none of them keeps the
        // earlier value. That is why BOB's last entry still has difficulty 3.
        for (uint32_t id = 1265; id <= 1268; ++id) GameFlags::instance().clear(id);
        for (uint32_t id : run.flags) setProgressFlag(id);
        g_game.level = run.level;
        g_game.experience = run.experience;
        g_game.name = run.name;
        runtime.currentFloor = run.floor;
        runtime.clockSeconds = run.seconds;
        runtime.clockMinutes = run.minutes;
        runtime.clockHours = run.hours;
        if (run.death) {
            progressOnPlayerDeath(runtime);
        } else {
            progressOnTriggerEnding(runtime);
            // With flag 30 the scripted ending only requests the ending scene and the run stays
            // open. Without the flag it has already ended the run, and a second call would end it
            // twice.
            if (flag(30)) progressEndRun(runtime);  // as the ending scene does when it finishes
        }
    }
    // clang-format off
    const Bytes expected = test::rankingBlockBytes({
        {1, "CAROL", 9, 300, 50, 1, 4,  30, 2, 1, 29, 0},
        {2, "BOB",   9, 300, 0,  0, 5,  30, 2, 1, 63, 3},
        {3, "ALICE", 5, 300, 0,  0, 0,  45, 1, 0, 63, 1},
        {4, "ALICE", 3, 120, 5,  1, 10, 20, 0, 0, 63, 1},
        {5, "BOB",   2, 50,  5,  2, 59, 59, 0, 0, 49, 3},
    });
    // clang-format on
    const auto* bytes = reinterpret_cast<const uint8_t*>(rankingTable().data());
    // Compares the whole block as raw bytes, so the layout and padding of RankingEntry are checked
    // along with the values.
    EXPECT_EQ(Bytes(bytes, bytes + test::kRankingBlockBytes), expected);
}

}  // namespace
}  // namespace zimbrel::game
