/*
 * Checks readFdt on files made by writeFdt, whose default description has 3 rooms and 2 entities
 * in 48 bytes. The tests cover the decoded fields, the padding between the room and entity tables,
 * bytes left after the end, and the error text for each kind of bad file. As in the layout itself,
 * the offsets expected here follow from the number of rooms.
 */
#include "data/fdt_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/map_writers.h"

namespace zimbrel::data {
namespace {

using test::Bytes;
using test::FdtDesc;
using test::fourCC;

TEST(ReadFdt, ReadsEveryField) {
    const Bytes bytes = test::writeFdt();
    // The preset text shows that a successful read leaves the caller's error string alone.
    std::string error = "untouched";
    auto fdt = readFdt(bytes, &error);
    ASSERT_TRUE(fdt) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(fdt->mapNumber, 7);
    EXPECT_EQ(fdt->roomCountChoices, (std::array<std::uint8_t, 4>{3, 4, 4, 5}));
    EXPECT_EQ(fdt->roomCount, 3);
    EXPECT_EQ(fdt->entityCount, 2);
    EXPECT_EQ(fdt->itemCount, 6);
    EXPECT_EQ(fdt->itemWeights[0], 10);
    EXPECT_EQ(fdt->itemWeights[11], 5);
    // The header takes 28 bytes. Three one-byte room ids end at 31, one pad byte brings the entity
    // table to 32, and two 8-byte entities end at 48.
    EXPECT_EQ(fdt->roomTableOffset, 28u);
    EXPECT_EQ(fdt->entityTableOffset, 32u);
    EXPECT_EQ(fdt->roomIds, (std::vector<std::uint8_t>{1, 2, 5}));
    ASSERT_EQ(fdt->entities.size(), 2u);
    EXPECT_EQ(fdt->entities[0].tag, fourCC("E09B"));
    EXPECT_EQ(fdt->entities[0].count, 3u);
    EXPECT_EQ(fdt->entities[1].tag, fourCC("O00A"));
    EXPECT_EQ(fdt->dataEnd, 48u);
    EXPECT_EQ(fdt->dataEnd, bytes.size());
}

TEST(ReadFdt, EntityTableFollowsTheRoomTableOnAFourByteBoundary) {
    // The offset is 28 plus the room count, rounded up to a multiple of 4: 5 rooms end at 33 and
    // give 36, while 4 rooms end at 32 and need no padding.
    for (auto [rooms, offset] : {std::pair{1, 32u}, {4, 32u}, {5, 36u}, {16, 44u}}) {
        FdtDesc desc;
        desc.roomIds.clear();
        // The ids must differ, because a repeated room id is refused.
        for (int i = 0; i < rooms; ++i) desc.roomIds.push_back(static_cast<std::uint8_t>(10 + i));
        desc.entities.clear();  // no entities: the file may end at the padding
        const Bytes bytes = test::writeFdt(desc);
        auto fdt = readFdt(bytes);
        ASSERT_TRUE(fdt) << rooms;
        EXPECT_EQ(fdt->entityTableOffset, offset);
        EXPECT_EQ(fdt->dataEnd, offset);
        EXPECT_EQ(bytes.size(), offset);
    }
}

TEST(ReadFdt, BytesAfterTheEntityTableAreIgnored) {
    FdtDesc desc;
    desc.trailingBytes = 5;
    auto fdt = readFdt(test::writeFdt(desc));
    ASSERT_TRUE(fdt);
    EXPECT_EQ(fdt->dataEnd, 48u);
}

// A bad file: the description changed, or the written bytes changed.
struct FdtBadCase {
    const char* name;
    std::function<void(FdtDesc&)> desc;
    std::function<void(Bytes&)> bytes;
    const char* message;
};

TEST(ReadFdt, RejectsBadFilesWithTheFirstFailedCheck) {
    // Byte 31 is the single pad byte after 3 room ids. The bad tags contain 0x01 and 0x7f, both
    // outside printable ASCII. An entity count of 200 would put the table's end at 32 + 200 * 8 =
    // 1632, far past the 48 bytes present. 17 rooms is the first count above the largest accepted
    // one, 16.
    const FdtBadCase cases[] = {
        {"too short", nullptr, [](Bytes& b) { b.resize(27); }, "FDT too short"},
        {"room table offset", [](FdtDesc& s) { s.roomTableOffset = 0x1C0; }, nullptr, "FDT roomTableOffset 0x1c0"},
        {"entity table offset", [](FdtDesc& s) { s.entityTableOffset = 31; }, nullptr, "FDT entityTableOffset 0x1f"},
        {"no rooms", [](FdtDesc& s) { s.roomIds.clear(); s.entities.clear(); }, nullptr,
         "FDT roomCount out of range"},
        {"17 rooms", [](FdtDesc& s) {
             s.roomIds.clear();
             for (int i = 0; i < 17; ++i) s.roomIds.push_back(static_cast<std::uint8_t>(i));
         }, nullptr, "FDT roomCount out of range"},
        {"entity table cut", nullptr, [](Bytes& b) { b.pop_back(); }, "FDT truncated"},
        {"entity count past the end", [](FdtDesc& s) { s.entityCount = 200; }, nullptr, "FDT truncated"},
        {"duplicate room", [](FdtDesc& s) { s.roomIds = {4, 9, 4}; }, nullptr, "FDT duplicate room id"},
        {"padding", nullptr, [](Bytes& b) { b[31] = 1; }, "FDT non-zero pad"},
        {"tag byte", [](FdtDesc& s) { s.entities[1].first = 0x41410141; }, nullptr, "FDT non-ascii tag"},
        {"tag byte 0x7f", [](FdtDesc& s) { s.entities[0].first = 0x7F414141; }, nullptr, "FDT non-ascii tag"},
        {"entity count", [](FdtDesc& s) { s.entities[0].second = 256; }, nullptr, "FDT entity count >= 256"},
    };
    for (const FdtBadCase& c : cases) {
        FdtDesc desc;
        if (c.desc) c.desc(desc);
        Bytes bytes = test::writeFdt(desc);
        if (c.bytes) c.bytes(bytes);
        std::string error;
        EXPECT_FALSE(readFdt(bytes, &error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
}

TEST(ReadFdt, EveryTruncationFailsCleanly) {
    const Bytes bytes = test::writeFdt();
    // The last entity ends exactly at the end of this file, so even a cut of one byte leaves the
    // table incomplete. With trailing bytes some prefixes would still be readable.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(readFdt(DataSpan(bytes.data(), n), &error)) << n;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(readFdt(DataSpan(bytes.data(), 0)));  // no error text: nothing is written
}

}  // namespace
}  // namespace zimbrel::data
