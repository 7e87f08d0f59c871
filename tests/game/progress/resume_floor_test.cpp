/*
 * Covers two steps of continuing from a save: choosing the next floor from the current one and the
 * game flags, and reading a save image back into the session. The floor rule is tested through
 * saveResumeFloor with tables of flags. The image tests build save files in memory and call
 * saveImageResumePoint for the floors and clock, or saveImageRestoreState for what a cleared save
 * hands on. Recording hooks stand in for most unpackers, so the tests can check which run, in what
 * order and at which address in the image.
 */
#include "game/progress/resume_floor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/ranking_block_writer.h"
#include "fixtures/save_file_writer.h"
#include "game/app/session_control.h"
#include "game/progress/progress_save.h"
#include "game/progress/ranking.h"
#include "game/progress/save_resume.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/shell/save_record.h"

namespace zimbrel::game {
namespace {

using test::Bytes;

// Sets the bit straight in the flag words, bypassing GameFlags::set. Flag 73, for example, is bit
// 9 of word 2.
void setBare(uint32_t id) { GameFlags::instance().words[id / 32] |= 1u << (id % 32); }

// One step of the floor rule. A 2xx floor counts as its 1xx partner before the step, so 250 leads
// to 151; a matching flag row then replaces the result, as flag 34 turns 116 into 216 from either
// 115 or 215.
struct NextFloorCase {
    int32_t floor;
    std::vector<uint32_t> flags;
    int32_t expected;
};

// clang-format off
const std::vector<NextFloorCase> kNextFloorCases = {
    {-5,  {},         91},  {0,   {},        91},  {95,  {},        91},  {99,  {},        91},
    {301, {},         302}, {306, {},        307}, {307, {},        91},  {311, {},        312},
    {317, {},         91},  {326, {},        327}, {327, {},        91},  {400, {},        401},
    {498, {},         499}, {499, {},        91},
    {100, {},         101}, {199, {},        200}, {299, {},        200}, {250, {},        151},
    {300, {},         101}, {308, {},        101}, {500, {},        101}, {92,  {},        91},
    {115, {},         116}, {115, {34},      216}, {215, {34},      216}, {215, {},        116},
    {216, {},         117}, {216, {34},      99},
    {122, {},         123}, {122, {35},      99},  {122, {73},      223}, {122, {35, 73},  99},
    {139, {},         140}, {139, {37},      99},  {140, {},        99},  {240, {},        99},
    {104, {33},       99},  {107, {73},      208}, {105, {74},      206}, {130, {74},      231},
    {130, {36, 74},   99},  {121, {35},      222}, {129, {36},      230},
    // After the ending only the rows of flags 73 and 74 apply.
    {216, {30, 34},   117}, {121, {30, 35},  122}, {122, {30, 35},  123}, {122, {30, 73},  223},
    {130, {30, 74},   231}, {104, {30, 33},  105}, {107, {30, 73},  208},
    {139, {30},       91},  {139, {30, 957}, 99},  {139, {30, 957, 713, 963}, 140},
    {139, {30, 957, 713, 963, 965}, 99}, {239, {30, 957, 713}, 99},
};
// clang-format on

TEST(ResumeFloor, NextFloorRule) {
    // Where two flags name the same next floor, the row giving 99 wins: from 122, flag 73 alone
    // gives 223, but flags 35 and 73 together give 99.
    for (const NextFloorCase& c : kNextFloorCases) {
        gameSessionReset();
        for (uint32_t id : c.flags) setBare(id);
        EXPECT_EQ(saveResumeFloor(c.floor), c.expected)
            << "floor " << c.floor << " with " << c.flags.size() << " flags";
    }
}

// Every row of the next-floor tables, entered from the floor before its own:
// its flag set gives the replacement (the last eleven rows also after the
// ending, flag 30, which leaves the first eight out); its flag clear gives the
// floor itself.
TEST(ResumeFloor, EveryRowOfTheNextFloorTables) {
    // clang-format off
    const struct { uint32_t flag; int32_t floor; int32_t replacement; bool afterTheEnding; } rows[] = {
        {34, 116, 216, false}, {35, 122, 222, false}, {36, 130, 230, false}, {33, 105, 99, false},
        {34, 117, 99, false},  {35, 123, 99, false},  {36, 131, 99, false},  {37, 140, 99, false},
        {73, 108, 208, true},  {73, 111, 211, true},  {73, 113, 213, true},  {73, 114, 214, true},
        {73, 115, 215, true},  {73, 123, 223, true},  {73, 129, 229, true},  {74, 106, 206, true},
        {74, 128, 228, true},  {74, 131, 231, true},  {74, 132, 232, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        const std::string name = "flag " + std::to_string(row.flag) + " floor " + std::to_string(row.floor);
        // The flags build up within a row: none, then the row's own, then flag 30 on top. The
        // reset keeps them from reaching the next row, so the order of the checks matters.
        gameSessionReset();
        EXPECT_EQ(saveResumeFloor(row.floor - 1), row.floor) << name;
        setBare(row.flag);
        EXPECT_EQ(saveResumeFloor(row.floor - 1), row.replacement) << name;
        // The same step taken from the 2xx partner: for floor 116 this enters from 215 instead of
        // 115.
        EXPECT_EQ(saveResumeFloor(row.floor + 99), row.replacement) << name << " from the 2xx series";
        setBare(30);
        // Rows that lapse after the ending give the plain next floor, except 140: without further
        // flags such as 957, the way from 139 then leads back to 91.
        const int32_t ended = row.afterTheEnding ? row.replacement : row.floor == 140 ? 91 : row.floor;
        EXPECT_EQ(saveResumeFloor(row.floor - 1), ended) << name << " after the ending";
    }
}

// Records the save hooks that the resume code calls.
std::vector<std::string> g_calls;
// Runs parallel to g_calls, one address for each call. The addresses point into the test's own
// image, so that image must outlive any comparison.
std::vector<const uint8_t*> g_args;

void record(const char* name, const uint8_t* at) {
    g_calls.emplace_back(name);
    g_args.push_back(at);
}

// unpackRanking is left in place, so a restore really fills rankingTable. Hooks that take no
// source address record a null pointer to keep both lists the same length.
void installRecordingHooks() {
    SaveHooks& hooks = SaveHooks::instance();
    hooks.unpackStorage = [](const uint8_t* src) { record("storage", src); };
    hooks.unpackBag = [](const uint8_t* slot) { record("bag", slot); };
    hooks.resetPlayerStatus = [] { record("resetStatus", nullptr); };
    hooks.applyRunBonuses = [] { record("runBonuses", nullptr); };
    hooks.unpackPlayerStatus = [](const uint8_t* src) { record("status", src); };
    hooks.unpackBlock9 = [](const uint8_t* src) { record("block9", src); };
    hooks.unpackBlock11 = [](const uint8_t* src) { record("block11", src); };
}

class SaveResumeTest : public testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        installRecordingHooks();
        // The lists are globals and would otherwise carry calls over from the test before.
        g_calls.clear();
        g_args.clear();
    }

    // Fills only the given slot and leaves the other slots at the fixture's defaults.
    Bytes image(int slot, const test::SaveSlotDesc& desc) {
        test::SaveFileDesc file;
        file.slots[static_cast<size_t>(slot)] = desc;
        return test::saveFileBytes(file);
    }

    // A cleared save in slot 1: the run's flags and counters, and a name other than the player's.
    Bytes clearedSave() {
        test::SaveSlotDesc desc;
        desc.name = "OLDNAME";
        desc.flags = {5, 30, 1155, 1265};
        desc.counters = {{1, 9}, {16, 12}, {17, 34}, {18, 3}};
        desc.ranking = test::rankingBlockBytes({{1, "OLD", 5, 500, 12, 1, 1, 2, 3, 1, 63, 0}});
        return image(1, desc);
    }
};

TEST_F(SaveResumeTest, ResumesOnTheSavedResumeFloorWithItsStatus) {
    test::SaveSlotDesc desc;
    desc.floor = 150;
    desc.resumeFloor = 151;
    desc.hp = 37;
    desc.clockSeconds = 59;
    desc.clockMinutes = 7;
    desc.clockHours = 300;
    const Bytes bytes = image(2, desc);
    const uint8_t* slot = bytes.data() + test::saveSlotStart(2);
    ResumePoint point{};
    ASSERT_TRUE(saveImageResumePoint(bytes, 2, point));
    EXPECT_EQ(point.floor, 151);
    EXPECT_EQ(point.previousFloor, 150);
    EXPECT_EQ(point.seconds, 59);
    EXPECT_EQ(point.minutes, 7);
    EXPECT_EQ(point.hours, 300);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"storage", "bag", "status"}));
    // The storage and status hooks get the address of their own block, while the bag hook gets the
    // start of the slot.
    EXPECT_EQ(g_args, (std::vector<const uint8_t*>{slot + 3380, slot, slot + 41844}));
    // Resuming a run leaves the run result unset, whereas starting a new run records 1152.
    EXPECT_EQ(GameFlags::instance().firstRunResult(), 0u);
}

struct NewRunCase {
    uint32_t floor;
    uint32_t resume;
    uint32_t hp;
};

// The cases reach the new run in two ways: floors 95, 96 and 99 with HP left but 91 as the resume
// floor, or zero HP on any floor, even with 151 to resume on. The saved status is then not
// unpacked; it is reset and the run bonuses are applied.
class SaveResumeNewRun : public SaveResumeTest, public testing::WithParamInterface<NewRunCase> {};

TEST_P(SaveResumeNewRun, ASaveLeadingBackToTheHubOrWithoutHpStartsANewRunThere) {
    const NewRunCase& c = GetParam();
    test::SaveSlotDesc desc;
    desc.floor = c.floor;
    desc.resumeFloor = c.resume;
    desc.hp = c.hp;
    const Bytes bytes = image(0, desc);
    ResumePoint point{};
    ASSERT_TRUE(saveImageResumePoint(bytes, 0, point));
    EXPECT_EQ(point.floor, 91);
    EXPECT_EQ(point.previousFloor, -1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"storage", "bag", "resetStatus", "runBonuses"}));
    EXPECT_EQ(GameFlags::instance().firstRunResult(), 1152u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveResumeNewRun,
                         testing::Values(NewRunCase{99, 91, 50}, NewRunCase{96, 91, 50}, NewRunCase{95, 91, 50},
                                         NewRunCase{150, 151, 0}, NewRunCase{91, 91, 0}),
                         [](const testing::TestParamInfo<NewRunCase>& info) {
                             // Test names must be unique within the suite, and the resume floor is
                             // not part of the name, so two cases may not share both floor and HP.
                             return "floor" + std::to_string(info.param.floor) + "_hp" + std::to_string(info.param.hp);
                         });

// A hub save with HP keeps its floors: 91 is not a dungeon floor.
TEST_F(SaveResumeTest, AHubSaveWithHpKeepsItsFloors) {
    test::SaveSlotDesc hub;
    hub.floor = 91;
    hub.resumeFloor = 91;
    hub.hp = 10;
    ResumePoint point{};
    ASSERT_TRUE(saveImageResumePoint(image(1, hub), 1, point));
    // A new run would give -1 here, although this save also resumes on 91.
    EXPECT_EQ(point.previousFloor, 91);
}

TEST_F(SaveResumeTest, AnImageWithoutAUsableSaveChangesNothing) {
    test::SaveSlotDesc desc;
    desc.floor = 150;
    desc.resumeFloor = 151;
    desc.hp = 1;
    Bytes bytes = image(0, desc);
    ResumePoint point{};
    // A marker value: it must still be there at the end, which shows that no failed call wrote to
    // the point.
    point.floor = 7;
    Bytes damaged = bytes;
    // Three ways to spoil an image that is otherwise good: a first word of all ones, a first word
    // of zero, and a length one byte short.
    test::putU32(damaged, 0, 0xFFFFFFFFu);
    Bytes unsealed = bytes;
    test::putU32(unsealed, 0, 0);
    const Bytes shortImage(bytes.begin(), bytes.end() - 1);
    for (const Bytes* b : std::vector<const Bytes*>{&damaged, &unsealed, &shortImage}) {
        EXPECT_FALSE(saveImageResumePoint(*b, 0, point));
        EXPECT_FALSE(saveImageRestoreState(*b, 0));
    }
    EXPECT_FALSE(saveImageResumePoint(bytes, -1, point));
    // Slots run from 0 to 2, so 3 is the first index past the end.
    EXPECT_FALSE(saveImageResumePoint(bytes, 3, point));
    EXPECT_FALSE(saveImageRestoreState(bytes, -1));
    EXPECT_FALSE(saveImageResumePoint({}, 0, point));
    EXPECT_EQ(point.floor, 7);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SaveResumeTest, AClearedSaveCarriesOverOptionsRankingStorageAndKeptState) {
    std::snprintf(ui::playerNameBuffer().text, sizeof ui::playerNameBuffer().text, "%s", "NEWNAME");
    const Bytes bytes = clearedSave();
    const uint8_t* slot = bytes.data() + test::saveSlotStart(1);

    SaveHooks::instance().unpackOptions = [](const uint8_t* at) { record("options", at); };
    // With 1 here the name entered for the new game stays; with 0, as in the next test, the slot's
    // name replaces it.
    SaveHooks::instance().newGameMode = 1;
    ASSERT_TRUE(saveImageRestoreState(bytes, 1));
    EXPECT_STREQ(ui::playerNameBuffer().text, "NEWNAME");
    EXPECT_EQ(rankingTable()[0].stats.experience, 500);
    // Neither the bag nor the status is unpacked: a cleared save hands on storage, but not what
    // the character carried.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"options", "storage"}));
    EXPECT_EQ(g_args, (std::vector<const uint8_t*>{slot, slot + 3380}));
    const GameCounters& counters = GameCounters::instance();
    // Counter 1 was saved as 9 and must be dropped, while 16 to 18 come across. Of the saved flags
    // only 1155 survives, so even the ending flag 30 is clear again.
    EXPECT_EQ(counters.words[1], 0u);
    EXPECT_EQ(counters.words[16], 12u);
    EXPECT_EQ(counters.words[17], 34u);
    EXPECT_EQ(counters.words[18], 3u);
    EXPECT_TRUE(GameFlags::instance().test(1155));
    for (uint32_t id : {5u, 30u, 1265u}) EXPECT_FALSE(GameFlags::instance().test(id)) << id;
}

TEST_F(SaveResumeTest, AClearedSaveRestoredWithModeWordZeroBringsBackTheSlotsName) {
    std::snprintf(ui::playerNameBuffer().text, sizeof ui::playerNameBuffer().text, "%s", "NEWNAME");
    // The mode word is not set here, so the test relies on SetUp leaving it at zero even after
    // another test has set it to 1.
    ASSERT_TRUE(saveImageRestoreState(clearedSave(), 1));
    EXPECT_STREQ(ui::playerNameBuffer().text, "OLDNAME");
}

}  // namespace
}  // namespace zimbrel::game
