/*
 * Walks the chunks of a FORM/EXIF container once, then checks the references between the tables it
 * has built. A chunk's name picks the record layout, and its payload is cut into fixed-size
 * records that are appended to one table of the result. The checks wait until the last chunk is
 * read, because a record may point into a table that comes later in the file. A failed test throws
 * FormatError, which readExi hands back as an empty result with the message.
 */
#include "data/exi_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zimbrel::data {

namespace {

constexpr std::uint64_t kExiHeaderSize = 16;
constexpr std::uint64_t kChunkHeaderSize = 8;
constexpr std::uint32_t kVersion = 1;
constexpr std::uint64_t kVertexSize = 16;
constexpr std::uint64_t kKeySize = 8;
constexpr std::uint64_t kObjectSize = 180;
constexpr std::uint64_t kEmitterSize = 172;
constexpr std::uint64_t kSequenceSize = 80;
constexpr std::uint64_t kLoopRowSize = 8;
constexpr std::uint64_t kEffectSize = 40;
// The 17 tracks of 8 bytes fill the rest of the record: 44 + 17 * 8 = 180 for an object, 36 + 17 *
// 8 = 172 for an emitter.
constexpr std::uint64_t kObjectTracksAt = 44;
constexpr std::uint64_t kEmitterTracksAt = 36;
constexpr std::uint32_t kSequenceEmitterBit = 0x8000;
// Bits 12 to 14 belong to neither mask, so they do not affect the index; they stay readable in
// refWord.
constexpr std::uint32_t kSequenceIndexMask = 0x0FFF;

template <std::size_t N>
std::array<std::uint8_t, N> rawBytes(DataSpan bytes, std::uint64_t at) {
    // memcpy checks no bounds, so the span is asked for all N bytes first.
    bytes.need(at, N);
    std::array<std::uint8_t, N> raw;
    std::memcpy(raw.data(), bytes.data() + at, N);
    return raw;
}

ExiTrack readTrack(DataSpan bytes, std::uint64_t at) {
    ExiTrack track{bytes.i16(at), bytes.i16(at + 2), bytes.u32(at + 4)};
    // Tracks without keys step, tracks with one key are constant, whatever is stored.
    if (track.keyCount == 0 || track.keyCount == 1) track.type = track.keyCount;
    // A negative count keeps its stored type here, and rangeInside later treats it as an empty
    // run.
    return track;
}

// Every index the runtime follows from one record must lie inside its table,
// and so must the whole run of records it reads from there.
bool rangeInside(std::uint64_t first, std::int64_t count, std::uint64_t tableSize) {
    // A zero or negative count becomes length 0, but the first index must still lie inside, so an
    // empty table fails even an empty run. With 12 entries, first 9 and count 3 pass (9 + 3 = 12),
    // while first 10 and count 3 fail. The callers pass values of at most 32 bits, so the 64-bit
    // sum cannot wrap.
    const std::uint64_t length = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    return first < tableSize && first + length <= tableSize;
}

class ExiParser {
public:
    explicit ExiParser(DataSpan bytes) : bytes_(bytes) {}

    ExiFile parse() {
        readHeader();
        readChunks();
        checkObjects();
        checkEmitters();
        checkSequences();
        checkEffects();
        // exi_ is a member, so returning it without the move would copy the tables. The move
        // empties the parser, which therefore serves for one parse.
        return std::move(exi_);
    }

private:
    void readHeader() {
        // The size test comes first so that the fixed offsets read here and below, up to byte 15,
        // lie inside the data.
        if (bytes_.size() < kExiHeaderSize || bytes_.fixedString(0, 4) != "FORM" || bytes_.fixedString(8, 4) != "EXIF")
            throw FormatError("not a FORM/EXIF file");
        exi_.formSize = bytes_.u32(4);
        exi_.version = bytes_.u32(12);
        // formSize counts from the start of the file, header included: readChunks compares it with
        // absolute offsets.
        if (exi_.version != kVersion || exi_.formSize > bytes_.size()) throw FormatError("bad EXIF header");
    }

    void readChunks() {
        std::uint64_t at = kExiHeaderSize;
        // Fewer than 8 bytes before formSize cannot hold a chunk header and are ignored: with
        // formSize 100, a chunk ending at 96 is the last.
        while (at + kChunkHeaderSize <= exi_.formSize) {
            const std::string name(bytes_.fixedString(at, 4));
            const std::uint32_t size = bytes_.u32(at + 4);
            // The stored size includes the chunk's own header. A size below 8 would wrap the
            // subtraction in the next statement, and a size of 0 would keep the walk on the same
            // chunk.
            if (size < kChunkHeaderSize || !bytes_.has(at, size)) throw FormatError("bad chunk size for " + name);
            readPayload(name, bytes_.sub(at + kChunkHeaderSize, size - kChunkHeaderSize));
            exi_.chunks.push_back({name, static_cast<std::uint32_t>(at), size});
            at += size;  // size >= 8: the walk always moves on
        }
        if (exi_.chunks.empty()) throw FormatError("EXI has no chunks");
    }

    // Whole records of the chunk's record size; bytes left over at the end are ignored.
    template <class Read>
    static void forRecords(DataSpan payload, std::uint64_t recordSize, Read&& read) {
        // A 40-byte payload of 16-byte records gives 40 / 16 = 2 records; a payload shorter than
        // one record gives none.
        const std::uint64_t count = payload.size() / recordSize;
        for (std::uint64_t i = 0; i < count; ++i) read(payload.sub(i * recordSize, recordSize));
    }


    // A chunk name that occurs again appends to the same table, so indices run on across both
    // chunks.
    void readPayload(const std::string& name, DataSpan payload) {
        if (name == "VTXS") {
            forRecords(payload, kVertexSize, [&](DataSpan r) {
                exi_.vertices.push_back({r.f32(0), r.f32(4), r.f32(8), r.f32(12)});
            });
        } else if (name == "KFMS") {
            forRecords(payload, kKeySize, [&](DataSpan r) { exi_.keyframes.push_back({r.f32(0), r.i32(4)}); });
        } else if (name == "OBJS") {
            forRecords(payload, kObjectSize, [&](DataSpan r) { exi_.objects.push_back(readObject(r)); });
        } else if (name == "EMTS") {
            forRecords(payload, kEmitterSize, [&](DataSpan r) { exi_.emitters.push_back(readEmitter(r)); });
        } else if (name == "SEQS") {
            forRecords(payload, kSequenceSize, [&](DataSpan r) { exi_.sequences.push_back(readSequence(r)); });
        } else if (name == "RSQS") {
            forRecords(payload, kLoopRowSize, [&](DataSpan r) { exi_.rsqs.push_back({{r.u32(0), r.u32(4)}}); });
        } else if (name == "EFCS") {
            forRecords(payload, kEffectSize, [&](DataSpan r) { exi_.effects.push_back(readEffect(r)); });
        } else {
            throw FormatError("unknown EXI chunk " + name);
        }
    }

    // Unlike the other record readers this one is not static: it advances vertexTotal_, so objects
    // must be read in file order.
    ExiObject readObject(DataSpan r) {
        ExiObject object;
        object.raw = rawBytes<kObjectSize>(r, 0);
        object.vertexCount = r.u16(4);
        object.renderFlags = r.u8(7);
        for (unsigned i = 0; i < 4; ++i) object.vertexRefs[i] = r.u32(28 + 4 * i);
        for (unsigned t = 0; t < kExiTrackCount; ++t) object.tracks[t] = readTrack(r, kObjectTracksAt + 8 * t);
        // Covers tracks 13 to 16. readTrack has already set type 1 wherever there is one key, so
        // the key count decides; a track without keys has type 0 and clears the flag.
        object.uvTracksUnit = std::all_of(object.tracks.begin() + 13, object.tracks.end(),
                                          [](const ExiTrack& t) { return t.type == 1 && t.keyCount == 1; })
                                  ? 1
                                  : 0;
        // Vertex counts of 4, 6 and 4 give firstIndex 0, 4 and 10. This is a running total, not a
        // position in the vertex table; vertexRefs hold those.
        object.firstIndex = vertexTotal_;
        vertexTotal_ += object.vertexCount;
        return object;
    }

    static ExiEmitter readEmitter(DataSpan r) {
        ExiEmitter emitter;
        emitter.raw = rawBytes<kEmitterSize>(r, 0);
        emitter.objectRef = r.u32(4);
        for (unsigned t = 0; t < kExiTrackCount; ++t) emitter.tracks[t] = readTrack(r, kEmitterTracksAt + 8 * t);
        return emitter;
    }

    static ExiSequence readSequence(DataSpan r) {
        ExiSequence sequence;
        sequence.raw = rawBytes<kSequenceSize>(r, 0);
        sequence.refWord = r.u32(64);
        // For example, 0x8003 names emitter 3 and 0x0003 names object 3.
        sequence.emitter = (sequence.refWord & kSequenceEmitterBit) != 0;
        sequence.index = static_cast<std::uint16_t>(sequence.refWord & kSequenceIndexMask);
        return sequence;
    }

    static ExiEffect readEffect(DataSpan r) {
        ExiEffect effect;
        effect.raw = rawBytes<kEffectSize>(r, 0);
        effect.sequenceCount = r.i16(26);
        effect.sequenceRef = r.u32(28);
        effect.rsqCount = r.i32(32);
        effect.rsqIndex = effect.rsqCount >= 1 ? r.u32(36) : 0;
        return effect;
    }

    void checkTracks(const std::array<ExiTrack, kExiTrackCount>& tracks, const char* message) const {
        for (const ExiTrack& track : tracks)
            if (!rangeInside(track.firstKey, track.keyCount, exi_.keyframes.size())) throw FormatError(message);
    }

    void checkObjects() const {
        for (const ExiObject& object : exi_.objects) {
            // The four ranges share one vertexCount but start independently, so each is checked by
            // itself.
            for (std::uint32_t ref : object.vertexRefs)
                if (!rangeInside(ref, object.vertexCount, exi_.vertices.size()))
                    throw FormatError("OBJS vertex ref out of range");
            checkTracks(object.tracks, "OBJS keyframe ref out of range");
        }
    }

    void checkEmitters() const {
        for (const ExiEmitter& emitter : exi_.emitters) {
            if (emitter.objectRef >= exi_.objects.size()) throw FormatError("EMTS object ref out of range");
            checkTracks(emitter.tracks, "EMTS keyframe ref out of range");
        }
    }

    void checkSequences() const {
        for (const ExiSequence& sequence : exi_.sequences) {
            // The same index can be valid for one table and not for the other, so the emitter bit
            // chooses the limit.
            const std::size_t targets = sequence.emitter ? exi_.emitters.size() : exi_.objects.size();
            if (sequence.index >= targets) throw FormatError("SEQS ref out of range");
        }
    }

    void checkEffects() const {
        for (const ExiEffect& effect : exi_.effects) {
            if (!rangeInside(effect.sequenceRef, effect.sequenceCount, exi_.sequences.size()))
                throw FormatError("EFCS sequence ref out of range");
            // An effect without loop rows passes even when the file has none. The sequence range
            // above has no such exception: with a count of 0, sequenceRef must still name an
            // existing row.
            if (effect.rsqCount >= 1 && !rangeInside(effect.rsqIndex, effect.rsqCount, exi_.rsqs.size()))
                throw FormatError("EFCS rsq ref out of range");
        }
    }

    DataSpan bytes_;
    ExiFile exi_;
    std::uint64_t vertexTotal_ = 0;
};

// The parser: every fault raises FormatError with its message.
ExiFile parseExi(DataSpan bytes) { return ExiParser(bytes).parse(); }

// Turns the parser's FormatError into the empty result and its message.
std::optional<ExiFile> tryReadExi(DataSpan bytes, std::string* error) {
    return runReader(error, [&] { return parseExi(bytes); });
}

}  // namespace

std::optional<ExiFile> readExi(DataSpan bytes, std::string* error) { return tryReadExi(bytes, error); }

}  // namespace zimbrel::data
