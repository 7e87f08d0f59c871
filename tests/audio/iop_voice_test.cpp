#include "audio/iop_voice.h"

#include <gtest/gtest.h>

#include "audio/iop_sound.h"
#include "fixtures/sound_archive_writer.h"

namespace zimbrel::audio {
namespace {

// Samples 0, step, 2 x step, ... for `blocks` blocks, then no more.
struct RampSource : BlockSource {
    int blocks;
    int step;
    int given = 0;
    RampSource(int b, int s) : blocks(b), step(s) {}
    bool next(int16_t* samples, uint8_t& flags) override {
        if (given == blocks) return false;
        for (int i = 0; i < 28; ++i) samples[i] = static_cast<int16_t>((given * 28 + i) * step);
        ++given;
        flags = 0;
        return true;
    }
};

TEST(IopEnvelope, FastAttackGoesStraightIntoSustainAndHolds) {
    RampSource source(100, 0);
    IopVoice v;
    v.keyOn(&source, 4096, 15, 8129);
    EXPECT_EQ(v.envelopeStep(), 14336);
    EXPECT_EQ(v.envelopeStep(), 28672);
    EXPECT_EQ(v.envelopeStep(), 32767);
    EXPECT_EQ(v.state, EnvelopeState::Decay);
    EXPECT_EQ(v.envelopeStep(), 32767);  // the sustain level 0x8000 is reached at once
    EXPECT_EQ(v.state, EnvelopeState::Sustain);
    EXPECT_EQ(v.period, 0x100000);
    EXPECT_EQ(v.step, 4);
    for (int i = 0; i < 1000; ++i) v.envelopeStep();
    EXPECT_EQ(v.level, 32767);
}

TEST(IopEnvelope, ReleaseShiftOneEndsInFourFrames) {
    RampSource source(100, 0);
    IopVoice v;
    v.keyOn(&source, 4096, 15, 8129);
    for (int i = 0; i < 4; ++i) v.envelopeStep();
    v.keyOff();
    EXPECT_FALSE(v.keyedOn);
    EXPECT_EQ(v.envelopeStep(), 24575);
    EXPECT_EQ(v.envelopeStep(), 16383);
    EXPECT_EQ(v.envelopeStep(), 8191);
    EXPECT_EQ(v.envelopeStep(), 0);
    EXPECT_EQ(v.state, EnvelopeState::Off);
}

TEST(IopEnvelope, ExponentialDecayToTheSustainLevel) {
    RampSource source(100, 0);
    IopVoice v;
    // Attack shift 0 step 0, decay shift 0, sustain level 7 (0x4000); sustain held.
    v.keyOn(&source, 4096, 0x0007, 0x1FC0);
    for (int i = 0; i < 3; ++i) v.envelopeStep();
    ASSERT_EQ(v.state, EnvelopeState::Decay);
    // Step -16384 scaled by level / 0x8000 each frame.
    EXPECT_EQ(v.envelopeStep(), 32767 + (-16384 * 32767 / 0x8000));
    EXPECT_EQ(v.state, EnvelopeState::Sustain);
}

// Each envelope rule at its boundary and one step beyond it, the expected levels
// worked out from the ADSR words: attack ends above 0x7FFE; an exponential attack
// slows to a quarter above 0x6000; decay ends at or below (sustain level + 1) x 0x800,
// checked before the frame's step and after it; release ends below 1; an exponential
// decrease rounds toward zero; a shift below 11 scales the step, above 11 the period.
TEST(IopEnvelope, EachTransitionAtItsBoundaryAndOneStepBeyond) {
    // clang-format off
    struct Case { const char* what; uint16_t adsr1; uint16_t adsr2; EnvelopeState from; int32_t level; int frames;
                  EnvelopeState state; int32_t after; };
    constexpr auto A = EnvelopeState::Attack, D = EnvelopeState::Decay, S = EnvelopeState::Sustain,
                   R = EnvelopeState::Release, O = EnvelopeState::Off;
    const Case cases[] = {
        // ADSR1 0x2F00: attack shift 11, step 3 (+4 a frame, linear).
        {"attack reaches 0x7FFE",             0x2F00, 0x1F00, A, 0x7FFA, 1, A, 0x7FFE},
        {"attack reaches 0x7FFF: decay",      0x2F00, 0x1F00, A, 0x7FFB, 1, D, 0x7FFF},
        // Attack shift 10: the step doubles, the period stays 1.
        {"attack shift 10: +8",               0x2B00, 0x1F00, A, 0,      1, A, 8},
        // ADSR1 0xB300: exponential attack, shift 12 (a period of 2), +4.
        {"exponential at 0x6000: period 2",   0xB300, 0x1F00, A, 0x6000, 2, A, 0x6004},
        {"exponential above: not after 7",    0xB300, 0x1F00, A, 0x6001, 7, A, 0x6001},
        {"exponential above: after 8",        0xB300, 0x1F00, A, 0x6001, 8, A, 0x6005},
        // ADSR1 0x00B3: decay shift 11 (-8 x level / 0x8000), sustain level 3 (0x2000);
        // ADSR2 0x1F00: sustain shift 31, which holds the level.
        {"decay at the sustain level",        0x00B3, 0x1F00, D, 0x2000, 1, S, 0x2000},
        {"decay steps onto it",               0x00B3, 0x1F00, D, 0x2002, 1, S, 0x2000},
        {"decay stops one above",             0x00B3, 0x1F00, D, 0x2003, 1, D, 0x2001},
        // ADSR2 0x4B80: sustain decreasing, shift 11, step 2 (-6); 0x0B80 increasing (+5).
        {"sustain decreasing",                0x000F, 0x4B80, S, 0x1000, 1, S, 0x0FFA},
        {"sustain increasing",                0x000F, 0x0B80, S, 0x1000, 1, S, 0x1005},
        // ADSR2 0x1F0B: release shift 11, linear (-8); 0x1F2B exponential.
        {"release to 1 goes on",              0x000F, 0x1F0B, R, 9,      1, R, 1},
        {"release to 0 ends",                 0x000F, 0x1F0B, R, 8,      1, O, 0},
        {"exponential release at 0x1000: -1", 0x000F, 0x1F2B, R, 0x1000, 1, R, 0x0FFF},
        {"exponential release below: 0",      0x000F, 0x1F2B, R, 0x0FFF, 1, R, 0x0FFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        VoiceEnvelope e;
        e.adsr1 = c.adsr1;
        e.adsr2 = c.adsr2;
        switch (c.from) {
            case EnvelopeState::Attack: e.enterAttack(); break;
            case EnvelopeState::Decay: e.enterDecay(); break;
            case EnvelopeState::Sustain: e.enterSustain(); break;
            default: e.enterRelease(); break;
        }
        e.level = c.level;
        for (int i = 0; i < c.frames; ++i) e.envelopeStep();
        EXPECT_EQ(e.state, c.state) << c.what;
        EXPECT_EQ(e.level, c.after) << c.what;
    }
}

TEST(IopPitch, RatesAndNotes) {
    EXPECT_EQ(iopPitchForRate(48000), 4096);
    EXPECT_EQ(iopPitchForRate(44100), 3763);
    EXPECT_EQ(iopPitchForRate(22050), 1881);
    EXPECT_EQ(iopPitchForNote(48000, 60, 60, 0, 0), 4096);
    EXPECT_EQ(iopPitchForNote(48000, 72, 60, 0, 0), 8192);
    EXPECT_EQ(iopPitchForNote(24000, 58, 60, 1, 128), 2048);
    EXPECT_EQ(iopPitchForNote(48000, 127, 0, 0, 0), 16383);
}

// A voice held at full level, gains and master volume chosen so an output sample is
// (s x 0x3FFF) >> 14 with s the interpolated sample.
struct MixRig {
    IopSound driver;
    RampSource source;
    explicit MixRig(int blocks, int pitch, int step = 100) : source(blocks, step) {
        driver.masterLeft = driver.masterRight = 0x4000;
        IopVoice& v = driver.voices[0];
        v.keyOn(&source, pitch, 15, 8129);
        v.state = EnvelopeState::Sustain;
        v.level = 0x7FFF;
        v.period = 0x7FFFFFFF;
        v.step = 0;
        v.leftGain = v.rightGain = 0x3FFF;
    }
    static int16_t expected(int sample) { return static_cast<int16_t>(((0x7FFF * sample >> 15) * 0x3FFF) >> 14); }
    std::vector<int16_t> left(int frames) {
        std::vector<int16_t> out(2 * static_cast<std::size_t>(frames));
        driver.mix(out.data(), frames);
        std::vector<int16_t> l;
        for (int i = 0; i < frames; ++i) l.push_back(out[2 * static_cast<std::size_t>(i)]);
        return l;
    }
};

TEST(IopMix, PitchStepsThroughTheSource) {
    struct Case {
        int pitch;
        std::vector<int> samples;
        std::size_t laterFrom = 0;
        std::vector<int> later = {};
    };
    // At half speed across the first block's end: sample 26 and halfway to 27 (the last one
    // left in the ring), 27 and halfway to 28, the first of the next block.
    for (const Case& c : {Case{4096, {0, 100, 200, 300, 400}}, Case{8192, {0, 200, 400, 600, 800}},
                          Case{2048, {0, 50, 100, 150, 200}}, Case{2048, {0, 50, 100}, 52, {2600, 2650, 2700, 2750}}}) {
        MixRig rig(10, c.pitch);
        const std::vector<int16_t> l = rig.left(60);
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(l[i], MixRig::expected(c.samples[i])) << "pitch " << c.pitch << " frame " << i;
        for (std::size_t i = 0; i < c.later.size(); ++i)
            EXPECT_EQ(l[c.laterFrom + i], MixRig::expected(c.later[i]))
                << "pitch " << c.pitch << " frame " << c.laterFrom + i;
    }
}

// With the ring empty the last sample is its own next one: at half speed it plays for two
// frames, the second not halfway toward anything.
TEST(IopMix, AVoiceRunsDryAtTheFrameThatNeedsTheNextSample) {
    for (const auto& [pitch, lastFrame] : {std::pair{4096, 27}, std::pair{2048, 55}}) {
        MixRig rig(1, pitch);
        const std::vector<int16_t> l = rig.left(70);
        EXPECT_EQ(l[static_cast<std::size_t>(lastFrame)], MixRig::expected(2700)) << pitch;
        for (int i = lastFrame + 1; i < 70; ++i) EXPECT_EQ(l[static_cast<std::size_t>(i)], 0) << pitch << " " << i;
        EXPECT_TRUE(rig.driver.voices[0].ranDry);
        EXPECT_EQ(rig.driver.voices[0].state, EnvelopeState::Off);
    }
    // A source with nothing to give runs dry at its first step.
    MixRig empty(0, 4096);
    empty.left(4);
    EXPECT_TRUE(empty.driver.voices[0].ranDry);
    EXPECT_EQ(empty.driver.voices[0].state, EnvelopeState::Off);
}

TEST(IopMix, NoVoiceMixesSilenceAndTheMasterVolumeScales) {
    IopSound driver;
    std::vector<int16_t> out(400, 7);
    driver.mix(out.data(), 200);
    EXPECT_EQ(out, std::vector<int16_t>(400, 0));
    MixRig rig(10, 4096, 1000);
    rig.driver.masterRight = 0x2000;
    std::vector<int16_t> frames(20);
    rig.driver.mix(frames.data(), 10);
    EXPECT_EQ(frames[18], MixRig::expected(9000));
    EXPECT_EQ(frames[19], static_cast<int16_t>((0x2000 * int64_t{MixRig::expected(9000)}) >> 14));
}

// --- VAG samples in memory ---

int blocksPlayed(MemoryVagSource& s, int limit) {
    int16_t samples[28];
    uint8_t flags = 0;
    int n = 0;
    while (n < limit && s.next(samples, flags)) ++n;
    return n;
}

TEST(MemoryVagSource, LoopsEndsAndNeverPlaysTheEndMarker) {
    using fixtures::adpcmConstant;
    std::string looping = adpcmConstant(1, 0, 3, 3);
    looping[1] = 4;  // loop start at the first block; the last block has flags 3
    MemoryVagSource loop;
    loop.init(reinterpret_cast<const uint8_t*>(looping.data()), looping.size());
    EXPECT_EQ(blocksPlayed(loop, 1000), 1000);

    const std::string once = adpcmConstant(1, 0, 3, 1);
    MemoryVagSource end;
    end.init(reinterpret_cast<const uint8_t*>(once.data()), once.size());
    EXPECT_EQ(blocksPlayed(end, 1000), 3);

    std::string marked = adpcmConstant(1, 0, 3, 0);
    marked[16 + 1] = 7;
    MemoryVagSource marker;
    marker.init(reinterpret_cast<const uint8_t*>(marked.data()), marked.size());
    EXPECT_EQ(blocksPlayed(marker, 1000), 1);

    // A loop flag without a loop start ends the sample.
    const std::string noStart = adpcmConstant(1, 0, 2, 3);
    MemoryVagSource unmarked;
    unmarked.init(reinterpret_cast<const uint8_t*>(noStart.data()), noStart.size());
    EXPECT_EQ(blocksPlayed(unmarked, 1000), 2);

    // The block that ends the sample is its last even with blocks after it; data without an
    // end flag ends with its last whole block (half a block more is not played).
    std::string endedEarly = adpcmConstant(1, 0, 4, 0);
    endedEarly[16 + 1] = 1;
    MemoryVagSource early;
    early.init(reinterpret_cast<const uint8_t*>(endedEarly.data()), endedEarly.size());
    EXPECT_EQ(blocksPlayed(early, 1000), 2);
    std::string unflagged = adpcmConstant(1, 0, 6, 0);
    unflagged[4 * 16 + 1] = 7;  // never reached: the data given ends 8 bytes into the third block
    MemoryVagSource open;
    open.init(reinterpret_cast<const uint8_t*>(unflagged.data()), 2 * 16 + 8);
    EXPECT_EQ(blocksPlayed(open, 1000), 2);
}

}  // namespace
}  // namespace zimbrel::audio
