/*
 * Passes 16-bit stereo frames between two threads through a locked ring: push() writes at one
 * index, the raylib callback reads at the other, and queued_ tells a full ring from an empty one
 * when the indices meet. The callback gets no user pointer, so it finds its object through
 * currentOutput, which limits the program to one open output at a time. push() takes frames only
 * between open() and close().
 */
#include "audio/audio_output.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "raylib.h"

namespace zimbrel::audio {

namespace {
// The output the device callback reads; set before its stream starts, cleared after it stopped.
std::atomic<AudioOutput*> currentOutput{nullptr};
}  // namespace

AudioOutput::~AudioOutput() { close(); }

// Returns true at once when already open, keeping the queued frames. Returns false when the device
// is not ready, another output is open or the stream cannot be created.
bool AudioOutput::open() {
    if (open_) return true;
    if (!IsAudioDeviceReady() || currentOutput.load() != nullptr) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ring_.assign(2 * kRingFrames, 0);
        readIndex_ = writeIndex_ = queued_ = 0;
    }
    auto stream = std::make_unique<AudioStream>(LoadAudioStream(48000, 16, 2));
    if (!IsAudioStreamValid(*stream)) return false;
    stream_ = std::move(stream);
    currentOutput.store(this);
    SetAudioStreamCallback(*stream_, &AudioOutput::deviceCallback);
    PlayAudioStream(*stream_);
    open_ = true;
    return true;
}

void AudioOutput::deviceCallback(void* buffer, unsigned int frames) {
    AudioOutput* self = currentOutput.load();
    if (self == nullptr) return;
    auto* out = static_cast<int16_t*>(buffer);
    std::lock_guard<std::mutex> lock(self->mutex_);
    for (unsigned int i = 0; i < frames; ++i) {
        if (self->queued_ > 0) {
            out[2 * i] = self->ring_[2 * static_cast<std::size_t>(self->readIndex_)];
            out[2 * i + 1] = self->ring_[2 * static_cast<std::size_t>(self->readIndex_) + 1];
            self->readIndex_ = (self->readIndex_ + 1) % kRingFrames;
            --self->queued_;
        } else {
            out[2 * i] = out[2 * i + 1] = 0;
        }
    }
}

void AudioOutput::push(const int16_t* frames, int32_t count) {
    if (!open_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Frames that do not fit are dropped from the end of the push: with 23900 queued, a push of
    // 800 keeps its first 100.
    for (int32_t i = 0; i < count && queued_ < kRingFrames; ++i) {
        ring_[2 * static_cast<std::size_t>(writeIndex_)] = frames[2 * i];
        ring_[2 * static_cast<std::size_t>(writeIndex_) + 1] = frames[2 * i + 1];
        writeIndex_ = (writeIndex_ + 1) % kRingFrames;
        ++queued_;
    }
}

int32_t AudioOutput::queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

void AudioOutput::close() {
    if (!open_) return;
    // Returns only when no callback for the stream is running.
    StopAudioStream(*stream_);
    UnloadAudioStream(*stream_);
    stream_.reset();
    currentOutput.store(nullptr);
    open_ = false;
}

}  // namespace zimbrel::audio
