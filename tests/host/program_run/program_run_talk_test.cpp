// A talk in a run of the built program: the player standing in a room of
// class 0 on floor value 0 starts the room talk whose story always allows it
// (entry 29, "C01A_V16"); its TLK file from the install is read, its voice is
// asked for and its first text piece goes into the talk window. Without a
// sound system the voice status stays 0, so the talk closes on its first
// tick; the talk log lines show what the window held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/chr_files.h"
#include "fixtures/map_writers.h"
#include "fixtures/prm_writer.h"
#include "fixtures/tlk_writer.h"
#include "host/program_run/program_run_support.h"

namespace zimbrel {
namespace {

using program_run::countOf;
using program_run::GameFolder;
using program_run::RunResult;

// A floor of one room of the given id (its class for the talks) with the player's start.
void writeOneRoomTalkFloor(const GameFolder& game, uint8_t roomId) {
    test::PrmCharFileDesc params;
    params.records.clear();
    test::ChrParamsDesc player;
    player.tag = "C00A";
    params.records.push_back(test::chrParamsRecord(player));
    test::writeAssetFile(game / "assets", "DATA/PARAM/PRMCHAR.PRM", test::writePrmChar(params));
    test::FloorFilesDesc floor = test::oneRoomFloor(105, {test::rdtSpawn("PLAY", 300, 0, 300, 90)});
    floor.table.roomIds = {roomId};
    floor.rooms[0].roomId = roomId;
    test::writeFloorFiles(game / "assets", floor);
}

TEST(ProgramRunTalk, EnteringARoomStartsItsTalkAndShowsItsText) {
    GameFolder game;
    writeOneRoomTalkFloor(game, 0);
    test::writeAssetFile(game / "assets", "DATA/TALK_EN/C01A_V16.TLK",
                         test::writeTlkFile({"WELCOME TO THE ROOM;SECOND PIECE", {2, 3, 9, 4, 0, 7, 2, 201}}));
    // Flags 5 and 88 clear: the earlier room talks of the same speaker wait for them.
    RunResult run = game.run({"--floor", "105", "--clear-flag", "5", "--clear-flag", "88", "--seed", "5", "--shot",
                              "t.png", "80", "--aspect", "16", "16"},
                             {}, {"ZIMBREL_TALK_LOG=1"}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: C01A_V16 starts (trigger 3)\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: C01A_V16 shows \"WELCOME TO THE ROOM\"\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: C01A_V16 ends\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "[sound-stub] voice 9 "), 1) << run.output;
    const size_t shows = run.output.find("talk: C01A_V16 shows");
    const size_t ends = run.output.find("talk: C01A_V16 ends");
    EXPECT_LT(shows, ends);
    EXPECT_EQ(countOf(run.output, "talk: cannot open"), 0) << run.output;
}

TEST(ProgramRunTalk, AMissingTalkFileIsLoggedOnceAndTheTalkEnds) {
    GameFolder game;
    writeOneRoomTalkFloor(game, 0);
    RunResult run = game.run({"--floor", "105", "--clear-flag", "5", "--clear-flag", "88", "--seed", "5", "--shot",
                              "t.png", "80", "--aspect", "16", "16"},
                             {}, {"ZIMBREL_TALK_LOG=1"}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: cannot open DATA/TALK_EN/C01A_V16.TLK\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: C01A_V16 starts"), 0) << run.output;
}

// The talk tools start a talk by its name: in a room whose class starts no
// talk, only the named one runs and shows its text.
TEST(ProgramRunTalk, ATalkStartedByNameShowsItsText) {
    GameFolder game;
    writeOneRoomTalkFloor(game, 7);
    test::writeAssetFile(game / "assets", "DATA/TALK_EN/C01A_V16.TLK",
                         test::writeTlkFile({"NAMED TALK;SECOND PIECE", {2, 3, 9, 4, 0, 7, 2, 201}}));
    RunResult run = game.run(
        {"--floor", "105", "--seed", "5", "--shot", "t.png", "80", "--aspect", "16", "16", "--talk-name", "C01A_V16"},
        {}, {"ZIMBREL_TALK_LOG=1"}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "talk dev: playing C01A_V16\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: C01A_V16 shows \"NAMED TALK\"\n"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "talk: cannot open"), 0) << run.output;
}

}  // namespace
}  // namespace zimbrel
