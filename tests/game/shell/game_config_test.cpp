/*
 * Exercises the settings record and the two places its apply writes to: the shared button map and
 * the installed sound manager. The fixture resets the session and installs a recording manager, so
 * the tests that use the shared record start from a zeroed one. They edit fields, call apply and
 * then read the map and the recorded levels back. The step tables, the swap operation and the
 * 60-byte packed form are checked separately, on plain functions or local objects.
 */
#include "game/shell/game_config.h"

#include <gtest/gtest.h>

#include <array>

#include "audio/sound_manager.h"
#include "fixtures/le_bytes.h"
#include "game/app/session_control.h"

namespace zimbrel::game {
namespace {

using Buttons = std::array<uint32_t, 8>;
// Entry i is the button bit of action i, and each of the eight bits occurs once. Assignment slots
// 0 to 7 pair with entries 2, 1, 0, 3, 7, 5, 6 and 4: by default slot 0 holds 128, and so does
// entry 2.
constexpr Buttons kDefaultMap = {32, 64, 128, 16, 8, 2, 4, 1};

// A manager that only records what apply sends.
class RecordingSound : public SoundManager {
public:
    // Each setter overwrites the previous value, so a check after a second apply sees what that
    // apply sent.
    void setOutputMode(int32_t mode) override { outputMode = mode; }
    void setBgmLevel(float level) override { bgmLevel = level; }
    void setSeLevel(float level) override { seLevel = level; }
    void setVoiceLevel(float level) override { voiceLevel = level; }
};

class GameConfigTest : public testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        soundSetManager(&sound);
    }
    void TearDown() override {
        // The registered manager is a member of the fixture, which is destroyed after TearDown, so
        // the pointer has to be withdrawn here.
        soundSetManager(nullptr);
        gameSessionReset();
    }
    RecordingSound sound;
};

TEST_F(GameConfigTest, ZeroedRecordGetsDefaultsOnFirstApply) {
    GameConfig& config = GameConfig::instance();
    EXPECT_EQ(ButtonMap::instance().buttons, Buttons{});
    config.apply();
    EXPECT_EQ(config.initMarker, 1);
    EXPECT_EQ(config.modeWord, 1u);
    EXPECT_EQ(config.bgmStep, 6);
    EXPECT_EQ(config.seStep, 9);
    EXPECT_EQ(config.voiceStep, 7);
    EXPECT_EQ(config.brightnessStep, 10);
    EXPECT_EQ(config.assignment, (Buttons{128, 64, 32, 16, 1, 2, 4, 8}));
    EXPECT_EQ(ButtonMap::instance().buttons, kDefaultMap);
    EXPECT_EQ(ButtonMap::instance().optionWord & 1u, 1u);
    EXPECT_EQ(sound.outputMode, 0);
    // Steps 6, 9 and 7 pass through the step tables before they reach the manager.
    EXPECT_FLOAT_EQ(sound.bgmLevel, 0.63f);
    EXPECT_FLOAT_EQ(sound.seLevel, 0.9f);
    EXPECT_FLOAT_EQ(sound.voiceLevel, 0.7f);
}

TEST_F(GameConfigTest, VolumeStepTable) {
    // The two tables differ only at steps 1 to 4, and voice shares the sound effect table.
    const float bgm[] = {0.0f, 0.1f, 0.25f, 0.35f, 0.45f, 0.55f, 0.63f, 0.7f, 0.8f, 0.9f, 1.0f};
    const float se[] = {0.0f, 0.2f, 0.28f, 0.38f, 0.47f, 0.55f, 0.63f, 0.7f, 0.8f, 0.9f, 1.0f};
    for (uint32_t step = 0; step <= 10; ++step) {
        EXPECT_EQ(gameConfigBgmLevel(step), bgm[step]) << step;
        EXPECT_EQ(gameConfigSeLevel(step), se[step]) << step;
        EXPECT_EQ(gameConfigVoiceLevel(step), se[step]) << step;
    }
    // A step beyond 10 gives the full level.
    EXPECT_EQ(gameConfigBgmLevel(200), 1.0f);
}

TEST_F(GameConfigTest, ResetMarksForDefaultsAndSoundModeAndPadOptionApply) {
    GameConfig& config = GameConfig::instance();
    config.apply();
    // Mode 3 reaches the manager as 1, and a pad option flag of 1 clears bit 0 of the option word,
    // so the bit has the opposite sense to the flag.
    config.soundMode = 3;
    config.padOptionFlag = 1;
    config.bgmStep = 2;
    config.apply();
    EXPECT_EQ(sound.outputMode, 1);
    EXPECT_FLOAT_EQ(sound.bgmLevel, 0.25f);
    EXPECT_EQ(ButtonMap::instance().optionWord & 1u, 0u);

    // The reset writes the default step 6 and the marker 255 at once; the level 0.63 is checked
    // only after the apply that follows, which also turns the marker to 1.
    config.reset();
    EXPECT_EQ(config.initMarker, 255);
    EXPECT_EQ(config.bgmStep, 6);
    config.apply();
    EXPECT_EQ(config.initMarker, 1);
    EXPECT_FLOAT_EQ(sound.bgmLevel, 0.63f);
}

TEST_F(GameConfigTest, BackupRestoresEarlierSettingsAndMap) {
    GameConfig& config = GameConfig::instance();
    config.apply();
    GameConfig::saveBackup();
    config.seStep = 1;
    // Slots 4 and 7 trade their default bits 1 and 8, so the assignment still holds each bit once.
    config.assignment[4] = 8;  // lock-on on R1
    config.assignment[7] = 1;
    config.apply();
    EXPECT_NE(ButtonMap::instance().buttons, kDefaultMap);
    EXPECT_FLOAT_EQ(sound.seLevel, 0.2f);

    GameConfig::restoreBackup();
    config.apply();
    EXPECT_EQ(config.seStep, 9);
    EXPECT_EQ(ButtonMap::instance().buttons, kDefaultMap);
    EXPECT_FLOAT_EQ(sound.seLevel, 0.9f);
}

TEST_F(GameConfigTest, ApplyBuildsTheMapFromTheAssignment) {
    GameConfig& config = GameConfig::instance();
    config.apply();
    // Slot 0 now holds 32 and slot 2 holds 128. They pair with entries 2 and 0, so the map starts
    // 128, 64, 32.
    config.assignment = {32, 64, 128, 16, 1, 2, 4, 8};  // circle and square trade
    config.apply();
    EXPECT_EQ(ButtonMap::instance().buttons, (Buttons{128, 64, 32, 16, 8, 2, 4, 1}));
    config.assignment = {128, 64, 32, 16, 4, 2, 1, 8};  // L1 on action 7, L2 on action 6
    config.apply();
    EXPECT_EQ(ButtonMap::instance().buttons, (Buttons{32, 64, 128, 16, 8, 2, 1, 4}));
    config.assignment = {128, 16, 32, 64, 1, 2, 4, 8};  // cross and triangle trade
    config.apply();
    EXPECT_EQ(ButtonMap::instance().buttons, (Buttons{32, 16, 128, 64, 8, 2, 4, 1}));
    // Every button once, in an order the key assignment page never writes (an edited slot):
    // the six single swaps run in position order, each reading the bits the last one left.
    config.assignment = {64, 32, 16, 1, 2, 8, 128, 4};
    // Copying each slot straight to its entry would leave 4, 128 and 2 in entries 4, 6 and 7. The
    // chained swaps give 2, 4 and 128 instead, so this case pins the order of the swaps.
    config.apply();
    EXPECT_EQ(ButtonMap::instance().buttons, (Buttons{16, 32, 64, 1, 2, 8, 4, 128}));
}

TEST_F(GameConfigTest, SwapCases) {
    struct SwapCase {
        const char* name;
        int32_t x, y, a, b;
        Buttons after;
    };
    // The first case in steps, on the last four entries 8, 2, 4, 1: bits 1 and 8 trade, giving 1,
    // 2, 4, 8; their partners 2 and 4 trade, giving 1, 4, 2, 8; entries 4 and 6 trade, giving 2,
    // 4, 1, 8.
    const SwapCase cases[] = {
        // Action 7 takes R1, action 4 L2; the partners follow, then actions 4 and 6 trade.
        {"shoulder pairing", 1, 8, -1, -1, {32, 64, 128, 16, 2, 4, 1, 8}},
        {"face buttons", 32, 64, -1, -1, {64, 32, 128, 16, 8, 2, 4, 1}},
        {"missing bit", 32, 0x800, -1, -1, kDefaultMap},
        {"same bit", 128, 128, -1, -1, kDefaultMap},
        {"second pair", 32, 64, 128, 16, {64, 32, 16, 128, 8, 2, 4, 1}},
        {"circle as the second bit", 64, 32, -1, -1, {64, 32, 128, 16, 8, 2, 4, 1}},
        // R2 on action 4: the partners L2 and L1 of R2 and R1 trade too.
        {"R2 and R1 pair with L2 and L1", 2, 8, -1, -1, {32, 64, 128, 16, 2, 8, 1, 4}},
        {"the two shoulder actions trade", 1, 2, -1, -1, {32, 64, 128, 16, 8, 1, 4, 2}},
        {"the two shoulder actions trade the other way", 2, 1, -1, -1, {32, 64, 128, 16, 8, 1, 4, 2}},
        // Action 4 takes L1, so actions 4 and 6 trade at the end.
        {"L1 onto action 4 with a second pair", 8, 4, 16, 32, {16, 64, 128, 32, 8, 2, 4, 1}},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonMap map;
        map.reset();
        map.swap(c.x, c.y, c.a, c.b);
        EXPECT_EQ(map.buttons, c.after);
    }
}

TEST_F(GameConfigTest, PackWritesFieldsWithTheirWidthsAndZeroReserved) {
    GameConfig config;
    config.initMarker = 1;
    config.modeWord = 0x01020304;
    config.soundMode = 1;
    config.bgmStep = 6;
    config.seStep = 9;
    config.voiceStep = 7;
    config.padOptionFlag = 5;
    config.assignment = {128, 64, 32, 16, 1, 2, 4, 8};
    config.brightnessStep = 10;
    config.optionBits = 0x14;
    test::Bytes expected(60, 0);
    expected[0] = 1;
    test::putU32(expected, 4, 0x01020304);
    test::putU32(expected, 8, 1);
    expected[12] = 6;
    expected[13] = 9;
    expected[14] = 7;
    test::putU32(expected, 16, 5);
    for (size_t i = 0; i < 8; ++i) test::putU32(expected, 20 + 4 * i, config.assignment[i]);
    expected[52] = 10;
    test::putU32(expected, 56, 0x14);

    // The buffer starts as 0xEE, so a reserved byte that pack failed to zero would show up in the
    // comparison.
    test::Bytes out(60, 0xEE);
    config.pack(out.data());
    EXPECT_EQ(out, expected);

    expected[1] = 0x55;  // reserved bytes are not read
    GameConfig back;
    back.unpack(expected.data());
    test::Bytes again(60, 0);
    back.pack(again.data());
    expected[1] = 0;
    EXPECT_EQ(again, expected);
}

}  // namespace
}  // namespace zimbrel::game
