#include "file_copy.h"

#include <gtest/gtest.h>

#include "os.h"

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
    EXPECT_EQ(out.copyFrom(in, 9, 2, {}), OutputFile::CopyResult::ReadFailed);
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
    // What the install writes is the player's to read and write, and no program.
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(dir / "out.bin").permissions() & (perms::owner_all | perms::others_exec),
              perms::owner_read | perms::owner_write);
#endif
#if defined(__linux__)
    // A source the system cannot read (a failing drive's EIO; so reads the first page of
    // this process's memory, never mapped) fails the read, whichever way the copy goes.
    InputFile unreadable;
    ASSERT_TRUE(unreadable.open("/proc/self/mem"));
    EXPECT_FALSE(unreadable.readAt(0, &byte, 1));
    OutputFile copy;
    ASSERT_TRUE(copy.create(dir / "copy.bin"));
    EXPECT_EQ(copy.copyFrom(unreadable, 0, 5, scratch), OutputFile::CopyResult::ReadFailed);
    EXPECT_EQ(copy.copyFrom(unreadable, 0, 5, {}), OutputFile::CopyResult::ReadFailed);
#endif
    // A write the fault hook refuses, as a full disk would, fails, plain or copied, and
    // writes nothing.
    setWriteFaultHook([](const std::filesystem::path&, WriteStep) { return true; });
    OutputFile refused;
    ASSERT_TRUE(refused.create(dir / "refused.bin"));
    EXPECT_FALSE(refused.write("xy", 2));
    EXPECT_EQ(refused.copyFrom(in, 0, 5, scratch), OutputFile::CopyResult::WriteFailed);
    setWriteFaultHook({});
    ASSERT_TRUE(refused.close());
    EXPECT_EQ(readFile(dir / "refused.bin"), "");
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
