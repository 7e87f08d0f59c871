// Items that traps turn into other items, or turn over: which items each trap
// takes and which it walks past. Every row holds items of both kinds, so a trap
// that took the wrong one shows it in the bag; the categories a gift is drawn from
// have drop weights, so an upside-down transmuting trap has a code to give.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/items/item_effects.h"
#include "game/items/item_trap.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_random.h"
#include "item_rule_table.h"

namespace {

using zimbrel::game::fourCc;
using zimbrel::game::ItemInstance;
using zimbrel::test::RuleBench;
using zimbrel::test::RuleRow;
using zimbrel::test::RuleTable;
namespace item_state = zimbrel::game::item_state;
namespace item_entity = zimbrel::game::item_entity;

// The first seed whose draws give the wanted values, each draw taken over its
// count as (x' x count) >> 32; a wanted value of -1 takes any.
uint32_t turnSeed(std::initializer_list<std::pair<uint32_t, int>> draws) {
    for (uint32_t seed = 1;; ++seed) {
        uint32_t state = seed;
        bool all = true;
        for (const auto& [count, wanted] : draws) {
            const auto value = static_cast<int>((uint64_t{zimbrel::game::randomNext(state)} * count) >> 32);
            if (wanted >= 0 && value != wanted) {
                all = false;
                break;
            }
        }
        if (all) return seed;
    }
}

// The trap lies in the world from the set-up on; the player steps on it.
std::function<void(RuleBench&)> turnStep(const char (&text)[5]) {
    return [code = zimbrel::game::itemCode(text)](RuleBench& b) {
        for (ItemInstance* item : b.game.registry) {
            if (item->code != code) continue;
            EXPECT_TRUE(zimbrel::game::trapTriggered(b.ctx, *item, b.player));
            return;
        }
        ADD_FAILURE() << "no trap " << zimbrel::test::codeText(code);
    };
}

void turnTrap(RuleBench& b, const char (&code)[5], bool upsideDown) {
    b.rows(zimbrel::game::kCatTP, 26);
    ItemInstance* trap = b.game.createItem(zimbrel::game::itemCode(code), true);
    if (upsideDown) trap->state |= item_state::kUpsideDown;
}

// The tables of the bag's items: food, swords and coats.
void turnTables(RuleBench& b) {
    b.rows(zimbrel::game::kCatHT, 3);
    b.rows(zimbrel::game::kCatMT, 4);
    b.rows(zimbrel::game::kCatCT, 2);
}

// Two swords with floor-band weights 100 and 156: a roll below 100 gives SD00, else SD01.
void turnSwordWeights(RuleBench& b) { b.rows(zimbrel::game::kCatSD, 2, {{0, 12, 100}, {1, 12, 156}}); }

std::vector<bool> turnMarks(const RuleBench& b) {
    std::vector<bool> marks;
    for (int i = 0; i < b.bag.count; ++i) marks.push_back(b.bag.items[size_t(i)]->hasState(item_state::kMarked));
    return marks;
}

std::function<void(RuleBench&)> turnStepMarks(const char (&code)[5], std::vector<bool> marks) {
    return [step = turnStep(code), marks](RuleBench& b) {
        step(b);
        EXPECT_EQ(turnMarks(b), marks);
    };
}

// clang-format off
const RuleRow kTurnRows[] = {
    // TP19: from the drawn start, the first item that is not food becomes one of the
    // seven foods HT00, HT01, HT02, MT00, MT01, MT02, MT03.
    {"TransmuteWalksPastFoodToTheSword", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", false);
         b.known("HT00"); b.known("MT00"); b.known("SD01");
     }, turnSeed({{3, 0}, {7, 6}}), turnStep("TP19"),
     {"game.messageWithText(585, SD01)", "game.messageWithText(600, MT03)", "game.playSe(85)"},
     {"HT00", "MT00", "MT03"}},
    {"TransmuteTakesTheFirstFromTheStartNotTheFirstInTheBag", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", false);
         b.known("SD01"); b.known("HT00"); b.known("CT00");
     }, turnSeed({{3, 1}, {7, 0}}), turnStep("TP19"),
     {"game.messageWithText(585, CT00)", "game.messageWithText(600, HT00)", "game.playSe(85)"},
     {"SD01", "HT00", "HT00"}},
    {"TransmuteWrapsPastTheBagsEnd", [](RuleBench& b) {
         turnTables(b); turnTrap(b, "TP19", false);
         b.known("CT01"); b.known("HT00"); b.known("MT01");
     }, turnSeed({{3, 1}, {7, 2}}), turnStep("TP19"),
     {"game.messageWithText(585, CT01)", "game.messageWithText(600, HT02)", "game.playSe(85)"},
     {"HT02", "HT00", "MT01"}},
    // Upside down: only food is taken, each food item drawing a category of nine and
    // a code of it by the floor's weights; the first that gets a code turns.
    {"UpsideDownTransmuteWalksPastTheSwordToTheFood", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", true);
         b.known("SD00"); b.known("HT00"); b.known("MT00");
     }, turnSeed({{3, 0}, {9, 0}, {256, 150}}), turnStep("TP19"),
     {"game.messageWithText(585, HT00)", "game.messageWithText(600, SD01)", "game.playSe(138)"},
     {"SD00", "SD01", "MT00"}},
    {"UpsideDownTransmuteLeavesFoodWhoseCategoryHasNoCode", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", true);
         b.known("HT00"); b.known("MT00");
     }, turnSeed({{2, 0}, {9, 1}, {256, -1}, {9, 0}, {256, 50}}), turnStep("TP19"),
     {"game.messageWithText(585, MT00)", "game.messageWithText(600, SD00)", "game.playSe(138)"},
     {"HT00", "SD00"}},
    {"UpsideDownTransmuteWithoutACodeForAnyFood", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", true);
         b.known("SD00"); b.known("HT01");
     }, turnSeed({{2, 0}, {9, 1}}), turnStep("TP19"), {}, {"SD00", "HT01"}},
    // Each item is tried once: the food at the start, drawing no code, is not drawn for again
    // (a second try would draw a sword).
    {"UpsideDownTransmuteTriesTheFoodAtTheStartOnce", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", true);
         b.known("HT01"); b.known("SD00");
     }, turnSeed({{2, 0}, {9, 1}, {256, -1}, {9, 0}, {256, -1}}), turnStep("TP19"), {}, {"HT01", "SD00"}},
    {"UpsideDownTransmuteWithoutFood", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP19", true);
         b.known("SD00"); b.known("CT00");
     }, 0, turnStep("TP19"), {}, {"SD00", "CT00"}},
    // TP15 marks food rotten: not protected, not marked already, not HT02 or MT03.
    {"RotWalksPastEveryFoodItLeaves", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP15", false);
         b.known("SD00"); b.known("HT02"); b.known("MT03");
         b.known("HT00")->state |= item_state::kProtected;
         b.known("MT00")->state |= item_state::kMarked;
         b.known("HT01");
     }, turnSeed({{6, 0}}), turnStepMarks("TP15", {false, false, false, false, true, true}),
     {"game.messageWithText(596, HT01)", "game.playSe(80)"},
     {"SD00", "HT02", "MT03", "HT00", "MT00", "HT01"}},
    {"RotWrapsPastTheBagsEnd", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP15", false);
         b.known("MT01"); b.known("SD00"); b.known("HT02");
     }, turnSeed({{3, 1}}), turnStepMarks("TP15", {true, false, false}),
     {"game.messageWithText(596, MT01)", "game.playSe(80)"}, {"MT01", "SD00", "HT02"}},
    {"RotFindsNothingToTake", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP15", false);
         b.known("SD00"); b.known("HT02"); b.known("MT03");
         b.known("HT00")->state |= item_state::kProtected;
         b.known("MT00")->state |= item_state::kMarked;
     }, 0, turnStepMarks("TP15", {false, false, false, false, true}),
     {"game.messageWithText(652)"}, {"SD00", "HT02", "MT03", "HT00", "MT00"}},
    // Upside down the first marked food loses its mark; a marked sword is no food.
    {"UpsideDownRotCuresTheFirstMarkedFood", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP15", true);
         b.known("SD00")->state |= item_state::kMarked;
         b.known("HT00");
         b.known("MT01")->state |= item_state::kMarked;
         b.known("HT01")->state |= item_state::kMarked;
     }, 0, turnStepMarks("TP15", {true, false, false, true}),
     {"game.messageWithText(767, MT01)", "game.playSe(139)"}, {"SD00", "HT00", "MT01", "HT01"}},
    {"UpsideDownRotSaysItInJapanese", [](RuleBench& b) {
         turnTables(b); turnTrap(b, "TP15", true);
         b.game.lang = 1;
         b.known("HT01")->state |= item_state::kMarked;
     }, 0, turnStepMarks("TP15", {false}),
     {"game.messageWithText(588, HT01)", "game.playSe(139)"}, {"HT01"}},
    {"UpsideDownRotWithoutMarkedFood", [](RuleBench& b) {
         turnTables(b); turnSwordWeights(b); turnTrap(b, "TP15", true);
         b.known("SD00")->state |= item_state::kMarked;
         b.known("HT00");
     }, 0, turnStepMarks("TP15", {true, false}), {"game.messageWithText(649)"}, {"SD00", "HT00"}},
};
// clang-format on

class TrapTurnTable : public RuleTable {};
TEST_P(TrapTurnTable, JournalAndBag) { run(); }
INSTANTIATE_TEST_SUITE_P(Turns, TrapTurnTable, ::testing::ValuesIn(kTurnRows), zimbrel::test::ruleRowName);

// Each of the nine categories an upside-down TP19 draws a gift from, in order.
TEST_F(RuleBench, UpsideDownTransmuteDrawsItsGiftFromNineCategories) {
    using namespace zimbrel::game;
    const std::pair<int32_t, const char*> categories[] = {
        {kCatSD, "SD00"}, {kCatCT, "CT00"}, {kCatWG, "WG00"}, {kCatBX, "BX00"}, {kCatLQ, "LQ00"},
        {kCatST, "ST00"}, {kCatTL, "TL00"}, {kCatTP, "TP00"}, {kCatBN, "BN00"},
    };
    for (const auto& [category, code] : categories)
        if (category != kCatTP) rows(static_cast<unsigned>(category), 1, {{0, 12, 255}});
    rows(kCatTP, 26, {{0, 12, 255}});
    rows(kCatHT, 1);
    ItemInstance* trap = game.createItem(itemCode("TP19"), true);
    trap->state |= item_state::kUpsideDown;
    for (size_t k = 0; k < std::size(categories); ++k) {
        const char* code = categories[k].second;
        while (bag.count > 0) bag.removeAt(ctx, 0);
        known("HT00");
        seed = turnSeed({{1, 0}, {9, static_cast<int>(k)}, {256, 0}});
        journal.clear();
        EXPECT_TRUE(trapTriggered(ctx, *trap, player));
        EXPECT_EQ(bagCodes(), std::vector<std::string>{code}) << k;
        EXPECT_EQ(journal.with("game.messageWithText(600"),
                  std::vector<std::string>{"game.messageWithText(600, " + std::string(code) + ")"})
            << k;
    }
}

// TP23 turns over every other trap lying in the world and nothing else; the
// upside-down bit follows the new up axis: set only when it points down.
TEST_F(RuleBench, TurningOverTakesOnlyTheOtherTrapsInTheWorld) {
    using namespace zimbrel::game;
    rows(kCatTP, 26);
    rows(kCatHT, 1);
    struct Lying {
        uint32_t code;
        bool present;
        bool gone;
        zimbrel::alchemy::Vec3 up;
        bool upsideDown;
        zimbrel::alchemy::Vec3 upAfter;
        bool upsideDownAfter;
    };
    // clang-format off
    const Lying lying[] = {
        {itemCode("TP05"), true,  false, {0, 1, 0},       false, {0, -1, 0},       true},
        {itemCode("TP06"), true,  false, {0, -1, 0},      true,  {0, 1, 0},        false},
        {itemCode("TP07"), true,  false, {0.6f, 0.8f, 0}, false, {-0.6f, -0.8f, 0}, true},
        {itemCode("TP08"), true,  false, {1, 0, 0},       true,  {-1, 0, 0},       false},  // level: not down
        {itemCode("TP09"), false, false, {0, 1, 0},       false, {0, 1, 0},        false},  // in the bag
        {itemCode("TP10"), true,  true,  {0, 1, 0},       false, {0, 1, 0},        false},  // its entity gone
        {itemCode("HT00"), true,  false, {0, 1, 0},       false, {0, 1, 0},        false},  // no trap
    };
    // clang-format on
    std::vector<ItemInstance*> items;
    for (const Lying& l : lying) {
        ItemInstance* item = game.createItem(l.code, l.present);
        if (l.gone) item->entityFlags |= item_entity::kGone;
        item->up = l.up;
        if (l.upsideDown) item->state |= item_state::kUpsideDown;
        items.push_back(item);
    }
    ItemInstance* trap = game.createItem(itemCode("TP23"), true);
    trap->up = {0, 1, 0};
    EXPECT_TRUE(trapTriggered(ctx, *trap, player));
    for (size_t i = 0; i < items.size(); ++i) {
        const Lying& l = lying[i];
        EXPECT_EQ(items[i]->up.x, l.upAfter.x) << zimbrel::test::codeText(l.code);
        EXPECT_EQ(items[i]->up.y, l.upAfter.y) << zimbrel::test::codeText(l.code);
        EXPECT_EQ(items[i]->hasState(item_state::kUpsideDown), l.upsideDownAfter) << zimbrel::test::codeText(l.code);
    }
    EXPECT_EQ(trap->up.y, 1.0f);
    EXPECT_FALSE(trap->hasState(item_state::kUpsideDown));
}

// A trap with element bit 0 spoils the food lying in its reach: HT to HT02, MT to
// MT03; spoilt food, other items, items out of reach or not in the world stay.
TEST_F(RuleBench, ElementBitZeroSpoilsTheFoodInReach) {
    using namespace zimbrel::game;
    rows(kCatHT, 3);
    rows(kCatMT, 4);
    rows(kCatSD, 1);
    rows(kCatTP, 26);
    struct Lying {
        uint32_t code;
        zimbrel::alchemy::Vec3 at;
        bool present;
        const char* burst;  // after a burst of radius 200 at the origin
        const char* floor;  // after a whole-floor trap
    };
    // clang-format off
    const Lying lying[] = {
        {itemCode("HT00"), {200, 0, 0},  true,  "HT02", "HT02"},  // at the reach's edge
        {itemCode("HT01"), {0, 0, -120}, true,  "HT02", "HT02"},
        {itemCode("HT01"), {0, 201, 0},  true,  "HT01", "HT02"},  // one past it
        {itemCode("HT02"), {0, 0, 0},    true,  "HT02", "HT02"},
        {itemCode("MT00"), {120, 0, 160}, true, "MT03", "MT03"},  // 200 away, diagonally
        {itemCode("MT02"), {0, -50, 0},  true,  "MT03", "MT03"},
        {itemCode("MT03"), {10, 0, 0},   true,  "MT03", "MT03"},
        {itemCode("MT01"), {0, 0, 5000}, true,  "MT01", "MT03"},
        {itemCode("SD00"), {0, 0, 0},    true,  "SD00", "SD00"},
        {itemCode("TP05"), {0, 0, 0},    true,  "TP05", "TP05"},
        {itemCode("HT00"), {0, 0, 0},    false, "HT00", "HT00"},  // not in the world
    };
    // clang-format on
    for (const int32_t kind : {0, 3}) {
        game.registry.clear();
        std::vector<ItemInstance*> items;
        for (const Lying& l : lying) {
            ItemInstance* item = game.createItem(l.code, l.present);
            item->position = l.at;
            items.push_back(item);
        }
        TrapObject trap;
        TrapObject::init(trap, {0, 0, 0}, kind, 0x1, 0, 0, 0, nullptr, fourCc("TP05"), ctx);
        TrapObject::apply(trap, ctx);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(zimbrel::test::codeText(items[i]->code), kind == 0 ? lying[i].burst : lying[i].floor)
                << "kind " << kind << ", " << zimbrel::test::codeText(lying[i].code) << " at " << lying[i].at.x << ' '
                << lying[i].at.y << ' ' << lying[i].at.z;
    }
    // Without element bit 0 nothing is spoilt.
    game.registry.clear();
    ItemInstance* food = game.createItem(itemCode("HT00"), true);
    TrapObject trap;
    TrapObject::init(trap, {0, 0, 0}, 3, 0x6, 0, 0, 0, nullptr, fourCc("TP05"), ctx);
    TrapObject::apply(trap, ctx);
    EXPECT_EQ(zimbrel::test::codeText(food->code), "HT00");
}

// Status bit 12 moves the items lying in the trap's reach to a random spot of its room, and only then; where
// the room has no spot the items stay.
TEST_F(RuleBench, StatusBitTwelveScattersTheItemsInReach) {
    using namespace zimbrel::game;
    using zimbrel::alchemy::Vec3;
    rows(kCatHT, 1);
    rows(kCatSD, 1);
    game.rooms = [](const Vec3& p) { return p.x < 1000 ? 2 : 5; };
    const Vec3 spot{7, 8, 9};
    game.spot = spot;
    struct Lying {
        char code[5];
        Vec3 at;
        bool present, moved;
    };
    const Lying lying[] = {
        {"SD00", {200, 0, 0}, true, true},   // at the reach's edge
        {"HT00", {0, 0, -50}, true, true},   // food too, and it stays food
        {"SD00", {0, 201, 0}, true, false},  // one past it
        {"SD00", {0, 0, 0}, false, false},   // not in the world
    };
    const struct {
        uint32_t elements, status;
        bool spotFound, scatters;
    } traps[] = {
        {0, 0x1000, true, true}, {0x1, 0x1004, true, true}, {0x1, 0xFFF, true, false}, {0, 0x1000, false, false}};
    for (const auto& t : traps) {
        game.registry.clear();
        game.hasSpot = t.spotFound;
        std::vector<ItemInstance*> items;
        for (const Lying& l : lying) {
            items.push_back(game.createItem(itemCode(l.code), l.present));
            items.back()->position = l.at;
        }
        TrapObject trap;
        TrapObject::init(trap, {0, 0, 0}, 0, t.elements, t.status, 0, 0, nullptr, fourCc("TP05"), ctx);
        journal.clear();
        TrapObject::apply(trap, ctx);
        for (size_t i = 0; i < items.size(); ++i) {
            const bool moved =
                items[i]->position.x == spot.x && items[i]->position.y == spot.y && items[i]->position.z == spot.z;
            EXPECT_EQ(moved, t.scatters && lying[i].moved) << "status " << t.status << ", item " << i;
        }
        EXPECT_EQ(zimbrel::test::codeText(items[1]->code), t.elements & 1 ? "HT02" : "HT00");
        // The trap's room is asked once for each item in reach.
        const std::vector<std::string> asked(t.status & 0x1000 ? 2 : 0, "game.randomRoomSpot(2)");
        EXPECT_EQ(journal.with("game.randomRoomSpot("), asked) << "status " << t.status;
    }
}

// Placing a trap shows each element's effect and plays its sound, by kind (burst, wide
// burst, room); a wide burst adds the effects of its statuses (139 alone for all of
// them) and effect 120 for reaction bit 11; a floor trap shows nothing, nor does element bit 3.
// Every effect stands at the trap's place at scale 100.
TEST_F(RuleBench, PlacingATrapShowsItsElementsAndStatuses) {
    struct Case {
        int32_t kind;
        uint32_t elements, status, reaction;
        std::vector<int> effects, sounds;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0x1, 0,    0,     {110},      {184}},
        {0, 0x2, 0,    0,     {125},      {190}},
        {0, 0x4, 0,    0,     {128},      {187}},
        {0, 0x8, 0,    0,     {},         {}},
        {1, 0x7, 0,    0,     {111, 126, 129}, {185, 191, 188}},
        {2, 0x7, 0,    0,     {},         {186, 192, 189}},
        {3, 0x7, 0,    0,     {},         {}},
        {1, 0,   127,  0,     {139},      {}},
        {1, 0,   0x7F & ~0x4u, 0x800, {113, 207, 115, 116, 117, 118, 120}, {}},
        {1, 0,   0x4,  0x400, {114},      {}},
        {0, 0,   0x1,  0x800, {},         {}},
    };
    // clang-format on
    const auto numbers = [this](const char* prefix) {
        std::vector<int> out;
        for (const std::string& line : journal.with(prefix)) out.push_back(std::stoi(line.substr(line.find('(') + 1)));
        return out;
    };
    for (const Case& c : cases) {
        journal.clear();
        TrapObject trap;
        TrapObject::init(trap, {0, 0, 0}, c.kind, c.elements, c.status, c.reaction, 0, nullptr, fourCc("TP05"), ctx);
        EXPECT_EQ(numbers("game.spawnEffect("), c.effects) << c.kind << " " << c.elements << " " << c.status;
        for (const std::string& line : journal.with("game.spawnEffect("))
            EXPECT_NE(line.find(", (0 0 0), 100, 0)"), std::string::npos) << line;
        EXPECT_EQ(numbers("game.playSeAt("), c.sounds) << c.kind << " " << c.elements << " " << c.status;
    }
}

// Which characters a trap reaches: never an NPC, an inactive or a gone character, nor a player or an enemy that
// is dead (another kind counts at 0 HP); the source only when it is included. A trap with a radius reaches a
// body whose edge is within it; a room trap the characters of its room, and 600 around it outside every room.
TEST_F(RuleBench, ATrapReachesTheLivingActiveCharactersOfItsRoomOrRadius) {
    using namespace zimbrel::game;
    using zimbrel::alchemy::Vec3;
    using zimbrel::test::FakeCharacter;
    FakeCharacter enemy{journal, "enemy"}, npc{journal, "npc"}, asleep{journal, "asleep"}, gone{journal, "gone"},
        dead{journal, "dead"}, deadPlayer{journal, "deadPlayer"}, object{journal, "object"};
    npc.kindValue = 1;
    asleep.active = false;
    gone.gone = true;
    dead.hpValue = 0;
    deadPlayer.kindValue = 0;
    deadPlayer.hpValue = 0;
    object.kindValue = 3;
    object.hpValue = 0;
    game.characters = {&player, &enemy, &npc, &asleep, &gone, &dead, &deadPlayer, &object};
    const auto given = [this] {
        std::vector<std::string> out;
        for (const std::string& line : journal.lines)
            if (line.find(".applyStatus(") != std::string::npos) out.push_back(line.substr(0, line.find('.')));
        return out;
    };
    for (const uint32_t include : {0u, 1u}) {
        journal.clear();
        TrapObject trap;
        TrapObject::init(trap, {0, 0, 0}, 3, 0, 0x4, 0, 0, &player, fourCc("TL01"), ctx);
        if (include != 0) trap.includeSource = include;  // placing leaves the source out
        TrapObject::apply(trap, ctx);
        const std::vector<std::string> reached = {"enemy", "object"};
        std::vector<std::string> withSource = {"player"};
        withSource.insert(withSource.end(), reached.begin(), reached.end());
        EXPECT_EQ(given(), include != 0 ? withSource : reached) << "include " << include;
    }

    struct Far {
        Vec3 at;
        float body;
        int32_t room;
    };
    struct Case {
        const char* name;
        int32_t kind, trapRoom;  // the room at the trap's place
        std::vector<Far> characters;
        std::vector<bool> reached;
    };
    // clang-format off
    const Case cases[] = {
        {"burst: the body's edge at 200", 0, -1,
         {{{200, 0, 0}, 0, -1}, {{0, 0, 201}, 0, -1}, {{250, 0, 0}, 50, -1}, {{0, -251, 0}, 50, -1}},
         {true, false, true, false}},
        {"wide burst: 600", 1, 3,
         {{{600, 0, 0}, 0, 3}, {{360, 0, 481}, 0, 3}, {{0, 0, 640}, 40, 3}, {{641, 0, 0}, 40, 3}},
         {true, false, true, false}},
        {"room trap: its room at any distance", 2, 0,
         {{{5000, 0, 0}, 0, 0}, {{10, 0, 0}, 0, 1}, {{10, 0, 0}, 0, -1}},
         {true, false, false}},
        {"room trap outside every room: 600", 2, -1,
         {{{600, 0, 0}, 0, 4}, {{0, 0, 601}, 0, -1}, {{0, 0, 630}, 30, -1}},
         {true, false, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<FakeCharacter>> chrs;
        game.characters.clear();
        const Vec3 at{1000, 0, -500};  // the trap's place; the characters stand around it
        for (size_t i = 0; i < c.characters.size(); ++i) {
            chrs.push_back(std::make_unique<FakeCharacter>(journal, std::to_string(i)));
            chrs.back()->pos = at + c.characters[i].at;
            chrs.back()->radius = c.characters[i].body;
            chrs.back()->room = c.characters[i].room;
            game.characters.push_back(chrs.back().get());
        }
        game.rooms = [room = c.trapRoom](const Vec3&) { return room; };
        journal.clear();
        TrapObject trap;
        TrapObject::init(trap, at, c.kind, 0, 0x4, 0, 0, nullptr, fourCc("TL01"), ctx);
        TrapObject::apply(trap, ctx);
        std::vector<bool> reached(chrs.size(), false);
        for (size_t i = 0; i < chrs.size(); ++i) reached[i] = chrs[i]->status == 0x4;
        EXPECT_EQ(reached, c.reached) << c.name;
    }
    game.rooms = nullptr;
}

// What a trap does to one character it reaches: the hit reaction, then without strength only a reaction (with
// reaction bit 11) and the statuses; with strength the damage, and a lethal one kills without statuses and keeps
// the score: a kill by the player's trap counts, and a "TP" trap that kills the player sets flags 799 and 1099.
// A "TP" trap's damage is worked out without an attacker.
TEST_F(RuleBench, ATrapHurtsReactsAndGivesItsStatusesOrKillsAndKeepsTheScore) {
    using namespace zimbrel::game;
    using zimbrel::test::FakeCharacter;
    struct Case {
        const char* name;
        bool victimIsPlayer, playerPlaced;
        int32_t hp, strength;
        uint32_t reaction;
        char code[5];
        std::vector<std::string> journal;
        bool attackerSeen;
        uint32_t status = 0x4;
    };
    // clang-format off
    const Case cases[] = {
        {"no strength, status bit 0 alone", false, true, 10, 0, 0x400, "TL01",
         {"victim.hitReaction(6)", "victim.applyStatus(1)"}, false, 0x1},
        {"no strength, no status", false, true, 10, 0, 0x400, "TL01", {"victim.hitReaction(6)"}, false, 0},
        {"no strength, bit 11", false, true, 10, 0, 0x801, "TL01",
         {"victim.hitReaction(6)", "victim.reactAtPoint(2049, (1 0 0), 0)", "victim.applyStatus(4)"}, false},
        {"no strength, no bit 11", false, true, 10, 0, 0x400, "TL01",
         {"victim.hitReaction(6)", "victim.applyStatus(4)"}, false},
        {"hurt", false, true, 10, 9, 0x1, "TL01",
         {"victim.hitReaction(6)", "victim.takeDamage(9, 1)", "victim.reactAtPoint(1, (1 0 0), 0)",
          "victim.applyStatus(4)"}, true},
        {"killed by the player's TL", false, true, 10, 10, 0, "TL01",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "game.addCounter(4, 1)", "game.addCounter(22, 1)",
          "game.addCounter(9, 1)", "victim.kill()"}, true},
        {"killed by the player's ST17", false, true, 10, 10, 0, "ST17",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "game.addCounter(4, 1)", "game.addCounter(22, 1)",
          "game.addCounter(15, 1)", "victim.kill()"}, true},
        {"killed by the player's TP", false, true, 10, 10, 0, "TP05",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "game.addCounter(4, 1)", "game.addCounter(22, 1)",
          "victim.kill()"}, false},
        {"killed by an enemy's trap", false, false, 10, 10, 0, "TL01",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "victim.kill()"}, true},
        {"the player killed by a TP", true, false, 10, 10, 0, "TP05",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "game.setFlag(799)", "game.setBank2Flag(1099)",
          "victim.kill()"}, false},
        {"the player killed by a TL", true, false, 10, 10, 0, "TL01",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "victim.kill()"}, true},
        {"the player killed by a PT", true, false, 10, 10, 0, "PT05",
         {"victim.hitReaction(6)", "victim.takeDamage(10, 0)", "victim.kill()"}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        FakeCharacter victim{journal, "victim"}, thrower{journal, "thrower"};
        victim.player = c.victimIsPlayer;
        victim.kindValue = c.victimIsPlayer ? 0 : 2;
        victim.hpValue = c.hp;
        CharacterAccess* source = c.playerPlaced ? static_cast<CharacterAccess*>(&player) : &thrower;
        journal.clear();
        TrapObject trap;
        TrapObject::init(trap, {1, 0, 0}, 3, 0x6, c.status, c.reaction, c.strength, source, fourCc(c.code), ctx);
        journal.clear();
        TrapObject::applyTo(trap, victim, ctx);
        EXPECT_EQ(journal.lines, c.journal) << c.name;
        EXPECT_EQ(victim.damageAttacker == source, c.attackerSeen) << c.name;
    }

    // A source that is a dead player or a dead enemy is dropped before the trap acts: the damage has no
    // attacker and a kill keeps no score. Another kind stays the source, dead or not.
    const struct {
        int32_t kind, hp;
        bool kept;
    } sources[] = {{0, 0, false}, {2, 0, false}, {0, 10, true}, {2, 10, true}, {1, 0, true}, {3, 0, true}};
    for (const auto& c : sources) {
        FakeCharacter victim{journal, "victim"};
        FakeCharacter placer{journal, "placer"};
        victim.hpValue = 5;
        placer.player = c.kind == 0;
        placer.kindValue = c.kind;
        placer.hpValue = c.hp;
        game.characters = {&victim};
        TrapObject trap;
        TrapObject::init(trap, {0, 0, 0}, 3, 0, 0, 0, 5, &placer, fourCc("TL01"), ctx);
        journal.clear();
        TrapObject::apply(trap, ctx);
        EXPECT_EQ(victim.damageAttacker == &placer, c.kept) << "kind " << c.kind << ", hp " << c.hp;
        EXPECT_EQ(journal.with("game.addCounter").empty(), !(c.kept && c.kind == 0)) << "kind " << c.kind;
    }
    game.characters.clear();

    // A kill by the player's trap ticks the counters of the bag's "BX24".
    rows(kCatBX, 25);
    ItemInstance* box = known("BX24");
    const int32_t before = box->counter;
    FakeCharacter victim{journal, "victim"};
    victim.hpValue = 5;
    TrapObject trap;
    TrapObject::init(trap, {0, 0, 0}, 3, 0, 0, 0, 5, &player, fourCc("TL01"), ctx);
    TrapObject::applyTo(trap, victim, ctx);
    EXPECT_EQ(box->counter, before + 1);
}

}  // namespace
