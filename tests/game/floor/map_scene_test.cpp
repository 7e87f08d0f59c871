// The floor map scene built from a Dungeon: model sharing, missing files,
// placements of rooms, connector pieces and extra room models, collision sets.
// Scene builds upload meshes, so these run with a hidden GL window.
#include "game/floor/map_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alchemy/igb_scene.h"
#include "alchemy/scene_render.h"
#include "data/cls_file.h"
#include "dungeon_harness.h"
#include "fixtures/scene_build_fixture.h"
#include "floor_wall.h"
#include "game/render/post/post_pixels.h"
#include "game/shell/four_cc.h"
#include "test_process.h"

namespace zimbrel::game {
namespace {

using test::DungeonHarness;

class FloorMapSceneTest : public test::SceneBuildTest {
protected:
    void SetUp() override {
        test::SceneBuildTest::SetUp();
        test::writeWall(h.dir.path(), "DATA/MAP/M00/ROOM.IGB");
        test::writeWall(h.dir.path(), "DATA/MAP/M00/PIECE.IGB", {.z = 10.0f, .half = 50.0f});
        test::writeWall(h.dir.path(), "DATA/MAP/M00/EXTRA.IGB", {.z = 20.0f, .half = 30.0f});
        test::writeAssetFile(h.dir.path(), "DATA/MAP/M00/BROKEN.IGB", {1, 2, 3});
        map.buildCollisionSet = [this](const data::ClsFile&) {
            ++setsBuilt;
            return std::shared_ptr<CollisionMesh>(reinterpret_cast<CollisionMesh*>(new int(setsBuilt)),
                                                  [](CollisionMesh* p) { delete reinterpret_cast<int*>(p); });
        };
    }
    void addPiece(uint8_t piece, float yaw, std::array<float, 3> position, std::string path) {
        PieceInstance p;
        p.piece = piece;
        p.yaw = yaw;
        p.position = position;
        p.modelPath = std::move(path);
        h.dungeon.pieceInstances.push_back(p);
    }

    DungeonHarness h{5};
    FloorMapScene map;
    int setsBuilt = 0;
};

TEST_F(FloorMapSceneTest, RoomsPiecesAndExtraModelsWithSharedModelsAndMissingFiles) {
    DungeonRoom& a = h.addRoom(1, 1, 1, 0, 0);
    a.modelPath = "DATA/MAP/M00/ROOM.IGB";
    a.collision = data::ClsFile{};
    DungeonRoom& b = h.addRoom(2, 1, 1, 1, 2);
    b.modelPath = "DATA/MAP/M00/ROOM.IGB";
    b.collision = data::ClsFile{};
    h.addRoom(3, 1, 1, 2, 0).modelPath = "DATA/MAP/M00/GONE.IGB";
    h.addRoom(4, 1, 1, 3, 0).modelPath = "DATA/MAP/M00/GONE.IGB";
    h.addRoom(5, 1, 1, 4, 0).modelPath = "DATA/MAP/M00/BROKEN.IGB";
    DungeonRoom& unplaced = h.addRoom(6, 1, 1, 5, 0);
    unplaced.modelPath = "DATA/MAP/M00/ROOM.IGB";
    unplaced.state = 0;
    h.dungeon.pieceSlots[3].collision = data::ClsFile{};
    addPiece(3, 3.14159265f / 2.0f, {100, 5, 200}, "DATA/MAP/M00/PIECE.IGB");
    addPiece(3, 0.0f, {300, 0, 200}, "DATA/MAP/M00/PIECE.IGB");
    addPiece(19, 0.0f, {500, 0, 200}, "DATA/MAP/M00/PIECE.IGB");  // drawn, no collision
    h.dungeon.recordPlacement(PlacementKind::RoomModel, fourCc("J024"), std::array<float, 3>{7, 8, 9}.data(), 0.0f, -1,
                              "DATA/MAP/M00/EXTRA.IGB");
    h.dungeon.recordPlacement(PlacementKind::RoomModel, fourCc("J001"), std::array<float, 3>{1, 1, 1}.data(), 0.0f, -1,
                              "");

    ASSERT_TRUE(map.build(h.dungeon, h.assets, true));
    ASSERT_EQ(map.drawList.size(), 6u);
    EXPECT_EQ(map.drawList[0].scene, map.drawList[1].scene);
    EXPECT_FLOAT_EQ(map.drawList[1].world[12], 1700.0f);
    EXPECT_FLOAT_EQ(map.drawList[1].world[13], 0.0f);  // rooms stand at height 0
    EXPECT_FLOAT_EQ(map.drawList[1].world[14], 3300.0f);
    // The piece turned a quarter: its x axis becomes (cos, 0, -sin) = (0, 0, -1).
    // Rows (cos, 0, -sin, 0), (0, 1, 0, 0), (sin, 0, cos, 0), then the position and 1.
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 5, 200, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(map.drawList[2].world[i], turned[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(map.drawList[5].world[12], 7.0f);
    EXPECT_EQ(map.models.size(), 5u);  // room, gone, broken, piece, extra

    ASSERT_EQ(map.fileFaults.size(), 4u);
    EXPECT_EQ(map.fileFaults[0], "missing DATA/MAP/M00/M00_TEX.IGB");
    EXPECT_EQ(map.fileFaults[1], "missing DATA/MAP/M00/GONE.IGB");  // listed once for two rooms
    EXPECT_EQ(map.fileFaults[2].rfind("DATA/MAP/M00/BROKEN.IGB: ", 0), 0u) << map.fileFaults[2];
    EXPECT_EQ(map.fileFaults[3], "missing DATA/MAP/M54/M54_TEX.IGB");

    // Two room sets and one set for piece 3, placed twice.
    EXPECT_EQ(setsBuilt, 3);
    ASSERT_EQ(map.placements.size(), 4u);
    EXPECT_FLOAT_EQ(map.placements[1].x, 1700.0f);
    EXPECT_EQ(map.placements[1].y, 0.0f);
    EXPECT_FLOAT_EQ(map.placements[1].z, 3300.0f);
    EXPECT_EQ(map.placements[1].piece, 0);
    EXPECT_EQ(map.placements[2].set, map.placements[3].set);
    EXPECT_EQ(map.placements[3].piece, 1);
    EXPECT_FLOAT_EQ(map.placements[3].x, 300.0f);

    // A second build reuses the cache: no second attempt at the missing model.
    map.build(h.dungeon, h.assets, true);
    EXPECT_EQ(map.fileFaults, std::vector<std::string>{"missing DATA/MAP/M00/M00_TEX.IGB"});  // packs tried stay
    EXPECT_EQ(map.drawList.size(), 6u);

    // The renderer's scene index names the entry being drawn, and -1 after the last.
    alchemy::SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    renderer.sceneIndex = 5;
    map.draw(renderer, 0);
    EXPECT_EQ(renderer.sceneIndex, -1);
}

// Pass 0 draws every entry's opaque meshes, pass 1 their blended ones, any
// other pass all of them: an opaque red half on the left, a blended green one on
// the right.
TEST_F(FloorMapSceneTest, PassZeroDrawsOpaqueMeshesPassOneBlendedOnesOtherPassesAll) {
    test::IgbBuilder opaque;
    test::igbSceneInfo(
        opaque,
        test::igbNode(opaque, "igGroup", "root",
                      {test::quadGeometry(opaque, {.color = {128, 0, 0, 128}}, {test::unlitAttribute(opaque)})}));
    test::IgbBuilder blended;
    const std::vector<int> blending{
        test::unlitAttribute(blended), blended.object("igBlendStateAttr", {{"_enabled", test::igbBool(true)}}),
        blended.object("igBlendFunctionAttr", {{"_src", test::igbEnum(4)}, {"_dst", test::igbEnum(5)}})};
    test::igbSceneInfo(blended, test::igbNode(blended, "igGroup", "root",
                                              {test::quadGeometry(blended, {.color = {0, 128, 0, 128}}, blending)}));
    test::BuiltScene left = build(opaque);
    test::BuiltScene right = build(blended);
    alchemy::Mat4 leftHalf = alchemy::kMat4Identity;
    leftHalf[0] = 0.5f;
    leftHalf[12] = -0.5f;
    alchemy::Mat4 rightHalf = leftHalf;
    rightHalf[12] = 0.5f;
    map.drawList.push_back({left.scene.get(), leftHalf, {}});
    map.drawList.push_back({right.scene.get(), rightHalf, {}});

    alchemy::SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    test::post::Frame frame(64, 64);
    auto drawPass = [&](int pass) {
        frame.clear(test::post::Rgba{0, 0, 0, 255});
        renderer.beginFrame(alchemy::kMat4Identity, test::depthProjection());
        map.draw(renderer, pass);
        renderer.endFrame();
        const test::post::Pixels px = frame.pixels();
        return std::pair{px.atTop(16, 32), px.atTop(48, 32)};
    };
    const struct {
        int pass;
        bool left, right;  // drawn
    } rows[] = {{0, true, false}, {1, false, true}, {-1, true, true}, {2, true, true}};
    for (const auto& row : rows) {
        const auto [l, r] = drawPass(row.pass);
        EXPECT_EQ(l.r > 100, row.left) << "pass " << row.pass << " " << test::post::describe(l);
        EXPECT_EQ(r.g > 40, row.right) << "pass " << row.pass << " " << test::post::describe(r);
        EXPECT_EQ(l.g + l.b + r.r + r.b, 0) << "pass " << row.pass;
    }
    rlUnloadShaderProgram(renderer.program());
}

// A model or texture file that cannot be loaded is named with why: missing, a folder in
// its place (the floor's pack's place too), or what its reader found wrong.
TEST_F(FloorMapSceneTest, AFileThatCannotBeLoadedIsNamedWithWhy) {
    const std::string model = "DATA/MAP/M00/MR00_01.IGB";
    const std::string textures = "DATA/MAP/M00/M00_TEX.IGB";
    struct Row {
        const char* name;
        const char* under;                 // where the damage lies below the assets folder: "" or the pack's folder
        std::optional<test::Bytes> bytes;  // none: a folder in the file's place
        std::string why;                   // empty: missing; else what the line says after the path
    };
    const std::vector<Row> rows = {
        {"missing", nullptr, std::nullopt, ""},
        {"a folder", "", std::nullopt, "is a folder"},
        {"a folder in the pack", "PACKS/F005/", std::nullopt, "is a folder"},
        {"damaged", "", test::Bytes{1, 2, 3}, "file too small"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DungeonHarness dungeon{5};
        dungeon.assets.pack = "F005";
        dungeon.addRoom(1, 1, 1).modelPath = model;
        for (const std::string& path : {model, textures}) {
            if (row.under == nullptr) continue;
            if (row.bytes) {
                test::writeAssetFile(dungeon.dir.path() / row.under, path, *row.bytes);
            } else {
                std::filesystem::create_directories(dungeon.dir.path() / row.under / path);
            }
        }
        FloorMapScene scene;
        scene.build(dungeon.dungeon, dungeon.assets, true);
        EXPECT_TRUE(scene.drawList.empty());
        ASSERT_EQ(scene.fileFaults.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const std::string& path = i == 0 ? textures : model;
            EXPECT_EQ(scene.fileFaults[i], row.why.empty() ? "missing " + path : path + ": " + row.why);
        }
    }
}

TEST_F(FloorMapSceneTest, FixedFloorDrawsRoomsAtTheOriginWithRoomZeroCollisionOnly) {
    h.dungeon.floor = 99;
    for (int i = 0; i < 2; ++i) {
        DungeonRoom& room = h.addRoom(static_cast<uint8_t>(i + 1), 1, 1, static_cast<int16_t>(i + 1), 1);
        room.modelPath = "DATA/MAP/M00/ROOM.IGB";
        room.collision = data::ClsFile{};
    }
    map.build(h.dungeon, h.assets, true);
    ASSERT_EQ(map.drawList.size(), 2u);
    EXPECT_EQ(map.drawList[1].world.m, alchemy::kMat4Identity.m);
    EXPECT_EQ(setsBuilt, 1);
    ASSERT_EQ(map.placements.size(), 1u);
    EXPECT_EQ(map.placements[0].x, 0.0f);
    EXPECT_EQ(map.placements[0].y, 0.0f);
    EXPECT_EQ(map.placements[0].z, 0.0f);
    EXPECT_EQ(map.placements[0].piece, 0);
    // Without rendering only the collision is built.
    FloorMapScene bare;
    bare.buildCollisionSet = map.buildCollisionSet;
    bare.build(h.dungeon, h.assets, false);
    EXPECT_TRUE(bare.drawList.empty());
    EXPECT_TRUE(bare.fileFaults.empty());
    EXPECT_EQ(bare.placements.size(), 1u);
}

TEST_F(FloorMapSceneTest, BlendDebugPrintsOneLinePerMesh) {
    test::setEnvironment("ZIMBREL_DEBUG_BLEND", "0");
    mapBlendDebugInit();
    test::setEnvironment("ZIMBREL_DEBUG_BLEND", std::nullopt);
    EXPECT_TRUE(mapBlendDebug);
    testing::internal::CaptureStdout();
    map.loadModel("DATA/MAP/M00/ROOM.IGB", h.assets, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    mapBlendDebugInit();
    EXPECT_FALSE(mapBlendDebug);
    EXPECT_EQ(out.rfind("  DATA/MAP/M00/ROOM.IGB mesh tex= blend=0 (", 0), 0u) << out;
    EXPECT_NE(out.find("tris=2\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace zimbrel::game
