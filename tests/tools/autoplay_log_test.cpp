/*
 * Drives the autoplay event log one tick at a time and checks the text it writes to stderr. Each
 * test puts the runtime, dungeon, talk, flag, event or player state in place, runs a tick and
 * searches the captured output. The logger keeps what it saw last in autoplayState(), so the ticks
 * of a test build on each other: a first tick often sets the baseline that later ones are compared
 * with. Tests that hang local objects on shared game state take them off again before returning.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "autoplay_support.h"
#include "data/asset_paths.h"
#include "data/tlk.h"
#include "game/events/event_mode.h"
#include "game/floor/dungeon.h"
#include "game/items/inventory.h"
#include "game/shell/game_flags.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/talk/talk_manager.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "tools/autoplay_log.h"

namespace zimbrel::tools::test {
namespace {

class AutoplayLogTest : public AutoplayTest {
protected:
    // The clock is set before the capture starts, so the returned text holds only what
    // autoplayEventLog() wrote. Capture and read must stay paired, because gtest allows one stderr
    // capture at a time.
    std::string tick(uint64_t at) {
        setTick(at);
        testing::internal::CaptureStderr();
        autoplayEventLog();
        return testing::internal::GetCapturedStderr();
    }
};

// Adding the newline pins the match to the end of a line: "FLAGS +0x5" would not be found in
// "FLAGS +0x5 +0x22". The start is not pinned. Checks on a line's beginning use find directly.
bool has(const std::string& log, const std::string& line) { return log.find(line + "\n") != std::string::npos; }

TEST_F(AutoplayLogTest, TheFirstFloorIsLoggedFromFloorMinusOneWithItsExit) {
    data::AssetRoot assets{""};
    uint32_t random = 0;
    game::Dungeon dungeon(assets, &random);
    game::Placement exit;
    exit.kind = game::PlacementKind::Trigger;
    // The lowest byte is the first character: 0x50 P, 0x54 T, 0x31 1, 0x33 3.
    exit.code = 0x33315450;  // "PT13"
    exit.position = {500.0f, 0.0f, 700.0f};
    dungeon.placements.push_back(exit);
    game::setCurrentDungeon(&dungeon);
    game::gameRuntime().currentFloor = 105;
    game::gameRuntime().sceneActive = 1;
    addPlayer(0, 0).status.level = 3;
    const std::string log = tick(7);
    EXPECT_TRUE(has(log, "autoplay t=7 FLOOR -1 -> 105 (phase RUN1, level 3)")) << log;
    EXPECT_TRUE(has(log, "autoplay t=7 floor 105 exit PT13 at (500 0 700)")) << log;
    EXPECT_EQ(autoplayState().floor, 105);
    dungeon.placements.clear();
    // The floor number changes together with the emptied list, so the next tick sees a new floor
    // and reports on its exit again.
    game::gameRuntime().currentFloor = 106;
    EXPECT_TRUE(has(tick(8), "autoplay t=8 floor 106: no exit placement"));
    // The dungeon is a local, so the global pointer must be dropped before it goes out of scope.
    game::setCurrentDungeon(nullptr);
}

TEST_F(AutoplayLogTest, TalksOutsideTheTableAreRememberedWithoutALine) {
    game::TalkManager& talk = game::talkManager();
    talk.active = 1;
    talk.entry = 1590;
    EXPECT_EQ(tick(1).find("TALK"), std::string::npos);
    EXPECT_EQ(autoplayState().talk, 1590);
    talk.entry = 0;
    talk.triggerKind = 3;
    // The expected line is built from the table's own row, so the test holds whatever text row 0
    // contains.
    const data::TalkVoiceEntry& row = data::talkVoiceTable()[0];
    EXPECT_TRUE(has(
        tick(2), std::string("autoplay t=2 TALK ") + row.clip + " (idx 0, speaker " + row.speaker + ", category 3)"));
    talk.active = 0;
    EXPECT_EQ(tick(3).find("TALK"), std::string::npos);
    // With the talk closed the remembered index falls back to -1, which no longer equals entry 0.
    EXPECT_EQ(autoplayState().talk, -1);
}

TEST_F(AutoplayLogTest, FlagLinesListTheSetFlagsFirstThenEachChange) {
    autoplayState().story = true;
    game::gameRuntime().sceneActive = 1;
    game::GameFlags& flags = game::GameFlags::instance();
    flags.set(5);
    flags.set(34);
    EXPECT_TRUE(has(tick(1), "autoplay t=1 FLAGS initial: +0x5 +0x22 (floor -1)"));
    // Nothing changed since tick 1, so no flag line is written.
    EXPECT_EQ(tick(2).find("FLAGS"), std::string::npos);
    flags.clear(5);
    flags.set(15);
    EXPECT_TRUE(has(tick(3), "autoplay t=3 FLAGS -0x5 +0xf (floor -1)"));
    // Every watched flag, in its order; the flags beside them are not watched.
    for (uint32_t f : {5u,  15u, 16u, 17u, 18u,  22u,  23u,  24u,  25u,  28u,  29u,  30u, 33u,  34u,
                       35u, 36u, 37u, 88u, 198u, 201u, 712u, 713u, 714u, 957u, 964u, 19u, 956u, 965u})
        flags.set(f);
    // Flags 15 and 34 were already set, so 0xf and 0x22 are missing here; 19, 956 and 965 are
    // newly set but not watched.
    EXPECT_TRUE(has(tick(4),
                    "autoplay t=4 FLAGS +0x5 +0x10 +0x11 +0x12 +0x16 +0x17 +0x18 +0x19 +0x1c +0x1d +0x1e +0x21 +0x23 "
                    "+0x24 +0x25 +0x58 +0xc6 +0xc9 +0x2c8 +0x2c9 +0x2ca +0x3bd +0x3c4 (floor -1)"));
}

TEST_F(AutoplayLogTest, PlayerChangesAndOneDeathAreLogged) {
    game::gameRuntime().sceneActive = 1;
    game::Chr& player = addPlayer(0, 0);
    player.status.level = 2;
    std::string log = tick(1);
    EXPECT_EQ(log.find("LEVEL"), std::string::npos);  // the first level seen is not a change
    EXPECT_TRUE(has(log, "autoplay t=1 inventory 0 -> 0") || has(log, "autoplay t=1 inventory -1 -> 0")) << log;
    player.status.level = 3;
    player.status.maxHp = 120;
    // Bit 0x10000 is set as well but stays out of the logged mask, which shows only 0x4.
    player.status.statusBits = 0x10004;
    log = tick(2);
    EXPECT_TRUE(has(log, "autoplay t=2 LEVEL 2 -> 3 (hp max 120)")) << log;
    EXPECT_TRUE(has(log, "autoplay t=2 status mask 0x0 -> 0x4")) << log;
    player.status.hp = 0;
    player.reaction.state = game::ChrReaction::Dying;
    log = tick(3);
    EXPECT_TRUE(has(log, "autoplay t=3 DEATH #1 on floor -1 (level 3)")) << log;
    EXPECT_EQ(autoplayState().phase, kPhaseDead);
    // The player is still dead on this tick, and the same death must not be counted twice.
    EXPECT_EQ(tick(4).find("DEATH"), std::string::npos);
    player.status.hp = 10;
    // This tick must run although its text is ignored: the logger has to see hit points above zero
    // before a second death can count. The reaction state stays at Dying throughout, so the hit
    // points alone make the difference.
    tick(5);
    player.status.hp = 0;
    EXPECT_TRUE(has(tick(6), "autoplay t=6 DEATH #2 on floor -1 (level 3)"));
}

TEST_F(AutoplayLogTest, TheBagIsListedWithItsEquippedItemsAndFullness) {
    game::gameRuntime().sceneActive = 1;
    addPlayer(0, 0);
    game::Inventory& bag = game::itemsInventory();
    // The bag stores pointers into this vector, so it gets its full size up front and must not
    // grow while the bag refers to it.
    std::vector<game::ItemInstance> items(20);
    for (int i = 0; i < 20; ++i) {
        items[static_cast<size_t>(i)].code = i == 0 ? 0x31304453u : 0x31305448u;  // "SD01", then "HT01"
        bag.items[static_cast<size_t>(i)] = &items[static_cast<size_t>(i)];
    }
    bag.count = 20;
    bag.equipment[0] = &items[0];
    const std::string log = tick(1);
    // Only the instance in the equipment slot gets the star. The search ends after the third item
    // because 17 more HT01 follow on the line.
    EXPECT_NE(log.find("autoplay t=1 inventory: SD01* HT01 HT01 "), std::string::npos) << log;
    EXPECT_TRUE(has(log, "autoplay t=1 inventory -1 -> 20 (FULL)")) << log;
    // The bag is shared and outlives the local items, so the count, the equipment slot and the
    // pointers are all reset.
    bag.count = 0;
    bag.equipment[0] = nullptr;
    bag.items.fill(nullptr);
}

TEST_F(AutoplayLogTest, PositionAndMemoryLinesOnTheirIntervals) {
    game::gameRuntime().sceneActive = 1;
    game::Chr& player = addPlayer(12, 34);
    player.status.vt = player.status.maxVt = 9;
    std::string log = tick(300);
    EXPECT_NE(log.find("autoplay t=300 mem ws="), std::string::npos);
    EXPECT_TRUE(has(log, "autoplay t=300 pos (12 0 34) hp 100/100 vt 9/9 lv 0 foe - item - macro 0")) << log;
    log = tick(301);
    EXPECT_EQ(log.find(" pos "), std::string::npos);
    EXPECT_EQ(log.find(" mem "), std::string::npos);
    // 5300 is exactly 5000 ticks after the memory line at 300.
    EXPECT_NE(tick(5300).find("autoplay t=5300 mem ws="), std::string::npos);
}

// The memory line comes on the first tick and then at least 5000 ticks apart.
TEST_F(AutoplayLogTest, MemoryLinesAtLeast5000TicksApart) {
    // clang-format off
    const struct { int64_t last; uint64_t at; bool writes; } rows[] = {
        {-1, 0, true}, {0, 1, false}, {0, 4999, false}, {0, 5000, true}, {3000, 3001, false}, {3000, 8000, true},
    };
    // clang-format on
    for (const auto& r : rows) {
        // Setting the last tick directly makes each row independent of the one before. The row
        // from 3000 to 8000 shows that the gap runs from the last line, not from multiples of
        // 5000.
        autoplayState().lastMemoryTick = r.last;
        const std::string log = tick(r.at);
        EXPECT_EQ(log.find(" mem ws=") != std::string::npos, r.writes) << r.last << " -> " << r.at;
    }
}

std::optional<os::ProcessCounters> someCounts() {
    os::ProcessCounters counts;
    // Megabytes are counted as 1048576 bytes: these 3670017 bytes print as 3.5, where a divisor of
    // 1000000 would give 3.7.
    counts.residentBytes = 3 * 1048576 + 524289;  // 3.5 MiB and a byte
    // The peak is far from the current figure, so printing it in ws= by mistake would show 64.0.
    counts.peakResidentBytes = 64 * 1048576;
    counts.privateBytes = 5 * 1048576 + 300000;  // 5.29 MiB
    counts.openHandles = 42;
    counts.gdiObjects = 17;
    counts.userObjects = 9;
    return counts;
}

// Without counts the memory line is still written, with zeros in the process fields.
std::optional<os::ProcessCounters> noCounts() { return std::nullopt; }

// Each figure lands in its own field: the drawing objects in gdi=, the window objects in user=.
TEST_F(AutoplayLogTest, TheMemoryLineHasEachCountInItsField) {
    struct Case {
        ProcessCountersHook hook;
        const char* fields;
    };
    const Case cases[] = {
        {someCounts, "mem ws=3.5MB private=5.3MB handles=42 gdi=17 user=9 chrs=1 inv=0 floor=-1 "},
        {noCounts, "mem ws=0.0MB private=0.0MB handles=0 gdi=0 user=0 chrs=1 inv=0 floor=-1 "},
    };
    addPlayer(0, 0);
    for (const Case& c : cases) {
        setProcessCountersHook(c.hook);
        setTick(40);
        testing::internal::CaptureStderr();
        // Called directly, so the 5000-tick interval plays no part and both cases can use tick 40.
        autoplayMemoryLine();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("autoplay t=40 ") + c.fields + "gltex="), std::string::npos) << log;
    }
    // Removing the hook keeps the fake counts out of later tests and lets the call below read the
    // real process, whose working set cannot be zero.
    setProcessCountersHook(nullptr);
    uint64_t workingSet = 0, privateBytes = 0;
    unsigned long handles = 0, gdi = 0, user = 0;
    EXPECT_TRUE(processMemoryCounts(workingSet, privateBytes, handles, gdi, user));
    EXPECT_GT(workingSet, 0u);
}

TEST_F(AutoplayLogTest, ScenesAndEventsAreLoggedWithTheirShots) {
    autoplayState().shotDir = "out";
    game::SceneManager::instance().currentId = game::sceneIdPack("Title...");
    std::string log = tick(5);
    EXPECT_TRUE(has(log, "autoplay t=5 scene  -> Title...")) << log;
    // The file name joins the tick in six digits, the floor (-1 becomes -01) and the scene name in
    // lower case without its dots.
    EXPECT_TRUE(has(log, "autoplay t=5 shot out/t000005_f-01_title.png")) << log;
    EXPECT_EQ(tick(6).find("scene"), std::string::npos);
    game::eventState().running = 1;
    game::eventState().lastStarted = 12;
    log = tick(100);
    EXPECT_TRUE(has(log, "autoplay t=100 event start (floor -1, trigger 12)")) << log;
    EXPECT_TRUE(has(log, "autoplay t=100 shot out/t000100_f-01_event_start.png")) << log;
    // The event began at tick 100 and its first middle shot is due 240 ticks later, so 339 is one
    // tick early.
    EXPECT_EQ(tick(339).find("event_mid"), std::string::npos);
    EXPECT_NE(tick(340).find("event_mid"), std::string::npos);
    EXPECT_NE(tick(1000).find("event_mid"), std::string::npos);
    // lastStarted keeps its 12, so the end line can still name the trigger.
    game::eventState().running = 0;
    EXPECT_TRUE(has(tick(1001), "autoplay t=1001 event end (floor -1, trigger 12)"));
    EXPECT_EQ(autoplayState().eventStartTick, -1);
}

}  // namespace
}  // namespace zimbrel::tools::test
