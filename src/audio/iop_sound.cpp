/*
 * Runs the sound driver at two rates: tick() advances countdowns, fades and stream ends by one
 * driver step, while mix() renders the voices into 16-bit stereo. Each sounding voice is
 * resampled, shaped by its envelope and added to 32-bit accumulators, which are then scaled by the
 * master gains and clipped. bind() supplies the archive and bank and resets the channels, so it
 * comes before playing. Halting stops tick() but not mix().
 */
#include "audio/iop_sound.h"

#include <algorithm>

namespace zimbrel::audio {

namespace {

// One voice into the accumulators. The accumulators never alias the voice, which lets
// the voice's fields stay in registers across the stores.
void mixVoice(IopVoice& v, int32_t* __restrict left, int32_t* __restrict right, std::size_t n) {
    // The per-frame state in locals, written back at the end: stores into the
    // accumulators then never force it out of registers.
    VoiceEnvelope env = v;
    int32_t phase = v.phase;
    int32_t cur = v.current;
    const int32_t pitch = v.pitch;
    const int32_t leftGain = v.leftGain;
    const int32_t rightGain = v.rightGain;
    for (std::size_t j = 0; j < n; ++j) {
        // With the ring empty the current sample stands in for the next, so the interpolation
        // holds its value.
        const int32_t next = v.count > 0 ? v.ring[static_cast<std::size_t>(v.readIndex)] : cur;
        const int32_t e = env.envelopeStep();
        // Phase is a 12-bit fraction between two samples and the envelope a 15-bit factor: from
        // 1000 to 2000 at phase 2048 gives 1500, and an envelope of 16384 halves it to 750.
        const int32_t s = (e * ((((next - cur) * phase) >> 12) + cur)) >> 15;
        left[j] += (s * leftGain) >> 14;
        right[j] += (s * rightGain) >> 14;
        phase += pitch;
        bool dry = false;
        // A pitch of 4096 uses one source sample per output frame; 8192 uses two, hence the loop.
        while (phase >= 4096) {
            phase -= 4096;
            if (v.count == 0 && !v.refill()) {
                // Ran dry: silent from this frame on.
                if (!v.ranDry) {
                    v.ranDry = true;
                    // Set on the local copy, because the write-back after the loop would overwrite
                    // a state stored in v.
                    env.state = EnvelopeState::Off;
                    env.level = 0;
                }
                dry = true;
                break;
            }
            cur = v.ring[static_cast<std::size_t>(v.readIndex)];
            // The mask wraps the index only while kRingSize is a power of two.
            v.readIndex = (v.readIndex + 1) & (IopVoice::kRingSize - 1);
            // Refilled as soon as it empties, so the next frame has a sample to interpolate
            // towards.
            if (--v.count == 0) v.refill();
        }
        if (dry || env.state == EnvelopeState::Off) break;
    }
    static_cast<VoiceEnvelope&>(v) = env;
    v.phase = phase;
    v.current = static_cast<int16_t>(cur);
}

}  // namespace

// Moves value by at most 2 once every period calls and tells whether it moved. From 10 to 15 with
// period 3 and countdown 1 it gives 12 on the first call, 14 on the fourth and 15 on the seventh;
// period then becomes 0, which ends the fade.
bool fadeStep(int32_t& value, int32_t target, int32_t& period, int32_t& countdown) {
    if (period == 0 || value == target) return false;
    if (--countdown > 0) return false;
    countdown = period;
    if (value < target)
        value = std::min(value + 2, target);
    else
        value = std::max(value - 2, target);
    if (value == target) period = 0;
    return true;
}

void IopSound::bind(SoundArchive* a, SoundBank* b) {
    archive = a;
    bank = b;
    resetAll();
    for (EntrySource& source : entrySources) source.bind(this, archive);
}

void IopSound::resetAll() {
    // Effect channel k plays on voice k, so the stream voices must start above the effect voices.
    static constexpr int32_t kFirstVoices[kStreamChannels] = {18, 20, 21, 22, 23};
    for (int i = 0; i < kStreamChannels; ++i) {
        resetStream(i);
        streams[static_cast<std::size_t>(i)].firstVoice = kFirstVoices[i];
    }
    for (int k = 0; k < kSeChannels; ++k) resetSe(k);
    halted = false;
}

// Resets the effects but keeps streams that are idle or hold their own data. A paired stream
// reading from the archive survives only if its entry, the low 16 bits of active, has the same
// length in the current archive; its source then moves to the new offset. Other streams are reset.
void IopSound::resetForArchive() {
    for (int k = 0; k < kSeChannels; ++k) resetSe(k);
    for (int i = 0; i < kStreamChannels; ++i) {
        StreamChannel& c = streams[static_cast<std::size_t>(i)];
        if (c.active == 0 || !c.vagBytes.empty() || c.vag) continue;
        EntrySource& source = entrySources[static_cast<std::size_t>(i)];
        const int64_t entry = c.active & 0xFFFF;
        if (c.pair && archive && static_cast<uint64_t>(entry) < archive->entryCount()) {
            const SoundArchive::Span span = archive->span(entry);
            if (span.length == source.entrySize()) {
                source.setEntry(span.offset, source.entrySize());
                continue;
            }
        }
        resetStream(i);
    }
}

IopStatus IopSound::status() const {
    IopStatus s{};
    for (int k = 0; k < kSeChannels; ++k) {
        const int32_t countdown = ses[static_cast<std::size_t>(k)].countdown;
        // A countdown of 1 already reads as finished, since the next tick() only clears the voice.
        // Effect channel 3 reports in bit 5, stream 2 in bit 26.
        if (countdown != 0 && countdown != 1) s[0] |= 1u << (k + 2);
    }
    for (int i = 0; i < kStreamChannels; ++i) {
        const StreamChannel& c = streams[static_cast<std::size_t>(i)];
        const uint32_t bit = 1u << (i + 24);
        if (c.active != 0) s[0] |= bit;
        if (c.keyed) s[1] |= bit;
        if (c.started) s[2] |= bit;
        if (c.endReached) s[3] |= bit;
    }
    if (halted) s[2] |= 1u;
    return s;
}

void IopSound::tick() {
    if (halted) return;
    for (int i = 0; i < kStreamChannels; ++i) endStreamStep(i);
    for (int k = 0; k < kSeChannels; ++k) {
        SeChannel& c = ses[static_cast<std::size_t>(k)];
        if (c.countdown == 0) continue;
        if (c.countdown == 1) {
            voices[static_cast<std::size_t>(k)].clear();
            c.countdown = 0;
            continue;
        }
        if (c.countdown != -1) --c.countdown;
        stepSeFade(k);
    }
    for (StreamChannel& c : streams)
        if (c.active != 0) stepStreamFade(c);
}

void IopSound::mix(int16_t* out, int frames) {
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0));
    // The accumulators only grow, so repeated calls of the same size allocate nothing.
    if (accLeft_.size() < n) {
        accLeft_.resize(n);
        accRight_.resize(n);
    }
    std::fill_n(accLeft_.begin(), n, 0);
    std::fill_n(accRight_.begin(), n, 0);
    for (IopVoice& voice : voices)
        if (voice.source != nullptr && voice.state != EnvelopeState::Off)
            mixVoice(voice, accLeft_.data(), accRight_.data(), n);
    for (std::size_t j = 0; j < n; ++j) {
        // The product can exceed 32 bits, so it is formed in 64. A master gain of 16384 is unity:
        // a sum of 50000 clips to 32767, while a gain of 8192 brings it to 25000.
        const int64_t l = (int64_t{masterLeft} * accLeft_[j]) >> 14;
        const int64_t r = (int64_t{masterRight} * accRight_[j]) >> 14;
        out[2 * j] = static_cast<int16_t>(std::clamp<int64_t>(l, -32768, 32767));
        out[2 * j + 1] = static_cast<int16_t>(std::clamp<int64_t>(r, -32768, 32767));
    }
}

}  // namespace zimbrel::audio
