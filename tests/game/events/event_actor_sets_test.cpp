// Actor sets: clips of "C00A_xxxx.IGB" files appended to a character for a
// while, found by name until released, and files of released sets reused.
#include <gtest/gtest.h>

#include "event_rig.h"
#include "fixtures/chr_files.h"

namespace zimbrel::game {
namespace {

using test_events::EventRig;

// Fixture that puts real model files under the assets directory for the loader to find and deletes
// them after each test. Sets belong to the rig's event state and not to a character, so two
// characters can compete for one slot.
class EventActorSetsTest : public ::testing::Test {
protected:
    std::filesystem::path file(const char* code) const {
        return assetsDir() / "DATA" / "CHR" / "C00" / (std::string("C00A_") + code + ".IGB");
    }
    // The path is recorded so that TearDown can delete the file; a file left behind could satisfy
    // a later test that expects it to be missing.
    void write(const char* code, std::vector<test::ChrClipDesc> clips) {
        test::ChrModelDesc desc;
        desc.clips = std::move(clips);
        const std::vector<uint8_t> bytes = test::writeChrModel(desc);
        std::filesystem::create_directories(file(code).parent_path());
        test::writeFile(file(code), std::string(bytes.begin(), bytes.end()));
        written.push_back(file(code));
    }
    // The error_code overload reports a failed removal without throwing, and a file the test has
    // already deleted is no problem.
    void TearDown() override {
        std::error_code ec;
        for (const auto& p : written) std::filesystem::remove(p, ec);
    }
    // Copies the names in clip order, so a blanked clip shows up as an empty string at its old
    // index.
    std::vector<std::string> names(const Chr& chr) const {
        std::vector<std::string> out;
        for (const alchemy::AnimClip& clip : chr.model.clips) out.push_back(clip.name);
        return out;
    }
    EventRig rig;
    std::vector<std::filesystem::path> written;
};

TEST_F(EventActorSetsTest, ClipsAreFoundUntilTheSetIsReleased) {
    write("AE05", {{"WAVE", 10}, {"BOW1", 10}});
    // A clip the character already owns: the set's range then starts at index 1, and the release
    // must leave index 0 alone.
    rig.player->model.clips.emplace_back();
    rig.player->model.clips.back().name = "M001";
    testing::internal::CaptureStderr();
    eventLoadActorSet(*rig.player, 1, "AE05");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("event: actor set AE05 2 animations"), std::string::npos);
    EXPECT_EQ(names(*rig.player), (std::vector<std::string>{"M001", "WAVE", "BOW1"}));
    eventReleaseActorSet(*rig.player, 1);
    // Release blanks names and erases nothing, so the clip count stays 3 and no index shifts.
    EXPECT_EQ(names(*rig.player), (std::vector<std::string>{"M001", "", ""}));
    EXPECT_FALSE(rig.state().actorSets.sets[1].inUse);

    // The released file is taken back: the same code loads with the file gone from disk.
    std::filesystem::remove(file("AE05"));
    eventLoadActorSet(*rig.player, 1, "AE05");
    // The blanked entries remain and the reload appends behind them: 3 + 2 = 5, with WAVE at index
    // 3.
    EXPECT_EQ(names(*rig.player).size(), 5u);
    EXPECT_EQ(names(*rig.player)[3], "WAVE");
    EXPECT_TRUE(rig.state().actorSets.kept.empty());
}

TEST_F(EventActorSetsTest, AMissingFileOrABadSlotLeavesTheSetFree) {
    testing::internal::CaptureStderr();
    eventLoadActorSet(*rig.player, 2, "ZZ99");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("event: actor set DATA/CHR/C00/C00A_ZZ99.IGB: "), std::string::npos);
    EXPECT_FALSE(rig.state().actorSets.sets[2].inUse);
    // The file exists, so only the slot number can be why the next two loads add nothing.
    write("AE01", {{"WAVE", 10}});
    eventLoadActorSet(*rig.player, 4, "AE01");
    eventLoadActorSet(*rig.player, -1, "AE01");
    EXPECT_TRUE(rig.player->model.clips.empty());
    // A file without clips still occupies its slot, with a count of 0.
    write("AE02", {});
    eventLoadActorSet(*rig.player, 0, "AE02");
    EXPECT_TRUE(rig.state().actorSets.sets[0].inUse);
    EXPECT_EQ(rig.state().actorSets.sets[0].clipCount, 0u);
}

TEST_F(EventActorSetsTest, ReleaseBlanksOnlyTheLoadingCharactersIntactRange) {
    write("AE03", {{"WAVE", 10}});
    Chr* other = rig.spawn("C01A", Chr::Npc);
    eventLoadActorSet(*rig.player, 1, "AE03");
    eventLoadActorSet(*other, 1, "AE03");  // releases the player's set without blanking its names
    EXPECT_EQ(names(*rig.player), std::vector<std::string>{"WAVE"});
    EXPECT_EQ(names(*other), std::vector<std::string>{"WAVE"});

    other->model.clips.clear();  // shortened below the set's range
    // The recorded range no longer fits the empty clip list, yet the slot must still be freed.
    eventReleaseActorSet(*other, 1);
    EXPECT_FALSE(rig.state().actorSets.sets[1].inUse);
}

TEST_F(EventActorSetsTest, AnEventLoadsThePlayersSetFromItsTableAndReleasesItAtTheEnd) {
    write("AE05", {{"WAVE", 10}});
    rig.write(5, test_events::cueScript(
                     {{0,
                       {test_events::cue(32, {test_events::tagOf("C00A"), test_events::tagOf("WAVE"), 0, 10, 0}),
                        test_events::cue(999)}},
                      {2, {test_events::cue(200)}}}));
    testing::internal::CaptureStderr();
    eventStart(5);
    rig.ticks(3);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("has no animation"), std::string::npos);
    // One blank name proves both halves: the clip was appended during the event, then blanked when
    // it ended.
    EXPECT_EQ(names(*rig.player), std::vector<std::string>{""});
    EXPECT_FALSE(eventIsRunning());
}

}  // namespace
}  // namespace zimbrel::game
