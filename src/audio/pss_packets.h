// The pack and packet layer of a PSS movie's MPEG program stream, shared by the
// movie player's demultiplexer and the tools that rewrite a movie's sound. Every
// function reads only the bytes its caller has shown to be there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zimbrel::audio {

constexpr std::uint8_t kPssPackHeader = 0xBA;
constexpr std::uint8_t kPssProgramEnd = 0xB9;
constexpr std::uint8_t kPssVideoStream = 0xE0;
constexpr std::uint8_t kPssPrivateStream1 = 0xBD;
// Bytes a pack header needs before its length is known (MPEG-2 form).
constexpr std::size_t kPssPackHeaderNeeds = 14;
// Bytes a packet needs before its length is known.
constexpr std::size_t kPssPacketLengthNeeds = 6;
// 0xFF 0xA0 and two more bytes stand before the movie sound in a private stream 1 payload.
constexpr std::size_t kPssSoundPrefix = 4;

// True when 00 00 01 starts at p (3 bytes readable).
inline bool pssStartCode(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Length of the pack header at p: MPEG-2 packs are 14 bytes plus stuffing, MPEG-1
// ones 12. Needs kPssPackHeaderNeeds readable bytes for the MPEG-2 form, 5 otherwise.
inline bool pssPackIsMpeg2(const std::uint8_t* p) { return (p[4] & 0xC0) == 0x40; }
inline std::size_t pssPackHeaderLength(const std::uint8_t* p) { return pssPackIsMpeg2(p) ? 14 + (p[13] & 0x07) : 12; }

// Whole length of the packet at p, its 6-byte start included (6 readable bytes).
inline std::size_t pssPacketLength(const std::uint8_t* p) { return 6 + ((static_cast<std::size_t>(p[4]) << 8) | p[5]); }

// The MPEG-2 PES header of a packet: where its payload starts and its time stamps
// in 90 kHz units (-1 when absent).
struct PssPesHeader {
    bool mpeg2 = false;  // false: not the MPEG-2 form, so the fields below mean nothing
    std::size_t payloadStart = 0;
    std::int64_t pts = -1;
    std::int64_t dts = -1;
};

// The 33-bit time stamp in the five bytes at p, marker bits removed.
inline std::int64_t pssTimeStamp(const std::uint8_t* p) {
    return (static_cast<std::int64_t>((p[0] >> 1) & 7) << 30) | (static_cast<std::int64_t>(p[1]) << 22) |
           (static_cast<std::int64_t>(p[2] >> 1) << 15) | (static_cast<std::int64_t>(p[3]) << 7) | (p[4] >> 1);
}

// Reads the PES header of the packet at p whose `length` bytes are all readable.
// An MPEG-1 header (or anything else) has mpeg2 false: its bytes 6 to 8 are not the
// flags and header length, so reading them so would misplace the payload.
inline PssPesHeader pssReadPesHeader(const std::uint8_t* p, std::size_t length) {
    PssPesHeader h;
    if (length < 9 || (p[6] & 0xC0) != 0x80) return h;
    h.mpeg2 = true;
    h.payloadStart = 9 + static_cast<std::size_t>(p[8]);
    if ((p[7] & 0x80) != 0 && length >= 14) h.pts = pssTimeStamp(p + 9);
    if ((p[7] & 0xC0) == 0xC0 && length >= 19) h.dts = pssTimeStamp(p + 14);
    return h;
}

}  // namespace zimbrel::audio
