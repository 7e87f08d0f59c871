// The AI operand values: the runner's storage, the facts about the character,
// the player and the floor with the Parts' numbers, and the per-tick cache.
#include <gtest/gtest.h>

#include <string>

#include "ai_test_world.h"
#include "fixtures/collision_meshes.h"
#include "game/floor/collision.h"
#include "game/items/items.h"

namespace zimbrel::test {
namespace {

using game::Chr;

enum : uint32_t {
    HpPercent = 0x100000A,
    OwnRoomType = 0x100000B,
    Distance = 0x100000C,
    FlatDistance = 0x100000D,
    HeightDiff = 0x100000E,
    PlayerAbove = 0x100000F,
    Facing = 0x1000010,
    PlayerRoomType = 0x1000011,
    LineOfSight = 0x1000012,
    HoldsItem = 0x1000015,
    TargetKind = 0x1000016,
};

class AiValues : public testing::Test, public AiWorld {
protected:
    AiValues() { installMain(AiProgram().end()); }
    uint32_t value(uint32_t id) { return enemy->ai.value(id); }
};

TEST_F(AiValues, HpPercentRoundsDownButKeepsALivingCharacterAtOne) {
    // clang-format off
    const struct { int32_t hp, maxHp; uint32_t expected; } cases[] = {
        {3, 400, 1}, {0, 400, 0}, {5, 0, 1}, {50, 100, 50}, {0, 0, 0}, {400, 400, 100},
    };
    // clang-format on
    for (const auto& c : cases) {
        enemy->status.hp = c.hp;
        enemy->status.maxHp = c.maxHp;
        enemy->ai.cacheBits = 0;
        EXPECT_EQ(value(HpPercent), c.expected) << c.hp << "/" << c.maxHp;
    }
}

TEST_F(AiValues, WithoutAPlayerThePlayerValuesReadTheirMarkers) {
    EXPECT_EQ(value(Distance), 0xFFFFu);
    EXPECT_EQ(value(FlatDistance), 0xFFFFu);
    EXPECT_EQ(value(HeightDiff), 0xFFFFu);
    EXPECT_EQ(value(Facing), 0xFFFFu);
    EXPECT_EQ(value(PlayerRoomType), 0xFFFEu);
    EXPECT_EQ(value(LineOfSight), 0u);
    EXPECT_EQ(value(PlayerAbove), 0u);
    EXPECT_EQ(value(TargetKind), 100u);
    EXPECT_EQ(value(OwnRoomType), 5u);  // the room's kind byte
    enemy->cell = nullptr;
    enemy->ai.cacheBits = 0;
    EXPECT_EQ(value(OwnRoomType), 0xFFFFu);
}

TEST_F(AiValues, DistancesHeightAndFacingUseTheParts_Numbers) {
    Chr* player = addPlayer({300.0f, -100.0f, 700.0f});
    enemy->frame.forward = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(value(Distance), 412u);  // sqrt(100^2 + 400^2) = 412.3, + 0.5 truncated
    EXPECT_EQ(value(FlatDistance), 400u);
    EXPECT_EQ(value(HeightDiff), 99u);  // |-100 + 0.5|
    EXPECT_EQ(value(Facing), 0u);
    EXPECT_EQ(value(PlayerAbove), 0u);
    EXPECT_EQ(value(PlayerRoomType), 5u);
    EXPECT_EQ(value(LineOfSight), 1u);

    // clang-format off
    const struct { const char* name; alchemy::Vec3 at; uint32_t height, facing, above; } cases[] = {
        {"straight above: the flat direction is zero", {300.0f, 100.0f, 300.0f}, 100, 90, 1},
        {"behind",                                     {300.0f, 0.0f, -100.0f},  0,   180, 0},
        {"beside",                                     {700.0f, 0.0f, 300.0f},   0,   90, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(*player, c.at);
        enemy->ai.cacheBits = 0;
        EXPECT_EQ(value(HeightDiff), c.height);
        EXPECT_EQ(value(Facing), c.facing);
        EXPECT_EQ(value(PlayerAbove), c.above);
    }
    // Measured from the character's own height: a player at 100 is 60 above one standing at 40.
    place(*enemy, {300.0f, 40.0f, 300.0f});
    place(*player, {700.0f, 100.0f, 300.0f});
    enemy->ai.cacheBits = 0;
    EXPECT_EQ(value(HeightDiff), 60u);
}

TEST_F(AiValues, CostlyValuesAreComputedOncePerTick) {
    Chr* player = addPlayer({300.0f, 0.0f, 700.0f});
    EXPECT_EQ(value(Distance), 400u);
    place(*player, {300.0f, 0.0f, 900.0f});
    EXPECT_EQ(value(Distance), 400u);
    EXPECT_EQ(value(FlatDistance), 400u);  // computed together with the distance
    tick();
    EXPECT_EQ(value(Distance), 600u);
    // So is the HP percent: a hit within the tick shows from the next one.
    EXPECT_EQ(value(HpPercent), 100u);
    enemy->status.hp = 50;
    EXPECT_EQ(value(HpPercent), 100u);
    tick();
    EXPECT_EQ(value(HpPercent), 50u);
}

TEST_F(AiValues, StatusBitsItemsAndUnusedIds) {
    Chr* player = addPlayer({300.0f, 0.0f, 700.0f});
    enemy->status.statusBits = (1u << 0) | (1u << 16) | (1u << 13);
    player->status.statusBits = (1u << 5) | (1u << 18);
    // clang-format off
    const struct { uint32_t id, expected; } cases[] = {
        {0x100001D, 1}, {0x100001E, 0}, {0x1000023, 1}, {0x1000024, 0}, {0x1000025, 1},
        {0x1000026, 0}, {0x100002B, 1}, {0x100002C, 0}, {0x100002D, 1}, {0x100002E, 0},
        {0x1000017, 0}, {0x100001A, 0}, {0x100002F, 0}, {0xFFFFFFFF, 0}, {HoldsItem, 0},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(value(c.id), c.expected) << std::hex << c.id;
    game::ItemInstance item;
    enemy->heldItem = &item;
    EXPECT_EQ(value(HoldsItem), 1u);
    enemy->heldItem = nullptr;
}

// Each status id reads one bit: self's bits 0 to 5, 16, 18, 13 at 0x100001D to
// 0x1000025, the player's at 0x1000026 to 0x100002E; with one bit set on one of
// them, exactly its id reads 1.
TEST_F(AiValues, EachStatusIdReadsItsOwnBit) {
    Chr* player = addPlayer({300.0f, 0.0f, 700.0f});
    const uint32_t bits[] = {0, 1, 2, 3, 4, 5, 16, 18, 13};
    for (Chr* who : {enemy, player}) {
        const uint32_t first = who == enemy ? 0x100001Du : 0x1000026u;
        for (uint32_t k = 0; k < 9; ++k) {
            SCOPED_TRACE(std::string(who == enemy ? "self" : "player") + " status bit " + std::to_string(bits[k]));
            enemy->status.statusBits = 0;
            player->status.statusBits = 0;
            who->status.statusBits = 1u << bits[k];
            for (uint32_t id = 0x100001D; id <= 0x100002E; ++id)
                EXPECT_EQ(value(id), id == first + k ? 1u : 0u) << std::hex << id;
        }
    }
}

TEST_F(AiValues, LineOfSightStopsShortOfThePlayerAndIsKeptSixteenTicks) {
    addPlayer({300.0f, 0.0f, 380.0f});
    EXPECT_EQ(value(LineOfSight), 1u);  // 80 units: no test at all
    EXPECT_EQ(enemy->ai.losCountdown, 0u);
    Chr* player = game::characterList().player;
    place(*player, {300.0f, 0.0f, 900.0f});
    enemy->ai.cacheBits = 0;
    EXPECT_EQ(value(LineOfSight), 1u);
    EXPECT_EQ(enemy->ai.losCountdown, 16u);
    // Beyond 2000 the line is blocked without a test.
    place(*player, {300.0f, 0.0f, 2800.0f});
    enemy->ai.cacheBits = 0;
    EXPECT_EQ(value(LineOfSight), 0u);
    // The ray (radius 45) from 50 above the enemy stops 90 short of the point 50 above the
    // player, 400 away: it reaches z 300 + 310 + 45 = 655. A wall facing the enemy at 650
    // hides the player; one at 655.5 or 660, or 50 behind the player, does not. A player 95 away is
    // tested too: the ray of 5 reaches a wall 40 ahead. Both ends stand 50 above the feet, so
    // the ray's sphere spans heights 5 to 95: a kerb up to 4 or a beam down to 96 lets it pass,
    // one up to 6 or down to 94 does not. The ray runs from the enemy's x to the player's:
    // a wall whose edge lies 45.3 to its side lets it pass.
    const struct {
        float playerZ, z, bottom, top;
        uint32_t seen;
        float left = 0.0f;
    } walls[] = {{700, 650, 0, 200, 0},    {700, 660, 0, 200, 1},        {700, 750, 0, 200, 1}, {395, 340, 0, 200, 0},
                 {700, 655.5f, 0, 200, 1}, {700, 500, 0, 4, 1},          {700, 500, 0, 6, 0},   {700, 500, 96, 300, 1},
                 {700, 500, 94, 300, 0},   {700, 500, 0, 200, 1, 345.3f}};
    for (const auto& [playerZ, z, bottom, top, seen, left] : walls) {
        place(*player, {300.0f, 0.0f, playerZ});
        auto mesh = std::make_shared<game::CollisionMesh>();
        game::collisionBuildSet(*mesh,
                                clsFromTriangles({{{{{left, bottom, z}, {left, top, z}, {600, bottom, z}}}, 'W', ""},
                                                  {{{{600, top, z}, {600, bottom, z}, {left, top, z}}}, 'W', ""}}));
        auto set = std::make_shared<game::CollisionSet>();
        set->instances.push_back({mesh, {}});
        game::collisionSetActive(set);
        enemy->ai.cacheBits = 0;
        enemy->ai.losCountdown = 0;
        EXPECT_EQ(value(LineOfSight), seen)
            << "wall at " << z << " from " << bottom << " to " << top << " from x " << left;
    }
    game::collisionSetActive(nullptr);
}

}  // namespace
}  // namespace zimbrel::test
