/*
 * Checks how a save slot is built from the live game state, restored into it and judged sound or
 * broken, and how a save's leading checksum is computed and verified. The slot tests run
 * saveBuildSlot into a zeroed buffer and read bytes at fixed offsets, or lay a slot out with
 * saveSlotWrite and pass it to saveRestoreSlot or saveSlotCheck. Game state and hooks live in
 * singletons shared by the whole process, so the fixture calls gameSessionReset before and after
 * each of its tests. The SaveHeader tests need no game state and work on plain byte buffers.
 */
#include "game/shell/save_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/save_file_writer.h"
#include "game/app/session_control.h"
#include "game/progress/progress_hooks.h"
#include "game/progress/progress_save.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"

namespace zimbrel::game {
namespace {

using test::Bytes;

// The hook lambdas capture nothing, so they reach the test's data through these globals. SetUp
// empties only this one; a test that installs the player hooks sets the floor and hp itself before
// building a slot.
std::vector<std::string> g_calls;
uint32_t g_saveFloor = 0;
uint32_t g_hp = 0;

class SaveRecordTest : public testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        // Without a clock hook, a test that wants a time stamp has to install its own.
        SaveHooks::instance().timeStamp = nullptr;
        g_calls.clear();
        slot.assign(test::kSaveSlotBytes, 0);
    }
    void TearDown() override { gameSessionReset(); }

    // The floor and hp hooks read the globals when called, so a test may change them after
    // installing. The two reset hooks only log their names, and the pack hook fills the 1096
    // status bytes with 0x5A, a value easy to tell from an empty status.
    void installPlayerHooks() {
        SaveHooks& hooks = SaveHooks::instance();
        hooks.currentFloor = [] { return g_saveFloor; };
        hooks.hasPlayer = [] { return true; };
        hooks.playerHp = [](uint32_t) { return g_hp; };
        hooks.resetPlayerStatus = [] { g_calls.push_back("reset status"); };
        hooks.zeroPlayerHp = [] { g_calls.push_back("zero hp"); };
        hooks.packPlayerStatus = [](uint8_t* dst) { std::memset(dst, 0x5A, 1096); };
    }

    Bytes slot;
};

TEST_F(SaveRecordTest, NamesAreCutAtFifteenCharactersAndTerminated) {
    ui::PlayerNameBuffer& name = ui::playerNameBuffer();
    std::memcpy(name.text, "ABCDEFGHIJKLMNOP", 16);  // no terminator in the buffer
    // Filling the field with 0xEE first proves that packing writes the terminator at byte 15
    // itself; in a zeroed slot a forgotten one would go unnoticed.
    std::memset(slot.data() + 2660, 0xEE, 16);
    SaveHooks::instance().packPlayerName(reinterpret_cast<char*>(slot.data() + 2660));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot.data() + 2660)), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(slot[2660 + 15], 0);

    // Loading cuts as well: of these 20 characters the first 15 reach the buffer, and the progress
    // hook returns the same cut name.
    const char twenty[] = "abcdefghijklmnopqrst";
    SaveHooks::instance().unpackPlayerName(twenty);
    EXPECT_EQ(std::string(name.text), "abcdefghijklmno");
    EXPECT_STREQ(progressHooks().playerName(), "abcdefghijklmno");
}

TEST_F(SaveRecordTest, RestoreKeepsTheNameInNewGameModeAndClampsCounters) {
    test::SaveSlotDesc desc;
    desc.name = "SAVED";
    desc.flags = {5, 3999};
    desc.counters = {{3, 500}, {16, 12}, {50, 77}};
    Bytes file(test::kSaveFileBytes, 0);
    test::saveSlotWrite(file, 0, desc);
    const uint8_t* saved = file.data() + test::saveSlotStart(0);

    std::strcpy(ui::playerNameBuffer().text, "LIVE");
    // New game mode holds back the name alone among the values checked here: flags and counters
    // are still restored. The second restore, with the mode off, replaces LIVE with SAVED.
    SaveHooks::instance().newGameMode = 1;
    saveRestoreSlot(saved);
    EXPECT_STREQ(ui::playerNameBuffer().text, "LIVE");
    EXPECT_TRUE(GameFlags::instance().test(5));
    EXPECT_TRUE(GameFlags::instance().test(3999));
    // The saved 500 comes back as 20, while counter 50 keeps its 77, so the limit of 20 is not
    // common to all counters.
    EXPECT_EQ(GameCounters::instance().words[3], 20u);
    EXPECT_EQ(GameCounters::instance().words[16], 12u);
    EXPECT_EQ(GameCounters::instance().words[50], 77u);

    SaveHooks::instance().newGameMode = 0;
    saveRestoreSlot(saved);
    EXPECT_STREQ(ui::playerNameBuffer().text, "SAVED");
}

// A slot's time stamp is all zero (saved without a clock) or a real date and time;
// any other stamp marks the slot broken.
TEST_F(SaveRecordTest, TheTimeStampIsAllZeroOrARealDate) {
    struct Case {
        std::array<uint8_t, 6> stamp;  // seconds, minutes, hours, day, month, year
        bool sound;
    };
    // Each limit is tried from both sides, such as second 59 against 60 and year 99 against 100.
    // Day and month start at 1, but year 0 is accepted. The last case shows that one nonzero byte
    // ends the all-zero exception, since day 0 and month 0 then count as wrong.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, true},   {{59, 59, 23, 31, 12, 99}, true}, {{0, 0, 0, 1, 1, 0}, true},
        {{60, 1, 1, 1, 1, 1}, false}, {{1, 60, 1, 1, 1, 1}, false},     {{1, 1, 24, 1, 1, 1}, false},
        {{1, 1, 1, 0, 1, 1}, false},  {{1, 1, 1, 32, 1, 1}, false},     {{1, 1, 1, 1, 0, 1}, false},
        {{1, 1, 1, 1, 13, 1}, false}, {{1, 1, 1, 1, 1, 100}, false},    {{1, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Bytes file(test::kSaveFileBytes, 0);
        test::saveSlotWrite(file, 0, test::SaveSlotDesc{});
        // The stamp is patched into an otherwise identical slot, so it alone can change the
        // verdict.
        std::copy(c.stamp.begin(), c.stamp.end(), file.begin() + test::saveSlotStart(0) + test::save_slot::kSaveTime);
        EXPECT_EQ(saveSlotCheck(file.data() + test::saveSlotStart(0)),
                  c.sound ? SaveSlotCheck::Sound : SaveSlotCheck::Broken)
            << int{c.stamp[0]} << " " << int{c.stamp[1]} << " " << int{c.stamp[2]} << " " << int{c.stamp[3]} << " "
            << int{c.stamp[4]} << " " << int{c.stamp[5]};
    }
}

// Every flag word and counter goes into the slot and comes back from it.
TEST_F(SaveRecordTest, FlagsAndCountersRoundTripThroughASlot) {
    GameFlags::instance().set(5);
    // Flag 3999 is bit 31 of word 124 (124 * 32 + 31), which tests the top bit of a word far from
    // flag 5 in word 0.
    GameFlags::instance().set(3999);
    GameCounters::instance().words[1] = 7;
    GameCounters::instance().words[50] = 77;
    saveBuildSlot(slot.data());
    // Resetting between build and restore makes the slot the source of the values checked below.
    gameSessionReset();
    saveRestoreSlot(slot.data());
    EXPECT_TRUE(GameFlags::instance().test(5));
    EXPECT_TRUE(GameFlags::instance().test(3999));
    EXPECT_EQ(GameCounters::instance().words[1], 7u);
    EXPECT_EQ(GameCounters::instance().words[50], 77u);
}

TEST_F(SaveRecordTest, OptionsRoundTripThroughASlot) {
    GameConfig& config = GameConfig::instance();
    config.apply();
    // 3 differs from the 7 that the default options block holds at byte 14, so a default cannot
    // pass for the saved value.
    config.voiceStep = 3;
    saveBuildSlot(slot.data());
    EXPECT_EQ(slot[14], 3);
    GameConfig::instance() = GameConfig{};
    saveRestoreSlot(slot.data());
    EXPECT_EQ(GameConfig::instance().voiceStep, 3);
    EXPECT_EQ(GameConfig::instance().initMarker, 1);
}

TEST_F(SaveRecordTest, NoPlayerWritesAnEmptyStatusWithLevelOne) {
    // The 0x77 fill shows that building overwrites the whole status: every byte must become 0
    // except byte 228, the level, which becomes 1.
    std::memset(slot.data() + test::save_slot::kStatus, 0x77, 1096);
    SaveHooks::instance().currentFloor = nullptr;
    test::putU32(slot, test::save_slot::kFloor, 150);  // no floor hook: the floor in the slot stays
    saveBuildSlot(slot.data());
    for (size_t i = 0; i < 1096; ++i) {
        const uint8_t expected = i == 228 ? 1 : 0;
        ASSERT_EQ(slot[test::save_slot::kStatus + i], expected) << i;
    }
    EXPECT_EQ(test::getU32(slot, test::save_slot::kFloor), 150u);
    // No flag is set here and the rank value is 5; the rig's saved state, with flag 736 set,
    // expects 50.
    EXPECT_EQ(test::getU32(slot, test::save_slot::kRankValue), 5u);
}

TEST_F(SaveRecordTest, PlayerSentBackToTheHub) {
    struct HubCase {
        const char* name;
        uint32_t floor;
        uint32_t hp;
        uint32_t resume;
        bool resetCalled;
    };
    // The resume floor is normally the next one, 150 giving 151, but a dead player or a floor
    // leading to the hub gives 91. Resuming at 91 does not by itself reset the player: floors 95,
    // 96 and 99 and death do, while 91, 94, 97 and 98 do not.
    const HubCase cases[] = {
        {"dungeon floor whose next floor is the hub", 99, 5, 91, true},
        {"dead player", 150, 0, 91, true},
        {"living player going on", 150, 5, 151, false},
        {"hub floor itself", 91, 5, 91, false},
        {"floor 94 going on to the hub", 94, 5, 91, false},
        {"floor 95 going on to the hub", 95, 5, 91, true},
        {"floor 96 going on to the hub", 96, 5, 91, true},
        {"floor 97 going on to the hub", 97, 5, 91, false},
        {"floor 98 going on to the hub", 98, 5, 91, false},
    };
    for (const HubCase& c : cases) {
        SCOPED_TRACE(c.name);
        installPlayerHooks();
        g_calls.clear();
        g_saveFloor = c.floor;
        g_hp = c.hp;
        saveBuildSlot(slot.data());
        EXPECT_EQ(test::getU32(slot, test::save_slot::kResumeFloor), c.resume);
        EXPECT_EQ(test::getU32(slot, test::save_slot::kFloor), c.floor);
        const std::vector<std::string> expected =
            c.resetCalled ? std::vector<std::string>{"reset status", "zero hp"} : std::vector<std::string>{};
        // Comparing the whole list also fixes the order, status reset before hp is zeroed, and an
        // empty list proves that neither hook ran.
        EXPECT_EQ(g_calls, expected);
        EXPECT_EQ(slot[test::save_slot::kStatus], 0x5A);
    }
}

TEST_F(SaveRecordTest, PlayClockAndTimeStampGoToTheirOffsets) {
    SaveHooks& hooks = SaveHooks::instance();
    hooks.playClock = [](uint8_t* s, uint8_t* m, uint16_t* h) {
        *s = 59;
        *m = 7;
        *h = 0x1234;
    };
    hooks.timeStamp = [](uint8_t out[6]) {
        const uint8_t fixed[6] = {9, 7, 14, 5, 3, 26};
        std::memcpy(out, fixed, 6);
    };
    saveBuildSlot(slot.data());
    EXPECT_EQ(slot[42940], 59);
    EXPECT_EQ(slot[42941], 7);
    // Hours take two bytes, low byte first, so 0x1234 is stored as 0x34, 0x12. The six stamp bytes
    // follow directly at 42944.
    EXPECT_EQ(slot[42942], 0x34);
    EXPECT_EQ(slot[42943], 0x12);
    EXPECT_EQ(Bytes(slot.begin() + 42944, slot.begin() + 42950), (Bytes{9, 7, 14, 5, 3, 26}));
}

TEST(SaveHeader, TimeBytesChecksumAndVerify) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 126 becomes 26 and month 2 becomes 3.
    // The bytes run from seconds up to year.
    local.tm_year = 126;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    uint8_t out[6] = {};
    saveTimeBytes(local, out);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{9, 7, 14, 5, 3, 26}));

    // The sum starts at byte 4, past the stored checksum, so a length of 4 gives 0 although these
    // bytes are not zero.
    EXPECT_EQ(saveChecksum(out, 4), 0u);
    Bytes bytes(100, 0);
    test::putU32(bytes, 0, 0x12345678);
    EXPECT_EQ(saveVerify(bytes.data(), bytes.size()), 0);  // all zero after the checksum: accepted
    EXPECT_EQ(test::getU32(bytes, 0), 0x12345678u);
    // 200 + 100 matches the stored 300, and byte 99 shows that the last byte is counted.
    bytes[4] = 200;
    bytes[99] = 100;
    test::putU32(bytes, 0, 300);
    EXPECT_EQ(saveVerify(bytes.data(), bytes.size()), 1);
    // One more makes the sum 301 against the stored 300. A failed check also writes to the
    // caller's buffer, replacing the stored checksum with 0xFFFFFFFF.
    bytes[50] = 1;
    EXPECT_EQ(saveVerify(bytes.data(), bytes.size()), -1);
    EXPECT_EQ(test::getU32(bytes, 0), 0xFFFFFFFFu);
}

// The checksum adds words at a time: it must equal the plain byte sum for any
// length and for bytes that fill every lane.
TEST(SaveHeader, ChecksumEqualsThePlainByteSum) {
    Bytes full(test::kSaveFileBytes, 0xFF);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The top byte
    // is taken because the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    Bytes mixed(test::kSaveFileBytes + 7);
    for (uint8_t& b : mixed) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    for (const Bytes* bytes : {&full, &mixed}) {
        // Less the four skipped bytes, 11, 12 and 13 leave 7, 8 and 9 to add, just around a
        // multiple of eight; with 0xFF bytes, length 13 gives 9 * 255 = 2295. Lengths 0 and 4
        // leave nothing and must give 0.
        for (size_t length : {size_t{0}, size_t{4}, size_t{5}, size_t{11}, size_t{12}, size_t{13}, size_t{1029},
                              size_t{2052}, test::kSaveFileBytes, bytes->size()}) {
            uint32_t plain = 0;
            for (size_t i = 4; i < length; ++i) plain += (*bytes)[i];
            EXPECT_EQ(saveChecksum(bytes->data(), length), plain) << length;
        }
    }
}

}  // namespace
}  // namespace zimbrel::game
