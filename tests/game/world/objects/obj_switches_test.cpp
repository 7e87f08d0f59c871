// Floor switches over real ticks: who presses them, what one press fires
// (shots, jets, pistons, beams), releasing, and the traps' own flight.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures/collision_meshes.h"
#include "game/floor/collision.h"
#include "game/objects/obj_classes.h"
#include "obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr Vec3 kSwitchAt{600.0f, 0.0f, 600.0f};

// The live instances of the effect, each checked at the scale on all three axes.
int scaledEffects(int32_t number, float scale) {
    int n = 0;
    for (const EffectInstance& instance : effectsWorld().instances)
        if (instance.inUse != 0 && instance.effect == number) {
            ++n;
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(instance.scale[k], scale) << "effect " << number;
        }
    return n;
}

// A trap's strike: no power, attack id 0, no status, the effect bits given, no source tag.
void expectPlainHit(const RecordedHit& hit, uint32_t effectBits) {
    EXPECT_EQ(hit.power, 0.0f);
    EXPECT_EQ(hit.attackId, 0);
    EXPECT_EQ(hit.statusBits, 0u);
    EXPECT_EQ(hit.effectBits, effectBits);
    EXPECT_EQ(hit.sourceTag, 0u);
}

int placedWithTag(const ObjFloor& floor, const char* code) {
    int n = 0;
    for (Chr* chr : floor.withTag(code)) n += chr->kind == Chr::PlacedObject ? 1 : 0;
    return n;
}

// An enemy presses a switch as the player does, once per stepping on; a
// non-player character never does. Switch 9 fires its three emitters: numbers
// 9 to 11 shoot O00D shots; switch 10's emitter 12 shoots an O01D shot.
TEST(ObjSwitches, PressingFiresTheEmittersOncePerStep) {
    ObjFloor floor;
    Chr* first = floor.object("O09C", kSwitchAt);
    floor.object("O10C", {1600.0f, 0.0f, 600.0f});
    for (const char* code : {"O09D", "O10D", "O11D", "O12D"}) floor.object(code, {2000.0f, 0.0f, 2000.0f});
    Chr* npc = floor.fighter(kSwitchAt, Chr::Npc, "C05A");
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O00D"), 0);
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O00D"), 3);
    EXPECT_EQ(floor.sound.count(29), 1);
    EXPECT_EQ(floor.sound.lastVolume[29], 1.0f);
    // Pressed, the switch is turned half a turn about its right axis.
    EXPECT_NEAR(first->frame.forward.z, -1.0f, 1e-5f);
    EXPECT_NEAR(first->frame.up.y, -1.0f, 1e-5f);
    floor.ticks(3);  // standing still fires nothing more
    EXPECT_EQ(placedWithTag(floor, "O00D"), 3);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.place(*npc, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    EXPECT_NEAR(first->frame.forward.z, 1.0f, 1e-5f);  // and back when released
    EXPECT_NEAR(first->frame.up.y, 1.0f, 1e-5f);
    floor.place(*enemy, kSwitchAt);
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O00D"), 6);
    floor.place(*enemy, {1600.0f, 0.0f, 600.0f});
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O01D"), 1);
}

// A character presses a switch when it stands strictly within 100 of it across
// (x and z) and strictly within 20 of its height: the switch is moved here, the
// enemy stands still on the floor.
TEST(ObjSwitches, PressedOnlyStrictlyWithinTheSwitchsReach) {
    // clang-format off
    const struct { Vec3 offset; bool pressed; float raised = 0.0f; } cases[] = {
        {{99.9f, 0.0f, 0.0f}, true},  {{100.0f, 0.0f, 0.0f}, false}, {{-99.9f, 0.0f, 0.0f}, true},
        {{-100.0f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 99.9f}, true}, {{0.0f, 0.0f, -100.0f}, false},
        {{0.0f, 19.9f, 0.0f}, true},  {{0.0f, 20.0f, 0.0f}, false},  {{0.0f, -19.9f, 0.0f}, true},
        {{0.0f, -20.0f, 0.0f}, false},
        // Both 300 up (the switch ticks before the enemy could fall): the heights are compared.
        {{0.0f, 19.9f, 0.0f}, true, 300.0f}, {{0.0f, -20.0f, 0.0f}, false, 300.0f},
    };
    // clang-format on
    for (const auto& c : cases) {
        ObjFloor floor;
        const Vec3 up{0.0f, c.raised, 0.0f};
        Chr* plate = floor.object("O06C", kSwitchAt + up + c.offset);
        floor.object("O03D", {200.0f, 100.0f, 200.0f});
        floor.fighter(kSwitchAt + up);
        floor.tick();
        const std::string where = std::to_string(c.offset.x) + " " + std::to_string(c.offset.y) + " " +
                                  std::to_string(c.offset.z) + " raised " + std::to_string(c.raised);
        EXPECT_EQ((plate->object->iwork[12] & 1) != 0, c.pressed) << where;
        EXPECT_EQ(placedWithTag(floor, "O00D"), c.pressed ? 1 : 0) << where;
    }
}

// A switch in no row of the table: number 0 activates the emitter O00D, 1 to 4
// activate O01D, any other number nothing. Both emitters (numbers 0 and 1) shoot
// O00D shots, told apart by where they start.
TEST(ObjSwitches, SwitchesOutsideTheTableActivateTheFirstEmitters) {
    const Vec3 firstAt{200.0f, 100.0f, 200.0f};
    const Vec3 secondAt{400.0f, 100.0f, 200.0f};
    // clang-format off
    const struct { const char* plate; int first; int second; } cases[] = {
        {"O00C", 1, 0}, {"O01C", 0, 1}, {"O04C", 0, 1}, {"O29C", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        ObjFloor floor;
        floor.object(c.plate, kSwitchAt);
        floor.object("O00D", firstAt);
        floor.object("O01D", secondAt);
        floor.fighter(kSwitchAt);
        floor.tick();
        int first = 0;
        int second = 0;
        for (Chr* chr : floor.withTag("O00D")) {
            if (chr->kind != Chr::PlacedObject) continue;
            first += chr->frame.position.x == firstAt.x ? 1 : 0;
            second += chr->frame.position.x == secondAt.x ? 1 : 0;
        }
        EXPECT_EQ(first, c.first) << c.plate;
        EXPECT_EQ(second, c.second) << c.plate;
    }
}

// Every object a switch can name (emitters, pistons, jet vents, beam posts),
// each at a place of its own away from the switch.
std::map<std::string, Chr*> everyTarget(ObjFloor& floor) {
    const struct {
        char letter;
        int count;
    } kinds[] = {{'D', 20}, {'E', 40}, {'F', 6}, {'G', 5}, {'H', 16}, {'I', 3}};
    std::map<std::string, Chr*> out;
    float z = 1800.0f;
    for (const auto& kind : kinds) {
        for (int n = 0; n < kind.count; ++n) {
            char code[5] = {'O', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), kind.letter, 0};
            out[code] = floor.object(code, {-1800.0f + 80.0f * n, 0.0f, z});
        }
        z += 300.0f;
    }
    return out;
}

// Whether the target was activated: an emitter has a shot task at its place, a
// piston runs, a jet vent has a jet task of its code, a beam post is lit.
bool activated(const std::string& code, const Chr& target) {
    const char letter = code[3];
    if (letter == 'E') return target.object->iwork2[11] != 0;
    if (letter == 'H') return target.object->iwork[10] != -1;
    for (const Chr* chr : characterList().live) {
        if (chr->kind != Chr::PlacedObject) continue;
        if (letter == 'D' ? chr->frame.position == target.frame.position : chr->tag == tagOf(code.c_str())) return true;
    }
    return false;
}

// One press of each switch number activates exactly the targets of its row
// (the second numbers 7, 8, 9, 13 and 14 those of the row they share).
TEST(ObjSwitches, EachNumberActivatesTheTargetsOfItsRow) {
    // clang-format off
    const struct { const char* plate; std::vector<std::string> targets; } rows[] = {
        {"O50C", {"O02I"}}, {"O49C", {"O01I"}}, {"O48C", {"O00I"}},
        {"O47C", {"O10H", "O11H", "O12H"}}, {"O46C", {"O04H", "O05H", "O06H"}}, {"O45C", {"O00H", "O01H"}},
        {"O44C", {"O04G"}}, {"O43C", {"O03G"}}, {"O42C", {"O02G"}}, {"O41C", {"O01G"}}, {"O40C", {"O00G"}},
        {"O35C", {"O05F"}}, {"O34C", {"O04F"}}, {"O33C", {"O03F"}}, {"O32C", {"O02F"}}, {"O31C", {"O01F"}},
        {"O30C", {"O00F"}},
        {"O28C", {"O34E", "O35E", "O36E", "O37E", "O38E", "O39E"}},
        {"O27C", {"O26E", "O27E", "O28E", "O29E", "O30E", "O31E", "O32E", "O33E"}},
        {"O26C", {"O20E", "O21E", "O22E", "O23E", "O24E", "O25E"}},
        {"O25C", {"O08E", "O09E"}}, {"O24C", {"O06E", "O07E"}}, {"O23C", {"O04E", "O05E"}},
        {"O22C", {"O03E"}}, {"O21C", {"O02E"}}, {"O20C", {"O00E", "O01E"}},
        {"O97C", {"O17D", "O18D", "O19D"}}, {"O14C", {"O17D", "O18D", "O19D"}},
        {"O96C", {"O15D", "O16D"}}, {"O13C", {"O15D", "O16D"}},
        {"O12C", {"O14D"}}, {"O11C", {"O13D"}}, {"O10C", {"O12D"}},
        {"O95C", {"O09D", "O10D", "O11D"}}, {"O09C", {"O09D", "O10D", "O11D"}},
        {"O94C", {"O07D", "O08D"}}, {"O08C", {"O07D", "O08D"}},
        {"O93C", {"O04D", "O05D", "O06D"}}, {"O07C", {"O04D", "O05D", "O06D"}},
        {"O06C", {"O03D"}}, {"O05C", {"O02D"}},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.object(row.plate, kSwitchAt);
        const std::map<std::string, Chr*> targets = everyTarget(floor);
        floor.fighter(kSwitchAt);
        floor.tick();
        std::vector<std::string> fired;
        for (const auto& [code, target] : targets)
            if (activated(code, *target)) fired.push_back(code);
        std::vector<std::string> expected = row.targets;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fired, expected) << row.plate;
    }
}

// A switch wears the model of its number's range; each range at both ends.
TEST(ObjSwitches, ModelByNumberRange) {
    // clang-format off
    const struct { const char* plate; int32_t index; const char* model; } rows[] = {
        {"O29C", 0, "DATA/MAP/M06/MG06_00.IGB"}, {"O93C", 0, "DATA/MAP/M06/MG06_00.IGB"},
        {"O30C", 1, "DATA/MAP/M02/MG02_01.IGB"}, {"O39C", 1, "DATA/MAP/M02/MG02_01.IGB"},
        {"O40C", 2, "DATA/MAP/M03/MG03_00.IGB"}, {"O44C", 2, "DATA/MAP/M03/MG03_00.IGB"},
        {"O45C", 3, "DATA/MAP/M07/MG07_04.IGB"}, {"O47C", 3, "DATA/MAP/M07/MG07_04.IGB"},
        {"O48C", 4, "DATA/MAP/M09/MG09_00.IGB"}, {"O69C", 4, "DATA/MAP/M09/MG09_00.IGB"},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.writeModel(row.model);
        Chr* plate = floor.object(row.plate, kSwitchAt);
        EXPECT_EQ(plate->object->iwork[11], row.index) << row.plate;
        EXPECT_EQ(plate->model.parts.size(), 1u) << row.plate;
        EXPECT_EQ(plate->modelFlags, 0x40000010u | 0x40000011u) << row.plate;
    }
}

// A lit post links the partner of its number: the table's seven, O15H for any other.
TEST(ObjSwitches, BeamPostsLinkThePartnerOfTheirNumber) {
    // clang-format off
    const struct { const char* post; const char* partner; } rows[] = {
        {"O00H", "O02H"}, {"O01H", "O03H"}, {"O04H", "O07H"}, {"O05H", "O08H"}, {"O06H", "O09H"},
        {"O10H", "O13H"}, {"O11H", "O14H"}, {"O02H", "O15H"}, {"O03H", "O15H"}, {"O07H", "O15H"},
        {"O12H", "O15H"},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        std::map<std::string, Chr*> posts;
        for (int n = 0; n < 16; ++n) {
            char code[5] = {'O', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 'H', 0};
            posts[code] = floor.object(code, {-1800.0f + 200.0f * n, 0.0f, 2600.0f});
        }
        objActivateTarget(tagOf(row.post));
        Chr* post = posts[row.post];
        EXPECT_EQ(objWorkChr(*post->object, 9), posts[row.partner]) << row.post;
        EXPECT_NE(post->object->iwork[10], -1) << row.post;
    }
}

// A beam strikes with spheres of radius 50 every 100 from the post, the last
// one below the beam's length (truncated): rows just inside and just outside
// every edge of the spheres against the player's upright cylinder (radius 30,
// 150 high), a beam shorter than 1 strikes nothing.
TEST(ObjSwitches, BeamSpheresReachToThePartner) {
    constexpr Vec3 kPost{200.0f, 0.0f, 1000.0f};
    // clang-format off
    const struct { float length; Vec3 victim; bool struck; } rows[] = {
        {300.0f, {279.5f, 0.0f, 0.0f}, true},   {300.0f, {280.5f, 0.0f, 0.0f}, false},  // spheres 0, 100, 200
        {301.0f, {379.5f, 0.0f, 0.0f}, true},   {301.0f, {380.5f, 0.0f, 0.0f}, false},  // and 300
        {150.0f, {179.5f, 0.0f, 0.0f}, true},   {150.0f, {180.5f, 0.0f, 0.0f}, false},
        {300.0f, {-79.5f, 0.0f, 0.0f}, true},   {300.0f, {-80.5f, 0.0f, 0.0f}, false},  // behind the post
        {300.0f, {100.0f, 0.0f, 79.5f}, true},  {300.0f, {100.0f, 0.0f, 80.5f}, false},
        {300.0f, {100.0f, 0.0f, -79.5f}, true}, {300.0f, {100.0f, 0.0f, -80.5f}, false},
        {300.0f, {100.0f, 49.5f, 0.0f}, true},  {300.0f, {100.0f, 50.5f, 0.0f}, false},  // feet above the sphere
        {300.0f, {100.0f, -199.5f, 0.0f}, true}, {300.0f, {100.0f, -200.5f, 0.0f}, false},  // top below it
        {1.0f, {0.0f, 0.0f, 0.0f}, true},       {0.5f, {0.0f, 0.0f, 0.0f}, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* post = floor.object("O00H", kPost);
        floor.object("O02H", kPost + Vec3{row.length, 0.0f, 0.0f});
        floor.place(*floor.player, kPost + row.victim);
        objActivateTarget(tagOf("O00H"));
        floor.tick();
        const std::string where = std::to_string(row.length) + " at " + std::to_string(row.victim.x) + " " +
                                  std::to_string(row.victim.y) + " " + std::to_string(row.victim.z);
        EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), row.struck ? 1 : 0) << where;
        if (row.struck) {
            EXPECT_EQ(recordedHits().back().damageBits, 4u) << where;
            EXPECT_EQ(recordedHits().back().effectBits, 0x1000u) << where;
        }
    }
}

// A beam pair links the partner of its third character and moves both posts
// up and down by 2 a tick over its travel (950 for '0', '2' and '4', else 500);
// posts with an odd third character only stand.
TEST(ObjSwitches, BeamPairsPartnersAndTravel) {
    // clang-format off
    const struct { const char* post; const char* partner; float travel; } rows[] = {
        {"O00K", "O01K", 950.0f}, {"O02K", "O03K", 950.0f}, {"O04K", "O05K", 950.0f},
        {"O06K", "O07K", 500.0f}, {"O08K", "O07K", 500.0f},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        std::map<std::string, Chr*> posts;
        for (const char* code : {row.post, "O01K", "O03K", "O05K", "O07K"})
            posts[code] = floor.object(code, {200.0f + 100.0f * (code[2] - '0'), 0.0f, 600.0f});
        floor.tick();
        Chr* post = posts[row.post];
        ASSERT_EQ(objWorkChr(*post->object, 10), posts[row.partner]) << row.post;
        float highest = 0.0f;
        std::vector<float> ys;
        for (int i = 0; i < 1200; ++i) {
            floor.tick();
            highest = std::max(highest, post->frame.position.y);
            ys.push_back(post->frame.position.y);
        }
        EXPECT_EQ(highest, row.travel) << row.post;
        // Up 2 a tick from its height; held at the travel and turned; down to 0, held and turned again.
        const size_t n = size_t(row.travel / 2);
        const std::vector<float> turns = {ys[0], ys[n - 1], ys[n], ys[n + 1], ys[2 * n], ys[2 * n + 1], ys[2 * n + 2]};
        EXPECT_EQ(turns, (std::vector<float>{2, row.travel, row.travel, row.travel - 2, 0, 0, 2})) << row.post;
        EXPECT_EQ(posts[row.partner]->frame.position.y, post->frame.position.y) << row.post;
    }
    {
        // The player leaves the room: the beam's effect and sound stop once; back in the room it lights again.
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.sound.playHandle = 7;
        Chr* post = floor.object("O00K", {600.0f, 0.0f, 600.0f});
        floor.object("O01K", {900.0f, 0.0f, 600.0f});
        floor.ticks(2);
        ASSERT_EQ(liveEffects(), std::vector<int32_t>{166});
        floor.place(*floor.player, {-1500.0f, 0.0f, -1500.0f});
        floor.ticks(2);
        EXPECT_EQ(post->object->iwork[11], -1);
        EXPECT_EQ(post->object->iwork[12], 0);
        EXPECT_EQ(floor.sound.stops, (std::vector<std::pair<uint32_t, int32_t>>{{7u, 2}}));
        floor.place(*floor.player, {1000.0f, 0.0f, 1000.0f});
        floor.tick();
        EXPECT_NE(post->object->iwork[11], -1);
        EXPECT_EQ(floor.sound.count(53), 2);
    }
    ObjFloor floor;
    Chr* odd = floor.object("O01K", {600.0f, 0.0f, 600.0f});
    floor.object("O07K", {900.0f, 0.0f, 600.0f});
    floor.ticks(3);
    EXPECT_EQ(objWorkChr(*odd->object, 10), nullptr);
    EXPECT_EQ(odd->frame.position.y, 0.0f);
}

// A beam pair strikes as a beam post does, at the posts' height of the tick.
TEST(ObjSwitches, BeamPairSpheresReachToThePartner) {
    constexpr Vec3 kPost{200.0f, 0.0f, 1000.0f};
    const struct {
        float victimX;
        bool struck;
    } rows[] = {{279.5f, true}, {280.5f, false}, {-79.5f, true}, {-80.5f, false}};
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* post = floor.object("O00K", kPost);
        floor.object("O01K", kPost + Vec3{300.0f, 0.0f, 0.0f});
        floor.place(*floor.player, kPost + Vec3{row.victimX, 0.0f, 0.0f});
        floor.tick();  // links the partner
        EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), 0);
        floor.tick();  // the posts at 2: the player's feet lie within the spheres
        EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), row.struck ? 1 : 0) << row.victimX;
        floor.ticks(23);  // attack ids 0, 8 and 16: struck again every 8 ticks
        EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), row.struck ? 3 : 0) << row.victimX;
    }
}

// A moving piston strikes with a sphere of radius 80 held 200 behind its face
// (against its right axis): rows just inside and outside on every axis.
TEST(ObjSwitches, PistonSphereBehindItsFace) {
    constexpr Vec3 kPiston{1400.0f, 0.0f, 1000.0f};
    constexpr Vec3 kCentre{1200.0f, 0.0f, 1000.0f};
    // clang-format off
    const Vec3 inside[] = {{109.5f, 0.0f, 0.0f}, {-109.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 109.5f},
                           {0.0f, 0.0f, -109.5f}, {0.0f, 79.5f, 0.0f}, {0.0f, -229.5f, 0.0f}};
    const Vec3 outside[] = {{110.5f, 0.0f, 0.0f}, {-110.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 110.5f},
                            {0.0f, 0.0f, -110.5f}, {0.0f, 80.5f, 0.0f}, {0.0f, -230.5f, 0.0f}};
    // clang-format on
    for (const bool struck : {true, false}) {
        for (const Vec3& offset : struck ? inside : outside) {
            ObjFloor floor;
            Chr* piston = floor.object("O03E", kPiston);
            ObjData& d = *piston->object;
            ASSERT_FLOAT_EQ(piston->frame.right.x, 1.0f);
            d.fwork[14] = kPiston.x, d.fwork[15] = kPiston.y, d.fwork[16] = kPiston.z;
            d.fwork[17] = 0.0f;
            d.iwork[18] = 100;
            d.iwork2[11] = 0x1BC3B0;  // holding: the piston stays where it is
            floor.place(*floor.player, kCentre + offset);
            floor.tick();
            EXPECT_EQ(ObjFloor::hitsOn(floor.player, piston), struck ? 1 : 0)
                << offset.x << " " << offset.y << " " << offset.z;
            if (struck && !recordedHits().empty()) {
                EXPECT_EQ(recordedHits().back().damageBits, 0u);
                expectPlainHit(recordedHits().back(), 0x1002u);
            }
        }
    }
    // An idle piston strikes nothing, even at the sphere's centre.
    ObjFloor floor;
    Chr* piston = floor.object("O03E", kPiston);
    floor.place(*floor.player, kCentre);
    floor.tick();
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, piston), 0);
}

// Pistons numbered 20 to 39 are rolled at set-up; the others keep their frame.
TEST(ObjSwitches, PistonsTwentyToThirtyNineAreRolled) {
    const struct {
        const char* code;
        bool rolled;
    } rows[] = {{"O19E", false}, {"O20E", true}, {"O39E", true}, {"O40E", false}};
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* piston = floor.object(row.code, {1400.0f, 0.0f, 1000.0f});
        EXPECT_EQ(piston->frame.right.x < 0.5f, row.rolled) << row.code;
    }
}

// The effects and sounds of a press, a lit beam, a beam pair, the shots (at
// the end of the delay and on impact) and the jets of each letter.
TEST(ObjSwitches, EffectsAndSoundsOfEachTrap) {
    {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.object("O45C", kSwitchAt);
        floor.object("O00H", {200.0f, 0.0f, 2000.0f});
        floor.object("O02H", {600.0f, 0.0f, 2000.0f});
        floor.fighter(kSwitchAt);
        floor.tick();
        EXPECT_EQ(liveEffects(), (std::vector<int32_t>{164, 217}));
        EXPECT_EQ(floor.sound.ids, (std::vector<int32_t>{29, 53}));
        EXPECT_EQ(floor.sound.lastVolume[53], 1.0f);
        // The press's effect stands on the switch's frame as it was before the turn, raised by 11.
        const float press[16] = {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 600, 11, 600, 1};
        for (const EffectInstance& instance : effectsWorld().instances)
            if (instance.inUse != 0 && instance.effect == 217)
                for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(instance.placement[i], press[i]) << "element " << i;
        // The beam stands at the posts' midpoint, unturned, at scale 100.
        const float beam[16] = {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 400, 0, 2000, 1};
        for (const EffectInstance& instance : effectsWorld().instances)
            if (instance.inUse != 0 && instance.effect == 164) {
                for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(instance.placement[i], beam[i]) << "element " << i;
                EXPECT_EQ(instance.forwardOffset, 0.0f);
            }
    }
    {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.object("O00K", {600.0f, 0.0f, 600.0f});
        floor.object("O01K", {900.0f, 0.0f, 600.0f});
        floor.ticks(2);
        EXPECT_EQ(liveEffects(), std::vector<int32_t>{166});
        EXPECT_EQ(floor.sound.ids, std::vector<int32_t>{53});
        EXPECT_EQ(floor.sound.lastVolume[53], 1.0f);
        // The beam stands at the posts' midpoint at their height of the tick (2), unturned, at scale 100.
        const float beam[16] = {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 750, 2, 600, 1};
        for (const EffectInstance& instance : effectsWorld().instances)
            if (instance.inUse != 0 && instance.effect == 166) {
                for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(instance.placement[i], beam[i]) << "element " << i;
                EXPECT_EQ(instance.forwardOffset, 0.0f);
            }
    }
    // clang-format off
    const struct { const char* emitter; int32_t flight; int32_t flightSound; int32_t impact; uint32_t damage; } shots[] = {
        {"O11D", 158, 11, 45, 1u}, {"O12D", 160, 49, 40, 2u},
    };
    // clang-format on
    for (const auto& shot : shots) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.object(shot.emitter, {1000.0f, 100.0f, 400.0f});
        floor.place(*floor.player, {1000.0f, 0.0f, 400.0f + 30.0f * 5});
        objActivateTarget(tagOf(shot.emitter));
        floor.ticks(45);
        EXPECT_EQ(liveEffects(), std::vector<int32_t>{shot.flight}) << shot.emitter;
        EXPECT_EQ(scaledEffects(shot.flight, 100.0f), 1) << shot.emitter;
        EXPECT_EQ(floor.sound.ids, (std::vector<int32_t>{12, shot.flightSound})) << shot.emitter;
        EXPECT_EQ(floor.sound.lastVolume[12], 1.0f) << shot.emitter;
        EXPECT_EQ(floor.sound.lastVolume[shot.flightSound], 101.0f) << shot.emitter << ": tracked";
        floor.ticks(10);
        const std::vector<int32_t> effects = liveEffects();
        EXPECT_EQ(std::count(effects.begin(), effects.end(), shot.impact), 1) << shot.emitter;
        ASSERT_EQ(ObjFloor::hitsOn(floor.player), 1) << shot.emitter;
        EXPECT_EQ(recordedHits().back().damageBits, shot.damage) << shot.emitter;
        expectPlainHit(recordedHits().back(), 0u);
    }
    // clang-format off
    const struct { const char* vent; int32_t effect; int32_t sound; uint32_t damage; } jets[] = {
        {"O00F", 162, 186, 1u}, {"O00G", 163, 52, 0u}, {"O00I", 165, 186, 1u},
    };
    // clang-format on
    for (const auto& jet : jets) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.object(jet.vent, {1000.0f, 0.0f, 1400.0f});
        objActivateTarget(tagOf(jet.vent));
        floor.tick();
        EXPECT_EQ(liveEffects(), std::vector<int32_t>{jet.effect}) << jet.vent;
        EXPECT_EQ(scaledEffects(jet.effect, 100.0f), 1) << jet.vent;
        EXPECT_EQ(floor.sound.ids, std::vector<int32_t>{jet.sound}) << jet.vent;
        EXPECT_EQ(floor.sound.lastVolume[jet.sound], 1.0f) << jet.vent;
        ASSERT_EQ(ObjFloor::hitsOn(floor.player), 1) << jet.vent;
        EXPECT_EQ(recordedHits().back().damageBits, jet.damage) << jet.vent;
        EXPECT_EQ(recordedHits().back().effectBits, 0x1000u) << jet.vent;
        expectPlainHit(recordedHits().back(), 0x1000u);
    }
}

// A jet strikes with a sphere of radius 500 at its vent: just inside and just
// outside across, up and down against the player's cylinder.
TEST(ObjSwitches, JetSphereAroundItsVent) {
    constexpr Vec3 kVent{1000.0f, 0.0f, 1000.0f};
    // clang-format off
    const struct { Vec3 offset; bool struck; } rows[] = {
        {{529.5f, 0.0f, 0.0f}, true},  {{530.5f, 0.0f, 0.0f}, false}, {{-529.5f, 0.0f, 0.0f}, true},
        {{-530.5f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 529.5f}, true}, {{0.0f, 0.0f, -530.5f}, false},
        {{0.0f, 499.5f, 0.0f}, true},  {{0.0f, 500.5f, 0.0f}, false}, {{0.0f, -649.5f, 0.0f}, true},
        {{0.0f, -650.5f, 0.0f}, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.object("O00F", kVent);
        floor.place(*floor.player, kVent + row.offset);
        objActivateTarget(tagOf("O00F"));
        floor.tick();
        EXPECT_EQ(ObjFloor::hitsOn(floor.player), row.struck ? 1 : 0)
            << row.offset.x << " " << row.offset.y << " " << row.offset.z;
    }
}

// A water jet (F and I vents, not the G one) spoils the food lying strictly
// within 500 of its vent: meat becomes HT02, fish MT03; other items stay.
TEST(ObjSwitches, WaterJetsSpoilFoodWithin500) {
    // clang-format off
    const struct { const char* vent; Vec3 offset; const char* code; const char* after; } rows[] = {
        {"O00F", {499.9f, 0.0f, 0.0f}, "HT00", "HT02"},  {"O00F", {500.0f, 0.0f, 0.0f}, "HT00", "HT00"},
        {"O00F", {-499.9f, 0.0f, 0.0f}, "MT00", "MT03"}, {"O00F", {-500.0f, 0.0f, 0.0f}, "MT00", "MT00"},
        {"O00I", {0.0f, 0.0f, 499.9f}, "HT01", "HT02"},  {"O00I", {0.0f, 0.0f, -500.0f}, "HT01", "HT01"},
        {"O00I", {0.0f, 499.9f, 0.0f}, "MT01", "MT03"},  {"O00I", {0.0f, -500.0f, 0.0f}, "MT01", "MT01"},
        {"O00F", {300.0f, 0.0f, 399.9f}, "HT00", "HT02"}, {"O00F", {300.0f, 0.0f, 400.0f}, "HT00", "HT00"},
        {"O00G", {0.0f, 0.0f, 0.0f}, "HT00", "HT00"},    {"O00G", {0.0f, 0.0f, 0.0f}, "MT00", "MT00"},
        {"O00F", {0.0f, 0.0f, 0.0f}, "SD01", "SD01"},    {"O00I", {0.0f, 0.0f, 0.0f}, "HT02", "HT02"},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* entity = floor.lyingItem(row.code, 1400.0f, 1400.0f);
        ASSERT_NE(entity, nullptr) << row.code;
        ItemInstance* item = entity->itemLink;
        ASSERT_EQ(item->code, tagOf(row.code)) << row.code << " before the jet";
        floor.object(row.vent, entity->frame.position - row.offset);
        objActivateTarget(tagOf(row.vent));
        floor.tick();
        ASSERT_EQ(floor.withTag(row.vent).size(), 2u) << row.vent;  // the vent and its jet
        EXPECT_EQ(item->code, tagOf(row.after))
            << row.vent << " " << row.code << " at " << row.offset.x << " " << row.offset.y << " " << row.offset.z;
    }
}

// A shot waits 45 ticks at its emitter, then flies 30 a tick along the
// emitter's forward axis and ends at the first character it strikes.
TEST(ObjSwitches, ShotTrapWaitsThenFliesAndStrikes) {
    ObjFloor floor;
    floor.object("O06C", kSwitchAt);
    Chr* emitter = floor.object("O03D", {200.0f, 100.0f, 200.0f});
    floor.fighter(kSwitchAt);
    floor.place(*floor.player, {200.0f, 0.0f, 200.0f + 30.0f * 50});
    floor.tick();
    ASSERT_EQ(placedWithTag(floor, "O00D"), 1);
    Chr* shot = nullptr;
    for (Chr* c : floor.withTag("O00D"))
        if (c != emitter) shot = c;
    ASSERT_NE(shot, nullptr);
    floor.ticks(43);  // the shot's own tick of the press counted the first
    EXPECT_EQ(floor.sound.count(12), 0);
    floor.tick();  // the 45th: the delay runs out
    EXPECT_FLOAT_EQ(shot->frame.position.z, 200.0f);
    EXPECT_EQ(floor.sound.count(12), 1);
    floor.tick();
    EXPECT_FLOAT_EQ(shot->frame.position.z, 230.0f);
    const int taken = floor.ticksUntilRemoved(shot, 100);
    EXPECT_GT(taken, 40);
    ASSERT_EQ(ObjFloor::hitsOn(floor.player), 1);
    EXPECT_EQ(recordedHits().back().damageBits, 1u);
}

// A piston extends 7 ticks, holds 30, retracts 11; a second activation while
// it moves does nothing; it strikes 200 behind its face.
TEST(ObjSwitches, PistonCycle) {
    ObjFloor floor;
    floor.object("O22C", kSwitchAt);
    Chr* piston = floor.object("O03E", {1000.0f, 0.0f, 200.0f});
    ObjData& d = *piston->object;
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.tick();
    EXPECT_EQ(d.iwork2[11], 0x1BC300);
    int extending = 1;
    std::vector<float> xs = {piston->frame.position.x};
    while (d.iwork2[11] == 0x1BC300 && extending < 50)
        floor.tick(), ++extending, xs.push_back(piston->frame.position.x);
    EXPECT_EQ(extending, 7);
    EXPECT_EQ(floor.sound.count(50), 1);
    EXPECT_EQ(floor.sound.lastVolume[50], 1.0f);
    ASSERT_GE(xs.size(), 2u);
    EXPECT_FLOAT_EQ(xs[0], 1000.0f - 30.0f);  // out 30 already in the tick of the press
    EXPECT_FLOAT_EQ(xs[1] - xs[0], -30.0f);   // out 30 a tick along -right
    EXPECT_FLOAT_EQ(piston->frame.position.x, 1000.0f - 200.0f);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    floor.place(*enemy, kSwitchAt);  // pressed again while holding
    int holding = 1;
    while (d.iwork2[11] == 0x1BC3B0 && holding < 50) floor.tick(), ++holding;
    EXPECT_EQ(holding, 30);
    int retracting = 0;
    while (d.iwork2[11] == 0x1BC3F0 && retracting < 50) {
        floor.tick();
        if (++retracting == 1) EXPECT_FLOAT_EQ(piston->frame.position.x, 1000.0f - 180.0f);  // back 20 a tick
    }
    EXPECT_EQ(retracting, 11);
    EXPECT_FLOAT_EQ(piston->frame.position.x, 1000.0f);
    // Idle again: the next press runs it again.
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    floor.place(*enemy, kSwitchAt);
    floor.tick();
    EXPECT_EQ(d.iwork2[11], 0x1BC300);
}

// A beam between two posts strikes a character in it every 8 ticks; releasing
// switch 45 puts it out, releasing another switch leaves its beams on.
TEST(ObjSwitches, BeamStrikesEveryEightTicksUntilReleased) {
    ObjFloor floor;
    floor.object("O45C", kSwitchAt);
    Chr* post = floor.object("O00H", {200.0f, 0.0f, 1000.0f});
    floor.object("O02H", {1200.0f, 0.0f, 1000.0f});
    floor.place(*floor.player, {700.0f, 0.0f, 1000.0f});
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.sound.playHandle = 7;
    floor.tick();
    EXPECT_EQ(floor.sound.count(53), 1);
    EXPECT_EQ(post->object->iwork[11], 7);
    floor.ticks(24);  // attack ids 0, 8, 16 and 24
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), 4);
    EXPECT_EQ(recordedHits().back().damageBits, 4u);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    recordedHits().clear();
    floor.ticks(24);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), 0);
    EXPECT_EQ(post->object->iwork[10], -1);
    EXPECT_EQ(floor.sound.stops, (std::vector<std::pair<uint32_t, int32_t>>{{7u, 2}}));  // its beam sound stops
    EXPECT_EQ(post->object->iwork[11], 0);
}

// A jet vent's jet ends with its effect: without the effects file it is gone at once.
TEST(ObjSwitches, JetTrapWithoutEffectRemovesItself) {
    ObjFloor floor;
    floor.object("O30C", kSwitchAt);
    floor.object("O00F", {1000.0f, 0.0f, 200.0f});
    floor.fighter(kSwitchAt);
    floor.tick();  // the jet runs its first tick in the same pass
    EXPECT_EQ(floor.sound.count(186), 1);
    EXPECT_EQ(placedWithTag(floor, "O00F"), 0);
}

// Switches and emitters stand still while no floor is loaded or active.
TEST(ObjSwitches, InactiveFloorPressesNothing) {
    ObjFloor floor;
    floor.object("O06C", kSwitchAt);
    floor.object("O03D", {200.0f, 0.0f, 200.0f});
    floor.fighter(kSwitchAt);
    floor.harness.dungeon.flags &= ~Dungeon::kFlagBuilt;
    floor.ticks(3);
    EXPECT_EQ(placedWithTag(floor, "O00D"), 0);
    setCurrentDungeon(nullptr);
    floor.ticks(3);
    EXPECT_EQ(placedWithTag(floor, "O00D"), 0);
}

// Releasing switch 45, 46 or 47 puts out the beams of exactly its own posts.
TEST(ObjSwitches, ReleasingEachBeamSwitchPutsOutItsOwnPosts) {
    const struct {
        const char* sw;
        std::vector<const char*> posts, partners;
    } rows[] = {
        {"O45C", {"O00H", "O01H"}, {"O02H", "O03H"}},
        {"O46C", {"O04H", "O05H", "O06H"}, {"O07H", "O08H", "O09H"}},
        {"O47C", {"O10H", "O11H", "O12H"}, {"O13H", "O14H", "O15H"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sw);
        ObjFloor floor;
        floor.object(row.sw, kSwitchAt);
        std::vector<Chr*> posts;
        for (size_t k = 0; k < row.posts.size(); ++k) {
            posts.push_back(floor.object(row.posts[k], {200.0f + 300.0f * float(k), 0.0f, 1600.0f}));
            floor.object(row.partners[k], {200.0f + 300.0f * float(k), 0.0f, 1900.0f});
        }
        Chr* enemy = floor.fighter(kSwitchAt);
        floor.tick();
        for (const Chr* post : posts) EXPECT_NE(post->object->iwork[10], -1) << tagToString(post->tag) << " lit";
        floor.place(*enemy, {-1500.0f, 0.0f, -1500.0f});
        floor.tick();
        for (const Chr* post : posts) EXPECT_EQ(post->object->iwork[10], -1) << tagToString(post->tag) << " out";
    }
    // A post that found no partner never lit: putting it out stops no sound.
    ObjFloor floor;
    floor.object("O45C", kSwitchAt);
    floor.object("O00H", {200.0f, 0.0f, 1600.0f});
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.tick();
    floor.place(*enemy, {-1500.0f, 0.0f, -1500.0f});
    floor.tick();
    EXPECT_TRUE(floor.sound.stops.empty());
}

// A shot ends where its step comes within 10 of a wall (the ray's radius) or where its sphere of
// radius 10 touches a character: a wall 39.5 ahead of a shot about to step 30 ends it on that step,
// 40.5 ahead not; the player's cylinder (radius 30) 39.5 beside the path is struck, 40.5 beside not.
// It flies along its emitter's forward axis; removed before its flight it stops no sound.
TEST(ObjSwitches, ShotEndsWithinTenOfAWallOrACharacter) {
    const struct {
        float wallAhead, beside;
        bool ends;
    } rows[] = {{39.5f, 0.0f, true}, {40.5f, 0.0f, false}, {0.0f, 39.5f, true}, {0.0f, 40.5f, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.wallAhead << " " << row.beside);
        ObjFloor floor;
        Chr* emitter = floor.object("O11D", {1000.0f, 100.0f, 400.0f});
        if (row.wallAhead != 0.0f) {
            emitter->frame.forward = {1.0f, 0.0f, 0.0f};
            emitter->frame.right = {0.0f, 0.0f, -1.0f};
            auto mesh = std::make_shared<CollisionMesh>();
            collisionBuildSet(*mesh,
                              clsFromTriangles(wallAtX(1000.0f + row.wallAhead, 0.0f, 800.0f, 0.0f, 300.0f, false)));
            auto set = std::make_shared<CollisionSet>();
            set->instances.push_back({mesh, {}});
            collisionSetActive(set);
        }
        floor.place(*floor.player, row.beside == 0.0f ? Vec3{-1500.0f, 0.0f, -1500.0f}
                                                      : Vec3{1000.0f + row.beside, 0.0f, 400.0f + 30.0f * 3});
        objActivateTarget(tagOf("O11D"));
        floor.ticks(45 + (row.beside == 0.0f ? 1 : 6));
        EXPECT_EQ(placedWithTag(floor, "O00D"), row.ends ? 0 : 1);
        if (row.beside != 0.0f) EXPECT_EQ(ObjFloor::hitsOn(floor.player), row.ends ? 1 : 0);
    }
    ObjFloor floor;
    Chr* emitter = floor.object("O11D", {1000.0f, 100.0f, 400.0f});
    emitter->frame.forward = {1.0f, 0.0f, 0.0f};
    emitter->frame.right = {0.0f, 0.0f, -1.0f};
    floor.place(*floor.player, {-1500.0f, 0.0f, -1500.0f});
    objActivateTarget(tagOf("O11D"));
    floor.ticks(45 + 2);
    const std::vector<Chr*> shots = floor.withTag("O00D");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0]->frame.position.x, 1000.0f + 60.0f);
    EXPECT_FLOAT_EQ(shots[0]->frame.position.z, 400.0f);
    objActivateTarget(tagOf("O11D"));  // a second shot, removed while it waits
    floor.tick();
    for (Chr* chr : floor.withTag("O00D"))
        if (chr != shots[0]) objMarkRemoved(*chr);
    floor.tick();
    EXPECT_TRUE(floor.sound.stops.empty());
}

}  // namespace
