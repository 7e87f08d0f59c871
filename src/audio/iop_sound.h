// The model of the console's sound driver: 24 voices, five stream channels
// (channel 0 the music, 1..4 voices and streamed effects), eight sound-effect
// channels playing bank notes, and the four status words it reports. The
// request layer reaches it only through numbered commands (SoundSystem::iopCommand).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/iop_voice.h"
#include "audio/sound_archive.h"
#include "audio/sound_bank.h"
#include "audio/sound_formats.h"

namespace zimbrel::audio {

class IopSound;

// A STER stream split into two block sources, one per channel.
class SterPairSource {
public:
    class View : public BlockSource {
    public:
        View(SterPairSource& pair, int channel) : pair_(pair), channel_(channel) {}
        bool next(int16_t* samples, uint8_t& flags) override;

    private:
        SterPairSource& pair_;
        int channel_;
    };

    SterStreamReader reader;
    View left{*this, 0};
    View right{*this, 1};
    bool ended = false;
    // A stream played on one voice keeps no right blocks (nothing would take them).
    bool rightUsed = true;

    std::size_t queued(int channel) const { return queues_[channel].size(); }

private:
    using Block = std::array<int16_t, kAdpcmBlockSamples>;
    std::deque<Block> queues_[2];
};

// Streams entries of the archive; the driver counts the reads.
class EntrySource : public SterStreamReader::Source {
public:
    void bind(IopSound* driver, SoundArchive* archive) {
        driver_ = driver;
        archive_ = archive;
    }
    void setEntry(uint64_t offset, uint32_t size) {
        entryOffset_ = offset;
        entrySize_ = size;
    }
    uint64_t entryOffset() const { return entryOffset_; }
    uint32_t entrySize() const { return entrySize_; }
    // Reads stay inside the entry.
    int64_t read(int64_t offset, uint8_t* buffer, int64_t length) override;

private:
    IopSound* driver_ = nullptr;
    SoundArchive* archive_ = nullptr;
    uint64_t entryOffset_ = 0;
    uint32_t entrySize_ = 0;
};

struct StreamChannel {
    static constexpr int32_t kFlagStopped = 0x1;
    static constexpr int32_t kFlagStereo = 0x100;
    static constexpr int32_t kFlagHeld = 0x10000;

    int32_t active = 0;  // the entry word with bit 16 set, 0 when free
    int32_t flags = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    int32_t targetPan = 0;
    int32_t panPeriod = 0;
    int32_t panCountdown = 0;
    bool startKeyed = true;  // false: loaded at volume 123, waits for a volume command
    int32_t targetVolume = 0;
    int32_t volumePeriod = 0;
    int32_t volumeCountdown = 0;
    bool keyed = false;
    bool started = false;
    bool endReached = false;
    int32_t firstVoice = 18;
    int32_t pitch = 4096;
    std::unique_ptr<SterPairSource> pair;
    std::unique_ptr<MemoryVagSource> vag;
    std::vector<uint8_t> vagBytes;
    bool done = false;

    bool stereo() const { return (flags & kFlagStereo) != 0; }
};

struct SeChannel {
    int32_t countdown = 0;  // 0 idle, 1 cut at the next step, -1 until stopped
    int32_t owner = 0;
    int32_t program = 0;
    int32_t note = 0;
    int32_t pan = 0;  // 0..126, 64 centre
    int32_t targetPan = 0;
    int32_t panPeriod = 0;  // -1 after a stop: no more fades
    int32_t panCountdown = 0;
    int32_t volume = 0;
    int32_t targetVolume = 0;
    int32_t volumePeriod = 0;
    int32_t volumeCountdown = 0;
    std::unique_ptr<MemoryVagSource> source;
    SoundBankNote note_;
};

struct IopEffect {
    int32_t mode = 0;
    int32_t depthLeft = 0;
    int32_t depthRight = 0;
    int32_t delay = 0;
    int32_t feedback = 0;
    int32_t depth = 0;
    bool enabled = false;
};

using IopStatus = std::array<uint32_t, 4>;

// One driver step of a volume or pan fade: each time the countdown runs out the
// value moves two toward its target, landing on it and ending the fade. True when it moved.
bool fadeStep(int32_t& value, int32_t target, int32_t& period, int32_t& countdown);

// Arguments of one driver command, filled by the request layer before it issues the command.
struct IopCommandRecord {
    int32_t argument = 0;
    std::array<int32_t, 8> args{};  // args[1]..args[7]
    int32_t subOperation = 0;
    uint32_t entryWord = 0;  // archive entry in bits 0..15, bit 16 stereo
    uint16_t startVolume = 0;
    uint8_t startPan = 0;
};

class IopSound {
public:
    static constexpr int kVoices = 24;
    static constexpr int kStreamChannels = 5;
    static constexpr int kSeChannels = 8;
    static constexpr int32_t kStreamAdsr1 = 15;
    static constexpr int32_t kStreamAdsr2 = 8129;
    static constexpr int32_t kPrepareVolume = 123;

    void bind(SoundArchive* archive, SoundBank* bank);
    void resetAll();
    void resetForArchive();
    IopStatus status() const;
    void tick();
    void mix(int16_t* out, int frames);

    // Stream channels.
    void startStream(int ch, uint32_t entryWord, int32_t volume, int32_t pan);
    void setStreamVolume(int ch, int32_t volume);
    void setStreamVoice(int ch, int32_t voice);
    void fadeStream(int ch, int32_t volume, int32_t volumePeriodArg, int32_t pan, int32_t panPeriodArg);
    void pauseStream(int ch, int32_t resume);
    void stopStream(int ch);
    void resetStream(int ch);

    // Sound-effect channels.
    void startSe(int k, int32_t program, uint32_t packed, int32_t owner, int32_t pan);
    void fadeSe(int k, int32_t volume, int32_t volumePeriodArg, int32_t pan, int32_t panPeriodArg);
    void stopSe(int k);
    void resetSe(int k);

    void setEffect(const IopEffect& effect) { effect_ = activeEffect_ = effect; }
    // Recorded only: the mix applies no effect.
    const IopEffect& effect() const { return activeEffect_; }

    SoundArchive* archive = nullptr;
    SoundBank* bank = nullptr;
    std::array<IopVoice, kVoices> voices{};
    uint16_t masterLeft = 0x3ff0;
    uint16_t masterRight = 0x3ff0;
    std::array<StreamChannel, kStreamChannels> streams{};
    std::array<SeChannel, kSeChannels> ses{};
    std::array<EntrySource, kStreamChannels> entrySources{};
    bool stereoOutput = true;
    bool halted = false;
    int32_t startCounter = 0;

private:
    void keyStreamVoices(StreamChannel& c);
    void applyStreamVolume(StreamChannel& c);
    void stepStreamFade(StreamChannel& c);
    void endStreamStep(int ch);
    void applySeVolume(int k);
    void stepSeFade(int k);
    void clearStreamVoices(StreamChannel& c);
    void keyOffStreamVoices(StreamChannel& c);

    IopEffect effect_;
    IopEffect activeEffect_;
    std::vector<int32_t> accLeft_;
    std::vector<int32_t> accRight_;
};

// Gains of a stream's voices: first voice in the returned .first (left << 16 | right), second voice in .second.
struct StreamGains {
    uint32_t first = 0;
    uint32_t second = 0;
};
StreamGains streamPanLaw(int32_t volume, int32_t pan, bool stereoSource, bool stereoOutput);

}  // namespace zimbrel::audio
