// Sound device backend over WASAPI in shared mode: the default render endpoint,
// fed 48000 Hz 16-bit stereo (the audio engine converts to its own mix format) by
// a thread that wakes on the endpoint's buffer event.
#include "raylib_win32.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

// AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY
constexpr DWORD kConvertFlags = 0x80000000 | 0x08000000;
constexpr REFERENCE_TIME kBufferDuration = 400000;  // 40 ms in 100 ns units

// Clears the pointer as well, so releasing the same one again does nothing.
template <typename T>
void release(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Shared by the caller of open and close and the sound thread. The wake event, fill and user are
// set before the thread starts and stay unchanged until it is joined, so they need no lock; stop
// is atomic because it changes while the thread runs.
struct WasapiDevice {
    std::thread thread;
    std::atomic<bool> stop{false};
    HANDLE wake = nullptr;
    AudioFill fill = nullptr;
    void* user = nullptr;

    // Set by the thread once it has opened the endpoint or failed to.
    std::mutex lock;
    std::condition_variable opened;
    // Separate from ok, so that a failed opening also ends the wait in audioDeviceOpen. Both are
    // guarded by lock.
    bool answered = false;
    bool ok = false;
};

WasapiDevice& device() {
    static WasapiDevice d;
    return d;
}

// Lives on the sound thread's stack. The destructor releases in reverse order of acquisition, and
// an opening that failed halfway leaves the later pointers null, which release skips.
struct Endpoint {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    UINT32 bufferFrames = 0;

    ~Endpoint() {
        release(render);
        release(client);
        release(device);
        release(enumerator);
    }
};

WAVEFORMATEX deviceFormat() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kDeviceChannels;
    format.nSamplesPerSec = kDeviceRate;
    format.wBitsPerSample = 16;
    // Bytes per frame: 2 channels * 16 bits / 8 = 4, which makes 192000 bytes per second at 48000
    // Hz.
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// The order is fixed by WASAPI: the buffer size, the event handle and the render service are
// available only on an initialized client, and an event-driven client needs its event before
// Start.
bool openEndpoint(Endpoint& e, HANDLE wake) {
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&e.enumerator)))) {
        return false;
    }
    if (FAILED(e.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &e.device))) return false;
    if (FAILED(e.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&e.client)))) {
        return false;
    }
    WAVEFORMATEX format = deviceFormat();
    // Systems before Windows 10 cannot convert: there the format must be the mix format.
    HRESULT hr = e.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | kConvertFlags,
                                      kBufferDuration, 0, &format, nullptr);
    if (FAILED(hr)) {
        hr = e.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, kBufferDuration, 0,
                                  &format, nullptr);
    }
    if (FAILED(hr)) return false;
    if (FAILED(e.client->SetEventHandle(wake))) return false;
    if (FAILED(e.client->GetBufferSize(&e.bufferFrames))) return false;
    if (FAILED(e.client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&e.render)))) return false;
    return true;
}

// Fills what the endpoint's buffer has free. False when the device went away.
bool feed(Endpoint& e, WasapiDevice& d) {
    UINT32 padding = 0;
    if (FAILED(e.client->GetCurrentPadding(&padding))) return false;
    // Padding is what is queued but not yet played: a buffer of 1920 frames with 480 queued has
    // 1440 free.
    UINT32 frames = e.bufferFrames - padding;
    if (frames == 0) return true;
    BYTE* data = nullptr;
    if (FAILED(e.render->GetBuffer(frames, &data))) return false;
    d.fill(reinterpret_cast<std::int16_t*>(data), frames, d.user);
    // Hands back the same count that GetBuffer lent; flags of 0 mark the data as sound to be
    // played, not silence.
    return SUCCEEDED(e.render->ReleaseBuffer(frames, 0));
}

void answer(WasapiDevice& d, bool ok) {
    std::lock_guard<std::mutex> guard(d.lock);
    d.answered = true;
    d.ok = ok;
    d.opened.notify_all();
}

// Body of the sound thread. COM is set up, used and shut down here, and the inner block destroys
// the Endpoint before CoUninitialize, since its interfaces must not be released after that.
void run(WasapiDevice& d) {
    bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    {
        Endpoint e;
        // The first feed comes before Start, so playback begins with a filled buffer. Any step
        // that fails skips the rest, and the answer is sent either way.
        bool ok = com && openEndpoint(e, d.wake) && feed(e, d) && SUCCEEDED(e.client->Start());
        answer(d, ok);
        if (ok) {
            while (!d.stop.load()) {
                // The result is ignored: after 200 ms without a signal the loop feeds anyway,
                // which also notices a lost device.
                WaitForSingleObject(d.wake, 200);
                // Stop is tested again because audioDeviceClose wakes the thread through this same
                // event; without the test one more fill would run.
                if (d.stop.load() || !feed(e, d)) break;
            }
            e.client->Stop();
        }
    }
    if (com) CoUninitialize();
}

}  // namespace

bool audioDeviceOpen(AudioFill fill, void* user) {
    WasapiDevice& d = device();
    // A thread that ended by itself after losing the device is still joinable, so audioDeviceClose
    // must come before another open.
    if (d.thread.joinable()) return false;
    d.fill = fill;
    d.user = user;
    // Still true from an earlier close, so it must be cleared before the new thread starts, or its
    // loop would end at once.
    d.stop = false;
    d.answered = false;
    d.ok = false;
    // Auto-reset and initially unsignalled: each signal lets one wait through.
    d.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (d.wake == nullptr) return false;
    d.thread = std::thread(run, std::ref(d));
    bool ok = false;
    {
        std::unique_lock<std::mutex> guard(d.lock);
        // The predicate covers an answer given before the wait begins as well as spurious wakeups.
        d.opened.wait(guard, [&] { return d.answered; });
        ok = d.ok;
    }
    if (!ok) {
        // The thread has answered but may still be winding down; this joins it and closes the
        // event.
        audioDeviceClose();
        return false;
    }
    TraceLog(LOG_INFO, "AUDIO: Device initialized successfully");
    TraceLog(LOG_INFO, "    > Backend:       WASAPI | shared mode");
    TraceLog(LOG_INFO, "    > Format:        16-bit signed, 2 channels, %i Hz", kDeviceRate);
    return true;
}

// Stop is set before the event, so the woken thread sees it, and the event is closed only after
// the join, since the thread waits on it. Does no harm when nothing is open. Must not be called
// from the fill, which runs on the thread joined here.
void audioDeviceClose() {
    WasapiDevice& d = device();
    d.stop = true;
    if (d.wake != nullptr) SetEvent(d.wake);
    if (d.thread.joinable()) d.thread.join();  // the fill has returned for good
    if (d.wake != nullptr) CloseHandle(d.wake);
    d.wake = nullptr;
}

}  // namespace zimbrel::platform
