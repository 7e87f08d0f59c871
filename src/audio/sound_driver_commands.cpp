// The sound system's side of the driver: numbered commands with their argument
// record, the boot sequence, and archive and bank loading.
#include "audio/sound_folders.h"
#include "audio/sound_system.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::audio {

namespace {
// Indexed by stream channel: boot() sends entry i with command 0x0980 + i, so the list needs one
// entry per stream channel.
constexpr int32_t kStreamFirstVoices[IopSound::kStreamChannels] = {18, 20, 21, 22, 23};
}  // namespace

// The low four bits of the code carry a channel and the rest choose the command: 0x0A03 fades
// stream channel 3. Further parameters come from record_, so a caller fills that before the call.
int32_t SoundSystem::iopCommand(uint32_t code, int32_t argument) {
    // Commands with bit 0x1000 take their parameters from the record and the status poll takes
    // none, so for these the stored argument stays as it was.
    if (code != 0x8200 && !(code & 0x1000)) record_.argument = argument;
    const int ch = static_cast<int>(code & 0xF);
    const auto& args = record_.args;
    switch (code & ~0xFu) {
        case 0x0000:
            if (argument == 1)
                driver_.resetAll();
            else if (argument == 2)
                driver_.halted = true;
            break;
        case 0x0010: driver_.stereoOutput = true; break;
        case 0x0020: driver_.stereoOutput = false; break;
        case 0x0030:
            // Two 16-bit volumes share the argument, left in the low half: 0x3ff03ff0 from boot()
            // sets both to 0x3ff0.
            driver_.masterLeft = static_cast<uint16_t>(argument & 0xFFFF);
            driver_.masterRight = static_cast<uint16_t>(static_cast<uint32_t>(argument) >> 16);
            break;
        case 0x0410:
            driver_.startSe(record_.argument, args[1], static_cast<uint32_t>(args[2]), args[3], args[4]);
            break;
        case 0x0420: driver_.stopSe(argument); break;
        case 0x0450: driver_.fadeSe(ch, argument, args[1], args[2], args[3]); break;
        case 0x0950: driver_.setStreamVolume(ch, argument); break;
        case 0x0980: driver_.setStreamVoice(ch, argument); break;
        case 0x0A00: driver_.fadeStream(ch, argument, args[1], args[2], args[3]); break;
        case 0x0A10: driver_.pauseStream(ch, argument); break;
        case 0x1040: {
            IopEffect effect;
            effect.mode = args[2] & 0xFF;
            // setEffectRequest() sets bit 0x100 for every mode, so mode 0 is what switches the
            // effect off.
            effect.enabled = (args[2] & 0x100) != 0 && effect.mode != 0;
            effect.depthLeft = args[3];
            effect.depthRight = args[4];
            effect.delay = args[5];
            effect.feedback = args[6];
            effect.depth = static_cast<int16_t>(args[7]);
            driver_.setEffect(effect);
            break;
        }
        case 0x1290: bankCommand(); break;
        case 0x1960: driver_.startStream(ch, record_.entryWord, record_.startVolume, record_.startPan); break;
        // The slot state machines read this copy, not the driver, so it has to be refreshed before
        // they run.
        case 0x8200: status_ = driver_.status(); break;
        case 0x8970: driver_.stopStream(argument); break;
        default: break;  // among them 0x0900, 0x0B00, 0x8F00 and 0x1440 + ch: nothing to model
    }
    return 0;
}

// The operation and the archive entry come from record_, not from the command's argument. Failures
// reach the caller only through lastError_ and the log.
void SoundSystem::bankCommand() {
    const int64_t entry = record_.entryWord & 0xFFFF;
    switch (record_.subOperation) {
        case 4: {
            const std::filesystem::path path = soundActiveFolder();
            if (!archive_.open(path)) lastError_ = archive_.error();
            logLine("[audio] sound archive " + utf8Text(path) + (lastError_.empty() ? "" : ": " + lastError_));
            break;
        }
        case 1:
        case 2: {
            std::string error;
            if (!bank_.parse(archive_.readEntry(entry, UINT64_MAX), error)) {
                lastError_ = "HD entry " + std::to_string(entry) + ": " + error;
                logLine("[audio] SE bank not loaded (" + lastError_ + "): synth sound effects are silent");
            }
            break;
        }
        case 3:
            // The sound-effect channels play from the old body: they stop before it goes.
            for (int k = 0; k < IopSound::kSeChannels; ++k) driver_.resetSe(k);
            // selectSoundSet() sends the HD entry with operation 2 before this body.
            bank_.body = archive_.readEntry(entry, UINT64_MAX);
            break;
        default: break;
    }
}

// A cold boot resets slots, sound set, levels and row map and opens the archive; a warm boot keeps
// them. Both forget the music and send voices, effect and volumes again.
void SoundSystem::boot(bool warm) {
    if (!warm) {
        requestFlags_ = 0;
        sequence_ = 0;
        for (RequestSlot& s : slots_) clearSlot(s);
        soundSetIndex_ = 0;
        // No set counts as loaded, so selectSoundSet() does not take its first set for the current
        // one.
        hdEntry_ = bdEntry_ = -1;
        driver_.bind(&archive_, &bank_);
        booted_ = true;
        // bankCommand() reads the operation from the record, so it is set before the command goes
        // out.
        record_.subOperation = 4;
        iopCommand(0x1290, 0);
        wholeBgmLevel_ = wholeSeLevel_ = wholeVoiceLevel_ = 100;
        // With -1 everywhere, startRequest() plays row 1 for each synthesised row until a sound
        // set fills the map.
        rowMap_.fill(-1);
    }
    bgmRequestHandle_ = 0;
    bgmCurrentId_ = bgmPreviousId_ = 0;
    pendingBgm_ = {};
    for (int i = 0; i < IopSound::kStreamChannels; ++i)
        iopCommand(0x980 + static_cast<uint32_t>(i), kStreamFirstVoices[i]);
    iopCommand(0x0B00, 0);
    if (!warm) iopCommand(0x0900, 0);
    effectMode = 5;
    effectDepth = 0;
    request(19, 5, 0);
    request(17, 0x3ff03ff0);
    // After a cold boot this passes 100 three times; after a warm one it writes the current levels
    // back.
    request(18, static_cast<uint32_t>(wholeBgmLevel_), static_cast<uint32_t>(wholeSeLevel_),
            static_cast<uint32_t>(wholeVoiceLevel_));
}

}  // namespace zimbrel::audio
