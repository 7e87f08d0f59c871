// Every floor load is a new floor for what the game keeps per floor, also when
// the next floor's Dungeon and map scene are made at the addresses the last ones
// were freed from: three floors entered in a row through the game scene, the
// orbit camera's triangle grid following each. The rooms' models need a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "game/floor/free_camera.h"
#include "game/shell/scene_manager.h"
#include "game/world/game_view.h"
#include "game_world_rig.h"
#include "view_test_support.h"

namespace zimbrel::game {
namespace {

using FloorIdentity = test::ViewWindowTest;

struct RoomFloor {
    int32_t number;
    uint8_t map;  // the room model's folder
    float wallZ;  // where the room's wall stands: each floor's triangles differ
};

TEST_F(FloorIdentity, TheOrbitCamerasGridFollowsThreeFloorsInARow) {
    test::GameWorldRig rig;
    rig.writeParams({{"C00A"}});
    const RoomFloor floors[] = {{105, 7, 300.0f}, {106, 8, 500.0f}, {107, 9, 700.0f}};
    for (const RoomFloor& f : floors) {
        test::FloorFilesDesc files = test::oneRoomFloor(f.number, {test::rdtSpawn("PLAY", 300, 0, 300)});
        files.table.mapNumber = f.map;
        rig.writeFloor(files);
        char model[32];
        std::snprintf(model, sizeof model, "DATA/MAP/M%02u/MR%02u_01.IGB", unsigned{f.map}, unsigned{f.map});
        test::writeWall(rig.dir.path(), model, {.z = f.wallZ, .half = 400.0f});
    }
    gameViewSetSettings([] {
        GameViewSettings settings;
        settings.freeCameraEnabled = true;
        return settings;
    });

    std::vector<float> previous;
    for (uint32_t load = 1; load <= 3; ++load) {
        const RoomFloor& f = floors[load - 1];
        if (load == 1)
            rig.enterNewGame(f.number);
        else
            rig.changeFloor(f.number);
        const GameRuntime& rt = gameRuntime();
        ASSERT_EQ(rt.currentFloor, f.number);
        ASSERT_EQ(rt.floorLoaded, 1) << f.number;
        EXPECT_EQ(rt.floorGeneration, load);
        EXPECT_FALSE(cameraGrid().built) << f.number << ": the last floor's grid goes with the load";

        for (int i = 0; i < 16; ++i) rig.tick();  // the fade from black
        ASSERT_TRUE(gameRender3D(64, 64, 1.0f)) << f.number;
        ASSERT_TRUE(cameraGrid().built) << f.number << ": the orbit camera's frame builds it";
        EXPECT_EQ(cameraGrid().floorGeneration, rt.floorGeneration);
        const std::vector<float> drawn = cameraGrid().triangles;
        ASSERT_FALSE(drawn.empty()) << f.number;
        EXPECT_NE(drawn, previous) << f.number;
        cameraGridBuild(rt.mapScene.get(), rt.floorGeneration);
        EXPECT_EQ(drawn, cameraGrid().triangles) << f.number << ": the grid holds this floor's map";
        previous = drawn;
    }

    SceneManager::instance().request(sceneIdPack("Title..."));
    rig.tick();
    EXPECT_FALSE(cameraGrid().built) << "leaving the game empties it";
}

}  // namespace
}  // namespace zimbrel::game
