#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/iop_sound.h"
#include "fixtures/sound_archive_writer.h"
#include "test_support.h"

namespace zimbrel::audio {
namespace {

uint32_t pack(int left, int right) { return static_cast<uint32_t>(left) << 16 | static_cast<uint32_t>(right); }

TEST(StreamPanLaw, MonoAndStereoSources) {
    EXPECT_EQ(streamPanLaw(100, 50, false, true).first, pack(16204, 16204));
    EXPECT_EQ(streamPanLaw(100, 0, false, true).first, pack(16204, 324));
    EXPECT_EQ(streamPanLaw(100, 100, false, true).first, pack(324, 16204));
    EXPECT_EQ(streamPanLaw(4, 50, false, true).first, 0u);
    EXPECT_EQ(streamPanLaw(127, 50, false, true).first, streamPanLaw(100, 50, false, true).first);
    const StreamGains stereo = streamPanLaw(100, 0, true, true);
    EXPECT_EQ(stereo.first, pack(16204, 162));
    EXPECT_EQ(stereo.second, pack(162, 16204));
    const StreamGains mono = streamPanLaw(100, 0, true, false);
    EXPECT_EQ(mono.first, pack(8102, 8102));
    EXPECT_EQ(mono.second, pack(8102, 8102));
    // Every volume through the volume curve, centred: each side c x base / 100 with
    // base = volume x 0x3FF0 / 100.
    const int64_t curve[101] = {0,  0,  0,  0,  0,  10, 20, 30, 40, 50, 60, 67, 67, 67, 67, 67, 68, 68, 68, 68, 68,
                                69, 69, 69, 69, 69, 70, 70, 70, 70, 70, 71, 71, 71, 71, 71, 72, 72, 72, 72, 72, 73,
                                73, 73, 73, 73, 74, 74, 74, 74, 74, 75, 75, 75, 75, 76, 76, 76, 76, 77, 77, 77, 77,
                                78, 78, 78, 78, 79, 79, 79, 79, 80, 80, 80, 81, 81, 81, 82, 82, 82, 83, 83, 84, 84,
                                85, 85, 86, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
    for (int v = 0; v <= 100; ++v) {
        const int side = static_cast<int>(curve[v] * (v * 0x3FF0 / 100) / 100);
        EXPECT_EQ(streamPanLaw(v, 50, false, true).first, pack(side, side)) << "volume " << v;
    }
}

// The driver bound to the sound system's fixture archive, with its bank loaded.
struct DriverRig : testing::Test {
    test::TempDir dir;
    SoundArchive archive;
    SoundBank bank;
    IopSound driver;
    void SetUp() override {
        test::writeFile(dir / "ZMBSOUND.SFS", fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample()));
        ASSERT_TRUE(archive.open(dir / "ZMBSOUND.SFS")) << archive.error();
        std::string error;
        ASSERT_TRUE(bank.parse(archive.readEntry(1, UINT64_MAX), error)) << error;
        bank.body = archive.readEntry(0, UINT64_MAX);
        driver.bind(&archive, &bank);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) driver.tick();
    }
    void mixSteps(int n) {
        std::vector<int16_t> out(400);
        for (int i = 0; i < n; ++i) {
            driver.tick();
            driver.mix(out.data(), 200);
        }
    }
    // Steps on row by row, checking a channel's volume and pan after each row's steps.
    struct FadeRow {
        int steps;
        int32_t volume;
        int32_t pan;
    };
    void expectFade(const int32_t& volume, const int32_t& pan, std::initializer_list<FadeRow> rows) {
        int at = 0;
        for (const FadeRow& r : rows) {
            steps(r.steps);
            at += r.steps;
            EXPECT_EQ(volume, r.volume) << "after " << at << " steps";
            EXPECT_EQ(pan, r.pan) << "after " << at << " steps";
        }
    }
    // Binds a bank of one note: one sample in one set, one program of one split.
    SoundBank custom;
    void bindOneNoteBank(const fixtures::BankSample& sample, const fixtures::BankProgram& program) {
        fixtures::SoundBankDesc desc;
        desc.vags = {{0, 48000}};
        desc.bodySize = 64;
        desc.samples = {sample};
        desc.sets = {fixtures::BankSet{true, {0}}};
        desc.programs = {program};
        const std::string header = fixtures::writeSoundBankHeader(desc);
        std::string error;
        ASSERT_TRUE(custom.parse(std::vector<uint8_t>(header.begin(), header.end()), error)) << error;
        custom.body.assign(64, 0);
        driver.bind(&archive, &custom);
    }
    bool seBusy(int k) { return (driver.status()[0] >> (k + 2)) & 1; }
    bool streamActive(int ch) { return (driver.status()[0] >> (ch + 24)) & 1; }
};

using SeChannels = DriverRig;

TEST_F(SeChannels, DurationCountsDownAndCutsWithoutRelease) {
    driver.startSe(0, 0, 10u | 60u << 8 | 100u << 16, 0x1234, 50);
    EXPECT_EQ(driver.ses[0].countdown, 241);
    EXPECT_EQ(driver.voices[0].state, EnvelopeState::Attack);
    EXPECT_TRUE(seBusy(0));
    steps(240);
    EXPECT_EQ(driver.ses[0].countdown, 1);
    EXPECT_FALSE(seBusy(0));
    EXPECT_NE(driver.voices[0].source, nullptr);
    steps(1);
    EXPECT_EQ(driver.ses[0].countdown, 0);
    EXPECT_EQ(driver.voices[0].source, nullptr);
}

TEST_F(SeChannels, ZeroDurationRunsUntilStopped) {
    driver.startSe(1, 0, 0u | 60u << 8 | 60u << 16, 1, 50);
    steps(5000);
    EXPECT_TRUE(seBusy(1));
    driver.stopSe(1);
    EXPECT_EQ(driver.ses[1].countdown, 16);
    EXPECT_EQ(driver.voices[1].state, EnvelopeState::Release);
    steps(15);
    EXPECT_FALSE(seBusy(1));
    steps(1);
    EXPECT_EQ(driver.voices[1].source, nullptr);
}

TEST_F(SeChannels, AQuietSoundIsCutAtTheNextStep) {
    driver.startSe(2, 0, 0u | 60u << 8 | 4u << 16, 1, 50);
    steps(10);
    driver.stopSe(2);
    EXPECT_EQ(driver.ses[2].countdown, 1);
    steps(1);
    EXPECT_EQ(driver.ses[2].countdown, 0);
    driver.startSe(3, 0, 0u | 60u << 8 | 5u << 16, 1, 50);
    driver.stopSe(3);
    EXPECT_EQ(driver.ses[3].countdown, 16) << "volume 5 is released";
}

// A start quieter than 5 fades to its own volume (up by one, back two steps later)
// and pans toward 50 by 2 a step; a start at 5 sets up no fade.
TEST_F(SeChannels, AQuietStartSettlesOnItsVolumeAndPansTowardTheCentre) {
    driver.startSe(4, 0, 0u | 60u << 8 | 4u << 16, 1, 0);
    driver.startSe(5, 0, 0u | 60u << 8 | 5u << 16, 1, 0);
    EXPECT_EQ(driver.ses[4].volume, 5);
    EXPECT_EQ(driver.ses[5].volume, 5);
    expectFade(driver.ses[4].volume, driver.ses[4].pan, {{1, 5, 2}, {1, 4, 4}, {30, 4, 50}});
    EXPECT_EQ(driver.ses[5].volume, 5);
    EXPECT_EQ(driver.ses[5].pan, 0);
}

TEST_F(SeChannels, PanCurveAndGains) {
    driver.startSe(0, 0, 0u | 60u << 8 | 127u << 16, 1, 50);
    EXPECT_EQ(driver.ses[0].pan, 64);
    EXPECT_EQ(driver.voices[0].leftGain, static_cast<int32_t>(63 * 0.015625 * 16383));
    EXPECT_EQ(driver.voices[0].rightGain, 16383);
    driver.startSe(1, 0, 0u | 60u << 8 | 127u << 16, 1, 0);
    EXPECT_EQ(driver.voices[1].leftGain, 16383);
    EXPECT_EQ(driver.voices[1].rightGain, 0);
    // A volume of 2 or less starts at 0: silent.
    driver.startSe(3, 0, 0u | 60u << 8 | 2u << 16, 1, 50);
    EXPECT_EQ(driver.voices[3].leftGain, 0);
    EXPECT_EQ(driver.voices[3].rightGain, 0);
    // A program the bank does not have: nothing plays, the channel still counts down.
    driver.startSe(2, 9, 5u | 60u << 8 | 127u << 16, 1, 50);
    EXPECT_EQ(driver.voices[2].source, nullptr);
    EXPECT_TRUE(seBusy(2));
}

// The caller's pan 0..99 on the channel's 0..126 scale, as the curve gives it; above 99 as 99.
TEST_F(SeChannels, EveryCallerPanFollowsTheCurve) {
    const int32_t curve[100] = {0,   1,   2,   3,   4,   5,   6,   7,   7,   8,   8,   9,   9,   10,  10,  11,  12,
                                13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  28,  30,  32,
                                34,  36,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  62,  64,  64,
                                66,  68,  70,  72,  74,  76,  78,  80,  82,  84,  86,  88,  90,  92,  94,  96,  98,
                                100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                                117, 118, 118, 119, 119, 120, 120, 121, 121, 122, 122, 123, 124, 125, 126};
    for (int pan = 0; pan < 100; ++pan) {
        driver.startSe(3, 9, 5u | 60u << 8 | 100u << 16, 1, pan);
        EXPECT_EQ(driver.ses[3].pan, curve[pan]) << "pan " << pan;
    }
    driver.startSe(3, 9, 5u | 60u << 8 | 100u << 16, 1, 140);
    EXPECT_EQ(driver.ses[3].pan, 126);
}

TEST_F(SeChannels, FadesAfterAStopAreIgnoredAndAFadeToTheSameVolumeReapplies) {
    driver.startSe(0, 0, 0u | 60u << 8 | 100u << 16, 1, 50);
    driver.voices[0].leftGain = 0;
    driver.fadeSe(0, 100, 0, 64, 0);
    EXPECT_EQ(driver.ses[0].volume, 101);
    steps(1);
    EXPECT_EQ(driver.voices[0].leftGain, 0);
    steps(1);
    EXPECT_EQ(driver.ses[0].volume, 100);
    EXPECT_GT(driver.voices[0].leftGain, 0);
    driver.stopSe(0);
    driver.fadeSe(0, 10, 0, 64, 0);
    EXPECT_EQ(driver.ses[0].targetVolume, 100);
    // A fade on a channel with no fade running moves at the next step.
    driver.startSe(6, 0, 0u | 60u << 8 | 100u << 16, 1, 50);
    driver.fadeSe(6, 90, 0, 64, 0);
    steps(1);
    EXPECT_EQ(driver.ses[6].volume, 98);
    // At full volume the step up to 128 gives no louder gains while the pan moves.
    driver.startSe(7, 0, 0u | 60u << 8 | 127u << 16, 1, 50);
    driver.fadeSe(7, 127, 0, 60, 0);
    steps(1);
    EXPECT_EQ(driver.ses[7].volume, 128);
    EXPECT_EQ(driver.ses[7].pan, 62);
    EXPECT_EQ(driver.voices[7].leftGain, 16383);
    EXPECT_EQ(driver.voices[7].rightGain, static_cast<int32_t>(62 * 0.015625 * 16383));
}

TEST_F(SeChannels, NotePitchFollowsTheBank) {
    driver.startSe(0, 0, 0u | 72u << 8 | 100u << 16, 1, 50);
    EXPECT_EQ(driver.voices[0].pitch, 8192);  // an octave above the sample's centre note 60
    // Coarse parts of program (+2) and split (-1) add up to a semitone; the fine parts of
    // program (+10), split (+20) and sample (-5) to 25/128 of one:
    // floor(2^((1 + 25 / 128) / 12) x 4096) = 4388.
    bindOneNoteBank(fixtures::BankSample{true, 0, 60, -5},
                    fixtures::BankProgram{true, 127, 2, 10, {fixtures::BankSplit{0, 0, 127, 127, -1, 20}}});
    driver.startSe(0, 0, 0u | 60u << 8 | 100u << 16, 1, 50);
    EXPECT_EQ(driver.voices[0].pitch, 4388);
}

// The gain takes the channel's volume and the note's program, split and sample volumes,
// each out of 127: 64 x 0.015625 x (127 x 100 x 90 x 80 / 127^4) x 16383 on the left at pan 0.
TEST_F(SeChannels, GainsTakeTheProgramSplitAndSampleVolumes) {
    bindOneNoteBank(fixtures::BankSample{true, 0, 60, 0, 80},
                    fixtures::BankProgram{true, 100, 0, 0, {fixtures::BankSplit{0, 0, 127, 90, 0, 0}}});
    driver.startSe(0, 0, 0u | 60u << 8 | 127u << 16, 1, 0);
    EXPECT_EQ(driver.voices[0].leftGain, 5758);
    EXPECT_EQ(driver.voices[0].rightGain, 0);
}

using StreamChannels = DriverRig;

TEST_F(StreamChannels, APreparedVoiceWaitsForItsVolume) {
    driver.startStream(1, 186, IopSound::kPrepareVolume, 50);
    const IopStatus s = driver.status();
    EXPECT_TRUE(s[0] >> 25 & 1);
    EXPECT_TRUE(s[2] >> 25 & 1);
    EXPECT_FALSE(s[1] >> 25 & 1);
    EXPECT_EQ(driver.voices[20].state, EnvelopeState::Off);
    driver.setStreamVolume(1, 100);
    EXPECT_TRUE(driver.status()[1] >> 25 & 1);
    EXPECT_EQ(driver.voices[20].state, EnvelopeState::Attack);
    EXPECT_EQ(driver.voices[20].leftGain, 16204);
    // Once keyed, a volume command only changes the gains: the voice plays on.
    mixSteps(1);
    driver.setStreamVolume(1, 50);
    EXPECT_EQ(driver.voices[20].state, EnvelopeState::Sustain);
    EXPECT_EQ(driver.voices[20].leftGain, 6056);  // curve 74 x (50 x 0x3FF0 / 100) / 100
}

TEST_F(StreamChannels, AFadeToZeroKeysOffAndFreesTheChannel) {
    driver.startStream(0, 2 | 0x10000, 100, 50);
    mixSteps(2);
    driver.fadeStream(0, 0, 0, 50, 0);
    int stepsToSilence = 0;
    while (driver.streams[0].volume > 0 && stepsToSilence < 100) {
        mixSteps(1);
        ++stepsToSilence;
    }
    EXPECT_EQ(stepsToSilence, 50);  // 2 per driver step
    EXPECT_TRUE(driver.streams[0].done);
    EXPECT_FALSE(driver.voices[18].keyedOn);  // released (4 frames) within the step's mix
    EXPECT_FALSE(driver.voices[19].keyedOn);
    EXPECT_TRUE(streamActive(0));
    mixSteps(2);
    EXPECT_FALSE(streamActive(0));
}

// A fade-in: the volume climbs 2 every second step (period argument 1) and lands on
// its target; the pan, period 1, moves 2 every step and lands on its target too.
TEST_F(StreamChannels, AFadeInClimbsTwoPerPeriodAndLandsOnItsTarget) {
    driver.startStream(0, 2 | 0x10000, 1, 50);
    driver.fadeStream(0, 100, 1, 55, 0);
    expectFade(driver.streams[0].volume, driver.streams[0].pan,
               {{1, 3, 52}, {2, 5, 55}, {95, 99, 55}, {1, 100, 55}, {10, 100, 55}});
}

// A pan fade with the volume already at its target still moves the gains along.
TEST_F(StreamChannels, APanFadeAloneMovesTheGains) {
    driver.startStream(1, 186, 100, 50);
    driver.fadeStream(1, 100, 0, 60, 0);
    steps(5);
    EXPECT_EQ(driver.streams[1].pan, 60);
    // Left 40 and right 50 (at most 50) of curve 99 x 16368 x 2 / 10000.
    EXPECT_EQ(driver.voices[20].leftGain, 12963);
    EXPECT_EQ(driver.voices[20].rightGain, 16204);
}

// Stopping a stream releases its own voices only, not the next channel's: a mono voice on
// channel 1 beside channel 2, the stereo music (voices 18 and 19) beside channel 1 (voice 20).
TEST_F(StreamChannels, StoppingAStreamLeavesTheNextChannelPlaying) {
    struct Row {
        int stopped;
        uint32_t entryWord;
        int next;
    };
    auto voiceOf = [&](int ch) -> const IopVoice& {
        return driver.voices[static_cast<std::size_t>(driver.streams[static_cast<std::size_t>(ch)].firstVoice)];
    };
    for (const Row& r : {Row{1, 186, 2}, Row{0, 2 | 0x10000, 1}}) {
        driver.startStream(r.stopped, r.entryWord, 100, 50);
        driver.startStream(r.next, 186, 100, 50);
        driver.stopStream(r.stopped);
        EXPECT_EQ(voiceOf(r.stopped).state, EnvelopeState::Release) << r.stopped;
        EXPECT_TRUE(voiceOf(r.next).keyedOn) << r.stopped;
        EXPECT_EQ(voiceOf(r.next).state, EnvelopeState::Attack) << r.stopped;
        mixSteps(2);  // the release ends: the stopped channel frees while the next plays on
        EXPECT_FALSE(streamActive(r.stopped)) << r.stopped;
        EXPECT_TRUE(streamActive(r.next)) << r.stopped;
        EXPECT_NE(voiceOf(r.next).source, nullptr) << r.stopped;
        driver.resetStream(r.next);
    }
}

TEST_F(StreamChannels, AVoiceThatEndsFreesItsChannel) {
    driver.startStream(2, 29, 100, 50);
    // 20 blocks of 28 samples at 48000 Hz: 560 frames, under three steps of 200.
    mixSteps(3);
    EXPECT_TRUE(driver.voices[21].ranDry);
    mixSteps(1);
    EXPECT_FALSE(streamActive(2));
}

TEST_F(StreamChannels, HoldingKeepsThePosition) {
    driver.startStream(1, 186, 100, 50);
    driver.startStream(2, 186, 100, 50);
    mixSteps(1);
    const IopVoice before = driver.voices[20];
    driver.pauseStream(1, 0);
    EXPECT_EQ(driver.voices[21].pitch, 4096) << "the next channel's voice plays on";
    mixSteps(10);
    EXPECT_EQ(driver.voices[20].readIndex, before.readIndex);
    EXPECT_EQ(driver.voices[20].phase, before.phase);
    driver.pauseStream(1, 1);
    EXPECT_EQ(driver.voices[20].pitch, 4096);
}

TEST_F(StreamChannels, StereoMusicOnMonoOutputPlaysBothSidesEqually) {
    driver.stereoOutput = false;
    driver.startStream(0, 2 | 0x10000, 100, 50);
    EXPECT_EQ(driver.voices[18].leftGain, driver.voices[18].rightGain);
    EXPECT_EQ(driver.voices[19].leftGain, 8102);
    std::vector<int16_t> out(400);
    driver.tick();
    driver.mix(out.data(), 200);
    // Left block +x, right block -x, each spread equally: the two cancel (to the
    // rounding of the arithmetic shifts).
    for (int i = 0; i < 400; ++i) EXPECT_LE(std::abs(out[static_cast<std::size_t>(i)]), 1);
    driver.stereoOutput = true;
    driver.startStream(0, 2 | 0x10000, 100, 50);
    driver.tick();
    driver.mix(out.data(), 200);
    EXPECT_GT(out[398], 1000);
    EXPECT_LT(out[399], -1000);
}

TEST_F(StreamChannels, StereoMusicLoopsAndReportsItsEnd) {
    driver.startStream(0, 2 | 0x10000, 100, 50);
    // 64 blocks of 28 = 1792 frames per pass.
    mixSteps(12);
    EXPECT_TRUE(driver.streams[0].endReached);
    EXPECT_TRUE(driver.status()[3] >> 24 & 1);
    EXPECT_TRUE(streamActive(0));
    // The start counts once, then each read: the whole 2048 bytes at the start and again
    // from the loop point; the end of the data asks the archive for nothing.
    EXPECT_EQ(driver.startCounter, 3);
}

// Music started at a volume other than 1 (no fade-in) reads from just after its header.
TEST_F(StreamChannels, MusicWithoutAFadeInStartsAtItsBeginning) {
    fixtures::GameSoundArchiveDesc desc = fixtures::gameSoundArchiveSample();
    const std::string side = fixtures::adpcmConstant(1, 0, 1000, 0);
    desc.entries.emplace_back(5, fixtures::sterFile(48000, -1, side, side));
    test::writeFile(dir / "LONG.SFS", fixtures::writeGameSoundArchive(desc));
    SoundArchive longer;
    ASSERT_TRUE(longer.open(dir / "LONG.SFS")) << longer.error();
    driver.bind(&longer, &bank);
    driver.startStream(0, 5 | 0x10000, 100, 50);
    ASSERT_NE(driver.streams[0].pair, nullptr);
    EXPECT_EQ(driver.streams[0].pair->reader.offset(), 48 + 8192);  // one 8 KB read from byte 48
}

TEST_F(StreamChannels, ReopeningTheArchiveKeepsTheMusicWhenItsEntryIsUnchanged) {
    driver.startStream(0, 2 | 0x10000, 100, 50);
    driver.startStream(1, 186, 100, 50);
    driver.startSe(2, 0, 10u | 60u << 8 | 100u << 16, 1, 50);
    mixSteps(1);
    test::writeFile(dir / "other.sfs", fixtures::writeGameSoundArchive(fixtures::gameSoundArchiveSample(2)));
    ASSERT_TRUE(archive.open(dir / "other.sfs"));
    driver.resetForArchive();
    EXPECT_TRUE(streamActive(0));
    EXPECT_TRUE(streamActive(1));  // in memory: left alone
    EXPECT_EQ(driver.ses[2].countdown, 0) << "every effect channel is reset";
    EXPECT_EQ(driver.voices[2].source, nullptr);
    fixtures::GameSoundArchiveDesc shorter = fixtures::gameSoundArchiveSample();
    shorter.entries[0].second.resize(2048);
    test::writeFile(dir / "third.sfs", fixtures::writeGameSoundArchive(shorter));
    ASSERT_TRUE(archive.open(dir / "third.sfs"));
    driver.resetForArchive();
    EXPECT_FALSE(streamActive(0));
}

TEST_F(StreamChannels, AStereoStreamPlayedMonoReadsNoRightBlocksAhead) {
    driver.startStream(1, 2, 100, 50);
    mixSteps(50);
    EXPECT_EQ(driver.streams[1].pair->queued(1), 0u);
}

TEST_F(StreamChannels, ChannelNumbersOutOfRangeDoNothing) {
    driver.setStreamVoice(5, 3);
    driver.startStream(5, 29, 100, 50);
    driver.startSe(8, 0, 60u << 8 | 100u << 16, 1, 50);
    EXPECT_EQ(driver.status(), (IopStatus{}));
}

}  // namespace
}  // namespace zimbrel::audio
