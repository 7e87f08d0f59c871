// The synthetic game installation that the program runs use: every file passes
// the reader the program uses for it, the floor builds with its enemy, exit and
// player start, and the characters load their models and actions.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <set>

#include "data/asset_paths.h"
#include "data/prm.h"
#include "data/string_table.h"
#include "fixtures/synthetic_install.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/chr/chr_tag.h"
#include "game/combat/chr_act_load.h"
#include "game/floor/dungeon.h"
#include "host/data_install.h"
#include "host/scripted_input.h"
#include "platform/file_status.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace fs = std::filesystem;

// Each test writes its own install into its own temporary directory before it runs. The reset in
// TearDown is there because the tests work on the shared game session and its character list.
class SyntheticInstall : public testing::Test {
protected:
    void SetUp() override { test::writeSyntheticInstall(dir_.path()); }
    void TearDown() override { game::gameSessionReset(); }
    fs::path assets() const { return dir_ / "assets"; }
    test::TempDir dir_;
};

TEST_F(SyntheticInstall, CountsAsInstalledWithItsStringTable) {
    const InstallState state = gameDataPresentIn(dir_.path());
    EXPECT_TRUE(state.dataPresent);
    EXPECT_TRUE(state.discPresent);
    data::StringTable strings;
    ASSERT_TRUE(strings.loadFile(dir_ / "disc/SLUS_483.05"));
    EXPECT_STREQ(strings.get(1, false), "New Game");
}

TEST_F(SyntheticInstall, TheFloorBuildsWithItsEnemyExitAndPlayerStart) {
    data::AssetRoot root(assets());
    uint32_t random = 1;
    game::Dungeon dungeon(root, &random);
    std::set<unsigned> flags;
    dungeon.flagTest = [&](unsigned f) { return flags.count(f) != 0; };
    dungeon.flagSet = [&](unsigned f) { flags.insert(f); };
    // The spawn hook hands out the address of the stored code as the entity, and the code hook
    // reads it back through that pointer. A deque keeps the addresses of its elements when it
    // grows at the end; a vector could move them and leave the dungeon with dangling entities.
    std::deque<unsigned> spawned;
    int playerStarts = 0;
    std::array<float, 3> start{};
    game::EntityHooks& hooks = dungeon.entityHooks;
    hooks.spawn = [&](unsigned code) -> void* { return &spawned.emplace_back(code); };
    hooks.setPosition = [](void*, const float*) {};
    hooks.resetFacing = [](void*) {};
    hooks.rotate = [](void*, float) {};
    hooks.turn = [](void*, float) {};
    hooks.code = [](void* e) { return *static_cast<unsigned*>(e); };
    // Only a valid start raises the count, so the later check for 1 also fails if the floor
    // reports a start that it did not find.
    hooks.placePlayer = [&](const game::PlayerStart& at) {
        playerStarts += at.valid ? 1 : 0;
        start = at.position;
    };
    dungeon.itemPick = [](int, unsigned) { return 0u; };

    std::string error;
    dungeon.floor = 101;
    ASSERT_TRUE(dungeon.load(101, 100, &error)) << error;
    dungeon.layOut();
    ASSERT_TRUE(dungeon.loadCollision(&error)) << error;
    for (int32_t i = 0; i < dungeon.roomCount; ++i) {
        // An assertion rather than an expectation, because the next line dereferences the
        // optional.
        ASSERT_TRUE(dungeon.rooms[i].collision.has_value()) << i;
        EXPECT_EQ(dungeon.rooms[i].collision->faceCount, 2u);
    }
    dungeon.build();
    // This also backs up the loop above, which would pass without checking anything if the floor
    // had no rooms.
    EXPECT_EQ(dungeon.roomCount, 2);
    EXPECT_EQ(playerStarts, 1);
    EXPECT_EQ(std::count(spawned.begin(), spawned.end(), game::chrTagFromText(test::kSyntheticEnemyTag)), 1);
    const bool exitPlaced =
        std::any_of(dungeon.placements.begin(), dungeon.placements.end(),
                    [](const game::Placement& p) { return p.kind == game::PlacementKind::Trigger; });
    // The search for the exit below dereferences its result without comparing it with the end, so
    // a trigger has to exist here.
    ASSERT_TRUE(exitPlaced);

    // The exit can be walked to: the plan steps from cell to neighbouring cell
    // from the player's start to the exit.
    testing::internal::CaptureStderr();  // the cell map
    // The walk is planned on the ground, so the height at index 1 is left out.
    float x = start[0], z = start[2];
    const game::Placement& exit =
        *std::find_if(dungeon.placements.rbegin(), dungeon.placements.rend(),
                      [](const game::Placement& p) { return p.kind == game::PlacementKind::Trigger; });
    int steps = 0;
    // Arrival is tested by exact equality, so the last waypoint has to be the exit's own position
    // and not merely a point near it. The limit of 200 steps ends a plan that circles or stands
    // still.
    for (; steps < 200 && !(x == exit.position[0] && z == exit.position[2]); ++steps) {
        // A cell is 200 units wide. From x 450 to x 650 at the same z, the column goes from 2 to 3
        // and the step counts as 1; a diagonal step changes row and column, counts as 2 and fails.
        const int column = static_cast<int>(x) / 200, row = static_cast<int>(z) / 200;
        ASSERT_TRUE(walkExitWaypointOn(dungeon, x, z));
        const int moved = std::abs(static_cast<int>(x) / 200 - column) + std::abs(static_cast<int>(z) / 200 - row);
        EXPECT_LE(moved, 1) << "step " << steps << " jumps to (" << x << ", " << z << ")";
    }
    testing::internal::GetCapturedStderr();
    EXPECT_LT(steps, 200);
    // One step would mean that the start lies right beside the exit, and the walk would prove
    // little about the route.
    EXPECT_GT(steps, 1);
    scriptedInputReset();
}

TEST_F(SyntheticInstall, ThePlayerAndTheEnemyLoadTheirModelsAndActions) {
    game::gameSessionReset();
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(assets() / data::prmCharPath(false));
    ASSERT_TRUE(bytes);
    std::string error;
    std::optional<data::PrmCharTable> table = data::readPrmChar(data::DataSpan(*bytes), &error);
    ASSERT_TRUE(table) << error;
    game::CharacterList& list = game::characterList();
    list.prmChar = &*table;
    list.dataRoot = assets();

    game::Chr* player = list.spawnNamed(test::kSyntheticPlayerTag, true);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->kind, game::Chr::Player);
    // The model has to be there before the setup is finished and its parts are counted, so a
    // failed load ends the test here.
    ASSERT_TRUE(game::chrLoadModel(*player));
    game::chrFinishSetup(*player);
    EXPECT_EQ(player->model.parts.size(), 4u);  // main, body, hair, head
    // Clip index 0 is a hit as well; just a negative result fails.
    EXPECT_GE(player->model.anim.findClip("M069"), 0);
    EXPECT_TRUE(game::chrLoadAct(*player));
    EXPECT_TRUE(player->runner.hasAction("WALK"));

    game::Chr* enemy = list.spawnNamed(test::kSyntheticEnemyTag, true);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->kind, game::Chr::Enemy);
    EXPECT_TRUE(game::chrLoadModel(*enemy));
    EXPECT_TRUE(game::chrLoadAct(*enemy));
    // The shared list points at a table that is local to this test. TearDown runs after the table
    // is gone, so the pointer is cleared here.
    list.prmChar = nullptr;
}

}  // namespace
}  // namespace zimbrel
