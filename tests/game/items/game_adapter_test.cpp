/*
 * Exercises the adapter that owns the item instances, keeps them in a limited registry and a
 * shorter world list, and answers questions about characters, rooms and seen codes. An item is
 * created, registered, perhaps placed in the world, and later evicted or destroyed; its memory is
 * released by a later sync, once no entity carries it and the scene generation has moved on. The
 * cases work on shared session state reached through itemsGame() and characterList(), so the
 * fixture resets the session before and after each one. A recording set of entity hooks stands in
 * where a case needs to see the calls or decide which items are carried. The room cases add a
 * one-room dungeon and fix the random state to get known spots.
 */
#include "game/objects/game_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "game/talk/talk_manager.h"

namespace {

using namespace zimbrel::game;
using zimbrel::alchemy::Vec3;

// Entity hooks that record every call and carry the items a test says they carry.
class RecordingEntityHooks final : public ItemEntityHooks {
public:
    // One line per call, the operation and the trimmed code, such as "destroy SD01", so a case can
    // compare the last entry as text.
    std::vector<std::string> calls;
    // Pointers the adapter owns, not this class. A case edits the list by hand: taking an item out
    // is how its entity vanishes.
    std::vector<ItemInstance*> carried;

    // Made the way the entity code makes them: owned by the adapter, set up, registered.
    ItemInstance* createItem(uint32_t code, bool present) override {
        GameAdapter& game = itemsGame();
        ItemInstance* item = game.newOwnedItem();
        item->code = code;
        item->entityFlags = present ? item_entity::kPresent : 0u;
        item->setup(*game.itemContext);
        game.registryAdd(item);
        return item;
    }
    void enterWorld(ItemInstance* item) override { note("enterWorld", item); }
    void syncGone(ItemInstance* item) override { note("syncGone", item); }
    void place(ItemInstance* item) override { note("place", item); }
    void leaveWorld(ItemInstance* item) override { note("leaveWorld", item); }
    void destroy(ItemInstance* item) override { note("destroy", item); }
    // Replaces whatever the caller had in the list instead of adding to it, so a sync sees exactly
    // the carried items.
    void collectItems(std::vector<ItemInstance*>& out) override { out = carried; }
    bool wdFloorActive(const CollisionTriangle*) override { return false; }

private:
    void note(const char* op, const ItemInstance* item) {
        // A null item is noted with code 0 rather than dereferenced.
        calls.push_back(std::string(op) + " " + tagToTrimmedString(item != nullptr ? item->code : 0));
    }
};

class GameAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        // The adapter alone, without the entity code and the placed objects: the
        // cases that need the entity code install their own.
        itemsGame().entityHooks = nullptr;
        itemsGame().taskHooks = nullptr;
        itemRulesInit();
        zimbrel::test::itemTablesInstallPlain(itemTables(), 30);
    }
    void TearDown() override { gameSessionReset(); }

    // The list takes ownership and the returned pointer only borrows. The 10 hit points keep the
    // character eligible for searches; a case sets them to 0 to have it passed over.
    Chr* spawn(uint32_t kind, Vec3 at, float radius = 0.0f) {
        auto owned = std::make_unique<Chr>();
        owned->kind = kind;
        owned->frame.position = at;
        owned->collider.radius = radius;
        owned->status.hp = 10;
        Chr* chr = characterList().adopt(std::move(owned));
        characterList().activate(chr);
        return chr;
    }
    // The position has to be set before placing, because placing at the limit evicts by distance
    // and the newcomer itself may be the farthest.
    ItemInstance* present(Vec3 at) {
        ItemInstance* item = game().createItem(itemCode("SD01"), false);
        item->position = at;
        game().placeItemInWorld(item);
        return item;
    }
    GameAdapter& game() { return itemsGame(); }
};

TEST_F(GameAdapterTest, CreatingRefusesUnknownPrefixesAndKeepsTheRegistryAt500) {
    // The lowest byte is the first letter: 0x58, 0x58, 0x30, 0x31 read as X, X, 0, 1.
    EXPECT_EQ(game().createItem(0x31305858, false), nullptr);  // "XX01"
    // The player stands at the origin, so the two present items lie 5000 and 10 away when the full
    // registry has to choose one.
    characterList().player = spawn(Chr::Player, {});
    ItemInstance* far = present({5000.0f, 0.0f, 0.0f});
    ItemInstance* near = present({10.0f, 0.0f, 0.0f});
    while (game().itemCount() < GameAdapter::kRegistryLimit) game().createItem(itemCode("TL01"), false);
    ASSERT_TRUE(game().isRegistered(far));
    ItemInstance* next = game().createItem(itemCode("TL02"), false);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(game().isRegistered(far));  // the farthest present item made room
    EXPECT_TRUE(game().isRegistered(near));
    EXPECT_EQ(game().itemCount(), GameAdapter::kRegistryLimit);
    // Reading the evicted item is still possible here because destroying flags it first and
    // releases its memory later.
    EXPECT_NE(far->entityFlags & item_entity::kDestroyed, 0u);
}

// The world list is what resting items keep apart from: only placed items, in
// registry order, and never one that left the registry or the world.
TEST_F(GameAdapterTest, WorldItemsFollowPlacingRemovingEvictingAndDestroying) {
    characterList().player = spawn(Chr::Player, {});
    // Copies the list, so that a snapshot stays as it was while the adapter goes on changing its
    // own.
    const auto world = [&] {
        return std::vector<ItemInstance*>(game().worldItems().begin(), game().worldItems().end());
    };
    // Registered before the second item but placed after it, which is what tells registry order
    // from placing order below.
    ItemInstance* first = game().createItem(itemCode("SD01"), false);
    ItemInstance* second = present({10.0f, 0.0f, 0.0f});
    // Flagged present but never placed: the entity code places what it makes present.
    game().createItem(itemCode("TL01"), false)->entityFlags |= item_entity::kPresent;
    EXPECT_EQ(world(), std::vector<ItemInstance*>{second});
    game().placeItemInWorld(first);
    EXPECT_EQ(world(), (std::vector<ItemInstance*>{first, second}));  // registry order, not placing order
    game().removeItemFromWorld(second);
    EXPECT_EQ(world(), std::vector<ItemInstance*>{first});
    game().destroyItem(first);
    EXPECT_TRUE(world().empty());
    std::vector<ItemInstance*> placed;
    // Runs one past the limit, starting from an empty world. Each item lies one unit farther from
    // the player than the last, so the final one is evicted by its own arrival.
    for (int i = 0; i <= GameAdapter::kWorldItemLimit; ++i) placed.push_back(present({float(i), 0.0f, 0.0f}));
    const std::vector<ItemInstance*> full = world();
    EXPECT_EQ(full.size(), size_t(GameAdapter::kWorldItemLimit));
    EXPECT_EQ(std::count(full.begin(), full.end(), placed.back()), 0);  // the farthest was evicted
}

// Follows an evicted item through its stages: out of the registry at once, out of the owned items
// at the next sync, and out of memory at a sync in a later scene generation.
TEST_F(GameAdapterTest, The51stItemInTheWorldEvictsTheFarthestWhichTheNextSyncDestroys) {
    RecordingEntityHooks hooks;
    game().entityHooks = &hooks;
    characterList().player = spawn(Chr::Player, {});
    std::vector<ItemInstance*> items;
    for (int i = 0; i < GameAdapter::kWorldItemLimit; ++i) items.push_back(present({float(i), 0.0f, 0.0f}));
    // Lists each placed item as carried; a sync would otherwise take those without an entity as
    // vanished and destroy them too.
    hooks.carried = items;
    ItemInstance* farthest = items.back();
    // At distance 1 from the player the newcomer is nearer than the last item of the row, so that
    // one has to go.
    ItemInstance* extra = present({-1.0f, 0.0f, 0.0f});
    hooks.carried.push_back(extra);
    EXPECT_FALSE(game().isRegistered(farthest));
    EXPECT_EQ(hooks.calls.back(), "syncGone SD01");
    std::erase(hooks.carried, farthest);  // its entity vanished
    game().syncItemEntities();
    EXPECT_FALSE(game().owns(farthest));
    EXPECT_EQ(game().deferredCount(), 1u);  // kept in memory this scene generation
    // A sync within the same generation leaves the count at 1; the step to the next one is what
    // lets the following sync release the memory.
    game().sceneGeneration += 1;
    game().syncItemEntities();
    EXPECT_EQ(game().deferredCount(), 0u);
}

TEST_F(GameAdapterTest, ADestroyedItemStaysInMemoryWhileAnEntityCarriesIt) {
    RecordingEntityHooks hooks;
    game().entityHooks = &hooks;
    ItemInstance* item = present({});
    hooks.carried = {item};
    game().destroyItem(item);
    EXPECT_EQ(hooks.calls.back(), "destroy SD01");
    // The generation alone is not enough: the hooks still report the item as carried, so this sync
    // keeps it. Once the list is empty, the next sync releases it without a further step.
    game().sceneGeneration += 1;
    game().syncItemEntities();
    EXPECT_EQ(game().deferredCount(), 1u);
    hooks.carried.clear();
    game().syncItemEntities();
    EXPECT_EQ(game().deferredCount(), 0u);
    // A destroyed item the adapter no longer owns is refused by the world.
    ItemInstance stray;
    stray.entityFlags = item_entity::kDestroyed;
    game().placeItemInWorld(&stray);
    EXPECT_EQ(stray.inWorld, 0);
}

// Sets three items apart by flags and carrier: one that left the world needs no entity to stay
// registered, one present without an entity is destroyed, and one present and carried stays.
TEST_F(GameAdapterTest, SyncKeepsItemsThatLeftTheWorldAndDestroysVanishedOnes) {
    RecordingEntityHooks hooks;
    game().entityHooks = &hooks;
    ItemInstance* left = present({});
    game().removeItemFromWorld(left);  // bits 0 and 28
    ItemInstance* vanished = present({});
    ItemInstance* carried = present({});
    hooks.carried = {carried};
    game().syncItemEntities();
    EXPECT_TRUE(game().isRegistered(left));
    EXPECT_EQ(left->entityFlags & (item_entity::kPresent | item_entity::kGone), 0u);
    EXPECT_FALSE(game().isRegistered(vanished));
    EXPECT_TRUE(game().isRegistered(carried));
}

// With no floor and no player set up, the queries answer with 0, -1, null or false, and an index
// outside the counters reads as 0.
TEST_F(GameAdapterTest, NeutralAnswers) {
    EXPECT_EQ(game().counter(64), 0);
    EXPECT_EQ(game().counter(-1), 0);
    EXPECT_EQ(game().itemAt(-1), nullptr);
    EXPECT_EQ(game().floorValue(), -1);
    // The temporary gives the output parameter something to bind to and lives until the end of the
    // statement.
    EXPECT_FALSE(game().randomRoomSpot(0, *std::make_unique<Vec3>()));
    EXPECT_EQ(game().roomAt({}), -1);
    EXPECT_FALSE(game().placeMarker({}));
    // Even without a player there is an object to call, so callers tell the case by a kind of -1
    // and not by a null pointer.
    EXPECT_EQ(game().playerAccess()->kind(), -1);
}

// The flags run on without a hole where a code has none: "SD30" has 330, "SD31" none, and "SD32"
// takes 331. A result of -1 means the code has no flag.
TEST_F(GameAdapterTest, SeenFlagsFollowTheTable) {
    // clang-format off
    const std::pair<const char*, int32_t> flags[] = {
        {"SD00", 300}, {"SD30", 330}, {"SD32", 331}, {"SD35", 333}, {"SD63", 361}, {"SD31", -1}, {"GN00", 365},
        {"CT18", 387}, {"WG12", 403}, {"HT02", 409}, {"MT03", 416}, {"BX26", 446}, {"LQ24", 474}, {"ST21", 499},
        {"TL27", 530}, {"TP25", 559}, {"BN22", 585}, {"WM22", 611}, {"IS06", 621}, {"IS11", 622}, {"IS37", 648},
        {"IS08", -1}, {"CC01", -1}, {"GN01", -1}, {"CT19", -1}, {"LQ25", -1}, {"WM23", -1},
    };
    // clang-format on
    for (const auto& [code, flag] : flags) EXPECT_EQ(itemSeenFlag(itemCodeFromText(code, "test")), flag) << code;
}

// The return value says whether the code counted as new. "SD31" has no flag to remember it by, so
// it is new twice; "SD01" has one and is new once, which makes 2 + 1 = 3.
TEST_F(GameAdapterTest, MarkingAnUnlistedCodeRaisesTheCounterEveryTime) {
    const uint32_t before = GameCounters::instance().words[16];
    EXPECT_TRUE(game().markItemSeen(itemCode("SD31")));
    EXPECT_TRUE(game().markItemSeen(itemCode("SD31")));
    EXPECT_EQ(GameCounters::instance().words[16], before + 2);
    EXPECT_TRUE(game().markItemSeen(itemCode("SD01")));
    EXPECT_FALSE(game().markItemSeen(itemCode("SD01")));
    EXPECT_TRUE(game().isItemSeen(itemCode("SD01")));
    EXPECT_EQ(GameCounters::instance().words[16], before + 3);
}

// A stored item tells the talks whether its code was new: 1 the first time a
// code goes in, 0 for a code already seen.
TEST_F(GameAdapterTest, TheStorageTellsTheTalksWhetherADepositedCodeWasNew) {
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    setItemTablesLoaded(true);
    // clang-format off
    const struct { const char* code; int32_t rank; } deposits[] = {{"SD01", 1}, {"SD01", 0}, {"CT02", 1}, {"SD01", 0}};
    // clang-format on
    for (const auto& d : deposits) {
        // Puts in a value that no deposit gives, so that a 0 afterwards must have been written by
        // this deposit.
        talkManager().item2Value = -1;
        ItemInstance* item = game().createItem(itemCodeFromText(d.code, "test"), false);
        ASSERT_TRUE(itemsStorage().deposit(itemsContext(), item, true));
        EXPECT_EQ(talkManager().item2Value, d.rank) << d.code;
    }
}

// Distances are gaps between the two colliders: the enemy at 120 is 120 - 5 - 10 = 105 away. A
// limit of -1 means no limit. The NPC at 20 is nearer and straight ahead, yet is not returned.
TEST_F(GameAdapterTest, NearestCharacterByGapConeAndDistance) {
    Chr* from = spawn(Chr::Player, {}, 5.0f);
    characterList().player = from;
    Chr* far = spawn(Chr::Enemy, {0.0f, 0.0f, 300.0f}, 10.0f);
    Chr* close = spawn(Chr::Enemy, {0.0f, 0.0f, 120.0f}, 10.0f);
    Chr* behind = spawn(Chr::Enemy, {10.0f, 0.0f, -50.0f}, 10.0f);
    spawn(Chr::Npc, {0.0f, 0.0f, 20.0f}, 10.0f);
    CharacterAccess* self = chrAccessFor(from);
    EXPECT_EQ(game().nearestCharacter(-1.0f, 1.0f, self, 2, nullptr, nullptr), chrAccessFor(close));
    EXPECT_EQ(game().nearestCharacter(100.0f, 1.0f, self, 2, nullptr, nullptr), nullptr);  // gap 105
    // The enemy behind stands about 2.94 radians off the forward direction, so a cone of 3.2 takes
    // it in where 1.0 did not, and it is the nearest.
    EXPECT_EQ(game().nearestCharacter(-1.0f, 3.2f, self, 2, nullptr, nullptr), chrAccessFor(behind));
    const Vec3 none;
    // A zero direction passes only a cone wider than 90 degrees.
    EXPECT_EQ(game().nearestCharacter(-1.0f, 1.5f, nullptr, 2, &none, &none), nullptr);
    // A right angle is about 1.571 radians, which is why 1.5 fails and 1.6 passes.
    EXPECT_NE(game().nearestCharacter(-1.0f, 1.6f, nullptr, 2, &none, &none), nullptr);
    behind->status.hp = 0;
    EXPECT_EQ(game().nearestCharacter(-1.0f, 3.2f, self, 2, nullptr, nullptr), chrAccessFor(close));
    // From a point of its own the search looks along the direction from there:
    // the enemy at 120 is behind a start at 200.
    const Vec3 start{0.0f, 0.0f, 200.0f};
    const Vec3 ahead{0.0f, 0.0f, 1.0f};
    EXPECT_EQ(game().nearestCharacter(-1.0f, 1.0f, nullptr, 2, &ahead, &start), chrAccessFor(far));
}

// The skill and the "CC01" are created present, so it is their category that spares them; the last
// item is spared because it has left the world.
TEST_F(GameAdapterTest, TransmutingTheWorldSparesSkillsCharactersAndGoneItems) {
    ItemInstance* sword = present({});
    ItemInstance* skill = game().createItem(itemCode("IS01"), true);
    ItemInstance* carried = game().createItem(itemCode("CC01"), true);
    ItemInstance* gone = present({});
    game().removeItemFromWorld(gone);
    game().transmuteWorldItems(itemCode("TL03"));
    EXPECT_EQ(sword->code, itemCode("TL03"));
    EXPECT_EQ(skill->code, itemCode("IS01"));
    EXPECT_EQ(carried->code, itemCode("CC01"));
    EXPECT_EQ(gone->code, itemCode("SD01"));
}

// Adds a floor with a single room of one block, 8 by 8 cells, at column 2 and row 1. The cells
// start at 0, which makes none eligible until a case sets 0x1000 in one.
class RoomSpot : public GameAdapterTest {
protected:
    void SetUp() override {
        GameAdapterTest::SetUp();
        dungeon = std::make_unique<Dungeon>(assets, &gameRandomState());
        dungeon->roomCount = 1;
        DungeonRoom& room = dungeon->rooms[0];
        room.widthBlocks = 1;
        room.heightBlocks = 1;
        room.column = 2;
        room.row = 1;
        room.cells.assign(64, 0);
        setCurrentDungeon(dungeon.get());
    }
    void TearDown() override {
        // The floor is unset while it still exists, since the fixture member that owns it is
        // destroyed only after this.
        setCurrentDungeon(nullptr);
        GameAdapterTest::TearDown();
    }
    // Declared before the floor built from it, so it is destroyed after the floor.
    zimbrel::data::AssetRoot assets{""};
    std::unique_ptr<Dungeon> dungeon;
};

// The search has to give up by itself in a room with nothing to offer; index 1 lies past the only
// room.
TEST_F(RoomSpot, NoEligibleCellGivesFalseAfterTheBudget) {
    Vec3 out;
    EXPECT_FALSE(game().randomRoomSpot(0, out));
    EXPECT_FALSE(game().randomRoomSpot(1, out));
    EXPECT_FALSE(game().randomRoomSpot(-1, out));
}

TEST_F(RoomSpot, TheOnlyRoomCellIsTakenOnceUnlessTheFloorIsActive) {
    // Index 9 is 1 x 8 + 1. The 0x300 comes out as a height of 300, not 768.
    dungeon->rooms[0].cells[9] = 0x1000 | 0x300;  // row 1, column 1, raised
    Vec3 out;
    ASSERT_TRUE(game().randomRoomSpot(0, out));
    // Block column 2 at 1600 each, plus one cell of 200, plus half a cell to its middle: 3500.
    EXPECT_FLOAT_EQ(out.x, 2 * 1600.0f + 200.0f + 100.0f);
    EXPECT_FLOAT_EQ(out.z, 1 * 1600.0f + 200.0f + 100.0f);
    EXPECT_FLOAT_EQ(out.y, 300.0f);
    EXPECT_FALSE(game().randomRoomSpot(0, out));  // marked used
    // Bit 20 is the mark a successful search leaves; taking it off makes the cell eligible again.
    dungeon->rooms[0].cells[9] &= ~(1u << 20);
    dungeon->flags |= 1u;
    EXPECT_TRUE(game().randomRoomSpot(0, out));
    EXPECT_TRUE(game().randomRoomSpot(0, out));
}

// The draw n (0..64 for one block of 64 cells) takes the eligible cell met after
// n others, the walk going round the room again when it runs out.
TEST_F(RoomSpot, TheDrawCountsEligibleCellsRoundTheRoom) {
    dungeon->flags |= 1u;                  // an active floor marks no cell used
    dungeon->rooms[0].cells[9] = 0x1000;   // row 1, column 1
    // Index 20 is 2 x 8 + 4, whose middle is x = 3200 + 800 + 100 = 4100 and z = 1600 + 400 + 100
    // = 2100. With two eligible cells, draw 2 passes both and lands on the first again.
    dungeon->rooms[0].cells[20] = 0x1000;  // row 2, column 4
    // clang-format off
    const struct { uint32_t seed; float x, z; } rows[] = {
        {0xc230d16du, 3500.0f, 1900.0f},  // n 0
        {0x7b3aaf81u, 4100.0f, 2100.0f},  // n 1
        {0x34448d95u, 3500.0f, 1900.0f},  // n 2: round again
    };
    // clang-format on
    for (const auto& row : rows) {
        // Set anew for each row, so that a row does not depend on the draws made before it.
        gameRandomState() = row.seed;
        Vec3 out;
        ASSERT_TRUE(game().randomRoomSpot(0, out));
        EXPECT_FLOAT_EQ(out.x, row.x) << row.seed;
        EXPECT_FLOAT_EQ(out.z, row.z) << row.seed;
    }
}

}  // namespace
