// The save data manager's test bed: a clean game with the test's own save
// folder and a known state to save (options, name, flags, counters, the hub as
// the floor, an empty bag), the slot that state writes, and a gate that holds
// the writer inside its write.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "fixtures/save_file_writer.h"
#include "game/app/session_control.h"
#include "game/progress/progress_save.h"
#include "game/progress/run_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/save_record.h"
#include "os.h"
#include "test_support.h"

namespace zimbrel::game {

constexpr std::array<uint8_t, 6> kFixedTime = {9, 7, 14, 5, 3, 26};

inline void fixedTimeStamp(uint8_t out[6]) { std::memcpy(out, kFixedTime.data(), 6); }

// The options block of a record holding the defaults, laid out field by field.
inline zimbrel::test::Bytes defaultOptionsBlock() {
    zimbrel::test::Bytes block(60, 0);
    block[0] = 1;
    zimbrel::test::putU32(block, 4, 1);
    block[12] = 6;
    block[13] = 9;
    block[14] = 7;
    const uint32_t assignment[8] = {128, 64, 32, 16, 1, 2, 4, 8};
    for (size_t i = 0; i < 8; ++i) zimbrel::test::putU32(block, 20 + 4 * i, assignment[i]);
    block[52] = 10;
    return block;
}

// What saving the test's game state (below) writes into a slot.
inline zimbrel::test::SaveSlotDesc savedStateSlot() {
    zimbrel::test::SaveSlotDesc desc;
    desc.options = defaultOptionsBlock();
    desc.name = "HERO";
    desc.flags = {3083, 736};
    desc.counters = {{16, 12}};
    desc.rankValue = 50;  // flag 736
    desc.resumeFloor = 91;
    desc.floor = 91;
    desc.level = 1;                               // no player
    desc.items = zimbrel::test::SaveItemsDesc{};  // an empty bag: nothing equipped
    desc.saveTime = kFixedTime;
    return desc;
}

// Holds the save writer inside its first write until opened, so that a test can
// tick meanwhile; opened with `fail`, that write fails as on a full disk. The
// writer must be done before the gate goes.
class WriteGate {
public:
    WriteGate() {
        os::setWriteFaultHook([this](const std::filesystem::path&, os::WriteStep step) {
            if (step != os::WriteStep::Write) return false;
            std::unique_lock<std::mutex> lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
            return fail_;
        });
    }
    ~WriteGate() { os::setWriteFaultHook({}); }
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    void waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void open(bool fail = false) {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        fail_ = fail;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
    bool fail_ = false;
};

class SaveDataManagerTest : public testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        SaveHooks::instance().timeStamp = &fixedTimeStamp;
        manager().setDirectory(dir.path() / "save");
        manager().init();
        GameConfig::instance().reset();
        GameConfig::instance().initMarker = 1;
        std::strcpy(ui::playerNameBuffer().text, "HERO");
        GameFlags::instance().words[3083 / 32] |= 1u << (3083 % 32);
        GameFlags::instance().words[736 / 32] |= 1u << (736 % 32);
        GameCounters::instance().words[16] = 12;
        runState().currentFloor = 91;  // saved in the hub
    }
    void TearDown() override { gameSessionReset(); }

    static SaveDataManager& manager() { return SaveDataManager::instance(); }
    std::filesystem::path file() const { return dir.path() / "save" / "BASLUS-48305_DATA"; }

    // Posts a request through its function and runs it: one poll, and for a
    // write, the poll after it has finished.
    template <class Post>
    int32_t run(Post post, std::string* log = nullptr) {
        post();
        EXPECT_NE(manager().pending, 0);
        testing::internal::CaptureStderr();
        manager().poll();
        if (manager().pending != 0) {
            manager().waitForWrite();
            manager().poll();
        }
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
    // Over a damaged file the first save is refused; asking again saves.
    int32_t saveOverDamaged(int32_t slot, std::string* log = nullptr) {
        std::string refusal;
        EXPECT_EQ(save(slot, &refusal), SaveDataManager::kDamaged);
        EXPECT_EQ(refusal,
                  "save: " + file().string() + " is damaged; it is replaced when the save is asked for again\n");
        return save(slot, log);
    }
    std::filesystem::path kept(int n) const { return file().string() + "." + std::to_string(n) + ".bak"; }
    void writeFile(const zimbrel::test::Bytes& bytes) {
        std::filesystem::create_directories(file().parent_path());
        zimbrel::test::writeWholeFile(file(), bytes);
    }

    zimbrel::test::TempDir dir;
};

}  // namespace zimbrel::game
