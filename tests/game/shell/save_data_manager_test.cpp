#include "game/shell/save_data_manager.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <string>

#include "fixtures/save_file_writer.h"
#include "game/menus/player_name.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_session.h"
#include "game/shell/save_record.h"
#include "test_support.h"

namespace zimbrel::game {
namespace {

using test::Bytes;

constexpr std::array<uint8_t, 6> kFixedTime = {9, 7, 14, 5, 3, 26};

void fixedTimeStamp(uint8_t out[6]) { std::memcpy(out, kFixedTime.data(), 6); }

// The options block of a record holding the defaults, laid out field by field.
Bytes defaultOptionsBlock() {
    Bytes block(60, 0);
    block[0] = 1;
    test::putU32(block, 4, 1);
    block[12] = 6;
    block[13] = 9;
    block[14] = 7;
    const uint32_t assignment[8] = {128, 64, 32, 16, 1, 2, 4, 8};
    for (size_t i = 0; i < 8; ++i) test::putU32(block, 20 + 4 * i, assignment[i]);
    block[52] = 10;
    return block;
}

// What saving the test's game state (below) writes into a slot.
test::SaveSlotDesc savedStateSlot() {
    test::SaveSlotDesc desc;
    desc.options = defaultOptionsBlock();
    desc.name = "HERO";
    desc.flags = {3083, 736};
    desc.counters = {{16, 12}};
    desc.rankValue = 50;  // flag 736
    desc.resumeFloor = 91;
    desc.floor = 0;
    desc.level = 1;  // no player
    desc.saveTime = kFixedTime;
    return desc;
}

class SaveDataManagerTest : public testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        saveInstallShellHooks();
        SaveHooks::instance().timeStamp = &fixedTimeStamp;
        manager().setDirectory(dir.path() / "save");
        manager().init();
        GameConfig::instance().reset();
        GameConfig::instance().initMarker = 1;
        std::strcpy(ui::playerNameBuffer().text, "HERO");
        GameFlags::instance().words[3083 / 32] |= 1u << (3083 % 32);
        GameFlags::instance().words[736 / 32] |= 1u << (736 % 32);
        GameCounters::instance().words[16] = 12;
    }
    void TearDown() override { gameSessionReset(); }

    static SaveDataManager& manager() { return SaveDataManager::instance(); }
    std::filesystem::path file() const { return dir.path() / "save" / "BASLUS-48305_DATA"; }

    // Posts a request through its function and runs it with one poll.
    template <class Post>
    int32_t run(Post post, std::string* log = nullptr) {
        post();
        EXPECT_NE(manager().pending, 0);
        testing::internal::CaptureStderr();
        manager().poll();
        std::string text = testing::internal::GetCapturedStderr();
        if (log) *log = text;
        EXPECT_EQ(manager().pending, 0);
        return manager().result;
    }
    int32_t save(int32_t slot, std::string* log = nullptr) {
        return run([slot] { manager().requestSaveSlot(slot); }, log);
    }
    int32_t summaries(std::string* log = nullptr) {
        return run([] { manager().requestSummaries(); }, log);
    }
    void writeFile(const Bytes& bytes) {
        std::filesystem::create_directories(file().parent_path());
        test::writeWholeFile(file(), bytes);
    }

    test::TempDir dir;
};

TEST_F(SaveDataManagerTest, SaveOnANewFileWritesTheWholeFileByteForByte) {
    ASSERT_EQ(save(1), SaveDataManager::kDone);
    test::SaveFileDesc desc;
    desc.slots[1] = savedStateSlot();
    desc.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(desc));
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".partial"));

    const SaveData& summary = manager().summaries[1];
    EXPECT_EQ(summary.inUse, 1u);
    EXPECT_STREQ(summary.name, "HERO");
    EXPECT_EQ(summary.level, 1u);
    EXPECT_EQ(summary.floor, 91);
    EXPECT_EQ(summary.rankValue, 50u);
    EXPECT_EQ(Bytes(summary.saveTime, summary.saveTime + 6), Bytes(kFixedTime.begin(), kFixedTime.end()));
    EXPECT_EQ(manager().summaries[0].inUse, 0u);
    EXPECT_EQ(manager().summaries[2].inUse, 0u);
}

TEST_F(SaveDataManagerTest, SavingOneSlotKeepsTheOthersByteForByte) {
    test::SaveFileDesc before;
    test::SaveSlotDesc other;
    other.name = "FIRST";
    other.level = 7;
    other.resumeFloor = 120;
    other.flags = {1, 2, 3};
    other.saveTime = {1, 2, 3, 4, 5, 6};
    before.slots[0] = other;
    other.name = "THIRD";
    other.value8 = 99;
    before.slots[2] = other;
    before.time = {1, 1, 1, 1, 1, 1};
    writeFile(test::saveFileBytes(before));
    ASSERT_EQ(summaries(), SaveDataManager::kDone);
    EXPECT_STREQ(manager().summaries[0].name, "FIRST");

    ASSERT_EQ(save(1), SaveDataManager::kDone);
    test::SaveFileDesc after = before;
    after.slots[1] = savedStateSlot();
    after.time = kFixedTime;
    EXPECT_EQ(test::readWholeFile(file()), test::saveFileBytes(after));
}

TEST_F(SaveDataManagerTest, EveryResultOfARead) {
    const Bytes good = test::saveFileBytes({});
    Bytes zeroSum(test::kSaveFileBytes, 0);
    test::putU32(zeroSum, 0, 0xDEADBEEF);
    Bytes badSum = good;
    badSum[5000] ^= 1;
    struct ReadCase {
        const char* name;
        std::optional<Bytes> contents;  // none: no file; empty vector: a folder in its place
        int32_t result;
        const char* log;
    };
    const ReadCase cases[] = {
        {"missing", std::nullopt, 2, ""},
        {"good", good, 0, ""},
        {"zero sum with any stored checksum", zeroSum, 0, ""},
        {"one byte short", Bytes(good.begin(), good.end() - 1), 3, "save: bad size "},
        {"one byte long",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         3, "save: bad size "},
        {"bad checksum", badSum, 3, ""},
        {"a folder in its place", Bytes{}, 3, "save: cannot read "},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        if (c.contents && c.contents->empty()) {
            std::filesystem::create_directories(file());
        } else if (c.contents) {
            test::writeWholeFile(file(), *c.contents);
        }
        manager().buffer.assign(test::kSaveFileBytes, 0x11);
        std::string log;
        EXPECT_EQ(run([] { manager().requestRead(); }, &log), c.result);
        if (*c.log) {
            EXPECT_EQ(log, std::string(c.log) + file().string() + "\n");
        } else {
            EXPECT_EQ(log, "");
        }
        if (c.result == 0) {
            EXPECT_EQ(manager().buffer, *c.contents);
        } else if (std::string(c.name) == "bad checksum") {
            Bytes marked = badSum;
            test::putU32(marked, 0, 0xFFFFFFFF);
            EXPECT_EQ(manager().buffer, marked);
        } else {
            EXPECT_EQ(manager().buffer, Bytes(test::kSaveFileBytes, 0x11));
        }
    }
}

// A pipe in the file's place would block a read for ever: it counts as unreadable.
TEST_F(SaveDataManagerTest, APipeInTheFilesPlaceIsNotOpened) {
    std::filesystem::create_directories(file().parent_path());
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    std::string log;
    EXPECT_EQ(run([] { manager().requestRead(); }, &log), SaveDataManager::kDamaged);
    EXPECT_EQ(log, "save: cannot read " + file().string() + "\n");
}

TEST_F(SaveDataManagerTest, DamagedFileIsKeptOnceBeforeItIsReplaced) {
    Bytes damaged = test::saveFileBytes({});
    damaged[100] = 7;
    writeFile(damaged);
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);

    std::string log;
    ASSERT_EQ(save(0, &log), SaveDataManager::kDone);
    const std::filesystem::path kept = file().string() + ".bak";
    EXPECT_EQ(log, "save: kept damaged file as " + kept.string() + "\n");
    EXPECT_EQ(test::readWholeFile(kept), damaged);

    ASSERT_EQ(save(0, &log), SaveDataManager::kDone);
    EXPECT_EQ(log, "");
    EXPECT_EQ(test::readWholeFile(kept), damaged);
}

TEST_F(SaveDataManagerTest, AFileThatCannotBeReadIsNeverReplaced) {
    std::filesystem::create_directories(file());  // in the file's place: exists, cannot be read
    ASSERT_EQ(summaries(), SaveDataManager::kDamaged);
    std::string log;
    EXPECT_EQ(save(0, &log), SaveDataManager::kWriteFailed);
    EXPECT_NE(log.find("save: cannot keep damaged file " + file().string()), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_directory(file()));
}

TEST_F(SaveDataManagerTest, AWriteThatFailsMidwayLeavesTheOldFile) {
    test::SaveFileDesc desc;
    desc.slots[2] = savedStateSlot();
    const Bytes old = test::saveFileBytes(desc);
    writeFile(old);
    ASSERT_EQ(summaries(), SaveDataManager::kDone);

    // The system refuses file growth past 4 KiB: the write fails part way through.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string log;
    const int32_t result = save(0, &log);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, SaveDataManager::kWriteFailed);
    EXPECT_NE(log.find("save: cannot write "), std::string::npos) << log;
    EXPECT_EQ(test::readWholeFile(file()), old);
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".partial"));

    // A folder that cannot be made fails the same way.
    manager().setDirectory(file());
    EXPECT_EQ(save(0), SaveDataManager::kWriteFailed);
    EXPECT_EQ(test::readWholeFile(file()), old);
}

TEST_F(SaveDataManagerTest, ClearMarkClearSlotLoadAndDelete) {
    GameFlags::instance().set(673);
    ASSERT_EQ(save(0), SaveDataManager::kDone);
    EXPECT_EQ(manager().clearMark, 1u);
    GameFlags::instance().clear(673);
    ASSERT_EQ(save(1), SaveDataManager::kDone);
    EXPECT_EQ(manager().clearMark, 1u);
    EXPECT_EQ(manager().summaries[0].inUse, 1u);

    ASSERT_EQ(run([] { manager().requestClearSlot(0); }), SaveDataManager::kDone);
    EXPECT_EQ(manager().summaries[0].inUse, 0u);
    EXPECT_EQ(manager().summaries[1].inUse, 1u);

    GameFlags::instance().clearAll();
    GameCounters::instance().clearAll();
    ASSERT_EQ(run([] { manager().requestLoadSlot(1); }), SaveDataManager::kDone);
    EXPECT_TRUE(GameFlags::instance().test(3083));
    EXPECT_EQ(GameCounters::instance().words[16], 12u);

    std::string log;
    EXPECT_EQ(run([] { manager().requestLoadSlot(3); }, &log), SaveDataManager::kDamaged);
    EXPECT_EQ(log, "save: slot 3 outside 0..2 ignored\n");
    EXPECT_EQ(run([] { manager().requestSaveSlot(-1); }), SaveDataManager::kWriteFailed);

    ASSERT_EQ(run([] { manager().requestDeleteFile(); }), SaveDataManager::kDone);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(manager().summaries[1].inUse, 0u);
    EXPECT_EQ(manager().buffer, Bytes(test::kSaveFileBytes, 0));
    EXPECT_EQ(run([] { manager().requestDeleteFile(); }), SaveDataManager::kDone);  // missing file: no error
    EXPECT_EQ(summaries(), SaveDataManager::kNoFile);
}

TEST_F(SaveDataManagerTest, StorageCheckCompletesOnePollLater) {
    EXPECT_EQ(manager().checkResult(), -1);
    manager().requestCheck();
    EXPECT_EQ(manager().checkResult(), -1);
    manager().poll();
    EXPECT_EQ(manager().checkResult(), 1);
    manager().clearCheck();
    EXPECT_EQ(manager().checkResult(), -1);
}

TEST_F(SaveDataManagerTest, SummaryFields) {
    struct SummaryCase {
        const char* name;
        uint32_t resumeFloor;
        std::vector<uint32_t> flags;
        int32_t areaKind;
        int32_t floor;
        int32_t gameLevel;
    };
    const SummaryCase cases[] = {
        {"main dungeon", 150, {}, 1, 50, 0},
        {"side dungeon", 305, {1265, 1266, 1268}, 2, 5, 2},
        {"between side dungeons", 318, {}, 0, 18, 0},
        {"deep dungeon with 919 and 920", 450, {919, 920, 922}, 5, 50, 0},
        {"deep dungeon without 919", 499, {920}, 3, 99, 0},
        {"hub", 91, {1265, 1266, 1267, 1268}, 0, 91, 4},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::SaveSlotDesc slot;
        slot.name = "ABCDEFGHIJKLMNOP";  // 16 bytes, no terminator
        slot.level = 12;
        slot.resumeFloor = c.resumeFloor;
        slot.flags = c.flags;
        slot.counters = {{1, 33}};
        slot.value8 = 4;
        slot.saveTime = kFixedTime;
        test::SaveFileDesc desc;
        desc.slots[2] = slot;
        writeFile(test::saveFileBytes(desc));
        ASSERT_EQ(summaries(), SaveDataManager::kDone);
        const SaveData& s = manager().summaries[2];
        EXPECT_EQ(s.inUse, 1u);
        EXPECT_EQ(std::string(s.name), "ABCDEFGHIJKLMNO");
        EXPECT_EQ(s.runs, 33u);
        EXPECT_EQ(s.level, 12u);
        EXPECT_EQ(s.areaKind, c.areaKind);
        EXPECT_EQ(s.floor, c.floor);
        EXPECT_EQ(s.value8, 4u);
        EXPECT_EQ(s.m_gameLevel, c.gameLevel);
    }
}

}  // namespace
}  // namespace zimbrel::game
