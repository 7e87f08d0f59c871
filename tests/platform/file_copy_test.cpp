/*
 * Checks that a byte range copied from an open input is appended to an output after whatever was
 * written before, and that the result tells a failing source from a failing destination.
 */
#include "file_copy.h"

#include <gtest/gtest.h>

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
    // Smaller than the five bytes copied next, so that copy cannot fit the scratch buffer in one
    // piece.
    std::vector<std::uint8_t> scratch(3);
    EXPECT_EQ(out.copyFrom(in, 2, 5, scratch), OutputFile::CopyResult::Done);
    ASSERT_TRUE(out.write("xy", 2));
    EXPECT_EQ(out.copyFrom(in, 0, 1, scratch), OutputFile::CopyResult::Done);
    // Past the source's end: a read failure, whichever way the copy goes.
    EXPECT_EQ(out.copyFrom(in, 8, 5, scratch), OutputFile::CopyResult::ReadFailed);
    ASSERT_TRUE(out.close());
    // Only the first eight bytes are compared, leaving open what the failed copy wrote after them.
    EXPECT_EQ(readFile(dir / "out.bin").substr(0, 8), "23456xy0");

    std::uint8_t byte = 0;
    EXPECT_TRUE(in.readAt(9, &byte, 1));
    EXPECT_EQ(byte, '9');
    EXPECT_FALSE(in.readAt(9, &byte, 2));
    InputFile missing;
    EXPECT_FALSE(missing.open(dir / "missing"));
    EXPECT_EQ(out.copyFrom(missing, 0, 1, scratch), OutputFile::CopyResult::WriteFailed);  // output closed
}

}  // namespace
}  // namespace zimbrel::os
