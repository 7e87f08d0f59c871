// What the runtime reads of the archive's raw records: each field at its byte
// offset, with the bit fields of an object's two flag bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "fixtures/le_bytes.h"
#include "game/effects/effect_records.h"

namespace zimbrel::game {
namespace {

// A record whose every byte differs from its neighbours, so that a field read
// a byte or two off reads another value; the fields are written over it.
template <std::size_t N>
std::array<std::uint8_t, N> rawRecord(const test::Bytes& fields) {
    std::array<std::uint8_t, N> raw{};
    for (std::size_t i = 0; i < N; ++i) raw[i] = static_cast<std::uint8_t>(0x40 + i);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] != 0xEE) raw[i] = fields[i];
    return raw;
}

// Bytes to lay over a record; 0xEE leaves the record's own byte.
test::Bytes fieldBytes(std::size_t size) { return test::Bytes(size, 0xEE); }

// The two flag bytes of an object: byte 6 holds the blend mode (bits 0-3) and
// the orientation (bits 4-6); byte 7 depth test, depth write, untextured (bits
// 0-2), the texture-coordinate mode (bits 3-6) and the camera-turned offset (bit 7).
TEST(EffectRecords, AnObjectReadsEachFieldAtItsOffset) {
    // clang-format off
    const struct {
        std::uint8_t byte6, byte7;
        std::uint8_t blend, orientation; bool depthTest, depthWrite, untextured; std::uint8_t uvMode; bool turned;
    } rows[] = {
        {0xDB, 0x59, 0x0B, 0x50, true, false, false, 11, false},
        {0x24, 0x86, 0x04, 0x20, false, true, true, 0, true},
        {0x31, 0x3A, 0x01, 0x30, false, true, false, 7, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        test::Bytes b = fieldBytes(24);
        test::putU8(b, 0, 0x03);  // kind
        test::putU16(b, 2, static_cast<std::uint16_t>(-300));
        test::putU8(b, 6, row.byte6);
        test::putU8(b, 7, row.byte7);
        test::putU16(b, 12, 0x0102);  // primitive
        test::putU16(b, 14, 0x0304);  // texture source
        test::putU16(b, 16, 0x0506);  // uMin
        test::putU16(b, 18, 0x0708);  // uMax
        test::putU16(b, 20, 0x090A);  // vMin
        test::putU16(b, 22, 0x0B0C);  // vMax
        data::ExiFile exi;
        data::ExiObject& object = exi.objects.emplace_back();
        object.raw = rawRecord<180>(b);
        object.vertexCount = 12;

        const EffectObjectInfo info = effectRecordsDecode(exi).objects.at(0);
        EXPECT_EQ(info.kind, 0x03);
        EXPECT_EQ(info.life, -300);
        EXPECT_EQ(info.vertexCount, 12);
        EXPECT_EQ(info.blend, row.blend) << int(row.byte6);
        EXPECT_EQ(info.orientation, row.orientation) << int(row.byte6);
        EXPECT_EQ(info.depthTest, row.depthTest) << int(row.byte7);
        EXPECT_EQ(info.depthWrite, row.depthWrite) << int(row.byte7);
        EXPECT_EQ(info.untextured, row.untextured) << int(row.byte7);
        EXPECT_EQ(info.uvMode, row.uvMode) << int(row.byte7);
        EXPECT_EQ(info.turnedOffset, row.turned) << int(row.byte7);
        EXPECT_EQ(info.primitive, 0x0102);
        EXPECT_EQ(info.textureSource, 0x0304);
        EXPECT_EQ(info.uMin, 0x0506);
        EXPECT_EQ(info.uMax, 0x0708);
        EXPECT_EQ(info.vMin, 0x090A);
        EXPECT_EQ(info.vMax, 0x0B0C);
    }
}

}  // namespace
}  // namespace zimbrel::game
