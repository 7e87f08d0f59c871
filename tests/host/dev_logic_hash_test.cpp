// The logic hash: the folding, the line with nothing alive, and which sub-hash
// moves with which part of a character.
#include "host/dev_logic_hash.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "fixtures/chr_files.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_model.h"
#include "game/chr/chr_tag.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_random.h"
#include "test_process.h"
#include "test_support.h"

namespace zimbrel {
namespace {

class LogicHash : public testing::Test {
protected:
    void SetUp() override { game::gameSessionReset(); }
    void TearDown() override { game::gameSessionReset(); }
};

TEST_F(LogicHash, FoldsAsFnv1a64LeastSignificantByteFirst) {
    Fnv64 h;
    h.byte('a');
    EXPECT_EQ(h.value, 0xaf63dc4c8601ec8cull);  // the published FNV-1a value of "a"
    Fnv64 word, bytes;
    word.u32(0x64636261);  // "abcd" little-endian
    for (char c : std::string("abcd")) bytes.byte(static_cast<uint8_t>(c));
    EXPECT_EQ(word.value, bytes.value);
    EXPECT_EQ(word.value, 0xfc179f83ee0724ddull);  // FNV-1a of "abcd"
}

// Nothing alive: the three sub-hashes stay at the start value; the total still
// takes in the random state and the event (ev -1 folds as four 0xff bytes).
TEST_F(LogicHash, ATickWithoutCharactersHashesOnlyTheRandomStateAndEvent) {
    game::FrameState::instance().tickCounter = 42;
    game::gameRandomState() = 0x1234abcd;
    const LogicHashLine line = logicHashCompute();
    Fnv64 total;
    total.u64(Fnv64::kStart);
    total.u64(Fnv64::kStart);
    total.u32(0x1234abcd);
    total.u32(0xffffffff);
    EXPECT_EQ(line.total, total.value);
    EXPECT_EQ(
        logicHashFormat(line), "42 " + [&] {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(total.value));
            return std::string(hex);
        }() + " body=cbf29ce484222325 anim=cbf29ce484222325 cache=cbf29ce484222325 rng=1234abcd ev=-1 chr=0\n");
    EXPECT_EQ(line.event, -1);
}

// Each kind of change moves its own sub-hash: a step moves the body hash only,
// a new clip the animation hash, an evaluation the cache hash.
TEST_F(LogicHash, EachChangeMovesItsOwnSubHash) {
    test::TempDir dir;
    game::CharacterList& list = game::characterList();
    list.dataRoot = dir.path();
    test::writeChrFiles(dir.path(), "E01A", {}, {.clips = {{"M001", 30}, {"M002", 30}}});
    game::Chr* chr = list.spawnNamed("E01A", true);
    ASSERT_NE(chr, nullptr);
    ASSERT_TRUE(game::chrLoadModel(*chr));

    const LogicHashLine start = logicHashCompute();
    EXPECT_EQ(start.characters, 1);
    EXPECT_NE(start.body, Fnv64::kStart);

    chr->frame.position.x += 1.0f;
    const LogicHashLine moved = logicHashCompute();
    EXPECT_NE(moved.body, start.body);
    EXPECT_EQ(moved.anim, start.anim);
    EXPECT_EQ(moved.cache, start.cache);

    chr->model.anim.play(1);
    const LogicHashLine played = logicHashCompute();
    EXPECT_EQ(played.body, moved.body);
    EXPECT_NE(played.anim, moved.anim);

    chr->model.anim.blender.evaluate(123456);
    const LogicHashLine evaluated = logicHashCompute();
    EXPECT_EQ(evaluated.body, played.body);
    EXPECT_NE(evaluated.cache, played.cache);

    EXPECT_EQ(logicHashCompute().total, evaluated.total) << "hashing changes nothing";
}

// The hash file: its lines as written, no wait on a pipe, and a write that
// fails (here past the process's file size limit, as on a full disk) reported
// when the file is closed, so that the run can fail instead of leaving a short
// file behind. The name is given only to a whole file: while the run goes on its
// lines are in the temporary file, and a write or flush that failed leaves nothing,
// not even the file of an earlier run, which would pass for this run's.
TEST_F(LogicHash, TheFileReportsWritesThatFailed) {
    test::TempDir dir;
    LogicHashFile file;
    std::string error;
    if (test::kHaveFifos) {
        ASSERT_TRUE(test::makeFifo(dir / "pipe"));
        EXPECT_FALSE(file.open(dir / "pipe", &error));
        EXPECT_EQ(error, "not a regular file");
    }
    const std::filesystem::path partial = dir / "h.txt.partial";
    if (!test::kOnWindows) {
        // A link planted at the temporary name is refused, not written through, and
        // left with its target as they were; so is an earlier run's file.
        test::writeFile(dir / "h.txt", "earlier");
        test::writeFile(dir / "elsewhere", "elsewhere");
        std::filesystem::create_symlink("elsewhere", partial);
        EXPECT_FALSE(file.open(dir / "h.txt", &error));
        EXPECT_EQ(error, std::generic_category().message(ELOOP));
        EXPECT_TRUE(std::filesystem::is_symlink(partial));
        EXPECT_EQ(test::readFile(dir / "elsewhere"), "elsewhere");
        EXPECT_EQ(test::readFile(dir / "h.txt"), "earlier");
        std::filesystem::remove(partial);
    }
    ASSERT_TRUE(file.open(dir / "h.txt", &error)) << error;
    game::FrameState::instance().tickCounter = 7;
    logicHashWrite(file);
    logicHashWrite(file);
    EXPECT_FALSE(std::filesystem::exists(dir / "h.txt")) << "named before it is whole";
    EXPECT_TRUE(file.close(&error));
    const std::string line = logicHashFormat(logicHashCompute());
    EXPECT_EQ(test::readFile(dir / "h.txt"), line + line);
    EXPECT_FALSE(std::filesystem::exists(partial));

    // The flush before the rename fails, as on a full disk.
    ASSERT_TRUE(file.open(dir / "h.txt", &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "h.txt")) << "an earlier run's file stays";
    logicHashWrite(file);
    os::setWriteFaultHook([&](const std::filesystem::path& p, os::WriteStep) { return p == partial; });
    EXPECT_FALSE(file.close(&error));
    os::setWriteFaultHook({});
    EXPECT_EQ(error, test::diskFullMessage());
    EXPECT_FALSE(std::filesystem::exists(dir / "h.txt"));
    EXPECT_FALSE(std::filesystem::exists(partial));

    // Beyond the limit a write fails with EFBIG.
    bool closed = true;
    {
        test::FileSizeLimit limit(100);
        if (!limit.ok()) GTEST_SKIP() << "this system has no limit on the size of a process's files";
        ASSERT_TRUE(file.open(dir / "h.txt", &error)) << error;
        for (int i = 0; i < 3; ++i) logicHashWrite(file);
        closed = file.close(&error);
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(error, "File too large");
    EXPECT_FALSE(std::filesystem::exists(dir / "h.txt")) << "a short file stays";
    EXPECT_FALSE(std::filesystem::exists(partial));
}

}  // namespace
}  // namespace zimbrel
