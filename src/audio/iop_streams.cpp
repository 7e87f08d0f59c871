// The driver's stream channels: whole archive entries, VAGp read into memory or
// STER streamed block by block while it plays.
#include <algorithm>

#include "audio/iop_sound.h"

namespace zimbrel::audio {

namespace {

// Indexed by volume 0..100: silent up to 4, steep to 60 at 10, then nearly flat from 67 to 99. It
// multiplies a linear scale in streamPanLaw, so the index has to be clamped first.
constexpr int32_t kStreamVolumeCurve[101] = {
    0,  0,  0,  0,  0,  10, 20, 30, 40, 50, 60, 67, 67, 67, 67, 67, 68, 68, 68, 68, 68, 69, 69, 69, 69, 69,
    70, 70, 70, 70, 70, 71, 71, 71, 71, 71, 72, 72, 72, 72, 72, 73, 73, 73, 73, 73, 74, 74, 74, 74, 74, 75,
    75, 75, 75, 76, 76, 76, 76, 77, 77, 77, 77, 78, 78, 78, 78, 79, 79, 79, 79, 80, 80, 80, 81, 81, 81, 82,
    82, 82, 83, 83, 84, 84, 85, 85, 86, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99};

bool validStreamChannel(int ch) { return ch >= 0 && ch < IopSound::kStreamChannels; }

}  // namespace

// Mono pan keeps one side at full weight while the other falls, with a floor of 1 so that neither
// weight reaches zero. At volume 100 and pan 50, c is 99 and base 16368, so each side gets 50 * 99
// * 16368 * 2 / 10000 = 16204; at pan 0 the right side drops to 324. A stereo source ignores pan.
StreamGains streamPanLaw(int32_t volume, int32_t pan, bool stereoSource, bool stereoOutput) {
    const int32_t v = std::clamp(volume, 0, 100);
    const int32_t c = kStreamVolumeCurve[v];
    const int32_t base = v * 0x3FF0 / 100;
    StreamGains g;
    if (!stereoSource) {
        const int32_t l = std::clamp(100 - pan, 1, 50);
        const int32_t r = std::clamp(pan, 1, 50);
        const uint32_t left = static_cast<uint32_t>(l * c * base * 2 / 10000);
        const uint32_t right = static_cast<uint32_t>(r * c * base * 2 / 10000);
        g.first = left << 16 | right;
        return g;
    }
    const int32_t gain = c * base;
    if (stereoOutput) {
        const uint32_t own = static_cast<uint32_t>(gain * 100 / 10000);
        const uint32_t other = static_cast<uint32_t>(gain / 10000);
        g.first = own << 16 | other;
        g.second = other << 16 | own;
    } else {
        // Each voice gives half to both sides, 8102 at volume 100, so the two together reach the
        // 16204 that one side has in stereo.
        const uint32_t both = static_cast<uint32_t>(gain * 50 / 10000);
        g.first = g.second = both << 16 | both;
    }
    return g;
}

// The reader delivers both channels together, but the two voices pull separately. Whichever view
// finds its queue empty reads a pair and leaves the other half queued for its partner. After the
// reader has ended, blocks still queued are handed out before this returns false. Without
// rightUsed only the left view may be pulled, as the right queue is never filled.
bool SterPairSource::View::next(int16_t* samples, uint8_t& flags) {
    std::deque<Block>& queue = pair_.queues_[channel_];
    if (queue.empty()) {
        if (pair_.ended) return false;
        Block l, r;
        if (!pair_.reader.nextPair(l.data(), r.data())) {
            pair_.ended = true;
            return false;
        }
        pair_.queues_[0].push_back(l);
        if (pair_.rightUsed) pair_.queues_[1].push_back(r);
    }
    std::copy(queue.front().begin(), queue.front().end(), samples);
    queue.pop_front();
    flags = 2;
    return true;
}

int64_t EntrySource::read(int64_t offset, uint8_t* buffer, int64_t length) {
    if (driver_) ++driver_->startCounter;
    if (archive_ == nullptr || offset < 0 || offset >= int64_t{entrySize_}) return 0;
    // With an entry of 5000 bytes, a read of 2048 at 4000 is cut to 1000, so the bytes of the next
    // entry are not streamed.
    const int64_t count = std::min(length, int64_t{entrySize_} - offset);
    return archive_->readAt(static_cast<int64_t>(entryOffset_) + offset, buffer, count);
}

void IopSound::clearStreamVoices(StreamChannel& c) {
    voices[static_cast<std::size_t>(c.firstVoice)].clear();
    if (c.stereo() && c.firstVoice + 1 < kVoices) voices[static_cast<std::size_t>(c.firstVoice) + 1].clear();
}

// The voices keep their source pointers through the release, so the channel must hold on to the
// sources until playing() is false.
void IopSound::keyOffStreamVoices(StreamChannel& c) {
    voices[static_cast<std::size_t>(c.firstVoice)].keyOff();
    if (c.stereo() && c.firstVoice + 1 < kVoices) voices[static_cast<std::size_t>(c.firstVoice) + 1].keyOff();
    c.keyed = false;
}

void IopSound::resetStream(int ch) {
    if (!validStreamChannel(ch)) return;
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    // The voices play from the sources freed here.
    clearStreamVoices(c);
    const int32_t voice = c.firstVoice;
    c = StreamChannel{};
    c.firstVoice = voice;
}

void IopSound::keyStreamVoices(StreamChannel& c) {
    IopVoice& first = voices[static_cast<std::size_t>(c.firstVoice)];
    if (c.pair) {
        first.keyOn(&c.pair->left, c.pitch, kStreamAdsr1, kStreamAdsr2);
        if (c.stereo() && c.firstVoice + 1 < kVoices)
            voices[static_cast<std::size_t>(c.firstVoice) + 1].keyOn(&c.pair->right, c.pitch, kStreamAdsr1,
                                                                     kStreamAdsr2);
    } else if (c.vag) {
        first.keyOn(c.vag.get(), c.pitch, kStreamAdsr1, kStreamAdsr2);
    }
    c.keyed = true;
}

void IopSound::applyStreamVolume(StreamChannel& c) {
    // A prepared stream still holds 123 as its volume, which the pan law would clamp to full
    // level.
    if (!c.startKeyed) return;
    const StreamGains g = streamPanLaw(c.volume, c.pan, c.stereo(), stereoOutput);
    IopVoice& first = voices[static_cast<std::size_t>(c.firstVoice)];
    first.leftGain = static_cast<int32_t>(g.first >> 16);
    first.rightGain = static_cast<int32_t>(g.first & 0xFFFF);
    if (c.stereo() && c.firstVoice + 1 < kVoices) {
        IopVoice& second = voices[static_cast<std::size_t>(c.firstVoice) + 1];
        second.leftGain = static_cast<int32_t>(g.second >> 16);
        second.rightGain = static_cast<int32_t>(g.second & 0xFFFF);
    }
}

// Any return after the reset leaves active at 0, so the channel counts as free even if volume and
// flags were already written.
void IopSound::startStream(int ch, uint32_t entryWord, int32_t volume, int32_t pan) {
    if (!validStreamChannel(ch) || archive == nullptr) return;
    resetStream(ch);
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    c.endReached = false;
    const int64_t entry = entryWord & 0xFFFF;
    if (static_cast<uint64_t>(entry) >= archive->entryCount()) return;
    const SoundArchive::Span span = archive->span(entry);
    c.volume = volume;
    c.pan = pan;
    c.targetVolume = c.volumePeriod = c.panPeriod = 0;
    c.flags = (entryWord & 0x10000) ? StreamChannel::kFlagStereo : 0;
    c.startKeyed = volume != kPrepareVolume;

    uint8_t head[kStreamHeaderBytes];
    if (span.length < kStreamHeaderBytes ||
        archive->readAt(static_cast<int64_t>(span.offset), head, kStreamHeaderBytes) < kStreamHeaderBytes)
        return;
    AudioStreamHeader header;
    if (parseVagHeader(head, kStreamHeaderBytes, header)) {
        const uint64_t length = std::min<uint64_t>(span.length - kStreamHeaderBytes, header.second);
        c.vagBytes.assign(length, 0);
        const int64_t got = archive->readAt(static_cast<int64_t>(span.offset) + kStreamHeaderBytes, c.vagBytes.data(),
                                            static_cast<int64_t>(length));
        // A short read trims the sample and a failed, negative one empties it, before init takes
        // the pointer and size. MemoryVagSource does not copy, so vagBytes must not change
        // afterwards.
        c.vagBytes.resize(static_cast<std::size_t>(std::max<int64_t>(got, 0)));
        c.vag = std::make_unique<MemoryVagSource>();
        c.vag->init(c.vagBytes.data(), c.vagBytes.size());
        c.pitch = iopPitchForRate(header.sampleRate);
        ++startCounter;
    } else if (parseSterHeader(head, kStreamHeaderBytes, header)) {
        c.pair = std::make_unique<SterPairSource>();
        c.pair->rightUsed = c.stereo();
        EntrySource& source = entrySources[static_cast<std::size_t>(ch)];
        const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(span.length, UINT32_MAX));
        source.setEntry(span.offset, size);
        // Counted before the slot is taken from it: at volume 1 a counter of 13 gives slot (13 &
        // 7) + 1 = 6, within 1..8, and any other volume gives 0. Archive reads raise the counter
        // too, so the slot varies between starts.
        ++startCounter;
        // A music fading in starts somewhere in its first half, as the console did.
        const int32_t slot = volume == 1 ? (startCounter & 7) + 1 : 0;
        c.pair->reader.open(source, header, size, slot);
        c.pitch = iopPitchForRate(header.sampleRate);
    } else {
        return;
    }
    // Bit 16 is forced on so that entry 0 also gives a non-zero word, 0x10000; stereo is therefore
    // read from flags, not from here.
    c.active = static_cast<int32_t>(entryWord | 0x10000);
    c.started = true;
    if (c.startKeyed) {
        keyStreamVoices(c);
        applyStreamVolume(c);
    }
}

void IopSound::setStreamVolume(int ch, int32_t volume) {
    if (!validStreamChannel(ch)) return;
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    c.volume = volume;
    // The first volume command starts a prepared stream. startKeyed has to be set before
    // applyStreamVolume, which returns early without it.
    if (c.active != 0 && !c.startKeyed) {
        c.startKeyed = true;
        keyStreamVoices(c);
    }
    applyStreamVolume(c);
}

void IopSound::setStreamVoice(int ch, int32_t voice) {
    if (!validStreamChannel(ch) || voice < 0 || voice >= kVoices) return;
    streams[static_cast<std::size_t>(ch)].firstVoice = voice;
}

void IopSound::fadeStream(int ch, int32_t volume, int32_t volumePeriodArg, int32_t pan, int32_t panPeriodArg) {
    if (!validStreamChannel(ch)) return;
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    c.endReached = false;
    c.targetVolume = volume;
    // An argument of 0 becomes period 1, since a zero period means no fade. A countdown still
    // running is kept and an idle one starts at 1, so the first move need not wait a full period.
    c.volumePeriod = volumePeriodArg + 1;
    if (c.volumeCountdown == 0) c.volumeCountdown = 1;
    c.targetPan = pan;
    c.panPeriod = panPeriodArg + 1;
    if (c.panCountdown == 0) c.panCountdown = 1;
}

void IopSound::pauseStream(int ch, int32_t resume) {
    if (!validStreamChannel(ch)) return;
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    if (resume == 0)
        c.flags |= StreamChannel::kFlagHeld;
    else
        c.flags &= ~StreamChannel::kFlagHeld;
    // Pitch 0 takes no source samples per output frame while the voice stays keyed; c.pitch keeps
    // the real value for resuming.
    const int32_t pitch = resume == 0 ? 0 : c.pitch;
    voices[static_cast<std::size_t>(c.firstVoice)].pitch = pitch;
    // Both halves of a stereo stream hold together, or one would read ahead without end.
    if (c.stereo() && c.firstVoice + 1 < kVoices) voices[static_cast<std::size_t>(c.firstVoice) + 1].pitch = pitch;
}

// Only begins the end: keyed voices enter release, and endStreamStep frees the channel once they
// are silent. Clearing the periods keeps a pending fade from going on meanwhile.
void IopSound::stopStream(int ch) {
    if (!validStreamChannel(ch)) return;
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    c.endReached = false;
    if (c.active == 0) return;
    if (c.keyed) {
        keyOffStreamVoices(c);
    }
    c.flags |= StreamChannel::kFlagStopped;
    c.volumePeriod = c.panPeriod = 0;
    c.done = true;
}

void IopSound::stepStreamFade(StreamChannel& c) {
    const bool panMoved = fadeStep(c.pan, c.targetPan, c.panPeriod, c.panCountdown);
    const bool volumeMoved = fadeStep(c.volume, c.targetVolume, c.volumePeriod, c.volumeCountdown);
    if (!panMoved && !volumeMoved) return;
    if (c.volume > 0) {
        applyStreamVolume(c);
        return;
    }
    // Reaching volume 0 ends the stream just as stopStream does; a pan move while the volume is
    // already 0 lands here too.
    c.flags |= StreamChannel::kFlagStopped;
    c.done = true;
    if (c.keyed) {
        keyOffStreamVoices(c);
    }
}

void IopSound::endStreamStep(int ch) {
    StreamChannel& c = streams[static_cast<std::size_t>(ch)];
    if (c.active == 0) return;
    const IopVoice& first = voices[static_cast<std::size_t>(c.firstVoice)];
    // Sampled before the key-off below, so a voice that ran dry with envelope left is released now
    // and its channel freed at a later step.
    bool busy = first.playing();
    if (c.stereo() && c.firstVoice + 1 < kVoices)
        busy = busy || voices[static_cast<std::size_t>(c.firstVoice) + 1].playing();
    if (c.pair && c.pair->reader.looped()) c.endReached = true;
    if (!c.done) {
        // The first voice alone decides that a stream has run out; a prepared stream, not yet
        // keyed, is left waiting.
        if (!(c.keyed && first.ranDry)) return;
        keyOffStreamVoices(c);
        c.done = true;
    }
    if (!busy) resetStream(ch);
}

}  // namespace zimbrel::audio
