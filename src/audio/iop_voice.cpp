/*
 * Voices are fed from block sources through a small ring of samples. keyOn attaches a source,
 * starts the attack and pulls one block; refill adds further blocks until the source reports its
 * end. keyOff leaves the source attached for the release, while clear drops it at once, which an
 * owner must do before freeing a source still attached.
 */
#include "audio/iop_voice.h"

#include <algorithm>
#include <cmath>

namespace zimbrel::audio {

void MemoryVagSource::init(const uint8_t* data, uint64_t size) {
    data_ = data;
    size_ = size;
    position_ = 0;
    history_ = {};
    ended_ = false;
    loopStart_ = -1;
}

bool MemoryVagSource::next(int16_t* samples, uint8_t& flags) {
    if (ended_ || data_ == nullptr || position_ + kAdpcmBlockBytes > size_) {
        ended_ = true;
        return false;
    }
    const uint8_t* block = data_ + position_;
    // A block flagged 7 only marks the end; its samples are not played.
    if (block[1] == 7) {
        ended_ = true;
        return false;
    }
    if (block[1] & 0x04) loopStart_ = static_cast<int64_t>(position_);
    flags = adpcmDecodeBlock(block, history_, samples);
    position_ += kAdpcmBlockBytes;
    if (flags & 0x01) {
        if ((flags & 0x02) && loopStart_ >= 0)
            position_ = static_cast<uint64_t>(loopStart_);
        else
            ended_ = true;
    }
    return true;
}

void IopVoice::keyOn(BlockSource* src, int32_t newPitch, uint16_t a1, uint16_t a2) {
    readIndex = 0;
    count = 0;
    current = 0;
    adsr1 = a1;
    adsr2 = a2;
    pitch = newPitch;
    source = src;
    phase = 0;
    sourceEnded = false;
    ranDry = false;
    keyedOn = true;
    enterAttack();
    refill();
    if (count > 0) {
        current = ring[static_cast<std::size_t>(readIndex)];
        readIndex = (readIndex + 1) & (kRingSize - 1);
        --count;
    }
}

void IopVoice::keyOff() {
    keyedOn = false;
    if (state != EnvelopeState::Off) enterRelease();
}

void IopVoice::clear() {
    keyedOn = false;
    state = EnvelopeState::Off;
    source = nullptr;
}

bool IopVoice::refill() {
    // Two blocks fit, 56 of 64 samples; a third waits until 36 or fewer remain.
    if (source == nullptr || sourceEnded || count + kAdpcmBlockSamples > kRingSize) return false;
    int16_t block[kAdpcmBlockSamples];
    uint8_t flags = 0;
    if (!source->next(block, flags)) {
        sourceEnded = true;
        return false;
    }
    for (int i = 0; i < kAdpcmBlockSamples; ++i) ring[(readIndex + count + i) & (kRingSize - 1)] = block[i];
    count += kAdpcmBlockSamples;
    return true;
}

int32_t iopPitchForRate(uint32_t rate) {
    // The multiplier lies slightly above 2^42 * 4096 / 48000, so 48000 lands on 4096 and not 4095
    // after the shift. Only the low 16 bits of the rate count.
    return static_cast<int32_t>((uint64_t{rate & 0xFFFF} * 375299969024ull) >> 42);
}

int32_t iopPitchForNote(uint32_t rate, int32_t note, int32_t centre, int32_t coarse, int32_t fine) {
    // Fine is in 128ths of a semitone. At rate 48000, note 72 with centre 60 is one octave up,
    // giving 8192.
    const double semitones = (note + coarse - centre + fine / 128.0) / 12.0;
    const double pitch = std::floor(std::pow(2.0, semitones) * (rate / 48000.0) * 4096.0);
    return static_cast<int32_t>(std::clamp(pitch, 0.0, 16383.0));
}

}  // namespace zimbrel::audio
