// The game's sound system: a PC model of the console's sound library and of the
// driver it talked to. It owns the sound archive, the sound-effect bank, the
// driver with its 24 voices, the output ring and the mix buffer. Every sound is
// a request in one of 14 request slots, named by a 32-bit handle (bits 28..31
// the slot, 20..27 a sequence number, the low bits the sound); once per logic
// tick the end-of-tick hook advances the requests and mixes 1600 (sometimes
// 1800) stereo frames at 48000 Hz into the output ring.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/iop_sound.h"
#include "audio/sound_archive.h"
#include "audio/sound_bank.h"
#include "audio/sound_request_table.h"

namespace zimbrel::audio {

// x x 100 truncated toward zero, saturated to the 32-bit range (NaN gives 0).
int32_t soundWholeVolume(double x);
// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
int32_t soundSaturatingTrunc(double x);

inline constexpr uint32_t kHandleAll = 0xFFFE;
inline constexpr uint32_t kHandleNone = 0xFFFFFFFF;

struct RequestSlot {
    static constexpr uint32_t kFlagPlayOnce = 0x00010000;
    static constexpr uint32_t kFlagSeenActive = 0x00020000;
    static constexpr uint32_t kFlagFadingToSilence = 0x00040000;
    static constexpr uint32_t kFlagStopping = 0x40000000;
    static constexpr uint32_t kFlagInUse = 0x80000000;

    enum State : uint16_t { Free = 0, Playing = 3, StartPending = 4, VolumePending = 5, Restart = 6 };

    uint16_t tag = 0;
    uint16_t programWord = 0;
    uint16_t channel = 0;
    uint16_t state = Free;
    uint16_t countdown = 0;
    uint16_t soundId = 0;
    uint16_t pendingVolume = 0;
    uint32_t flags = 0;
    uint32_t handle = 0;
    uint16_t groupWord = 0;
    uint16_t priority = 0;
    uint16_t duration = 0;  // low byte: duration; high byte: the note of a synthesised sound
    uint8_t volumeScale = 0;
    uint8_t volume = 0;  // bit 7: start quietly
    uint8_t pan = 0;
    uint8_t pan2 = 0;
    uint8_t panSpeed = 0;
    uint8_t fadeInVolume = 0;
    uint8_t fadeInPeriod = 0;
    uint32_t group = 0;
    uint32_t playTicks = 0;

    uint32_t kind() const {
        return flags & ~(kFlagPlayOnce | kFlagSeenActive | kFlagFadingToSilence | kFlagStopping | kFlagInUse);
    }
};

struct SoundSet {
    int32_t hdEntry = 0;
    int32_t bdEntry = 0;
    const char* name = "";
    bool hasRows = false;  // rows 1..397 in order
};

struct TrackedSound {
    uint32_t handle = 0;
    std::array<float, 3> position{};
    float baseVolume = 0.0f;
};

class SoundSystem {
public:
    static constexpr int kSlots = 14;
    static constexpr int kFramesPerStep = 200;
    static constexpr int kStepsPerTick = 8;
    // Below this many queued frames a tick mixes one step more.
    static constexpr int32_t kLowWaterFrames = 3200;
    static constexpr uint32_t kNoBgmCode = 999;

    using AreaLookupHook = std::function<bool(const float* position, int32_t& area)>;
    using ListenerHook = std::function<void(SoundSystem&)>;

    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    bool init(bool openOutput);
    void reloadArchive();
    // The one-time start (SoundManager::start).
    void start();
    void tick();

    // Sound effects.
    uint32_t playSe(float volume, int32_t id);
    uint32_t playSe3D(float volume, int32_t id, const float* position);
    uint32_t findSeHandle(int32_t id);
    void stopSe(uint32_t handle, int32_t fade);
    void moveSe3D(uint32_t handle, const float* position);
    int32_t update3D(float volume, uint32_t handle, const float* position);
    // Voices.
    void playVoice(float volume, int32_t id, bool deferred);
    int32_t playVoiceFull(float volume, int32_t id);
    void pauseVoice(bool hold);
    void stopVoice();
    void stopVoiceHandle(uint32_t handle, int32_t fade);
    void setVoiceVolume(float volume);
    int32_t voiceState();
    // Music.
    void playBgm(int32_t id, int32_t fade, int32_t loop);
    void stopBgm(int32_t fade);
    void fadeOutBgm(int32_t mode);
    int32_t currentBgmCode();
    int32_t bgmPlayTicks();
    // Levels, muting, listener.
    void muteSeAndVoice();
    void unmuteSeAndVoice();
    void setListener(const float* position, const float* right);
    void applyLevels(float bgm, float se, float voice);
    void setEffect(int32_t mode, int32_t depth);
    void setEffectDepth(int32_t depth);

    // The request dispatcher: request types 0..23.
    uint32_t request(int type, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, uint32_t e = 0);
    // One driver command with the command record as it stands.
    int32_t iopCommand(uint32_t code, int32_t argument);

    bool handleLive(uint32_t handle) const;
    const RequestSlot& slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }
    const std::vector<int16_t>& mixBuffer() const { return mixBuffer_; }
    int32_t mixSteps() const { return mixSteps_; }
    IopSound& driver() { return driver_; }
    SoundArchive& archive() { return archive_; }
    SoundBank& bank() { return bank_; }
    AudioOutput& output() { return output_; }
    const IopStatus& statusWords() const { return status_; }
    const std::string& lastError() const { return lastError_; }
    bool booted() const { return booted_; }

    AreaLookupHook areaLookupHook;
    ListenerHook listenerHook;

    // Mirrored by the game sound manager.
    bool active = false;
    int32_t bgmId = -1;
    float seLevel = 0.9f;
    float bgmLevel = 0.6f;
    float voiceLevel = 0.7f;
    int32_t effectMode = 5;
    int32_t effectDepth = 0;

    // Written by the listener hook.
    int32_t listenerArea = -1;
    std::array<float, 3> listenerPosition{0.0f, 0.0f, -10.0f};
    std::array<float, 3> listenerRight{0.0f, 0.0f, 1.0f};

    float bgmLevelNow = 1.0f;
    float bgmLevelTarget = 1.0f;
    int16_t bgmLevelFade = 4;
    bool muted = false;
    bool muteBypass = false;
    float muteGainNow = 1.0f;
    float muteGainTarget = 1.0f;
    uint32_t voiceHandle = 0;
    int16_t keptVoiceVolume = 0;
    float voiceVolume = 0.0f;
    uint32_t last2DHandle = 0;
    std::array<TrackedSound, kSlots> tracked{};

private:
    struct PendingBgm {
        bool set = false;
        uint32_t code = 0;
        uint32_t volume = 0;
        uint32_t fade = 0;
        uint32_t noteOffset = 0;
    };

    // Boot and driver commands.
    void boot(bool warm);
    void bankCommand();
    // Requests.
    uint32_t startRequest(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int type, uint32_t group);
    uint32_t startSlot(uint32_t a, uint32_t b, uint32_t c, uint32_t row, int type, uint32_t group);
    RequestSlot* allocSlot(uint32_t lowBits, const SoundRequestRow& row, uint32_t soundId);
    uint32_t stopNow(uint32_t handle);
    void stopSlot(RequestSlot& s);
    uint32_t setVolume(uint32_t handle, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
    void processSlots();
    void stepSynthSlot(RequestSlot& s);
    void stepStreamSlot(RequestSlot& s);
    void stepBgmSlot(RequestSlot& s);
    void selectSoundSet(uint32_t index, uint32_t b);
    void setEffectRequest(uint32_t mode, uint32_t depth);
    RequestSlot* liveSlot(uint32_t handle);
    uint32_t nextSequence();
    void clearSlot(RequestSlot& s);
    bool requestsHalted() const { return (requestFlags_ & 1) != 0; }
    bool driverHalted() const { return (status_[2] & 1) != 0; }
    int32_t levelFor(uint32_t kind) const;
    // Mixing.
    void mixStep();
    void resetListenerState();
    void logSe(const char* word, int32_t id, double volume, double attenuation, int32_t area, uint32_t handle) const;

    uint32_t currentBgmCode_ = 0;
    uint32_t previousBgmCode_ = 0;
    uint32_t bgmStartHandle_ = 0;
    std::array<int32_t, 3> initWords_{};

    // Request engine.
    uint32_t requestFlags_ = 0;  // bit 0 requests halted, bit 31 stereo output
    uint32_t bgmRequestHandle_ = 0;
    uint32_t bgmCurrentId_ = 0;
    uint32_t bgmPreviousId_ = 0;
    PendingBgm pendingBgm_;
    uint32_t sequence_ = 0;
    IopStatus status_{};
    IopCommandRecord record_;
    std::array<bool, kRequestRows> startGuard_{};
    int32_t soundSetIndex_ = 0;
    int32_t hdEntry_ = -1;
    int32_t bdEntry_ = -1;
    std::array<int32_t, kRequestRows> rowMap_{};
    int32_t wholeBgmLevel_ = 100;
    int32_t wholeSeLevel_ = 100;
    int32_t wholeVoiceLevel_ = 100;
    std::array<RequestSlot, kSlots> slots_{};
    std::array<SoundSet, 2> sets_{};

    SoundArchive archive_;
    SoundBank bank_;
    IopSound driver_;
    AudioOutput output_;
    bool booted_ = false;
    std::vector<int16_t> mixBuffer_;
    int32_t mixSteps_ = 0;
    std::string lastError_;
};

// The installed sound system (null while the stub sound manager is current).
SoundSystem* audioInstall(bool openOutput);
void audioShutdown();
void audioReloadArchive();
SoundSystem* audioInstalledSystem();

}  // namespace zimbrel::audio
