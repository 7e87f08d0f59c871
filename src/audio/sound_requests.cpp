// The request layer of the sound system: request slots, handles, the request
// types and their per-tick state machines, turned into driver commands.
#include <algorithm>
#include <string>

#include "audio/sound_system.h"
#include "platform/log.h"

namespace zimbrel::audio {

namespace {

// The top four bits of a handle are its slot index. The last slot is 13, so values from 0xE0000000
// up name no slot and must not index slots_.
constexpr uint32_t kHandleLimit = 0xE0000000;
constexpr uint32_t kVoiceRowLimit = 0xFFFF;

// Both ends are inclusive.
struct SlotRange {
    int first;
    int last;
};

// Music has slot 9 to itself, while streamed effects and voices compete for slots 10 to 13.
// allocSlot() counts driver channels from the first slot of the range, so moving a range also
// moves its channels.
SlotRange rangeOf(uint32_t kind) {
    if (kind & (kKindSynth | kKindSynthAlt)) return {1, 8};
    if (kind & kKindSlotZero) return {0, 0};
    if (kind & kKindBgm) return {9, 9};
    return {10, 13};
}

bool isSynth(uint32_t kind) { return (kind & (kKindSynth | kKindSynthAlt)) != 0; }

// Effect settings by mode: mode, depth left, depth right, delay, feedback.
constexpr int32_t kSoundEffectModes[6][5] = {{0, 0, 0, 0, 0},
                                             {1, 0x7fff, 0x7fff, 35, 35},
                                             {2, 0x7fff, 0x7fff, 35, 35},
                                             {3, 0x7fff, 0x7fff, 35, 35},
                                             {4, 0x7fff, 0x7fff, 35, 35},
                                             {5, 0x7fff, 0x7fff, 35, 35}};

// Volume 60 with bit 15 set in b gives 0xBC, and without it 0x3C. Volumes below 3 become 2 and
// those above 127 become 127, which leaves the top bit free for the mark.
uint8_t volumeByte(uint32_t b, int32_t volume) {
    // Bit 15 of the caller's volume asks for a quiet start; the volume itself stays below it.
    const uint8_t quiet = (b & 0x8000) ? 0x80 : 0;
    return static_cast<uint8_t>(quiet | std::clamp(volume < 3 ? 2 : volume, 0, 127));
}

}  // namespace

// Counts in bits 20 to 27 of a handle and wraps from 0xFF00000 to 0x100000. Zero is left out, so
// even a handle in slot 0 with no low bits differs from "no handle".
uint32_t SoundSystem::nextSequence() {
    sequence_ += 0x100000;
    if (sequence_ > 0xFF00000) sequence_ = 0x100000;
    return sequence_;
}

// The whole handle has to match, sequence included, so a handle kept from a sound that has since
// left the slot is refused.
bool SoundSystem::handleLive(uint32_t handle) const {
    if (handle == 0 || handle >= kHandleLimit) return false;
    return slots_[handle >> 28].handle == handle;
}

RequestSlot* SoundSystem::liveSlot(uint32_t handle) { return handleLive(handle) ? &slots_[handle >> 28] : nullptr; }

// Everything but the tag goes back to its default, including the handle, which makes the slot free
// for allocSlot().
void SoundSystem::clearSlot(RequestSlot& s) {
    const uint16_t tag = s.tag;
    s = RequestSlot{};
    s.tag = tag;
}

int32_t SoundSystem::levelFor(uint32_t kind) const {
    if (kind & kKindStreamed) return wholeSeLevel_;
    if (kind & kKindVoice) return wholeVoiceLevel_;
    return wholeBgmLevel_;
}

// Entry point for all numbered requests; what a to e mean depends on the type. Starts return a
// handle, or 0 if nothing was started at once. Starts only prepare a slot, and type 15, the tick,
// sends them to the driver.
uint32_t SoundSystem::request(int type, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    switch (type) {
        case 0: boot(false); return 0;
        case 1:
            requestFlags_ |= 0x80000000u;
            iopCommand(0x10, 0);
            return 0;
        case 2:
            requestFlags_ &= ~0x80000000u;
            iopCommand(0x20, 0);
            return 0;
        case 3: return startRequest(a, b, c, d, 3, 0);
        case 4: {
            RequestSlot* s = liveSlot(a);
            if (!s) return 0;
            // Volumes are percentages of the level for the kind: 80 at level 50 gives 40. The
            // result waits in the slot until stepStreamSlot() can send it.
            int32_t v = static_cast<int32_t>(b) * levelFor(s->kind()) / 100;
            if (v < 3) v = 1;
            s->pendingVolume = static_cast<uint16_t>(v);
            s->state = RequestSlot::VolumePending;
            return a;
        }
        case 5: {
            RequestSlot* s = liveSlot(a);
            if (!s) return 0;
            iopCommand(0xA10 + s->channel, static_cast<int32_t>(b));
            return a;
        }
        case 6: return startRequest(a, b, c, d, 6, 0);
        case 7: return startRequest(a, b, c, d, 7, e);
        case 8: return startRequest(a, b, c, 0, 8, 0);
        case 10: return stopNow(a);
        case 11:
            if (requestsHalted()) return 0;
            for (RequestSlot& s : slots_)
                if (s.handle != 0) stopNow(s.handle);
            // Without this, music waiting for the slot would start on a later tick, after
            // everything was stopped.
            pendingBgm_ = {};
            return 0;
        case 12:
        case 13:
            if (requestsHalted()) return 0;
            for (RequestSlot& s : slots_) {
                if (s.handle == 0) continue;
                const bool voice = (s.kind() & kKindVoice) != 0;
                // Type 12 passes over voices and music, type 13 over everything but voices.
                if (type == 12 ? (voice || (s.kind() & kKindBgm)) : !voice) continue;
                // A nonzero a is the period of a fade to silence; zero stops the sound without a
                // fade.
                if (a != 0)
                    setVolume(s.handle, 0, a, 0, 0);
                else
                    stopNow(s.handle);
            }
            return 0;
        case 14: return setVolume(a, b, c, d, e);
        case 15:
            // Lets each synthesised row start again: between two ticks startRequest() accepts a
            // row once.
            startGuard_.fill(false);
            processSlots();
            return 0;
        case 16: selectSoundSet(a, b); return 1;
        case 17: iopCommand(0x30, static_cast<int32_t>(a)); return 0;
        case 18:
            wholeBgmLevel_ = static_cast<int32_t>(a & 0xFFFF);
            wholeSeLevel_ = static_cast<int32_t>(b & 0xFFFF);
            wholeVoiceLevel_ = static_cast<int32_t>(c & 0xFFFF);
            return 0;
        case 19: setEffectRequest(a, b); return 0;
        case 20: {
            // Returns the slot index plus one, so that a live handle in slot 0 is not mistaken for
            // a dead one: 0x30500012 gives 4.
            return handleLive(a) ? (a >> 28) + 1 : 0;
        }
        case 21:
            requestFlags_ &= ~1u;
            iopCommand(0, 1);
            // Follows the driver reset, as the warm boot sends the stream voices, effect and
            // volumes again.
            boot(true);
            return 0;
        case 22:
            iopCommand(0, 2);
            requestFlags_ |= 1u;
            return 0;
        case 23: iopCommand(0x8F00, 0); return 0;
        default: return 0;
    }
}

// Modes from 6 up use row 0, which turns the effect off. Command 0x1040 reads its settings from
// the record, so the arguments are filled before it is sent.
void SoundSystem::setEffectRequest(uint32_t mode, uint32_t depth) {
    const int32_t* row = kSoundEffectModes[mode < 6 ? mode : 0];
    record_.args[2] = row[0] | 0x100;
    record_.args[3] = row[1];
    record_.args[4] = row[2];
    record_.args[5] = row[3];
    record_.args[6] = row[4];
    record_.args[7] = static_cast<int32_t>(depth);
    iopCommand(0x1040, 0);
}

// Type 3 is music, type 8 a voice with its archive row in a, and the others name a row of the
// request table. Music and streamed rows go on to startSlot(); voices and synthesised rows are set
// up here. Returns the handle, or 0 if refused or put off.
uint32_t SoundSystem::startRequest(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int type, uint32_t group) {
    if (type == 3) {
        const RequestSlot* old = liveSlot(bgmRequestHandle_);
        // Asking for the music that already holds the slot changes nothing. The play-once bit is
        // masked off, so it does not make the same music look new.
        if (old && old->soundId == static_cast<uint16_t>(a & ~0x20000u)) return 0;
        if (old) setVolume(bgmRequestHandle_, 0, c, 0, 0);
        const uint32_t handle = startSlot(a, b, c, 0, 3, 0);
        if (handle != 0) {
            bgmRequestHandle_ = handle;
        } else {
            // Music has a single slot, and its equal priority cannot displace the music fading out
            // there. The request waits here, replacing an earlier one, until processSlots() finds
            // bgmRequestHandle_ at 0.
            pendingBgm_ = {true, a, b, c, d};
        }
        return handle;
    }
    if (type == 8) {
        // The stream start reads bit 16 of the handle as stereo: a higher row would start a
        // second voice on the neighbouring channel and leave that channel's request waiting.
        if (a > kVoiceRowLimit) {
            logLine("[audio] voice row " + std::to_string(a) + " refused: rows end at 65535");
            return 0;
        }
        if (driverHalted()) return 0;
        RequestSlot* s = allocSlot(a, soundVoiceRow(), a);
        if (!s) return 0;
        // kPrepareVolume passes through unscaled; other volumes are percentages of the voice
        // level, so 100 at level 50 gives 50.
        int32_t v =
            b == IopSound::kPrepareVolume ? IopSound::kPrepareVolume : static_cast<int32_t>(wholeVoiceLevel_ * b / 100);
        if (v < 3) v = 2;
        // Driver channel 0 belongs to the music, so slots 10 to 13 use channels 1 to 4.
        s->channel = static_cast<uint16_t>(s->channel + 1);
        s->volume = static_cast<uint8_t>(((b & 0x8000) ? 0x80 : 0) | (v & 0x7F));
        s->pan = s->pan2 = static_cast<uint8_t>(c);
        s->panSpeed = 0;
        s->group = 0;
        s->state = RequestSlot::StartPending;
        return s->handle;
    }
    // Row 0 names no sound: its slot would never be served and never freed.
    if (a >= kRequestRows || soundRequestTable()[a].kind == 0) return 0;
    uint32_t rowNumber = a;
    // A synthesised row the loaded set does not provide plays row 1 instead. Streamed rows need no
    // bank and skip this test.
    if (isSynth(soundRequestTable()[rowNumber].kind) && rowMap_[rowNumber] == -1) rowNumber = 1;
    const SoundRequestRow& row = soundRequestTable()[rowNumber];
    if (group != 0) {
        for (int i = 0; i <= 6; ++i) {
            RequestSlot& s = slots_[static_cast<std::size_t>(i)];
            if (s.handle != 0 && s.group == group && s.priority > row.priority) stopNow(s.handle);
        }
    }
    if (!isSynth(row.kind)) return startSlot(rowNumber, b, c, rowNumber, type, group);
    if (startGuard_[rowNumber]) return 0;
    startGuard_[rowNumber] = true;
    RequestSlot* s = allocSlot(rowNumber, row, rowNumber);
    if (!s) return 0;
    // allocSlot() can hand back a slot that is already sounding and left in Playing; its settings
    // stay as they are and the caller gets the existing handle.
    if (s->state == RequestSlot::Playing) return s->handle;
    const int32_t volume = wholeSeLevel_ * static_cast<int32_t>(b) / 100;
    s->volume = volume > 2 ? static_cast<uint8_t>(std::min(volume, 127)) : 1;
    s->pan = s->pan2 = static_cast<uint8_t>(c);
    s->panSpeed = 0;
    // The base note in bits 8 to 15 plus the offset d goes into the high byte of the duration, and
    // the length stays in the low byte. Sound 0x3C05 with d = 2 and length 0x10 gives 0x3E10.
    const uint32_t note = ((row.sound >> 8) & 0xFF) + d;
    s->duration = static_cast<uint16_t>((s->duration & 0xFF) | (note & 0xFF) << 8);
    s->state = RequestSlot::StartPending;
    s->group = group;
    return s->handle;
}

// Prepares a slot for music or a streamed effect. Music takes its code and play-once bit from a;
// an effect is found through rowNumber alone.
uint32_t SoundSystem::startSlot(uint32_t a, uint32_t b, uint32_t c, uint32_t rowNumber, int type, uint32_t group) {
    RequestSlot* s = nullptr;
    int32_t volume = 0;
    uint32_t playOnce = 0;
    const bool bgm = type == 3;
    if (bgm) {
        playOnce = (a & 0x20000) ? RequestSlot::kFlagPlayOnce : 0;
        const uint32_t code = a & ~0x20000u;
        // Bit 16 goes into the handle as the stereo mark, and stepBgmSlot() later takes the entry
        // word from there. The sound id stays the bare code, so that startRequest() can compare
        // it.
        s = allocSlot(code | 0x10000, soundBgmRow(), code);
        volume = wholeBgmLevel_ * static_cast<int32_t>(b) / 100;
    } else {
        if (driverHalted()) return 0;
        const SoundRequestRow& row = soundRequestTable()[rowNumber];
        // The row's archive entry becomes the low part of the handle, from which stepStreamSlot()
        // reads it back at the start.
        s = allocSlot(row.sound, row, rowNumber);
        volume =
            b == IopSound::kPrepareVolume ? IopSound::kPrepareVolume : wholeSeLevel_ * static_cast<int32_t>(b) / 100;
    }
    if (!s) return 0;
    if (!bgm) s->channel = static_cast<uint16_t>(s->channel + 1);
    s->flags |= playOnce;
    s->volume = volumeByte(b, volume);
    s->panSpeed = 0;
    if (bgm) {
        s->pan = s->pan2 = 50;
        // The target volume is put aside and the music begins at 1. stepBgmSlot() starts the rise
        // once the driver reports the stream active, or drops the fade-in.
        if (c != 0) {
            s->fadeInVolume = s->volume;
            s->fadeInPeriod = static_cast<uint8_t>(c);
            s->volume = 1;
        }
    } else {
        s->pan = s->pan2 = static_cast<uint8_t>(c);
    }
    s->group = group;
    s->state = RequestSlot::StartPending;
    return s->handle;
}

// Finds a slot in the range for the row's kind and gives it a new handle, or returns one already
// playing the same sound if the start mode allows. Null means refused. The caller still has to set
// volume, pan and state.
RequestSlot* SoundSystem::allocSlot(uint32_t lowBits, const SoundRequestRow& row, uint32_t soundId) {
    const SlotRange range = rangeOf(row.kind);
    RequestSlot* free = nullptr;
    RequestSlot* candidate = nullptr;
    for (int i = range.first; i <= range.last; ++i) {
        RequestSlot& s = slots_[static_cast<std::size_t>(i)];
        if (row.startMode != 3 && s.handle != 0 && s.soundId == static_cast<uint16_t>(soundId)) {
            // Start mode 1 refuses a second instance. Other modes also refuse while the first has
            // not started yet.
            if (row.startMode == 1 || s.state == RequestSlot::StartPending) return nullptr;
            // A sound with a length is marked for restart, which the caller turns into a new
            // start; one with length 0 simply plays on.
            s.state = (s.duration & 0xFF) != 0 ? RequestSlot::Restart : RequestSlot::Playing;
            return &s;
        }
        if (s.handle == 0) {
            if (!free) free = &s;
        } else if (s.priority < row.priority && (!candidate || s.priority < candidate->priority)) {
            candidate = &s;
        }
    }
    RequestSlot* taken = free;
    // A free slot is preferred, then the weakest sound strictly below the new priority. With
    // priorities 5, 3 and 3 and a new 4, the first 3 gives way; equals are not displaced.
    if (!taken && candidate) {
        stopNow(candidate->handle);
        taken = candidate;
    }
    if (!taken) return nullptr;
    clearSlot(*taken);
    const int index = static_cast<int>(taken - slots_.data());
    // Slot 9, sequence 0x2300000 and low bits 0x10005 give 0x92310005. The low bits are masked to
    // 20 so that they cannot spill into the sequence.
    taken->handle = static_cast<uint32_t>(index) << 28 | nextSequence() | (lowBits & 0xFFFFF);
    taken->channel = static_cast<uint16_t>(index - range.first);
    taken->programWord = static_cast<uint16_t>(row.sound & 0xFFFF);
    taken->flags = row.kind | RequestSlot::kFlagInUse;
    taken->groupWord = row.group;
    taken->priority = row.priority;
    taken->duration = row.duration;
    taken->volumeScale = row.volumeScale;
    taken->soundId = static_cast<uint16_t>(soundId);
    return taken;
}

// Returns 1 if the handle was live, though the sound may go on until a later tick.
uint32_t SoundSystem::stopNow(uint32_t handle) {
    RequestSlot* s = liveSlot(handle);
    if (!s) return 0;
    if (isSynth(s->kind())) {
        // The handle dies at once; the slot stays busy until the channel is idle.
        s->flags |= RequestSlot::kFlagStopping;
        // A bare sequence number is nonzero, so allocSlot() still sees the slot as taken. Its top
        // bits are 0 and no longer point to this slot, which is 1 or higher.
        s->handle = nextSequence();
        return 1;
    }
    // Read before stopSlot(), which may clear the slot and its kind.
    const bool bgm = (s->kind() & kKindBgm) != 0;
    stopSlot(*s);
    // Stopping the music drops the one waiting behind it too, or that would begin as soon as the
    // slot is free.
    if (bgm) pendingBgm_ = {};
    return 1;
}

void SoundSystem::stopSlot(RequestSlot& s) {
    // A start still pending has not reached the driver, so there is no channel to stop and the
    // slot can be freed at once.
    if (s.state == RequestSlot::StartPending) {
        if (s.kind() & kKindBgm) {
            bgmRequestHandle_ = 0;
            bgmCurrentId_ = 0;
        }
        clearSlot(s);
        return;
    }
    if (s.flags & RequestSlot::kFlagStopping) return;
    iopCommand(0x8970, s.channel);
    s.flags |= RequestSlot::kFlagStopping;
    // If the driver has not reported the stream active by now, the step functions free the slot
    // after four more ticks in Playing.
    s.countdown = 4;
}

// Changes volume to b over period c and, if the pan speed e is nonzero, moves the pan to d. Volume
// 0 on a stream is a fade-out that ends in a stop.
uint32_t SoundSystem::setVolume(uint32_t handle, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    RequestSlot* s = liveSlot(handle);
    if (!s) return 0;
    // A fade to silence is final: later changes are accepted but have no effect.
    if (s->flags & RequestSlot::kFlagFadingToSilence) return 1;
    // Pan speed 0 means the caller gives no pan, so the slot's present one is sent along with the
    // fade.
    if (e == 0) {
        d = s->pan;
        e = s->panSpeed;
    }
    const bool stopping = (s->flags & RequestSlot::kFlagStopping) != 0;
    if (isSynth(s->kind())) {
        int32_t v = std::max(static_cast<int32_t>(b) * wholeSeLevel_ / 100, 2);
        if (!stopping) {
            s->fadeInPeriod = static_cast<uint8_t>(c);
            v = std::max(v * wholeSeLevel_ / 100, 2);
            s->pan = static_cast<uint8_t>(d);
            s->panSpeed = static_cast<uint8_t>(e);
            record_.args[1] = static_cast<int32_t>(c);
            record_.args[2] = static_cast<int32_t>(d);
            record_.args[3] = static_cast<int32_t>(e);
            iopCommand(0x450 + s->channel, v);
        }
        return 1;
    }
    if (stopping) return 0;
    int32_t v = static_cast<int32_t>(b);
    // Zero is kept for silence, so a nonzero request is held at 2 or more: volume 1 at level 50
    // would round down to 0 and be taken for a fade-out.
    if (v != 0) v = std::max(v * levelFor(s->kind()) / 100, 2);
    s->pan = static_cast<uint8_t>(d);
    s->panSpeed = static_cast<uint8_t>(e);
    record_.args[1] = static_cast<int32_t>(c);
    record_.args[2] = static_cast<int32_t>(d);
    record_.args[3] = static_cast<int32_t>(e);
    iopCommand(0xA00 + s->channel, v);
    if (v == 0) s->flags |= RequestSlot::kFlagFadingToSilence;
    return 1;
}

void SoundSystem::processSlots() {
    // The step functions below judge by status_, so the driver is polled once before they run and
    // all slots see the same moment.
    iopCommand(0x8200, 0);
    for (RequestSlot& s : slots_) {
        if (s.state == RequestSlot::Free) continue;
        const uint32_t kind = s.kind();
        if (isSynth(kind))
            stepSynthSlot(s);
        else if (kind & (kKindStreamed | kKindVoice))
            stepStreamSlot(s);
        else if (kind & kKindBgm)
            stepBgmSlot(s);
    }
    // Runs after the slots because stepBgmSlot() may just have released the music: the waiting one
    // then takes the slot in the same tick.
    if (bgmRequestHandle_ == 0 && pendingBgm_.set) {
        const PendingBgm p = pendingBgm_;
        // Cleared from a copy first, as startRequest() stores the request here again if it still
        // finds no slot.
        pendingBgm_ = {};
        startRequest(p.code, p.volume, p.fade, p.noteOffset, 3, 0);
    }
}

void SoundSystem::stepSynthSlot(RequestSlot& s) {
    if (s.state == RequestSlot::StartPending) {
        record_.args[1] = s.programWord & 0xFF;
        // Volume sits above the 16-bit note and length: volume 0x64 with 0x3E10 is sent as
        // 0x643E10.
        record_.args[2] = static_cast<int32_t>(uint32_t{s.volume} << 16 | s.duration);
        record_.args[3] = static_cast<int32_t>(s.handle);
        record_.args[4] = s.pan;
        iopCommand(0x410, s.channel);
        s.state = RequestSlot::Playing;
        return;
    }
    if (s.state != RequestSlot::Playing) return;
    // The first tick after the start only sets the flag, without looking at the status, so a voice
    // not yet reported busy is not taken for finished.
    if (!(s.flags & RequestSlot::kFlagSeenActive)) {
        s.flags |= RequestSlot::kFlagSeenActive;
        return;
    }
    // Synth channels 0 to 7 report in bits 2 to 9.
    const bool busy = (status_[0] & (1u << (s.channel + 2))) != 0;
    if (!busy) {
        clearSlot(s);
    } else if (s.flags & RequestSlot::kFlagStopping) {
        // Carries out a stop asked for through stopNow(). The flag is dropped so that it is sent
        // once, and the slot is freed on a tick that finds the channel idle.
        iopCommand(0x420, s.channel);
        s.flags &= ~RequestSlot::kFlagStopping;
    }
}

void SoundSystem::stepStreamSlot(RequestSlot& s) {
    // Stream channels report from bit 24 up: channels 1 to 4, used here, have bits 25 to 28.
    const uint32_t bit = 1u << (s.channel + 24);
    const bool active = (status_[0] & bit) != 0;
    switch (s.state) {
        case RequestSlot::StartPending:
            // The channel may still be playing an earlier stream; the start waits until it has
            // gone quiet.
            if (active) return;
            record_.entryWord = s.handle & 0x3FFFF;
            record_.startPan = s.pan;
            // A quiet start sends volume 4 and keeps the rest of the byte in the slot without its
            // mark.
            if (s.volume & 0x80) {
                record_.startVolume = 4;
                s.volume &= 0x7F;
            } else {
                record_.startVolume = s.volume;
            }
            iopCommand(0x1960 + s.channel, 0);
            s.state = RequestSlot::Playing;
            // Allows four ticks for the stream to show up as active before the slot is given up.
            s.countdown = 4;
            return;
        case RequestSlot::VolumePending:
            // Waits for the channel's bit in status_[2]. If status_[1] has the bit as well, the
            // new volume is dropped and the slot just returns to Playing.
            if (!(status_[2] & bit)) return;
            if (!(status_[1] & bit)) {
                s.volume = static_cast<uint8_t>(std::min<uint16_t>(s.pendingVolume, 127));
                iopCommand(0x950 + s.channel, s.volume);
            }
            s.state = RequestSlot::Playing;
            return;
        case RequestSlot::Playing:
            if (!(s.flags & RequestSlot::kFlagSeenActive)) {
                if (active)
                    s.flags |= RequestSlot::kFlagSeenActive;
                else if (s.countdown == 0 || --s.countdown == 0)
                    clearSlot(s);
            } else if (!active) {
                clearSlot(s);
            }
            return;
        default: return;
    }
}

void SoundSystem::stepBgmSlot(RequestSlot& s) {
    const uint32_t bit = 1u << (s.channel + 24);
    const bool active = (status_[0] & bit) != 0;
    if (s.state == RequestSlot::StartPending) {
        if (pendingBgm_.set) {
            // A newer music replaces the one that has not started yet.
            clearSlot(s);
            bgmRequestHandle_ = 0;
            // The slot and the handle are cleared first, so that startRequest() finds no old music
            // to fade and a free slot to take.
            const PendingBgm p = pendingBgm_;
            pendingBgm_ = {};
            startRequest(p.code, p.volume, p.fade, p.noteOffset, 3, 0);
            return;
        }
        if (active) return;
        record_.entryWord = s.handle & 0x3FFFF;
        record_.startPan = s.pan;
        record_.startVolume = s.volume;
        // bgmPreviousId_ still names the music before the last one here. After 7 and then 9, a new
        // start of 7 finds 7 there and fades in, while 9 itself began at full volume.
        if (s.fadeInPeriod != 0 && bgmPreviousId_ != s.soundId) {
            // Only the music heard just before fades back in; another one starts at full volume.
            record_.startVolume = s.fadeInVolume;
            s.volume = s.fadeInVolume;
            s.fadeInVolume = s.fadeInPeriod = 0;
        }
        bgmPreviousId_ = bgmCurrentId_;
        bgmCurrentId_ = s.soundId;
        iopCommand(0x1960 + s.channel, 0);
        s.state = RequestSlot::Playing;
        return;
    }
    if (s.state != RequestSlot::Playing) return;
    ++s.playTicks;
    // Unlike the other streams, the start sets no countdown here; stopSlot() does, and then the
    // slot is released after four ticks without activity.
    if (!(s.flags & RequestSlot::kFlagSeenActive)) {
        if (active) {
            s.flags |= RequestSlot::kFlagSeenActive;
        } else if (s.countdown != 0 && --s.countdown == 0) {
            clearSlot(s);
            bgmRequestHandle_ = 0;
        }
        return;
    }
    if (!active) {
        clearSlot(s);
        bgmRequestHandle_ = 0;
        return;
    }
    // The rise is sent once the driver reports the music active, and clearing both fields keeps it
    // from being sent again.
    if (s.fadeInPeriod != 0) {
        record_.args[1] = s.fadeInPeriod;
        record_.args[2] = 50;
        record_.args[3] = 0;
        iopCommand(0xA00 + s.channel, s.fadeInVolume);
        s.pan = 50;
        s.panSpeed = 0;
        s.fadeInVolume = s.fadeInPeriod = 0;
    } else if ((s.flags & RequestSlot::kFlagPlayOnce) && (status_[3] & bit)) {
        // The channel's bit in status_[3] triggers a fade to volume 0 for music marked play once.
        // Dropping the mark makes this happen a single time; the slot is freed when the stream
        // goes inactive.
        s.flags &= ~RequestSlot::kFlagPlayOnce;
        record_.args[1] = 16;
        record_.args[2] = 50;
        record_.args[3] = 0;
        iopCommand(0xA00 + s.channel, 0);
    }
}

void SoundSystem::selectSoundSet(uint32_t index, uint32_t b) {
    if (index > 1 || b != 0) return;
    const SoundSet& set = sets_[index];
    // The set is already loaded: sounds in progress go on and nothing is read again.
    if (set.hdEntry == hdEntry_) return;
    soundSetIndex_ = static_cast<int32_t>(index);
    hdEntry_ = set.hdEntry;
    bdEntry_ = set.bdEntry;
    // Sounds are stopped before the bank they may be playing from is replaced.
    if (!requestsHalted())
        for (RequestSlot& s : slots_)
            if (s.handle != 0) stopNow(s.handle);
    // The HD entry is parsed first, then the BD entry is loaded as the body. Both commands read
    // the shared record, so it is filled anew before each.
    record_.entryWord = static_cast<uint32_t>(hdEntry_);
    record_.subOperation = 2;
    iopCommand(0x1290, 0);
    record_.entryWord = static_cast<uint32_t>(bdEntry_);
    record_.subOperation = 3;
    iopCommand(0x1290, 0);
    // Rows map to themselves when the set has them. Otherwise they stay at -1 and synthesised
    // requests fall back to row 1; row 0 stays unmapped either way.
    rowMap_.fill(-1);
    if (set.hasRows)
        for (int i = 1; i < kRequestRows; ++i) rowMap_[static_cast<std::size_t>(i)] = i;
}

}  // namespace zimbrel::audio
