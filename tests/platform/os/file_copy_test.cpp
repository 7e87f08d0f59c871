#include "file_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace zimbrel::os {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(FileCopy, CopiesRangesAndTellsReadFromWriteFailures) {
    TempDir dir;
    writeFile(dir / "in.bin", "0123456789");
    InputFile in;
    ASSERT_TRUE(in.open(dir / "in.bin"));
    OutputFile out;
    ASSERT_TRUE(out.create(dir / "out.bin"));
    std::vector<std::uint8_t> scratch(3);
    EXPECT_EQ(out.copyFrom(in, 2, 5, scratch), OutputFile::CopyResult::Done);
    ASSERT_TRUE(out.write("xy", 2));
    EXPECT_EQ(out.copyFrom(in, 0, 1, scratch), OutputFile::CopyResult::Done);
    // Past the source's end: a read failure, whichever way the copy goes.
    EXPECT_EQ(out.copyFrom(in, 8, 5, scratch), OutputFile::CopyResult::ReadFailed);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile(dir / "out.bin").substr(0, 8), "23456xy0");

    std::uint8_t byte = 0;
    EXPECT_TRUE(in.readAt(9, &byte, 1));
    EXPECT_EQ(byte, '9');
    EXPECT_FALSE(in.readAt(9, &byte, 2));
    InputFile missing;
    EXPECT_FALSE(missing.open(dir / "missing"));
    EXPECT_EQ(out.copyFrom(missing, 0, 1, scratch), OutputFile::CopyResult::WriteFailed);  // output closed
#if !defined(_WIN32)
    // A full disk fails the write, not the read, whichever way the copy goes.
    OutputFile full;
    ASSERT_TRUE(full.create("/dev/full"));
    EXPECT_FALSE(full.write("xy", 2));
    EXPECT_EQ(full.copyFrom(in, 0, 5, scratch), OutputFile::CopyResult::WriteFailed);
#endif
}

// Ranges that sit at the same place within a page as the end of the output are
// copied by the system, the others through scratch (or by the system when there is
// none): every way gives the same bytes, and the output's end is tracked across
// plain writes and copies.
TEST(FileCopy, CopiesPageAlignedAndUnalignedRangesAlike) {
    TempDir dir;
    std::string source(40000, '\0');
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + i / 251);
    writeFile(dir / "in.bin", source);
    InputFile in;
    ASSERT_TRUE(in.open(dir / "in.bin"));
    struct Case {
        const char* name;
        std::size_t lead;  // plain bytes written first
        std::uint64_t offset;
        std::uint64_t length;
        std::size_t scratchBytes;
    };
    for (const Case& c :
         {Case{"lined up", 0, 4096, 20000, 1000}, Case{"sector offset", 0, 2048, 20000, 1000},
          Case{"sector offset, no scratch", 0, 2048, 20000, 0}, Case{"lined up after a write", 2048, 2048, 20000, 1000},
          Case{"off by a write", 100, 4096, 20000, 1000}}) {
        SCOPED_TRACE(c.name);
        OutputFile out;
        ASSERT_TRUE(out.create(dir / "out.bin"));
        ASSERT_TRUE(out.write(source.data(), c.lead));
        std::vector<std::uint8_t> scratch(c.scratchBytes);
        EXPECT_EQ(out.copyFrom(in, c.offset, c.length, scratch), OutputFile::CopyResult::Done);
        EXPECT_EQ(out.copyFrom(in, c.offset + c.length, 5, scratch), OutputFile::CopyResult::Done);
        ASSERT_TRUE(out.close());
        EXPECT_EQ(readFile(dir / "out.bin"), source.substr(0, c.lead) + source.substr(c.offset, c.length + 5));
    }
}

}  // namespace
}  // namespace zimbrel::os
