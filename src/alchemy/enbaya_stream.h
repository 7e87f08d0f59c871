// Compressed skeletal animation streams: one byte stream animates every bone of a
// skeleton as key frames at a fixed rate, each the previous one plus a per-channel
// velocity, of which only the changes are stored (two-bit, four-bit and literal
// codes, with run lengths saying which channels change). The decoder keeps the two
// key frames around the current time and walks the code streams forward or backward
// one frame at a time. All arithmetic runs in the console float mode.
#pragma once

#include "alchemy/transform_sequence.h"
#include "alchemy/vec3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zimbrel::alchemy {

// The 80-byte header with the section layout derived from it.
struct EnbayaHeader {
    static constexpr uint64_t kSize = 80;
    static constexpr int kSectionCount = 13;
    static constexpr int kChannels = 7;  // rotation x, y, z, w, translation x, y, z

    std::array<uint32_t, 20> words{};
    std::array<uint64_t, kSectionCount> sectionOffset{};
    uint64_t flagOffset = 0;  // one byte per bone: the channels that change in the first frame
    uint64_t neededSize = 0;
    float dt = 0.0f;  // seconds per key frame

    int32_t boneCount() const { return int32_t(words[1]); }
    float scale() const;     // one quantisation unit
    float duration() const;  // seconds
    int32_t rate() const { return int32_t(words[4]); }
    uint32_t sectionSize(int section) const { return words[5 + section]; }
    uint32_t flagBlockSize() const { return words[18]; }
};

// One bone's two key slots and its integration state.
struct EnbayaBone {
    std::array<Quat, 2> rotation{};
    std::array<Vec3, 2> translation{};
    std::array<float, 2> time{};
    std::array<float, EnbayaHeader::kChannels> velocity{};  // whole quantisation units
    uint8_t changeFlags = 0;                                // bit c: channel c changes this frame
};

struct EnbayaDecoder {
    static constexpr int32_t kDirectionNone = 0;
    static constexpr int32_t kDirectionForward = 1;
    static constexpr int32_t kDirectionBackward = 2;

    std::vector<EnbayaBone> bones;
    int32_t frameIndex = -1;
    float currentFrameTime = -1.0f;
    float previousFrameTime = -1.0f;
    float lastAskedTime = -1.0f;
    int32_t direction = kDirectionNone;
    int32_t currentSlot = 0;  // the slot holding the later key frame
    uint32_t remainingRun = 0;
    uint32_t consumedRun = 0;
    bool initialised = false;
    bool seekCutShort = false;  // the last seek stopped at its step limit before the time asked
    std::array<uint64_t, EnbayaHeader::kSectionCount> cursor{};
    std::array<uint8_t, EnbayaHeader::kSectionCount> codePosition{};  // two-bit: 0..4, nibbles: 0..2
};

// The last time wrap, kept because every bone of a pose asks for the same time.
struct EnbayaWrapCache {
    bool valid = false;
    float seconds = 0.0f;
    float duration = 0.0f;
    float remainder = 0.0f;
    int32_t cycles = 0;
};

// One decoded stream, shared by every track of a clip that names it.
struct EnbayaTrack {
    static constexpr int32_t kPlayLoop = 0;
    static constexpr int32_t kPlayClamp = 1;
    static constexpr int32_t kPlayPingPong = 2;
    static constexpr int32_t kPlayLoopAlt = 3;

    std::vector<uint8_t> bytes;
    EnbayaHeader header;
    int32_t playMode = kPlayLoop;
    int32_t translationMethod = 1;  // 0 step, 1 linear
    int32_t rotationMethod = 3;     // 0 step, 1 normalised linear, 3 approximate spherical
    int32_t thirdMethod = 1;        // stored, not used
    EnbayaDecoder decoder;
    EnbayaWrapCache wrap;
};

// A bone's rotation (x, y, z, w) and translation at one time; an unknown
// interpolation method or a track id outside the stream leaves a part invalid.
struct EnbayaSample {
    Quat rotation{0.0f, 0.0f, 0.0f, 0.0f};
    bool rotationValid = false;
    Vec3 translation;
    bool translationValid = false;
};

// The header and section layout, or nothing with the reason in *error.
std::optional<EnbayaHeader> enbayaParseHeader(std::span<const uint8_t> stream, std::string* error = nullptr);

// A track over the stream (the bytes are moved in), or nothing with the reason in *error.
std::optional<EnbayaTrack> enbayaTrackCreate(std::vector<uint8_t> stream, int32_t playMode, int32_t translationMethod,
                                             int32_t rotationMethod, int32_t thirdMethod,
                                             std::string* error = nullptr);

// The bone's pose at a time in nanoseconds, wrapped by the track's play mode.
// Moves the track's decoder.
EnbayaSample enbayaTrackSample(EnbayaTrack& track, int64_t timeNs, int32_t bone);

}  // namespace zimbrel::alchemy
