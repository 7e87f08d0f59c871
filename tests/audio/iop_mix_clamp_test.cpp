// The mixer's last step at its edges: each channel's sum is kept as it is at
// 32767 and -32768 and clamped one past either, the left and right channels
// apart, so a sum never wraps round to the other sign.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "audio/iop_sound.h"
#include "audio/iop_voice.h"

namespace zimbrel::audio {
namespace {

// The same sample for ever.
struct SteadySource : BlockSource {
    int16_t sample;
    explicit SteadySource(int16_t s) : sample(s) {}
    bool next(int16_t* samples, uint8_t& flags) override {
        for (int i = 0; i < 28; ++i) samples[i] = sample;
        flags = 0;
        return true;
    }
};

// Four voices held at full level (0x7FFF), the master volume at 0x4000, so that each
// channel's output is its sum: a voice of sample x and gain g adds
// ((0x7FFF x x) >> 15) x g >> 14. With the full gain 0x3FFF:
//   32767 -> 32764    4 -> 2    5 -> 3    6 -> 4
//   -32768 -> -32766  -1 -> -1  -2 -> -2  -3 -> -3
struct ClampRow {
    const char* what;
    std::array<int16_t, 4> samples;
    bool positiveLeft;  // voices 0 and 1 (the positive samples) on the left, 2 and 3 on the right; else swapped
    int16_t left, right;
};

TEST(IopMixClamp, EachChannelKeepsItsEndsAndClampsOnePast) {
    // clang-format off
    const ClampRow rows[] = {
        {"32767 left, -32768 right",          {32767, 5, -32768, -2}, true,  32767,  -32768},
        {"32768 left, -32769 right",          {32767, 6, -32768, -3}, true,  32767,  -32768},
        {"-32768 left, 32767 right",          {32767, 5, -32768, -2}, false, -32768, 32767},
        {"-32769 left, 32768 right",          {32767, 6, -32768, -3}, false, -32768, 32767},
        {"32766 left, -32767 right",          {32767, 4, -32768, -1}, true,  32766,  -32767},
    };
    // clang-format on
    for (const ClampRow& row : rows) {
        IopSound driver;
        driver.masterLeft = driver.masterRight = 0x4000;
        std::vector<SteadySource> sources;
        sources.reserve(4);
        for (std::size_t i = 0; i < 4; ++i) {
            sources.emplace_back(row.samples[i]);
            IopVoice& v = driver.voices[i];
            v.keyOn(&sources.back(), 4096, 15, 8129);
            v.state = EnvelopeState::Sustain;
            v.level = 0x7FFF;
            v.period = 0x7FFFFFFF;
            v.step = 0;
            const bool positive = i < 2;
            const bool left = positive == row.positiveLeft;
            v.leftGain = left ? 0x3FFF : 0;
            v.rightGain = left ? 0 : 0x3FFF;
        }
        std::vector<int16_t> out(6);
        driver.mix(out.data(), 3);
        for (std::size_t frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(out[2 * frame], row.left) << row.what << ", frame " << frame;
            EXPECT_EQ(out[2 * frame + 1], row.right) << row.what << ", frame " << frame;
        }
    }
}

}  // namespace
}  // namespace zimbrel::audio
