// The wandering C03A, the item-handling C18A and the fusion table, with fake
// items behind the item hooks and a one-room floor.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "chr_test_world.h"
#include "data/asset_paths.h"
#include "game/app/session_control.h"
#include "game/chr/npc_behaviours.h"
#include "game/chr/npc_extras.h"
#include "game/chr/special_parts.h"
#include "game/combat/chr_act_load.h"
#include "game/floor/dungeon.h"
#include "game/progress/run_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "npc_test_items.h"

namespace zimbrel::test {
namespace {

using game::Chr;
using game::fourCc;

// Checks the fusion table, the idle and speed helpers, the item smith and the wanderer by calling
// their functions directly, one tick at a time, and reading what they leave behind. NpcBehaviours
// writes a small model and action file for a tag and spawns the character; items go in through
// heldItem and come back through the lists the fake hooks fill. NpcWander adds a one-room dungeon
// on a chosen floor. Kept-item slots, game flags, current floor and random state are global, so
// the tests set or empty them wherever the next step depends on them.
TEST(NpcFusion, RowsInOrder) {
    // A result of 0 stands for no fusion; the last row expects it even though both of its codes
    // are well formed.
    const uint32_t none = 0;
    // clang-format off
    const struct { const char* given; int gc; const char* kept; int kc; uint32_t result; } cases[] = {
        {"MT03", 4,  "MT03", 4,  fourCc("MEAT")}, {"LQ09", 3, "LQ08", 3, fourCc("LQ10")},
        {"LQ08", 3,  "LQ08", 3,  none},           {"SD01", 0, "WM02", 10, fourCc("SD05")},
        {"WM03", 10, "CT07", 1,  fourCc("CT05")}, {"WM01", 10, "BX01", 5, none},
        {"GN00", 13, "SD17", 0,  fourCc("SWRD")}, {"CT12", 1, "CT12", 1, fourCc("COAT")},
        {"BX00", 5,  "CT01", 1,  fourCc("BX16")}, {"BX00", 5, "BX00", 5, fourCc("BX09")},
        {"TP01", 9,  "BX00", 5,  none},           // the trap row has no result: no row matches
    };
    // clang-format on
    for (const auto& c : cases) {
        // Packs the first character into the lowest byte, so "MT03" becomes 0x3330544D.
        const auto code = [](const char* t) {
            return static_cast<uint32_t>(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
        };
        // The given item comes first and the kept one second. Both codes are printed on failure
        // because the loop carries no other label for the row.
        EXPECT_EQ(game::npcFusionResult(code(c.given), c.gc, code(c.kept), c.kc), c.result) << c.given << c.kept;
    }
}

TEST(NpcHelpers, IdleActionsAndSpeed) {
    EXPECT_TRUE(game::npcIsIdleAction("MV02_03A"));
    EXPECT_TRUE(game::npcIsIdleAction("FN03"));
    EXPECT_FALSE(game::npcIsIdleAction("MV03_03A"));
    // A null name is accepted and counts as not idle.
    EXPECT_FALSE(game::npcIsIdleAction(nullptr));
    game::NpcExtra e;
    // The speed moves at most 0.1 a call and stops on the target: 0, 0.1, 0.2, then 0.25 and not
    // 0.3. Going down takes the same step, 0.25 to 0.15.
    e.speedTarget = 0.25f;
    game::npcApproachSpeed(e);
    EXPECT_FLOAT_EQ(e.speed, 0.1f);
    game::npcApproachSpeed(e);
    game::npcApproachSpeed(e);
    EXPECT_FLOAT_EQ(e.speed, 0.25f);
    e.speedTarget = 0.0f;
    game::npcApproachSpeed(e);
    EXPECT_FLOAT_EQ(e.speed, 0.15f);
}

// Holds the test world and the fake item hooks for the smith and wander tests, with helpers to
// spawn a character and to give the smith an item.
class NpcBehaviours : public ::testing::Test {
protected:
    // Spawns a character that is ready to tick. The files have to be written before the spawn and
    // the loads that read them. The actions passed in are the ones the runner can later play, so a
    // test lists every name it expects to see.
    Chr* load(const char* tag, std::vector<std::string> actions = {"WAIT"}) {
        std::vector<ActActionDesc> list;
        for (const std::string& a : actions) list.push_back(actAction(a, {}));
        ChrModelDesc model;
        model.bones = {{"Root", -1}, {"Spine1", 0}, {"HeadRote", 1}};
        world.files(tag, actFile(list), model);
        Chr* chr = game::characterList().spawnNamed(tag, true);
        EXPECT_NE(chr, nullptr);
        EXPECT_TRUE(game::chrLoadModel(*chr));
        EXPECT_TRUE(game::chrLoadAct(*chr));
        // Runs last because the set-up looks joints up in the loaded model; for a C18A it finds
        // HeadRote and registers the bone override that the spin test reads.
        game::chrInitSpecialParts(*chr);
        return chr;
    }
    // Reads the shared kept-item slots, which belong to no single smith. In these tests slot 0
    // takes a kept sword, coat, stone or box, and slots 1 and 2 take the bones.
    game::ItemInstance* held(int i) const { return game::npcExtrasState().heldItems[static_cast<size_t>(i)]; }
    // Gives the item and runs one whole smith tick, so whatever else the smith does in a tick
    // moves on as well.
    void hand(Chr& smith, game::ItemInstance* item) {
        smith.heldItem = item;
        game::npcItemSmith(smith);
    }

    // Declared before the items, so it is built first and destroyed last; the item hooks come and
    // go while the world exists.
    ChrWorld world;
    NpcTestItems items;
};

TEST_F(NpcBehaviours, SmithMendsKeepsAndFusesSwords) {
    Chr* smith = load("C18A");
    Chr* player = load("C00A");
    game::characterList().player = player;
    // The player stands 500 away from the smith at the origin, which makes the level direction
    // {0.6, 0, 0.8}.
    player->frame.position = {300, 0, 400};
    game::ItemInstance* bent = items.make("SD01", 0, -5);
    // A negative modifier is mended by exactly what is missing, -5 + 5 = 0, and the sword is
    // thrown back in the same tick instead of being kept.
    hand(*smith, bent);
    EXPECT_EQ(items.data(bent).modifier, 0);
    EXPECT_EQ(items.adjusted, std::vector<std::string>{"attack +5"});
    EXPECT_EQ(items.thrown, std::vector<game::ItemInstance*>{bent});
    EXPECT_EQ(smith->heldItem, nullptr);
    EXPECT_FLOAT_EQ(items.throwFrom.y, 100.0f);
    // The throw aims along the level direction with a rise of 2 and is then scaled to 16. The
    // length before scaling is the root of 5, so x is 0.6 / 2.236 x 16 = 4.293 and y is 14.311.
    alchemy::Vec3 expected{0.6f, 2.0f, 0.8f};
    alchemy::vec3Normalize(expected);
    expected = expected * 16.0f;
    EXPECT_NEAR(items.throwVelocity.x, expected.x, 1e-4f);
    EXPECT_NEAR(items.throwVelocity.y, expected.y, 1e-4f);

    // A modifier of 0 needs no mending: the sword is kept (then fused away below).
    game::ItemInstance* plain = items.make("SD03", 0, 0);
    hand(*smith, plain);
    EXPECT_EQ(held(0), plain);
    EXPECT_EQ(items.thrown.size(), 1u);
    // Emptied by hand so that the next sword finds slot 0 free and the list of destroyed items
    // later holds that sword alone.
    game::npcExtrasState().heldItems[0] = nullptr;

    game::ItemInstance* sword = items.make("SD02", 0, 12);
    hand(*smith, sword);
    EXPECT_EQ(held(0), sword);
    ASSERT_EQ(items.shown.count(sword), 1u);  // in orbit
    // The angle is read back from the record because earlier calls have already run ticks. The
    // smith stands at the origin, so the orbit offset is the whole position.
    const float t = game::npcExtra(*smith).orbitAngle * 3.14159265f / 180.0f;
    EXPECT_NEAR(items.shown[sword].x, 50.0f * std::sin(t), 1e-3f);
    EXPECT_NEAR(items.shown[sword].y, 100.0f, 1e-3f);

    game::ItemInstance* metal = items.make("WM02", 10);
    // Fusing changes the given item in place: the metal takes the new code and is thrown back,
    // while the kept sword is destroyed and its slot cleared. The table test reaches SD05 with the
    // sword given and the metal kept, so this pair works both ways round.
    hand(*smith, metal);
    EXPECT_EQ(NpcTestItems::code(metal), "SD05");
    EXPECT_EQ(items.destroyed, std::vector<game::ItemInstance*>{sword});
    EXPECT_EQ(held(0), nullptr);
    EXPECT_EQ(items.thrown.back(), metal);
}

TEST_F(NpcBehaviours, SmithJudgesCoatsByTheirDefence) {
    Chr* smith = load("C18A");
    game::ItemInstance* torn = items.make("CT01", 1, -5);
    hand(*smith, torn);
    EXPECT_EQ(items.data(torn).modifier, 0);
    EXPECT_EQ(items.adjusted, std::vector<std::string>{"defence +5"});
    // A coat at 30 goes straight back unchanged, and one at 29 is kept, so 30 is the first
    // modifier that is good enough to return.
    game::ItemInstance* fine = items.make("CT02", 1, 30);
    hand(*smith, fine);
    EXPECT_EQ(items.data(fine).modifier, 30);
    EXPECT_EQ(items.thrown, (std::vector<game::ItemInstance*>{torn, fine}));
    game::ItemInstance* plain = items.make("CT03", 1, 29);
    hand(*smith, plain);
    EXPECT_EQ(held(0), plain);
    // The slots are global and outlive this fixture, so the test clears the one it filled before
    // its items go away.
    game::npcExtrasState().heldItems[0] = nullptr;
}

TEST_F(NpcBehaviours, SmithCollectsTwoBonesAndTurnsTheThirdIntoABox) {
    Chr* smith = load("C18A");
    game::ItemInstance* a = items.make("BN19", 10);
    game::ItemInstance* b = items.make("BN19", 10);
    game::ItemInstance* c = items.make("BN19", 10);
    // The first two bones fill slots 1 and 2 in the order they are given. The third finds both
    // taken, becomes the box itself and uses up the other two.
    hand(*smith, a);
    hand(*smith, b);
    EXPECT_EQ(held(1), a);
    EXPECT_EQ(held(2), b);
    hand(*smith, c);
    EXPECT_EQ(NpcTestItems::code(c), "BX25");
    EXPECT_EQ(items.destroyed, (std::vector<game::ItemInstance*>{a, b}));
    EXPECT_EQ(items.thrown, std::vector<game::ItemInstance*>{c});  // no player: along its forward axis
    // Without a player the level direction is {0, 0, 1}. With the rise of 2 it has length root 5,
    // so z is 16 / 2.236 = 7.155.
    EXPECT_NEAR(items.throwVelocity.z, 16.0f / std::sqrt(5.0f), 1e-4f);
}

TEST_F(NpcBehaviours, SmithChangesStonesUnlessFlag30KeepsTheGun) {
    Chr* smith = load("C18A");
    game::ItemInstance* stone = items.make("IS04", 13);
    hand(*smith, stone);
    EXPECT_EQ(NpcTestItems::code(stone), "GN00");
    EXPECT_EQ(items.thrown.size(), 1u);
    // With flag 30 set the same stone is neither changed nor thrown; it stays in slot 0 as IS04.
    game::GameFlags::instance().set(30);
    game::ItemInstance* kept = items.make("IS04", 13);
    hand(*smith, kept);
    EXPECT_EQ(NpcTestItems::code(kept), "IS04");
    EXPECT_EQ(held(0), kept);
    // Food already given back goes back again; other food becomes HT02.
    game::ItemInstance* heart = items.make("HT05", 3);
    // Marks the heart as already given back. The first hand-over clears the mark and leaves the
    // code alone, so the second one finds no mark and changes the heart to HT02.
    items.data(heart).stateBits = 4;
    hand(*smith, heart);
    EXPECT_EQ(items.data(heart).stateBits, 0u);
    EXPECT_EQ(NpcTestItems::code(heart), "HT05");
    hand(*smith, heart);
    EXPECT_EQ(NpcTestItems::code(heart), "HT02");
    // Category 4 becomes MT03 and goes back; a box (category 5) is no food: it is kept.
    game::ItemInstance* meat = items.make("MT01", 4);
    hand(*smith, meat);
    EXPECT_EQ(NpcTestItems::code(meat), "MT03");
    EXPECT_EQ(items.thrown.back(), meat);
    // Slot 0 still holds the stone from above and has to be free before the box is offered.
    game::npcExtrasState().heldItems[0] = nullptr;
    game::ItemInstance* box = items.make("BX01", 5);
    hand(*smith, box);
    EXPECT_EQ(NpcTestItems::code(box), "BX01");
    EXPECT_EQ(held(0), box);
    game::npcExtrasState().heldItems[0] = nullptr;
}

TEST_F(NpcBehaviours, SmithHeadSpinsFasterWhileHit) {
    Chr* smith = load("C18A", {"WAIT", "DM01_18A", "TK01_18A", "DD01_18A"});
    // This refers to the live record, so each read below sees the state after the latest tick.
    const game::NpcExtra& e = game::npcExtra(*smith);
    ASSERT_EQ(e.override, 0);
    // The speed closes in on its goal gradually; 200 ticks are enough to come within the
    // tolerance. With no action playing the goal is 4.
    for (int i = 0; i < 200; ++i) game::npcItemSmith(*smith);
    EXPECT_NEAR(e.spinSpeed, 4.0f, 0.01f);
    ASSERT_TRUE(smith->runner.play("DM01_18A"));
    for (int i = 0; i < 200; ++i) game::npcItemSmith(*smith);
    EXPECT_NEAR(e.spinSpeed, 48.0f, 0.1f);
    // The angle stays within half a turn either way, however many ticks have run.
    EXPECT_GE(e.spinAngle, -180.0f);
    EXPECT_LE(e.spinAngle, 180.0f);
    // The matrices are compared exactly, not within a tolerance, so the degree factor is written
    // out here; a more precise constant could round differently in the last bit.
    alchemy::Mat4 turn;
    alchemy::mat4FromEuler(turn, 0.0f, e.spinAngle * 0.01745329f, 0.0f);
    EXPECT_EQ(smith->model.boneOverrides[0].matrix.m, turn.m);
    // Taking an item it spins at 8; dying it slows by a quarter a tick.
    ASSERT_TRUE(smith->runner.play("TK01_18A"));
    for (int i = 0; i < 200; ++i) game::npcItemSmith(*smith);
    EXPECT_NEAR(e.spinSpeed, 8.0f, 0.01f);
    ASSERT_TRUE(smith->runner.play("DD01_18A"));
    // Taken just before the tick because the slowing is relative: from about 8 one tick leaves
    // about 6.
    const float before = e.spinSpeed;
    game::npcItemSmith(*smith);
    EXPECT_FLOAT_EQ(e.spinSpeed, before * 0.75f);
}

// The kept items circle the smith 50 units out and 100 up, 120 degrees apart, 10 degrees a tick.
TEST_F(NpcBehaviours, SmithKeptItemsOrbitTenDegreesATick) {
    Chr* smith = load("C18A");
    smith->frame.position = {200.0f, 10.0f, -40.0f};
    std::vector<alchemy::Vec3> placed;
    // Replaces the fixture's hook to record positions in call order, which the checks below read
    // as slot order.
    game::chrItemHooks().placeShown = [&placed](game::ItemInstance*, const alchemy::Vec3& at) { placed.push_back(at); };
    // The slots are filled directly and not through hand(), so no tick has run and the orbit still
    // stands at 0.
    for (int i = 0; i < 3; ++i) game::npcExtrasState().heldItems[static_cast<size_t>(i)] = items.make("SD01", 0, 12);
    // The angle advances before the items are placed, so slot 0 appears at 10 degrees and not at
    // 0.
    game::npcItemSmith(*smith);
    ASSERT_EQ(placed.size(), 3u);
    const float degrees[3] = {10.0f, 130.0f, 250.0f};
    for (size_t i = 0; i < 3; ++i) {
        const float r = degrees[i] * std::numbers::pi_v<float> / 180.0f;
        // Angle 0 points along z, hence sine for x and cosine for z. Slot 0 at 10 degrees lands
        // near x 208.68 and z 9.24.
        EXPECT_NEAR(placed[i].x, 200.0f + 50.0f * std::sin(r), 1e-3f) << i;
        EXPECT_FLOAT_EQ(placed[i].y, 110.0f) << i;
        EXPECT_NEAR(placed[i].z, -40.0f + 50.0f * std::cos(r), 1e-3f) << i;
    }
    const game::NpcExtra& e = game::npcExtra(*smith);
    // One tick has already run, so 35 more make 36 x 10 = 360 degrees.
    for (int i = 1; i < 36; ++i) game::npcItemSmith(*smith);
    EXPECT_EQ(e.orbitAngle, 0.0f);  // 360 wraps to 0
    for (size_t i = 0; i < 3; ++i) game::npcExtrasState().heldItems[i] = nullptr;
}

// Adds a dungeon with one room, a wanderer inside it and a player, so that npcWander can be ticked
// on any floor.
class NpcWander : public NpcBehaviours {
protected:
    // The floor has to be set before the wanderer is loaded, because its set-up picks the mode
    // from the current floor.
    void enter(int32_t floor) {
        game::runState().currentFloor = floor;
        game::DungeonRoom& room = dungeon.rooms[0];
        // The wanderer walks only in a room with this id; a later test changes it to 31 and the
        // character stops.
        room.id = 30;
        room.column = 1;
        room.row = 2;
        dungeon.roomCount = 1;
        game::setCurrentDungeon(&dungeon);
        npc = load("C03A", {"WAIT", "MV01_03A", "WT01_03A", "MV02_03A"});
        player = load("C00A");
        game::characterList().player = player;
        // The character points at this fixture's word, so a test changes the cell it stands on by
        // writing cellWord.
        npc->cell = &cellWord;
    }
    // The global pointer refers to a member that is about to be destroyed, so it is cleared first.
    void TearDown() override { game::setCurrentDungeon(nullptr); }

    // The order of these members matters: the asset root needs the world of the base class, and
    // the dungeon needs both the root and the random state.
    data::AssetRoot assets{world.root()};
    uint32_t random = 0;
    game::Dungeon dungeon{assets, &random};
    // 0x1000 is a floor cell of room 0. 0x1001 names room 1, and 0x2000 is not a cell the
    // character may wander on.
    uint32_t cellWord = 0x1000;
    Chr* npc = nullptr;
    Chr* player = nullptr;
    const float ox = 1700.0f;  // the room's first cell centre
    const float oz = 3300.0f;
};

TEST_F(NpcWander, CircleModeKeepsWithinRadius170OnTheFarSide) {
    enter(12);
    game::NpcExtra& e = game::npcExtra(*npc);
    ASSERT_EQ(e.mode, 1);
    const alchemy::Vec3 centre{ox + 1600.0f, 0.0f, oz + 1600.0f};
    // The player is at low x and z, so a target on the far side has both coordinates at or beyond
    // the centre.
    player->frame.position = {0, 0, 0};
    npc->frame.position = centre + alchemy::Vec3{400.0f, 0.0f, 0.0f};
    game::npcWander(*npc);
    const alchemy::Vec3 d = npc->frame.position - centre;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 170.0f, 0.01f);
    EXPECT_GE(e.target.x, centre.x);
    EXPECT_GE(e.target.z, centre.z);
    // A fresh timer runs from 60 to 120, and the move in the same tick takes one off.
    EXPECT_GE(e.timer, 59);
    EXPECT_LE(e.timer, 119);
    ASSERT_NE(npc->runner.currentName(), nullptr);
    for (int i = 0; i < 50; ++i) {
        game::npcWander(*npc);
        const alchemy::Vec3 r = npc->frame.position - centre;
        ASSERT_LE(std::sqrt(r.x * r.x + r.z * r.z), 170.01f);
        // At 0 the target is used up and the next tick draws another, so it is not checked.
        if (e.timer == 0) continue;
        ASSERT_GE(e.target.x, centre.x);
        ASSERT_GE(e.target.z, centre.z);
    }
    // Put back along its own direction from the centre, and only when it stood beyond 170
    // before the move (speed 2 outward along x, 20 ticks left).
    const struct {
        alchemy::Vec3 from;
        float speed;
        alchemy::Vec3 to;
    } rows[] = {{{300, 0, 400}, 0, {102, 0, 136}}, {{170, 0, 0}, 2, {172, 0, 0}}, {{170.5f, 0, 0}, 2, {170, 0, 0}}};
    for (const auto& row : rows) {
        // {300, 0, 400} lies 500 out, so 170 / 500 = 0.34 scales it to {102, 0, 136}. From exactly
        // 170 the step to 172 stands; from 170.5 the character ends on 170.
        npc->frame.position = centre + row.from;
        npc->frame.face({1.0f, 0.0f, 0.0f});
        e.target = centre + alchemy::Vec3{400.0f, 0.0f, 0.0f};
        e.timer = 20;
        // With speed and target speed equal, the approach step changes nothing and the move is
        // exactly the row's speed.
        e.speed = e.speedTarget = row.speed;
        game::npcWander(*npc);
        EXPECT_NEAR(npc->frame.position.x, centre.x + row.to.x, 0.01f) << row.from.x;
        EXPECT_NEAR(npc->frame.position.z, centre.z + row.to.z, 0.01f) << row.from.x;
    }
}

// The move: in its last ten ticks speed and target speed lose 5 % a tick; the character turns
// toward the target and steps its speed along its heading, staying level; a standing character
// plays WT01_03A, a moving one MV01_03A.
TEST_F(NpcWander, TheMoveStepsAlongTheHeadingAndSlowsInItsLastTenTicks) {
    enter(12);
    game::NpcExtra& e = game::npcExtra(*npc);
    const alchemy::Vec3 centre{ox + 1600.0f, 0.0f, oz + 1600.0f};
    player->frame.position = {0, 0, 0};
    // Timer 10 still gives the full step of 2 and timer 9 gives 2 x 0.95 = 1.9. The target speed
    // has to shrink too, or the approach of 0.1 would lift 1.9 back to 2. The row that starts at 0
    // has already reached 0.1 when the action is chosen, so it plays the walk.
    const struct {
        int32_t timer;
        float speed, speedTarget, step;
        const char* action;
    } rows[] = {{20, 2, 2, 2, "MV01_03A"},    {10, 2, 2, 2, "MV01_03A"}, {9, 2, 2, 1.9f, "MV01_03A"},
                {20, 0, 2, 0.1f, "MV01_03A"}, {20, 1, 1, 1, "MV01_03A"}, {20, 0, 0, 0, "WT01_03A"}};
    for (const auto& row : rows) {
        npc->frame.position = centre;
        // Already facing the target, so no turn is needed and x can be compared exactly.
        npc->frame.face({0.0f, 0.0f, 1.0f});
        e.target = centre + alchemy::Vec3{0.0f, 0.0f, 100.0f};
        e.timer = row.timer;
        e.speed = row.speed;
        e.speedTarget = row.speedTarget;
        game::npcWander(*npc);
        EXPECT_EQ(e.timer, row.timer - 1);
        EXPECT_EQ(npc->frame.position.x, centre.x) << row.timer;
        EXPECT_EQ(npc->frame.position.y, 0.0f) << row.timer;
        EXPECT_FLOAT_EQ(npc->frame.position.z, centre.z + row.step) << row.timer << " " << row.speed;
        ASSERT_NE(npc->runner.currentName(), nullptr);
        EXPECT_STREQ(npc->runner.currentName(), row.action) << row.timer << " " << row.speed;
    }
}

// A fresh target, timer and speed come from the game random state: five draws about the
// circle (state 90 gives fractions 0.2709, 0.4419, 0.4433, timer 60 + 60, 1 + 3 x 0.3660), four
// in the rectangle (state 231: 0.3256, 0.2311, timer 60 + 60, 1 + 6 x 0.2186).
TEST_F(NpcWander, FreshTargetsTimersAndSpeedsFromTheGameRandomState) {
    enter(12);
    game::NpcExtra& e = game::npcExtra(*npc);
    const alchemy::Vec3 centre{ox + 1600.0f, 0.0f, oz + 1600.0f};
    player->frame.position = {0, 0, 0};
    npc->frame.position = centre;
    e.timer = 0;
    game::gameRandomState() = 90;
    game::npcWander(*npc);
    // The offset is about 53.2 long, which is 120 x 0.4433, and its x and z are in the ratio of
    // 0.4419 to 0.2709.
    EXPECT_NEAR(e.target.x, centre.x + 45.3473f, 0.001f);
    EXPECT_NEAR(e.target.z, centre.z + 27.8034f, 0.001f);
    EXPECT_EQ(e.timer, 119);  // 120, then the move's tick
    EXPECT_FLOAT_EQ(e.speedTarget, 2.0980835f);
    // The final state pins the number of draws; one more or one fewer would end on another value.
    EXPECT_EQ(game::gameRandomState(), 1572132277u);

    game::runState().currentFloor = 40;
    // The mode is picked at set-up, so changing the floor afterwards does not change it and the
    // test sets both.
    e.mode = 2;
    npc->frame.position = {ox + 1300.0f, 0.0f, oz + 1200.0f};
    e.timer = 0;
    game::gameRandomState() = 231;
    game::npcWander(*npc);
    // x is 1200 + 300 x 0.3256 and z is 900 + 600 x 0.2311, the rectangle the next test checks by
    // its bounds.
    EXPECT_NEAR(e.target.x, ox + 1297.6776f, 0.001f);
    EXPECT_NEAR(e.target.z, oz + 1038.6841f, 0.001f);
    EXPECT_EQ(e.timer, 119);
    EXPECT_FLOAT_EQ(e.speedTarget, 2.3117676f);
    EXPECT_EQ(game::gameRandomState(), 939083531u);
}

TEST_F(NpcWander, RectangleModeStandsStillNearThePlayerOnFloor40) {
    enter(40);
    game::NpcExtra& e = game::npcExtra(*npc);
    ASSERT_EQ(e.mode, 2);
    npc->frame.position = {ox + 1300.0f, 0.0f, oz + 1200.0f};
    // At 200 the player is near enough to stop the character at once: the speed drops to 0 without
    // the usual steps of 0.1.
    player->frame.position = npc->frame.position + alchemy::Vec3{200.0f, 0.0f, 0.0f};
    e.speed = 3.0f;
    game::npcWander(*npc);
    EXPECT_EQ(e.speed, 0.0f);
    EXPECT_EQ(e.timer, 0);
    EXPECT_EQ(npc->frame.position.x, ox + 1300.0f);

    player->frame.position = {0, 0, 0};
    game::npcWander(*npc);
    EXPECT_GE(e.target.x, ox + 1200.0f);
    EXPECT_LE(e.target.x, ox + 1500.0f);
    EXPECT_GE(e.target.z, oz + 900.0f);
    EXPECT_LE(e.target.z, oz + 1500.0f);
    EXPECT_GT(e.timer, 0);
    ASSERT_NE(npc->runner.currentName(), nullptr);
    EXPECT_STREQ(npc->runner.currentName(), "MV02_03A");
    // Within 300 it stands (d = 299) and does not start walking; at 300 it goes on.
    game::npcPlayUnlessCurrent(*npc, npc->runner.currentName(), "WT01_03A");
    npc->frame.position = {ox + 1300.0f, 0.0f, oz + 1200.0f};
    for (const auto& [d, stands] : {std::pair{299.0f, true}, std::pair{300.0f, false}}) {
        player->frame.position = npc->frame.position + alchemy::Vec3{d, 0.0f, 0.0f};
        // Walking on takes one tick off the 50, while standing sets the timer to 0, so the two
        // outcomes cannot be confused.
        e.timer = 50;
        game::npcWander(*npc);
        EXPECT_EQ(e.timer, stands ? 0 : 49) << d;
        // The order of the distances matters: WT01_03A already plays and must survive 299, and
        // then the walk at 300 replaces it.
        EXPECT_STREQ(npc->runner.currentName(), stands ? "WT01_03A" : "MV02_03A") << d;
    }
    // The character is kept within x O.x + 1050 .. 1650 and z O.z + 750 .. 1650.
    player->frame.position = {0, 0, 0};
    const struct { float x, z, keptX, keptZ; } rows[] = {{1000, 700, 1050, 750}, {1700, 1700, 1650, 1650}};
    for (const auto& row : rows) {
        npc->frame.position = {ox + row.x, 0.0f, oz + row.z};
        e.timer = 20;
        // At speed 0 the move adds nothing, so any change of position comes from the limits alone.
        e.speed = e.speedTarget = 0.0f;
        game::npcWander(*npc);
        EXPECT_EQ(npc->frame.position.x, ox + row.keptX);
        EXPECT_EQ(npc->frame.position.z, oz + row.keptZ);
    }
    // Outside the room with id 30 the character stops.
    dungeon.rooms[0].id = 31;
    game::npcWander(*npc);
    EXPECT_EQ(e.timer, 0);
}

TEST_F(NpcWander, CircleModeMeetsThePlayerNearTheCentreAtASpeedByDistance) {
    enter(12);
    game::NpcExtra& e = game::npcExtra(*npc);
    const alchemy::Vec3 centre{ox + 1600.0f, 0.0f, oz + 1600.0f};
    // The centre lies on the ground: a player 300 below, 293.43 aside is 419.64 away.
    player->frame.position = centre + alchemy::Vec3{293.43f, -300.0f, 0.0f};
    npc->frame.position = centre;
    e.timer = 50;
    game::npcWander(*npc);
    // Meeting the player sets the timer to 30 whatever was left, and the move takes one off.
    EXPECT_EQ(e.timer, 29);
    EXPECT_FLOAT_EQ(e.target.x, player->frame.position.x);
    player->frame.position = centre + alchemy::Vec3{420.0f, 0.0f, 0.0f};  // 420 exactly: not met
    e.timer = 50;
    game::npcWander(*npc);
    EXPECT_EQ(e.timer, 49);
    const struct { float d, speedTarget; } rows[] = {{249.5f, 0}, {250, 2}, {299, 2}, {300, 3}, {349, 3}, {350, 4}};
    for (const auto& row : rows) {
        player->frame.position = centre;
        // Set again for each row because the move pulls the character back to 170. The 350 row
        // still gives 4, so the distance is measured before that pull.
        npc->frame.position = centre + alchemy::Vec3{row.d, 0.0f, 0.0f};
        game::npcWander(*npc);
        EXPECT_EQ(e.speedTarget, row.speedTarget) << row.d;
    }
    // The turn toward the player is at most speed x 0.5 + 1.5 degrees, scaled by the angle:
    // at speed 2 a quarter turn away gives 1.25 degrees.
    npc->frame.position = centre + alchemy::Vec3{-100.0f, 0.0f, 0.0f};
    npc->frame.face({0.0f, 0.0f, 1.0f});
    // The player is only 100 away, so this tick also slows the character to 1.9. That speed would
    // turn it 1.225 degrees, a sine of 0.0214 against 0.0218, which is outside the tolerance; the
    // turn therefore uses the speed from before the approach.
    e.speed = 2.0f;
    game::npcWander(*npc);
    EXPECT_NEAR(std::fabs(npc->frame.forward.x), std::sin(1.25f * std::numbers::pi_v<float> / 180.0f), 0.0003f);
    // Only a floor cell lets the character wander.
    cellWord = 0x2000;
    e.speed = 3.0f;
    e.timer = 50;
    game::npcWander(*npc);
    EXPECT_EQ(e.timer, 0);
    EXPECT_EQ(e.speed, 0.0f);
    // Nor a floor cell of a room beyond the floor's count (room 1 of 1), nor a floor without a dungeon.
    dungeon.rooms[1].id = 30;
    // Room 1 has the right id, so the room count is the one thing that can reject this cell.
    cellWord = 0x1001;
    e.timer = 50;
    game::npcWander(*npc);
    EXPECT_EQ(e.timer, 0);
    // Back on a valid cell, so that the missing dungeon alone has to stop the character.
    cellWord = 0x1000;
    game::setCurrentDungeon(nullptr);
    e.timer = 50;
    game::npcWander(*npc);
    EXPECT_EQ(e.timer, 0);
}

TEST_F(NpcWander, OnFloor214ThePlayerIsMetOnlyInsideTheBoxAndWithin600) {
    enter(214);
    game::NpcExtra& e = game::npcExtra(*npc);
    ASSERT_EQ(e.mode, 2);
    // All limits are exclusive: x from 900 to 1800 and z from 600 to 1800 inside the room, and a
    // distance under 600. The last pair tests the distance: from z 1600 the player at 1000 is 600
    // away and not met, while at 1001 it is 599 away and met.
    const struct {
        float nz, px, pz;
        bool meets;
    } rows[] = {
        {1200, 1300, 1000, true}, {1200, 900, 1200, false},  {1200, 901, 1200, true},  {1200, 1800, 1200, false},
        {1200, 1799, 1200, true}, {900, 1300, 600, false},   {900, 1300, 601, true},   {1500, 1300, 1800, false},
        {1500, 1300, 1799, true}, {1600, 1300, 1000, false}, {1600, 1300, 1001, true},
    };
    for (const auto& row : rows) {
        npc->frame.position = {ox + 1300.0f, 0.0f, oz + row.nz};
        player->frame.position = {ox + row.px, 0.0f, oz + row.pz};
        e.timer = 50;
        // Cleared so that a row without a meeting can show that the target was left alone.
        e.target = {0, 0, 0};
        game::npcWander(*npc);
        EXPECT_EQ(e.timer, row.meets ? 29 : 49) << row.px << " " << row.pz;
        EXPECT_EQ(e.target.x, row.meets ? ox + row.px : 0.0f) << row.px << " " << row.pz;
    }
    // The speed to meet the player at: 0 within 150, 2 within 200, 3 within 400, else 4.
    const struct { float d, speedTarget; } speeds[] = {{149, 0}, {150, 2}, {199, 2}, {200, 3}, {399, 3}, {400, 4}};
    for (const auto& row : speeds) {
        player->frame.position = {ox + 1300.0f, 0.0f, oz + 1200.0f};
        // The player stays put inside the box and the character is moved, so only the distance
        // changes between rows.
        npc->frame.position = player->frame.position - alchemy::Vec3{row.d, 0.0f, 0.0f};
        e.timer = 50;
        game::npcWander(*npc);
        EXPECT_EQ(e.speedTarget, row.speedTarget) << row.d;
    }
}

}  // namespace
}  // namespace zimbrel::test
