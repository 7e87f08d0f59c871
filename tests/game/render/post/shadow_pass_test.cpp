// The shadow pass's tick and the receiver triangles it gathers from a floor.
#include "game/render/post/shadow_pass.h"

#include <gtest/gtest.h>

#include "game/floor/dungeon.h"
#include "shadow_receivers.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::game::post;
using namespace zimbrel::test::post;

TEST(ShadowPass, JitterAlternatesEveryEnabledTick) {
    ShadowPass pass;
    pass.ready = true;
    pass.tick();
    EXPECT_FALSE(pass.ready);
    EXPECT_EQ(pass.tickCounter, 1);
    EXPECT_EQ(pass.jitter, 3.0f);  // odd
    pass.tick();
    EXPECT_EQ(pass.jitter, 2.75f);  // even
    pass.disable();
    pass.ready = true;
    pass.tick();
    EXPECT_FALSE(pass.ready);
    EXPECT_EQ(pass.tickCounter, 2);
    EXPECT_EQ(pass.jitter, 2.75f);
    pass.enable();
    pass.tick();
    EXPECT_EQ(pass.jitter, 3.0f);
}

TEST(ShadowPass, ReceiverFacesByTheirFourLetterCode) {
    struct Case {
        const char* code;
        bool receiver;
    };
    const Case cases[] = {{"F   ", true}, {"FA  ", true},  {"FWA ", false}, {"FDA ", false}, {"FAD ", false},
                          {"FAE ", false}, {"FAAS", false}, {"FAAT", true},  {"W   ", false}, {"L   ", false}};
    for (const Case& c : cases) {
        ShadowPass pass;
        buildRoomReceivers(pass, {TestFace{c.code, {{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}}}}, 3);
        EXPECT_EQ(pass.receivers.size(), c.receiver ? 9u : 0u) << "'" << c.code << "'";
    }
}

TEST(ShadowPass, RoomsArePlacedOnTheGridAndLiftedAlongTheirNormal) {
    zimbrel::data::AssetRoot assets{""};
    uint32_t random = 0;
    Dungeon dungeon(assets, &random);
    dungeon.floor = 12;
    dungeon.roomCount = 3;
    const TestFace sloped{"F   ", {{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}}, {0.0f, 0.6f, 0.8f}};
    for (int i = 0; i < 3; ++i) {
        dungeon.rooms[i].state = kRoomPlaced;
        dungeon.rooms[i].collision = clsOf({sloped});
    }
    dungeon.rooms[0].column = 2;
    dungeon.rooms[0].row = -1;
    dungeon.rooms[1].state = 0;          // does not take part
    dungeon.rooms[2].collision.reset();  // no mesh
    ShadowPass pass;
    pass.buildReceiverMesh(dungeon);
    ASSERT_EQ(pass.receivers.size(), 9u);
    EXPECT_FLOAT_EQ(pass.receivers[0], 2 * 1600.0f + 100.0f);
    EXPECT_FLOAT_EQ(pass.receivers[1], 0.15f * 0.6f);
    EXPECT_FLOAT_EQ(pass.receivers[2], -1600.0f + 100.0f + 0.15f * 0.8f);
    EXPECT_FLOAT_EQ(pass.receivers[3], 2 * 1600.0f + 100.0f + 10.0f);

    // Floors 91 to 96 and 99 take room 0 alone, at the origin, flag or not.
    for (int floor : {91, 96, 99}) {
        dungeon.floor = floor;
        dungeon.rooms[0].state = 0;
        dungeon.rooms[1].state = kRoomPlaced;
        pass.buildReceiverMesh(dungeon);
        ASSERT_EQ(pass.receivers.size(), 9u) << floor;
        EXPECT_FLOAT_EQ(pass.receivers[0], 0.0f) << floor;
        EXPECT_FLOAT_EQ(pass.receivers[2], 0.15f * 0.8f) << floor;
    }
    dungeon.floor = 97;
    pass.buildReceiverMesh(dungeon);
    EXPECT_EQ(pass.receivers.size(), 9u);  // room 1 only: room 0 has no flag
    EXPECT_FLOAT_EQ(pass.receivers[0], 100.0f);

    // A face above the ground keeps its height under the lift.
    dungeon.rooms[1].collision = clsOf({TestFace{"F   ", {{{0, 5, 0}, {10, 5, 0}, {0, 5, 10}}}, {0.0f, 0.6f, 0.8f}}});
    pass.buildReceiverMesh(dungeon);
    ASSERT_EQ(pass.receivers.size(), 9u);
    EXPECT_FLOAT_EQ(pass.receivers[1], 5.0f + 0.15f * 0.6f);
    // A dungeon of one room is enough there.
    dungeon.floor = 91;
    dungeon.roomCount = 1;
    pass.buildReceiverMesh(dungeon);
    ASSERT_EQ(pass.receivers.size(), 9u);
    EXPECT_FLOAT_EQ(pass.receivers[1], 0.15f * 0.6f);  // room 0's face, not room 1's
    // Room 0 without a mesh on those floors gives no receivers.
    dungeon.rooms[0].collision.reset();
    pass.buildReceiverMesh(dungeon);
    EXPECT_TRUE(pass.receivers.empty());

    pass.clearReceiverMesh();
    EXPECT_TRUE(pass.receivers.empty());
}

TEST(ShadowPass, PropFacesNeedOnlyTheLeadingF) {
    zimbrel::data::AssetRoot assets{""};
    uint32_t random = 0;
    Dungeon dungeon(assets, &random);
    dungeon.floor = 5;
    dungeon.pieceSlots[4].collision = clsOf({TestFace{"FWDS", {{{1, 2, 3}, {4, 2, 3}, {1, 2, 6}}}, {0, 0, 1}},
                                             TestFace{"W   ", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}});
    auto piece = [](uint8_t kind, std::array<float, 3> at) { return PieceInstance{0, 0, 0, kind, 0, 0.0f, at, {}}; };
    // Piece 5 has no mesh; the blocked-door caps from 15 on take no shadows.
    dungeon.pieceSlots[15].collision = dungeon.pieceSlots[4].collision;
    dungeon.pieceInstances = {piece(4, {100, 10, 200}), piece(5, {0, 0, 0}), piece(15, {0, 0, 0})};
    ShadowPass pass;
    pass.buildReceiverMesh(dungeon);
    ASSERT_EQ(pass.receivers.size(), 9u);
    // Raised by 0.15 in y only, whatever the normal.
    EXPECT_FLOAT_EQ(pass.receivers[0], 101.0f);
    EXPECT_FLOAT_EQ(pass.receivers[1], 12.15f);
    EXPECT_FLOAT_EQ(pass.receivers[2], 203.0f);
}

}  // namespace
