/*
 * Parses a sound bank header into index-linked tables and resolves a program and note to the
 * sample that plays. parse finds the chunks, checks their offsets against the Head chunk, then
 * fills the VAG entries, samples, sets and programs, throwing on bad data. lookup follows the
 * indices from program through split, set and sample to VAG, so empty table slots are kept to
 * preserve the numbering. sampleData cuts the VAG's bytes out of body, which parse does not fill.
 */
#include "audio/sound_bank.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "data/byte_reader.h"

namespace zimbrel::audio {

namespace {

using data::DataSpan;
using data::FormatError;

constexpr uint32_t kEmptyIndex = 0xffffffffu;

struct Chunk {
    uint64_t offset = 0;
    uint32_t size = 0;
};

// Each name is stored with its four bytes reversed, so "sreV" in the file becomes the key "Vers".
// A repeated name keeps the later chunk, and the walk ends quietly at the first place without the
// tag.
std::map<std::string, Chunk> walkChunks(const DataSpan& bytes) {
    std::map<std::string, Chunk> chunks;
    uint64_t at = 0;
    while (bytes.has(at, 12) && std::memcmp(bytes.data() + at, "IECS", 4) == 0) {
        const uint8_t* n = bytes.data() + at + 4;
        const std::string name{char(n[3]), char(n[2]), char(n[1]), char(n[0])};
        const uint32_t size = bytes.u32(at + 8);
        // A size covers the chunk's own 12-byte start; without this check a size of 0 would repeat
        // the same chunk forever.
        if (size <= 11) throw FormatError("bad chunk size");
        chunks[name] = {at, size};
        at += size;
    }
    return chunks;
}

// The record offsets of a chunk's table, absolute in the file; empty indices stay kEmptyIndex.
std::vector<uint64_t> offsetTable(const DataSpan& bytes, const Chunk& chunk, const char* what) {
    const std::string message = std::string(what) + " table";
    if (!bytes.has(chunk.offset, 16)) throw FormatError(message);
    // The word holds the highest index, so a value of 9 means 10 entries. Widening first keeps
    // 0xffffffff from wrapping to 0, and the check below bounds the allocation by the header's
    // real length.
    const uint64_t count = uint64_t{bytes.u32(chunk.offset + 12)} + 1;
    if (!bytes.has(chunk.offset + 16, count * 4)) throw FormatError(message);
    std::vector<uint64_t> offsets(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t word = bytes.u32(chunk.offset + 16 + 4 * i);
        offsets[i] = word == kEmptyIndex ? kEmptyIndex : chunk.offset + word;
    }
    return offsets;
}

// Also refuses an empty slot, so a table whose loop does not skip them, such as Vagi, may have
// none.
void need(const DataSpan& bytes, uint64_t at, uint64_t count, const char* message) {
    if (at == kEmptyIndex || !bytes.has(at, count)) throw FormatError(message);
}

}  // namespace

bool SoundBank::parse(const std::vector<uint8_t>& header, std::string& error) {
    const DataSpan bytes(header);
    std::optional<bool> ok = data::runReader(&error, [&] {
        const std::map<std::string, Chunk> chunks = walkChunks(bytes);
        for (const char* name : {"Vers", "Head", "Vagi", "Smpl", "Sset", "Prog"})
            if (!chunks.count(name)) throw FormatError("missing IECS chunk");
        const Chunk head = chunks.at("Head");
        if (!bytes.has(head.offset, 64)) throw FormatError("short Head");
        sizeWord = bytes.u32(head.offset + 12);
        bodySize = bytes.u32(head.offset + 16);
        const char* order[] = {"Prog", "Sset", "Smpl", "Vagi"};
        // Head repeats the four offsets in this order at its bytes 20, 24, 28 and 32.
        for (int i = 0; i < 4; ++i)
            if (bytes.u32(head.offset + 20 + 4 * i) != chunks.at(order[i]).offset)
                throw FormatError("Head chunk offsets disagree with chunk walk");

        const std::vector<uint64_t> vagOffsets = offsetTable(bytes, chunks.at("Vagi"), "Vagi");
        vags.assign(vagOffsets.size(), Vag{});
        for (std::size_t i = 0; i < vagOffsets.size(); ++i) {
            need(bytes, vagOffsets[i], 8, "Vagi record out of range");
            vags[i].offset = bytes.u32(vagOffsets[i]);
            vags[i].rate = bytes.u16(vagOffsets[i] + 4);
            vags[i].flag = bytes.u8(vagOffsets[i] + 6);
        }
        // Each entry runs to the next one's offset and the last to bodySize, so all offsets must
        // be read first. Offsets 0 and 4096 with a bodySize of 10000 give sizes 4096 and 5904.
        for (std::size_t i = 0; i < vags.size(); ++i) {
            const uint32_t end = i + 1 < vags.size() ? vags[i + 1].offset : bodySize;
            vags[i].size = end - vags[i].offset;
        }

        const std::vector<uint64_t> sampleOffsets = offsetTable(bytes, chunks.at("Smpl"), "Smpl");
        samples.assign(sampleOffsets.size(), Sample{});
        for (std::size_t i = 0; i < sampleOffsets.size(); ++i) {
            if (sampleOffsets[i] == kEmptyIndex) {
                samples[i][0] = samples[i][1] = 0xff;  // VAG index 0xffff: no sample
                continue;
            }
            need(bytes, sampleOffsets[i], kSampleRecordBytes, "Smpl record out of range");
            std::memcpy(samples[i].data(), bytes.data() + sampleOffsets[i], kSampleRecordBytes);
        }

        const std::vector<uint64_t> setOffsets = offsetTable(bytes, chunks.at("Sset"), "Sset");
        sets.assign(setOffsets.size(), SampleSet{});
        for (std::size_t i = 0; i < setOffsets.size(); ++i) {
            if (setOffsets[i] == kEmptyIndex) continue;
            need(bytes, setOffsets[i], 4, "Sset record out of range");
            std::memcpy(sets[i].head.data(), bytes.data() + setOffsets[i], 3);
            const uint8_t count = bytes.u8(setOffsets[i] + 3);
            need(bytes, setOffsets[i] + 4, uint64_t{count} * 2, "Sset indices out of range");
            for (uint8_t k = 0; k < count; ++k) sets[i].samples.push_back(bytes.u16(setOffsets[i] + 4 + 2 * k));
        }

        const std::vector<uint64_t> programOffsets = offsetTable(bytes, chunks.at("Prog"), "Prog");
        programs.assign(programOffsets.size(), Program{});
        for (std::size_t i = 0; i < programOffsets.size(); ++i) {
            const uint64_t at = programOffsets[i];
            if (at == kEmptyIndex) continue;
            need(bytes, at, kProgramHeadBytes, "Prog header out of range");
            Program& p = programs[i];
            p.word = bytes.u32(at);
            std::memcpy(p.head.data(), bytes.data() + at + 4, p.head.size());
            const uint8_t count = bytes.u8(at + 4);
            const uint8_t stride = bytes.u8(at + 5);
            for (uint8_t j = 0; j < count; ++j) {
                // Splits lie stride bytes apart, but only the first 20 bytes of each are kept:
                // with a stride of 24, split 2 starts 84 bytes into the record.
                const uint64_t split = at + kProgramHeadBytes + uint64_t{j} * stride;
                need(bytes, split, kSplitBytes, "split block out of range");
                Split s{};
                std::memcpy(s.data(), bytes.data() + split, kSplitBytes);
                p.splits.push_back(s);
            }
            // Set last, so a program whose splits fail the checks stays absent to lookup.
            p.present = true;
        }
        return true;
    });
    return ok.has_value();
}

namespace {
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// Each early return leaves found false but keeps the indices resolved so far, which shows how far
// the chain got.
SoundBankNote SoundBank::lookup(int32_t program, int32_t note) const {
    SoundBankNote r;
    r.program = program;
    r.note = note;
    if (program < 0 || static_cast<std::size_t>(program) >= programs.size()) return r;
    const Program& p = programs[static_cast<std::size_t>(program)];
    if (!p.present) return r;
    const Split* split = nullptr;
    // The first split in file order wins and both ends count: a range of 36 to 59 takes note 59,
    // while 60 goes on to the next split.
    for (const Split& s : p.splits)
        if (s[2] <= note && note <= s[4]) {
            split = &s;
            break;
        }
    if (split == nullptr) return r;
    r.setIndex = le16(split->data());
    if (static_cast<std::size_t>(r.setIndex) >= sets.size() || sets[r.setIndex].samples.empty()) return r;
    // Only the set's first sample is used.
    r.sampleIndex = sets[r.setIndex].samples.front();
    if (static_cast<std::size_t>(r.sampleIndex) >= samples.size()) return r;
    const Sample& s = samples[r.sampleIndex];
    r.vagIndex = le16(s.data());
    if (static_cast<std::size_t>(r.vagIndex) >= vags.size()) return r;
    const Vag& v = vags[r.vagIndex];
    r.vagOffset = v.offset;
    r.vagSize = v.size;
    r.vagRate = v.rate;
    r.centreNote = s[11];
    r.adsr1 = le16(s.data() + 18);
    r.adsr2 = le16(s.data() + 20);
    r.sampleVolume = s[16];
    r.sampleByte13 = s[13];
    r.splitVolume = (*split)[16];
    r.splitByte17 = (*split)[17];
    r.programVolume = p.head[2];  // +6
    r.programByte7 = p.head[3];   // +7
    r.sampleByte15 = s[15];
    // This byte is signed: 0xfe reads as -2.
    r.sampleFine = static_cast<int8_t>(s[12]);
    r.splitCoarse = static_cast<int8_t>((*split)[18]);
    r.splitFine = static_cast<int8_t>((*split)[19]);
    r.programCoarse = static_cast<int8_t>(p.head[4]);  // +8
    r.programFine = static_cast<int8_t>(p.head[5]);    // +9
    r.found = true;
    return r;
}

const uint8_t* SoundBank::sampleData(int32_t vagIndex, uint32_t& size) const {
    size = 0;
    if (vagIndex < 0 || static_cast<std::size_t>(vagIndex) >= vags.size()) return nullptr;
    const Vag& v = vags[static_cast<std::size_t>(vagIndex)];
    // Summed in 64 bits so that a large offset and size cannot wrap round to a value inside body.
    // The pointer returned points into body and lasts only until that vector is reallocated.
    if (uint64_t{v.offset} + v.size > body.size()) return nullptr;
    size = v.size;
    return body.data() + v.offset;
}

}  // namespace zimbrel::audio
