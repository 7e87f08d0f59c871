// Audio streams over the sound device backend of raylib_internal.h: one 48000 Hz
// stereo 16-bit output. Every stream keeps its own rate, sample size and channel
// count; the device thread pulls each playing stream (its callback, or its two
// pushed sub-buffers), resamples it linearly and mixes it into the output.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform_test_seam.h"
#include "raylib.h"
#include "raylib_internal.h"

// The stream state behind AudioStream::buffer (opaque in raylib.h).
struct rAudioBuffer {
    unsigned int sampleRate = 0;
    unsigned int sampleSize = 0;  // bits: 8 (unsigned), 16 (signed) or 32 (float)
    unsigned int channels = 0;
    AudioCallback callback = nullptr;
    float volume = 1.0f;
    bool playing = false;
    bool paused = false;

    // Pushed data: two sub-buffers, refilled by UpdateAudioStream once played.
    std::vector<unsigned char> data;
    unsigned int subBufferFrames = 0;
    unsigned int frameCursor = 0;
    bool processed[2] = {true, true};

    // Linear resampler: source frames as float stereo, the pair around the read position.
    std::vector<unsigned char> raw;   // source frames in the stream's own format
    std::vector<float> staged;        // converted source frames not yet consumed
    size_t stagedRead = 0;
    float current[2] = {0, 0};
    float next[2] = {0, 0};
    double fraction = 0.0;
    bool primed = false;

    size_t frameBytes() const { return static_cast<size_t>(channels) * (sampleSize / 8); }
};

namespace {

using zimbrel::platform::kDeviceRate;

struct AudioSystem {
    std::mutex lock;
    std::vector<rAudioBuffer*> buffers;
    std::vector<float> mix;      // the output being summed, stereo
    std::vector<float> scratch;  // one stream's resampled frames, stereo
    float masterVolume = 1.0f;
    bool mixerOpen = false;      // a real or null device is open
    bool nullDevice = false;
    bool ready = false;          // what IsAudioDeviceReady reports
    bool deviceOpen = false;     // the backend's device is running
    unsigned int defaultSubBufferFrames = 0;

    zimbrel::platform::seam::AudioDeviceChoice choice = zimbrel::platform::seam::AudioDeviceChoice::Real;
    bool nullReportsReady = false;
};

AudioSystem& audio() {
    static AudioSystem system;
    return system;
}

// ---------------------------------------------------------------------------
// Reading one stream (under the lock)

void resetReader(rAudioBuffer& b) {
    b.staged.clear();
    b.stagedRead = 0;
    b.fraction = 0.0;
    b.primed = false;
}

// Converts `frames` frames of the stream's format in b.raw to float stereo at the end of b.staged.
void stageRaw(rAudioBuffer& b, size_t frames) {
    size_t start = b.staged.size();
    b.staged.resize(start + frames * 2);
    float* out = b.staged.data() + start;
    const unsigned char* in = b.raw.data();
    unsigned int ch = b.channels;
    for (size_t f = 0; f < frames; ++f) {
        float s[2];
        for (unsigned int c = 0; c < 2; ++c) {
            size_t index = f * ch + (c < ch ? c : 0);  // mono feeds both sides
            float v = 0.0f;
            if (b.sampleSize == 8) {
                v = (static_cast<float>(in[index]) - 128.0f) / 128.0f;
            } else if (b.sampleSize == 16) {
                std::int16_t x;
                std::memcpy(&x, in + index * 2, 2);
                v = static_cast<float>(x) / 32768.0f;
            } else {
                std::memcpy(&v, in + index * 4, 4);
            }
            s[c] = v;
        }
        out[2 * f] = s[0];
        out[2 * f + 1] = s[1];
    }
}

// Copies up to `frames` pushed frames into b.raw, zero-filling where no sub-buffer is ready.
void readPushed(rAudioBuffer& b, size_t frames) {
    size_t frameBytes = b.frameBytes();
    std::fill(b.raw.begin(), b.raw.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes),
              static_cast<unsigned char>(b.sampleSize == 8 ? 128 : 0));
    size_t read = 0;
    unsigned int total = b.subBufferFrames * 2;
    while (read < frames) {
        unsigned int sub = b.frameCursor / b.subBufferFrames;
        if (sub > 1 || b.processed[sub]) break;  // starved: the rest stays silent
        unsigned int leftInSub = b.subBufferFrames * (sub + 1) - b.frameCursor;
        size_t take = std::min<size_t>(frames - read, leftInSub);
        std::memcpy(b.raw.data() + read * frameBytes, b.data.data() + static_cast<size_t>(b.frameCursor) * frameBytes,
                    take * frameBytes);
        read += take;
        b.frameCursor = static_cast<unsigned int>((b.frameCursor + take) % total);
        if (take == leftInSub) b.processed[sub] = true;
    }
}

// Appends `frames` source frames to the staging area.
void fetchSource(rAudioBuffer& b, size_t frames) {
    if (b.stagedRead > 0) {
        b.staged.erase(b.staged.begin(), b.staged.begin() + static_cast<std::ptrdiff_t>(b.stagedRead));
        b.stagedRead = 0;
    }
    size_t bytes = frames * b.frameBytes();
    if (b.raw.size() < bytes) b.raw.resize(bytes);
    if (b.callback != nullptr) {
        std::memset(b.raw.data(), b.sampleSize == 8 ? 128 : 0, bytes);
        b.callback(b.raw.data(), static_cast<unsigned int>(frames));
    } else {
        readPushed(b, frames);
    }
    stageRaw(b, frames);
}

void takeFrame(rAudioBuffer& b, float frame[2], size_t stillNeeded) {
    if (b.stagedRead >= b.staged.size()) fetchSource(b, std::max<size_t>(stillNeeded, 1));
    frame[0] = b.staged[b.stagedRead];
    frame[1] = b.staged[b.stagedRead + 1];
    b.stagedRead += 2;
}

// Produces `frames` output frames at the device rate into out (stereo).
void resample(rAudioBuffer& b, float* out, size_t frames) {
    const double step = static_cast<double>(b.sampleRate) / kDeviceRate;
    for (size_t i = 0; i < frames; ++i) {
        // Source frames this call still needs, so a callback is asked for them in one go.
        size_t needed = static_cast<size_t>(std::ceil(b.fraction + step * static_cast<double>(frames - i))) + 1;
        if (!b.primed) {
            takeFrame(b, b.current, needed + 1);
            takeFrame(b, b.next, needed);
            b.fraction = 0.0;
            b.primed = true;
        }
        float t = static_cast<float>(b.fraction);
        out[2 * i] = b.current[0] + (b.next[0] - b.current[0]) * t;
        out[2 * i + 1] = b.current[1] + (b.next[1] - b.current[1]) * t;
        b.fraction += step;
        while (b.fraction >= 1.0) {
            b.fraction -= 1.0;
            b.current[0] = b.next[0];
            b.current[1] = b.next[1];
            size_t left = static_cast<size_t>(std::ceil(b.fraction + step * static_cast<double>(frames - i - 1)));
            takeFrame(b, b.next, left > 0 ? left : 1);
        }
    }
}

// Mixes every playing stream into `frames` stereo 16-bit frames.
void mixOutput(AudioSystem& sys, std::int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> guard(sys.lock);
    if (sys.mix.size() < frames * 2) sys.mix.resize(frames * 2);
    if (sys.scratch.size() < frames * 2) sys.scratch.resize(frames * 2);
    std::fill(sys.mix.begin(), sys.mix.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0.0f);
    for (rAudioBuffer* b : sys.buffers) {
        if (!b->playing || b->paused) continue;
        resample(*b, sys.scratch.data(), frames);
        for (size_t i = 0; i < frames * 2; ++i) sys.mix[i] += sys.scratch[i] * b->volume;
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        // The same scale as the 16-bit input, so samples at unit volume pass unchanged.
        long v = std::lround(sys.mix[i] * sys.masterVolume * 32768.0f);
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
    }
}

void deviceFill(std::int16_t* out, size_t frames, void* user) {
    mixOutput(*static_cast<AudioSystem*>(user), out, frames);
}

int formatBits(unsigned int sampleSize) {
    return sampleSize == 8 || sampleSize == 16 || sampleSize == 32 ? static_cast<int>(sampleSize) : 0;
}

}  // namespace

namespace zimbrel::platform::seam {

void useAudioDevice(AudioDeviceChoice choice, bool reportReady) {
    AudioSystem& sys = audio();
    sys.choice = choice;
    sys.nullReportsReady = reportReady;
}

bool pullNullAudio(int16_t* out, size_t frames) {
    AudioSystem& sys = audio();
    if (!sys.mixerOpen || !sys.nullDevice) {
        std::fill(out, out + frames * 2, static_cast<int16_t>(0));
        return false;
    }
    mixOutput(sys, out, frames);
    return true;
}

}  // namespace zimbrel::platform::seam

extern "C" {

void InitAudioDevice(void) {
    AudioSystem& sys = audio();
    if (sys.mixerOpen) {
        TraceLog(LOG_WARNING, "AUDIO: Device already initialized");
        return;
    }
    if (sys.choice == zimbrel::platform::seam::AudioDeviceChoice::Null) {
        sys.nullDevice = true;
        sys.mixerOpen = true;
        sys.ready = sys.nullReportsReady;
        TraceLog(LOG_INFO, "AUDIO: Null device initialized (48000 Hz, 16-bit, stereo)");
        return;
    }
    if (!zimbrel::platform::audioDeviceOpen(deviceFill, &sys)) {
        // No device: the program runs silently.
        TraceLog(LOG_WARNING, "AUDIO: Failed to initialize playback device");
        return;
    }
    sys.deviceOpen = true;
    sys.nullDevice = false;
    sys.mixerOpen = true;
    sys.ready = true;
}

void CloseAudioDevice(void) {
    AudioSystem& sys = audio();
    if (!sys.mixerOpen) {
        TraceLog(LOG_WARNING, "AUDIO: Device could not be closed, not currently initialized");
        return;
    }
    if (sys.deviceOpen) {
        zimbrel::platform::audioDeviceClose();  // returns once the mix has finished
        sys.deviceOpen = false;
    }
    sys.mixerOpen = false;
    sys.nullDevice = false;
    sys.ready = false;
    TraceLog(LOG_INFO, "AUDIO: Device closed successfully");
}

bool IsAudioDeviceReady(void) { return audio().ready; }

void SetMasterVolume(float volume) {
    AudioSystem& sys = audio();
    std::lock_guard<std::mutex> guard(sys.lock);
    sys.masterVolume = volume;
}

float GetMasterVolume(void) {
    AudioSystem& sys = audio();
    std::lock_guard<std::mutex> guard(sys.lock);
    return sys.masterVolume;
}

AudioStream LoadAudioStream(unsigned int sampleRate, unsigned int sampleSize, unsigned int channels) {
    AudioSystem& sys = audio();
    AudioStream stream{nullptr, nullptr, sampleRate, sampleSize, channels};
    if (!sys.mixerOpen || sampleRate == 0 || sampleRate > 384000 || formatBits(sampleSize) == 0 || channels == 0 ||
        channels > 8) {
        TraceLog(LOG_WARNING, "STREAM: Failed to load audio buffer, stream could not be created");
        return stream;
    }
    auto* b = new rAudioBuffer;
    b->sampleRate = sampleRate;
    b->sampleSize = sampleSize;
    b->channels = channels;
    // Each sub-buffer holds a thirtieth of a second at the device rate, unless set otherwise.
    b->subBufferFrames = sys.defaultSubBufferFrames != 0 ? sys.defaultSubBufferFrames : kDeviceRate / 30;
    b->data.assign(static_cast<size_t>(b->subBufferFrames) * 2 * b->frameBytes(), 0);
    {
        std::lock_guard<std::mutex> guard(sys.lock);
        sys.buffers.push_back(b);
    }
    stream.buffer = b;
    TraceLog(LOG_INFO, "STREAM: Initialized successfully (%i Hz, %i bit, %s)", sampleRate, sampleSize,
             channels == 1 ? "Mono" : "Stereo");
    return stream;
}

bool IsAudioStreamValid(AudioStream stream) {
    return stream.buffer != nullptr && stream.sampleRate > 0 && stream.sampleSize > 0 && stream.channels > 0;
}

// Stopping and unloading take the mixer lock, under which the device thread runs every
// stream callback: they return only when no callback of the stream is in flight, so its
// owner may free what the callback reads.
void UnloadAudioStream(AudioStream stream) {
    if (stream.buffer == nullptr) return;
    AudioSystem& sys = audio();
    {
        std::lock_guard<std::mutex> guard(sys.lock);
        sys.buffers.erase(std::remove(sys.buffers.begin(), sys.buffers.end(), stream.buffer), sys.buffers.end());
    }
    delete stream.buffer;
    TraceLog(LOG_INFO, "STREAM: Unloaded audio stream data from RAM");
}

void UpdateAudioStream(AudioStream stream, const void* data, int frameCount) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr || data == nullptr || frameCount < 0) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    if (!b->processed[0] && !b->processed[1]) {
        TraceLog(LOG_WARNING, "STREAM: Buffer not available for updating");
        return;
    }
    unsigned int sub = 0;
    if (b->processed[0] && b->processed[1]) {
        // Both free: fill the first and play from its start.
        b->frameCursor = 0;
    } else {
        sub = b->processed[0] ? 0 : 1;
    }
    if (static_cast<unsigned int>(frameCount) > b->subBufferFrames) {
        TraceLog(LOG_WARNING, "STREAM: Attempting to write too many frames to buffer");
        return;
    }
    size_t frameBytes = b->frameBytes();
    unsigned char* target = b->data.data() + static_cast<size_t>(sub) * b->subBufferFrames * frameBytes;
    size_t bytes = static_cast<size_t>(frameCount) * frameBytes;
    std::memcpy(target, data, bytes);
    // A short update is padded with silence to the whole sub-buffer.
    std::memset(target + bytes, b->sampleSize == 8 ? 128 : 0,
                static_cast<size_t>(b->subBufferFrames) * frameBytes - bytes);
    b->processed[sub] = false;
}

bool IsAudioStreamProcessed(AudioStream stream) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return false;
    std::lock_guard<std::mutex> guard(audio().lock);
    return b->processed[0] || b->processed[1];
}

void PlayAudioStream(AudioStream stream) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    b->playing = true;
    b->paused = false;
    b->frameCursor = 0;
    resetReader(*b);
}

void PauseAudioStream(AudioStream stream) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    b->paused = true;
}

void ResumeAudioStream(AudioStream stream) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    b->paused = false;
}

bool IsAudioStreamPlaying(AudioStream stream) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return false;
    std::lock_guard<std::mutex> guard(audio().lock);
    return b->playing && !b->paused;
}

// Returns only when no callback of the stream is in flight (see UnloadAudioStream).
void StopAudioStream(AudioStream stream) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    b->playing = false;
    b->paused = false;
    b->frameCursor = 0;
    b->processed[0] = b->processed[1] = true;
    resetReader(*b);
}

void SetAudioStreamVolume(AudioStream stream, float volume) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    b->volume = volume;
}

void SetAudioStreamBufferSizeDefault(int size) {
    AudioSystem& sys = audio();
    sys.defaultSubBufferFrames = size > 0 ? static_cast<unsigned int>(size) : 0;
}

void SetAudioStreamCallback(AudioStream stream, AudioCallback callback) {
    rAudioBuffer* b = stream.buffer;
    if (b == nullptr) return;
    std::lock_guard<std::mutex> guard(audio().lock);
    b->callback = callback;
}

}  // extern "C"
