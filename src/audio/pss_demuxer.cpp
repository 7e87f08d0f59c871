/*
 * Reads a PSS file through a sliding buffer, finds its packets by start code and returns, for each
 * nextPacket() call, one video payload, one run of decoded stereo samples or the end. Sound takes
 * a longer path: takeSound() strips the prefix and collects bytes until parseHeader() accepts the
 * stream header, then gathers body bytes, which decodeAudio() turns into samples a whole block at
 * a time. Headers and blocks may be split over packets, so the unfinished part is kept between
 * calls. A bad sound header turns off the sound alone, and after the end nextPacket() returns
 * nothing more until open() is called again.
 */
#include "audio/pss_demuxer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "audio/pss_packets.h"
#include "data/byte_reader.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::audio {

namespace {

constexpr std::size_t kReadPiece = 1048576;  // bytes read from the file at a time
constexpr std::size_t kLeastPiece = 4096;    // a file whose size reads 0 may still hold bytes
// The size field counts from byte 8 and the last field read ends at byte 24, so 16 is the least
// that covers them.
constexpr std::uint32_t kMinHeaderSize = 16;
constexpr std::uint32_t kMaxHeaderSize = 4096;
constexpr std::uint32_t kMaxInterleave = 1048576;  // bounds one block to 2 MiB
constexpr std::uint32_t kFormatPcm = 1;
constexpr std::uint32_t kFormatAdpcm = 16;
constexpr std::size_t kAdpcmUnit = 16;  // bytes of one ADPCM unit
// Two bytes of head, then 14 bytes of two 4-bit samples each.
constexpr std::size_t kAdpcmUnitSamples = 28;

// Predictor coefficients of the console's ADPCM, {newest, previous}.
constexpr double kAdpcmCoefficients[5][2] = {
    {0.0, 0.0}, {0.9375, 0.0}, {1.796875, -0.8125}, {1.53125, -0.859375}, {1.90625, -0.9375}};

// Holds values past 16 bits at the limit, so 40000 becomes 32767; converting an out-of-range
// double to an integer would be undefined.
std::int16_t clampSample(double v) {
    // Round half to even, as the conversion of the reference decoder does.
    const double r = std::nearbyint(v);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// Low byte first: 34 12 reads as 0x1234, FF FF as -1.
std::int16_t readS16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

bool PssDemuxer::open(const std::filesystem::path& path, std::string& errorOut) {
    close();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        errorOut = "cannot stat " + utf8Text(path);
        return false;
    }
    std::string reason;
    if (!file_.open(path, &reason)) {
        errorOut = "cannot open " + utf8Text(path) + ": " + reason;
        return false;
    }
    path_ = utf8Text(path);
    // A small file is read in one piece of its size, and a byte more to see its end,
    // instead of a buffer sized for a film.
    readPiece_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(file_.size() + 1, kLeastPiece, kReadPiece));
    buffer_.reserve(2 * readPiece_);  // room for a piece and what is left of the last
    history_ = {};
    return true;
}

void PssDemuxer::close() {
    // Must come before the counts are cleared below, or a movie stopped early would lose its
    // report.
    reportOddPackets();
    file_.close();
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferBase_ = 0;
    readPos_ = 0;
    readPiece_ = kReadPiece;
    eof_ = false;
    finished_ = false;
    format_ = MovieAudioFormat{};
    headerBytes_.clear();
    headerBytes_.shrink_to_fit();
    pendingSound_.clear();
    pendingSound_.shrink_to_fit();
    bodyTaken_ = 0;
    soundDisabled_ = false;
    history_ = {};
    firstSoundPts_ = -1;
    badPrefixCount_ = 0;
    notMpeg2Count_ = 0;
    path_.clear();
}

// Makes n unread bytes available from readPos_ on, or returns false when the file ends first, with
// what is left still in the buffer. It may move the buffer and reset readPos_, so pointers and
// offsets taken before a call must be taken again.
bool PssDemuxer::fillTo(std::uint64_t n) {
    while (buffer_.size() - readPos_ < n && !eof_ && file_.isOpen()) {
        // Used bytes are dropped only when more must be read, so the move happens about once a
        // piece and not once a packet. bufferBase_ grows by the same amount, which keeps
        // bufferBase_ + readPos_ the same file offset.
        if (readPos_ > 0) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(readPos_));
            bufferBase_ += readPos_;
            readPos_ = 0;
        }
        const std::size_t old = buffer_.size();
        const std::uint64_t at = bufferBase_ + old;
        // Testing at against the size first keeps the unsigned subtraction from wrapping.
        const std::size_t piece =
            at >= file_.size() ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(readPiece_, file_.size() - at));
        buffer_.resize(old + piece);
        std::string reason;
        if (piece > 0 && !file_.readAt(at, buffer_.data() + old, piece, &reason)) {
            logLine("pss_demux: read error in " + path_ + ": " + reason);
            // Drops the space that was never filled, so its zeros are not parsed; the movie then
            // ends as if the file stopped here.
            buffer_.resize(old);
            eof_ = true;
        }
        if (piece < readPiece_) eof_ = true;
    }
    return buffer_.size() - readPos_ >= n;
}

// Marks the end and logs its reason. cutAt is the file offset of the packet that was cut, or
// kNotCut. nextPacket() also calls this while it still has a cut packet's data to return; the
// result is then ignored and the following call gives End.
PssPacket PssDemuxer::finish(std::uint64_t cutAt) {
    if (cutAt != kNotCut && !finished_) {
        logLine("pss_demux: " + path_ + " ends inside a packet at byte " + std::to_string(cutAt));
    }
    finished_ = true;
    reportOddPackets();
    return PssPacket::End;
}

// Empties both outputs first, so a caller sees only what this call found. Packets that yield
// nothing, such as sound that does not yet complete a block, are passed over within the same call.
PssPacket PssDemuxer::nextPacket(PssVideoPayload& videoOut, std::vector<std::int16_t>& soundOut) {
    videoOut.bytes.clear();
    videoOut.pts = -1;
    videoOut.dts = -1;
    soundOut.clear();
    if (finished_ || !file_.isOpen()) return PssPacket::End;
    while (fillTo(5)) {
        const std::uint8_t* p = buffer_.data() + readPos_;
        if (!pssStartCode(p)) {
            ++readPos_;  // not a packet start: resynchronise byte by byte
            continue;
        }
        const std::uint8_t code = p[3];
        if (code == kPssProgramEnd) {
            readPos_ += 4;
            return finish(kNotCut);
        }
        if (code == kPssPackHeader) {
            if (pssPackIsMpeg2(p) && !fillTo(kPssPackHeaderNeeds)) return finish(bufferBase_ + readPos_);
            // fillTo() may have moved the buffer, so the pointer is taken afresh.
            p = buffer_.data() + readPos_;
            const std::size_t length = pssPackHeaderLength(p);
            if (!fillTo(length)) return finish(bufferBase_ + readPos_);
            readPos_ += length;
            continue;
        }
        if (!fillTo(kPssPacketLengthNeeds)) return finish(bufferBase_ + readPos_);
        std::size_t length = pssPacketLength(buffer_.data() + readPos_);
        const bool cut = !fillTo(length);
        if (cut) length = buffer_.size() - readPos_;  // use what the file still has
        p = buffer_.data() + readPos_;
        // Taken after the last fillTo(), so it is still this packet's start when a cut is reported
        // further down.
        const std::size_t at = readPos_;
        // Steps over the whole packet before looking inside, so each way out below leaves the
        // position at the next one. Streams of other kinds are skipped by this alone.
        readPos_ += length;
        if (code == kPssVideoStream || code == kPssPrivateStream1) {
            const PssPesHeader pes = pssReadPesHeader(p, length);
            if (!pes.mpeg2) {
                ++notMpeg2Count_;
            } else {
                // A damaged header can claim to be longer than its packet; without the limit the
                // size below would wrap to a huge number.
                const std::size_t start = std::min(pes.payloadStart, length);
                const std::uint8_t* payload = p + start;
                const std::size_t size = length - start;
                if (code == kPssVideoStream) {
                    // An empty payload would read as the parser's end-of-stream call.
                    if (size > 0) {
                        videoOut.bytes.assign(payload, payload + size);
                        videoOut.pts = pes.pts;
                        videoOut.dts = pes.dts;
                        if (cut) finish(bufferBase_ + at);
                        return PssPacket::Video;
                    }
                } else if (takeSound(payload, size, pes.pts)) {
                    decodeAudio(soundOut);
                }
            }
        }
        // For a cut packet the end is recorded first, but sound decoded from it is still returned;
        // End follows on the next call.
        if (cut) finish(bufferBase_ + at);
        if (!soundOut.empty()) return PssPacket::Sound;
        if (cut) return PssPacket::End;
    }
    return finish(kNotCut);  // fewer than 5 bytes left: no packet can start there
}

// Returns true when body bytes were taken and decodeAudio() should look for whole blocks. Until
// the header is complete, payloads only pile up in headerBytes_.
bool PssDemuxer::takeSound(const std::uint8_t* payload, std::size_t size, std::int64_t pts) {
    if (size < 2 || payload[0] != 0xFF || payload[1] != 0xA0) {
        ++badPrefixCount_;
        return false;
    }
    // Recorded before the soundDisabled_ test, so the first stamp is kept as the time origin even
    // when the sound itself cannot be played.
    if (pts >= 0 && firstSoundPts_ < 0) firstSoundPts_ = pts;
    const std::size_t drop = std::min(size, kPssSoundPrefix);
    payload += drop;
    size -= drop;
    if (soundDisabled_) return false;
    if (format_.valid) {
        // bodyTaken_ never passes bodySize, so this cannot wrap. With a body of 10000 bytes and
        // 9000 taken, a payload of 2000 adds 1000 and the rest is ignored.
        const std::uint64_t room = format_.bodySize - bodyTaken_;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
        pendingSound_.insert(pendingSound_.end(), payload, payload + n);
        bodyTaken_ += n;
        return true;
    }
    headerBytes_.insert(headerBytes_.end(), payload, payload + size);
    parseHeader();
    return format_.valid;
}

// format_ stays invalid, and soundDisabled_ makes soundComplete() true, so nobody waits for sound
// that will not come.
void PssDemuxer::failHeader(const std::string& message) {
    logLine("pss_demux: " + message + " in " + path_ + "; the movie plays without sound");
    soundDisabled_ = true;
    headerBytes_.clear();
    headerBytes_.shrink_to_fit();
}

// Runs again from the first byte with each packet until enough has arrived, and stores nothing in
// format_ before every check has passed.
void PssDemuxer::parseHeader() {
    if (headerBytes_.size() < 8) return;
    const data::DataSpan h(headerBytes_);
    if (std::memcmp(h.data(), "SShd", 4) != 0) return failHeader("audio stream does not start with SShd");
    const std::uint32_t headerSize = h.u32(4);
    // The upper bound also limits how much is collected while waiting for the rest of the header.
    if (headerSize < kMinHeaderSize || headerSize > kMaxHeaderSize)
        return failHeader("unreasonable SShd size (" + std::to_string(headerSize) + ")");
    // Eight bytes stand before the counted part and eight after it, the SSbd mark and the body
    // size. With a header size of 24 the mark is at 32, the body size at 36 and the body at 40.
    const std::uint64_t bodyStart = std::uint64_t{headerSize} + 16;
    if (h.size() < bodyStart) return;  // the rest comes with the next packets
    MovieAudioFormat f;
    f.headerSize = headerSize;
    f.format = h.u32(8);
    f.sampleRate = h.u32(12);
    f.channels = h.u32(16);
    f.interleave = h.u32(20);
    // Later code leans on these limits: a zero interleave or channel count would make
    // decodeAudio() divide by zero, and a third channel has no place in the stereo output.
    if ((f.format != kFormatPcm && f.format != kFormatAdpcm) || (f.channels != 1 && f.channels != 2) ||
        f.interleave < 1 || f.interleave > kMaxInterleave || f.sampleRate == 0 ||
        (f.format == kFormatAdpcm && f.interleave % kAdpcmUnit != 0)) {
        // A compressed block is decoded in whole units: a part unit could never be played.
        return failHeader("unsupported SShd format/channels/interleave (" + std::to_string(f.format) + ", " +
                          std::to_string(f.channels) + ", " + std::to_string(f.interleave) + ", rate " +
                          std::to_string(f.sampleRate) + ")");
    }
    if (std::memcmp(h.data() + headerSize + 8, "SSbd", 4) != 0) return failHeader("SSbd marker missing after SShd");
    f.bodySize = h.u32(headerSize + 12);
    f.valid = true;
    format_ = f;
    history_ = {};
    // The packet that completes the header usually carries the first body bytes too; they are
    // moved over before headerBytes_ is cleared, and counted as taken.
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(h.size() - bodyStart, f.bodySize));
    pendingSound_.assign(headerBytes_.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                         headerBytes_.begin() + static_cast<std::ptrdiff_t>(bodyStart + kept));
    bodyTaken_ = kept;
    headerBytes_.clear();
    headerBytes_.shrink_to_fit();
}

// A block holds interleave bytes for each channel, one channel after the other. With 512 bytes and
// two channels a block is 1024, so 2500 pending bytes give two blocks and 452 stay for the next
// packet.
void PssDemuxer::decodeAudio(std::vector<std::int16_t>& soundOut) {
    if (!format_.valid) return;
    const std::size_t block = std::size_t{format_.interleave} * format_.channels;
    const std::size_t blocks = pendingSound_.size() / block;
    if (blocks == 0) return;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* data = pendingSound_.data() + b * block;
        if (format_.format == kFormatPcm) {
            decodePcmBlock(data, soundOut);
        } else {
            decodeAdpcmBlock(data, soundOut);
        }
    }
    pendingSound_.erase(pendingSound_.begin(), pendingSound_.begin() + static_cast<std::ptrdiff_t>(blocks * block));
}

// True once no more samples can come: the whole body is taken and less than a block is left, a
// remainder that is never played. It stays false for a movie without any sound packets.
bool PssDemuxer::soundComplete() const {
    if (soundDisabled_) return true;
    if (!format_.valid || bodyTaken_ < format_.bodySize) return false;
    return pendingSound_.size() < std::size_t{format_.interleave} * format_.channels;
}

void PssDemuxer::decodePcmBlock(const std::uint8_t* block, std::vector<std::int16_t>& soundOut) const {
    const std::size_t samples = format_.interleave / 2;
    // Mono reads the same samples for both sides, so the output is stereo either way.
    const std::uint8_t* right = format_.channels == 2 ? block + format_.interleave : block;
    const std::size_t start = soundOut.size();
    soundOut.resize(start + samples * 2);
    std::int16_t* out = soundOut.data() + start;
    for (std::size_t i = 0; i < samples; ++i) {
        out[2 * i] = readS16(block + 2 * i);
        out[2 * i + 1] = readS16(right + 2 * i);
    }
}

// Decodes one channel's chunk after the other, each into every second output slot. An interleave
// of 1024 is 64 units, or 1792 samples a channel.
void PssDemuxer::decodeAdpcmBlock(const std::uint8_t* block, std::vector<std::int16_t>& soundOut) {
    const std::size_t units = format_.interleave / kAdpcmUnit;
    const std::size_t samples = units * kAdpcmUnitSamples;
    const std::size_t start = soundOut.size();
    soundOut.resize(start + samples * 2);
    for (std::uint32_t c = 0; c < format_.channels; ++c) {
        const std::uint8_t* chunk = block + std::size_t{c} * format_.interleave;
        std::int16_t* out = soundOut.data() + start + c;
        // Each sample is predicted from the two before it, so the channel's last two are carried
        // over from the previous block; starting from zero would distort the start of every block.
        double h1 = history_[c][0];
        double h2 = history_[c][1];
        for (std::size_t u = 0; u < units; ++u) {
            const std::uint8_t* unit = chunk + u * kAdpcmUnit;
            // The high half of the first byte picks the predictor and the low half the shift: 0x4C
            // means predictor 4 and shift 12. The table has five rows, so 0x50 and above fall back
            // to the first.
            const int predictor = unit[0] >= 0x50 ? 0 : unit[0] >> 4;
            const int shift = unit[0] & 0x0F;
            const double c1 = kAdpcmCoefficients[predictor][0];
            const double c2 = kAdpcmCoefficients[predictor][1];
            for (std::size_t i = 0; i < kAdpcmUnitSamples; ++i) {
                const std::uint8_t byte = unit[2 + i / 2];
                // The low half of a byte is the earlier sample.
                const int nibble = (i & 1) != 0 ? byte >> 4 : byte & 0x0F;
                // Putting the nibble in the top four bits of a 16-bit value gives it its sign: 0xF
                // becomes -4096, and a shift of 12 makes that -1.
                const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
                const double v = s + c1 * h1 + c2 * h2;
                *out = clampSample(v);
                out += 2;
                h2 = h1;
                // The history keeps v itself, not the rounded and clamped output, so rounding
                // errors are not fed into later predictions.
                h1 = v;
            }
        }
        history_[c] = {h1, h2};
    }
    if (format_.channels == 1) {
        std::int16_t* out = soundOut.data() + start;
        // Mono filled only the left slots; the right ones are copied from them.
        for (std::size_t i = 0; i < samples; ++i) out[2 * i + 1] = out[2 * i];
    }
}

void PssDemuxer::reportOddPackets() {
    // Once per movie with a count: a stream full of them must not flood the log.
    if (badPrefixCount_ > 0) {
        logLine("pss_demux: 0xBD payload without FF A0 prefix (" + std::to_string(badPrefixCount_) + " packets)");
    }
    if (notMpeg2Count_ > 0) {
        logLine("pss_demux: " + std::to_string(notMpeg2Count_) + " packets without an MPEG-2 PES header skipped");
    }
    // Zeroed so that close() after finish() does not report the same packets twice.
    badPrefixCount_ = 0;
    notMpeg2Count_ = 0;
}

}  // namespace zimbrel::audio
