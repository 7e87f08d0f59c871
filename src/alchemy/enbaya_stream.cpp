#include "alchemy/enbaya_stream.h"

#include "alchemy/ps2_float.h"
#include "alchemy/transform_sequence.h"
#include "data/byte_reader.h"

#include <algorithm>
#include <bit>

namespace zimbrel::alchemy {

namespace {

// Sections of the stream.
enum Section : int {
    kInitialCodes = 0,  // two-bit codes of the initial values
    kInitial8 = 1,
    kInitial16 = 2,
    kInitial32 = 3,
    kDeltaCodes = 4,    // two-bit codes of the velocity changes
    kDeltaNibbles = 5,  // four-bit codes of the velocity changes
    kDelta8 = 6,
    kDelta16 = 7,
    kDelta32 = 8,
    kRunCodes = 9,  // two-bit codes of the run lengths
    kRun8 = 10,
    kRun16 = 11,
    kRun32 = 12,
};

// 32-bit sections first, then 16-bit, then bytes.
constexpr std::array<int, EnbayaHeader::kSectionCount> kSectionOrder = {3, 8, 12, 2, 7, 11, 0, 1, 4, 5, 6, 9, 10};

// Velocity changes of the four-bit codes 1 to 15 (code 0 reads a literal).
constexpr std::array<int32_t, 16> kNibbleDelta = {0, 8, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -9};

constexpr float kSecondsPerTimeUnit = 0.000262144f;  // 2^18 ns

// Limits against hostile headers (a negative or huge rate, an endless duration, a
// huge skeleton) that would make one seek walk without end: far beyond any model
// of the game (a few hundred bones, clips of minutes).
constexpr int32_t kMaxBones = 1024;
// Every frame stepped is a pass over every bone: one seek steps through at most this
// many bone-frames (4096 frames of the largest skeleton, 16384 of a 256-bone one) and
// never more than kMaxSeekFrames frames, so neither a hostile rate nor a far jump makes
// one sample take seconds. A seek cut short holds the key frame it reached, and the next
// time asked goes on from there: a long clip plays to its end, a far jump catches up
// over a few samples.
constexpr int32_t kMaxSeekFrames = 1 << 16;
constexpr int64_t kMaxBoneFrames = int64_t{1} << 22;
// Frame numbers stay whole in a float (frame times are index x dt) and far from the end
// of int: 2^24 frames are 155 hours at 30 a second.
constexpr int32_t kMaxFrameIndex = 1 << 24;
constexpr float kTimeEpsilon = 1e-6f;
constexpr float kEndEpsilon = 1e-5f;

// The stream's code sections read forward and backward. A read outside the stream
// gives 0 and still moves its cursor, so that the reverse read lands where it began.
class StreamReader {
public:
    explicit StreamReader(EnbayaTrack& track) : bytes_(track.bytes), decoder_(track.decoder) {}

    uint32_t codeForward(int section) {
        uint8_t& position = decoder_.codePosition[section];
        uint64_t& cursor = decoder_.cursor[section];
        if (position == 4) {
            ++cursor;
            position = 0;
        }
        const uint32_t code = (byteAt(cursor) >> (6 - 2 * position)) & 3;
        ++position;
        return code;
    }

    uint32_t codeBackward(int section) {
        uint8_t& position = decoder_.codePosition[section];
        uint64_t& cursor = decoder_.cursor[section];
        if (position == 0) {
            --cursor;
            position = 3;
        } else {
            --position;
        }
        return (byteAt(cursor) >> (6 - 2 * position)) & 3;
    }

    uint32_t nibbleForward() {
        uint8_t& position = decoder_.codePosition[kDeltaNibbles];
        uint64_t& cursor = decoder_.cursor[kDeltaNibbles];
        if (position == 2) {
            ++cursor;
            position = 0;
        }
        const uint32_t code = (byteAt(cursor) >> (4 - 4 * position)) & 15;
        ++position;
        return code;
    }

    uint32_t nibbleBackward() {
        uint8_t& position = decoder_.codePosition[kDeltaNibbles];
        uint64_t& cursor = decoder_.cursor[kDeltaNibbles];
        if (position == 0) {
            --cursor;
            position = 1;
        } else {
            --position;
        }
        return (byteAt(cursor) >> (4 - 4 * position)) & 15;
    }

    // A little-endian value of 1, 2 or 4 bytes, unsigned.
    uint32_t literalForward(int section, uint32_t size) {
        uint64_t& cursor = decoder_.cursor[section];
        const uint32_t value = loadAt(cursor, size);
        cursor += size;
        return value;
    }

    uint32_t literalBackward(int section, uint32_t size) {
        uint64_t& cursor = decoder_.cursor[section];
        cursor -= size;
        return loadAt(cursor, size);
    }

    // enbayaReadDeltaForward
    int32_t deltaForward() {
        switch (codeForward(kDeltaCodes)) {
        case 0: return 0;
        case 1: return 1;
        case 3: return -1;
        default: break;
        }
        const uint32_t nibble = nibbleForward();
        if (nibble != 0) return kNibbleDelta[nibble];
        const int8_t e = int8_t(literalForward(kDelta8, 1));
        if (e != 0) return widenByte(e);
        const int16_t v = int16_t(literalForward(kDelta16, 2));
        if (v != 0) return v;
        return int32_t(literalForward(kDelta32, 4));
    }

    // enbayaReadDeltaBackward: the same reads undone in the same order.
    int32_t deltaBackward() {
        switch (codeBackward(kDeltaCodes)) {
        case 0: return 0;
        case 1: return 1;
        case 3: return -1;
        default: break;
        }
        const uint32_t nibble = nibbleBackward();
        if (nibble != 0) return kNibbleDelta[nibble];
        const int8_t e = int8_t(literalBackward(kDelta8, 1));
        if (e != 0) return widenByte(e);
        const int16_t v = int16_t(literalBackward(kDelta16, 2));
        if (v != 0) return v;
        return int32_t(literalBackward(kDelta32, 4));
    }

    // enbayaReadRunLength
    uint32_t runLengthForward(uint32_t code) {
        switch (code) {
        case 1: return literalForward(kRun8, 1);
        case 2: return literalForward(kRun16, 2);
        case 3: return literalForward(kRun32, 4);
        default: return 0;
        }
    }

    uint32_t runLengthBackward(uint32_t code) {
        switch (code) {
        case 1: return literalBackward(kRun8, 1);
        case 2: return literalBackward(kRun16, 2);
        case 3: return literalBackward(kRun32, 4);
        default: return 0;
        }
    }

    // enbayaReadRunCodeForward / enbayaReadRunCodeBackward
    uint32_t runForward() { return runLengthForward(codeForward(kRunCodes)); }
    uint32_t runBackward() { return runLengthBackward(codeBackward(kRunCodes)); }

    int32_t initialValue() {
        switch (codeForward(kInitialCodes)) {
        case 1: return int8_t(literalForward(kInitial8, 1));
        case 2: return int16_t(literalForward(kInitial16, 2));
        case 3: return int32_t(literalForward(kInitial32, 4));
        default: return 0;
        }
    }

    uint8_t byteAt(uint64_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }

private:
    // Eight-bit literals: 1..8 stand for 128..135 and -8..-1 for -136..-129, the
    // values the four-bit codes leave out; others stand for themselves.
    static int32_t widenByte(int8_t e) {
        if (e >= 1 && e <= 8) return e + 127;
        if (e >= -8 && e <= -1) return e - 128;
        return e;
    }

    uint32_t loadAt(uint64_t at, uint32_t size) const {
        if (at > bytes_.size() || bytes_.size() - at < size) return 0;
        uint32_t value = 0;
        for (uint32_t i = 0; i < size; ++i) value |= uint32_t(bytes_[at + i]) << (8 * i);
        return value;
    }

    const std::vector<uint8_t>& bytes_;
    EnbayaDecoder& decoder_;
};

uint64_t slotCount(const EnbayaTrack& track) { return uint64_t(track.decoder.bones.size()) * EnbayaHeader::kChannels; }

void flipSlot(EnbayaDecoder& decoder, uint64_t slot) {
    decoder.bones[slot / EnbayaHeader::kChannels].changeFlags ^= uint8_t(1u << (slot % EnbayaHeader::kChannels));
}

float normaliseFactor(const Quat& q) {
    return ps2Rsqrt(ps2Add(ps2Mul(q.x, q.x), ps2Add(ps2Mul(q.y, q.y), ps2Add(ps2Mul(q.z, q.z), ps2Mul(q.w, q.w)))));
}

Quat scaled(const Quat& q, float n) { return {ps2Mul(q.x, n), ps2Mul(q.y, n), ps2Mul(q.z, n), ps2Mul(q.w, n)}; }

float frameTime(int32_t index, float dt) { return ps2Mul(ps2IntToFloat(index), dt); }

// The frames one seek may step through: the header's bone count is at least 1.
int32_t seekStepLimit(const EnbayaTrack& track) {
    return int32_t(std::min<int64_t>(kMaxSeekFrames, kMaxBoneFrames / track.header.boneCount()));
}

void enbayaDecoderInit(EnbayaTrack& track) {
    EnbayaDecoder& d = track.decoder;
    d = EnbayaDecoder{};
    d.bones.assign(size_t(track.header.boneCount()), EnbayaBone{});
    d.cursor = track.header.sectionOffset;
}

void enbayaReset(EnbayaTrack& track) {
    EnbayaDecoder& d = track.decoder;
    StreamReader reader(track);
    d.frameIndex = 0;
    d.currentFrameTime = 0.0f;
    d.previousFrameTime = 0.0f;
    d.direction = EnbayaDecoder::kDirectionNone;
    d.currentSlot = 0;
    d.cursor = track.header.sectionOffset;
    d.codePosition.fill(0);

    d.remainingRun = reader.runForward();
    d.consumedRun = 0;

    for (EnbayaBone& bone : d.bones)
        for (float& v : bone.velocity) v = ps2IntToFloat(reader.initialValue());

    const float scale = track.header.scale();
    for (size_t b = 0; b < d.bones.size(); ++b) {
        EnbayaBone& bone = d.bones[b];
        std::array<float, 7> c;
        for (int i = 0; i < 7; ++i) c[i] = ps2Mul(bone.velocity[i], scale);
        const Quat q{c[0], c[1], c[2], c[3]};
        const Quat unit = scaled(q, normaliseFactor(q));
        for (int slot = 0; slot < 2; ++slot) {
            bone.rotation[slot] = unit;
            bone.translation[slot] = Vec3{c[4], c[5], c[6]};
            bone.time[slot] = 0.0f;
        }
        bone.velocity.fill(0.0f);
        bone.changeFlags = reader.byteAt(track.header.flagOffset + b);
    }
    d.initialised = true;
}

// Flips the change flags named by the run lengths over one frame's slots.
void enbayaTogglePass(EnbayaTrack& track) {
    EnbayaDecoder& d = track.decoder;
    StreamReader reader(track);
    const uint64_t slots = slotCount(track);
    uint64_t s = 0;
    while (s < slots) {
        if (d.remainingRun != 0) {
            const uint32_t m = uint32_t(std::min<uint64_t>(d.remainingRun, slots - s));
            d.consumedRun += m;
            d.remainingRun -= m;
            s += m;
            continue;
        }
        flipSlot(d, s);
        d.remainingRun = reader.runForward();
        d.consumedRun = 0;
        ++s;
    }
}

void enbayaUntogglePass(EnbayaTrack& track) {
    EnbayaDecoder& d = track.decoder;
    StreamReader reader(track);
    int64_t s = int64_t(slotCount(track)) - 1;
    while (s >= 0) {
        if (d.consumedRun != 0) {
            const uint32_t m = uint32_t(std::min<uint64_t>(d.consumedRun, uint64_t(s) + 1));
            d.consumedRun -= m;
            d.remainingRun += m;
            s -= m;
            continue;
        }
        flipSlot(d, uint64_t(s));
        d.consumedRun = reader.runBackward();
        d.remainingRun = 0;
        --s;
    }
}

void enbayaApplyDeltas(EnbayaTrack& track) {
    StreamReader reader(track);
    for (EnbayaBone& bone : track.decoder.bones)
        for (int c = 0; c < EnbayaHeader::kChannels; ++c)
            if (bone.changeFlags & (1u << c))
                bone.velocity[c] = ps2Add(bone.velocity[c], ps2IntToFloat(reader.deltaForward()));
}

void enbayaUndoDeltas(EnbayaTrack& track) {
    StreamReader reader(track);
    auto& bones = track.decoder.bones;
    for (auto bone = bones.rbegin(); bone != bones.rend(); ++bone)
        for (int c = EnbayaHeader::kChannels - 1; c >= 0; --c)
            if (bone->changeFlags & (1u << c))
                bone->velocity[c] = ps2Sub(bone->velocity[c], ps2IntToFloat(reader.deltaBackward()));
}

// Writes the next (forward) or the earlier (backward) key frame into the free slot.
void enbayaIntegrate(EnbayaTrack& track, float a, float time, bool forward) {
    EnbayaDecoder& d = track.decoder;
    const int source = forward ? d.currentSlot : 1 - d.currentSlot;
    const int destination = 1 - source;
    d.currentSlot = 1 - d.currentSlot;
    for (EnbayaBone& bone : d.bones) {
        const Quat& q0 = bone.rotation[source];
        const Vec3& t0 = bone.translation[source];
        const std::array<float, 7>& v = bone.velocity;
        const Quat q{ps2Add(q0.x, ps2Mul(v[0], a)), ps2Add(q0.y, ps2Mul(v[1], a)), ps2Add(q0.z, ps2Mul(v[2], a)),
                     ps2Add(q0.w, ps2Mul(v[3], a))};
        bone.translation[destination] =
            Vec3{ps2Add(t0.x, ps2Mul(v[4], a)), ps2Add(t0.y, ps2Mul(v[5], a)), ps2Add(t0.z, ps2Mul(v[6], a))};
        bone.rotation[destination] = scaled(q, normaliseFactor(q));
        bone.time[destination] = time;
    }
}

void stepForward(EnbayaTrack& track) {
    EnbayaDecoder& d = track.decoder;
    const EnbayaHeader& h = track.header;
    if (d.direction == EnbayaDecoder::kDirectionBackward) {
        // The backward walk left the run codes one behind; catch up without toggling.
        StreamReader(track).runForward();
        d.direction = EnbayaDecoder::kDirectionForward;
    } else if (d.frameIndex > 0) {
        enbayaTogglePass(track);
        d.direction = EnbayaDecoder::kDirectionForward;
    }
    ++d.frameIndex;
    enbayaApplyDeltas(track);
    enbayaIntegrate(track, h.scale(), std::min(h.duration(), frameTime(d.frameIndex, h.dt)), true);
    d.currentFrameTime = frameTime(d.frameIndex, h.dt);
    d.previousFrameTime = frameTime(d.frameIndex - 1, h.dt);
}

void stepBackward(EnbayaTrack& track) {
    EnbayaDecoder& d = track.decoder;
    const EnbayaHeader& h = track.header;
    if (d.direction == EnbayaDecoder::kDirectionForward) {
        StreamReader(track).runBackward();
        d.direction = EnbayaDecoder::kDirectionBackward;
    } else {
        enbayaUntogglePass(track);
    }
    --d.frameIndex;
    enbayaUndoDeltas(track);
    const float earlier = frameTime(d.frameIndex - 1, h.dt);
    enbayaIntegrate(track, ps2Mul(-1.0f, h.scale()), earlier, false);
    d.currentFrameTime = frameTime(d.frameIndex, h.dt);
    d.previousFrameTime = earlier;
}

// False when the seek stopped at its step limit before reaching x.
bool enbayaSeek(EnbayaTrack& track, float x) {
    EnbayaDecoder& d = track.decoder;
    const EnbayaHeader& h = track.header;
    const float last = d.lastAskedTime;
    // Large jumps back, and times near the start, restart from the initial values.
    if (last == -1.0f || x < kTimeEpsilon || x < ps2Sub(last, x) || (last >= h.dt && x < h.dt)) enbayaReset(track);
    d.lastAskedTime = x;
    if (x < kTimeEpsilon) return true;
    int32_t steps = seekStepLimit(track);
    while (x > d.currentFrameTime && ps2Sub(h.duration(), d.currentFrameTime) > kEndEpsilon) {
        if (steps == 0 || d.frameIndex == kMaxFrameIndex) return false;
        stepForward(track);
        --steps;
    }
    while (d.previousFrameTime > x && d.frameIndex > 1) {
        if (steps == 0) return false;
        stepBackward(track);
        --steps;
    }
    return true;
}

// The remainder of seconds after whole durations, and the number of them.
void enbayaWrapTime(EnbayaTrack& track, float seconds, float duration, float& remainder, int32_t& cycles) {
    EnbayaWrapCache& cache = track.wrap;
    if (!cache.valid || cache.seconds != seconds || cache.duration != duration) {
        const int32_t n = floatToIntSaturated(ps2Div(seconds, duration));
        float r = ps2Sub(ps2Add(seconds, 0.0f), ps2Mul(ps2IntToFloat(n), duration));
        if (!(r > 0.0f)) r = 0.0f;
        cache = EnbayaWrapCache{true, seconds, duration, r, n};
    }
    remainder = cache.remainder;
    cycles = cache.cycles;
}

EnbayaSample enbayaSampleAt(EnbayaTrack& track, float time, int32_t boneIndex) {
    EnbayaDecoder& d = track.decoder;
    if (!d.initialised || time < d.previousFrameTime || time > d.currentFrameTime) {
        // The other bones of a pose ask for the time again: a seek cut short is not
        // repeated for them, so that one pose costs one seek's steps.
        if (!d.seekCutShort || time != d.lastAskedTime) d.seekCutShort = !enbayaSeek(track, time);
        // Short of the time asked: the key frame reached, never a pose extrapolated past it.
        if (d.seekCutShort && time > d.currentFrameTime) time = d.currentFrameTime;
        if (d.seekCutShort && time < d.previousFrameTime) time = d.previousFrameTime;
    }

    const EnbayaBone& bone = d.bones[size_t(boneIndex)];
    const int cur = d.currentSlot;
    const int prev = 1 - cur;
    const float f = ps2Div(ps2Sub(time, bone.time[prev]), track.header.dt);

    EnbayaSample out;
    switch (track.translationMethod) {
    case 0:
        out.translation = bone.translation[cur];
        out.translationValid = true;
        break;
    case 1: {
        const Vec3& a = bone.translation[prev];
        const Vec3& b = bone.translation[cur];
        out.translation = Vec3{ps2MulAdd(ps2Add(0.0f, a.x), f, ps2Sub(b.x, a.x)),
                               ps2MulAdd(ps2Add(0.0f, a.y), f, ps2Sub(b.y, a.y)),
                               ps2MulAdd(ps2Add(0.0f, a.z), f, ps2Sub(b.z, a.z))};
        out.translationValid = true;
        break;
    }
    default: break;
    }
    switch (track.rotationMethod) {
    case 0:
        out.rotation = bone.rotation[cur];
        out.rotationValid = true;
        break;
    case 1:
        out.rotation = quatNlerp(f, bone.rotation[prev], bone.rotation[cur]);
        out.rotationValid = true;
        break;
    case 3:
        out.rotation = quatSlerpApprox(f, bone.rotation[prev], bone.rotation[cur]);
        out.rotationValid = true;
        break;
    default: break;
    }
    return out;
}

}  // namespace

float EnbayaHeader::scale() const { return std::bit_cast<float>(words[2]); }

float EnbayaHeader::duration() const { return std::bit_cast<float>(words[3]); }

std::optional<EnbayaHeader> enbayaParseHeader(std::span<const uint8_t> stream, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<EnbayaHeader> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    if (stream.size() < EnbayaHeader::kSize) return fail("stream shorter than header");

    EnbayaHeader h;
    for (size_t i = 0; i < h.words.size(); ++i) h.words[i] = data::loadLe32(stream.data() + 4 * i);
    uint64_t offset = EnbayaHeader::kSize;
    for (int section : kSectionOrder) {
        h.sectionOffset[section] = offset;
        offset += h.sectionSize(section);
    }
    h.flagOffset = offset;
    h.neededSize = offset + h.flagBlockSize();

    // Every bone has a byte in the flag block; a count beyond it cannot be genuine
    // and would size the decoder from hostile input.
    if (h.boneCount() <= 0 || h.boneCount() > kMaxBones || uint32_t(h.boneCount()) > h.flagBlockSize())
        return fail("bad bone count " + std::to_string(h.boneCount()));
    if (h.neededSize > stream.size())
        return fail("stream truncated: need " + std::to_string(h.neededSize) + " bytes, have " +
                    std::to_string(stream.size()));

    Ps2FloatScope scope;
    h.dt = ps2Div(1.0f, ps2IntToFloat(h.rate()));
    return h;
}

std::optional<EnbayaTrack> enbayaTrackCreate(std::vector<uint8_t> stream, int32_t playMode, int32_t translationMethod,
                                             int32_t rotationMethod, int32_t thirdMethod, std::string* error) {
    std::optional<EnbayaHeader> header = enbayaParseHeader(stream, error);
    if (!header) return std::nullopt;
    std::optional<EnbayaTrack> track(std::in_place);
    track->bytes = std::move(stream);
    track->header = *header;
    track->playMode = playMode;
    track->translationMethod = translationMethod;
    track->rotationMethod = rotationMethod;
    track->thirdMethod = thirdMethod;
    enbayaDecoderInit(*track);
    track->wrap = EnbayaWrapCache{};
    return track;
}

EnbayaSample enbayaTrackSample(EnbayaTrack& track, int64_t timeNs, int32_t bone) {
    // The decoder never reads outside its bone records; such a track yields nothing.
    if (bone < 0 || size_t(bone) >= track.decoder.bones.size()) return EnbayaSample{};

    Ps2FloatScope scope;
    const float seconds = ps2Mul(ps2IntToFloat(int32_t(uint32_t(uint64_t(timeNs >> 18)))), kSecondsPerTimeUnit);
    const float duration = track.header.duration();
    float remainder = 0.0f;
    int32_t cycles = 0;
    float time = 0.0f;
    switch (track.playMode) {
    case EnbayaTrack::kPlayLoop:
    case EnbayaTrack::kPlayLoopAlt:
        enbayaWrapTime(track, seconds, duration, remainder, cycles);
        time = remainder;
        break;
    case EnbayaTrack::kPlayClamp:
        if (seconds > duration) {
            time = duration;
        } else if (seconds < 0.0f) {
            time = 0.0f;
        } else {
            enbayaWrapTime(track, seconds, duration, remainder, cycles);
            time = remainder;
        }
        break;
    case EnbayaTrack::kPlayPingPong:
        enbayaWrapTime(track, seconds, duration, remainder, cycles);
        time = (cycles & 1) ? ps2Sub(duration, remainder) : remainder;
        break;
    default: break;
    }
    return enbayaSampleAt(track, time, bone);
}

}  // namespace zimbrel::alchemy
