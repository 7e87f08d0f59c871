// Item holes pulling thrown items over real ticks, warp plates and dens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "game/items/item_world.h"
#include "game/objects/obj_classes.h"
#include "game/shell/game_flags.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/message_window.h"
#include "game/world/point_triggers.h"
#include "obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr Vec3 kHoleAt{1400.0f, 0.0f, 1000.0f};

// Throws a sword (or the item of the code) from 400 before the hole straight at it; ticks until the
// hole has answered.
ItemInstance* throwAtHole(ObjFloor& floor, const char* code = "SD01") {
    ItemInstance* item = floor.make(code);
    itemThrow(floor.ctx(), item, {kHoleAt.x - 400.0f, 100.0f, kHoleAt.z}, {1.0f, 0.0f, 0.0f}, floor.playerAccess());
    for (int i = 0; i < 40 && floor.sound.count(238) + floor.sound.count(3) == 0; ++i) floor.tick();
    return item;
}

// Texts for the holes' messages (and the unidentified sword's name) while it lives; no texts after.
struct HoleTexts {
    HoleTexts() {
        BootExeDesc texts;
        texts.english = {{440, "SWORD"}, {607, "%s fell in"}, {732, "Already used"}, {750, "Not taken"}};
        install(writeBootExe(texts));
        gameMessageWindow().reset();
    }
    ~HoleTexts() { data::stringsInstall(data::StringTable{}); }
    static void install(const Bytes& image) {
        data::StringTable table;
        table.readExecutable(data::DataSpan(image));
        data::stringsInstall(table);
    }
    static std::string newest() { return gameMessageWindow().lines[0].data(); }
};

// Counts the live instances of the effect, each checked at scale 100.
int effectsAtScale100(int32_t number) {
    int n = 0;
    for (const EffectInstance& instance : effectsWorld().instances)
        if (instance.inUse != 0 && instance.effect == number) {
            ++n;
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(instance.scale[k], 100.0f);
        }
    return n;
}

// Lays the item (a new sword without one) at rest the distance before the hole, then marks it
// thrown by the player: a thrown item that has come to rest there.
ItemInstance* restAsThrown(ObjFloor& floor, float distance, ItemInstance* item = nullptr) {
    if (item == nullptr) item = floor.make("SD01");
    item->position = {kHoleAt.x - distance, 0.0f, kHoleAt.z};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.ticks(30);
    item->state |= item_state::kThrown;
    return item;
}

// The first item into an open hole goes to the storage; the second is thrown
// back; a storage that refuses throws it back and leaves the hole open. Taken:
// message 607 with the item's name, sound 238 and effect 159 (scale 100), counter
// 19 up by 1, bank-2 flag 1127 (game flag 3936) cleared, the talk's given item
// noted as given; thrown back: 732 (750 when refused), sound 3, noted as not given.
TEST(ObjHoles, FirstItemIntoStorageThenThrownBack) {
    HoleTexts texts;
    for (bool storageOpen : {true, false}) {
        SCOPED_TRACE(storageOpen);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        gameMessageWindow().reset();
        GameFlags& flags = GameFlags::instance();
        if (storageOpen) flags.set(5);
        flags.set(1127 + 2809);
        Chr* hole = floor.object("O04A", kHoleAt);
        EXPECT_FLOAT_EQ(hole->object->fwork[9], 175.0f);
        ItemInstance* first = throwAtHole(floor);
        if (storageOpen) {
            EXPECT_EQ(floor.sound.count(238), 1);
            EXPECT_EQ(floor.sound.lastVolume[238], 1.0f);
            EXPECT_EQ(effectsAtScale100(159), 1);
            EXPECT_EQ(HoleTexts::newest(), "SWORD fell in");
            EXPECT_EQ(itemsStorage().count, 1);
            EXPECT_TRUE(flags.test(85));
            EXPECT_EQ(GameCounters::instance().words[19], 1u);
            EXPECT_FALSE(flags.test(1127 + 2809));
            EXPECT_NE(talkManager().item1Value, 0);
            EXPECT_EQ(hole->object->iwork[11] & 1, 1);
            EXPECT_FALSE(first->hasState(item_state::kThrownByObject));
        } else {
            EXPECT_EQ(floor.sound.count(3), 1);
            EXPECT_EQ(floor.sound.lastVolume[3], 1.0f);
            EXPECT_EQ(HoleTexts::newest(), "Not taken");
            EXPECT_EQ(GameCounters::instance().words[19], 0u);
            EXPECT_TRUE(flags.test(1127 + 2809));
            EXPECT_TRUE(first->hasState(item_state::kThrownByObject));
            EXPECT_EQ(hole->object->iwork[11] & 1, 0);
            continue;
        }
        floor.sound.ids.clear();
        ItemInstance* second = throwAtHole(floor);
        EXPECT_EQ(floor.sound.count(3), 1);
        EXPECT_EQ(HoleTexts::newest(), "Already used");
        EXPECT_EQ(talkManager().item1Value, 0);
        EXPECT_TRUE(second->hasState(item_state::kThrownByObject));
        EXPECT_EQ(itemsStorage().count, 1);
        // Thrown back toward the player, never caught again.
        floor.sound.ids.clear();
        floor.ticks(20);
        EXPECT_EQ(floor.sound.count(3), 0);
    }
}

// The hole O09A that takes the gun also sets flag 973; no other hole or item does.
TEST(ObjHoles, GunIntoHoleNineSetsItsFlag) {
    struct Case {
        const char* hole;
        const char* item;
        bool flag973;
    };
    const Case cases[] = {{"O09A", "GN00", true}, {"O09A", "SD01", false}, {"O04A", "GN00", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hole) + " " + c.item);
        ObjFloor floor;
        GameFlags& flags = GameFlags::instance();
        flags.set(5);
        floor.object(c.hole, kHoleAt);
        throwAtHole(floor, c.item);
        ASSERT_EQ(itemsStorage().count, 1);
        EXPECT_TRUE(flags.test(85));
        EXPECT_EQ(flags.test(973), c.flag973);
    }
}

// A refused item flies back toward the player: 30 a tick lifted 1 (O09A 50 lifted 2) from a hole
// below y 100, flat from a hole above it.
TEST(ObjHoles, ThrowBackLiftAndSpeedByHoleAndHeight) {
    struct Case {
        const char* hole;
        float y;
        Vec3 velocity;
    };
    const float r2 = 30.0f / std::sqrt(2.0f);
    const float r5 = 50.0f / std::sqrt(5.0f);
    const Case cases[] = {{"O04A", 0.0f, {-r2, r2, 0.0f}},
                          {"O09A", 0.0f, {-r5, 2.0f * r5, 0.0f}},
                          {"O04A", 200.0f, {-30.0f, 0.0f, 0.0f}},
                          {"O04A", 100.0f, {-30.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hole) + " " + std::to_string(c.y));
        ObjFloor floor;
        floor.object(c.hole, {kHoleAt.x, c.y, kHoleAt.z});
        ItemInstance* item = throwAtHole(floor);
        ASSERT_EQ(floor.sound.count(3), 1);
        ASSERT_TRUE(item->hasState(item_state::kThrownByObject));
        EXPECT_NEAR(item->throwVector.x, c.velocity.x, 0.01f);
        EXPECT_NEAR(item->throwVector.y, c.velocity.y, 0.01f);
        EXPECT_NEAR(item->throwVector.z, c.velocity.z, 0.01f);
        // It flies: a tick later it is the throw's horizontal step nearer the player.
        const Vec3 before = item->position;
        floor.tick();
        EXPECT_NEAR(item->position.x - before.x, c.velocity.x, 0.01f);
        EXPECT_NEAR(item->position.z - before.z, c.velocity.z, 0.01f);
    }
}

// A hole other than O00A..O03A in the player's room sets flag 44 on its tick.
TEST(ObjHoles, HoleInThePlayersRoomSetsFlag44) {
    struct Case {
        const char* hole;
        Vec3 at;
        bool flag44;
        bool flag45Before = false;  // another flag already set changes nothing
    };
    const Case cases[] = {{"O04A", kHoleAt, true},       {"O09A", kHoleAt, true},
                          {"O04A", kHoleAt, true, true}, {"O00A", kHoleAt, false},
                          {"O01A", kHoleAt, false},      {"O02A", kHoleAt, false},
                          {"O03A", kHoleAt, false},      {"O04A", {9000.0f, 0.0f, 9000.0f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hole);
        ObjFloor floor;
        if (c.flag45Before) GameFlags::instance().set(45);
        floor.object(c.hole, c.at);
        floor.tick();
        EXPECT_EQ(GameFlags::instance().test(44), c.flag44);
    }
}

// A thrown item that came to rest is pulled once inside 1.5 catch radii of the hole (O04A: 175,
// the ring 262.5) and left alone outside it; an item the hole threw back earlier (the hole still
// named for it) is claimed again only inside the ring. An item inside two holes' rings goes only
// to the hole that claimed it first (the one listed first).
TEST(ObjHoles, OuterRingClaimsOnlyWithinOneAndAHalfRadii) {
    struct Case {
        float distance;
        bool pulled;
        bool thrownBackBefore = false;
        bool secondHoleBehind = false;  // a second O04A as far on the item's other side
    };
    // At exactly the catch radius it is still pulled (absorbed only strictly inside); at exactly
    // the ring it is left alone.
    const Case cases[] = {{255.0f, true},
                          {270.0f, false},
                          {175.0f, true},
                          {262.5f, false},
                          {270.0f, false, true},
                          {255.0f, true, true},
                          {255.0f, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.thrownBackBefore ? " thrown back" : "")
                                        << (c.secondHoleBehind ? " two holes" : ""));
        ObjFloor floor;
        floor.object("O04A", kHoleAt);
        if (c.secondHoleBehind) floor.object("O04A", {kHoleAt.x - 2.0f * c.distance, 0.0f, kHoleAt.z});
        ItemInstance* item = nullptr;
        if (c.thrownBackBefore) {
            item = throwAtHole(floor);  // the storage is shut: thrown back
            ASSERT_EQ(floor.sound.count(3), 1);
            for (int i = 0; i < 60 && item->hasState(item_state::kThrown); ++i) floor.tick();
            ASSERT_FALSE(item->hasState(item_state::kThrown));
        }
        item = restAsThrown(floor, c.distance, item);
        const float before = kHoleAt.x - item->position.x;
        floor.tick();
        EXPECT_EQ(item->hasState(item_state::kClaimedByHole), c.pulled);
        EXPECT_NEAR(kHoleAt.x - item->position.x, c.pulled ? before - 30.0f : before, 1.0f);
    }
}

// A pulled item flies 30 a tick; while its own motion is 0.1 or faster and its cosine to the
// line to the hole is below 0.9, its path is turned 10 degrees from that line toward the motion.
TEST(ObjHoles, PulledItemSwirlsTenDegreesTowardItsOwnMotion) {
    struct Case {
        float vx, vz;  // the item's motion before the tick (the hole lies along +x)
        float turn;    // +1 toward +z, -1 toward -z, 0 straight at the hole
    };
    const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    const float c20 = std::cos(0.3490659f), s20 = std::sin(0.3490659f);
    const Case cases[] = {
        {0.0f, 5.0f, 1.0f}, {0.0f, -5.0f, -1.0f}, {5.0f * c30, 5.0f * s30, 1.0f}, {5.0f * c20, 5.0f * s20, 0.0f},
        {0.0f, 0.1f, 1.0f}, {0.0f, 0.09f, 0.0f},  {0.9f, 0.43589f, 0.0f}};  // the cosine exactly 0.9: straight
    const float c10 = 30.0f * std::cos(0.1745329f), s10 = 30.0f * std::sin(0.1745329f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vx << " " << c.vz);
        ObjFloor floor;
        floor.object("O04A", kHoleAt);
        ItemInstance* item = restAsThrown(floor, 255.0f);
        item->velocity = {c.vx, 0.0f, c.vz};
        const Vec3 before = item->position;
        floor.tick();
        const Vec3 expected = c.turn == 0.0f ? Vec3{30.0f, 0.0f, 0.0f} : Vec3{c10, 0.0f, c.turn * s10};
        EXPECT_NEAR(item->velocity.x, expected.x, 0.01f);
        EXPECT_NEAR(item->velocity.y, expected.y, 0.01f);
        EXPECT_NEAR(item->velocity.z, expected.z, 0.01f);
        EXPECT_NEAR(item->position.x - before.x, expected.x, 0.01f);
        EXPECT_NEAR(item->position.z - before.z, expected.z, 0.01f);
    }
}

// An item dropped beside a hole (not thrown) is never pulled; a hole with
// radius 0 catches nothing.
TEST(ObjHoles, DroppedItemsAndEmptyHolesCatchNothing) {
    ObjFloor floor;
    GameFlags::instance().set(5);
    floor.object("O04A", kHoleAt);
    ItemInstance* item = floor.make("SD01");
    item->position = {kHoleAt.x + 100.0f, 50.0f, kHoleAt.z};
    itemLaunch(floor.ctx(), item, 0.0f, nullptr);
    floor.ticks(30);
    EXPECT_EQ(floor.sound.count(238), 0);
    for (const char* code : {"O14A", "O15A", "O99A"})
        EXPECT_FLOAT_EQ(floor.object(code, {})->object->fwork[9], 0.0f) << code;
}

// A thrown item near the pair holes comes out of the partner.
// Every hole number's catch radius; numbers past the table catch nothing.
TEST(ObjHoles, CatchRadiusOfEveryNumber) {
    const float radii[17] = {200, 200, 100, 110, 175, 70, 70, 60, 65, 200, 130, 130, 110, 110, 0, 0, 0};
    ObjFloor floor;
    for (int n = 0; n < 17; ++n) {
        const char code[5] = {'O', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 'A', 0};
        EXPECT_FLOAT_EQ(floor.object(code, {})->object->fwork[9], radii[n]) << code;
    }
}

// It leaves the partner at 30 a tick, 45 degrees up; the message names what went in.
TEST(ObjHoles, PairHolePassesTheItemOn) {
    HoleTexts texts;
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    floor.object("O00A", kHoleAt);
    Chr* partner = floor.object("O01A", {2400.0f, 0.0f, 2400.0f});
    ItemInstance* item = throwAtHole(floor);
    EXPECT_EQ(floor.sound.count(238), 1);
    EXPECT_EQ(floor.sound.lastVolume[238], 1.0f);
    EXPECT_EQ(effectsAtScale100(159), 1);  // where the item went in
    EXPECT_TRUE(item->hasState(item_state::kThrownByObject));
    EXPECT_NEAR(item->position.x, partner->frame.position.x, 60.0f);
    EXPECT_NEAR(alchemy::vec3Length(item->throwVector), 30.0f, 0.01f);
    EXPECT_NEAR(item->throwVector.y, 30.0f / std::sqrt(2.0f), 0.01f);
    EXPECT_EQ(HoleTexts::newest(), "SWORD fell in");
    EXPECT_EQ(itemsStorage().count, 0);
}

// Stepping on a warp plate carries the player into its den, which releases
// the floor's enemies; when they are gone the den sets its flag, raises its
// gate and leaves (floor 140 also makes PT00).
// A warp plate carries the player to the den of its number's range.
TEST(ObjDens, EachWarpPlateLeadsToTheDenOfItsNumber) {
    const struct {
        const char* plate;
        int den;
    } rows[] = {{"O70C", 0}, {"O72C", 0}, {"O73C", 1}, {"O75C", 1}, {"O76C", 2}, {"O78C", 2}, {"O79C", 3}, {"O81C", 3},
                {"O82C", 4}, {"O84C", 4}, {"O85C", 5}, {"O86C", 5}, {"O87C", 6}, {"O89C", 6}, {"O90C", 7}};
    const char* dens[] = {"O00Q", "O01Q", "O02Q", "O03Q", "O04Q", "O05Q", "O06Q", "O07Q"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plate);
        ObjFloor floor;
        floor.object(row.plate, {600.0f, 0.0f, 600.0f});
        for (int k = 0; k < 8; ++k) floor.object(dens[k], {1000.0f + 200.0f * float(k), 0.0f, 2000.0f});
        floor.tick();
        floor.place(*floor.player, {600.0f, 0.0f, 600.0f});
        floor.tick();
        EXPECT_FLOAT_EQ(floor.player->frame.position.x, 1000.0f + 200.0f * float(row.den));
    }
}

// A den releases the three enemies of its floor's row (floors 127 and 140: WarpDenReleaseAndClear).
TEST(ObjDens, EachFloorsDenReleasesItsEnemies) {
    const struct {
        int32_t floor;
        const char* tag;
    } rows[] = {{137, "E27A"}, {440, "E25A"}, {455, "E27B"}, {456, "E27B"}, {493, "E26C"}, {469, "E26B"},
                {444, "E26A"}, {489, "E25C"}, {445, "E26A"}, {483, "E25C"}, {426, "E24A"}, {430, "E24A"},
                {433, "E27A"}, {498, "E26C"}, {438, "E27A"}, {439, "E25A"}, {446, "E24B"}, {460, "E25B"},
                {466, "E26B"}, {471, "E24C"}, {479, "E27C"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.floor);
        ObjFloor floor;
        floor.harness.dungeon.floor = row.floor;
        floor.object("O70C", {600.0f, 0.0f, 600.0f});
        floor.object("O00Q", {2000.0f, 0.0f, 2000.0f});
        floor.tick();
        floor.place(*floor.player, {600.0f, 0.0f, 600.0f});
        floor.tick();
        EXPECT_EQ(floor.withTag(row.tag).size(), 3u);
    }
}

// A den done with its enemies (none on a floor without a row) raises the gate
// its third character names, with sound 15 there: 0 to 3 O40N, 4 and 5 O42N,
// 6 and 7 O41N; 8 and 9 none.
TEST(ObjDens, EachDenRaisesTheGateOfItsThirdCharacter) {
    // clang-format off
    const struct { const char* den; const char* gate; } rows[] = {
        {"O00Q", "O40N"}, {"O03Q", "O40N"}, {"O04Q", "O42N"}, {"O05Q", "O42N"}, {"O06Q", "O41N"}, {"O07Q", "O41N"},
        {"O08Q", nullptr}, {"O09Q", nullptr},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.den);
        ObjFloor floor;
        Chr* den = floor.object(row.den, {2000.0f, 0.0f, 2000.0f});
        std::vector<Chr*> gates;
        for (const char* code : {"O40N", "O41N", "O42N"}) gates.push_back(floor.object(code, {2400.0f, 0.0f, 400.0f}));
        objDenSpawn(*den);
        floor.tick();
        EXPECT_TRUE(den->removed());
        for (const Chr* gate : gates) {
            const bool raised = row.gate != nullptr && gate->tag == tagOf(row.gate);
            EXPECT_EQ(gate->object->iwork[12] & 1, raised ? 1 : 0) << tagToString(gate->tag);
        }
        EXPECT_EQ(floor.sound.count(15), row.gate != nullptr ? 1 : 0);
        if (row.gate != nullptr) EXPECT_EQ(floor.sound.lastVolume[15], 1.0f);
    }
}

TEST(ObjDens, WarpDenReleaseAndClear) {
    struct Case {
        int32_t floor;
        bool flag961;
        const char* tag;
        uint32_t denFlag;
    };
    const Case cases[] = {{127, false, "E24A", 957}, {127, true, "E25A", 962}, {140, false, "E26A", 964}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        ObjFloor floor;
        floor.harness.dungeon.floor = c.floor;
        GameFlags& flags = GameFlags::instance();
        if (c.flag961) flags.set(961);
        floor.object("O70C", {600.0f, 0.0f, 600.0f});
        Chr* den = floor.object("O00Q", {2000.0f, 0.0f, 2000.0f});
        Chr* gate = floor.object("O40N", {2400.0f, 0.0f, 400.0f});
        floor.tick();
        EXPECT_EQ(floor.withTag(c.tag).size(), 0u);
        floor.place(*floor.player, {600.0f, 0.0f, 600.0f});
        floor.tick();
        std::vector<Chr*> enemies = floor.withTag(c.tag);
        ASSERT_EQ(enemies.size(), 3u);
        EXPECT_EQ(enemies[0]->ai.flags & AiSeqRunner::kSpawnedBySpawner, AiSeqRunner::kSpawnedBySpawner);
        EXPECT_FLOAT_EQ(floor.player->frame.position.x, 2000.0f);
        EXPECT_EQ(floor.sound.count(69), 1);
        EXPECT_EQ(den->object->iwork[25], 3);
        objMarkRemoved(*enemies[0]);
        objMarkRemoved(*enemies[1]);
        floor.tick();
        EXPECT_EQ(den->object->iwork[25], 1);
        EXPECT_FALSE(flags.test(c.denFlag));
        // PT00 stands by the floor's first room: block column 3, row 2.
        floor.harness.dungeon.rooms[0].column = 3;
        floor.harness.dungeon.rooms[0].row = 2;
        objMarkRemoved(*enemies[2]);
        floor.tick();
        EXPECT_TRUE(flags.test(c.denFlag));
        EXPECT_TRUE(den->removed());
        EXPECT_EQ(gate->object->iwork[12] & 1, 1);
        bool pt00 = false;
        for (const auto& t : pointTriggerState().list)
            if (t->code == tagOf("PT00")) {
                pt00 = true;
                EXPECT_FLOAT_EQ(t->x, 4800.0f + 100.0f + 800.0f);
                EXPECT_FLOAT_EQ(t->y, 0.0f);
                EXPECT_FLOAT_EQ(t->z, 3200.0f + 100.0f + 1000.0f);
            }
        EXPECT_EQ(pt00, c.floor == 140);
        int rising = 0;
        while ((gate->object->iwork[12] & 1) != 0 && rising < 100) floor.tick(), ++rising;
        EXPECT_EQ(rising, 30);
        EXPECT_FLOAT_EQ(gate->frame.position.y, 300.0f);
    }
}

}  // namespace
