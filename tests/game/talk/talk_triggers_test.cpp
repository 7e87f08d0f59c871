// The talk triggers on a fake world: approach, voice fade and reach, hits and
// thrown items, rooms and places, HP and VT thresholds, dwelling, follow-ups,
// noted items, the periodic checks and the talk memories.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/tlk_writer.h"
#include "game/shell/game_flags.h"
#include "game/ui2d/text_boxes.h"
#include "talk_test_support.h"

namespace zimbrel::game {
namespace {

using test::TalkTest;
using zimbrel::test::writeTlkFile;

constexpr uint32_t kGateFlag = 757;  // one of the flags that let the talk memories be noted

class TalkTriggerTest : public TalkTest {
protected:
    void SetUp() override {
        TalkTest::SetUp();
        player = &world.add(Chr::Player, "C01A", {0, 0, 100});
        npc = &world.add(Chr::Npc, "C03A", {0, 0, 0});
        world.voice = 4;
        talk().delayCountdown = 0;
        talk().approachDelay = 20;
        talk().floorTalkDone = 1;
        ASSERT_TRUE(talkConditionHooks().characterPresent);  // the session's: a talker in the list
    }
    // Entry e of speaker C03A with its file (a voiced talk with one text piece).
    void entry(int32_t e, const char* name, TalkConditionRow row, const char* speaker = "C03A") {
        entries.put(e, speaker, name, row);
        world.files[std::string("DATA/TALK_EN/") + name + ".TLK"] = writeTlkFile({name, {3, 9, 201}});
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) talk().update();
    }
    int reads() { return static_cast<int>(world.take("read").size()); }

    Chr* player = nullptr;
    Chr* npc = nullptr;
};

TEST_F(TalkTriggerTest, ApproachStartsOnTheSecondFacingTickAndOnlyOnce) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    ticks(1);
    EXPECT_EQ(talk().active, 0);
    EXPECT_EQ(talk().facingCharacter, talkCode("C03A"));
    ticks(1);
    EXPECT_EQ(talk().active, 1);
    EXPECT_EQ(talk().state, TalkManager::Loading);
    EXPECT_EQ(talk().triggerKind, 0);
    EXPECT_EQ(talk().startedByCharacter, 1);
    EXPECT_EQ(talk().speaker, talkCode("C03A"));
    ticks(5);
    EXPECT_EQ(talk().state, TalkManager::Talking);
    EXPECT_EQ(talk().speakerInView, 1);
    EXPECT_EQ(reads(), 1);

    // Heard to its end while it keeps facing: no second start.
    world.voice = 0;
    ticks(5);
    EXPECT_EQ(talk().active, 0);
    EXPECT_EQ(reads(), 0);

    // Once nobody faced the player, facing again starts it anew on the second tick.
    npc->frame.forward = {0, 0, -1};
    ticks(1);
    npc->frame.forward = {0, 0, 1};
    world.voice = 4;
    ticks(1);
    EXPECT_EQ(talk().active, 0);
    ticks(1);
    EXPECT_EQ(talk().active, 1);
    EXPECT_EQ(reads(), 1);
}

TEST_F(TalkTriggerTest, NoApproachFromBehindOrFarAway) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    npc->frame.forward = {0.743f, 0, 0.669f};  // facing the player at a dot of 0.669
    ticks(3);
    EXPECT_EQ(talk().active, 0);
    npc->frame.forward = {0, 0, 1};
    player->frame.position = {0, 0, 300};
    ticks(3);
    EXPECT_EQ(talk().active, 0);
}

TEST_F(TalkTriggerTest, ACharactersTalkFadesWithDistanceAndEndsOutOfReach) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    ticks(3);
    ASSERT_EQ(talk().state, TalkManager::Talking);
    world.take();
    TextBox& box = TextBoxes::instance().boxes[3];

    // clang-format off
    const struct { float distance; float volume; const char* sent; } rows[] = {
        {400, 0.5f, "volume 0.5"}, {490, 0.05f, "volume 0.3"}, {300, 1.0f, "volume 1"}, {200, 1.0f, "volume 1"},
    };
    // clang-format on
    for (const auto& row : rows) {
        talk().volumeCountdown = 0;
        player->frame.position = {0, 0, row.distance};
        ticks(1);
        EXPECT_NEAR(talk().voiceVolume, row.volume, 1e-5f) << row.distance;
        EXPECT_NEAR(box.alpha, row.volume, 1e-5f) << row.distance;
        EXPECT_EQ(world.take("volume"), (std::vector<std::string>{row.sent})) << row.distance;
    }
    // The volume is sent at most every eleventh tick.
    player->frame.position = {0, 0, 400};
    ticks(11);
    EXPECT_EQ(world.take("volume").size(), 1u);

    player->frame.position = {0, 0, 500};
    ticks(1);
    EXPECT_EQ(talk().active, 0);
}

TEST_F(TalkTriggerTest, HitsStartTheHitCharactersTalk) {
    entry(78, "C03_V001", {1, 1, 4, -1});  // type 1 (bit 16 of the hit) with code 4 (damage bits 0 and 1)
    entry(79, "C03_V002", {1, 4, -1, -1});
    entry(80, "C03_V003", {2, 7, -1, -1});  // any item would do: these hitters are no items
    Chr& enemy = world.add(Chr::Enemy, "E001", {500, 0, 0});
    Chr& zeroed = world.add(Chr::Enemy, "X001", {500, 0, 0});
    npc->frame.forward = {0, 0, -1};

    for (Chr* hitter : {&enemy, &zeroed}) {
        world.hits[npc] = {{hitter, 3, 0x10001}};
        ticks(2);
        EXPECT_EQ(talk().active, 0) << test::FakeTalkWorld::tag(hitter);
    }
    world.hits[npc] = {{player, 3, 0x10001}};
    ticks(1);
    EXPECT_EQ(talk().entry, 78);
    EXPECT_EQ(talk().triggerKind, 1);

    talk().end();
    talk().resetTriggers();
    talk().delayCountdown = 0;
    talk().approachDelay = 20;
    world.hits[npc] = {{player, 1, 0x1}};  // type 0, code 1
    ticks(1);
    EXPECT_EQ(talk().entry, 79);
}

// Bits 0, 1 and 2 of a hit's damage word give the code the hit talk is chosen by.
TEST_F(TalkTriggerTest, EachDamageBitCombinationGivesItsHitCode) {
    // clang-format off
    const struct { uint32_t bits; int32_t code; } rows[] = {
        {0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 2}, {5, 5}, {6, 6}, {7, 7},
    };
    // clang-format on
    for (int32_t code = 0; code < 8; ++code) entry(78 + code, "C03_V001", {1, 0, code, -1});
    npc->frame.forward = {0, 0, -1};
    for (const auto& row : rows) {
        talk().end();
        talk().resetTriggers();
        talk().delayCountdown = 0;
        talk().approachDelay = 20;
        world.hits[npc] = {{player, row.bits, 0x1}};  // type 0: bit 16 of the state bits clear
        ticks(1);
        EXPECT_EQ(talk().triggerKind, 1) << row.bits;
        EXPECT_EQ(talk().entry, 78 + row.code) << row.bits;
    }
}

TEST_F(TalkTriggerTest, AThrownItemStartsAnItemTalk) {
    entry(78, "C03_V001", {2, 7, -1, -1});
    Chr& thrown = world.add(Chr::Item, "IT01", {500, 0, 0});
    npc->frame.forward = {0, 0, -1};
    world.hits[npc] = {{&thrown, 0, 1}};
    ticks(1);
    EXPECT_EQ(talk().entry, 78);
    EXPECT_EQ(talk().triggerKind, 2);
    EXPECT_EQ(talk().hookCharacter, talkCode("C03A"));
    EXPECT_EQ(talk().item2, 0u);

    // A started talk ends the tick's pass at once.
    talk().end();
    talk().resetTriggers();
    talk().approachDelay = 20;
    talk().floorTalkDone = 1;
    world.hits[npc] = {{&thrown, 0, 1}};
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, 78);
}

// Only a character of kind 1 that is not muted is a hit talk's candidate: an enemy's or a
// muted character's hit earlier in the list does not keep the next character's talk back.
TEST_F(TalkTriggerTest, OnlyAnUnmutedCharacterIsAHitCandidate) {
    entry(161, "C04_V001", {1, 3, -1, -1}, "C04A");
    entry(78, "C03_V001", {1, 3, -1, -1});
    npc->frame.forward = {0, 0, -1};
    for (const bool muted : {false, true}) {
        talk().end();
        talk().resetTriggers();
        talk().approachDelay = 20;
        talk().floorTalkDone = 1;
        world.hits.clear();
        world.chrs.resize(2);  // the player and C03A
        Chr& first = muted ? *npc : world.add(Chr::Enemy, "E001", {500, 0, 0});
        talk().mutedCharacter = muted ? talkCode("C03A") : 0;
        Chr& c04 = world.add(Chr::Npc, "C04A", {0, 0, 0});
        c04.frame.forward = {0, 0, -1};
        world.hits[&first] = {{player, 3, 0x10001}};
        world.hits[&c04] = {{player, 3, 0x10001}};
        EXPECT_TRUE(talk().dispatchTriggers()) << muted;
        EXPECT_EQ(talk().entry, 161) << muted;
        EXPECT_EQ(talk().speaker, talkCode("C04A")) << muted;
    }
}

// A hit on the speaker of a running hit or item talk who faces the player (or
// while nobody does) starts nothing; a running hit talk of C23A..C23D is ended by
// a new hit on them, and nothing starts.
TEST_F(TalkTriggerTest, HitsDuringARunningHitTalk) {
    Chr& c23a = world.add(Chr::Npc, "C23A", {0, 0, 0});
    Chr& c23b = world.add(Chr::Npc, "C23B", {0, 0, 0});
    Chr& c23c = world.add(Chr::Npc, "C23C", {0, 0, 0});
    Chr& c23d = world.add(Chr::Npc, "C23D", {0, 0, 0});
    entry(78, "C03_V001", {0, -1, -1, -1});
    entry(79, "C03_V002", {1, 3, -1, -1});  // a hit talk that would start
    entry(1100, "C23_V001", {0, -1, -1, -1}, "C23A");
    entry(1101, "C23_V002", {1, 3, -1, -1}, "C23A");
    for (Chr* chr : {npc, &c23a, &c23b, &c23c, &c23d}) chr->frame.forward = {0, 0, -1};
    // clang-format off
    const struct { Chr* hit; const char* speaker; int32_t kind; const char* facing; bool ends; } rows[] = {
        {npc, "C03A", 2, "C03A", false}, {npc, "C03A", 1, "", false},
        {&c23a, "C23A", 1, "C23A", true}, {&c23b, "C23B", 1, "C23B", true},
        {&c23c, "C23C", 1, "C23C", true}, {&c23d, "C23D", 1, "C23D", true},
    };
    // clang-format on
    for (const auto& row : rows) {
        talk().active = 1;
        talk().state = TalkManager::Talking;
        talk().entry = 78;
        talk().speaker = talkCodeOf(row.speaker);
        talk().facingCharacter = talkCodeOf(row.facing);
        talk().triggerKind = row.kind;
        world.hits.clear();
        world.hits[row.hit] = {{player, 3, 0x10001}};
        EXPECT_FALSE(talk().selectNpcTalk()) << row.speaker << " " << row.kind << ": nothing started";
        EXPECT_EQ(talk().active, row.ends ? 0 : 1) << row.speaker << " " << row.kind;
        EXPECT_EQ(talk().entry, row.ends ? -1 : 78) << row.speaker << " " << row.kind;
    }
}

// An item talk tests the item the character now holds with its row's item test: a
// GN00 for test 8, a hilt (HT) for test 48; another item starts nothing.
TEST_F(TalkTriggerTest, AnItemTalkTestsTheHeldItem) {
    npc->frame.forward = {0, 0, -1};
    // clang-format off
    const struct { const char* code; int32_t test; bool starts; } rows[] = {
        {"GN00", 8, true}, {"HT00", 8, false}, {"HT00", 48, true}, {"GN00", 48, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        talk().end();
        talk().resetTriggers();
        talk().delayCountdown = 0;
        talk().approachDelay = 20;
        talk().floorTalkDone = 1;
        entry(78, "C03_V001", {2, row.test, -1, -1});
        world.items[0x3001] = {0, talkCodeOf(row.code)};
        world.held[npc] = 0x3001;
        world.menuTarget = talkCode("C03A");
        ticks(1);
        EXPECT_EQ(talk().entry, row.starts ? 78 : -1) << row.code << " test " << row.test;
    }
}

// A hit by J030 is a kind-1 hit of type 2; an item given from the item menu to a
// character is a kind-2 talk about the item it now holds.
TEST_F(TalkTriggerTest, HitsByJ030AndItemsGivenFromTheItemMenu) {
    entry(78, "C03_V001", {1, 0, -1, -1});  // type 0 only
    entry(79, "C03_V002", {1, 2, -1, -1});
    npc->frame.forward = {0, 0, -1};
    Chr& j030 = world.add(Chr::WorldObject, "J030", {500, 0, 0});
    world.hits[npc] = {{&j030, 0, 0}};
    ticks(1);
    EXPECT_EQ(talk().entry, 79);
    EXPECT_EQ(talk().triggerKind, 1);

    talk().resetTriggers();
    talk().loaded = 0;
    talk().delayCountdown = 0;
    talk().approachDelay = 20;
    talk().floorTalkDone = 1;
    world.hits.clear();
    entries.rows[78].kind = 0;
    entry(79, "C03_V002", {2, 8, -1, -1});
    world.items[0x3001] = {0, talkCode("GN00")};
    world.held[npc] = 0x3001;
    world.menuTarget = talkCode("C03A");
    ticks(1);
    EXPECT_EQ(talk().entry, 79);
    EXPECT_EQ(talk().triggerKind, 2);
    EXPECT_EQ(talk().hookCharacter, talkCode("C03A"));
    EXPECT_EQ(world.menuTarget, 0xFFFFFFFFu);
}

// C24A's item talk marks an IS item it was hit with, once flag 5 is set.
TEST_F(TalkTriggerTest, C24AsItemTalkMarksTheStoneOnceFlag5IsSet) {
    npc->frame.forward = {0, 0, -1};
    Chr& c24 = world.add(Chr::Npc, "C24A", {0, 0, 0});
    c24.frame.forward = {0, 0, -1};
    entry(1159, "C24_V001", {2, 7, -1, -1}, "C24A");
    Chr& stone = world.add(Chr::Item, "IT02", {500, 0, 0});
    const TalkItemHandle handle = talkCharacterHandle(&stone);
    for (const bool flag5 : {false, true}) {
        if (flag5) GameFlags::instance().set(5);
        talk().resetTriggers();
        talk().loaded = 0;
        talk().delayCountdown = 0;
        talk().approachDelay = 20;
        talk().floorTalkDone = 1;
        world.items[handle] = {0, talkCode("IS05")};
        world.hits[&c24] = {{&stone, 0, 1}};
        ticks(1);
        EXPECT_EQ(talk().entry, 1159) << flag5;
        EXPECT_EQ(world.items[handle].stateBits, flag5 ? 0x10000u : 0u) << flag5;
    }
}

TEST_F(TalkTriggerTest, RoomsAndPlaces) {
    GameFlags::instance().set(kGateFlag);
    entry(5, "R_ROOM", {3, 3, -1, -1}, "C25B");
    entry(6, "R_PLACE", {3, 3, 0, 4}, "C25B");
    world.rooms[player] = 2;
    world.roomClasses[2] = 3;
    npc->frame.forward = {0, 0, -1};
    ticks(1);
    EXPECT_EQ(talk().entry, 5);
    EXPECT_EQ(talk().triggerKind, 3);
    EXPECT_EQ(talk().placeEntries[0], 6);
    EXPECT_EQ(talk().placeEntries[1], -1);
    ticks(1);
    ASSERT_EQ(talk().state, TalkManager::Talking);
    talk().end();
    ticks(2);  // the same class again: nothing new
    EXPECT_EQ(talk().active, 0);

    // Place row 4 lies at the room's origin + (1000, 1500), radius 250.
    player->frame.position = {2000 + 1000, 0, 2002 + 1500 + 240};
    EXPECT_TRUE(talk().checkPlaces());
    EXPECT_EQ(talk().entry, 6);
    EXPECT_EQ(talk().triggerKind, 5);
    EXPECT_EQ(talk().currentPlace, 6);
    talk().active = 0;
    talk().state = TalkManager::Idle;
    talk().loaded = 0;
    EXPECT_FALSE(talk().checkPlaces());  // still inside: asked only on entering
    player->frame.position = {0, 0, 100};
    talk().checkPlaces();
    EXPECT_EQ(talk().currentPlace, -1);

    // A corridor notes the room left and makes the next room start over. The
    // periodic check clears the note again unless a talk's first steps run.
    world.rooms[player] = -1;
    talk().step = 1;
    ticks(1);
    EXPECT_TRUE(GameFlags::instance().test(3652));
    EXPECT_EQ(talk().roomClass, -1);
    world.rooms[player] = 2;
    ticks(1);
    EXPECT_EQ(talk().entry, 5);
}

// Room 0 is a room like any other; a position without a floor cell (-2) is
// neither a room nor a corridor and changes nothing.
TEST_F(TalkTriggerTest, RoomZeroIsARoomAndNoCellChangesNothing) {
    GameFlags::instance().set(kGateFlag);
    entry(5, "R_ROOM", {3, 3, -1, -1}, "C25B");
    npc->frame.forward = {0, 0, -1};
    world.roomClasses[0] = 3;
    talk().roomClass = 12;
    talk().step = 1;  // keeps the periodic check from clearing the notes
    world.rooms[player] = -2;
    ticks(1);
    EXPECT_EQ(talk().roomClass, 12);
    EXPECT_FALSE(GameFlags::instance().test(3653));
    world.rooms[player] = 0;
    ticks(1);
    EXPECT_EQ(talk().entry, 5);
    EXPECT_EQ(talk().triggerKind, 3);
}

// The first entry of the table is a room talk like any other.
TEST_F(TalkTriggerTest, EntryZeroStartsAsARoomTalk) {
    GameFlags::instance().set(kGateFlag);
    entry(0, "R_ZERO", {3, 3, -1, -1}, "C25B");
    npc->frame.forward = {0, 0, -1};
    world.rooms[player] = 2;
    world.roomClasses[2] = 3;
    ticks(1);
    EXPECT_EQ(talk().entry, 0);
    EXPECT_EQ(talk().triggerKind, 3);
}

// Each marked place is a circle about a point given from the room's origin
// (room 2 of the fake world lies at 2000, 2002): the player 1 inside its
// radius on either side in x and in z enters it, on the radius does not.
TEST_F(TalkTriggerTest, EachMarkedPlaceAtItsEdges) {
    // clang-format off
    const struct { int32_t row; float x; float z; float radius; } places[] = {
        {1, -600, 500, 250},  {2, 800, 2500, 100}, {3, 1000, 2500, 100}, {4, 1000, 1500, 250},
        {5, 0, 1300, 200},    {6, 0, -200, 200},   {7, 1600, -2250, 200}, {8, 1000, 1700, 200},
        {9, -600, -1450, 500},
    };
    // clang-format on
    world.rooms[player] = 2;
    for (const auto& place : places) {
        entry(6, "R_PLACE", {3, 3, 0, place.row}, "C25B");
        for (const float edge : {place.radius - 1.0f, place.radius}) {
            const float offsets[4][2] = {{edge, 0}, {-edge, 0}, {0, edge}, {0, -edge}};
            for (const auto& offset : offsets) {
                talk().end();
                talk().active = 0;
                talk().state = TalkManager::Idle;
                talk().currentPlace = -1;
                talk().placeEntries.fill(-1);
                talk().placeEntries[0] = 6;
                player->frame.position = {2000 + place.x + offset[0], 0, 2002 + place.z + offset[1]};
                const bool inside = edge < place.radius;
                EXPECT_EQ(talk().checkPlaces(), inside)
                    << "row " << place.row << " at " << offset[0] << " " << offset[1];
                EXPECT_EQ(talk().currentPlace, inside ? 6 : -1) << "row " << place.row;
            }
        }
    }
}

// A place whose talk the story refuses is left as no place, so it is asked again on the
// next check and starts once the story allows it.
TEST_F(TalkTriggerTest, APlaceTheStoryRefusesIsAskedAgain) {
    entry(6, "R_PLACE", {3, 3, 0, 4}, "C25B");
    entries.story[6] = false;
    world.rooms[player] = 2;
    talk().placeEntries.fill(-1);
    talk().placeEntries[0] = 6;
    player->frame.position = {2000 + 1000, 0, 2002 + 1500};
    EXPECT_FALSE(talk().checkPlaces());
    EXPECT_EQ(talk().currentPlace, -1);
    entries.story[6] = true;
    EXPECT_TRUE(talk().checkPlaces());
    EXPECT_EQ(talk().entry, 6);
    EXPECT_EQ(talk().triggerKind, 5);
}

// Leaving a room of class 3, 12, 2 or 1 for a corridor notes its flag; other
// classes note none.
TEST_F(TalkTriggerTest, RoomLeftFlagsByClass) {
    const struct {
        int32_t roomClass;
        uint32_t flag;
    } rows[] = {{3, 3652}, {12, 3653}, {2, 3654}, {1, 3655}, {4, 0}, {0, 0}};
    npc->frame.forward = {0, 0, -1};
    for (const auto& row : rows) {
        GameFlags::instance().clearAll();
        GameFlags::instance().set(kGateFlag);
        talk().roomClass = row.roomClass;
        talk().step = 1;  // keeps the periodic check from clearing the notes
        world.rooms[player] = -1;
        talk().dispatchTriggers();
        for (uint32_t f = 3652; f <= 3655; ++f)
            EXPECT_EQ(GameFlags::instance().test(f), f == row.flag) << "class " << row.roomClass << " flag " << f;
        EXPECT_EQ(talk().roomClass, -1);
    }
}

// An item lost from the world notes 3645 and the flag of its code.
TEST_F(TalkTriggerTest, LostItemFlagsByCode) {
    const struct {
        const char* code;
        uint32_t flag;
    } rows[] = {{"HT00", 3646}, {"BN15", 3647}, {"BN14", 3648}, {"BN02", 3649},
                {"BN00", 3650}, {"BX00", 3651}, {"BN01", 0},    {"HT01", 0}};
    for (const auto& row : rows) {
        GameFlags::instance().clearAll();
        GameFlags::instance().set(kGateFlag);
        world.items[0x2001] = {0, talkCodeOf(row.code)};
        talkMarkItemMemory(0x2001);
        EXPECT_TRUE(GameFlags::instance().test(3645)) << row.code;
        for (uint32_t f = 3646; f <= 3651; ++f)
            EXPECT_EQ(GameFlags::instance().test(f), f == row.flag) << row.code << " flag " << f;
    }
}

struct LowCase {
    int32_t last;
    int32_t now;
    std::vector<uint32_t> flags;
    bool talk;
};

TEST_F(TalkTriggerTest, HpAndVtThresholds) {
    entry(100, "LOW_HP", {6, -1, -1, -1});
    entry(101, "LOW_VT", {7, -1, -1, -1});
    // clang-format off
    const std::vector<LowCase> hp = {
        {11, 0,  {3671}, true},  {35, 25, {3673}, false}, {25, 15, {3672}, false}, {35, 15, {3673}, false},
        {29, 25, {},     false}, {10, 9,  {},     true},  {9,  5,  {},     false}, {0,  0,  {},     false},
        {21, 20, {},     false}, {11, 10, {},     false},  // reaching a threshold is not falling below it
    };
    const std::vector<LowCase> vt = {
        {35, 0,  {3667, 3670, 3668}, true}, {20, 12, {3669}, false}, {12, 5, {3668}, true},
        {31, 29, {3670},             false}, {5, 0,  {3667}, false},
        {30, 29, {},                 false},  // 100 x 0.3 in single precision lies above 30
        {16, 15, {3669},             false},  // and 100 x 0.15 above 15
    };
    // clang-format on
    const std::vector<uint32_t> watched = {3667, 3668, 3669, 3670, 3671, 3672, 3673};
    auto run = [&](const std::vector<LowCase>& cases, bool isHp) {
        for (const LowCase& c : cases) {
            GameFlags::instance().clearAll();
            GameFlags::instance().set(kGateFlag);
            talk().end();
            talk().active = 0;
            talk().state = TalkManager::Idle;
            talk().entry = -1;
            (isHp ? talk().lastHp : talk().lastVt) = c.last;
            (isHp ? player->status.hp : player->status.vt) = c.now;
            const bool started = isHp ? talk().checkHpLow() : talk().checkVtLow();
            const std::string row = (isHp ? "HP " : "VT ") + std::to_string(c.last) + " -> " + std::to_string(c.now);
            EXPECT_EQ(started, c.talk) << row;
            EXPECT_EQ(talk().entry, c.talk ? (isHp ? 100 : 101) : -1) << row;
            if (c.talk) {
                EXPECT_EQ(talk().startedByCharacter, 0) << row;
            }
            for (uint32_t f : watched) {
                const bool expected = std::find(c.flags.begin(), c.flags.end(), f) != c.flags.end();
                EXPECT_EQ(GameFlags::instance().test(f), expected) << row << " flag " << f;
            }
            EXPECT_EQ(isHp ? talk().lastHp : talk().lastVt, c.now) << row;
        }
    };
    run(hp, true);
    run(vt, false);
}

TEST_F(TalkTriggerTest, DwellingStartsADwellTalk) {
    entry(78, "C03_V001", {8, -1, -1, -1});
    npc->frame.forward = {0, 0, -1};
    world.stick = 1.0f;
    for (const float distance : {70.0f, 69.0f}) {
        talk().dwellCount = 0;
        player->frame.position = {0, 0, distance};
        talk().dispatchTriggers();
        EXPECT_EQ(talk().dwellCount, distance < 70.0f ? 1u : 0u) << distance;
    }
    talk().dwellCount = 0;
    player->frame.position = {0, 0, 50};
    world.stick = 1.0f;
    for (int i = 0; i < 60; ++i) EXPECT_FALSE(talk().dispatchTriggers()) << i;
    EXPECT_EQ(talk().dwellCount, 60u);
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().triggerKind, 8);
    EXPECT_EQ(talk().speaker, talkCode("C03A"));
    EXPECT_EQ(talk().dwellCount, 0u);
}

// A dwell talk is one of the dweller's own entries: another speaker's dwell entry does not
// start, and the dwell is forgotten.
TEST_F(TalkTriggerTest, ADwellTalkIsOneOfTheDwellersOwnEntries) {
    entry(5, "OTHER", {8, -1, -1, -1}, "C25B");
    npc->frame.forward = {0, 0, -1};
    player->frame.position = {0, 0, 50};
    world.stick = 1.0f;
    talk().dwellCount = 61;
    talk().dwellCharacter = talkCode("C03A");
    EXPECT_FALSE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, -1);
    EXPECT_EQ(talk().dwellCount, 0u);
    EXPECT_EQ(talk().dwellCharacter, 0u);
}

// After a talk was heard to its end, its character facing the player on and on starts no
// in-view follow-up: no talk leaves a speaker code behind for it.
TEST_F(TalkTriggerTest, NoFollowUpStartsWhileTheHeardCharacterKeepsFacing) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    entry(79, "C03_V002", {9, -1, -1, -1});
    ticks(3);
    ASSERT_EQ(talk().state, TalkManager::Talking);
    world.voice = 0;
    reads();
    ticks(300);
    EXPECT_EQ(talk().speakerInView, 1);
    EXPECT_EQ(talk().followUpCountdown, 90);
    EXPECT_EQ(reads(), 0) << "no talk file read: nothing started";
}

TEST_F(TalkTriggerTest, AFollowUpTalkAfterAnApproachTalkWasHeard) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    entry(79, "C03_V002", {10, -1, -1, -1});
    ticks(3);
    ASSERT_EQ(talk().state, TalkManager::Talking);
    world.voice = 0;
    ticks(1);
    EXPECT_EQ(talk().followUpSpeaker, talkCode("C03A"));
    npc->frame.forward = {0, 0, -1};  // out of view
    world.take();
    ticks(1);
    EXPECT_EQ(talk().entry, 79);
    EXPECT_EQ(talk().triggerKind, 10);
    EXPECT_EQ(talk().speaker, 0u);
    EXPECT_EQ(talk().followUpSpeaker, 0u);
}

// The follow-up after a heard talk is one of its speaker's own entries: another
// speaker's follow-up entry does not start, and the follow-up is forgotten.
TEST_F(TalkTriggerTest, AFollowUpIsOneOfTheSpeakersOwnEntries) {
    entry(5, "OTHER", {10, -1, -1, -1}, "C25B");
    npc->frame.forward = {0, 0, -1};  // out of view
    talk().speaker = talkCode("C03A");
    talk().followUpSpeaker = talkCode("C03A");
    EXPECT_FALSE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, -1);
    EXPECT_EQ(talk().speaker, 0u);
    EXPECT_EQ(talk().followUpSpeaker, 0u);

    // Its own follow-up entry starts and ends the tick's pass.
    entry(78, "C03_V001", {10, -1, -1, -1});
    talk().speaker = talkCode("C03A");
    talk().followUpSpeaker = talkCode("C03A");
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, 78);
    EXPECT_EQ(talk().triggerKind, 10);
}

// The in-view follow-up counts only while no talk runs: a running talk whose speaker
// stays in view for 100 ticks is not replaced by a follow-up entry.
TEST_F(TalkTriggerTest, AFollowUpInViewDoesNotReplaceTheRunningTalk) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    entry(79, "C03_V002", {9, -1, -1, -1});
    ticks(3);
    ASSERT_EQ(talk().state, TalkManager::Talking);
    ticks(100);
    EXPECT_EQ(talk().speakerInView, 1);
    EXPECT_EQ(talk().entry, 78);
    EXPECT_EQ(talk().triggerKind, 0);
}

// The periodic check runs while the talk is past its first 20 steps (or none runs) and
// the progress gate holds.
TEST_F(TalkTriggerTest, ThePeriodicCheckWaitsForTheGateAndTheTalksFirstSteps) {
    entry(79, "PERIODIC", {13, -1, -1, -1}, "C25B");
    npc->frame.forward = {0, 0, -1};
    // clang-format off
    const struct { bool gate; int32_t step; bool starts; } rows[] = {
        {false, -1, false}, {true, -1, true}, {true, 0, false}, {true, 20, false}, {true, 21, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        GameFlags::instance().clearAll();
        if (row.gate) GameFlags::instance().set(kGateFlag);
        talk().end();
        talk().active = 0;
        talk().state = TalkManager::Idle;
        talk().entry = -1;
        talk().tickCount = 0;
        talk().step = row.step;
        EXPECT_EQ(talk().dispatchTriggers(), row.starts) << row.gate << " " << row.step;
        EXPECT_EQ(talk().entry, row.starts ? 79 : -1) << row.gate << " " << row.step;
        EXPECT_EQ(talk().tickCount, row.starts ? 1 : 0) << row.gate << " " << row.step;
    }
}

TEST_F(TalkTriggerTest, PeriodicChecksAndScheduledTalks) {
    entry(78, "C03_V001", {0, -1, -1, -1});
    GameFlags& flags = GameFlags::instance();
    flags.set(kGateFlag);
    flags.set(3650);
    flags.set(3673);
    std::strcpy(talk().scheduledName.data(), "C03_V001");
    talk().scheduledCountdown = 2;
    world.run = 0x10000;  // only the periodic check runs
    EXPECT_FALSE(talk().dispatchTriggers());
    EXPECT_FALSE(flags.test(3650));
    EXPECT_TRUE(flags.test(3673));
    EXPECT_EQ(talk().facingCharacter, 0u);  // the approach did not run
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, 78);
    EXPECT_EQ(talk().triggerKind, 13);
    EXPECT_EQ(talk().speaker, 0u);
    EXPECT_EQ(talk().tickCount, 2);

    // A scheduled name that no entry has falls back to the periodic search.
    entry(79, "PERIODIC", {13, -1, -1, -1}, "C25B");
    talk().end();
    talk().active = 0;
    talk().state = TalkManager::Idle;
    std::strcpy(talk().scheduledName.data(), "NO_SUCH");
    talk().scheduledCountdown = 1;
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, 79);
}

TEST_F(TalkTriggerTest, APeriodicTalkWithoutScheduleAndTheEighteenHundredTickTalk) {
    GameFlags::instance().set(kGateFlag);
    entry(79, "PERIODIC", {13, -1, -1, -1}, "C25B");
    npc->frame.forward = {0, 0, -1};
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, 79);
    EXPECT_EQ(talk().triggerKind, 13);

    // Kind 15 asks on the tick the countdown runs out, and only while no talk is active.
    entries.rows[79].kind = 0;
    entry(80, "EVERY1800", {15, -1, 1800, -1}, "C25B");
    for (const int32_t active : {1, 0}) {
        talk().active = active;
        talk().state = TalkManager::Idle;
        talk().entry = -1;
        talk().periodicCountdown = 1;
        EXPECT_EQ(talk().dispatchTriggers(), active == 0) << active;
        EXPECT_EQ(talk().entry, active == 0 ? 80 : -1) << active;
        if (active == 0) {
            EXPECT_EQ(talk().startedByCharacter, 0);
        }
        EXPECT_EQ(talk().periodicCountdown, 1800);
    }
    // Before the countdown runs out, and with the triggers off (bit 16), nothing asks.
    for (const uint32_t run : {0u, 0x10000u}) {
        world.run = run;
        talk().end();
        talk().active = 0;
        talk().state = TalkManager::Idle;
        talk().entry = -1;
        talk().periodicCountdown = run == 0 ? 2 : 1;
        EXPECT_FALSE(talk().dispatchTriggers()) << run;
        EXPECT_EQ(talk().entry, -1) << run;
        EXPECT_EQ(talk().periodicCountdown, 1) << run;
    }
}

TEST_F(TalkTriggerTest, FloorTalkOnceAndTheNotedItem) {
    entry(78, "FLOOR", {4, 1, -1, -1}, "C25B");
    talk().floorTalkDone = 0;
    npc->frame.forward = {0, 0, -1};
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().triggerKind, 4);
    talk().state = TalkManager::Idle;
    entries.rows[78].a = 2;  // floor level 2 only
    EXPECT_FALSE(talk().dispatchTriggers());
    EXPECT_EQ(talk().floorTalkDone, 1);

    entry(90, "NOTED", {12, 8, -1, -1}, "C25B");
    world.items[0x1001] = {0, talkCode("GN00")};
    talkNoteGivenItem(0x1001, 0);
    world.floorValueByte = 2;
    EXPECT_FALSE(talk().dispatchTriggers());  // not in a room of class 32
    EXPECT_EQ(talk().item1, 0u);
    talkNoteGivenItem(0x1001, 0);
    talk().roomClass = 32;
    EXPECT_TRUE(talk().dispatchTriggers());
    EXPECT_EQ(talk().entry, 90);
    EXPECT_EQ(talk().triggerKind, 12);
    EXPECT_EQ(talk().startedByCharacter, 0) << "no character's talk: distance does not end it";
    EXPECT_EQ(talk().speaker, 0u);
    EXPECT_EQ(talk().item1, 0u);
}

TEST_F(TalkTriggerTest, TalkMemoriesFromTheItemRules) {
    GameFlags& flags = GameFlags::instance();
    world.items[0x2001] = {0, talkCode("BN14")};
    talkMarkItemMemory(0x2001);
    talkMarkMemoryYesNo(true);
    EXPECT_FALSE(flags.test(3645) || flags.test(3648) || flags.test(3659));  // the memories need the gate
    flags.set(kGateFlag);
    talkMarkItemMemory(0x2001);
    talkMarkMemoryYesNo(false);
    talkMarkMemoryA();
    talkMarkMemoryB();
    for (uint32_t f : {3645u, 3648u, 3660u, 3664u, 3663u}) EXPECT_TRUE(flags.test(f)) << f;
    EXPECT_FALSE(flags.test(3659));
    talkMarkMemoryYesNo(true);
    EXPECT_TRUE(flags.test(3659));

    world.storage = 5;
    talk().storageFullNote = 0;
    talkNoteItemRank(3);
    EXPECT_EQ(talk().item2Value, 3);
    EXPECT_EQ(talk().storageFullNote, 1);
}

// Another character facing the player ends a running approach or hit talk
// (trigger kinds 0 to 2) of a speaker it is not; any other talk runs on.
TEST_F(TalkTriggerTest, AnotherFacingCharacterEndsOnlyAnApproachOrHitTalk) {
    // clang-format off
    const struct { int32_t kind; bool ends; } rows[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, false}};
    // clang-format on
    for (const auto& row : rows) {
        talk().active = 1;
        talk().state = TalkManager::Talking;
        talk().startedByCharacter = 0;
        talk().speaker = talkCode("C05A");
        talk().triggerKind = row.kind;
        talk().facingCharacter = talkCode("C03A");  // it faced the player on the tick before
        ticks(1);
        EXPECT_EQ(talk().active == 0, row.ends) << row.kind;
    }
}

}  // namespace
}  // namespace zimbrel::game
