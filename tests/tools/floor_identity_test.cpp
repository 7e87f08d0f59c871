// Three floor loads in a row through the game scene, the last one the same
// floor entered again (its Dungeon usually made where the last one lay): the
// boss tools' floor ticks, the trace's map dump and the autoplay bot's grid
// follow each load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/game_world_rig.h"
#include "tools/autoplay.h"
#include "tools/autoplay_nav.h"
#include "tools/boss_dev.h"
#include "tools/dev_tools.h"
#include "tools/dev_tools_state.h"
#include "tools_test_support.h"

namespace zimbrel::test {
namespace {

int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

struct ToolsReset {
    ToolsReset() {
        tools::devToolsReset();
        tools::autoplayReset();
    }
    ~ToolsReset() {
        tools::devToolsReset();
        tools::autoplayReset();
    }
};

TEST(ToolsFloorIdentity, FloorTicksMapDumpAndNavGridFollowEveryFloorLoad) {
    GameWorldRig rig;
    ToolsReset reset;
    rig.writeParams({{"C00A"}});
    for (int32_t floor : {105, 106}) rig.writeFloor(oneRoomFloor(floor, {rdtSpawn("PLAY", 300, 0, 300)}));
    std::vector<std::string> args = {"zimbrel", "--boss-log", "1000", "--trace-pos", "1000", "x"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    tools::devToolsParseArgs(static_cast<int>(argv.size()), argv.data());  // the boss options too

    const int32_t floors[] = {105, 106, 106};
    for (uint32_t load = 1; load <= 3; ++load) {
        const int32_t floor = floors[load - 1];
        if (load == 1)
            rig.enterNewGame(floor);
        else
            rig.changeFloor(floor);
        const game::GameRuntime& rt = game::gameRuntime();
        ASSERT_EQ(rt.currentFloor, floor);
        ASSERT_EQ(rt.floorGeneration, load);

        LogCapture log;
        for (int i = 0; i < 2; ++i) {
            tools::bossDevTick();
            tools::devMapDumpTick();
        }
        EXPECT_EQ(countStarting(log.lines(), "trace map cells "), 1) << "load " << load;
        EXPECT_EQ(tools::bossDevState().t, 2u) << "load " << load << ": the floor's ticks count from 1";

        float nextX = 0, nextZ = 0;
        int32_t length = 0;
        tools::navFindPath(300, 300, 500, 300, nextX, nextZ, length);
        EXPECT_EQ(tools::navGrid().floorGeneration, load);
        EXPECT_GT(tools::navGrid().width, 0) << "load " << load;
    }
}

}  // namespace
}  // namespace zimbrel::test
