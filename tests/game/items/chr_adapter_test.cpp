/*
 * Checks the layer through which the item rules see characters: chrAccessFor turns a Chr into a
 * CharacterAccess, whose calls read or change that Chr's status. The tests spawn characters into
 * the shared character list, dress the player through the inventory's equipment slots, install
 * small item tables and compare the results. Equipment effects are looked up in the tables at each
 * call, so a test can swap a table while the item stays worn. Characters, items, flags and the
 * random state are global, hence a session reset before and after each test.
 */
#include "game/objects/chr_adapter.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "base_folders.h"
#include "data/act.h"
#include "fixtures/chr_files.h"
#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/act_extra.h"
#include "game/combat/prm_char_fields.h"
#include "game/events/event_actor_sets.h"
#include "game/events/event_mode.h"
#include "game/items/item_codes.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
#include "test_support.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::PrmItemGroupDesc;
using zimbrel::test::PrmItemRecordDesc;

class ChrAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        itemRulesInit();
    }
    void TearDown() override { gameSessionReset(); }

    // Adds a character with round starting values. The list owns it, so the returned pointer is
    // good until the character is purged or the session reset. The array type demands a tag of
    // exactly four characters and the terminator.
    Chr* spawn(uint32_t kind, const char (&tag)[5] = "E01A") {
        auto owned = std::make_unique<Chr>();
        owned->kind = kind;
        owned->tag = itemCode(tag);
        // Taken before the move below, which hands the object over without changing its address.
        owned->status.owner = owned.get();
        owned->status.maxHp = owned->status.hp = 100;
        owned->status.maxVt = owned->status.vt = 50;
        // The base is the ceiling of attack, so attack starts 10 points below it.
        owned->status.attackBase = 30;
        owned->status.attack = 20;
        Chr* chr = characterList().adopt(std::move(owned));
        characterList().activate(chr);
        return chr;
    }
    Chr* spawnPlayer() {
        Chr* chr = spawn(Chr::Player, "C00A");
        characterList().player = chr;
        return chr;
    }
};

TEST_F(ChrAdapterTest, TheNeutralAdapterAnswersWithDefaults) {
    // A null character still gives an adapter, whose answers stand for nobody.
    CharacterAccess* none = chrAccessFor(nullptr);
    EXPECT_EQ(none->kind(), -1);
    EXPECT_TRUE(none->isGone());
    EXPECT_EQ(none->facing().z, 1.0f);
    EXPECT_FALSE(none->takeDamage(nullptr, 10, 0));
    EXPECT_EQ(none->flagBonus(2), 0);
    EXPECT_FALSE(none->roomAllowsAction());
    EXPECT_EQ(none->releaseHeld(), nullptr);
    EXPECT_EQ(none->maxVtBase(), 0);
    EXPECT_EQ(none->attackTotal(), 0);
    none->addMaxHp(5);  // changes nothing, reaches nothing
}

TEST_F(ChrAdapterTest, OneAdapterPerCharacterThatNeverOutlivesItsCharacter) {
    Chr* chr = spawn(Chr::Enemy);
    CharacterAccess* access = chrAccessFor(chr);
    EXPECT_EQ(chrAccessFor(chr), access);
    EXPECT_EQ(access->kind(), 2);
    // The flag alone makes the character count as gone, before its memory is released.
    chr->flags |= Chr::kFlagRemoved;
    EXPECT_TRUE(access->isGone());
    characterList().purge();  // the character is freed
    // chr dangles from here on, so the checks go through the adapter, which outlives the character
    // and answers with neutral values.
    EXPECT_TRUE(access->isGone());
    EXPECT_EQ(access->hp(), 0);
    EXPECT_EQ(chrOfAccess(access), nullptr);
    access->addHp(5);  // no character: nothing happens
}

TEST_F(ChrAdapterTest, MaximaAndStatsAreClamped) {
    Chr* chr = spawn(Chr::Enemy);
    CharacterAccess* a = chrAccessFor(chr);
    // 100 + 2000 is cut to 999. The opposite step stops at 0 and pulls the current HP down with
    // it.
    a->addMaxHp(2000);
    EXPECT_EQ(chr->status.maxHp, 999);
    a->addMaxHp(-5000);
    EXPECT_EQ(chr->status.maxHp, 0);
    EXPECT_EQ(chr->status.hp, 0);
    // 20 + 50 would be 70, but attackBase is 30.
    a->addAttack(50);
    EXPECT_EQ(chr->status.attack, 30);  // the ceiling
    a->addAttack(-100);
    EXPECT_EQ(chr->status.attack, 0);
    a->addAttackMax(-40);
    EXPECT_EQ(chr->status.attackBase, 0);
}

TEST_F(ChrAdapterTest, TheWornSealSetsAndClearsItsFlag) {
    CharacterAccess* a = chrAccessFor(spawnPlayer());
    a->setWornSealCode(itemCode("ST19"));
    EXPECT_TRUE(GameFlags::instance().test(972));
    // Another seal code keeps the same flag up; taking the seal off, code 0, lowers it.
    a->setWornSealCode(itemCode("ST07"));
    EXPECT_TRUE(GameFlags::instance().test(972));
    a->setWornSealCode(0);
    EXPECT_FALSE(GameFlags::instance().test(972));
    EXPECT_EQ(a->wornSealCode(), 0u);
}

TEST_F(ChrAdapterTest, LevelDownFromLevelTwoSetsTheMaximumWithoutADraw) {
    Chr* chr = spawnPlayer();
    CharacterAccess* a = chrAccessFor(chr);
    // Level 1 is the floor: the call leaves it there.
    chr->status.level = 1;
    a->levelDown();
    EXPECT_EQ(chr->status.level, 1);
    chr->status.level = 2;
    chr->status.maxHp = 300;
    // An unchanged state afterwards proves that no random number was drawn on this path.
    const uint32_t seed = gameRandomState();
    a->levelDown();
    EXPECT_EQ(chr->status.level, 1);
    // The old maximum of 300 does not matter: from level 2 the value is set, not reduced. With
    // flag 88 up it becomes 99 instead.
    EXPECT_EQ(chr->status.maxHp, 100);
    EXPECT_EQ(gameRandomState(), seed);
    chr->status.level = 2;
    GameFlags::instance().set(88);
    a->levelDown();
    EXPECT_EQ(chr->status.maxHp, 99);
}

TEST_F(ChrAdapterTest, ThePlayersMaximumHpIsCappedAndAnEnemysIsItsOwn) {
    zimbrel::test::itemTablesInstallPlain(itemTables(), 5);
    Chr* player = spawnPlayer();
    Chr* enemy = spawn(Chr::Enemy);
    enemy->status.maxHp = 1500;
    // 990 + 50 would be 1040, above the player's cap of 999. The enemy's 1500 passes uncut and
    // gains nothing from the wing.
    player->status.maxHp = 990;
    ItemInstance* wing = itemsGame().createItem(itemCode("WG01"), false);
    wing->maxHpBonus = 50;
    itemsInventory().add(itemsContext(), wing);
    // Written straight into the slot, so setEquipped and the animation loading that comes with it
    // play no part.
    itemsInventory().equipment[3] = wing;
    EXPECT_EQ(chrAccessFor(player)->maxHp(), 999);
    EXPECT_EQ(chrAccessFor(enemy)->maxHp(), 1500);
}

TEST_F(ChrAdapterTest, TheLowHpSwordUsesTheSecondEntryFirst) {
    zimbrel::test::itemTablesInstallPlain(itemTables(), 5);
    // Twenty rows, so that index 19 is the row of SD19.
    std::vector<PrmItemRecordDesc> swords(20);
    swords[19].groups[0] = {0, 0, {0, 50, 150}};  // at or below 50 %: x1.5
    swords[19].groups[1] = {0, 0, {0, 20, 300}};  // at or below 20 %: x3
    ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(0, swords)));
    Chr* player = spawnPlayer();
    ItemInstance* sword = itemsGame().createItem(itemCode("SD19"), false);
    sword->attackBase = 10;
    sword->attackMod = 0;
    itemsInventory().add(itemsContext(), sword);
    itemsInventory().equipment[0] = sword;
    CharacterAccess* a = chrAccessFor(player);
    player->status.attackLevelBonus = 0;
    EXPECT_EQ(a->attackTotal(), 30);  // 20 + 10
    // 50 of 100 HP meets the first entry alone: 30 x 1.5 = 45. At 20 both entries match, but the
    // second is used by itself: 30 x 3 = 90, not 135.
    player->status.hp = 50;
    EXPECT_EQ(a->attackTotal(), 45);
    player->status.hp = 20;
    EXPECT_EQ(a->attackTotal(), 90);
}

TEST_F(ChrAdapterTest, DamageFromNoAttackerUsesNoBonusesAndLevelZero) {
    Chr* victim = spawn(Chr::Enemy);
    // No attacker at all is accepted and gives the yardstick for the player's hit.
    const int32_t neutral = chrAccessFor(victim)->damageFrom(nullptr, 10, 0);
    Chr* player = spawnPlayer();
    player->status.level = 5;
    const int32_t fromPlayer = chrAccessFor(victim)->damageFrom(chrAccessFor(player), 10, 0);
    EXPECT_GT(fromPlayer, neutral);  // 2 x level is added to the power
}

TEST_F(ChrAdapterTest, SomeEnemiesNeverActOnRooms) {
    // All three share one kind, so the different answers come from the tag.
    EXPECT_FALSE(chrAccessFor(spawn(Chr::Enemy, "E19A"))->roomAllowsAction());
    EXPECT_FALSE(chrAccessFor(spawn(Chr::Enemy, "E16B"))->roomAllowsAction());
    EXPECT_TRUE(chrAccessFor(spawn(Chr::Enemy, "E01A"))->roomAllowsAction());
}

// The item rules' heights are the body height the hits read (PRMCHAR byte
// 172): an item launched from a character leaves it at half that height.
TEST_F(ChrAdapterTest, TheItemRulesHeightsAreTheBodyHeight) {
    Chr* enemy = spawn(Chr::Enemy, "E01A");
    enemy->frame.position = {100.0f, 20.0f, 300.0f};
    CharacterAccess& access = *chrAccessFor(enemy);
    EXPECT_EQ(access.paramValueA(), 0.0f);  // no record
    EXPECT_EQ(access.paramHeight(), 0.0f);

    zimbrel::data::PrmCharTable table;
    table.records.emplace_back();
    zimbrel::data::PrmCharRecord& record = table.records.back();
    record.id = "E01A";
    // params4 begins at byte 144 and holds 4 byte words, so byte 172 is entry 7. The words are
    // integers, hence the bit copy of the float.
    record.params4[(172 - 144) / 4] = std::bit_cast<int32_t>(160.0f);
    // A different number in the next word shows that neither height is read from byte 176.
    record.params4[(176 - 144) / 4] = std::bit_cast<int32_t>(-1.0f);
    // Borrowed from the local table, so the pointer is cleared at the end of the test, before the
    // table goes away.
    enemy->status.prm = &record;
    EXPECT_EQ(prmBodyHeight(&record), 160.0f);
    EXPECT_EQ(access.paramValueA(), 160.0f);
    EXPECT_EQ(access.paramHeight(), 160.0f);

    zimbrel::test::itemTablesInstallPlain(itemTables(), 5);
    ItemInstance* item = itemsGame().createItem(itemCode("SD01"), false);
    ASSERT_NE(item, nullptr);
    itemLaunch(itemsContext(), item, 0.0f, &access);
    // The character stands at y 20, and 20 + 160 / 2 = 100.
    EXPECT_EQ(item->position.y, 100.0f);
    enemy->status.prm = nullptr;
}

// GetItem 0 raises the catch word and any other operand lowers it; a raised
// word refuses a hand-over, and so does nothing else here.
TEST_F(ChrAdapterTest, TheCatchWordOfGetItemDecidesWhetherAnItemMayBeHandedOver) {
    Chr* npc = spawn(Chr::Npc, "C05A");
    // Feeds one GetItem command to the character, with the operand in both its float and its
    // integer form.
    const auto getItem = [npc](int32_t operand) {
        zimbrel::data::ActCmnd c;
        c.command = 61;
        zimbrel::data::ActOperand o;
        o.kind = zimbrel::data::kActOperandFloat;
        o.floatValue = static_cast<float>(operand);
        o.intValue = operand;
        c.operands = {o};
        ASSERT_TRUE(actExtraCommand(*npc, npc->runner, c));
    };
    CharacterAccess& access = *chrAccessFor(npc);
    EXPECT_FALSE(access.catchBlocked());
    EXPECT_TRUE(canReceiveItem(itemsContext(), access));
    // clang-format off
    const struct { int32_t operand; bool blocked; } steps[] = {{0, true}, {1, false}, {0, true}, {0, true}, {7, false}};
    // clang-format on
    for (const auto& step : steps) {
        getItem(step.operand);
        EXPECT_EQ(access.catchBlocked(), step.blocked) << step.operand;
        EXPECT_EQ(canReceiveItem(itemsContext(), access), !step.blocked) << step.operand;
    }
    getItem(0);
    chrHideHeldItem(*npc, 0);  // every reset of its action lowers it
    EXPECT_FALSE(access.catchBlocked());
}

// Equipping a sword asks for the player's animation set of its stance (a
// one-handed sword "AWOH") in set 0, whose clips then join the player's model;
// taking it off gives the set back.
TEST_F(ChrAdapterTest, EquippingASwordLoadsTheAnimationSetOfItsStance) {
    zimbrel::test::itemTablesInstallPlain(itemTables(), 5);
    // The name joins the player's code C00A and the stance's AWOH. A small model with two clips is
    // written there for the equipping to load, and removed at the end.
    const std::filesystem::path file = zimbrel::assetsDir() / "DATA" / "CHR" / "C00" / "C00A_AWOH.IGB";
    zimbrel::test::ChrModelDesc model;
    model.clips = {{"AT01", 10}, {"AT02", 10}};
    const std::vector<uint8_t> bytes = zimbrel::test::writeChrModel(model);
    std::filesystem::create_directories(file.parent_path());
    zimbrel::test::writeFile(file, std::string(bytes.begin(), bytes.end()));

    Chr* player = spawnPlayer();
    Inventory& bag = itemsInventory();
    ItemInstance* sword = itemsGame().createItem(itemCode("SD01"), false);
    ASSERT_TRUE(bag.add(itemsContext(), sword));
    // Lying in the bag is not enough: the stance stays -1 until the sword is equipped.
    ASSERT_EQ(bag.weaponStance(itemsContext()), -1);
    // Messages printed during the load are kept and attached to the check of inUse, where they
    // help to explain a failure.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(bag.setEquipped(itemsContext(), bag.indexOf(sword), true));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(bag.weaponStance(itemsContext()), 0);
    const EventActorSet& set = eventState().actorSets.sets[0];
    EXPECT_TRUE(set.inUse) << log;
    EXPECT_EQ(set.code, "AWOH");
    // Walks the model's present clips on each call, so it serves both before and after the set is
    // given back.
    const auto hasClip = [player](const char* name) {
        for (const auto& clip : player->model.clips)
            if (clip.name == name) return true;
        return false;
    };
    EXPECT_TRUE(hasClip("AT01") && hasClip("AT02"));

    ASSERT_TRUE(bag.setEquipped(itemsContext(), bag.indexOf(sword), false));
    EXPECT_FALSE(eventState().actorSets.sets[0].inUse);
    EXPECT_FALSE(hasClip("AT02"));
    std::filesystem::remove(file);
}

TEST_F(ChrAdapterTest, ClearingForgetsWhatItemsHeldOfTheAdapters) {
    Chr* chr = spawn(Chr::Enemy);
    ItemInstance* item = itemsGame().createItem(itemCode("SD01"), false);
    // Item and inventory both keep bare adapter pointers. Clearing empties the adapter cache, so
    // it has to null these too or they would point at nothing valid.
    item->thrower = chrAccessFor(chr);
    itemsInventory().handOverTarget = chrAccessFor(chr);
    chrAccessClear();
    EXPECT_EQ(item->thrower, nullptr);
    EXPECT_EQ(itemsInventory().handOverTarget, nullptr);
    EXPECT_TRUE(chrAccessCache().adapters.empty());
}

// Mode-1 entries of the equipment add their amount to the stat they name; other
// modes and other stats leave a maximum alone.
TEST_F(ChrAdapterTest, ModeOneEntriesOfTheEquipmentRaiseTheirStatsMaximum) {
    zimbrel::test::itemTablesInstallPlain(itemTables(), 5);
    Chr* player = spawnPlayer();
    ItemInstance* wing = itemsGame().createItem(itemCode("WG01"), false);
    // The wing's own bonuses are zeroed so that the table entries alone count.
    wing->maxHpBonus = 0;
    wing->maxVtBonus = 0;
    itemsInventory().add(itemsContext(), wing);
    itemsInventory().equipment[3] = wing;
    // clang-format off
    const struct { PrmItemGroupDesc first, second; int32_t maxHp, maxVt; } rows[] = {
        {{1, 1, {0, 0, 30}}, {2, 1, {0, 0, -10}}, 130, 40},
        {{1, 1, {0, 0, 30}}, {1, 1, {0, 0, 5}}, 135, 50},
        {{1, 2, {0, 0, 30}}, {2, 0, {0, 0, 7}}, 100, 50},
        {{3, 1, {0, 0, 30}}, {0, 1, {0, 0, 7}}, 100, 50},
    };
    // clang-format on
    for (const auto& row : rows) {
        // An entry gives stat, mode and three numbers, the last being the amount; stat 1 is
        // maximum HP and 2 maximum VT. The first row makes 100 + 30 and 50 - 10, the second adds
        // both entries to HP for 135, and the other two have a mode or stat that does not count.
        std::vector<PrmItemRecordDesc> wings(2);
        wings[1].groups = {row.first, row.second};
        ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(kCatWG, wings)));
        EXPECT_EQ(chrAccessFor(player)->maxHp(), row.maxHp) << row.maxHp << " " << row.maxVt;
        EXPECT_EQ(chrAccessFor(player)->maxVt(), row.maxVt) << row.maxHp << " " << row.maxVt;
    }
}

// A coat's linked parts protect by their numbers; a mode-5 entry protects by the
// fixed mask of the item's code, any other mode by nothing.
TEST_F(ChrAdapterTest, TheEquipmentsStatusImmunity) {
    zimbrel::test::itemTablesInstallPlain(itemTables(), 12);
    spawnPlayer();
    Inventory& bag = itemsInventory();
    ItemInstance* coat = itemsGame().createItem(itemCode("CT01"), false);
    ItemInstance* first = itemsGame().createItem(itemCode("WM09"), false);
    ItemInstance* second = itemsGame().createItem(itemCode("WM13"), false);
    bag.add(itemsContext(), coat);
    bag.equipment[2] = coat;
    EXPECT_EQ(equipStatusImmunity(), 0u);
    // Parts hang from the coat in a chain: the coat's linkB, then that part's own linkB. WM09
    // gives bit 0 and WM13 bit 6; the coat by itself gives nothing.
    coat->linkB = first;
    EXPECT_EQ(equipStatusImmunity(), 1u);
    first->linkB = second;
    EXPECT_EQ(equipStatusImmunity(), 1u | 64u);
    // The coat comes off so that its parts do not mix into the wing's bits.
    coat->linkB = nullptr;
    bag.equipment[2] = nullptr;

    ItemInstance* wing = itemsGame().createItem(itemCode("WG10"), false);
    bag.add(itemsContext(), wing);
    bag.equipment[3] = wing;
    // clang-format off
    const struct { uint8_t firstMode, secondMode; uint32_t bits; } rows[] = {
        {5, 0, 0x1F}, {0, 5, 0x1F}, {4, 6, 0}, {1, 0, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        std::vector<PrmItemRecordDesc> wings(11);
        // Mode 5 counts in either entry. The entries' numbers stay empty, as the mask 0x1F comes
        // from the code WG10 and not from the table.
        wings[10].groups = {PrmItemGroupDesc{0, row.firstMode, {}}, PrmItemGroupDesc{0, row.secondMode, {}}};
        ASSERT_TRUE(zimbrel::test::itemTableInstall(itemTables(), zimbrel::test::itemTableDesc(kCatWG, wings)));
        EXPECT_EQ(equipStatusImmunity(), row.bits) << int(row.firstMode) << " " << int(row.secondMode);
    }
}

// Past level 2 the maximum HP loses the value of the table at one draw: index
// (r x 21) >> 32 of the generator's next value r.
TEST_F(ChrAdapterTest, LevelDownLowersTheBonusesAndDrawsTheHpLoss) {
    // Repeats weight the draw: 5 fills 7 of the 21 places, so it is the loss one time in three.
    constexpr int32_t kLoss[21] = {2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 8};
    // The state whose next value is the smallest r drawing index i: r = ceil(i x 2^32 / 21)
    // and state = (r - 1013904223) x the multiplier's inverse, modulo 2^32.
    const auto stateDrawing = [](uint32_t index) {
        // Adding 20 before dividing by 21 rounds up. Index 1 gives 204522253, which times 21 just
        // passes 2^32; one less would draw index 0.
        const uint32_t r = static_cast<uint32_t>(((uint64_t{index} << 32) + 20) / 21);
        uint32_t inverse = 1;  // Newton's iteration for the multiplier's inverse modulo 2^32
        // The start value 1 is right in the lowest two bits, because the multiplier is 1 modulo 4.
        // Each round doubles the number of right bits, so five rounds cover all 32, and unsigned
        // wrap-around does the modulo.
        for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
        return (r - 1013904223u) * inverse;
    };
    for (uint32_t index = 0; index < 21; ++index) {
        // A new session for each index, so that the flags and the player of the last one do not
        // carry over.
        gameSessionReset();
        itemRulesInit();
        Chr* player = spawnPlayer();
        StatusBlock& s = player->status;
        s.level = 15;
        s.attackLevelBonus = 10;
        s.defenceLevelBonus = 7;
        s.maxHp = 300;
        s.hp = 300;
        GameFlags::instance().set(974);
        // gameRandomState returns a reference, so the state can be written. This comes last, as a
        // draw in between would move the generator on.
        gameRandomState() = stateDrawing(index);
        chrAccessFor(player)->levelDown();
        EXPECT_EQ(s.level, 14);
        EXPECT_EQ(s.attackLevelBonus, 9);
        EXPECT_EQ(s.defenceLevelBonus, 6);
        EXPECT_EQ(s.nextLevelExp, levelExpTotal(15));
        // One point short of the total for level 15, which is the next goal again.
        EXPECT_EQ(s.experience, levelExpTotal(15) - 1);
        EXPECT_EQ(s.maxHp, 300 - kLoss[index]) << index;
        // HP was full before, so it ends at the new maximum too.
        EXPECT_EQ(s.hp, 300 - kLoss[index]) << index;
        EXPECT_FALSE(GameFlags::instance().test(974));
    }
}

// Damage is (2 x the attacking player's level + power), scaled by the player's
// run bonuses 2 (half of it over 255) and 3 (all of it over 255), by the
// victim's element weakness (+ 1) and by the difficulty's scale.
TEST_F(ChrAdapterTest, DamageFromThePlayerAddsTwiceHisLevelAndHisBonuses) {
    Chr* victim = spawn(Chr::Enemy);
    Chr* other = spawn(Chr::Enemy, "E02A");
    other->status.level = 5;
    EXPECT_EQ(chrAccessFor(victim)->damageFrom(nullptr, 10, 0), 10);
    // Level 5 on an enemy adds nothing: the level term belongs to the player.
    EXPECT_EQ(chrAccessFor(victim)->damageFrom(chrAccessFor(other), 10, 0), 10);
    Chr* player = spawnPlayer();
    // clang-format off
    const struct { int32_t level, bonus2, bonus3, power; uint32_t elements; bool easy; int32_t damage; } rows[] = {
        {5, 0, 0, 10, 0, false, 20}, {0, 0, 0, 7, 0, false, 7}, {3, 255, 0, 4, 0, false, 15},
        {3, 0, 255, 4, 0, false, 20}, {1, 51, 0, 10, 0, false, 13},
        {0, 0, 0, 10, 1, false, 15},  // resistance 2 to element 0: x (0.5 + 1)
        {0, 0, 0, 10, 0, true, 15},   // easy: the player deals x 1.5
    };
    // clang-format on
    victim->status.resist[0] = 2;
    for (const auto& row : rows) {
        player->status.level = row.level;
        player->status.flagBonus[2] = row.bonus2;
        player->status.flagBonus[3] = row.bonus3;
        if (row.easy) GameFlags::instance().set(1265);
        // Worked through: 2 x 5 + 10 = 20. With bonus 2 at 255, (6 + 4) x 1.5 = 15, and with bonus
        // 3 at 255 it is 10 x 2 = 20. 51 is a fifth of 255 and half of that is 0.1, so (2 + 10) x
        // 1.1 = 13.2, which becomes 13.
        EXPECT_EQ(chrAccessFor(victim)->damageFrom(chrAccessFor(player), row.power, row.elements), row.damage)
            << row.level << " " << row.bonus2 << " " << row.bonus3 << " " << row.elements << " " << row.easy;
        // Cleared after each row, so that the easy scale cannot reach a row that did not ask for
        // it.
        GameFlags::instance().clear(1265);
    }
}

}  // namespace
