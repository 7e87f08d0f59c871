/*
 * Turns play, stop, fade and volume calls into numbered driver requests, then mixes the result and
 * pushes it to the audio device. Volumes arrive as floats and are scaled by 100, and the handles
 * that requests return tie later calls to a running sound. init() has to succeed and start() has
 * to set active before the play calls send anything. tick() then drives the rest: it refreshes
 * tracked 3D sounds, sends pending mute and music levels, and mixes the next block. The functions
 * at the end own one installed system and the manager built on it, and take them down in reverse
 * order.
 */
#include "audio/sound_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "audio/game_sound_manager.h"
#include "audio/sound_folders.h"
#include "audio/sound_manager.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::audio {

namespace {

// Volumes reach the driver as 0..127; larger values would spill into the "start quietly" bit.
constexpr int32_t kMaxVolume = 127;

std::unique_ptr<SoundSystem>& installedSystem() {
    static std::unique_ptr<SoundSystem> system;
    return system;
}

std::unique_ptr<GameSoundManager>& installedManager() {
    static std::unique_ptr<GameSoundManager> manager;
    return manager;
}

// The environment is read once, on the first call, so later changes have no effect. Unset, empty,
// or a value starting with '0' means off.
bool seLogEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("ZIMBREL_SE_LOG");
        return value != nullptr && value[0] != '\0' && value[0] != '0';
    }();
    return enabled;
}

using Vec3 = std::array<float, 3>;

// A zero vector comes back unchanged instead of being divided by zero. In playSe3D() a source
// exactly at the listener therefore gives a dot product of 0 and the centre pan, 50.
Vec3 normalised(Vec3 v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The distance in tenths, each coordinate divided by 10 first, as the console did.
float tenthDistance(const Vec3& listener, const float* p) {
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = listener[static_cast<std::size_t>(i)] / 10.0f - p[i] / 10.0f;
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Clamping happens while the value is still signed; a negative volume cast first would become a
// huge unsigned number.
uint32_t clampVolume(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, kMaxVolume)); }

}  // namespace

// Casting an out-of-range double to int32_t is undefined in C++, so NaN becomes 0 and the extremes
// saturate before the cast. Fractions are cut toward zero: -1.7 gives -1.
int32_t soundSaturatingTrunc(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// The fraction is cut, not rounded: 0.5 gives 50, while the float 0.9f lies just under 0.9 and
// gives 89.
int32_t soundWholeVolume(double x) { return soundSaturatingTrunc(x * 100.0); }

SoundSystem::SoundSystem() {
    for (int i = 0; i < kSlots; ++i) slots_[static_cast<std::size_t>(i)].tag = static_cast<uint16_t>(0xAA00 | i);
    sets_[0] = {0, 0, "NONE", false};
    sets_[1] = {1, 0, "STATION", true};
    rowMap_.fill(-1);
    // Room for a full tick plus the one extra step tick() may add when the device queue runs low,
    // with two samples per frame. clear() keeps the capacity, so mixing need not reallocate.
    mixBuffer_.reserve(static_cast<std::size_t>(kStepsPerTick + 1) * kFramesPerStep * 2);
}

// The output stops before the driver and its sources go.
SoundSystem::~SoundSystem() { output_.close(); }

// Forgets handles and levels without stopping any sound. Each "now" level equals its target, so
// the next tick() has no fade to send.
void SoundSystem::resetListenerState() {
    listenerPosition = {0.0f, 0.0f, -10.0f};
    listenerRight = {0.0f, 0.0f, 1.0f};
    tracked.fill(TrackedSound{});
    voiceHandle = 0;
    keptVoiceVolume = 0;
    voiceVolume = 0.0f;
    bgmId = -1;
    bgmLevelNow = bgmLevelTarget = 1.0f;
    muted = muteBypass = false;
    muteGainNow = muteGainTarget = 1.0f;
}

// Fails only when the archive is not open or reports an error. It leaves active alone; start()
// sets that.
bool SoundSystem::init(bool openOutput) {
    lastError_.clear();
    initWords_ = {1, 1, 1};
    currentBgmCode_ = previousBgmCode_ = bgmStartHandle_ = 0;
    request(0, 1);
    if (!archive_.isOpen() || !archive_.error().empty()) {
        // A message recorded while request 0 ran is more specific, so the general one only fills
        // an empty lastError_.
        if (lastError_.empty()) lastError_ = "ZMBSOUND.SFS not found at " + utf8Text(soundActiveFolder());
        return false;
    }
    request(1);
    request(16, 1);
    bgmLevel = 0.6f;
    seLevel = 0.9f;
    voiceLevel = 0.7f;
    resetListenerState();
    // A missing device is not a failure: tick() still mixes and skips only the push.
    if (openOutput && !output_.open()) logLine("[audio] audio device not ready; running silent");
    return true;
}

void SoundSystem::reloadArchive() {
    if (active) {
        request(13, 0);
        request(12, 0);
        // The sounds were just stopped, so their handles are dropped to keep tick() from sending
        // volumes for them.
        for (TrackedSound& t : tracked) t.handle = 0;
    }
    lastError_.clear();
    const std::filesystem::path path = soundActiveFolder();
    if (!archive_.open(path)) lastError_ = archive_.error();
    logLine("[audio] sound archive " + utf8Text(path) + (lastError_.empty() ? "" : ": " + lastError_));
    driver_.resetForArchive();
    // A negative entry index skips that part of the bank. A header that fails to parse is logged,
    // and the body is still read below.
    if (hdEntry_ >= 0) {
        std::string error;
        if (!bank_.parse(archive_.readEntry(hdEntry_, UINT64_MAX), error))
            logLine("[audio] SE bank not loaded (HD entry " + std::to_string(hdEntry_) + ": " + error + ")");
    }
    if (bdEntry_ >= 0) bank_.body = archive_.readEntry(bdEntry_, UINT64_MAX);
}

// A second call returns early, so the handles and levels of a running system are not wiped.
void SoundSystem::start() {
    if (active) return;
    resetListenerState();
    active = true;
    request(19, static_cast<uint32_t>(effectMode), 0);
    effectDepth = 0;
}

void SoundSystem::mixStep() {
    driver_.tick();
    const std::size_t at = mixBuffer_.size();
    mixBuffer_.resize(at + 2 * kFramesPerStep, 0);
    // data() is taken after the resize because growing may move the buffer; the offset saved
    // before it still marks where the new frames begin.
    driver_.mix(mixBuffer_.data() + at, kFramesPerStep);
    ++mixSteps_;
}

void SoundSystem::tick() {
    if (active) {
        // The hook runs first so that a listener position it sets already counts for the distance
        // updates below.
        if (listenerHook) listenerHook(*this);
        // Tracked sounds are not refreshed while muted, since update3D() ignores the mute gain and
        // would bring them back up.
        if (!muted) {
            for (TrackedSound& t : tracked)
                if (t.handle != 0 && update3D(t.baseVolume, t.handle, t.position.data()) == 0) t.handle = 0;
        } else if (muteGainNow != muteGainTarget) {
            const uint32_t volume = static_cast<uint32_t>(std::max(soundSaturatingTrunc(muteGainNow), 2));
            for (const RequestSlot& s : slots_)
                if (s.handle != 0 && s.kind() != kKindBgm) request(14, s.handle, volume, 2, 0, 0);
            muteGainNow = muteGainTarget;
        }
        // The new level is sent once, then now equals target. Without a music handle the change
        // stays pending. A target of 0.5 sends 50 and a target of 0 sends 2, because 0 is what
        // stopBgm() sends to fade out.
        if (bgmLevelNow != bgmLevelTarget && bgmRequestHandle_ != 0) {
            const uint32_t volume = static_cast<uint32_t>(std::max(soundWholeVolume(bgmLevelTarget), 2));
            request(14, bgmRequestHandle_, volume, static_cast<uint32_t>(bgmLevelFade), 0, 0);
            bgmLevelNow = bgmLevelTarget;
        }
        request(15);
    }
    mixBuffer_.clear();
    mixSteps_ = 0;
    // Mixing does not depend on active, so the driver keeps stepping before start().
    if (booted_)
        for (int i = 0; i < kStepsPerTick; ++i) mixStep();
    if (output_.isOpen()) {
        // One more step tops up a device queue that has fallen below the low-water mark. The push
        // counts frames, hence half the sample count.
        if (output_.queued() < kLowWaterFrames) mixStep();
        output_.push(mixBuffer_.data(), static_cast<int32_t>(mixBuffer_.size() / 2));
    }
}

void SoundSystem::logSe(const char* word, int32_t id, double volume, double attenuation, int32_t area,
                        uint32_t handle) const {
    if (!seLogEnabled()) return;
    char line[160];
    std::snprintf(line, sizeof line, "[se] %s id 0x%x vol %.2f att %.3f area %d/%d -> handle 0x%08lx", word,
                  static_cast<unsigned>(id), volume, attenuation, area, listenerArea,
                  static_cast<unsigned long>(handle));
    logLine(line);
}

// The effect number sent is id + 1, the same offset findSeHandle() compares against. A volume of
// 1.5 becomes 150 and is clamped to 127. When muted with gain 0 the sound still starts, at volume
// 4, so the caller gets a handle from the request.
uint32_t SoundSystem::playSe(float volume, int32_t id) {
    if (!active) return 0;
    int32_t v;
    if (!muted || muteBypass)
        v = soundWholeVolume(volume);
    else
        v = muteGainNow == 0.0f ? 4 : soundWholeVolume(double{muteGainNow} * volume);
    const uint32_t handle = request(6, static_cast<uint32_t>(id + 1), clampVolume(v), 50, 0);
    last2DHandle = handle;
    logSe("2d", id, volume, 1.0, -1, handle);
    return handle;
}

uint32_t SoundSystem::playSe3D(float volume, int32_t id, const float* p) {
    if (!active) return 0;
    const float gain = muted && !muteBypass ? muteGainNow : 1.0f;
    float x = volume;
    // Adding 100 to the volume asks for tracking: 100.5 means volume 0.5, followed by tick(). Such
    // a sound starts even when out of range, because the listener may come closer later.
    const bool keep = x >= 100.0f;
    if (keep) x -= 100.0f;
    const float d = tenthDistance(listenerPosition, p);
    // Falloff is quadratic in tenths of a unit. At volume 1.0 and 1000 units, d is 100 and a is 1
    // - 10000 / 20000 = 0.5.
    const float a = x - d * d / 20000.0f;
    if (a < 0.05f && !keep) {
        logSe("3d too far", id, x, a, -1, 0);
        return 0;
    }
    int32_t area = -1;
    int32_t code = 0;
    // The code counts only when bits 12 to 15 hold 1; its low four bits are then the area, so
    // 0x1003 gives area 3. Otherwise the area stays -1, which matches any listener area below.
    if (areaLookupHook && areaLookupHook(p, code) && ((code >> 12) & 0xF) == 1) area = code & 0xF;
    if (!(area == listenerArea || area == -1 || listenerArea == -1)) {
        logSe("3d other area", id, x, a, area, 0);
        return 0;
    }
    const Vec3 r = normalised(listenerRight);
    const Vec3 v = normalised({p[0] - listenerPosition[0], p[1] - listenerPosition[1], p[2] - listenerPosition[2]});
    uint32_t vol = 2;
    uint32_t pan = 50;
    if (gain != 0.0f) {
        // Volume enters twice, once inside a and once as a factor: 0.5 at zero distance gives
        // 0.25, sent as 25.
        vol = clampVolume(soundWholeVolume(double{std::clamp(a, 0.0f, 1.0f)} * x));
        // The dot product with the right vector maps -1..1 to 0..100. With right (0, 0, 1), a
        // source at offset (0, 0, 10) gives 100 and one at (0, 0, -10) gives 0. Height is left out
        // of the product but still counts in the length, so a source overhead lands at 50.
        const int32_t side = soundSaturatingTrunc((v[0] * r[0] + v[2] * r[2] + 1.0f) * 50.0);
        pan = static_cast<uint32_t>(std::clamp(side, 0, 100));
    }
    const uint32_t handle = request(6, static_cast<uint32_t>(id + 1), vol, pan, 0);
    logSe("3d", id, x, a, area, handle);
    if (handle == 0) return 0;
    // The top four bits of a handle pick the tracking entry. The stored volume no longer has the
    // added 100, as update3D() expects.
    if (keep) tracked[handle >> 28] = {handle, {p[0], p[1], p[2]}, x};
    return handle;
}

// Uses the falloff of playSe3D() without its area and range tests. A result of 0 makes tick()
// forget the handle.
int32_t SoundSystem::update3D(float volume, uint32_t handle, const float* p) {
    if (!active) return 0;
    const float d = tenthDistance(listenerPosition, p);
    const float a = volume - d * d / 20000.0f;
    int32_t v = std::clamp(soundWholeVolume(double{std::clamp(a, 0.0f, 1.0f)} * volume), 0, kMaxVolume);
    if (handle == 0) return 0;
    // Volumes below 3 are sent as 2, so distance alone never sends the 0 that stopSe() uses for a
    // fade-out.
    if (v < 3) v = 2;
    return static_cast<int32_t>(request(14, handle, static_cast<uint32_t>(v), 0, 0, 0));
}

// If the same effect plays in several slots, the lowest slot wins.
uint32_t SoundSystem::findSeHandle(int32_t id) {
    if (!active) return 0;
    for (const RequestSlot& s : slots_) {
        const bool effect = (s.kind() & (kKindSynth | kKindStreamed)) != 0;
        if (effect && s.handle != 0 && s.soundId == static_cast<uint16_t>(id + 1)) return s.handle;
    }
    return 0;
}

void SoundSystem::stopSe(uint32_t handle, int32_t fade) {
    if (!active || handle == kHandleNone) return;
    if (handle == kHandleAll) {
        request(12, static_cast<uint32_t>(fade));
        for (TrackedSound& t : tracked) t.handle = 0;
        return;
    }
    if (handle == 0 || !handleLive(handle)) return;
    if (fade != 0)
        request(14, handle, 0, static_cast<uint32_t>(fade), 0, 0);
    else
        request(10, handle);
    // Cleared even when a fade was requested; otherwise the next tick() would send a distance
    // volume over the fade.
    tracked[handle >> 28] = TrackedSound{};
}

// Only stores the position. The volume follows at the next unmuted tick(), and only for a sound
// that was started as tracked.
void SoundSystem::moveSe3D(uint32_t handle, const float* p) {
    if (!active || !handleLive(handle)) return;
    tracked[handle >> 28].position = {p[0], p[1], p[2]};
}

// A deferred voice starts at the prepare volume while its real one waits in keptVoiceVolume, which
// pauseVoice(false) later sends.
void SoundSystem::playVoice(float volume, int32_t id, bool deferred) {
    if (!active) return;
    int32_t v;
    if (muted && !muteBypass)
        v = muteGainNow == 0.0f ? 4 : soundWholeVolume(double{muteGainNow} * volume);
    else
        v = soundWholeVolume(volume);
    v = static_cast<int32_t>(clampVolume(v));
    if (deferred) keptVoiceVolume = static_cast<int16_t>(v);
    voiceVolume = volume;
    voiceHandle = request(8, static_cast<uint32_t>(id + 186), deferred ? IopSound::kPrepareVolume : v, 50);
}

// Ignores the mute state, and returns the clamped volume even when inactive, though no voice is
// started then.
int32_t SoundSystem::playVoiceFull(float volume, int32_t id) {
    if (active) {
        voiceHandle = request(8, static_cast<uint32_t>(id + 186), IopSound::kPrepareVolume, 50);
        voiceVolume = volume;
    }
    keptVoiceVolume = static_cast<int16_t>(clampVolume(soundWholeVolume(volume)));
    return keptVoiceVolume;
}

void SoundSystem::pauseVoice(bool hold) {
    if (voiceHandle == 0) return;
    if (hold) {
        request(5, voiceHandle, 0);
        // Clearing the kept volume sends the next release down the last branch, with 100, instead
        // of repeating the deferred start.
        keptVoiceVolume = 0;
    } else if (keptVoiceVolume != 0) {
        request(4, voiceHandle, static_cast<uint32_t>(keptVoiceVolume));
    } else {
        request(5, voiceHandle, 100);
    }
}

void SoundSystem::stopVoice() {
    if (active && voiceHandle != 0 && voiceHandle != kHandleNone) {
        if (voiceHandle == kHandleAll)
            request(13, 0);
        else
            request(10, voiceHandle);
    }
    // The handle is dropped even when the system is inactive, so later volume and pause calls do
    // nothing.
    voiceHandle = 0;
    voiceVolume = 0.0f;
}

void SoundSystem::stopVoiceHandle(uint32_t handle, int32_t fade) {
    if (!active || handle == 0 || handle == kHandleNone) return;
    if (handle == kHandleAll)
        request(13, static_cast<uint32_t>(fade));
    else if (fade != 0)
        request(14, handle, 0, static_cast<uint32_t>(fade), 0, 0);
    else
        request(10, handle);
}

void SoundSystem::setVoiceVolume(float volume) {
    if ((muted && !muteBypass) || voiceHandle == 0) return;
    const int32_t v = std::clamp(soundWholeVolume(volume), 2, kMaxVolume);
    request(14, voiceHandle, static_cast<uint32_t>(v), 4, 0, 0);
    voiceVolume = volume;
}

int32_t SoundSystem::voiceState() { return active && voiceHandle != 0 && request(20, voiceHandle) != 0 ? 4 : 0; }

void SoundSystem::playBgm(int32_t id, int32_t fade, int32_t loop) {
    if (!active) return;
    if (id == -1) {
        stopBgm(0);
        return;
    }
    // The music number is id + 2, and bit 0x20000 is set when loop is 0: id 5 gives 7 with loop 1
    // and 0x20007 with loop 0.
    const uint32_t code = static_cast<uint32_t>(id + 2) | (loop == 0 ? 0x20000u : 0u);
    previousBgmCode_ = currentBgmCode_;
    currentBgmCode_ = code;
    bgmStartHandle_ = request(3, code, 100, static_cast<uint32_t>(fade));
    bgmId = id;
    // Equal levels cancel a fade still pending for the previous music.
    bgmLevelNow = bgmLevelTarget = 1.0f;
    bgmLevelFade = 4;
}

void SoundSystem::stopBgm(int32_t fade) {
    if (!active) return;
    // With the music level at 0 there is nothing to hear fading, so the stop is immediate.
    if (bgmLevel == 0.0f) fade = 0;
    if (bgmRequestHandle_ != 0) {
        if (fade != 0)
            request(14, bgmRequestHandle_, 0, static_cast<uint32_t>(fade), 0, 0);
        else
            request(10, bgmRequestHandle_);
    }
    currentBgmCode_ = kNoBgmCode;
    bgmId = -1;
}

void SoundSystem::fadeOutBgm(int32_t mode) {
    if (mode == 1 || mode == 2)
        stopBgm(20);
    else if (mode == 0)
        stopBgm(16);
    else
        return;
    // With the id at 0, currentBgmCode() reports -1 at once, even while the fade is still running.
    bgmCurrentId_ = bgmPreviousId_ = 0;
}

int32_t SoundSystem::currentBgmCode() {
    if (!active || bgmRequestHandle_ == 0 || request(20, bgmRequestHandle_) == 0) return -1;
    // The mask keeps 18 bits, enough to include the 0x20000 bit from playBgm().
    const uint32_t code = bgmCurrentId_ & 0x3FFFF;
    return code == 0 ? -1 : static_cast<int32_t>(code);
}

int32_t SoundSystem::bgmPlayTicks() {
    if (bgmRequestHandle_ == 0) return 0;
    // Request 20 answers with the slot index plus one, leaving 0 for "not playing": an answer of 3
    // means slots_[2].
    const uint32_t index = request(20, bgmRequestHandle_);
    return index == 0 ? 0 : static_cast<int32_t>(slots_[index - 1].playTicks);
}

// Only records the wish; tick() sends the lower volumes.
void SoundSystem::muteSeAndVoice() {
    muted = true;
    muteGainTarget = 0.0f;
}

void SoundSystem::unmuteSeAndVoice() {
    muted = false;
    muteGainTarget = 1.0f;
}

// The right vector need not have unit length, since playSe3D() normalises it.
void SoundSystem::setListener(const float* position, const float* right) {
    listenerPosition = {position[0], position[1], position[2]};
    listenerRight = {right[0], right[1], right[2]};
}

void SoundSystem::applyLevels(float bgm, float se, float voice) {
    if (!active) return;
    bgmLevel = bgm;
    seLevel = se;
    voiceLevel = voice;
    request(18, static_cast<uint32_t>(soundWholeVolume(bgm)), static_cast<uint32_t>(soundWholeVolume(se)),
            static_cast<uint32_t>(soundWholeVolume(voice)));
}

void SoundSystem::setEffect(int32_t mode, int32_t depth) {
    if (!active) return;
    effectMode = mode;
    effectDepth = depth;
    request(19, static_cast<uint32_t>(mode), static_cast<uint32_t>(depth));
}

// Unlike setEffect(), this limits the depth before storing and sending it: 0x5000 becomes 0x4000.
void SoundSystem::setEffectDepth(int32_t depth) {
    if (!active) return;
    effectDepth = std::clamp(depth, -0x3000, 0x4000);
    request(19, static_cast<uint32_t>(effectMode), static_cast<uint32_t>(effectDepth));
}

SoundSystem* audioInstall(bool openOutput) {
    if (installedManager()) {
        // The game's pointer is cleared before the manager is destroyed, and the manager goes
        // before the system it was built on.
        game::soundSetManager(nullptr);
        installedManager().reset();
    }
    // Destroying the old system closes its output before the new one tries to open the device. If
    // init() then fails, nothing is installed.
    installedSystem().reset();
    auto system = std::make_unique<SoundSystem>();
    if (!system->init(openOutput)) {
        logLine("[audio] " + system->lastError() + " (sound stub stays installed)");
        return nullptr;
    }
    installedSystem() = std::move(system);
    installedManager() = std::make_unique<GameSoundManager>(*installedSystem());
    game::soundSetManager(installedManager().get());
    // The caller gets a borrowed pointer, valid until the next audioInstall() or audioShutdown().
    return installedSystem().get();
}

void audioShutdown() {
    game::soundSetManager(nullptr);
    installedManager().reset();
    installedSystem().reset();
}

void audioReloadArchive() {
    if (installedSystem()) installedSystem()->reloadArchive();
}

SoundSystem* audioInstalledSystem() { return installedSystem().get(); }

}  // namespace zimbrel::audio
