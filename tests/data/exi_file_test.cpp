/*
 * Checks readExi by writing an ExiDesc to bytes, reading it back and comparing the result or the
 * error text with fixed values. Several tests start from the sample description and change a few
 * fields, so their expected numbers rest on its 8 vertices, 3 keyframes, 1 object, 1 emitter, 2
 * sequences, 1 loop row and 2 effects. Bad input comes from changing the description before it is
 * written or from patching the written bytes. The tests share no state, so their order does not
 * matter.
 */
#include "data/exi_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/exi_writer.h"

namespace zimbrel::data {
namespace {

using test::Bytes;
using test::ExiDesc;

TEST(ReadExi, ReadsTheSampleFile) {
    const ExiDesc desc = test::exiSampleDesc();
    const Bytes bytes = test::writeExi(desc);
    std::string error;
    auto exi = readExi(bytes, &error);
    ASSERT_TRUE(exi) << error;
    EXPECT_EQ(exi->formSize, bytes.size());
    EXPECT_EQ(exi->version, 1u);
    ASSERT_EQ(exi->chunks.size(), 7u);
    EXPECT_EQ(exi->chunks[0].name, "VTXS");
    EXPECT_EQ(exi->chunks[0].offset, 16u);
    // A chunk's size includes its own 8-byte header: 8 vertices of 16 bytes give 8 + 128 = 136, so
    // the next chunk starts at 16 + 136 = 152.
    EXPECT_EQ(exi->chunks[0].size, 8u + 8 * 16);
    EXPECT_EQ(exi->chunks[1].name, "KFMS");
    EXPECT_EQ(exi->chunks[1].offset, 16u + 8 + 8 * 16);
    EXPECT_EQ(exi->chunks[6].name, "EFCS");

    ASSERT_EQ(exi->vertices.size(), 8u);
    EXPECT_EQ(exi->vertices[3].x, 3.0f);
    EXPECT_EQ(exi->vertices[3].y, 3.5f);
    EXPECT_EQ(exi->vertices[3].w, 128.0f);
    ASSERT_EQ(exi->keyframes.size(), 3u);
    EXPECT_EQ(exi->keyframes[2].value, 0.5f);
    EXPECT_EQ(exi->keyframes[2].frame, 20);

    ASSERT_EQ(exi->objects.size(), 1u);
    const ExiObject& object = exi->objects[0];
    EXPECT_EQ(Bytes(object.raw.begin(), object.raw.end()), test::exiObjectRecord(desc.objects[0]));
    EXPECT_EQ(object.vertexCount, 4);
    EXPECT_EQ(object.renderFlags, 0x03);
    // With a vertex count of 4, ref 4 uses vertices 4 to 7 and ends exactly at the last of the 8;
    // a ref of 5 would fail.
    EXPECT_EQ(object.vertexRefs, (std::array<std::uint32_t, 4>{0, 4, 0, 4}));
    EXPECT_EQ(object.tracks[0].type, 2);
    EXPECT_EQ(object.tracks[0].keyCount, 2);
    EXPECT_EQ(object.uvTracksUnit, 1);
    EXPECT_EQ(object.firstIndex, 0u);

    ASSERT_EQ(exi->emitters.size(), 1u);
    EXPECT_EQ(exi->emitters[0].objectRef, 0u);
    EXPECT_EQ(exi->emitters[0].tracks[15].type, 3);
    EXPECT_EQ(exi->emitters[0].tracks[15].keyCount, 3);
    EXPECT_EQ(exi->emitters[0].raw[0], 1);

    ASSERT_EQ(exi->sequences.size(), 2u);
    EXPECT_FALSE(exi->sequences[0].emitter);
    EXPECT_TRUE(exi->sequences[1].emitter);
    // The top bit of the word selects the emitter list and the low 12 bits are the index, so
    // 0x8000 means emitter 0.
    EXPECT_EQ(exi->sequences[1].refWord, 0x8000u);
    EXPECT_EQ(exi->sequences[1].index, 0);

    ASSERT_EQ(exi->rsqs.size(), 1u);
    EXPECT_EQ(exi->rsqs[0].atFrame(), 30);
    EXPECT_EQ(exi->rsqs[0].toFrame(), 10);
    EXPECT_EQ(exi->rsqs[0].repeatCount(), 2);

    ASSERT_EQ(exi->effects.size(), 2u);
    EXPECT_EQ(exi->effects[0].sequenceRef, 0u);
    EXPECT_EQ(exi->effects[0].sequenceCount, 2);
    EXPECT_EQ(exi->effects[0].rsqCount, 1);
    EXPECT_EQ(exi->effects[0].rsqIndex, 0u);
    // No loop rows: the stored index is neither checked nor used.
    EXPECT_EQ(exi->effects[1].rsqCount, 0);
    EXPECT_EQ(exi->effects[1].rsqIndex, 0u);
    // The stored index 77 stays visible in the last word of the 40-byte raw record, although
    // rsqIndex reads 0.
    EXPECT_EQ(exi->effects[1].raw[36], 77);
}

TEST(ReadExi, SmallestFileHasOneEmptyChunk) {
    ExiDesc desc;
    // An extra chunk has a name, a payload and an optional size that overrides the true one. With
    // no payload the chunk is just its header, and 16 + 8 = 24 bytes is the least that can hold a
    // chunk.
    desc.extraChunks = {{"RSQS", {}, std::nullopt}};
    const Bytes bytes = test::writeExi(desc);
    ASSERT_EQ(bytes.size(), 24u);
    auto exi = readExi(bytes);
    ASSERT_TRUE(exi);
    ASSERT_EQ(exi->chunks.size(), 1u);
    EXPECT_EQ(exi->chunks[0].size, 8u);
    EXPECT_TRUE(exi->rsqs.empty());
}

TEST(ReadExi, TracksWithNoOrOneKeyStepOrStayConstant) {
    ExiDesc desc = test::exiSampleDesc();
    // A track is given as type, key count and first key. Type 3 with no keys reads back as type 0,
    // while types 2 and 3 with a single key read back as type 1, since one key leaves nothing to
    // interpolate towards.
    desc.objects[0].tracks[1] = {3, 0, 0};
    desc.objects[0].tracks[2] = {2, 1, 2};
    desc.objects[0].tracks[13] = {2, 1, 1};  // becomes type 1 with one key: still a unit UV track
    desc.emitters[0].tracks[0] = {3, 1, 0};
    auto exi = readExi(test::writeExi(desc));
    ASSERT_TRUE(exi);
    EXPECT_EQ(exi->objects[0].tracks[1].type, 0);
    EXPECT_EQ(exi->objects[0].tracks[2].type, 1);
    EXPECT_EQ(exi->objects[0].uvTracksUnit, 1);
    EXPECT_EQ(exi->emitters[0].tracks[0].type, 1);

    // Two keys leave track 16 at type 2, so the object no longer counts as having unit UV tracks.
    // The range is valid: first key 1 plus 2 keys ends at the 3 keyframes.
    desc.objects[0].tracks[16] = {2, 2, 1};
    exi = readExi(test::writeExi(desc));
    ASSERT_TRUE(exi);
    EXPECT_EQ(exi->objects[0].uvTracksUnit, 0);
}

TEST(ReadExi, ObjectFirstIndexSumsTheVertexCountsBefore) {
    ExiDesc desc = test::exiSampleDesc();
    // The vertex counts become 4, 3, 4 and, in the extra chunk, 4 again, so the sums before the
    // objects are 0, 4, 7 and 11.
    desc.objects.push_back(desc.objects[0]);
    desc.objects[1].vertexCount = 3;
    desc.objects.push_back(desc.objects[0]);
    // A second OBJS chunk continues the list and the sum.
    desc.extraChunks = {{"OBJS", test::exiObjectRecord(desc.objects[0]), std::nullopt}};
    auto exi = readExi(test::writeExi(desc));
    ASSERT_TRUE(exi);
    ASSERT_EQ(exi->objects.size(), 4u);
    EXPECT_EQ(exi->objects[1].firstIndex, 4u);
    EXPECT_EQ(exi->objects[2].firstIndex, 7u);
    EXPECT_EQ(exi->objects[3].firstIndex, 11u);
}

TEST(ReadExi, LeftoverPayloadBytesAreIgnored) {
    ExiDesc desc = test::exiSampleDesc();
    Bytes payload = test::exiObjectRecord(desc.objects[0]);
    // 200 bytes hold one whole object record and a tail too short for another, so the list grows
    // from 1 object to 2.
    payload.resize(200, 0xAB);
    desc.extraChunks = {{"OBJS", payload, std::nullopt}};
    auto exi = readExi(test::writeExi(desc));
    ASSERT_TRUE(exi);
    EXPECT_EQ(exi->objects.size(), 2u);
}

TEST(ReadExi, AChunkMayEndPastTheFormInsideTheData) {
    ExiDesc desc = test::exiSampleDesc();
    Bytes bytes = test::writeExi(desc);
    const std::uint32_t lastChunkAt = static_cast<std::uint32_t>(bytes.size()) - (8 + 2 * 40);
    // Offset 4 holds the form size. The last chunk's header stays inside the form, but its 80
    // bytes of effects lie beyond it, so they are found only if the chunk is bounded by the data
    // and not by the form.
    test::putU32(bytes, 4, lastChunkAt + 8);  // the form ends inside the last chunk's payload
    auto exi = readExi(bytes);
    ASSERT_TRUE(exi);
    EXPECT_EQ(exi->effects.size(), 2u);
    EXPECT_EQ(exi->chunks.size(), 7u);
}

TEST(ReadExi, NegativeLoopRowCountLeavesTheIndexUnchecked) {
    ExiDesc desc = test::exiSampleDesc();
    // A count of -5 is treated as no rows, so index 0xFFFFFFFF is not compared with the single
    // loop row and reads back as 0.
    desc.effects[1] = {30, 1, 1, -5, 0xFFFFFFFF};
    auto exi = readExi(test::writeExi(desc));
    ASSERT_TRUE(exi);
    EXPECT_EQ(exi->effects[1].rsqIndex, 0u);
}

// Both changes are optional: desc alters the description before it is written, bytes patches the
// written file. A null message means that the file must be accepted.
struct ExiBadCase {
    const char* name;
    std::function<void(ExiDesc&)> desc;
    std::function<void(Bytes&)> bytes;
    const char* message;
};

TEST(ReadExi, RejectsBadFilesWithTheFirstFailedCheck) {
    auto noChunks = [](ExiDesc& s) { s = ExiDesc{}; };
    // The range cases sit at the limits. A ref equal to the list size fails even on a track
    // without keys, such as key 3 of 3, and so does a range one past the end, such as 1 + 3 = 4
    // keys of 3. A form of 23 bytes is one short of a chunk header. Size 0xFFFFFFF0 would wrap if
    // added to the chunk's offset in 32 bits. Target 0x7000 has its low 12 bits clear, so it means
    // object 0 and passes.
    const ExiBadCase cases[] = {
        {"too short", nullptr, [](Bytes& b) { b.resize(15); }, "not a FORM/EXIF file"},
        {"form tag", nullptr, [](Bytes& b) { b[0] = 'f'; }, "not a FORM/EXIF file"},
        {"form type", nullptr, [](Bytes& b) { b[11] = 'G'; }, "not a FORM/EXIF file"},
        {"version", [](ExiDesc& s) { s.version = 2; }, nullptr, "bad EXIF header"},
        {"form size", nullptr, [](Bytes& b) { test::putU32(b, 4, static_cast<std::uint32_t>(b.size() + 1)); },
         "bad EXIF header"},
        {"no chunks", noChunks, nullptr, "EXI has no chunks"},
        {"form of 16", nullptr, [](Bytes& b) { test::putU32(b, 4, 16); }, "EXI has no chunks"},
        {"form of 23", nullptr, [](Bytes& b) { test::putU32(b, 4, 23); }, "EXI has no chunks"},
        {"chunk size below 8", [](ExiDesc& s) { s.extraChunks = {{"KFMS", {}, 7u}}; }, nullptr,
         "bad chunk size for KFMS"},
        {"chunk past the data", [](ExiDesc& s) { s.extraChunks = {{"KFMS", {}, 9u}}; }, nullptr,
         "bad chunk size for KFMS"},
        {"chunk size huge", [](ExiDesc& s) { s.extraChunks = {{"VTXS", Bytes(16), 0xFFFFFFF0u}}; }, nullptr,
         "bad chunk size for VTXS"},
        {"unknown chunk", [](ExiDesc& s) { s.extraChunks = {{"TEXS", Bytes(4), std::nullopt}}; }, nullptr,
         "unknown EXI chunk TEXS"},
        {"zero byte in a name", [](ExiDesc& s) { s.extraChunks = {{std::string("KF\0S", 4), {}, std::nullopt}}; },
         nullptr, "unknown EXI chunk KF"},
        {"object vertex ref", [](ExiDesc& s) { s.objects[0].vertexRefs[2] = 8; }, nullptr,
         "OBJS vertex ref out of range"},
        {"object vertex range", [](ExiDesc& s) { s.objects[0].vertexRefs[3] = 5; }, nullptr,
         "OBJS vertex ref out of range"},
        {"object vertex range of a later object", [](ExiDesc& s) {
             s.objects.push_back(s.objects[0]);
             s.objects[1].vertexCount = 9;
             s.objects[1].vertexRefs = {0, 0, 0, 0};
         }, nullptr, "OBJS vertex ref out of range"},
        {"object key ref", [](ExiDesc& s) { s.objects[0].tracks[7] = {0, 0, 3}; }, nullptr,
         "OBJS keyframe ref out of range"},
        {"object key range", [](ExiDesc& s) { s.objects[0].tracks[16] = {2, 3, 1}; }, nullptr,
         "OBJS keyframe ref out of range"},
        {"object without keys", [](ExiDesc& s) { s.keys.clear(); }, nullptr, "OBJS keyframe ref out of range"},
        {"emitter without keys or objects", [](ExiDesc& s) {
             // Without keys and objects, both the emitter's object ref and its keyframe refs are
             // out of range; the message shows that the object ref is checked first.
             s.keys.clear();
             s.objects[0].tracks = {};
             s.objects.clear();
             s.sequences.clear();
             s.effects.clear();
         }, nullptr, "EMTS object ref out of range"},
        {"emitter object ref", [](ExiDesc& s) { s.emitters[0].objectRef = 1; }, nullptr,
         "EMTS object ref out of range"},
        {"emitter key ref", [](ExiDesc& s) { s.emitters[0].tracks[16] = {0, 0, 3}; }, nullptr,
         "EMTS keyframe ref out of range"},
        {"emitter key range", [](ExiDesc& s) { s.emitters[0].tracks[15] = {3, 3, 1}; }, nullptr,
         "EMTS keyframe ref out of range"},
        {"sequence object ref", [](ExiDesc& s) { s.sequences[0].target = 1; }, nullptr, "SEQS ref out of range"},
        {"sequence emitter ref", [](ExiDesc& s) { s.sequences[1].target = 0x8001; }, nullptr,
         "SEQS ref out of range"},
        {"sequence index uses 12 bits", [](ExiDesc& s) { s.sequences[0].target = 0x7000; }, nullptr, nullptr},
        {"effect sequence ref", [](ExiDesc& s) { s.effects[1].firstSequence = 2; }, nullptr,
         "EFCS sequence ref out of range"},
        {"effect sequence range", [](ExiDesc& s) { s.effects[1].sequenceCount = 2; }, nullptr,
         "EFCS sequence ref out of range"},
        {"effect loop row ref", [](ExiDesc& s) { s.effects[0].firstLoopRow = 1; }, nullptr,
         "EFCS rsq ref out of range"},
        {"effect loop row range", [](ExiDesc& s) { s.effects[0].loopRowCount = 2; }, nullptr,
         "EFCS rsq ref out of range"},
        {"effect loop row range overflow", [](ExiDesc& s) {
             // Start 2 is valid among 3 rows, but 2 + 0x7FFFFFFF does not fit a signed 32-bit
             // integer, so the range check must not rely on such a sum.
             s.loopRows.resize(3);
             s.effects[0] = {60, 1, 0, 0x7FFFFFFF, 2};
         }, nullptr, "EFCS rsq ref out of range"},
    };
    for (const ExiBadCase& c : cases) {
        ExiDesc desc = test::exiSampleDesc();
        if (c.desc) c.desc(desc);
        Bytes bytes = test::writeExi(desc);
        if (c.bytes) c.bytes(bytes);
        std::string error;
        const bool read = readExi(bytes, &error).has_value();
        if (c.message == nullptr) {
            EXPECT_TRUE(read) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
}

// The header's form size is the full length, so a prefix that still holds the header claims more
// bytes than it has and is refused.
TEST(ReadExi, EveryTruncationFailsCleanly) {
    const Bytes bytes = test::writeExi(test::exiSampleDesc());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(readExi(DataSpan(bytes.data(), n), &error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace zimbrel::data
