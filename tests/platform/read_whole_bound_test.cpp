// The size bound of the whole-file reader, at its edge: an installed file of
// 256 MiB, far above any game file read whole, still loads; one byte more is
// refused before anything is allocated. The number is written out here so that a
// change of the bound shows in this file, not only in the reader's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_status.h"
#include "test_support.h"

namespace zimbrel {
namespace {

constexpr std::uint64_t kWholeReadBoundBytes = 268435456;  // 256 MiB

TEST(ReadWholeFileBound, TheLargestFileLoadsAndOneByteMoreIsRefused) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "large.bin";
    test::writeFile(path, "");
    // The bytes are never written: the file system keeps the zeros as a hole.
    std::filesystem::resize_file(path, kWholeReadBoundBytes);
    std::string reason;
    {
        const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(path, &reason);
        ASSERT_TRUE(bytes) << reason;
        EXPECT_EQ(bytes->size(), kWholeReadBoundBytes);
    }
    std::filesystem::resize_file(path, kWholeReadBoundBytes + 1);
    EXPECT_FALSE(readWholeFile(path, &reason));
    EXPECT_EQ(reason, "larger than 268435456 bytes");
}

}  // namespace
}  // namespace zimbrel
