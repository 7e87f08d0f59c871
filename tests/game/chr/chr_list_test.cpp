// The character list: spawning by tag within its limits, ids, the live order,
// removal and purging, and the set-up a character gets from its PRMCHAR record.
#include <gtest/gtest.h>

#include <array>

#include "chr_test_world.h"
#include "game/chr/body_group.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_tag.h"
#include "game/chr/enemy_kinds.h"
#include "game/combat/attack_table.h"
#include "game/events/event_bindings.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;

uint32_t tag(const char (&t)[5]) { return chrTagFromText(t); }

TEST(ChrList, ThirtyThreeCharactersAreOneTooManyUntilOneIsMarkedRemoved) {
    ChrWorld world;
    CharacterList& list = characterList();
    std::vector<Chr*> enemies;
    for (int i = 0; i < 32; ++i) enemies.push_back(list.spawn(tag("E01A"), true));
    ASSERT_NE(enemies.back(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.spawn(tag("E01A"), true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("chr: spawn dropped E01A (character list full, 0x20)"),
              std::string::npos);
    // Items and world objects neither count nor are limited.
    EXPECT_NE(list.spawn(tag("SD01"), true), nullptr);
    EXPECT_NE(list.spawn(tag("O00A"), true), nullptr);
    enemies[5]->flags |= Chr::kFlagRemoved;  // before any purge
    EXPECT_NE(list.spawn(tag("E01A"), true), nullptr);
}

TEST(ChrList, KindsAndGroupsByTag) {
    ChrWorld world;
    CharacterList& list = characterList();
    struct Case {
        const char* text;
        const char* tag;
        uint32_t kind;
        uint8_t group;
    };
    const Case cases[] = {
        {"C00", "C00A", Chr::Player, 1},       {"c01a", "C01A", Chr::Player, 1}, {"C03A", "C03A", Chr::Npc, 3},
        {"C03B", "C03B", Chr::Npc, 2},         {"e09b", "E09B", Chr::Enemy, 12}, {"E09D", "E09D", Chr::Enemy, 12},
        {"E03B", "E03B", Chr::Enemy, 0},       {"C05A", "C05A", Chr::Npc, 0},    {"SD01", "SD01", Chr::Item, 0},
        {"J030", "J030", Chr::WorldObject, 0},
    };
    for (const Case& c : cases) {
        Chr* chr = list.spawnNamed(c.text, true);
        ASSERT_NE(chr, nullptr) << c.text;
        EXPECT_EQ(chrTagText(*chr), c.tag);
        EXPECT_EQ(chr->kind, c.kind) << c.text;
        EXPECT_EQ(chr->bodyGroup, c.group) << c.text;
        EXPECT_EQ(chr->flags & Chr::kFlagInWorld, Chr::kFlagInWorld);
    }
    for (const char* half : {"e09b", "E03B"})
        EXPECT_EQ(list.spawnNamed(half, true)->scale, (std::array<float, 3>{0.5f, 0.5f, 0.5f})) << half;
    EXPECT_EQ(list.spawnNamed("E09A", true)->scale[1], 1.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.spawnNamed("X12", true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("chr: spawn dropped X12A (no class for tag)"),
              std::string::npos);
}

// The session's assembly fills the rows of the kinds that items, world objects
// and the world implement; a spawn reaches each through its row, and without
// the row the tag is not of that kind.
TEST(ChrList, TheSessionFillsTheKindRowsAndSpawnsReachThem) {
    ChrWorld world;
    struct Row {
        uint32_t kind;
        bool claims, spawn, setup, removed, hit, animate, solid;
    };
    // clang-format off
    const Row rows[] = {
        {Chr::Player,      false, false, true,  false, false, false, false},
        {Chr::Npc,         false, false, false, false, false, false, false},
        {Chr::Enemy,       false, false, false, false, false, false, false},
        {Chr::Item,        true,  true,  true,  false, false, false, false},
        {Chr::WorldObject, true,  true,  true,  true,  true,  true,  true},
        {Chr::PlacedObject, false, false, false, false, false, false, false},
        {99,               false, false, false, false, false, false, false},
    };
    // clang-format on
    for (const Row& r : rows) {
        const ChrKindOps& ops = chrKindOps(r.kind);
        EXPECT_EQ(ops.claims != nullptr, r.claims) << r.kind;
        EXPECT_EQ(ops.spawn != nullptr, r.spawn) << r.kind;
        EXPECT_EQ(ops.setup != nullptr, r.setup) << r.kind;
        EXPECT_EQ(ops.removed != nullptr, r.removed) << r.kind;
        EXPECT_EQ(ops.hit != nullptr, r.hit) << r.kind;
        EXPECT_EQ(ops.animate != nullptr, r.animate) << r.kind;
        EXPECT_EQ(ops.solid != nullptr, r.solid) << r.kind;
    }

    struct Spawn {
        const char* tag;
        uint32_t kind;
        bool (*reached)(const Chr&);  // what the row's own steps leave
    };
    const Spawn spawns[] = {
        {"SD01", Chr::Item, [](const Chr& c) { return c.itemLink != nullptr && c.itemLink->entityId == c.id; }},
        {"O00A", Chr::WorldObject, [](const Chr& c) { return c.object != nullptr; }},
        {"C00A", Chr::Player, [](const Chr&) { return static_cast<bool>(eventBindings().holdPlayer); }},
    };
    for (const Spawn& s : spawns) {
        Chr* chr = characterList().spawnNamed(s.tag, true);
        ASSERT_NE(chr, nullptr) << s.tag;
        EXPECT_EQ(chr->kind, s.kind) << s.tag;
        EXPECT_TRUE(s.reached(*chr)) << s.tag;
    }
    // Each row emptied: an item or object code has no class left, the player misses its step.
    eventBindings().holdPlayer = nullptr;
    for (const Spawn& s : spawns) {
        chrKindOps(s.kind) = ChrKindOps{};
        testing::internal::CaptureStderr();
        Chr* chr = characterList().spawnNamed(s.tag, true);
        testing::internal::GetCapturedStderr();
        if (s.kind == Chr::Player) {
            ASSERT_NE(chr, nullptr);
            EXPECT_FALSE(s.reached(*chr));
        } else {
            EXPECT_EQ(chr, nullptr) << s.tag;
        }
    }
}

TEST(ChrList, IdsCountUpAndAreNeverReused) {
    ChrWorld world;
    CharacterList& list = characterList();
    Chr* first = list.spawn(tag("E01A"), true);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(ChrHandle(first).get(), first);  // id 1 is a character, only 0 is none
    EXPECT_EQ(list.spawn(tag("O00A"), true)->id, 2);
    auto built = std::make_unique<Chr>();
    built->id = 77;
    EXPECT_EQ(list.adopt(std::move(built))->id, 77);
    EXPECT_EQ(list.adopt(std::make_unique<Chr>())->id, 3);
    list.clear();
    EXPECT_EQ(list.spawn(tag("E01A"), true)->id, 4);
}

TEST(ChrList, PurgeDestroysRemovedAndNeverActivatedCharactersButNotThePlayer) {
    ChrWorld world;
    CharacterList& list = characterList();
    Chr* player = list.spawnNamed("C00", true);
    list.player = player;
    Chr* a = list.spawn(tag("E01A"), true);
    Chr* b = list.spawn(tag("E02A"), true);
    Chr* hidden = list.spawn(tag("E05A"), false);
    const ChrHandle handleA(a);
    const ChrHandle handleHidden(hidden);
    player->flags |= Chr::kFlagRemoved;
    list.purge();  // drops nothing: the player stays, the hidden one survives
    EXPECT_EQ(list.owners.size(), 4u);
    EXPECT_EQ(handleHidden.get(), hidden);
    EXPECT_EQ(enemyKindsLiveCount(), 3u);  // the floor's kind counts follow spawns and purges
    a->flags |= Chr::kFlagRemoved | Chr::kFlagStopped;
    list.purge();
    // Only a leaves the count: a never-activated character is destroyed without the removal steps.
    EXPECT_EQ(enemyKindsLiveCount(), 2u);
    EXPECT_EQ(list.live, (std::vector<Chr*>{player, b}));
    EXPECT_EQ(list.owners.size(), 2u);
    EXPECT_EQ(handleA.get(), nullptr);
    EXPECT_EQ(handleHidden.get(), nullptr);
    // Live means in the live list: a purged character's old address is not, nor is null.
    EXPECT_TRUE(chrIsLive(b));
    EXPECT_FALSE(chrIsLive(a));
    EXPECT_FALSE(chrIsLive(nullptr));

    // A purged non-player character drops its extras: a C18A (group 6) with flag 5 clear
    // clears the flags 260 to 267; an enemy's purge leaves them.
    GameFlags& flags = GameFlags::instance();
    flags.clear(5);
    Chr* smith = list.spawn(tag("C18A"), true);
    ASSERT_EQ(smith->kind, Chr::Npc);
    b->bodyGroup = 6;
    flags.set(260);
    flags.set(267);
    b->flags |= Chr::kFlagRemoved;
    list.purge();
    EXPECT_TRUE(flags.test(260));
    EXPECT_TRUE(flags.test(267));
    smith->flags |= Chr::kFlagRemoved;
    list.purge();
    EXPECT_FALSE(flags.test(260));
    EXPECT_FALSE(flags.test(267));
    EXPECT_EQ(list.live, (std::vector<Chr*>{player}));
}

TEST(ChrList, TheLiveListKeepsRoomForAppendsWhileALoopHoldsIt) {
    ChrWorld world;
    CharacterList& list = characterList();
    list.spawn(tag("E01A"), true);
    Chr** first = list.live.data();
    for (int i = 0; i < 40; ++i) list.spawn(tag("O00A"), true);
    EXPECT_EQ(list.live.data(), first);
    EXPECT_GE(list.live.capacity() - list.live.size(), CharacterList::kLiveHeadroom);

    // From an empty list: room for 1024; at 63 free entries (not at 64) it grows to size + 1024.
    Chr* any = list.live.front();
    std::vector<Chr*>().swap(list.live);
    for (int i = 0; i < 961; ++i) list.activate(any);
    EXPECT_EQ(list.live.capacity(), 1024u);
    list.activate(any);
    EXPECT_EQ(list.live.capacity(), 961u + 1024u);
    list.live.clear();
}

TEST(ChrList, ClearKeepPlayerAndClear) {
    ChrWorld world;
    CharacterList& list = characterList();
    list.player = list.spawnNamed("C00", true);
    list.spawn(tag("E01A"), true);
    list.spawn(tag("O00A"), false);
    list.clearKeepPlayer();
    EXPECT_EQ(list.live, (std::vector<Chr*>{list.player}));
    EXPECT_EQ(list.owners.size(), 1u);
    list.clear();
    EXPECT_TRUE(list.live.empty());
    EXPECT_TRUE(list.owners.empty());
    EXPECT_EQ(list.player, nullptr);
}

TEST(ChrList, SetUpFromParams) {
    ChrWorld world({{.tag = "C03A", .radius = 0.0f},
                    {.tag = "C07A", .radius = 15.0f},
                    {.tag = "E01A",
                     .hp = 80,
                     .radius = 25.0f,
                     .shapeX = 30.0f,
                     .height = 120.0f,
                     .shapeZ = 40.0f,
                     .hitA = 60.0f,
                     .hitB = 20.0f,
                     .hitC = 10.0f},
                    {.tag = "E02A", .shapeX = 18.0f, .hitA = 50.0f, .hitB = 90.0f, .hitC = -1.0f},
                    {.tag = "E03A", .radius = 5.0f, .shapeX = 12.0f, .shapeZ = 0.0f, .hitA = 0.0f, .hitC = 0.0f},
                    {.tag = "E04A", .radius = 5.0f, .shapeX = 0.0f, .shapeZ = 20.0f},
                    {.tag = "C02B", .radius = 5.0f},
                    {.tag = "C03C", .radius = 5.0f},
                    {.tag = "C05A", .radius = 5.0f},
                    {.tag = "C22D", .radius = 5.0f},
                    {.tag = "C04A", .radius = 5.0f},
                    {.tag = "C04D", .radius = 5.0f},
                    {.tag = "C04E", .radius = 5.0f},
                    {.tag = "C25B", .radius = 5.0f},
                    {.tag = "C04B", .radius = 5.0f},
                    {.tag = "C25A", .radius = 5.0f},
                    {.tag = "C06A", .radius = 5.0f}});
    CharacterList& list = characterList();
    Chr* box = list.spawn(tag("E01A"), true);
    EXPECT_EQ(box->status.hp, 80);
    EXPECT_EQ(box->status.maxHp, 80);
    EXPECT_EQ(box->body.radius, 25.0f);
    EXPECT_EQ(box->body.gravityScale, 1.0f);
    EXPECT_EQ(box->collider.owner, box);
    EXPECT_EQ(box->collider.halfX, 30.0f);
    EXPECT_EQ(box->collider.halfZ, 40.0f);
    EXPECT_EQ(box->collider.radius, 50.0f);
    EXPECT_EQ(box->collider.top, 120.0f);
    ASSERT_GE(box->hitVolume, 0);
    const HitVolume& v = attackTable().hitVolumes[static_cast<size_t>(box->hitVolume)];
    EXPECT_EQ(v.halfX, 60.0f);  // a box: hit values a, b and c are half x, height offset and half z
    EXPECT_EQ(v.heightOffset, 20.0f);
    EXPECT_EQ(v.halfZ, 10.0f);

    Chr* cylinder = list.spawn(tag("E02A"), true);
    EXPECT_EQ(cylinder->collider.radius, 18.0f);
    EXPECT_EQ(cylinder->collider.halfX, -1.0f);
    EXPECT_EQ(attackTable().hitVolumes[static_cast<size_t>(cylinder->hitVolume)].halfX, -1.0f);
    Chr* flat = list.spawn(tag("E03A"), true);  // z 0 is not negative: a box with no depth
    EXPECT_EQ(flat->collider.halfX, 12.0f);
    EXPECT_EQ(flat->collider.halfZ, 0.0f);
    EXPECT_EQ(flat->collider.radius, 12.0f);
    ASSERT_GE(flat->hitVolume, 0);  // hit values a and c of 0 are not negative: a box volume
    EXPECT_EQ(attackTable().hitVolumes[static_cast<size_t>(flat->hitVolume)].halfZ, 0.0f);
    Chr* thin = list.spawn(tag("E04A"), true);  // x 0: a cylinder of radius 0 whatever z is
    EXPECT_EQ(thin->collider.radius, 0.0f);
    EXPECT_EQ(thin->collider.halfX, -1.0f);
    EXPECT_EQ(thin->collider.halfZ, -1.0f);

    // Bodies that never fall, whatever their radius.
    for (const char* fixed : {"C02B", "C03C", "C05A", "C22D", "C04A", "C04D", "C04E", "C25B"})
        EXPECT_EQ(list.spawnNamed(fixed, true)->body.gravityScale, 0.0f) << fixed;
    for (const char* falls : {"C04B", "C25A", "C06A"})
        EXPECT_EQ(list.spawnNamed(falls, true)->body.gravityScale, 1.0f) << falls;

    EXPECT_EQ(list.spawn(tag("C03A"), true)->body.gravityScale, 0.0f);  // radius 0 (and a fixed body)
    EXPECT_EQ(list.spawn(tag("C07A"), true)->body.gravityScale, 1.0f);
    Chr* unknown = list.spawn(tag("E05A"), true);  // no record
    EXPECT_EQ(unknown->status.hp, 0);
    EXPECT_EQ(unknown->collider.owner, nullptr);
    EXPECT_EQ(unknown->hitVolume, -1);
    EXPECT_EQ(unknown->body.gravityScale, 0.0f);

    box->flags |= Chr::kFlagRemoved;
    const int32_t slot = box->hitVolume;
    list.purge();
    EXPECT_EQ(attackTable().hitVolumes[static_cast<size_t>(slot)].owner, nullptr);
}

TEST(ChrReactionRequest, ALowerPriorityIsRefusedWhileAPositiveOneRuns) {
    ChrReaction r;
    EXPECT_TRUE(r.request(ChrReaction::PostEvent, 0, 2));
    EXPECT_FALSE(r.request(ChrReaction::Flinch, 0, 0));
    EXPECT_TRUE(r.request(ChrReaction::Dying, 0, 2));
    EXPECT_EQ(r.requested, ChrReaction::Dying);
    r.finish();
    EXPECT_TRUE(r.request(ChrReaction::Flinch, 0, 0));
}

}  // namespace
