/*
 * Exercises the stub sound manager, which plays nothing and, once start() has been called, writes
 * play and stop requests to stderr as "[sound-stub]" lines. One test swaps the process-wide
 * current manager; the others drive the fixture's own stub and compare the captured lines and the
 * state left behind. A capture has to begin before the requests it is meant to see.
 */
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

namespace zimbrel::game {
namespace {

struct SoundStubTest : testing::Test {
    SoundManager stub;
    std::string captured;
    void capture() { testing::internal::CaptureStderr(); }
    // Ends the capture that capture() began. GoogleTest allows one stderr capture at a time, so
    // the two calls must alternate.
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

TEST_F(SoundStubTest, CurrentManagerIsTheStubUntilAnotherIsSet) {
    EXPECT_EQ(&soundManager(), &soundStubManager());
    soundSetManager(&stub);
    EXPECT_EQ(&soundManager(), &stub);
    // Null brings the built-in stub back. Without this the global would still point at the
    // fixture's member after the test destroys it.
    soundSetManager(nullptr);
    EXPECT_EQ(&soundManager(), &soundStubManager());
}

TEST_F(SoundStubTest, IgnoresRequestsUntilStarted) {
    capture();
    stub.playBgm(5, 10, 0);
    EXPECT_EQ(stub.playSe(1.0f, 3), 0u);
    stub.playVoice(0.5f, 2);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(stub.currentBgm(), -1);
    EXPECT_EQ(stub.isActive(), 0);
    stub.start();
    EXPECT_EQ(stub.isActive(), 1);
    EXPECT_EQ(stub.effectDepth, 0);
    EXPECT_EQ(stub.bgmStatus(), 0);
    EXPECT_EQ(stub.voicePlaying(), 0);
}

TEST_F(SoundStubTest, LogsRequestsWithTheirPrefix) {
    stub.start();
    capture();
    stub.playBgm(5, 10, 0);
    stub.playBgm(6, 16, 1);
    EXPECT_EQ(stub.playSe(1.0f, 3), 0u);  // the stub hands out no handle
    stub.playSe3D(0.25f, 4, nullptr);
    stub.playVoice(0.5f, 2);
    stub.stopBgm(8);
    stub.playBgm(6, 16, 1);
    stub.stopAll();
    EXPECT_EQ(stub.currentBgm(), -1);
    EXPECT_EQ(take(),
              "[sound-stub] bgm play 5 vol 10 loop|0x20000\n"
              "[sound-stub] bgm play 6 vol 16\n"
              "[sound-stub] se 3 vol 1.000000\n"
              "[sound-stub] se 4 vol 0.250000\n"
              "[sound-stub] voice 2 vol 0.500000\n"
              "[sound-stub] bgm stop fade 8\n"
              "[sound-stub] bgm play 6 vol 16\n"
              "[sound-stub] stop all\n");
    // Kept without the prefix, and "stop all" did not replace the music line.
    EXPECT_EQ(stub.lastMessage, "bgm play 6 vol 16");
}

TEST_F(SoundStubTest, BgmStateAndStopOnMinusOne) {
    stub.start();
    capture();
    stub.playBgm(5, 10, 0);
    // Music reads back as its id + 2, here 5 + 2.
    EXPECT_EQ(stub.currentBgm(), 7);
    stub.playBgm(-1, 30, 0);
    // An id of -1 is a stop: the 30 is dropped and the fade is logged as 0.
    EXPECT_EQ(take(), "[sound-stub] bgm play 5 vol 10 loop|0x20000\n[sound-stub] bgm stop fade 0\n");
    EXPECT_EQ(stub.currentBgm(), -1);
    stub.setBgmLevel(0.0f);
    capture();
    stub.stopBgm(12);
    // With no music current and the level at 0, the requested fade of 12 is logged as 0.
    EXPECT_EQ(take(), "[sound-stub] bgm stop fade 0\n");
}

TEST_F(SoundStubTest, LevelsAndDepthAreBounded) {
    stub.setBgmLevel(1.5f);
    EXPECT_EQ(stub.bgmLevel, 1.0f);
    stub.setSeLevel(0.5f);
    EXPECT_EQ(stub.seLevel, 0.5f);
    // A level just above 1.0 changes nothing; 1.0 itself is taken.
    using Setter = void (SoundManager::*)(float);
    const std::pair<Setter, float SoundManager::*> levels[] = {
        {&SoundManager::setBgmLevel, &SoundManager::bgmLevel},
        {&SoundManager::setSeLevel, &SoundManager::seLevel},
        {&SoundManager::setVoiceLevel, &SoundManager::voiceLevel}};
    for (const auto& [set, field] : levels) {
        (stub.*set)(0.25f);
        (stub.*set)(1.05f);
        // Starting from 0.25 tells an ignored 1.05 from one clamped to 1.0.
        EXPECT_EQ(stub.*field, 0.25f);
        (stub.*set)(1.0f);
        EXPECT_EQ(stub.*field, 1.0f);
    }
    stub.setEffectDepth(20000);
    EXPECT_EQ(stub.effectDepth, 0);  // not active yet
    stub.start();
    stub.setEffectDepth(20000);
    // The bounds are uneven: 16384 upward, -12288 downward.
    EXPECT_EQ(stub.effectDepth, 0x4000);
    stub.setEffectDepth(-20000);
    EXPECT_EQ(stub.effectDepth, -0x3000);
    EXPECT_EQ(stub.updateSe3D(1.0f, 42, nullptr), 42u);
    EXPECT_EQ(stub.findSe(1), 0u);
}

}  // namespace
}  // namespace zimbrel::game
