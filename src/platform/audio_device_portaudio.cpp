// Sound device backend over PortAudio: the default output at 48000 Hz, 16-bit stereo.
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

}  // namespace

bool audioDeviceOpen(AudioFill fill, void* user) {
    PortAudioDevice& d = device();
    d.fill = fill;
    d.user = user;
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
