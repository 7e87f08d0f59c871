// The 24 voices of the model of the console's sound processor: each plays 16-bit
// mono samples pulled 28 at a time from a block source, resamples them with a
// 12-bit fractional phase and shapes them with the console's ADSR envelope.
#pragma once

#include <array>
#include <cstdint>

#include "audio/sound_formats.h"

namespace zimbrel::audio {

class BlockSource {
public:
    virtual ~BlockSource() = default;
    // The next 28 samples; false when there are no more.
    virtual bool next(int16_t* samples, uint8_t& flags) = 0;
};

// A VAG sample held in memory (not owned), decoded a block at a time.
class MemoryVagSource : public BlockSource {
public:
    void init(const uint8_t* data, uint64_t size);
    bool next(int16_t* samples, uint8_t& flags) override;

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    int64_t loopStart_ = -1;
    AdpcmHistory history_;
    bool ended_ = false;
};

enum class EnvelopeState : int32_t { Off = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

// Output frames per envelope update for a rate shift.
inline int32_t envelopePeriod(int shift) {
    const int exponent = shift - 11 > 0 ? shift - 11 : 0;
    return exponent >= 31 ? 0x7FFFFFFF : int32_t{1} << exponent;
}

inline int32_t envelopeScale(int shift) { return int32_t{1} << (11 - shift > 0 ? 11 - shift : 0); }

inline int32_t sustainThreshold(uint16_t adsr1) { return ((adsr1 & 0xF) + 1) * 0x800; }

// The four-phase envelope of a voice, driven by the console's two ADSR words. All
// inline: the mixer steps a copy of it for every voice and frame.
struct VoiceEnvelope {
    EnvelopeState state = EnvelopeState::Off;
    int32_t level = 0;
    uint16_t adsr1 = 0;
    uint16_t adsr2 = 0;
    int32_t period = 0;  // output frames per update
    int32_t counter = 0;
    int32_t step = 0;
    bool exponential = false;
    bool decreasing = false;

    // One output frame; returns the level.
    int32_t envelopeStep() {
        if (state == EnvelopeState::Off) return 0;
        if (state == EnvelopeState::Decay && level <= sustainThreshold(adsr1)) enterSustain();
        int32_t p = period;
        if (exponential && !decreasing && level > 0x6000) p = p >= 0x20000000 ? 0x7FFFFFFF : p * 4;
        if (++counter < p) return level;
        counter = 0;
        // An exponential decrease steps in proportion to the level.
        const int32_t c = exponential && decreasing ? step * level / 0x8000 : step;
        level = level + c < 0 ? 0 : (level + c > 0x7FFF ? 0x7FFF : level + c);
        if (state == EnvelopeState::Attack && level > 0x7FFE) {
            enterDecay();
        } else if (state == EnvelopeState::Decay && level <= sustainThreshold(adsr1)) {
            enterSustain();
        } else if (state == EnvelopeState::Release && level < 1) {
            state = EnvelopeState::Off;
            level = 0;
        }
        return level;
    }

    void enterAttack() {
        state = EnvelopeState::Attack;
        level = 0;
        const int shift = (adsr1 >> 10) & 0x1F;
        step = (7 - ((adsr1 >> 8) & 3)) * envelopeScale(shift);
        period = envelopePeriod(shift);
        counter = 0;
        decreasing = false;
        exponential = (adsr1 & 0x8000) != 0;
    }

    void enterDecay() {
        state = EnvelopeState::Decay;
        const int shift = (adsr1 >> 4) & 0xF;
        period = envelopePeriod(shift);
        step = -8 * envelopeScale(shift);
        exponential = true;
        decreasing = true;
    }

    void enterSustain() {
        state = EnvelopeState::Sustain;
        const int shift = (adsr2 >> 8) & 0x1F;
        period = envelopePeriod(shift);
        exponential = (adsr2 & 0x8000) != 0;
        decreasing = (adsr2 & 0x4000) != 0;
        const int32_t rate = (adsr2 >> 6) & 3;
        step = (decreasing ? rate - 8 : 7 - rate) * envelopeScale(shift);
        counter = 0;
    }

    void enterRelease() {
        state = EnvelopeState::Release;
        const int shift = adsr2 & 0x1F;
        period = envelopePeriod(shift);
        step = -8 * envelopeScale(shift);
        decreasing = true;
        exponential = (adsr2 & 0x20) != 0;
        counter = 0;
    }
};

struct IopVoice : VoiceEnvelope {
    static constexpr int kRingSize = 64;

    void keyOn(BlockSource* source, int32_t pitch, uint16_t adsr1, uint16_t adsr2);
    void keyOff();
    void clear();
    bool refill();
    bool playing() const { return source != nullptr && state != EnvelopeState::Off; }

    BlockSource* source = nullptr;  // owned by the channel that keyed the voice on
    int32_t pitch = 0;              // source samples per output frame x 4096
    int32_t leftGain = 0;
    int32_t rightGain = 0;
    std::array<int16_t, kRingSize> ring{};
    int32_t readIndex = 0;
    int32_t count = 0;
    int16_t current = 0;
    int32_t phase = 0;
    bool sourceEnded = false;
    bool ranDry = false;
    bool keyedOn = false;
};

// rate x 4096 / 48000 in fixed point: 48000 gives 4096, 44100 gives 3763.
int32_t iopPitchForRate(uint32_t rate);
// The pitch of a bank note, 0..16383.
int32_t iopPitchForNote(uint32_t rate, int32_t note, int32_t centre, int32_t coarse, int32_t fine);

}  // namespace zimbrel::audio
