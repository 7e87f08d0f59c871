/*
 * Checks the bounds-checked reads of DataSpan, the unchecked little-endian loads and the step that
 * turns a reader's exception into a message. DataSpan reports a bad offset by throwing
 * FormatError, and messageOf catches it so that a test can compare the text. runReader does the
 * same for whole readers, giving back an empty optional and filling the error string.
 */
#include "data/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel::data {
namespace {

// Only FormatError is caught; another exception would escape and fail the test. The marker
// returned without a throw matches none of the expected messages.
std::string messageOf(auto&& call) {
    try {
        call();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(DataHexOffset, LowerCaseWithoutLeadingZeros) {
    EXPECT_EQ(dataHexOffset(0), "0x0");
    EXPECT_EQ(dataHexOffset(16), "0x10");
    EXPECT_EQ(dataHexOffset(0xABCDEF), "0xabcdef");
    EXPECT_EQ(dataHexOffset(UINT64_MAX), "0xffffffffffffffff");
}

TEST(DataSpan, NeedChecksTheBytesThatRemain) {
    std::vector<std::uint8_t> bytes(20);
    DataSpan full(bytes);
    DataSpan short19(bytes.data(), 19);
    EXPECT_NO_THROW(full.need(16, 4));
    // 16 + 4 is 20, one byte more than this span holds.
    EXPECT_EQ(messageOf([&] { short19.need(16, 4); }), "read of 4 bytes past end at 0x10");
    // Offsets and counts near 2^64 must not wrap around into range.
    EXPECT_EQ(messageOf([&] { full.need(UINT64_MAX, 2); }), "read of 2 bytes past end at 0xffffffffffffffff");
    EXPECT_EQ(messageOf([&] { full.need(4, UINT64_MAX); }), "read of 18446744073709551615 bytes past end at 0x4");
    // A read of zero bytes is allowed exactly at the end, but not beyond it.
    EXPECT_NO_THROW(full.need(20, 0));
    EXPECT_THROW(full.need(21, 0), FormatError);
}

TEST(DataSpan, LittleEndianValues) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x84, 0x00, 0x00, 0x80, 0x3F};
    DataSpan span(bytes);
    EXPECT_EQ(span.u8(3), 0x84);
    EXPECT_EQ(span.u16(0), 0x0201);
    EXPECT_EQ(span.u16(6), 0x3F80);  // the last two bytes
    // Bytes 03 84 give 0x8403, whose top bit makes the signed value negative.
    EXPECT_EQ(span.i16(2), static_cast<std::int16_t>(0x8403));
    EXPECT_EQ(span.u32(0), 0x84030201u);
    EXPECT_EQ(span.i32(0), static_cast<std::int32_t>(0x84030201u));
    // Bytes 00 00 80 3F are 0x3F800000, the encoding of 1.0.
    EXPECT_EQ(span.f32(4), 1.0f);
    EXPECT_EQ(messageOf([&] { span.u32(5); }), "read of 4 bytes past end at 0x5");
    EXPECT_EQ(messageOf([&] { span.sub(6, 3); }), "read of 3 bytes past end at 0x6");
}

// The unchecked loads every reader shares: high bytes must neither sign-extend nor
// spill into the upper half of a 64-bit value.
TEST(LittleEndianLoads, HighBytesStayUnsigned) {
    const std::uint8_t bytes[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xBF, 0x34, 0x12};
    EXPECT_EQ(loadLe16(bytes), 0xFFFEu);
    EXPECT_EQ(loadLe16(bytes + 8), 0x1234u);
    EXPECT_EQ(loadLe32(bytes), 0xFFFFFFFEu);
    // The low half has its top bit set; if it were sign-extended, the upper half would become all
    // ones instead of BF800000.
    EXPECT_EQ(loadLe64(bytes), 0xBF800000FFFFFFFEull);
    EXPECT_EQ(loadLeF32(bytes + 4), -1.0f);
}

TEST(DataSpan, StringAt) {
    const std::string text("ab\0cd", 5);
    DataSpan span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(span.stringAt(0), "ab");
    // An offset that points at a zero byte is a valid empty string.
    EXPECT_EQ(span.stringAt(2), "");
    EXPECT_EQ(messageOf([&] { span.stringAt(3); }), "unterminated string at 0x3");
    // Offset 5 equals the size and counts as a string without an end, while 6 lies past the end
    // and has its own message. The empty span below is the first kind too, as its size is 0.
    EXPECT_EQ(messageOf([&] { span.stringAt(5); }), "unterminated string at 0x5");
    EXPECT_EQ(messageOf([&] { span.stringAt(6); }), "string offset past end at 0x6");
    EXPECT_EQ(messageOf([] { DataSpan().stringAt(0); }), "unterminated string at 0x0");
}

// A fixed field ends at its first zero or at its full width, so the eight letters need no
// terminator.
TEST(DataSpan, FixedString) {
    const std::string padded("C00A\0\0\0\0", 8);
    const std::string full = "ABCDEFGH";
    DataSpan a(reinterpret_cast<const std::uint8_t*>(padded.data()), padded.size());
    DataSpan b(reinterpret_cast<const std::uint8_t*>(full.data()), full.size());
    EXPECT_EQ(a.fixedString(0, 8), "C00A");
    EXPECT_EQ(b.fixedString(0, 8), "ABCDEFGH");
    EXPECT_EQ(messageOf([&] { b.fixedString(4, 8); }), "read of 8 bytes past end at 0x4");
}

TEST(DataSpan, SjisTextKeepsRawBytes) {
    // The literal is split because A is a hex digit and would otherwise be taken into the escape.
    // 82 A0 is one Shift-JIS character, U+3042.
    const std::string bytes = "\x82\xA0" "A";
    SjisString text = DataSpan::sjisText(bytes);
    EXPECT_EQ(text.raw, (std::vector<std::uint8_t>{0x82, 0xA0, 'A'}));
    EXPECT_EQ(text.utf8, "\xE3\x81\x82" "A");
}

TEST(RunReader, TurnsFormatErrorIntoMessage) {
    std::string error;
    // The return type is spelled out because a body that only throws would be deduced as void.
    auto bad = runReader(&error, []() -> int { throw FormatError("bad thing at 0x4"); });
    EXPECT_FALSE(bad.has_value());
    EXPECT_EQ(error, "bad thing at 0x4");
    // A null error pointer is allowed: the message is dropped and the result is still empty.
    auto quiet = runReader(nullptr, []() -> int { throw FormatError("x"); });
    EXPECT_FALSE(quiet.has_value());
    error.clear();
    auto good = runReader(&error, [] { return 7; });
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(*good, 7);
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace zimbrel::data
