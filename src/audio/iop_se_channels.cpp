// The driver's eight sound-effect channels: notes of the sound-effect bank, one
// voice each, counted down in driver steps.
#include <algorithm>

#include "audio/iop_sound.h"

namespace zimbrel::audio {

namespace {

// Caller pan 0..99 to the channel's 0..126 scale.
constexpr int32_t kSePanCurve[100] = {
    0,   1,   2,   3,   4,   5,   6,   7,   7,   8,   8,   9,   9,   10,  10,  11,  12,  13,  14,  15,
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  28,  30,  32,  34,  36,  38,  40,  42,  44,
    46,  48,  50,  52,  54,  56,  58,  60,  62,  64,  64,  66,  68,  70,  72,  74,  76,  78,  80,  82,
    84,  86,  88,  90,  92,  94,  96,  98,  100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
    113, 114, 115, 116, 117, 117, 118, 118, 119, 119, 120, 120, 121, 121, 122, 122, 123, 124, 125, 126};

// A sound this quiet is cut instead of released.
constexpr int32_t kQuietVolume = 5;

// applySeVolume() and stepSeFade() index without this check, so their callers must pass a valid
// channel.
bool validChannel(int k) { return k >= 0 && k < IopSound::kSeChannels; }

}  // namespace

void IopSound::resetSe(int k) {
    if (!validChannel(k)) return;
    // The voice goes first: it points at the sample source the channel owns, which the assignment
    // below frees.
    voices[static_cast<std::size_t>(k)].clear();
    ses[static_cast<std::size_t>(k)] = SeChannel{};
}

void IopSound::applySeVolume(int k) {
    SeChannel& c = ses[static_cast<std::size_t>(k)];
    IopVoice& v = voices[static_cast<std::size_t>(k)];
    if (!c.note_.found) {
        v.leftGain = v.rightGain = 0;
        return;
    }
    const int32_t vol = std::clamp(c.volume, 0, 127);
    const int32_t pan = std::clamp(c.pan, 0, 126);
    // One side stays at the full 64 while the other falls: pan 0 gives 64 and 0, pan 64 gives 63
    // and 64, pan 126 gives 1 and 64.
    const int32_t l = std::min(127 - pan, 64);
    const int32_t r = std::min(pan, 64);
    const double g = (vol / 127.0) * (c.note_.programVolume / 127.0) * (c.note_.splitVolume / 127.0) *
                     (c.note_.sampleVolume / 127.0);
    // 0.015625 is 1/64, so a full side with all four volumes at 127 gives 16383, just under unity
    // for the 14-bit shift in mixVoice().
    v.leftGain = static_cast<int32_t>(l * 0.015625 * g * 16383);
    v.rightGain = static_cast<int32_t>(r * 0.015625 * g * 16383);
}

void IopSound::startSe(int k, int32_t program, uint32_t packed, int32_t owner, int32_t pan) {
    if (!validChannel(k)) return;
    SeChannel& c = ses[static_cast<std::size_t>(k)];
    // packed holds the volume in the upper 16 bits, the note in bits 8 to 14 and the length in the
    // low byte: 0x00643C0A is volume 100, note 60, length 10.
    int32_t v = static_cast<int32_t>(packed >> 16);
    if (v <= 2) v = 0;
    c.owner = owner;
    c.program = program & 0x7F;
    c.note = static_cast<int32_t>((packed >> 8) & 0x7F);
    c.pan = c.targetPan = kSePanCurve[std::clamp(pan, 0, 99)];
    c.panPeriod = c.panCountdown = 0;
    c.volume = c.targetVolume = v;
    c.volumePeriod = c.volumeCountdown = 0;
    // Length 10 gives 241: tick() counts down to 1 in 240 steps and clears the voice on the next.
    // Length 0 becomes -1, which tick() never counts down, so the channel stays busy until it is
    // stopped or reset.
    c.countdown = (packed & 0xFF) == 0 ? -1 : static_cast<int32_t>(packed & 0xFF) * 24 + 1;
    c.note_ = bank ? bank->lookup(c.program, c.note) : SoundBankNote{};
    uint32_t size = 0;
    const uint8_t* data = c.note_.found ? bank->sampleData(c.note_.vagIndex, size) : nullptr;
    if (data != nullptr) {
        IopVoice& voice = voices[static_cast<std::size_t>(k)];
        // The voice stops using the old sample before it is freed.
        voice.clear();
        c.source = std::make_unique<MemoryVagSource>();
        c.source->init(data, size);
        const SoundBankNote& n = c.note_;
        const int32_t pitch = iopPitchForNote(n.vagRate, c.note, n.centreNote, n.programCoarse + n.splitCoarse,
                                              n.programFine + n.splitFine + n.sampleFine);
        voice.keyOn(c.source.get(), pitch, n.adsr1, n.adsr2);
        applySeVolume(k);
    }
    // A very quiet start goes straight into a fade. The volume already equals the target, so
    // fadeSe() lifts it by one and lets it fall back, while the pan moves towards 50 by 2 each
    // driver step.
    if (v < kQuietVolume && c.panPeriod != -1) fadeSe(k, v, 2, 50, 0);
}

void IopSound::fadeSe(int k, int32_t volume, int32_t volumePeriodArg, int32_t pan, int32_t panPeriodArg) {
    if (!validChannel(k)) return;
    SeChannel& c = ses[static_cast<std::size_t>(k)];
    // -1 is the mark stopSe() leaves: a stopped channel takes no new fade until startSe() sets the
    // period to 0 again.
    if (c.panPeriod == -1) return;
    // fadeStep() does nothing when value and target agree, so the volume is moved off the target:
    // 80 to 80 becomes 81, then returns to 80 on the second step.
    if (c.volume == volume) {
        c.volume = volume + 1;
        c.volumeCountdown = 2;
    }
    // The stored period is one more than the argument, because 0 means no fade to fadeStep(). An
    // argument of 0 therefore moves the value on every step.
    c.volumePeriod = volumePeriodArg + 1;
    c.targetVolume = volume;
    if (c.volumeCountdown == 0) c.volumeCountdown = 1;
    c.targetPan = pan;
    c.panPeriod = panPeriodArg + 1;
    if (c.panCountdown == 0) c.panCountdown = 1;
}

void IopSound::stopSe(int k) {
    if (!validChannel(k)) return;
    SeChannel& c = ses[static_cast<std::size_t>(k)];
    // An idle channel has countdown 0 and is left alone. A quiet sound is cleared by the next
    // tick(); a louder one is keyed off and has 16 steps for its release before its voice is
    // cleared.
    if (c.countdown != 0) {
        if (c.volume < kQuietVolume) {
            c.countdown = 1;
        } else {
            voices[static_cast<std::size_t>(k)].keyOff();
            c.countdown = 16;
        }
    }
    c.panPeriod = -1;
}

void IopSound::stepSeFade(int k) {
    SeChannel& c = ses[static_cast<std::size_t>(k)];
    if (c.panPeriod < 0) return;
    // Both calls come before the test, since joining them directly with || would skip the volume
    // step whenever the pan moved.
    const bool panMoved = fadeStep(c.pan, c.targetPan, c.panPeriod, c.panCountdown);
    const bool volumeMoved = fadeStep(c.volume, c.targetVolume, c.volumePeriod, c.volumeCountdown);
    if (panMoved || volumeMoved) applySeVolume(k);
}

}  // namespace zimbrel::audio
