// The state overrides after each tick and the restore-state files: they act
// only while the game scene is active, the tick-bound ones only at their tick,
// and a restore-state file applies once, reporting every line it could not.
#include "host/dev_tick_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/floor/free_camera.h"
#include "game/hud/game_ui.h"
#include "game/shell/frame_state.h"
#include "host/dev_restore_state.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

bool sceneActive = false;

class DevActions : public testing::Test {
protected:
    void SetUp() override {
        game::gameSessionReset();
        restoreStateReset();
        sceneActive = true;
        cursorServices().gameSceneActive = [] { return sceneActive; };
        player = game::characterList().spawnNamed("C00A", true);
        ASSERT_NE(player, nullptr);
        game::characterList().player = player;
        player->status.maxHp = 200;
        player->status.hp = 150;
    }
    void TearDown() override {
        cursorServices() = defaultCursorServices();
        restoreStateReset();
        game::gameSessionReset();
    }
    void tick(MainOptions& o, uint64_t n) {
        game::FrameState::instance().tickCounter = n;
        devActionsAfterTick(o);
    }
    game::Chr* player = nullptr;
};

TEST_F(DevActions, TickBoundOverridesFireOnlyAtTheirTickWhileTheSceneIsActive) {
    MainOptions o;
    o.warpTick = 5;
    o.warpX = 10;
    o.warpY = 20;
    o.warpZ = 30;
    o.killTick = 8;
    sceneActive = false;
    tick(o, 5);  // loading: the warp at 5 never fires
    sceneActive = true;
    tick(o, 6);
    EXPECT_EQ(player->frame.position.x, 0);
    EXPECT_EQ(o.warpTick, 5);
    tick(o, 7);
    EXPECT_EQ(player->status.hp, 150);
    tick(o, 8);
    EXPECT_EQ(player->status.hp, 0);
    EXPECT_EQ(o.killTick, -1);
}

TEST_F(DevActions, HpMaxOnceAndKeepHpEveryTick) {
    MainOptions o;
    o.hpMax = 999;
    o.keepHp = true;
    tick(o, 1);
    EXPECT_EQ(player->status.maxHp, 999);
    EXPECT_EQ(player->status.hp, 999);
    EXPECT_EQ(o.hpMax, -1);
    EXPECT_NE(player->status.statusBits & game::StatusBlock::kInvulnerable, 0u);
    player->status.hp = 3;
    tick(o, 2);
    EXPECT_EQ(player->status.hp, 999);
}

TEST_F(DevActions, EveryRefusedGiveIsReported) {
    MainOptions o;
    o.gives = {0x31306473, 0x31305858};  // "sd01" (not 0-9 and A-Z), "XX01" (no such category)
    testing::internal::CaptureStderr();
    tick(o, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = log.find("--give: item refused"); at != std::string::npos; at = log.find("--give:", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << log;
    EXPECT_TRUE(o.gives.empty());
}

TEST(RestoreStateParse, CommentsBlanksAndTheLastFloorLine) {
    const RestoreStateFile file =
        restoreStateParse("# a comment\r\n\n   \t\nfloor 5\n  hp full   # refill\r\nfloor 7\t\nexp 12 34\n");
    EXPECT_EQ(file.wantedFloor, 7);
    const std::vector<std::string> lines = {"floor 5", "hp full", "floor 7", "exp 12 34"};
    EXPECT_EQ(file.lines, lines);
}

// The file waits for 30 ticks with the player alive on its floor, then applies
// every line, marks the ones it could not apply, and sums up the bag.
TEST_F(DevActions, ARestoreStateFileAppliesOnItsFloorAfterThirtyTicks) {
    test::TempDir dir;
    test::writeFile(dir / "state.txt",
                    "floor 5\nhp full\nvt full\nexp 777\ngive SD01 3\ngive SD01 5\ngive SD01 7\nremove SD01\n"
                    "count SD01 9\nremove XX01\ncount SD01\ncount XX01 2\nhp half\nexp\nwarp me\n"
                    "start hole-walkway\n");
    player->status.maxVt = 40;
    MainOptions o;
    o.restoreStatePath = (dir / "state.txt").string();
    game::floorInfo().floor = 4;
    for (int t = 1; t <= 40; ++t) tick(o, t);
    EXPECT_TRUE(o.restoreStatePath.has_value()) << "another floor: it waits";
    game::floorInfo().floor = 5;
    for (int t = 41; t < 70; ++t) tick(o, t);
    EXPECT_EQ(player->status.hp, 150);
    testing::internal::CaptureStderr();
    tick(o, 70);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(o.restoreStatePath.has_value());
    EXPECT_EQ(player->status.hp, 200);
    EXPECT_EQ(player->status.vt, 40);
    EXPECT_EQ(player->status.experience, 777);
    // The first of three is removed; the count goes to the first left; a give's number to the last given.
    for (const char* line : {"--restore-state: floor 5\n", "--restore-state: hp full\n", "--restore-state: exp 777\n",
                             "--restore-state: give SD01 3\n", "--restore-state: remove SD01\n",
                             "--restore-state: count SD01 9\n", "--restore-state: remove XX01  (FAILED)\n",
                             "--restore-state: count SD01  (FAILED)\n", "--restore-state: count XX01 2  (FAILED)\n",
                             "--restore-state: hp half  (FAILED)\n", "--restore-state: exp  (FAILED)\n",
                             "--restore-state: warp me  (FAILED)\n", "--restore-state: start hole-walkway  (FAILED)\n",
                             "--restore-state: inventory SD01x9 SD01x7, HP 200/200, VT 40/40, level 0, exp 777\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// Floor 0 is a floor like any other: a file that names it waits for it.
TEST_F(DevActions, ARestoreStateFileForFloorZeroWaitsForFloorZero) {
    test::TempDir dir;
    test::writeFile(dir / "state.txt", "floor 0\nexp 55\n");
    MainOptions o;
    o.restoreStatePath = (dir / "state.txt").string();
    game::floorInfo().floor = 3;
    for (int t = 1; t <= 40; ++t) tick(o, t);
    EXPECT_TRUE(o.restoreStatePath.has_value()) << "another floor: it waits";
    game::floorInfo().floor = 0;
    testing::internal::CaptureStderr();
    for (int t = 41; t <= 70; ++t) tick(o, t);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(o.restoreStatePath.has_value());
    EXPECT_EQ(player->status.experience, 55);
}

// The hole-walkway start puts the player into the floor's first room of that kind and turns the free camera.
TEST_F(DevActions, StartHoleWalkwayEntersTheFirstRoomOfItsKind) {
    test::TempDir dir;
    data::AssetRoot assets(dir.path());
    uint32_t random = 1;
    game::Dungeon floor(assets, &random);
    floor.roomCount = 3;
    floor.rooms[0].id = 0x10;
    floor.rooms[1].id = 0x20;
    floor.rooms[1].column = 2;
    floor.rooms[1].row = 1;
    floor.rooms[2].id = 0x20;
    game::freeCameraState().yaw = 1.5f;
    player->frame.position = {0.0f, 44.0f, 0.0f};
    game::setCurrentDungeon(&floor);
    EXPECT_TRUE(restoreStateApplyLine("start hole-walkway"));
    game::setCurrentDungeon(nullptr);
    EXPECT_EQ(player->frame.position.x, 2.0f * 1600 + 100 + 1200);
    EXPECT_EQ(player->frame.position.y, 44.0f);
    EXPECT_EQ(player->frame.position.z, 1.0f * 1600 + 100 + 1800);
    EXPECT_EQ(game::freeCameraState().yaw, 0.0f);
    floor.rooms[1].id = floor.rooms[2].id = 0x10;
    game::setCurrentDungeon(&floor);
    EXPECT_FALSE(restoreStateApplyLine("start hole-walkway")) << "no room of that kind";
    game::setCurrentDungeon(nullptr);
}

// The options refuse what is no regular file; should one stand at the path by the
// time the file is read, it is reported once, never waited on nor read without end.
TEST_F(DevActions, AnUnreadableRestoreStateFileIsReportedOnce) {
    test::TempDir dir;
    ZIMBREL_SKIP_WITHOUT_FIFOS();
    ASSERT_TRUE(test::makeFifo(dir / "pipe"));
    test::writeFile(dir / "big", std::string(70000, '#'));
    const std::pair<std::string, std::string> cases[] = {
        {"no/such/state.txt", "No such file or directory"},
        {(dir / "pipe").string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.path().string(), "is a folder"},
        {(dir / "big").string(), "longer than 65536 bytes"},
    };
    for (const auto& [path, reason] : cases) {
        restoreStateReset();
        MainOptions o;
        o.restoreStatePath = path;
        testing::internal::CaptureStderr();
        tick(o, 1);
        tick(o, 2);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "--restore-state: cannot open " + path + ": " + reason + "\n");
        EXPECT_FALSE(o.restoreStatePath.has_value());
    }
}

// The lines are outside text: control bytes reach the log escaped, so no line can
// forge another or reach the terminal as a command.
TEST_F(DevActions, RestoreStateLinesReachTheLogEscaped) {
    test::TempDir dir;
    static const char kText[] = "give \x01\x1b[2J\nhp full\r\n\x7f\n[    0.000] forged\x00\n";
    test::writeFile(dir / "state.txt", std::string(kText, sizeof kText - 1));
    MainOptions o;
    o.restoreStatePath = (dir / "state.txt").string();
    for (int t = 1; t < 30; ++t) tick(o, t);
    testing::internal::CaptureStderr();
    tick(o, 30);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(o.restoreStatePath.has_value());
    EXPECT_NE(log.find("--restore-state: give \\x01\\x1b[2J  (FAILED)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--restore-state: hp full\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--restore-state: \\x7f  (FAILED)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--restore-state: [    0.000] forged\\x00  (FAILED)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
}

}  // namespace
}  // namespace zimbrel
