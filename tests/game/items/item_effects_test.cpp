/*
 * Pins down what items do when thrown, used as area tools or stepped on as floor traps, by
 * comparing the calls they make on fake characters and a fake game with expected lines. A test
 * first writes rule-table words with rows, then makes items from those rows, then sets the seed or
 * clears the journal, because making an item may itself draw random numbers or log a line. Next it
 * calls the rule under test and checks the journal, the bag, the item fields or the returned
 * payload. The bench's ctx, seed, journal, game, bag and player are shared by all the steps of one
 * test. Long lists of similar cases are table rows of set-up, action, expected journal and
 * expected bag, run by the parameterized suites.
 */
#include "game/items/item_effects.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "game/shell/game_random.h"
#include "item_rule_table.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::FakeCharacter;
using zimbrel::test::RuleBench;
using zimbrel::test::RuleRow;
using zimbrel::test::RuleTable;

// A modifier entry of a sword, coat or wing: stat, mode, value at its first word, chance at its second.
void weaponEntry(RuleBench& b, unsigned category, int number, int stat, int value, int chance) {
    // Writing number + 1 rows makes the wanted number the last valid one. The first word packs the
    // stat in its low byte, mode 4 in the next and the value in the upper half, so stat 31 with
    // value 0x300 becomes 0x0300041F. The chance sits in the upper half of word 124, so 100
    // becomes 0x00640000.
    b.rows(
        category, number + 1,
        {{number, 120, stat | (4 << 8) | (value << 16)}, {number, 124, static_cast<int32_t>(uint32_t(chance) << 16)}});
}

// One thrown item and the payload expected of it. The make function writes the rows its item needs
// before making it, because all the cases run one after another on the same bench.
struct PayloadCase {
    // Printed with each failed check, since the loop gives no other hint of which case failed.
    const char* name;
    std::function<ItemInstance*(RuleBench&)> make;
    uint32_t status;
    uint32_t hit;
    bool survives;
};

// Goes through the ways a category decides its payload: by plain code, by a chance word, by the
// item's counter, by its state, or by weapon entries. It also checks that each item costs one
// random draw, whether or not its payload depends on chance.
TEST_F(RuleBench, ThrownPayloadByCategory) {
    // clang-format off
    const PayloadCase cases[] = {
        {"BN01 survives", [](RuleBench& b) { b.rows(kCatBN, 23); return b.make("BN01"); }, 0, 0, true},
        {"BN03 knocks down", [](RuleBench& b) { b.rows(kCatBN, 23); return b.make("BN03"); }, 0, 1, false},
        {"BN13", [](RuleBench& b) { b.rows(kCatBN, 23); return b.make("BN13"); }, 0x200, 0, false},
        {"WM13", [](RuleBench& b) { b.rows(kCatWM, 23); return b.make("WM13"); }, 0x40, 0, false},
        {"ST12 by chance", [](RuleBench& b) { b.rows(kCatST, 13, {{12, 124, 100}}); return b.make("ST12"); },
         0, 0x800, false},
        {"LQ14 by counter", [](RuleBench& b) {
             b.rows(kCatLQ, 25);
             ItemInstance* lq = b.make("LQ14");
             // The expected statuses of these liquids follow 1 shifted left by the low five bits
             // of the counter: 3 gives 0x8, 5 gives 0x20, and 33 wraps round to 1 and gives 0x2.
             lq->counter = 33;
             return lq;
         }, 0x2, 0, false},
        {"LQ12 by counter", [](RuleBench& b) {
             b.rows(kCatLQ, 25);
             ItemInstance* lq = b.make("LQ12");
             lq->counter = 3;
             return lq;
         }, 0x8, 0, false},
        {"LQ16 by counter", [](RuleBench& b) {
             b.rows(kCatLQ, 25);
             ItemInstance* lq = b.make("LQ16");
             lq->counter = 5;
             return lq;
         }, 0x20, 0, false},
        {"LQ17 carries none", [](RuleBench& b) {
             b.rows(kCatLQ, 25);
             ItemInstance* lq = b.make("LQ17");
             // The same counter as the LQ16 case, which gives 0x20 there, shows that a number just
             // past the range ignores its counter.
             lq->counter = 5;
             return lq;
         }, 0, 0, false},
        {"rotten MT", [](RuleBench& b) {
             b.rows(kCatMT, 4);
             ItemInstance* mt = b.make("MT00");
             // The mark alone makes the difference: the same MT00 without it carries nothing in
             // the next case.
             mt->state |= item_state::kMarked;
             return mt;
         }, 0x40, 0, false},
        {"fresh MT", [](RuleBench& b) { b.rows(kCatMT, 4); return b.make("MT00"); }, 0, 0, false},
        {"sword that survives", [](RuleBench& b) { weaponEntry(b, kCatSD, 1, 15, 0, 100); return b.make("SD01"); },
         0, 0, true},
        {"entry whose chance never comes", [](RuleBench& b) {
             // Stat 20 would knock down, but the roll runs from 0 to 99 and is never below a
             // chance of 0, so the item strikes plainly and is used up.
             weaponEntry(b, kCatSD, 1, 20, 0, 0);
             return b.make("SD01");
         }, 0, 0, false},
        {"coat inflicting two", [](RuleBench& b) {
             // The value's bits are not all passed on as they stand. Bits 0x300 arrive as 0x80 and
             // 0x1000 together, which makes 0x1080, while low bits such as 0x4 keep their place.
             weaponEntry(b, kCatCT, 1, 31, 0x300, 100);
             return b.make("CT01");
         }, 0x1080, 0, false},
    };
    // clang-format on
    for (const PayloadCase& c : cases) {
        ItemInstance* item = c.make(*this);
        // The seed is set after the item is made, so draws spent on making it cannot shift the
        // roll that is checked below.
        seed = 77;
        const ThrownHitPayload p = thrownHitPayload(ctx, *item);
        EXPECT_EQ(p.statusBits, c.status) << c.name;
        EXPECT_EQ(p.hitFlags, c.hit) << c.name;
        EXPECT_EQ(p.survives, c.survives) << c.name;
        // One step from the same start gives the seed that must be left behind. A payload that
        // skipped the roll for items without a chance, or rolled twice, would end on another value
        // and upset every later draw in the game.
        uint32_t once = 77;
        randomNext(once);
        EXPECT_EQ(seed, once) << c.name << ": one roll, first";
    }
}

// The payload each plain code carries: the status bits of the WM, BN, ST and LQ numbers
// (and the numbers beside them, which carry nothing), the knock-down and heavy hits.
TEST_F(RuleBench, ThrownPayloadByNumber) {
    // The counts cover the highest number each category uses below. No words are given, so
    // whatever shows up comes from the item's code alone.
    rows(kCatWM, 23);
    rows(kCatBN, 23);
    // ST12 has no chance word here, so its heavy hit does not come; with 100 in word 124, as in
    // the category test, it does.
    rows(kCatST, 22);
    rows(kCatLQ, 25);
    // clang-format off
    const struct { const char code[5]; uint32_t status; uint32_t hit; } cases[] = {
        {"WM08", 0, 0},       {"WM09", 0x1, 0},  {"WM10", 0x2, 0},  {"WM11", 0x4, 0},   {"WM12", 0x8, 0},
        {"WM14", 0x10, 0},    {"WM15", 0x20, 0}, {"WM16", 0, 0},    {"BN02", 0, 0},     {"BN04", 0, 0},
        {"BN05", 0, 0},       {"BN06", 0x1, 0},  {"BN07", 0x2, 0},  {"BN08", 0x4, 0},   {"BN09", 0x8, 0},
        {"BN10", 0x40, 0},    {"BN11", 0x10, 0}, {"BN12", 0x20, 0}, {"BN14", 0, 0},     {"BN15", 0x10000, 0},
        {"BN16", 0, 0},       {"BN17", 0x100, 0}, {"BN18", 0, 0},   {"ST20", 0x10000, 0}, {"ST19", 0x10, 0},
        {"ST17", 0, 1},       {"ST18", 0, 0},    {"ST12", 0, 0},    {"LQ21", 0x80, 0},  {"LQ20", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        ItemInstance* item = make(c.code);
        // If the counter were read, 2 would show up as the extra bit 0x4, both beside LQ21's 0x80
        // and in LQ20's empty payload.
        item->counter = 2;  // an LQ outside 12..16 carries no status by its counter
        const ThrownHitPayload p = thrownHitPayload(ctx, *item);
        EXPECT_EQ(p.statusBits, c.status) << c.code;
        EXPECT_EQ(p.hitFlags, c.hit) << c.code;
        EXPECT_FALSE(p.survives) << c.code;
    }
}

// A weapon entry acts when the throw's roll r is below its chance; only mode 4 acts, and the
// second entry as well as the first.
TEST_F(RuleBench, WeaponEntriesActBelowTheirChance) {
    // Works out in advance the roll the payload will make from seed 5. Multiplying a 32-bit draw
    // by 100 and keeping the upper half scales it to 0..99; a draw of 0x80000000 would give 50.
    uint32_t state = 5;
    const auto r = static_cast<int32_t>((uint64_t{randomNext(state)} * 100u) >> 32);
    // The chances r and r + 1 lie on either side of the limit: the entry must fail at r and act at
    // r + 1, which tells "below" from "at or below" whatever the value of r.
    const struct {
        const char* name;
        int stat;
        int mode;
        int chance;
        bool second;  // the entry is the row's second one, after one of mode 3
        uint32_t status;
        uint32_t hit;
        bool survives;
    } cases[] = {
        {"knock-down at r + 1", 20, 4, r + 1, false, 0, 1, false},
        {"knock-down at r", 20, 4, r, false, 0, 0, false},
        {"heavy hit", 14, 4, 100, false, 0, 0x800, false},
        {"heavy hit at r", 14, 4, r, false, 0, 0, false},
        {"survives at r", 15, 4, r, false, 0, 0, false},
        {"inflicts at r", 31, 4, r, false, 0, 0, false},
        {"mode 3 never acts", 20, 3, 100, false, 0, 0, false},
        {"mode 5 never acts", 15, 5, 100, false, 0, 0, false},
        {"second entry", 31, 4, 100, true, 0x4, 0, false},
        {"second entry survives", 15, 4, 100, true, 0, 0, true},
    };
    for (const auto& c : cases) {
        // The value 0x4 matters to the inflicting stat 31, where it comes out as status 0x4. The
        // other stats carry it too and must not turn it into a status.
        const int32_t entry = c.stat | (c.mode << 8) | (0x4 << 16);
        const int32_t chance = static_cast<int32_t>(uint32_t(c.chance) << 16);
        // The entry under test moves to words 128 and 132, behind a knock-down of mode 3 with
        // chance 100. If mode 3 acted, the hit flags would be 1; if the scan stopped at the first
        // entry, the second one's status or survival would be lost.
        if (c.second)
            rows(kCatWG, 2, {{1, 120, 20 | (3 << 8)}, {1, 124, 100 << 16}, {1, 128, entry}, {1, 132, chance}});
        else
            rows(kCatWG, 2, {{1, 120, entry}, {1, 124, chance}});
        ItemInstance* wing = make("WG01");
        // Back to the seed that r was worked out from, after the item is made, so that the
        // payload's first draw is exactly r.
        seed = 5;
        const ThrownHitPayload p = thrownHitPayload(ctx, *wing);
        EXPECT_EQ(p.statusBits, c.status) << c.name;
        EXPECT_EQ(p.hitFlags, c.hit) << c.name;
        EXPECT_EQ(p.survives, c.survives) << c.name;
    }
}

// Checks the value flag 0x800, which turns a set of statuses into a choice of one. Without the
// flag an entry inflicts all its statuses together, as the coat with 0x300 does.
TEST_F(RuleBench, PickOneEntryCarriesExactlyOneOfItsStatuses) {
    // 0x803 is the flag 0x800 together with the statuses 0x1 and 0x2. The chance of 100 is above
    // every roll, so the entry acts on every seed.
    weaponEntry(*this, kCatSD, 1, 31, 0x803, 100);
    ItemInstance* sword = make("SD01");
    std::set<uint32_t> seen;
    for (uint32_t s = 0; s < 40; ++s) {
        // The product wraps round in 32 bits and scatters the forty seeds, so that the choice is
        // not tested on neighbouring values only.
        seed = s * 0x9E3779B9u;
        const uint32_t status = thrownHitPayload(ctx, *sword).statusBits;
        // Exactly one bit means that the choice neither drops both statuses nor lets both through.
        EXPECT_EQ(std::popcount(status), 1);
        seen.insert(status);
    }
    // Over the forty seeds both statuses must turn up, and nothing else, so the flag 0x800 itself
    // never leaks into the payload.
    EXPECT_EQ(seen, (std::set<uint32_t>{0x1, 0x2}));
    // Picking one of a single status keeps it.
    weaponEntry(*this, kCatSD, 1, 31, 0x801, 100);
    // The sword is made again after its row is rewritten. The seed is whatever the loop left,
    // which does not matter, as there is one status to pick and the chance is certain.
    EXPECT_EQ(thrownHitPayload(ctx, *make("SD01")).statusBits, 0x1u);
}

// The thrown item's effect on an enemy; the enemy stands at (10, 0, 0).
auto hitsEnemy(const char (&code)[5], std::function<void(FakeCharacter&)> enemySetup = {}) {
    // The returned function runs later, from a table row, so it keeps its own copies of the code
    // and the set-up. The array parameter of five characters lets through only four-character
    // literals with their closing zero.
    return [code = std::string(code), enemySetup](RuleBench& b) {
        FakeCharacter enemy(b.journal, "enemy");
        enemy.pos = {10.0f, 0.0f, 0.0f};
        // Runs after the position is set, so a row can change any field of the enemy, its place
        // included, before the hit.
        if (enemySetup) enemySetup(enemy);
        // The zero-filled array supplies the terminator that copy does not write, and gives
        // itemCode an array of five characters again.
        char text[5] = {};
        code.copy(text, 4);
        ItemInstance* item = b.game.createItem(itemCode(text), false);
        // With a counter of 0 an LQ24 holds no item code. It is set here so that the row does not
        // depend on what making the item puts there.
        if (code == "LQ24") item->counter = 0;
        // Making the item is itself logged, so the journal is emptied to leave only what the hit
        // does. Rows that expect a createItem line therefore mean an item made by the effect.
        b.journal.clear();
        // The player is the thrower in every row, which is why the tool rows expect flag 698 to be
        // set.
        thrownItemHits(b.ctx, *item, enemy, &b.player);
    };
}

// clang-format off
const RuleRow kThrownRows[] = {
    {"MtHealsTheEnemy", [](RuleBench& b) { b.rows(kCatMT, 4); }, 0, hitsEnemy("MT01"),
     {"enemy.addHp(99)", "game.messageWithText(637, 99)"}, {}},
    {"DeadEnemyIsLeftAlone", [](RuleBench& b) { b.rows(kCatMT, 4); }, 0,
     hitsEnemy("MT01", [](FakeCharacter& e) { e.hpValue = 0; }), {}, {}},
    {"LoweringLiquid", [](RuleBench& b) { b.rows(kCatLQ, 25, {{1, 124, -5}}); }, 0, hitsEnemy("LQ01"),
     {"enemy.addAttack(-5)", "game.messageWithText(621, 5)", "game.playSeAt(145, (10 0 0))"}, {}},
    {"BothStatsLiquid", [](RuleBench& b) { b.rows(kCatLQ, 25, {{3, 124, 4}}); }, 0, hitsEnemy("LQ03"),
     {"enemy.addAttack(4)", "enemy.addDefense(4)", "game.messageWithText(620, 4)", "game.messageWithText(628, 4)",
      "game.playSeAt(144, (10 0 0))"}, {}},
    {"LoweringDefenceLiquid", [](RuleBench& b) { b.rows(kCatLQ, 25, {{9, 124, -2}}); }, 0, hitsEnemy("LQ09"),
     {"enemy.addDefense(-2)", "game.messageWithText(629, 2)", "game.playSeAt(145, (10 0 0))"}, {}},
    {"NeutralLiquidCountsAsRaising", [](RuleBench& b) { b.rows(kCatLQ, 25, {{3, 124, 0}}); }, 0, hitsEnemy("LQ03"),
     {"enemy.addAttack(0)", "enemy.addDefense(0)", "game.messageWithText(620)", "game.messageWithText(628)",
      "game.playSeAt(144, (10 0 0))"}, {}},
    {"DefenceLiquid2", [](RuleBench& b) { b.rows(kCatLQ, 25, {{2, 124, 6}}); }, 0, hitsEnemy("LQ02"),
     {"enemy.addDefense(6)", "game.messageWithText(628, 6)", "game.playSeAt(144, (10 0 0))"}, {}},
    {"DefenceLiquid5", [](RuleBench& b) { b.rows(kCatLQ, 25, {{5, 124, 6}}); }, 0, hitsEnemy("LQ05"),
     {"enemy.addDefense(6)", "game.messageWithText(628, 6)", "game.playSeAt(144, (10 0 0))"}, {}},
    {"DefenceLiquid", [](RuleBench& b) { b.rows(kCatLQ, 25, {{9, 124, 6}}); }, 0, hitsEnemy("LQ09"),
     {"enemy.addDefense(6)", "game.messageWithText(628, 6)", "game.playSeAt(144, (10 0 0))"}, {}},
    {"Lq22OnABossDoesNothing", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0,
     hitsEnemy("LQ22", [](FakeCharacter& e) { e.tagValue = itemCode("E16A"); }), {"game.messageWithText(697)"}, {}},
    {"Lq22TurnsTheEnemyIntoItsItem", [](RuleBench& b) { b.rows(kCatLQ, 25); b.rows(kCatHT, 1); }, 0,
     hitsEnemy("LQ22", [](FakeCharacter& e) { e.tagValue = itemCode("HT00"); }),
     {"game.createItem(HT00, 1)", "game.placeItemInWorld(HT00)", "game.playSeAt(138, (10 0 0))"}, {}},
    {"Lq24WithoutACodeDoesNothing", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0, hitsEnemy("LQ24"), {}, {}},
    {"HalvingBox", [](RuleBench& b) { b.rows(kCatBX, 26); }, 0,
     hitsEnemy("BX18", [](FakeCharacter& e) { e.hpValue = 51; }),
     {"enemy.addHp(-25)", "game.messageWithText(702)"}, {}},
    {"BoxTrapAtTheEnemy", [](RuleBench& b) { b.rows(kCatBX, 26, {{16, 124, 16}, {16, 128, 40}, {16, 136, -3}}); },
     0, hitsEnemy("BX16"),
     {"game.placeTrap((10 0 0), 0, 1, 0, 0, 40, 0)", "enemy.addDefense(-3)", "game.messageWithText(629, -3)"}, {}},
    {"BoxTrapNeverByChanceZero", [](RuleBench& b) { b.rows(kCatBX, 26, {{16, 124, 0}, {16, 128, 40}, {16, 136, -3}}); },
     0, hitsEnemy("BX16"), {"enemy.addDefense(-3)", "game.messageWithText(629, -3)"}, {}},
    {"St17PlacesABurstAtTheEnemy", [](RuleBench& b) { b.rows(kCatST, 22, {{17, 124, 25}}); }, 0, hitsEnemy("ST17"),
     {"game.placeTrap((10 0 0), 0, 1, 0, 0, 25, 0)"}, {}},
    {"St04TellsTheEnemysHp", [](RuleBench& b) { b.rows(kCatST, 22); }, 0,
     hitsEnemy("ST04", [](FakeCharacter& e) { e.hpValue = 42; }), {"game.messageWithText(701, 42)"}, {}},
    // With seed 0 the chance's draw (after the box's own set-up draws) has 13 as its top 4 bits: a box chance
    // of 13 sixteenths is not met, one of 14 is.
    {"BoxChanceEqualToTheDrawPlacesNoTrap",
     [](RuleBench& b) { b.rows(kCatBX, 26, {{16, 124, 13}, {16, 128, 40}, {16, 136, -3}}); }, 0, hitsEnemy("BX16"),
     {"enemy.addDefense(-3)", "game.messageWithText(629, -3)"}, {}},
    {"BoxChanceOneAboveTheDrawPlacesItsTrap",
     [](RuleBench& b) { b.rows(kCatBX, 26, {{16, 124, 14}, {16, 128, 40}, {16, 136, -3}}); }, 0, hitsEnemy("BX16"),
     {"game.placeTrap((10 0 0), 0, 1, 0, 0, 40, 0)", "enemy.addDefense(-3)", "game.messageWithText(629, -3)"}, {}},
    {"Wm17TellsTheEnemysHp", [](RuleBench& b) { b.rows(kCatWM, 23); }, 0,
     hitsEnemy("WM17", [](FakeCharacter& e) { e.hpValue = 42; }),
     {"game.messageWithText(701, 42)", "game.playSeAt(84, (10 0 0))"}, {}},
    {"Wm18TellsNothing", [](RuleBench& b) { b.rows(kCatWM, 23); }, 0,
     hitsEnemy("WM18", [](FakeCharacter& e) { e.hpValue = 42; }), {}, {}},
    {"Bn21WithoutAMarkedRoomStaysPut", [](RuleBench& b) { b.rows(kCatBN, 23); }, 0, hitsEnemy("BN21"),
     {"game.messageWithText(697)"}, {}},
    {"Mt00HealsForty", [](RuleBench& b) { b.rows(kCatMT, 4); }, 0, hitsEnemy("MT00"),
     {"enemy.addHp(40)", "game.messageWithText(637, 40)"}, {}},
    {"Mt02HealsAll", [](RuleBench& b) { b.rows(kCatMT, 4); }, 0, hitsEnemy("MT02"),
     {"enemy.addHp(999)", "game.messageWithText(637, 999)"}, {}},
    {"DeadNpcIsStillHealed", [](RuleBench& b) { b.rows(kCatMT, 4); }, 0,
     hitsEnemy("MT01", [](FakeCharacter& e) { e.hpValue = 0; e.kindValue = 1; }),
     {"enemy.addHp(99)", "game.messageWithText(637, 99)"}, {}},
    {"Lq00HealsToFull", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0,
     hitsEnemy("LQ00", [](FakeCharacter& e) { e.hpValue = 30; e.maxHpValue = 70; }),
     {"enemy.addHp(40)", "game.messageWithText(640)", "game.playSeAt(140, (10 0 0))"}, {}},
    {"Lq17HealsToFull", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0,
     hitsEnemy("LQ17", [](FakeCharacter& e) { e.hpValue = 30; e.maxHpValue = 70; }),
     {"enemy.addHp(40)", "game.messageWithText(671)", "game.playSeAt(140, (10 0 0))"}, {}},
    {"Lq18TellsTheEnemysHp", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0,
     hitsEnemy("LQ18", [](FakeCharacter& e) { e.hpValue = 42; }),
     {"game.messageWithText(701, 42)", "game.playSeAt(84, (10 0 0))"}, {}},
    {"Lq22OnAnE19DoesNothing", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0,
     hitsEnemy("LQ22", [](FakeCharacter& e) { e.tagValue = itemCode("E19B"); }), {"game.messageWithText(697)"}, {}},
    {"Lq22OnATagThatIsNoItemMakesNothing", [](RuleBench& b) { b.rows(kCatLQ, 25); }, 0,
     hitsEnemy("LQ22", [](FakeCharacter& e) { e.tagValue = itemCode("E17A"); }), {"game.createItem(E17A, 1)"}, {}},
    {"St21HealsToFull", [](RuleBench& b) { b.rows(kCatST, 22); }, 0,
     hitsEnemy("ST21", [](FakeCharacter& e) { e.hpValue = 30; e.maxHpValue = 70; }),
     {"enemy.addHp(40)", "game.messageWithText(640)"}, {}},
    {"Bn22TellsTheEnemysHp", [](RuleBench& b) { b.rows(kCatBN, 23); }, 0,
     hitsEnemy("BN22", [](FakeCharacter& e) { e.hpValue = 42; }),
     {"game.messageWithText(701, 42)", "game.playSeAt(84, (10 0 0))"}, {}},
    {"Bn21MovesTheEnemyToTheMarkedRoom", [](RuleBench& b) {
         // The floor flag 0x100000 is what makes the room count as marked; without it BN21 gives
         // message 697 and asks for no spot. The 3 in attrWord is passed on to randomRoomSpot. The
         // sound and the effect come before the move, at the old place, with the effect raised by
         // half of heightA: 40 gives a y of 20.
         b.rows(kCatBN, 23);
         b.game.floorFlagBits = 0x100000;
         b.game.attrWord = 3;
         b.game.hasSpot = true;
         b.game.spot = {1.0f, 2.0f, 3.0f};
     }, 0, hitsEnemy("BN21", [](FakeCharacter& e) { e.heightA = 40.0f; }),
     {"game.randomRoomSpot(3)", "game.playSeAt(69, (10 0 0))", "game.spawnEffect(131, (10 20 0), 100, 0)",
      "enemy.setPosition((1 2 3))"}, {}},
    {"Bn21OnAnEnemyThatMayNotMove", [](RuleBench& b) {
         // The spot is asked for before the enemy is found to be unmovable, so the randomRoomSpot
         // line appears even though nobody moves. attrWord is not set here, hence its argument of
         // 0.
         b.rows(kCatBN, 23);
         b.game.floorFlagBits = 0x100000;
         b.game.hasSpot = true;
     }, 0, hitsEnemy("BN21", [](FakeCharacter& e) { e.movable = false; }),
     {"game.randomRoomSpot(0)", "game.messageWithText(697)"}, {}},
    {"Bn18MarksTheEnemysSpot", [](RuleBench& b) { b.rows(kCatBN, 23); }, 0, hitsEnemy("BN18"),
     {"game.placeMarker((10 0 0))"}, {}},
    {"Bn14Freezes", [](RuleBench& b) { b.rows(kCatBN, 23); }, 0, hitsEnemy("BN14"), {"enemy.applyStatus(4096)"}, {}},
    {"Bn14ThatDoesNotTake", [](RuleBench& b) { b.rows(kCatBN, 23); }, 0,
     hitsEnemy("BN14", [](FakeCharacter& e) { e.statusRefused = 0x1000; }),
     {"enemy.applyStatus(4096)", "game.messageWithText(697)"}, {}},
    {"ToolPlacesItsTrap", [](RuleBench& b) {
         // Each word has its own value to show where it goes in placeTrap: word 116 is the first
         // argument after the position, word 112 the second and word 120 the one before the item
         // code. The 4 between them is TL11's status. Effect 109 shows at the item, which lies at
         // the origin, while the sound and the trap go to the enemy.
         b.rows(kCatTL, 28, {{11, 112, 8}, {11, 116, 1}, {11, 120, 60}});
     }, 0, hitsEnemy("TL11"),
     {"game.setFlag(698)", "game.spawnEffect(109, (0 0 0), 100, 0)", "game.playSeAt(310, (10 0 0))",
      "game.placeTrap((10 0 0), 1, 8, 4, 0, 60, " + std::to_string(itemCode("TL11")) + ")"}, {}},
    {"ToolMarksTheBagsFoodRotten", [](RuleBench& b) {
         b.rows(kCatTL, 28);
         b.rows(kCatMT, 4);
         // The order of these calls is the order in the bag, so at(0) is the MT00 and at(1) the
         // MT03.
         b.known("MT00");
         b.known("MT03");
     }, 0, [](RuleBench& b) {
         // Wrapping the ordinary hit lets the item states be checked as well. The journal is left
         // as the hit wrote it, so the row's expected lines still hold.
         hitsEnemy("TL20")(b);
         EXPECT_TRUE(b.bag.at(0)->hasState(item_state::kMarked));
         EXPECT_FALSE(b.bag.at(1)->hasState(item_state::kMarked));  // never "MT03"
     },
     {"game.setFlag(698)", "game.spawnEffect(109, (0 0 0), 100, 0)", "game.playSeAt(80, (10 0 0))",
      "game.placeTrap((10 0 0), 0, 0, 512, 0, 0, " + std::to_string(itemCode("TL20")) + ")"}, {"MT00", "MT03"}},
};
// clang-format on

// An LQ24 with a code in its counter leaves that item where the enemy stood, and the enemy goes.
TEST_F(RuleBench, Lq24TurnsTheEnemyIntoItsItem) {
    rows(kCatLQ, 25);
    // The HT row must exist for the new item to be made: in the table above, a tag without an item
    // row leads to a createItem call that yields nothing to place.
    rows(kCatHT, 1);
    FakeCharacter enemy(journal, "enemy");
    ItemInstance* lq = make("LQ24");
    // LQ24 takes the item to make from its own counter, whereas LQ22 takes it from the tag of the
    // enemy it hits.
    lq->counter = static_cast<int32_t>(itemCode("HT00"));
    journal.clear();
    thrownItemHits(ctx, *lq, enemy, &player);
    EXPECT_EQ(journal.with("game.createItem"), (std::vector<std::string>{"game.createItem(HT00, 1)"}));
    // The enemy is reported gone once, without a kill or a damage line being needed for it.
    EXPECT_EQ(journal.with("game.markCharacterGone").size(), 1u);
}

// Which LQ numbers change the enemy's attack, its defence or both by word 124.
TEST_F(RuleBench, EachLiquidsStats) {
    std::vector<Word> words;
    // Every liquid gets the same 7 in word 124, so a number that expects no change proves that it
    // ignores the word rather than that the word is missing.
    for (int n = 0; n < 25; ++n) words.push_back({n, 124, 7});
    rows(kCatLQ, 25, words);
    // clang-format off
    const struct { int number; bool attack; bool defense; } cases[] = {
        {1, true, false},  {2, false, true},  {3, true, true},   {4, true, false},  {5, false, true},
        {6, true, true},   {7, true, true},   {8, true, false},  {9, false, true},  {10, true, true},
        {11, true, true},  {12, false, false}, {19, false, false}, {20, false, false}, {23, true, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new enemy for each liquid keeps one case's changes from reaching the next.
        FakeCharacter enemy(journal, "enemy");
        ItemInstance* lq = game.createItem(itemMakeCode(kCatLQ, c.number), false);
        journal.clear();
        thrownItemHits(ctx, *lq, enemy, &player);
        EXPECT_EQ(journal.with("enemy.addAttack(7)").size(), c.attack ? 1u : 0u) << c.number;
        EXPECT_EQ(journal.with("enemy.addDefense(7)").size(), c.defense ? 1u : 0u) << c.number;
        EXPECT_EQ(journal.with("game.messageWithText(620, 7)").size(), c.attack ? 1u : 0u) << c.number;
        EXPECT_EQ(journal.with("game.messageWithText(628, 7)").size(), c.defense ? 1u : 0u) << c.number;
        // A liquid that changes both stats gives two messages but a single sound, so LQ03 must
        // show one line here and not two.
        EXPECT_EQ(journal.with("game.playSeAt(144").size(), c.attack || c.defense ? 1u : 0u) << c.number;
    }
}

// A suite of its own is needed because GoogleTest runs every test of a parameterized suite with
// every table bound to it; sharing one suite with the trap rows would mix the two tables.
class ThrownTable : public RuleTable {};
TEST_P(ThrownTable, JournalAndBag) { run(); }
INSTANTIATE_TEST_SUITE_P(Thrown, ThrownTable, ::testing::ValuesIn(kThrownRows), zimbrel::test::ruleRowName);

// Sets out five enemies named e0 to e4, the first four in room 1 and the last in room 2, followed
// by the player in the game's character list. No other journal names used here begin with "e", so
// journal.with("e") picks out just the enemies' lines, in the order they were written.
class ToolArea : public RuleBench {
protected:
    // The base set-up comes first, because the rows, the journal and the player used here belong
    // to the bench. All 28 tools get a row; TL24's word 124 is the 30 points it heals.
    void SetUp() override {
        RuleBench::SetUp();
        rows(kCatTL, 28, {{24, 124, 30}});
        for (int i = 0; i < 5; ++i) {
            enemies.emplace_back(std::make_unique<FakeCharacter>(journal, "e" + std::to_string(i)));
            enemies.back()->room = i < 4 ? 1 : 2;  // the fifth stands in another room
            // The game list borrows the pointers. The characters live on the heap, so they stay
            // where they are when the enemies vector grows.
            game.characters.push_back(enemies.back().get());
        }
        game.characters.push_back(&player);
    }
    // Owns the characters that game.characters points to. Tests that replace that list still use
    // these as targets and throwers.
    std::vector<std::unique_ptr<FakeCharacter>> enemies;
};

// The count runs over the room's enemies in list order and starts with the first, so e0 and e2
// fall. The target e1 gets no special treatment and is spared, and e4 is out of reach in room 2.
TEST_F(ToolArea, CullHitsEverySecondEnemyInTheRoom) {
    ctx.toolEffect(23, &player, enemies[1].get());
    EXPECT_EQ(journal.with("e"), (std::vector<std::string>{"e0.takeDamage(99999, 0)", "e0.kill()",
                                                           "e2.takeDamage(99999, 0)", "e2.kill()"}));
    // The cull acts at once on the characters and leaves no trap to do its work.
    EXPECT_TRUE(journal.with("game.placeTrap").empty());
}

TEST_F(ToolArea, HealReachesTheRoomAndThePlayer) {
    ctx.toolEffect(24, &player, enemies[0].get());
    // One line for each of the four enemies in the target's room; e4 in room 2 gets none.
    EXPECT_EQ(journal.with("e").size(), 4u);
    EXPECT_EQ(journal.with("player.addHp"), (std::vector<std::string>{"player.addHp(30)"}));
    // Four enemies and the player make five effects, one for each character healed.
    EXPECT_EQ(journal.with("game.spawnEffect(122").size(), 5u);
}

// The status and hit bits each tool's trap carries, and the tools that ring
// sound 310 first.
TEST_F(ToolArea, EachToolsTrapBits) {
    // clang-format off
    const struct { int32_t tool; uint32_t status; uint32_t hit; bool sound310; } rows[] = {
        {0, 0, 0, false},      {8, 0, 0, false},      {9, 0x1, 0, true},     {10, 0x2, 0, true},
        {11, 0x4, 0, true},    {12, 0x8, 0, true},    {13, 0x40, 0, true},   {14, 0x10, 0, true},
        {15, 0x20, 0, true},   {17, 0, 0x800, false}, {18, 0x1000, 0, false}, {19, 0x400, 0, false},
        {20, 0x200, 0, false}, {21, 0, 0, true},       {22, 0, 0x100, false}, {25, 0x80, 0, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        // All the tools share one bench, so each starts with an empty journal. The local table
        // hides the fixture's rows function, so any rule words must already be written by this
        // point.
        journal.clear();
        // Calling toolEffect directly leaves out the flag 698 and the effect 109 that come with a
        // thrown tool's strike.
        ctx.toolEffect(row.tool, &player, enemies[0].get());
        const std::vector<std::string> traps = journal.with("game.placeTrap");
        // Stops the test if no trap was placed, because the lines below read traps[0].
        ASSERT_EQ(traps.size(), 1u) << row.tool;
        // The end of a placeTrap line holds the status, the hit bits, word 120 and the tool's
        // code. Word 120 is not set for these tools, hence the fixed 0; TL11 must end in ", 4, 0,
        // 0, " and its code.
        const std::string tail = ", " + std::to_string(row.status) + ", " + std::to_string(row.hit) + ", 0, " +
                                 std::to_string(itemMakeCode(kCatTL, row.tool)) + ")";
        // Taking the smaller size keeps the start from going below zero. With an unsigned size it
        // would wrap round and substr would throw, where a plain mismatch is wanted.
        EXPECT_EQ(traps[0].substr(traps[0].size() - std::min(traps[0].size(), tail.size())), tail) << row.tool;
        EXPECT_EQ(journal.with("game.playSeAt(310").size(), row.sound310 ? 1u : 0u) << row.tool;
    }
}

TEST_F(ToolArea, TheRandomToolPicksOneOfTwentySeven) {
    // Draw n' = (x' x 27) >> 32 picks the tool; each pick acts like that tool.
    std::set<std::string> placed;
    for (uint32_t s = 0; s < 200; ++s) {
        seed = s * 0x01000193u;
        // The prediction steps a copy, so the bench's seed still stands at the start when the tool
        // makes its own draw.
        uint32_t next = seed;
        // Scaling by 27 gives 0..26, so TL27 can never pick itself and go round in a loop. A draw
        // of 0x80000000 would give 13.
        const uint32_t pick = static_cast<uint32_t>((uint64_t{randomNext(next)} * 27u) >> 32);
        journal.clear();
        ctx.toolEffect(27, &player, enemies[0].get());
        // These four act without placing a trap: 23 culls, 24 heals and 26 makes noise, as their
        // own tests show, and 16 places none either.
        const bool noTrap = pick == 16 || pick == 23 || pick == 24 || pick == 26;
        EXPECT_EQ(journal.with("game.placeTrap").empty(), noTrap) << pick;
        if (!noTrap) {
            const std::string tag = std::to_string(itemMakeCode(kCatTL, int(pick)));
            // The trap must carry the code of the tool that was picked, not the code of TL27.
            EXPECT_NE(journal.with("game.placeTrap").front().find(tag), std::string::npos);
        }
    }
}

// The gathering tool pulls the enemies and the items lying in other rooms to the target's room, unless the
// target stands in no room, or there is no thrower or it may not be moved.
TEST_F(ToolArea, GatheringPullsOtherRoomsIntoTheTargetsRoom) {
    // The test for negative x is needed because the cast cuts towards zero: -10 / 100 would
    // otherwise become room 0. With this rule x = 50 is in room 0, 250 in room 2 and 350 in room
    // 3.
    game.rooms = [](const Vec3& p) { return p.x < 0.0f ? -1 : static_cast<int32_t>(p.x / 100.0f); };
    game.hasSpot = true;
    // The fake always offers this one spot, so whatever is gathered must end at x = 5, inside room
    // 0.
    game.spot = {5.0f, 10.0f, 7.0f};
    rows(kCatHT, 1);
    ItemInstance* far = game.createItem(itemCode("HT00"), true);
    ItemInstance* near = game.createItem(itemCode("HT00"), true);
    // Made outside the world, so it must stay put although its position of 350 lies in another
    // room.
    ItemInstance* carried = game.createItem(itemCode("HT00"), false);
    const struct {
        const char* name;
        float targetX;
        bool withThrower;
        bool movable;
        bool gathers;
    } cases[] = {
        {"room 0", 0.0f, true, true, true},
        {"no room", -10.0f, true, true, false},
        {"no thrower", 0.0f, false, true, false},
        {"thrower held", 0.0f, true, false, false},
    };
    for (const auto& c : cases) {
        // A gathering moves the items, so all the positions are put back before each case.
        far->position = {250.0f, 0.0f, 0.0f};
        near->position = {50.0f, 0.0f, 0.0f};
        carried->position = {350.0f, 0.0f, 0.0f};
        // The target's position decides the room to gather into, through game.rooms. Its own room
        // field still says 1, so e0 counts as an enemy from another room and is moved along with
        // the others.
        enemies[0]->pos = {c.targetX, 0.0f, 0.0f};
        player.movable = c.movable;
        journal.clear();
        // The thrower may be null. In that case nothing is moved and sound 106 is not heard, just
        // as when the thrower may not be moved.
        ctx.toolGatherRoom(c.withThrower ? &player : nullptr, enemies[0].get());
        EXPECT_EQ(journal.with("game.playSeAt(106").size(), c.gathers ? 1u : 0u) << c.name;
        // every enemy stands in room 1 or 2, so all five come
        EXPECT_EQ(journal.with("e").size(), c.gathers ? 5u : 0u) << c.name;
        EXPECT_EQ(far->position.x, c.gathers ? 5.0f : 250.0f) << c.name;
        // This item already lies in the target's room, so it keeps its own place even when the
        // others are gathered to the spot.
        EXPECT_EQ(near->position.x, 50.0f) << c.name;
        EXPECT_EQ(carried->position.x, 350.0f) << c.name;
    }
}

// An enemy of another room comes to the target's room only when it is a live, active enemy
// that may be moved and is not the thrower; an "E19" only while its AI value says so.
TEST_F(ToolArea, GatheringTakesOnlyTheEnemiesItMayMove) {
    // The target stays at the origin, so room 0 is the one gathered into. The tested character is
    // put in room 3 and must come from there.
    game.rooms = [](const Vec3& p) { return static_cast<int32_t>(p.x / 100.0f); };
    game.hasSpot = true;
    game.spot = {5.0f, 10.0f, 7.0f};
    // clang-format off
    const struct { const char* name; std::function<void(FakeCharacter&)> set; bool throws; bool comes; } cases[] = {
        {"an enemy of another room", [](FakeCharacter&) {}, false, true},
        {"an inactive one", [](FakeCharacter& c) { c.active = false; }, false, false},
        {"a gone one", [](FakeCharacter& c) { c.gone = true; }, false, false},
        {"a dead one", [](FakeCharacter& c) { c.hpValue = 0; }, false, false},
        {"one that may not move", [](FakeCharacter& c) { c.movable = false; }, false, false},
        {"one of the room itself", [](FakeCharacter& c) { c.room = 0; }, false, false},
        {"an NPC", [](FakeCharacter& c) { c.kindValue = 1; }, false, false},
        {"an E19", [](FakeCharacter& c) { c.tagValue = itemCode("E19A"); }, false, false},
        {"an E18", [](FakeCharacter& c) { c.tagValue = itemCode("E18A"); }, false, true},
        {"the thrower", [](FakeCharacter&) {}, true, false},
    };
    // clang-format on
    for (const auto& k : cases) {
        FakeCharacter c(journal, "c");
        c.room = 3;
        // The effect shows at half of this height above the spot: 10 + 15 gives the y of 25
        // expected below.
        c.heightB = 30.0f;
        // Each case changes just one thing about an enemy that would otherwise come, so a wrong
        // result points to a single condition.
        k.set(c);
        // Replacing the whole list leaves out the fixture's enemies, which would be gathered as
        // well. It must be done in every round, because the character of the round before no
        // longer exists.
        game.characters = {&c};
        journal.clear();
        // In the last case the thrower is the character itself, so the tool must recognize it in
        // the list and leave it where it is.
        ctx.toolGatherRoom(k.throws ? &c : &player, enemies[0].get());
        EXPECT_EQ(c.pos, k.comes ? game.spot : Vec3{}) << k.name;
        EXPECT_EQ(journal.with("game.spawnEffect(119, (5 25 7)").size(), k.comes ? 1u : 0u) << k.name;
    }
}

// Sword skills (IS) gathered into the room hold 120 above the spot they land on; other items do not.
TEST_F(ToolArea, GatheredSkillsHoldAboveTheirSpot) {
    game.rooms = [](const Vec3& p) { return static_cast<int32_t>(p.x / 100.0f); };
    game.hasSpot = true;
    // The half in the height shows the rounding: 10.5 + 120 is 130.5, and the hold value keeps
    // 130.
    game.spot = {5.0f, 10.5f, 7.0f};
    rows(kCatIS, 1);
    rows(kCatHT, 1);
    ItemInstance* skill = game.createItem(itemCode("IS00"), true);
    ItemInstance* food = game.createItem(itemCode("HT00"), true);
    skill->position = food->position = {250.0f, 0.0f, 0.0f};
    // A starting value that no gathering would produce, so that an untouched hold can be told from
    // one set anew.
    skill->worldStateHold = food->worldStateHold = 3;
    ctx.toolGatherRoom(&player, enemies[0].get());
    EXPECT_EQ(skill->worldStateHold, 130);
    EXPECT_EQ(food->worldStateHold, 3);
    // The food is still gathered like the skill; only its hold value is left alone.
    EXPECT_EQ(food->position, game.spot);
}

// A target in no room: the area tools reach the enemies whose distance less their body radius
// is below 600.
TEST_F(ToolArea, WithoutARoomTheToolsReach600) {
    // clang-format off
    const struct { float x; float radius; } placed[] = {{0.0f, 0.0f}, {650.0f, 60.0f}, {650.0f, 40.0f},
                                                        {600.0f, 0.0f}, {599.0f, 0.0f}};
    // clang-format on
    for (size_t i = 0; i < enemies.size(); ++i) {
        // With the target in room -1 the reach goes by distance. The others are in -1 as well, so
        // matching the room number alone would wrongly reach all five.
        enemies[i]->room = -1;
        enemies[i]->pos = {placed[i].x, 0.0f, 0.0f};
        enemies[i]->radius = placed[i].radius;
    }
    ctx.toolEffect(24, &player, enemies[0].get());
    // Less the radius, the distances are 0, 590, 610, 600 and 599. The limit is strict, so e2 at
    // 610 and e3 at exactly 600 are left out.
    EXPECT_EQ(journal.with("e"), (std::vector<std::string>{"e0.addHp(30)", "e1.addHp(30)", "e4.addHp(30)"}));
}

// TL26 raises the floor's noise; by the player it counts, and with a target it sounds, spends a
// draw and shows its effect there.
TEST_F(ToolArea, NoisyTool) {
    enemies[0]->pos = {1.0f, 2.0f, 3.0f};
    seed = 9;
    ctx.toolEffect(26, &player, enemies[0].get());
    // Compares the whole journal, so the order counts and no further line may appear. The counter
    // line comes from the player being the thrower, and the last two lines from there being a
    // target. The flag 16777216 is 0x1000000.
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"game.addCounter(6, 1)", "game.forceFloorFlags(16777216)",
                                        "game.playSeAt(108, (1 2 3))", "game.spawnEffect(124, (1 2 3), 100, 0)"}));
    uint32_t once = 9;
    randomNext(once);
    EXPECT_EQ(seed, once);
    journal.clear();
    // An enemy as thrower and no target leaves just the floor flag. The seed must not move either,
    // since the draw belongs to the effect at the target.
    ctx.toolEffect(26, enemies[1].get(), nullptr);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"game.forceFloorFlags(16777216)"}));
    EXPECT_EQ(seed, once);
}

// TL21 rots the bag's MT and HT alike; TL25 gives its thrower status 0x80 too.
TEST_F(ToolArea, RottingToolAndTheThrowersOwnStatus) {
    rows(kCatMT, 4);
    rows(kCatHT, 3);
    rows(kCatSD, 1);
    // The bag order is MT, HT, SD. The sword shows that rotting goes by category and does not mark
    // whatever it finds.
    known("MT00");
    known("HT01");
    known("SD00");
    ctx.toolEffect(21, &player, enemies[0].get());
    EXPECT_TRUE(bag.at(0)->hasState(item_state::kMarked));
    EXPECT_TRUE(bag.at(1)->hasState(item_state::kMarked));
    EXPECT_FALSE(bag.at(2)->hasState(item_state::kMarked));
    // Effect 121 shows once for the whole bag, though two items were marked.
    EXPECT_EQ(journal.with("game.spawnEffect(121").size(), 1u);
    journal.clear();
    ctx.toolEffect(25, &player, enemies[0].get());
    // This comes on top of the trap with status 0x80 that the tool places, so the thrower does not
    // depend on being hit by it.
    EXPECT_EQ(journal.with("player.applyStatus80").size(), 1u);
}

// Only the player's throw sets flag 698; a tool the player throws at the player shows its
// effect at the player's hand, any other at the item.
TEST_F(ToolArea, WhereTheToolsEffectShows) {
    ItemInstance* tool = game.createItem(itemCode("TL00"), false);
    // A position that no character stands at, so an effect at (4 5 6) can only have come from the
    // item.
    tool->position = {4.0f, 5.0f, 6.0f};
    const struct {
        const char* name;
        FakeCharacter* thrower;
        FakeCharacter* target;
        std::vector<std::string> lines;
    } cases[] = {
        {"an enemy's", enemies[1].get(), enemies[0].get(), {"game.spawnEffect(109, (4 5 6), 100, 0)"}},
        {"at an enemy", &player, enemies[0].get(), {"game.setFlag(698)", "game.spawnEffect(109, (4 5 6), 100, 0)"}},
        {"at the player", &player, &player, {"game.setFlag(698)", "game.spawnEffectMatrix(109)"}},
    };
    for (const auto& c : cases) {
        journal.clear();
        ctx.toolStrikes(c.thrower, c.target, *tool);
        // Checks the start of the journal alone, because after the effect the tool goes on to do
        // its own work. The smaller size keeps the range valid when there are fewer lines than
        // expected, and the comparison then fails.
        const std::vector<std::string> head(journal.lines.begin(),
                                            journal.lines.begin() + std::min(journal.lines.size(), c.lines.size()));
        EXPECT_EQ(head, c.lines) << c.name;
    }
}

// A trap item lying in the world, stepped on.
auto steppedOn(const char (&code)[5], bool upsideDown, bool byPlayer = true) {
    // As with the thrown items, the code is copied because the function runs later. The trap lies
    // at z = 5 while the characters stand at the origin, so the expected lines show whether an
    // effect came from the trap or from its victim.
    return [code = std::string(code), upsideDown, byPlayer](RuleBench& b) {
        char text[5] = {};
        code.copy(text, 4);
        ItemInstance* trap = b.game.createItem(itemCode(text), true);
        trap->position = {0.0f, 0.0f, 5.0f};
        // Must come before the step, since most traps choose another effect or another word when
        // upside down.
        if (upsideDown) trap->state |= item_state::kUpsideDown;
        FakeCharacter enemy(b.journal, "enemy");
        b.journal.clear();
        // The result is true even for rows that expect no line at all, so it does not tell whether
        // the trap did anything. The cast gives both arms of the conditional the same reference
        // type.
        EXPECT_TRUE(trapTriggered(b.ctx, *trap, byPlayer ? static_cast<CharacterAccess&>(b.player) : enemy));
    };
}

// Gives TP00 to TP25 a row each. A trap's words usually hold the value for the player at 120, the
// upside-down value at 124 and the value for any other character at 128.
void traps(RuleBench& b, std::vector<RuleBench::Word> words = {}) { b.rows(kCatTP, 26, words); }

// clang-format off
const RuleRow kTrapRows[] = {
    {"UpsideDownCureTrapCures", [](RuleBench& b) { traps(b); b.player.status = 0x2; }, 0, steppedOn("TP11", true),
     {"player.cureStatus(2)", "game.messageWithText(698)"}, {}},
    {"UpsideDownCureTrapWithoutTheStatus", [](RuleBench& b) { traps(b); }, 0, steppedOn("TP11", true),
     {"player.cureStatus(2)"}, {}},
    {"UpsideDownTrapSparesThePlayer", [](RuleBench& b) { traps(b); }, 0, steppedOn("TP02", true), {}, {}},
    {"UpsideDownTrapStillCatchesAnEnemy", [](RuleBench& b) {
         // Words 120 and 128 differ so that the 22 in the expected line proves the enemy's value
         // was used and not the player's 11.
         traps(b, {{2, 112, 3}, {2, 116, 1}, {2, 120, 11}, {2, 128, 22}});
     }, 0, steppedOn("TP02", true, false),
     {"game.placeTrap((0 0 5), 1, 3, 0, 0, 22, " + std::to_string(itemCode("TP02")) + ")"}, {}},
    // The damage takes word 112's elements; the effect turns by a whole number of degrees, (r x 45) >> 29.
    {"StrikeDamagesAndKnocksBack", [](RuleBench& b) { traps(b, {{1, 112, 8}, {1, 120, 30}}); }, 0,
     [](RuleBench& b) {
         ItemInstance* trap = b.game.createItem(itemCode("TP01"), true);
         trap->position = {0.0f, 0.0f, 5.0f};
         b.journal.clear();
         uint32_t state = b.seed;  // the strike's draw is the first after the trap is made
         // Multiplying by 45 and shifting by 29 equals multiplying by 360 and shifting by 32, so
         // the result is a whole number from 0 to 359. A draw of 0x80000000 gives 180.
         const auto degrees = static_cast<float>((uint64_t{zimbrel::game::randomNext(state)} * 45) >> 29);
         EXPECT_TRUE(trapTriggered(b.ctx, *trap, b.player));
         EXPECT_EQ(b.player.damageElements, 8u);
         EXPECT_EQ(b.game.lastEffectRotation, (Vec3{0.0f, degrees, 0.0f}));
     },
     {"game.playSeAt(184, (0 0 0))", "game.spawnEffect(138, (0 0 5), 100, 0)", "player.takeDamage(30, 0)",
      "player.reactAtPoint(0, (0 0 5), 0)"}, {}},
    // Tempering raises every unprotected sword's attack and coat's defence by word 120 (message 597 each, sound 145);
    // upside down it raises by word 124 only those below 0 (message 587 each, sound 144).
    {"TemperingRaisesTheUnprotectedEquipment", [](RuleBench& b) {
         traps(b, {{18, 120, 3}, {18, 124, 2}});
         b.rows(kCatSD, 2);
         b.rows(kCatCT, 1);
         b.known("SD00");
         b.known("SD01")->state |= item_state::kProtected;
         b.known("CT00");
     }, 0, [](RuleBench& b) {
         // Read before the step, so the checks are on the change and do not depend on what
         // modifier the items were made with.
         const int32_t before[] = {b.bag.items[0]->attackMod, b.bag.items[1]->attackMod, b.bag.items[2]->defenseMod};
         steppedOn("TP18", false)(b);
         EXPECT_EQ(b.bag.items[0]->attackMod, before[0] + 3);
         EXPECT_EQ(b.bag.items[1]->attackMod, before[1]);
         EXPECT_EQ(b.bag.items[2]->defenseMod, before[2] + 3);
     },
     {"game.messageWithText(597, SD00)", "game.messageWithText(597, CT00)", "game.playSe(145)"},
     {"SD00", "SD01", "CT00"}},
    {"UpsideDownTemperingMendsOnlyWhatIsBelowZero", [](RuleBench& b) {
         // Word 124 must be used here and not word 120: -3 becomes -1 and -1 becomes 1. The
         // mending may go past 0, while an item that stands at exactly 0 is left alone.
         traps(b, {{18, 120, 3}, {18, 124, 2}});
         b.rows(kCatSD, 2);
         b.rows(kCatCT, 2);
         b.known("SD00")->attackMod = -3;
         b.known("SD01")->attackMod = 0;
         b.known("CT00")->defenseMod = 0;
         b.known("CT01")->defenseMod = -1;
     }, 0, [](RuleBench& b) {
         steppedOn("TP18", true)(b);
         EXPECT_EQ(b.bag.items[0]->attackMod, -1);
         EXPECT_EQ(b.bag.items[1]->attackMod, 0);
         EXPECT_EQ(b.bag.items[2]->defenseMod, 0);
         EXPECT_EQ(b.bag.items[3]->defenseMod, 1);
     },
     {"game.messageWithText(587, SD00)", "game.messageWithText(587, CT01)", "game.playSe(144)"},
     {"SD00", "SD01", "CT00", "CT01"}},
    {"TemperingWithNothingUnprotected", [](RuleBench& b) {
         traps(b, {{18, 120, 3}});
         b.rows(kCatSD, 1);
         b.known("SD00")->state |= item_state::kProtected;
     }, 0, steppedOn("TP18", false), {"game.messageWithText(653)"}, {"SD00"}},
    {"UpsideDownTemperingWithNothingBelowZero", [](RuleBench& b) {
         traps(b, {{18, 124, 2}});
         b.rows(kCatSD, 1);
         // Zero is the edge case: it does not count as below 0, so there is nothing to mend and
         // message 649 comes without a sound.
         b.known("SD00")->attackMod = 0;
     }, 0, steppedOn("TP18", true), {"game.messageWithText(649)"}, {"SD00"}},
    {"UpsideDownStrikeSparesThePlayer", [](RuleBench& b) { traps(b, {{1, 120, 30}}); }, 0, steppedOn("TP01", true),
     {}, {}},
    // Any other character takes word 128, upside down or not; a blow that kills leaves no reaction.
    {"StrikeKillsAnEnemy", [](RuleBench& b) { traps(b, {{1, 120, 30}, {1, 128, 100}}); }, 0,
     steppedOn("TP01", true, false),
     {"game.playSeAt(184, (0 0 0))", "game.spawnEffect(138, (0 0 5), 100, 0)", "enemy.takeDamage(100, 0)",
      "enemy.kill()"}, {}},
    {"TemperingAnEnemy", [](RuleBench& b) { traps(b, {{18, 120, 3}, {18, 128, -4}}); }, 0,
     steppedOn("TP18", false, false), {"enemy.addAttack(-4)", "enemy.addDefense(-4)"}, {}},
    {"TemperingPassesAProtectedCoat", [](RuleBench& b) {
         traps(b, {{18, 120, 3}});
         b.rows(kCatCT, 1);
         b.known("CT00")->state |= item_state::kProtected;
     }, 0, steppedOn("TP18", false), {"game.messageWithText(653)"}, {"CT00"}},
    {"UpsideDownTemperingMendsProtectedEquipmentToo", [](RuleBench& b) {
         traps(b, {{18, 124, 2}});
         b.rows(kCatSD, 1);
         ItemInstance* sword = b.known("SD00");
         sword->attackMod = -3;
         // Protection keeps equipment from the upright trap but not from the upside-down one, so
         // this sword is mended from -3 to -1.
         sword->state |= item_state::kProtected;
     }, 0, steppedOn("TP18", true), {"game.messageWithText(587, SD00)", "game.playSe(144)"}, {"SD00"}},
    {"ScatterUnderTheGuardingSeal", [](RuleBench& b) {
         traps(b, {{20, 120, 3}});
         b.rows(kCatHT, 1);
         b.known("HT00");
         // This seal stops the scattering before any item is thrown out, so the bag keeps its food
         // and just the head effect shows.
         b.player.seal = itemCode("ST16");
     }, 0, steppedOn("TP20", false), {"player.spawnHeadEffect()"}, {"HT00"}},
    {"ScatterWithAnEmptyBag", [](RuleBench& b) { traps(b, {{20, 120, 3}}); }, 0, steppedOn("TP20", false),
     {"game.messageWithText(650)"}, {}},
    {"ScatterSparesAnEnemy", [](RuleBench& b) {
         traps(b, {{20, 120, 3}});
         b.rows(kCatHT, 1);
         // The bag belongs to the player, so it must stay untouched when another character steps
         // on the trap.
         b.known("HT00");
     }, 0, steppedOn("TP20", false, false), {}, {"HT00"}},
    {"TakeTrapWithAnEmptyBag", [](RuleBench& b) { traps(b); }, 0, steppedOn("TP21", false), {}, {}},
    {"TakeTrapSparesAnEnemy", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 1);
         b.known("HT00");
     }, 0, steppedOn("TP21", false, false), {}, {"HT00"}},
    {"UpsideDownTakeTrapGivesAnItemOfTheFloor", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 1, {{0, 12, 256}});
         // Sets the category the floor's roll will give, so the new item is certain to be the one
         // HT with a row.
         b.game.floorRoll = kCatHT;
         b.game.texts[440 + kCatHT] = "food";  // the new item is not identified: its category's name shows
     }, 0, steppedOn("TP21", true),
     {"game.floorValue()", "game.createItem(HT00, 0)", "game.playSe(81)", "game.messageWithText(591, food)"},
     {"HT00"}},
    {"UpsideDownTakeTrapWithAFullBag", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 1, {{0, 12, 256}});
         b.game.floorRoll = kCatHT;
         // Twenty items fill the bag. The trap finds this out before it rolls, so neither
         // floorValue nor createItem appears in the expected lines.
         for (int i = 0; i < 20; ++i) b.known("HT00");
     }, 0, steppedOn("TP21", true), {"game.messageWithText(697)"}, std::vector<std::string>(20, "HT00")},
    {"UpsideDownTakeTrapWithOneSlotFree", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 1, {{0, 12, 256}});
         b.game.floorRoll = kCatHT;
         // Nineteen items leave the last slot free. The gift must still fit and bring the bag to
         // twenty, which fixes the limit from the other side.
         for (int i = 0; i < 19; ++i) b.known("HT00");
         b.game.texts[440 + kCatHT] = "food";
     }, 0, steppedOn("TP21", true),
     {"game.floorValue()", "game.createItem(HT00, 0)", "game.playSe(81)", "game.messageWithText(591, food)"},
     std::vector<std::string>(20, "HT00")},
    {"RaisingMaxHpAt999", [](RuleBench& b) { traps(b, {{24, 120, 5}}); b.player.maxHpValue = 999; }, 0,
     steppedOn("TP24", false), {"game.spawnEffect(143, (0 0 0), 100, 0)", "game.messageWithText(697)",
                                "game.playSe(140)"}, {}},
    {"RaisingMaxHpAt998", [](RuleBench& b) { traps(b, {{24, 120, 5}}); b.player.maxHpValue = 998; }, 0,
     steppedOn("TP24", false), {"game.spawnEffect(143, (0 0 0), 100, 0)", "player.addMaxHp(5)",
                                "game.messageWithText(638, 5)", "game.playSe(140)"}, {}},
    {"UpsideDownRaisingMaxVtAt999", [](RuleBench& b) {
         traps(b, {{24, 120, 5}, {24, 124, 7}});
         // At 999 nothing is added and message 697 is given instead, though the effect and the
         // sound still come. The effect shows at half of heightB, so 40 gives a y of 20.
         b.player.maxVtValue = 999;
         b.player.heightB = 40.0f;
     }, 0, steppedOn("TP24", true), {"game.spawnEffect(144, (0 20 0), 100, 0)", "game.messageWithText(697)",
                                     "game.playSe(140)"}, {}},
    {"RaisingHealsAnEnemy", [](RuleBench& b) { traps(b, {{24, 120, 5}}); }, 0, [](RuleBench& b) {
         ItemInstance* trap = b.game.createItem(itemCode("TP24"), true);
         FakeCharacter enemy(b.journal, "enemy");
         // Another character gets its missing points, 50 - 20 = 30, and not the 5 of word 120. The
         // row makes its own enemy because steppedOn offers no way to set these values.
         enemy.hpValue = 20;
         enemy.maxHpValue = 50;
         b.journal.clear();
         EXPECT_TRUE(trapTriggered(b.ctx, *trap, enemy));
     }, {"enemy.addHp(30)"}, {}},
    {"TurnsOverEveryOtherTrap", [](RuleBench& b) {
         traps(b);
         // This trap is turned by its up vector, without setting its state bit. It must come out
         // upright, so the turning has to go by the vector.
         b.game.createItem(itemCode("TP05"), true)->up = {0.0f, -1.0f, 0.0f};
         b.game.createItem(itemCode("TP06"), true);
     }, 0, [](RuleBench& b) {
         steppedOn("TP23", false)(b);
         // The registry keeps the order of creation: TP05, TP06 and then the TP23 that steppedOn
         // made.
         EXPECT_FALSE(b.game.registry[0]->hasState(item_state::kUpsideDown));  // back upright
         EXPECT_TRUE(b.game.registry[1]->hasState(item_state::kUpsideDown));
         EXPECT_EQ(b.game.registry[2]->up.y, 1.0f);                          // the trap itself
     },
     {"game.messageWithText(662)", "game.playSe(111)"}, {}},
    // The first loose item may be the bag's first: a lone item is thrown out too.
    {"ScatterThrowsOutALoneItem", [](RuleBench& b) {
         traps(b, {{20, 120, 1}});
         b.rows(kCatHT, 1);
         b.known("HT00");
     }, 0, steppedOn("TP20", false), {"game.placeItemInWorld(HT00)", "game.playSe(86)"}, {}},
    {"ScatterStopsWhenTheBagIsEmpty", [](RuleBench& b) {
         // Three are asked for and two are there, so the loop must end with the bag and not with
         // the count. The sound comes once, after both.
         traps(b, {{20, 120, 3}});
         b.rows(kCatHT, 1);
         b.known("HT00");
         b.known("HT00");
     }, 0, [](RuleBench& b) {
         b.player.pos = {10.0f, 20.0f, 30.0f};
         // The pointer is kept because the item leaves the bag during the step. It lives on in the
         // world, so its new position can still be read.
         ItemInstance* first = b.bag.items[0];
         steppedOn("TP20", false)(b);
         EXPECT_EQ(first->position, (Vec3{10.0f, 120.0f, 30.0f})) << "thrown out from 100 above the player";
     },
     {"game.placeItemInWorld(HT00)", "game.placeItemInWorld(HT00)", "game.playSe(86)"}, {}},
    {"UpsideDownScatterThrowsOutWord124Items", [](RuleBench& b) {
         // Upside down the count is word 124's 1 and not word 120's 3, so one of the two items
         // stays in the bag.
         traps(b, {{20, 120, 3}, {20, 124, 1}});
         b.rows(kCatHT, 1);
         b.known("HT00");
         b.known("HT00");
     }, 0, steppedOn("TP20", true), {"game.placeItemInWorld(HT00)", "game.playSe(86)"}, {"HT00"}},
    {"TakeTrapDestroysALooseItem", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 1);
         b.known("HT00");
     }, 0, steppedOn("TP21", false),
     {"game.playSe(112)", "game.messageWithText(593, HT00)", "game.destroyItem(HT00)"}, {}},
    {"TransmuteFindsNothingButFood", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 1);
         // Food cannot be transmuted, and here the trap says nothing about it: no message, no
         // sound and an unchanged bag.
         b.known("HT00");
     }, 0, steppedOn("TP19", false), {}, {"HT00"}},
    {"RotsFood", [](RuleBench& b) {
         traps(b);
         b.rows(kCatHT, 3);
         // HT02 stands first in the bag and still is not named in the message; the rotting goes
         // past it to HT01.
         b.known("HT02");
         b.known("HT01");
     }, 0, steppedOn("TP15", false),
     {"game.messageWithText(596, HT01)", "game.playSe(80)"}, {"HT02", "HT01"}},
    {"UnsealWithoutASeal", [](RuleBench& b) { traps(b); b.player.heightA = 20.0f; }, 0, steppedOn("TP22", false),
     {"game.spawnEffect(141, (0 10 0), 100, -20)", "game.messageWithText(651)"}, {}},
    {"RaisesMaxHp", [](RuleBench& b) { traps(b, {{24, 120, 5}}); }, 0, steppedOn("TP24", false),
     {"game.spawnEffect(143, (0 0 0), 100, 0)", "player.addMaxHp(5)", "game.messageWithText(638, 5)",
      "game.playSe(140)"}, {}},
    {"UpsideDownRaisesMaxVt", [](RuleBench& b) { traps(b, {{24, 120, 5}, {24, 124, 7}}); }, 0, steppedOn("TP24", true),
     {"game.spawnEffect(144, (0 0 0), 100, 0)", "player.addMaxVt(7)", "game.messageWithText(646, 7)",
      "game.playSe(140)"}, {}},
};
// clang-format on

class TrapTable : public RuleTable {};
// Each row becomes a test named by ruleRowName, so a row's name must be unique in its table and
// made of characters that GoogleTest accepts.
TEST_P(TrapTable, JournalAndBag) { run(); }
INSTANTIATE_TEST_SUITE_P(Traps, TrapTable, ::testing::ValuesIn(kTrapRows), zimbrel::test::ruleRowName);

// The status each status trap places, and the cures (with their messages in
// bit order) when the player steps on an upside-down TP14.
TEST_F(RuleBench, EachStatusTrapsBitsAndTheCureMessages) {
    traps(*this);
    // clang-format off
    const struct { int32_t number; uint32_t status; } rows[] = {
        {2, 0}, {10, 0}, {11, 0x2}, {12, 0x8}, {13, 0x40}, {14, 0x7f}, {25, 0x10},
    };
    // clang-format on
    for (const auto& row : rows) {
        // A new trap is made for each number, upright and lying in the world, and the player steps
        // on it.
        ItemInstance* trap = game.createItem(itemMakeCode(kCatTP, row.number), true);
        journal.clear();
        trapTriggered(ctx, *trap, player);
        const std::vector<std::string> placed = journal.with("game.placeTrap");
        ASSERT_EQ(placed.size(), 1u) << row.number;
        // The player gets word 120, which is not set here, so the fixed zeros are the hit bits and
        // that word. TP14 must end in ", 127, 0, 0, " and its code.
        const std::string tail =
            ", " + std::to_string(row.status) + ", 0, 0, " + std::to_string(itemMakeCode(kCatTP, row.number)) + ")";
        EXPECT_EQ(placed[0].substr(placed[0].size() - std::min(placed[0].size(), tail.size())), tail) << row.number;
    }
    ItemInstance* cure = game.createItem(itemMakeCode(kCatTP, 14), true);
    cure->state |= item_state::kUpsideDown;
    // 0x7f sets seven status bits, one for each of the seven messages below. Their order follows
    // the bits from the lowest up, so 0x2 gives 698 as the second, as in the table's cure row.
    player.status = 0x7f;
    journal.clear();
    trapTriggered(ctx, *cure, player);
    EXPECT_EQ(
        journal.with("game.messageWithText"),
        (std::vector<std::string>{"game.messageWithText(665)", "game.messageWithText(698)", "game.messageWithText(733)",
                                  "game.messageWithText(673)", "game.messageWithText(757)", "game.messageWithText(725)",
                                  "game.messageWithText(745)"}));
    // One effect covers the whole cure however many statuses go, and the upside-down trap places
    // nothing.
    EXPECT_EQ(journal.with("game.spawnEffect(140").size(), 1u);
    EXPECT_TRUE(journal.with("game.placeTrap").empty());
}

TEST_F(RuleBench, HealTrapSoundsOnceIn61Calls) {
    traps(*this, {{0, 120, 4}, {0, 124, -3}, {0, 128, 0}});
    ItemInstance* trap = game.createItem(itemCode("TP00"), true);
    // The sound comes on the first call, stays away for sixty and returns on the 62nd, so 62 calls
    // is the smallest number that shows it twice. The healing itself is not held back and happens
    // on every call.
    for (int i = 0; i < 62; ++i) trapTriggered(ctx, *trap, player);
    EXPECT_EQ(journal.with("game.playSeAt(140").size(), 2u);
    EXPECT_EQ(journal.with("player.addHp(4)").size(), 62u);
    // Upside down it harms by word 124, with the other sound.
    trap->state |= item_state::kUpsideDown;
    // Clearing the countdown lets the very next call sound; otherwise the silence left from the
    // loop would hide which sound the harm makes.
    ctx.trapSoundCountdown = 0;
    journal.clear();
    trapTriggered(ctx, *trap, player);
    EXPECT_EQ(journal.with("game.playSeAt(141").size(), 1u);
    EXPECT_EQ(journal.with("player.addHp(-3)").size(), 1u);
    // Any other character takes word 128; nothing (0) counts as a heal.
    FakeCharacter enemy(journal, "enemy");
    ctx.trapSoundCountdown = 0;
    journal.clear();
    // The trap is still upside down, yet the enemy gets word 128 and not the -3 of word 124. The
    // sound goes by the amount, so 0 falls on the healing side.
    trapTriggered(ctx, *trap, enemy);
    EXPECT_EQ(journal.with("game.playSeAt(140").size(), 1u);
    EXPECT_EQ(journal.with("enemy.addHp(0)").size(), 1u);
    // The same trap picks up the rewritten row, so its words are read when it is stepped on and
    // not when it is made.
    traps(*this, {{0, 128, 2}});
    trapTriggered(ctx, *trap, enemy);
    EXPECT_EQ(journal.with("enemy.addHp(2)").size(), 1u);
}

TEST_F(RuleBench, TrapTouchNeedsAnActiveNonNpcStandingOnIt) {
    traps(*this);
    ItemInstance* trap = game.createItem(itemCode("TP02"), true);
    trap->position = {0.0f, 0.0f, 0.0f};
    FakeCharacter c(journal, "c");
    // The head value sets the lower limit: at y = -50 it adds up to 0, level with the trap, which
    // no longer counts as a touch.
    c.head = 50.0f;
    // clang-format off
    const struct { float x, y; int kind; bool active; bool touches; } cases[] = {
        {59.9f, 0.0f, 2, true, true}, {60.0f, 0.0f, 2, true, false}, {0.0f, 9.9f, 2, true, true},
        {0.0f, 10.0f, 2, true, false}, {0.0f, -50.0f, 2, true, false}, {0.0f, 0.0f, 1, true, false},
        {0.0f, 0.0f, 0, false, false},
    };
    // clang-format on
    for (const auto& k : cases) {
        c.pos = {k.x, k.y, 0.0f};
        c.kindValue = k.kind;
        c.active = k.active;
        EXPECT_EQ(itemTrapTouches(ctx, *trap, c), k.touches) << k.x << ' ' << k.y << ' ' << k.kind;
    }
}

}  // namespace
