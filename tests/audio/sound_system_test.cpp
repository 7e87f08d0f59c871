// The sound system played through its requests with the fixture archive and the
// null audio device; mixed frames are compared with values worked out by hand
// from the voice, envelope, pan and mixer rules.
#include "audio/sound_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "audio/game_sound_manager.h"
#include "audio/sound_folders.h"
#include "audio/sound_manager.h"
#include "fixtures/sound_archive_writer.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

namespace seam = platform::seam;

constexpr uint32_t kSlotOfHandle = 28;

struct SoundSystemTest : testing::Test {
    test::TempDir dir;
    SoundSystem* system = nullptr;
    bool deviceReady = true;

    std::filesystem::path archivePath() const { return dir.path() / "disc" / "SOUND_EN" / "ZMBSOUND.SFS"; }
    void writeArchive(const std::string& bytes) { test::writeFile(archivePath(), bytes); }

    void SetUp() override {
        test::setEnvironment("ZIMBREL_SE_LOG", "1");
        soundSetDiscFolder(dir.path() / "disc");
        writeArchive(fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample()));
    }
    void TearDown() override {
        audioShutdown();
        CloseAudioDevice();
        seam::useAudioDevice(seam::AudioDeviceChoice::Real);
        soundSetDiscFolder(std::nullopt);
    }
    // Installs with the null device; returns the log lines written meanwhile.
    std::string install() {
        seam::useAudioDevice(seam::AudioDeviceChoice::Null, deviceReady);
        InitAudioDevice();
        testing::internal::CaptureStderr();
        system = audioInstall(true);
        return testing::internal::GetCapturedStderr();
    }
    void installStarted() {
        install();
        ASSERT_NE(system, nullptr);
        game::soundManager().start();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) system->tick();
    }
    uint32_t slotOf(uint32_t handle) const { return handle >> kSlotOfHandle; }
};

TEST_F(SoundSystemTest, InstallLogsTheArchiveAndMakesTheGameManagerCurrent) {
    const std::string log = install();
    ASSERT_NE(system, nullptr) << log;
    EXPECT_NE(log.find("[audio] sound archive " + archivePath().string() + "\n"), std::string::npos) << log;
    EXPECT_EQ(currentSoundSystem(), system);
    EXPECT_EQ(game::soundManager().isActive(), 0);
    const float here[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(system->playSe3D(1.0f, 1, here), 0u) << "nothing starts before the start";
    EXPECT_EQ(system->findSeHandle(1), 0u);
    game::soundManager().start();
    EXPECT_EQ(game::soundManager().isActive(), 1);
    audioShutdown();
    EXPECT_EQ(&game::soundManager(), &game::soundStubManager());
    EXPECT_EQ(currentSoundSystem(), nullptr);
}

struct BadArchive {
    const char* name;
    std::function<std::string()> bytes;  // empty: no file at all
    std::string reason;                  // "%s" stands for the archive's path
};

class SoundSystemBadArchive : public SoundSystemTest, public testing::WithParamInterface<BadArchive> {};

TEST_P(SoundSystemBadArchive, LeavesTheStubInstalled) {
    const BadArchive& c = GetParam();
    std::filesystem::remove(archivePath());
    if (c.bytes) writeArchive(c.bytes());
    std::string reason = c.reason;
    if (const auto at = reason.find("%s"); at != std::string::npos) reason.replace(at, 2, archivePath().string());
    const std::string log = install();
    EXPECT_EQ(system, nullptr);
    EXPECT_EQ(&game::soundManager(), &game::soundStubManager());
    EXPECT_NE(log.find("[audio] sound archive " + archivePath().string() + ": " + reason + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[audio] " + reason + " (sound stub stays installed)\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundSystemBadArchive,
    testing::Values(BadArchive{"missing", nullptr, "cannot stat %s"},
                    BadArchive{"empty", [] { return std::string(); }, "short read of table sector"},
                    BadArchive{"table_sectors_zero", [] { return std::string(4096, '\0'); },
                               "implausible table sector count 0"},
                    BadArchive{"wrong_size",
                               [] { return fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample()) + "x"; },
                               "table end sector does not match file size"}),
    [](const testing::TestParamInfo<BadArchive>& info) { return std::string(info.param.name); });

TEST_F(SoundSystemTest, AnUnreadableBankLeavesSynthesisedEffectsSilent) {
    fixtures::GameSoundArchiveDesc desc = fixtures::gameSoundArchiveSample();
    desc.bankHeader[8] = 8;  // the first chunk's size
    writeArchive(fixtures::writeGameSoundArchive(desc));
    const std::string log = install();
    ASSERT_NE(system, nullptr) << log;
    EXPECT_NE(log.find("[audio] SE bank not loaded (HD entry 1: bad chunk size): synth sound effects are silent\n"),
              std::string::npos)
        << log;
    game::soundManager().start();
    EXPECT_NE(game::soundManager().playSe(1.0f, 1), 0u);
    ticks(1);
    for (int16_t s : system->mixBuffer()) ASSERT_EQ(s, 0);
}

TEST_F(SoundSystemTest, WithoutADeviceEverythingRunsSilently) {
    deviceReady = false;
    const std::string log = install();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(log.find("[audio] audio device not ready; running silent\n"), std::string::npos) << log;
    game::soundManager().start();
    game::soundManager().playBgm(0, 0, 1);
    ticks(2);
    EXPECT_EQ(system->mixSteps(), 8);
    EXPECT_EQ(system->mixBuffer().size(), 3200u);
    EXPECT_FALSE(system->output().isOpen());
}

TEST_F(SoundSystemTest, TheRingFillsToItsLowWaterMarkAndHoversThere) {
    installStarted();
    ticks(1);
    EXPECT_EQ(system->mixSteps(), 9);
    EXPECT_EQ(system->output().queued(), 1800);
    ticks(1);
    EXPECT_EQ(system->output().queued(), 3600);
    ticks(1);
    EXPECT_EQ(system->mixSteps(), 8);
    EXPECT_EQ(system->output().queued(), 5200);
}

// --- Mixed frames ---------------------------------------------------------

// The stream envelope (ADSR1 15, ADSR2 8129) reaches full level on the third frame:
// 14336, 28672, 32767. On the constant sample 4096 a voice gives (level x 4096) >> 15
// = 1792, 3584, 4095 before its gain; each side is (that x gain) >> 14, then the master
// volume 0x3ff0 scales the sum by 0x3ff0 >> 14.

TEST_F(SoundSystemTest, ASynthesisedEffectMixesItsBankNote) {
    installStarted();
    const uint32_t handle = game::soundManager().playSe(1.0f, 1);  // row 2: program 0, note 13
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(slotOf(handle), 1u);
    ticks(1);
    // Volume 100 of 127 at pan 50 (channel pan 64): left 63/64, right 64/64 of
    // 100/127 x 16383, truncated: gains 12698 and 12900.
    const int16_t left[] = {1386, 2774, 3169, 3169, 3169};
    const int16_t right[] = {1408, 2818, 3220, 3220, 3220};
    const std::vector<int16_t>& mix = system->mixBuffer();
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(mix[2 * f], left[f]) << f;
        EXPECT_EQ(mix[2 * f + 1], right[f]) << f;
    }
}

TEST_F(SoundSystemTest, StereoMusicMixesEachSideMostlyOnItsOwnSide) {
    installStarted();
    game::soundManager().playBgm(0, 0, 1);
    ticks(1);
    // Volume 100: curve 99 x 16368 = 1620432; each side's own voice at 1620432 x 100 / 10000
    // = 16204, the other (sample -4096) at 1620432 / 10000 = 162.
    const int16_t left[] = {1752, 3504, 4005, 4005, 4005};
    const int16_t right[] = {-1755, -3507, -4008, -4008, -4008};
    const std::vector<int16_t>& mix = system->mixBuffer();
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(mix[2 * f], left[f]) << f;
        EXPECT_EQ(mix[2 * f + 1], right[f]) << f;
    }
    EXPECT_EQ(game::soundManager().currentBgm(), 2);
}

TEST_F(SoundSystemTest, AVoicePlaysFromItsArchiveEntry) {
    installStarted();
    system->playVoice(1.0f, 0, false);
    ticks(1);
    // Voice level 100, volume 100 at pan 50 on a mono stream: both sides 16204.
    const int16_t side[] = {1770, 3540, 4046, 4046, 4046};
    const std::vector<int16_t>& mix = system->mixBuffer();
    for (int f = 0; f < 5; ++f) EXPECT_EQ(mix[2 * f], side[f]) << f;
    EXPECT_EQ(system->voiceState(), 4);
    // Never held, an unhold only resumes it: no new volume is asked for.
    system->pauseVoice(false);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->voiceHandle))).state, RequestSlot::Playing);
    ticks(3);  // 120 blocks: 3360 frames
    EXPECT_EQ(system->voiceState(), 0);
}

// --- Requests and slots ---------------------------------------------------

TEST_F(SoundSystemTest, ASynthesisedRowStartsOncePerTickAndRestartsInPlace) {
    installStarted();
    const uint32_t first = game::soundManager().playSe(1.0f, 1);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(game::soundManager().playSe(1.0f, 1), 0u);
    ticks(1);
    EXPECT_EQ(game::soundManager().playSe(1.0f, 1), first);  // row 2 is mode 2
    EXPECT_EQ(game::soundManager().findSe(1), first);
    EXPECT_EQ(game::soundManager().findSe(2), 0u) << "nothing of row 3 plays";
    // A 2D effect plays its row's own note.
    const uint32_t note = (soundRequestTable()[2].sound >> 8) & 0xFF;
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(first))).duration >> 8, note);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(first))).state, RequestSlot::StartPending) << "started again";
    // Row 7 lasts one unit (0.1 s): a duration byte of 1 restarts it too.
    const uint32_t shortest = game::soundManager().playSe(1.0f, 6);
    ticks(1);
    EXPECT_EQ(game::soundManager().playSe(1.0f, 6), shortest);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(shortest))).state, RequestSlot::StartPending);
}

TEST_F(SoundSystemTest, AStreamedRowInModeOneIsNotStartedTwice) {
    installStarted();
    const uint32_t handle = game::soundManager().playSe(1.0f, 0);  // row 1, archive entry 29
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(slotOf(handle), 10u);  // the first slot of 10..13
    EXPECT_EQ(handle & 0xFFFFF, 29u);
    ticks(1);
    EXPECT_EQ(game::soundManager().playSe(1.0f, 0), 0u);
    ticks(6);  // 560 frames: ended, the channel freed, then the slot
    EXPECT_NE(game::soundManager().playSe(1.0f, 0), 0u);
}

TEST_F(SoundSystemTest, AFullRangeOfEqualPriorityRefusesTheNext) {
    installStarted();
    for (int id = 1; id <= 8; ++id) EXPECT_NE(game::soundManager().playSe(1.0f, id), 0u) << id;
    EXPECT_EQ(game::soundManager().playSe(1.0f, 9), 0u);  // all eight hold priority 11
}

TEST_F(SoundSystemTest, ALowerPrioritySoundInAFullRangeIsReplaced) {
    installStarted();
    const uint32_t low = game::soundManager().playSe(1.0f, 245);  // row 246: priority 10
    ASSERT_NE(low, 0u);
    // Of two equally low sounds the first one found is the one replaced.
    const uint32_t secondLow = game::soundManager().playSe(1.0f, 255);  // row 256: priority 10
    ASSERT_NE(secondLow, 0u);
    for (int id = 1; id <= 6; ++id) game::soundManager().playSe(1.0f, id);
    const uint32_t ninth = game::soundManager().playSe(1.0f, 8);
    EXPECT_NE(ninth, 0u);
    EXPECT_EQ(slotOf(ninth), slotOf(low));
    EXPECT_EQ(system->request(20, low), 0u);
    EXPECT_EQ(system->request(20, secondLow), slotOf(secondLow) + 1);
}

// A request with a cancel group stops the sounds of that group with a higher priority
// in slots 0..6; slot 7 is beyond the scan.
TEST_F(SoundSystemTest, ACancelGroupStopsHigherPrioritySoundsUpToSlotSix) {
    installStarted();
    std::vector<uint32_t> grouped;
    for (uint32_t row = 2; row <= 8; ++row) grouped.push_back(system->request(7, row, 100, 50, 0, 5));
    for (std::size_t k = 0; k < grouped.size(); ++k) ASSERT_EQ(slotOf(grouped[k]), k + 1);
    EXPECT_NE(system->request(7, 246, 100, 50, 0, 5), 0u);  // priority 10
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(system->request(20, grouped[k]), 0u) << "slot " << k + 1;
    EXPECT_EQ(system->request(20, grouped[6]), 8u);
}

// A plain start (request 6) belongs to no group, so it cancels nothing.
TEST_F(SoundSystemTest, APlainStartCancelsNoGroup) {
    installStarted();
    const uint32_t grouped = system->request(7, 2, 100, 50, 0, 1);  // priority 11, group 1
    ASSERT_NE(grouped, 0u);
    EXPECT_NE(system->request(6, 246, 100, 50), 0u);  // priority 10
    EXPECT_EQ(system->request(20, grouped), slotOf(grouped) + 1);
}

// A synthesised effect keeps a volume above 2 and starts at 1 below it.
TEST_F(SoundSystemTest, AnEffectVolumeOfThreeIsKeptAndTwoBecomesOne) {
    installStarted();
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->request(6, 2, 3, 50)))).volume, 3);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->request(6, 3, 2, 50)))).volume, 1);
    // Above 127 it stays 127: bit 7 would ask for a quiet start.
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->request(6, 4, 200, 50)))).volume, 127);
    // A voice keeps 3 as well; below it, 2.
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->request(8, 186, 3, 50)))).volume, 3);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->request(8, 187, 2, 50)))).volume, 2);
}

// Streamed effects and voices share slots 10..13: a fifth of equal priority gets none.
TEST_F(SoundSystemTest, FourStreamedEffectsFillTheirSlots) {
    installStarted();
    for (uint32_t row : {1u, 18u, 21u, 26u}) EXPECT_NE(system->request(6, row, 100, 50), 0u) << row;
    EXPECT_EQ(system->request(6, 27, 100, 50), 0u);
}

// A new volume for a synthesised effect takes the effects level twice, and never less than 2.
TEST_F(SoundSystemTest, AnEffectVolumeChangeTakesTheLevelTwiceButStaysAtTwoOrMore) {
    installStarted();
    const uint32_t handle = system->request(6, 2, 100, 50);
    ticks(1);
    system->request(18, 100, 50, 100);  // effects at 50
    const SeChannel& channel = system->driver().ses[slotOf(handle) - 1];
    EXPECT_EQ(system->request(14, handle, 100, 4, 50, 1), 1u);
    EXPECT_EQ(channel.targetVolume, 25);  // 100 x 50 / 100 x 50 / 100
    system->request(14, handle, 4, 4, 50, 1);
    EXPECT_EQ(channel.targetVolume, 2);  // 4 x 50 / 100 = 2, then 1, raised to 2
}

// A slot keeps its handle while its channel plays. Row 2 lasts 10 units: its channel counts
// 241 driver steps, 8 a tick, and reports itself idle once 1 is left, at the 31st tick's status.
// Row 18's entry (34) holds nothing: its stream never becomes active, and the slot counts
// 4 ticks after the one that sent the start.
TEST_F(SoundSystemTest, ASlotIsHeldWhileItsChannelPlaysOrUntilItsCountdownEnds) {
    installStarted();
    const std::pair<uint32_t, int> rows[] = {{2, 30}, {18, 4}};
    for (const auto& [row, liveTicks] : rows) {
        const uint32_t handle = system->request(6, row, 100, 50);
        ASSERT_NE(handle, 0u) << row;
        ticks(liveTicks);
        EXPECT_EQ(system->request(20, handle), slotOf(handle) + 1) << row;
        ticks(1);
        EXPECT_EQ(system->request(20, handle), 0u) << row;
    }
}

TEST_F(SoundSystemTest, StoppingInvalidatesTheHandleAtOnce) {
    installStarted();
    const uint32_t handle = game::soundManager().playSe(1.0f, 1);
    ticks(1);
    EXPECT_EQ(system->request(20, handle), slotOf(handle) + 1);
    EXPECT_EQ(system->request(10, handle), 1u);
    EXPECT_EQ(system->request(20, handle), 0u);
    EXPECT_EQ(system->request(10, handle), 0u);
    // The channel is released (16 driver steps) and then the slot frees.
    ticks(4);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).handle, 0u);
}

TEST_F(SoundSystemTest, MusicReplacementFadesOutAndStartsTheNext) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    m.playBgm(0, 0, 1);
    ticks(2);
    const uint32_t a = system->slot(9).handle;
    m.playBgm(0, 10, 1);  // the same music: nothing happens
    EXPECT_EQ(system->slot(9).handle, a);
    m.playBgm(1, 10, 1);
    EXPECT_TRUE(system->slot(9).flags & RequestSlot::kFlagFadingToSilence);
    EXPECT_EQ(system->driver().streams[0].targetPan, 50) << "it fades out where it stands";
    int waited = 0;
    while (m.currentBgm() != 3 && waited < 100) {
        ticks(1);
        ++waited;
    }
    EXPECT_EQ(m.currentBgm(), 3);
    EXPECT_GT(waited, 5);  // 127 down to 0 by 2 every 11 driver steps
}

// A music asked for while the one before it waits to start replaces it before it plays.
TEST_F(SoundSystemTest, AMusicWaitingToStartIsReplacedByTheNext) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    m.playBgm(0, 0, 1);
    ticks(2);
    m.playBgm(1, 2, 1);  // code 3 waits for the first to fade out
    int waited = 0;
    while (system->slot(9).soundId != 3 && waited < 200) {
        ticks(1);
        ++waited;
    }
    ASSERT_EQ(system->slot(9).soundId, 3);
    ASSERT_EQ(system->slot(9).state, RequestSlot::StartPending);
    m.playBgm(2, 2, 1);  // code 4 arrives before code 3 has started
    ticks(1);
    EXPECT_EQ(system->slot(9).soundId, 4);
    ticks(2);
    EXPECT_EQ(system->slot(9).soundId, 4);
    EXPECT_EQ(system->slot(9).state, RequestSlot::Playing);
}

TEST_F(SoundSystemTest, MusicStatusQueries) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    EXPECT_EQ(m.currentBgm(), -1);
    EXPECT_EQ(m.bgmStatus(), 0);
    m.playBgm(5, 0, 1);  // archive entry 7 holds nothing: the request keeps its slot all the same
    EXPECT_EQ(m.currentBgm(), -1) << "no music stream started yet";
    ticks(4);
    EXPECT_EQ(m.currentBgm(), 7);
    EXPECT_EQ(m.bgmStatus(), 3);  // ticks in the playing state
    const uint32_t effect = m.playSe(1.0f, 1);
    m.stopBgm(0);
    EXPECT_EQ(m.currentBgmId, -1);
    EXPECT_NE(system->request(20, effect), 0u) << "only the music stops";
    ticks(4);  // the stopped request gives up its slot after its countdown
    EXPECT_EQ(m.currentBgm(), -1);
    EXPECT_EQ(m.voicePlaying(), 0);
    m.playVoice(1.0f, 0);  // not remembered: no voice counts as playing
    EXPECT_EQ(m.voicePlaying(), 0);
}

// Fading the music out: modes 1 and 2 over 20 periods, mode 0 over 16, other modes not at all.
TEST_F(SoundSystemTest, MusicFadesOutByMode) {
    installStarted();
    // A tenth of the music level still fades; a level of 0 stops it without a fade.
    const std::tuple<int32_t, int32_t, float> modes[] = {{0, 17, 1.0f}, {1, 21, 1.0f}, {2, 21, 1.0f},
                                                         {3, -1, 1.0f}, {0, 17, 0.1f}, {0, -1, 0.0f}};
    for (const auto& [mode, period, level] : modes) {
        system->bgmLevel = level;
        game::soundManager().playBgm(0, 0, 1);
        ticks(2);
        const int32_t before = system->driver().streams[0].volumePeriod;
        system->fadeOutBgm(mode);
        EXPECT_EQ(system->driver().streams[0].volumePeriod, period < 0 ? before : period) << mode;
        // The fading music no longer counts as the current one, so the next music starts without a fade-in.
        if (mode != 3) EXPECT_EQ(game::soundManager().currentBgm(), -1) << mode << " " << level;
        system->stopBgm(0);
        ticks(4);
    }
}

// At the end of its stream a music played once fades out to 0 over 17 driver steps a step
// of 2, centred, and ends; a looping music plays on.
TEST_F(SoundSystemTest, MusicPlayedOnceFadesOutAtItsEnd) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    for (const int loop : {0, 1}) {
        m.playBgm(0, 0, loop);
        ticks(4);  // 64 blocks a pass: the stream has wrapped within the second tick
        const StreamChannel& music = system->driver().streams[0];
        ASSERT_TRUE(music.endReached) << loop;
        if (loop == 0) {
            EXPECT_EQ(music.targetVolume, 0);
            EXPECT_EQ(music.volumePeriod, 17);
            EXPECT_EQ(music.targetPan, 50);
            EXPECT_EQ(music.panPeriod, 1);
            for (int i = 0; i < 200 && m.currentBgm() != -1; ++i) ticks(1);
            EXPECT_EQ(m.currentBgm(), -1);
        } else {
            EXPECT_EQ(music.volumePeriod, 0);
            EXPECT_EQ(music.volume, 100);
            EXPECT_EQ(m.currentBgm(), 2);
        }
    }
}

// Muting reaches the effects and the voice, never the music.
TEST_F(SoundSystemTest, MutingLeavesTheMusicAlone) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    m.playBgm(0, 0, 1);
    ticks(2);
    m.mute();
    ticks(2);
    EXPECT_EQ(system->driver().streams[0].volumePeriod, 0);
    EXPECT_EQ(system->driver().streams[0].volume, 100);
}

TEST_F(SoundSystemTest, OnlyThePreviousMusicFadesBackIn) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    auto playAndWait = [&](int id, int fade) {
        m.playBgm(id, fade, 1);
        for (int i = 0; i < 200 && m.currentBgm() != id + 2; ++i) ticks(1);
        ASSERT_EQ(m.currentBgm(), id + 2);
    };
    playAndWait(0, 0);
    playAndWait(1, 1);
    playAndWait(0, 1);  // A was heard just before B: it fades in from volume 1
    EXPECT_LT(system->driver().streams[0].volume, 20);
    for (int i = 0; i < 10 && system->driver().streams[0].volumePeriod == 0; ++i) ticks(1);
    EXPECT_EQ(system->driver().streams[0].targetVolume, 100);
    EXPECT_EQ(system->driver().streams[0].targetPan, 50);  // the fade-in centres the music
    playAndWait(2, 1);                                     // C was not: it starts at full volume
    EXPECT_EQ(system->driver().streams[0].volume, 100);
}

TEST_F(SoundSystemTest, EffectModesAboveFiveUseRowZero) {
    installStarted();
    EXPECT_EQ(system->driver().effect().mode, 5);
    system->request(19, 9, 0);
    EXPECT_EQ(system->driver().effect().mode, 0);
    EXPECT_FALSE(system->driver().effect().enabled);
}

TEST_F(SoundSystemTest, AVoicePreparedAtLevel123StartsOnItsVolume) {
    installStarted();
    EXPECT_EQ(system->playVoiceFull(0.8f, 0), 80);
    EXPECT_EQ(system->voiceHandle & 0xFFFFF, 186u);
    ticks(2);
    EXPECT_FALSE(system->driver().streams[1].keyed);
    EXPECT_TRUE(system->driver().streams[1].started);
    system->pauseVoice(false);
    ticks(1);
    EXPECT_TRUE(system->driver().streams[1].keyed);
    EXPECT_EQ(system->driver().streams[1].volume, 80);
    system->pauseVoice(true);
    ticks(1);
    EXPECT_EQ(system->driver().voices[20].pitch, 0);
    system->pauseVoice(false);
    ticks(1);
    EXPECT_EQ(system->driver().voices[20].pitch, 4096);
}

TEST_F(SoundSystemTest, StoppingAllEffectsForgetsTrackedSounds) {
    installStarted();
    const float far[3] = {0.0f, 0.0f, 3000.0f};
    const uint32_t tracked = system->playSe3D(101.0f, 1, far);
    ASSERT_NE(tracked, 0u);
    EXPECT_EQ(system->tracked[slotOf(tracked)].baseVolume, 1.0f);
    ticks(1);
    EXPECT_EQ(system->tracked[slotOf(tracked)].handle, tracked) << "re-attenuated, still tracked";
    // A handle no longer live moves nothing.
    const float near[3] = {0.0f, 0.0f, 10.0f};
    system->moveSe3D(tracked ^ 0x100u, near);
    EXPECT_EQ(system->tracked[slotOf(tracked)].position[2], 3000.0f);
    system->stopSe(tracked ^ 0x100u, 0);
    EXPECT_EQ(system->tracked[slotOf(tracked)].handle, tracked) << "nor stops";
    system->moveSe3D(tracked, near);
    EXPECT_EQ(system->tracked[slotOf(tracked)].position[2], 10.0f);
    ticks(1);  // 20 units away: 1 - 4 / 20000
    EXPECT_EQ(system->driver().ses[slotOf(tracked) - 1].targetVolume, 99);
    game::soundManager().playSe(1.0f, 0);
    system->stopSe(kHandleAll, 0);
    EXPECT_EQ(system->tracked[slotOf(tracked)].handle, 0u);
    EXPECT_EQ(system->request(20, tracked), 0u);
    ticks(20);
    for (int i = 0; i < SoundSystem::kSlots; ++i) EXPECT_EQ(system->slot(i).handle, 0u) << i;
    // A volume of exactly 100 is kept too, with a base volume of 0.
    const uint32_t silent = system->playSe3D(100.0f, 2, far);
    ASSERT_NE(silent, 0u);
    EXPECT_EQ(system->tracked[slotOf(silent)].handle, silent);
    EXPECT_EQ(system->tracked[slotOf(silent)].baseVolume, 0.0f);
}

TEST_F(SoundSystemTest, PositionalEffectsByDistanceAndArea) {
    installStarted();
    testing::internal::CaptureStderr();
    const float farAway[3] = {0.0f, 0.0f, 1490.0f};  // 1500 from the listener at z -10
    EXPECT_EQ(system->playSe3D(1.0f, 3, farAway), 0u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[se] 3d too far id 0x3 vol 1.00 att -0.125 area -1/-1 -> handle 0x00000000"), std::string::npos)
        << log;

    const float near[3] = {100.0f, 0.0f, -10.0f};
    system->areaLookupHook = [](const float*, int32_t& code) {
        code = 0x1002;
        return true;
    };
    system->listenerArea = 3;
    EXPECT_EQ(system->playSe3D(1.0f, 4, near), 0u);  // area 2, listener in 3
    system->listenerArea = -1;
    const float position[3] = {0.0f, 0.0f, -10.0f};
    const float right[3] = {2.0f, 0.0f, 0.0f};
    system->setListener(position, right);
    const uint32_t handle = system->playSe3D(1.0f, 5, near);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).soundId, 6u) << "row id + 1";
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).pan, 100);  // straight along the right axis
    const float left[3] = {-100.0f, 0.0f, -10.0f};
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->playSe3D(1.0f, 6, left)))).pan, 0);
    // 20 right, 10 up and 20 ahead: the height counts in the length alone, so the sound
    // lies two thirds along the right axis: pan (2/3 + 1) x 50.
    const float aside[3] = {20.0f, 10.0f, 10.0f};
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->playSe3D(1.0f, 7, aside)))).pan, 83);
    // The attenuation scales the volume, (0.5 - 100 / 20000) x 0.5 x 100, and counts up to 1
    // at most: 1.25 plays at 125.
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->playSe3D(0.5f, 8, near)))).volume, 24);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->playSe3D(1.25f, 9, near)))).volume, 125);
    // Re-attenuation keeps a volume of 3: base 0.25 at d^2 = 2200 gives 0.14 x 0.25 x 100 = 3.5.
    const uint32_t synth = game::soundManager().playSe(1.0f, 1);
    ticks(1);
    const float at[3] = {469.0415f, 0.0f, -10.0f};
    system->update3D(0.25f, synth, at);
    EXPECT_EQ(system->driver().ses[slotOf(synth) - 1].targetVolume, 3);
    system->update3D(0.1f, synth, position);  // 0.1 x 0.1 x 100 = 1, raised to 2
    EXPECT_EQ(system->driver().ses[slotOf(synth) - 1].targetVolume, 2);
    const float thousand[3] = {1000.0f, 0.0f, -10.0f};  // d^2 = 10000: 1 - 0.5
    system->update3D(1.0f, synth, thousand);
    EXPECT_EQ(system->driver().ses[slotOf(synth) - 1].targetVolume, 50);
    EXPECT_EQ(system->driver().ses[slotOf(synth) - 1].volumePeriod, 1) << "at once";
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(synth))).pan, 50) << "at its own pan";
    // Stopping one effect: with a fade it fades to silence, without it the handle dies at once.
    system->stopSe(synth, 10);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(synth))).fadeInPeriod, 10);
    system->stopSe(synth, 0);
    EXPECT_EQ(system->request(20, synth), 0u);
}

// A positional effect starts while x - d^2 / 20000 >= 0.05, d in tenths of units:
// volume 1 reaches 1378 units from the listener (d^2 = 18988.8) and not 1379
// (19016.4); volume 2 reaches 1974 units (38967.8) and not 1975 (39006.3); at the
// listener volume 0.05 is just enough. The area hook's code counts only when its
// bits 12 to 15 are 1: its low 4 bits are the area, which must be the listener's
// unless either is -1.
TEST_F(SoundSystemTest, PositionalEffectsByTheAttenuationLimitAndTheAreaCode) {
    struct Case {
        const char* name;
        float volume;
        float distance;  // along z from the listener at (0, 0, -10)
        bool hook;
        int32_t code;
        int32_t listenerArea;
        bool starts;
    };
    // clang-format off
    const Case cases[] = {
        {"volume 1 at 1378",                    1.0f, 1378.0f, false, 0,      -1, true},
        {"volume 1 at 1379",                    1.0f, 1379.0f, false, 0,      -1, false},
        {"volume 2 at 1974",                    2.0f, 1974.0f, false, 0,      -1, true},
        {"volume 2 at 1975",                    2.0f, 1975.0f, false, 0,      -1, false},
        {"volume 0.05 at the listener",         0.05f, 0.0f,   false, 0,      -1, true},
        {"volume 0.0499 at the listener",       0.0499f, 0.0f, false, 0,      -1, false},
        {"area 2 beside listener area 2",       1.0f, 100.0f,  true,  0x1002, 2,  true},
        {"area 2 beside listener area 3",       1.0f, 100.0f,  true,  0x1002, 3,  false},
        {"area 2 without a listener area",      1.0f, 100.0f,  true,  0x1002, -1, true},
        {"code 0x1012: its low 4 bits, area 2", 1.0f, 100.0f,  true,  0x1012, 2,  true},
        {"code 0x2002 names no area",           1.0f, 100.0f,  true,  0x2002, 3,  true},
        {"code 0x0002 names no area",           1.0f, 100.0f,  true,  0x0002, 3,  true},
        {"a hook that finds nothing",           1.0f, 100.0f,  true,  -2,     3,  true},
    };
    // clang-format on
    installStarted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system->stopSe(kHandleAll, 0);
        ticks(1);
        system->areaLookupHook = nullptr;
        if (c.hook) {
            system->areaLookupHook = [code = c.code](const float*, int32_t& out) {
                out = code;
                return code != -2;
            };
        }
        system->listenerArea = c.listenerArea;
        const float at[3] = {0.0f, 0.0f, -10.0f + c.distance};
        EXPECT_EQ(system->playSe3D(c.volume, 3, at) != 0u, c.starts);
    }
}

TEST_F(SoundSystemTest, MutedEffectsStartQuietAndASecondMuteChangesNothing) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    m.mute();
    // Until the tick the gain now is still the 1.0 the start gave it.
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(m.playSe(0.5f, 6)))).volume, 50);
    system->playVoice(0.5f, 1, false);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->voiceHandle))).volume, 50);
    ticks(1);  // the gain now follows the target once
    const uint32_t handle = m.playSe(1.0f, 1);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).volume, 4);
    system->playVoice(1.0f, 0, false);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(system->voiceHandle))).volume, 4);
    // A positional effect at gain 0.0 starts at volume 2 (kept as 1 by its slot) in the centre.
    const float onTheRight[3] = {0.0f, 0.0f, 90.0f};
    const RequestSlot& positional = system->slot(static_cast<int>(slotOf(system->playSe3D(1.0f, 4, onTheRight))));
    EXPECT_EQ(positional.volume, 1);
    EXPECT_EQ(positional.pan, 50);
    EXPECT_EQ(positional.duration >> 8, (soundRequestTable()[5].sound >> 8) & 0xFF) << "the row's own note";
    // Unmuted, a positional effect plays at its own volume although the gain now stays 0.0.
    system->unmuteSeAndVoice();
    const RequestSlot& unmuted = system->slot(static_cast<int>(slotOf(system->playSe3D(1.0f, 5, onTheRight))));
    EXPECT_EQ(unmuted.volume, 99);
    EXPECT_EQ(unmuted.pan, 100);
    system->muteSeAndVoice();
    ticks(1);
    const int32_t volume = system->driver().ses[0].volume;
    m.mute();
    ticks(2);
    EXPECT_EQ(system->driver().ses[0].volume, volume);
    // Unmuted and muted again: the mute brings every running effect to volume 2.
    const uint32_t running = m.playSe(1.0f, 2);
    ticks(1);
    system->muteGainNow = 1.0f;
    ticks(1);
    EXPECT_EQ(system->driver().ses[slotOf(running) - 1].targetVolume, 2);
}

TEST_F(SoundSystemTest, StopAllFadesEffectsAndStopsTheVoice) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    m.playBgm(0, 0, 1);
    const uint32_t effect = m.playSe(1.0f, 1);
    system->playVoice(1.0f, 0, false);
    ticks(1);
    m.stopAll();
    EXPECT_EQ(system->voiceHandle, 0u);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(effect))).fadeInPeriod, 2);  // the fade went to the driver
    EXPECT_EQ(system->driver().ses[slotOf(effect) - 1].targetPan, 50) << "it fades out where it stands";
    EXPECT_EQ(system->driver().ses[slotOf(effect) - 1].panPeriod, 1) << "at the pan speed 0 of its start";
    EXPECT_NE(m.currentBgm(), -1);
    // The handle for every voice: with a fade they fade out, without one they stop now.
    system->playVoice(0.8f, 0, false);
    const uint32_t voice = system->voiceHandle;
    ASSERT_NE(voice, 0u);
    system->stopVoiceHandle(kHandleAll, 10);
    EXPECT_TRUE(system->slot(static_cast<int>(slotOf(voice))).flags & RequestSlot::kFlagFadingToSilence);
    system->voiceHandle = kHandleAll;
    system->stopVoice();
    EXPECT_EQ(system->request(20, voice), 0u);
    EXPECT_EQ(system->voiceHandle, 0u);
}

TEST_F(SoundSystemTest, LevelsAboveOneChangeNothingAndTheManagerMirrorsTheSystem) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    m.setBgmLevel(1.5f);
    m.setSeLevel(1.5f);
    m.setVoiceLevel(1.5f);
    EXPECT_EQ(m.bgmLevel, 0.6f);
    EXPECT_EQ(m.seLevel, 0.9f);
    EXPECT_EQ(m.voiceLevel, 0.7f);
    m.setSeLevel(0.5f);
    EXPECT_EQ(m.seLevel, 0.5f);
    EXPECT_EQ(system->seLevel, 0.5f);
    // The effect level now scales a new effect: 100 x 50 / 100.
    const uint32_t handle = m.playSe(1.0f, 1);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).volume, 50);
    m.playBgm(0, 0, 1);
    EXPECT_EQ(m.currentBgmId, 0);
    // A new music level reaches the playing music at the next tick; 1.0 is taken, above it nothing.
    ticks(2);
    m.setBgmLevel(0.5f);
    ticks(1);
    EXPECT_EQ(system->driver().streams[0].targetVolume, 50);
    EXPECT_EQ(system->driver().streams[0].volumePeriod, 5) << "the level fade a new music starts with";
    m.setBgmLevel(1.05f);
    EXPECT_EQ(m.bgmLevel, 0.5f);
    m.setBgmLevel(1.0f);
    EXPECT_EQ(m.bgmLevel, 1.0f);
    ticks(1);
    m.fadeBgmLevel(0.0f, 4);  // silence still sends volume 2
    ticks(1);
    EXPECT_EQ(system->driver().streams[0].targetVolume, 2);
    m.playBgm(-1, 30, 1);
    EXPECT_EQ(m.currentBgmId, -1);
}

// The manager's voice plays row id + 186 at the whole volume, pan 50, and is not remembered.
// A new voice level re-sends the remembered voice's volume (at least 2) over 4 periods at its
// own pan; a level above 1.0 changes nothing, 1.0 itself is taken.
TEST_F(SoundSystemTest, TheManagersVoiceAndTheVoiceLevel) {
    installStarted();
    game::SoundManager& m = game::soundManager();
    EXPECT_EQ(m.effectDepth, 0);
    // A depth goes to the system clamped and is kept here too.
    m.setEffectDepth(20000);
    EXPECT_EQ(m.effectDepth, 0x4000);
    EXPECT_EQ(system->driver().effect().depth, 0x4000);
    m.playVoice(0.8f, 0);
    EXPECT_EQ(system->voiceHandle, 0u);
    int voice = -1;
    for (int i = 0; i < SoundSystem::kSlots; ++i)
        if (system->slot(i).handle != 0 && system->slot(i).soundId == 186) voice = i;
    ASSERT_GE(voice, 0);
    EXPECT_EQ(system->slot(voice).pan, 50);
    ticks(2);
    EXPECT_EQ(system->slot(voice).volume, 80);
    const uint32_t managerVoice = system->slot(voice).handle;
    system->stopVoiceHandle(managerVoice, 10);
    EXPECT_TRUE(system->slot(voice).flags & RequestSlot::kFlagFadingToSilence) << "it fades to silence";
    EXPECT_EQ(system->driver().streams[system->slot(voice).channel].targetPan, 50) << "at its own pan";
    ticks(2);
    system->playVoice(0.3f, 1, false);
    ticks(2);
    const StreamChannel& channel =
        system->driver().streams[system->slot(static_cast<int>(slotOf(system->voiceHandle))).channel];
    const int32_t target = channel.targetVolume;
    system->voiceVolume = 0.01f;
    m.setVoiceLevel(1.05f);
    EXPECT_EQ(channel.targetVolume, target);
    m.setVoiceLevel(1.0f);
    EXPECT_EQ(m.voiceLevel, 1.0f);
    EXPECT_EQ(channel.targetVolume, 2);
    EXPECT_EQ(channel.volumePeriod, 5);
    EXPECT_EQ(channel.targetPan, 50);
    system->voiceVolume = 1.5f;
    m.setVoiceLevel(0.5f);
    EXPECT_EQ(channel.targetVolume, 63);  // 127 at half the level
    m.mute();
    m.setVoiceLevel(0.8f);
    system->setVoiceVolume(0.9f);
    EXPECT_EQ(channel.targetVolume, 63) << "a muted voice keeps its volume";
    system->unmuteSeAndVoice();
    system->setVoiceVolume(0.5f);
    EXPECT_EQ(channel.targetVolume, 40);  // 50 at a level of 0.8
    EXPECT_EQ(channel.targetPan, 50);
    EXPECT_EQ(channel.volumePeriod, 5);
    m.setSeLevel(0.5f);
    m.setSeLevel(1.05f);
    EXPECT_EQ(m.seLevel, 0.5f);
    m.setSeLevel(1.0f);
    EXPECT_EQ(m.seLevel, 1.0f);
    m.setMuteBypass(1);
    EXPECT_TRUE(system->muteBypass);
    m.setMuteBypass(0);
    EXPECT_FALSE(system->muteBypass);
}

TEST_F(SoundSystemTest, DriverCommandsAndTheHaltedDriver) {
    installStarted();
    system->iopCommand(0x30, 0x10000000);
    EXPECT_EQ(system->driver().masterLeft, 0);
    EXPECT_EQ(system->driver().masterRight, 0x1000);
    // Two synthesised rows started in one tick each reach the channel their slot names.
    const uint32_t second = system->request(6, 2, 100, 50);
    const uint32_t seventh = system->request(6, 7, 100, 50);
    ticks(1);
    EXPECT_EQ(system->driver().ses[slotOf(second) - 1].owner, static_cast<int32_t>(second));
    EXPECT_EQ(system->driver().ses[slotOf(seventh) - 1].owner, static_cast<int32_t>(seventh));
    EXPECT_NE(slotOf(second), slotOf(seventh));
    // The boot gives each stream channel its own first voice; the stereo music takes 18 and 19.
    const int32_t firstVoices[IopSound::kStreamChannels] = {18, 20, 21, 22, 23};
    for (std::size_t i = 0; i < IopSound::kStreamChannels; ++i)
        EXPECT_EQ(system->driver().streams[i].firstVoice, firstVoices[i]) << i;
    const int32_t voice = system->driver().streams[0].firstVoice;
    system->iopCommand(0x985, 3);
    EXPECT_EQ(system->driver().streams[0].firstVoice, voice);
    game::soundManager().playBgm(0, 0, 1);
    ticks(2);
    ASSERT_NE(system->driver().streams[0].active, 0);
    system->request(22);
    ticks(1);
    EXPECT_TRUE(system->statusWords()[2] & 1);
    EXPECT_EQ(game::soundManager().playSe(1.0f, 0), 0u);  // streamed effects and voices wait
    system->playVoice(1.0f, 0, false);
    EXPECT_EQ(system->voiceHandle, 0u);
    system->request(21);
    EXPECT_EQ(system->driver().streams[0].active, 0) << "every channel is reset, the music's too";
    ticks(1);
    EXPECT_FALSE(system->statusWords()[2] & 1);
    EXPECT_NE(game::soundManager().playSe(1.0f, 0), 0u);
    // The warm boot keeps the sound set: a synthesised row still plays in an effect slot.
    const uint32_t synthesised = system->request(6, 3, 100, 50);
    EXPECT_NE(synthesised, 0u);
    EXPECT_LE(slotOf(synthesised), 8u);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(synthesised))).soundId, 3);
    // The warm boot forgot any music: the next one starts at once.
    game::soundManager().playBgm(0, 0, 1);
    ticks(2);
    EXPECT_EQ(game::soundManager().currentBgm(), 2);
}

TEST_F(SoundSystemTest, ReloadingTheArchiveKeepsTheMusicPlaying) {
    installStarted();
    game::soundManager().playBgm(0, 0, 1);
    const uint32_t effect = game::soundManager().playSe(1.0f, 1);
    system->playVoice(1.0f, 0, false);
    const uint32_t voice = system->voiceHandle;
    ticks(2);
    writeArchive(fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample(2)));
    system->bank().body.clear();
    testing::internal::CaptureStderr();
    audioReloadArchive();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[audio] sound archive " + archivePath().string() + "\n");
    EXPECT_EQ(system->request(20, effect), 0u) << "the effects stop at once";
    const uint32_t voiceFlags = system->slot(static_cast<int>(slotOf(voice))).flags;
    EXPECT_TRUE(voiceFlags & RequestSlot::kFlagStopping) << "the voice stops now";
    EXPECT_FALSE(voiceFlags & RequestSlot::kFlagFadingToSilence) << "without a fade";
    EXPECT_FALSE(system->bank().body.empty()) << "the body of entry 0 is read again";
    ticks(2);
    EXPECT_EQ(game::soundManager().currentBgm(), 2);
    EXPECT_NE(system->mixBuffer()[0], 0);
}

// The empty set "NONE" maps no row: a synthesised row falls back to row 1, a streamed one.
TEST_F(SoundSystemTest, WithTheEmptySoundSetASynthesisedRowPlaysRowOne) {
    installStarted();
    testing::internal::CaptureStderr();
    system->request(16, 0);
    testing::internal::GetCapturedStderr();
    const uint32_t handle = system->request(6, 2, 100, 50);
    EXPECT_GE(slotOf(handle), 10u);
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).soundId, 1u);
}

TEST_F(SoundSystemTest, RowZeroAndUnknownOutputModesStartNothing) {
    installStarted();
    EXPECT_EQ(system->request(6, 0, 100, 50), 0u);
    EXPECT_EQ(game::soundManager().playSe(1.0f, -1), 0u);
    game::soundManager().setOutputMode(5);
    for (int i = 0; i < SoundSystem::kSlots; ++i) EXPECT_EQ(system->slot(i).handle, 0u) << i;
    game::soundManager().setOutputMode(1);
    EXPECT_FALSE(system->driver().stereoOutput);
    game::soundManager().setOutputMode(0);
    EXPECT_TRUE(system->driver().stereoOutput);
}

TEST_F(SoundSystemTest, AVoiceRowOf0x10000OrMoreIsRefusedWithOneLine) {
    installStarted();
    testing::internal::CaptureStderr();
    EXPECT_EQ(system->request(8, 0x10000 + 29, 100, 50), 0u);
    ticks(1);
    const uint32_t effect = system->request(6, 12, 100, 50);  // a streamed row on the next channel
    ASSERT_NE(effect, 0u);
    ticks(40);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "[audio] voice row 65565 refused: rows end at 65535\n";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_EQ(system->slot(static_cast<int>(slotOf(effect))).handle, 0u) << "the effect played and ended";
}

TEST(SoundVolumes, FloatToWholeConversionsSaturate) {
    EXPECT_EQ(soundWholeVolume(1.0), 100);
    EXPECT_EQ(soundWholeVolume(0.999), 99);
    EXPECT_EQ(soundWholeVolume(1e10), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(soundWholeVolume(-1e10), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(soundWholeVolume(std::nan("")), 0);
    EXPECT_EQ(soundSaturatingTrunc(-2.7), -2);
}

TEST_F(SoundSystemTest, AHugeEffectVolumeNeverSetsTheQuietStartBit) {
    installStarted();
    for (float volume : {1e10f, 3.3f, std::nanf("")}) {
        const uint32_t handle = game::soundManager().playSe(volume, 0);  // streamed row 1
        ASSERT_NE(handle, 0u) << volume;
        EXPECT_EQ(system->slot(static_cast<int>(slotOf(handle))).volume & 0x80, 0) << volume;
        system->request(10, handle);
        ticks(6);
    }
}

}  // namespace
}  // namespace zimbrel::audio
