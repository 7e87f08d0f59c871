// Sound device backend over PortAudio: the default output at 48000 Hz, 16-bit stereo.
#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>

#include "raylib.h"
#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

struct PortAudioDevice {
    PaStream* stream = nullptr;
    AudioFill fill = nullptr;
    void* user = nullptr;
};

PortAudioDevice& device() {
    static PortAudioDevice d;
    return d;
}

int deviceCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user) {
    auto* d = static_cast<PortAudioDevice*>(user);
    d->fill(static_cast<std::int16_t*>(output), frames, d->user);
    return paContinue;
}

// Hooks of the sound libraries under PortAudio that take their messages; these drop them.
void alsaMessagesDropped(const char*, int, const char*, int, const char*, ...) {}
void jackMessagesDropped(const char*) {}

// ALSA's configuration and JACK's server connection write to standard error for each
// device PortAudio probes: some sixty lines on a machine without sound, where the
// program has one line of its own to say. Their error hooks quieten them. They are
// looked up, not linked: both libraries come with PortAudio, and a build of it without
// one of them simply has no hook to set.
void quietenSoundLibraries() {
    static bool done = false;
    if (done) return;
    done = true;
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using JackHandler = void (*)(const char*);
    if (void* set = ::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(AlsaHandler)>(set)(&alsaMessagesDropped);
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (void* set = ::dlsym(RTLD_DEFAULT, name)) reinterpret_cast<void (*)(JackHandler)>(set)(&jackMessagesDropped);
    }
}

}  // namespace

bool audioDeviceOpen(AudioFill fill, void* user) {
    PortAudioDevice& d = device();
    d.fill = fill;
    d.user = user;
    quietenSoundLibraries();
    if (Pa_Initialize() != paNoError) return false;
    PaDeviceIndex index = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = index != paNoDevice ? Pa_GetDeviceInfo(index) : nullptr;
    if (info == nullptr) {
        Pa_Terminate();
        return false;
    }
    PaStreamParameters params{};
    params.device = index;
    params.channelCount = kDeviceChannels;
    params.sampleFormat = paInt16;
    params.suggestedLatency = std::max(info->defaultLowOutputLatency, 0.02);
    params.hostApiSpecificStreamInfo = nullptr;
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &params, kDeviceRate, paFramesPerBufferUnspecified, paNoFlag, deviceCallback,
                      &d) != paNoError) {
        Pa_Terminate();
        return false;
    }
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        Pa_Terminate();
        return false;
    }
    d.stream = stream;
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    TraceLog(LOG_INFO, "AUDIO: Device initialized successfully");
    TraceLog(LOG_INFO, "    > Backend:       PortAudio | %s", api != nullptr ? api->name : "?");
    TraceLog(LOG_INFO, "    > Device:        %s", info->name != nullptr ? info->name : "?");
    TraceLog(LOG_INFO, "    > Format:        16-bit signed, 2 channels, %i Hz", kDeviceRate);
    return true;
}

void audioDeviceClose() {
    PortAudioDevice& d = device();
    if (d.stream == nullptr) return;
    Pa_StopStream(d.stream);  // returns once the callback has finished
    Pa_CloseStream(d.stream);
    Pa_Terminate();
    d.stream = nullptr;
}

}  // namespace zimbrel::platform
