// The save writer and the common tick: ticks go on while a save is in flight.
#include <gtest/gtest.h>

#include <string>

#include "game/shell/frame_state.h"
#include "game/shell/save_manager_rig.h"
#include "game/world/common_tick.h"
#include "test_process.h"

namespace zimbrel::game {
namespace {

using zimbrel::test::Bytes;

// The write runs on the writer's thread: ticks go on while it is held inside its
// write, and its outcome, good or failed, comes with the first tick after it.
TEST_F(SaveDataManagerTest, ASaveInFlightHoldsNoTick) {
    zimbrel::test::SaveFileDesc desc;
    desc.slots[2] = savedStateSlot();
    const Bytes old = zimbrel::test::saveFileBytes(desc);
    desc.slots[0] = savedStateSlot();
    desc.time = kFixedTime;
    const Bytes saved = zimbrel::test::saveFileBytes(desc);
    const std::string cannotWrite =
        "save: cannot write " + file().string() + ".partial: " + zimbrel::test::diskFullMessage() + "\n";
    struct FlightCase {
        const char* name;
        bool fail;
        int32_t result;
        const Bytes& file;
        std::string log;
    };
    const FlightCase cases[] = {
        {"written", false, SaveDataManager::kDone, saved, ""},
        {"the disk full", true, SaveDataManager::kWriteFailed, old, cannotWrite},
    };
    FrameState& frame = FrameState::instance();
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(old);
        ASSERT_EQ(summaries(), SaveDataManager::kDone);
        WriteGate gate;
        manager().requestSaveSlot(0);
        commonTick();
        gate.waitUntilHeld();
        const uint64_t ticks = frame.tickCounter;
        for (int i = 0; i < 3; ++i) commonTick();
        EXPECT_EQ(frame.tickCounter, ticks + 3);
        EXPECT_EQ(manager().pending, SaveDataManager::kSaveSlot);
        EXPECT_EQ(zimbrel::test::readWholeFile(file()), old);

        gate.open(c.fail);
        manager().waitForWrite();
        testing::internal::CaptureStderr();
        commonTick();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        EXPECT_EQ(manager().pending, 0);
        EXPECT_EQ(manager().result, c.result);
        EXPECT_EQ(zimbrel::test::readWholeFile(file()), c.file);
        EXPECT_FALSE(std::filesystem::exists(file().string() + ".partial"));
    }
}

}  // namespace
}  // namespace zimbrel::game
