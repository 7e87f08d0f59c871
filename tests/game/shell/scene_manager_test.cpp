/*
 * Checks how the scene manager moves from one scene to the next: a start or a request only stores
 * an id, and the scene behind it is entered, and ticked for the first time, in the following tick.
 * The fake scenes write their calls into one journal that the tests compare as a whole, so an
 * extra call fails as surely as a missing or misplaced one. The fixture has a manager of its own,
 * while the data failure and scene table tests work on the shared instance and reset the game
 * session before and after.
 */
#include "game/shell/scene_manager.h"

#include "game/app/scene_table.h"
#include "game/app/session_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui2d/ui2d_test_support.h"
#include "game/app/front_end_scenes.h"
#include "game/shell/data_failure.h"
#include "game/shell/frame_state.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"

namespace zimbrel::game {
namespace {

// Records every call into a shared journal, so the order across scenes shows.
class JournalScene : public Scene {
public:
    JournalScene(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    void init() override {
        journal_.push_back(name_ + ".init");
        // The journal entry is already written here, so whatever the callback does comes after it.
        // The check is needed because calling an empty std::function throws.
        if (onInit) onInit();
    }
    void leave() override { journal_.push_back(name_ + ".leave"); }
    void tick() override {
        journal_.push_back(name_ + ".tick");
        if (onTick) onTick();
    }
    // Runs inside the manager's own tick, which lets a test make a request at the moment a real
    // scene would.
    std::function<void()> onTick;
    std::function<void()> onInit;

private:
    std::string name_;
    // Held by reference, so the vector must outlive the scene.
    std::vector<std::string>& journal_;
};

struct SceneManagerTest : testing::Test {
    SceneManager manager;
    // Declared before the scenes that bind to it, and so destroyed after them.
    std::vector<std::string> journal;
    JournalScene a{"A", journal};
    JournalScene b{"B", journal};
    JournalScene c{"C", journal};

    void SetUp() override {
        // The order of adding fixes the positions, A at 0, B at 1 and C at 2, which the replace
        // test reads through entries.
        manager.add("AAAA....", &a);
        manager.add("BBBB....", &b);
        manager.add("CCCC....", &c);
    }
};

TEST(SceneId, PacksFirstCharacterLowAndStopsAtEightOrNul) {
    // The bytes read from the low end are 47 'G', 61 'a', 6d 'm' and 65 'e', then four times 2e
    // for the dots.
    EXPECT_EQ(sceneIdPack("Game...."), 0x2e2e2e2e656d6147ull);
    // Without the dots the upper four bytes stay zero, so the padding is part of an id and must be
    // written out.
    EXPECT_EQ(sceneIdPack("Game"), 0x656d6147ull);
    EXPECT_NE(sceneIdPack("Game"), sceneIdPack("Game...."));
    EXPECT_EQ(sceneIdPack("Game....extra"), sceneIdPack("Game...."));
    // The explicit length carries the NUL into the view; packing ends there and drops the "me..."
    // behind it.
    EXPECT_EQ(sceneIdPack(std::string_view("Ga\0me...", 8)), sceneIdPack("Ga"));
    EXPECT_EQ(sceneIdText(sceneIdPack("BootMC..")), "BootMC..");
    // The text has eight characters even for a short id, so the expected string needs a length
    // too; a plain literal would end at the first NUL.
    EXPECT_EQ(sceneIdText(sceneIdPack("Game")), std::string("Game\0\0\0\0", 8));
}

TEST_F(SceneManagerTest, StartEntersAtFirstTickWithoutLeave) {
    manager.start(sceneIdPack("AAAA...."));
    EXPECT_EQ(manager.scene, nullptr);
    manager.tick();
    manager.tick();
    // Entering and the first tick share one manager tick, so two ticks give three entries.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.init", "A.tick", "A.tick"}));
    EXPECT_EQ(manager.currentId, sceneIdPack("AAAA...."));
    EXPECT_EQ(manager.previousId, 0u);
}

TEST_F(SceneManagerTest, SwitchLeavesAtEndOfTickAndEntersNextTick) {
    manager.start(sceneIdPack("AAAA...."));
    manager.tick();
    a.onTick = [&] { manager.request(sceneIdPack("BBBB....")); };
    manager.tick();
    a.onTick = nullptr;
    EXPECT_TRUE(manager.switchPending());
    // The tick that made the request ends with A still current; only the next one moves on to B.
    EXPECT_EQ(manager.currentId, sceneIdPack("AAAA...."));
    manager.tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.init", "A.tick", "A.tick", "A.leave", "B.init", "B.tick"}));
    EXPECT_EQ(manager.previousId, sceneIdPack("AAAA...."));
    // Zero means that no request is waiting, so the id has to be cleared once it is taken.
    EXPECT_EQ(manager.requestedId, 0u);
    EXPECT_FALSE(manager.switchPending());
}

TEST_F(SceneManagerTest, LastRequestInATickWins) {
    manager.start(sceneIdPack("AAAA...."));
    a.onTick = [&] {
        manager.request(sceneIdPack("BBBB...."));
        manager.request(sceneIdPack("CCCC...."));
    };
    manager.tick();
    a.onTick = nullptr;
    manager.tick();
    // B leaves no trace at all: the second request overwrote the first before either was acted on.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.init", "A.tick", "A.leave", "C.init", "C.tick"}));
}

TEST_F(SceneManagerTest, RequestOfOwnIdLeavesAndEntersAgain) {
    manager.start(sceneIdPack("AAAA...."));
    manager.tick();
    a.onTick = [&] { manager.request(sceneIdPack("AAAA....")); };
    manager.tick();
    // Without this the newly entered A would ask for itself again in its first tick.
    a.onTick = nullptr;
    manager.tick();
    // A request for the current id is a full restart, not a no-op, and A then counts as its own
    // predecessor.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.init", "A.tick", "A.tick", "A.leave", "A.init", "A.tick"}));
    EXPECT_EQ(manager.previousId, sceneIdPack("AAAA...."));
}

TEST_F(SceneManagerTest, UnknownIdLogsAndStopsBeforeAnyFurtherSceneCode) {
    manager.start(sceneIdPack("AAAA...."));
    manager.tick();
    a.onTick = [&] { manager.request(sceneIdPack("Nowhere.")); };
    manager.tick();
    a.onTick = nullptr;
    testing::internal::CaptureStderr();
    // The id is looked up only now, when A has already been left, so the failure ends with no
    // current scene.
    manager.tick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "scene manager: unknown scene 'Nowhere.'\n");
    EXPECT_TRUE(manager.isStopped());
    EXPECT_EQ(manager.flags & SceneManager::kFlagQuit, SceneManager::kFlagQuit);
    EXPECT_EQ(manager.scene, nullptr);
    // One more tick after the stop must add nothing to the journal.
    manager.tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.init", "A.tick", "A.tick", "A.leave"}));
}

TEST_F(SceneManagerTest, UnknownStartSceneStopsAtFirstTick) {
    testing::internal::CaptureStderr();
    // The capture spans both ticks, so the exact comparison also shows that the message is written
    // once.
    manager.start(sceneIdPack("Bogus..."));
    manager.tick();
    manager.tick();  // a stopped manager does nothing more
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "scene manager: unknown scene 'Bogus...'\n");
    EXPECT_TRUE(manager.isStopped());
    EXPECT_TRUE(journal.empty());
}

TEST_F(SceneManagerTest, ReplaceKeepsPositionAndAddIgnoresSeventeenth) {
    JournalScene other{"X", journal};
    manager.replace("BBBB....", &other);
    EXPECT_EQ(manager.count, 3);
    EXPECT_EQ(manager.entries[1].scene, &other);
    manager.replace("AAAA....", &other);
    EXPECT_EQ(manager.count, 3);
    EXPECT_EQ(manager.entries[0].scene, &other);
    // An id that is not registered yet is appended by replace, which takes the count from 3 to 4.
    manager.replace("DDDD....", &other);
    EXPECT_EQ(manager.count, 4);
    // Twenty more on top of 4 run past the limit. They share one id, so add does not merge
    // duplicates.
    for (int i = 0; i < 20; ++i) manager.add("FILL....", &other);
    EXPECT_EQ(manager.count, SceneManager::kMaxScenes);
}

// Game data that fails while a scene enters (its floor cannot be read) stops the
// manager in that tick, before the scene's first tick; the first failure is kept.
TEST(GameDataFailure, AFailureWhileASceneEntersStopsBeforeItsFirstTick) {
    // The shared manager and the stored failure outlive a single test, so both are reset first.
    gameSessionReset();
    gameDataFailureReset();
    SceneManager& manager = SceneManager::instance();
    std::vector<std::string> journal;
    JournalScene game{"G", journal};
    game.onInit = [] {
        testing::internal::CaptureStderr();
        gameDataFailed("floor 101", "missing DATA/MAP/FLOOR/F101.FDT");
        gameDataFailed("floor 102", "missing DATA/MAP/FLOOR/F102.FDT");
        testing::internal::GetCapturedStderr();
    };
    manager.add("Game....", &game);
    manager.start(sceneIdPack("Game...."));
    manager.tick();
    manager.tick();
    EXPECT_EQ(journal, std::vector<std::string>{"G.init"});
    EXPECT_TRUE(manager.isStopped());
    EXPECT_EQ(manager.flags & SceneManager::kFlagQuit, SceneManager::kFlagQuit);
    // An assert, since the next lines dereference the optional.
    ASSERT_TRUE(gameDataFailure().has_value());
    EXPECT_EQ(gameDataFailure()->what, "floor 101");
    EXPECT_EQ(gameDataFailure()->reason, "missing DATA/MAP/FLOOR/F101.FDT");
    gameDataFailureReset();
    // The shared manager was given a pointer to the local scene, so the session is reset before
    // that scene goes out of scope.
    gameSessionReset();
}

TEST(SceneTable, RegistersTheTenIdsInOrder) {
    gameSessionReset();
    SceneManager& manager = SceneManager::instance();
    sceneRegisterAll();
    sceneRegisterAll();  // once per session
    const char* ids[] = {"BootMC..", "Credit..", "Title...", "Adv.....", "Option..",
                         "EvMovie.", "NameEntr", "GameLoad", "Game....", "Ending.."};
    // An assert, because the loops below index ten entries.
    ASSERT_EQ(manager.count, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sceneIdText(manager.entries[i].id), ids[i]);
        EXPECT_NE(manager.entries[i].scene, nullptr);
    }
    // Every registered id enters its own scene object.
    for (int i = 0; i < 10; ++i) {
        testing::internal::CaptureStderr();
        // Each start follows the last without a reset, so this also covers starting over while
        // another scene is current.
        manager.start(manager.entries[i].id);
        manager.tick();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(manager.scene, manager.entries[i].scene) << ids[i];
        EXPECT_FALSE(manager.isStopped()) << ids[i];
    }
    gameSessionReset();
}

TEST(SceneTable, PlaceholderLogsOnEntryAndPrintsEveryTick) {
    NotTranslatedScene placeholder("Game");
    testing::internal::CaptureStderr();
    placeholder.init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "scene Game: not translated yet (placeholder)\n");
    test::MemoryBank bank;
    bank.loadFontPages();
    TextPrinter& printer = TextPrinter::instance();
    printer.init();
    placeholder.tick();
    // One glyph per character of "Game - not translated yet" and "Press START to return to the title".
    ASSERT_EQ(printer.count, 25 + 34);
    const SpriteNode* first = printer.glyphSprites[0];
    // Glyphs are kept in printing order and spaces count, so index 25 is the first glyph of the
    // second line.
    const SpriteNode* secondLine = printer.glyphSprites[25];
    // 40 - 2 + 8 = 46, and for the "P" below 40 - 3 + 8 = 45.
    EXPECT_EQ(first->cx, 46.0f);  // "G" at x 40: its offset -2 and half a cell
    EXPECT_EQ(first->cy, 208.0f);
    EXPECT_EQ(secondLine->cx, 45.0f);  // "P": offset -3
    EXPECT_EQ(secondLine->cy, 238.0f);
    EXPECT_EQ(first->colour, 0x807F7F7Fu);
    EXPECT_EQ(first->depth, 10.0f);
    EXPECT_EQ(placeholder.count, 1);
    printer.clear();
}

}  // namespace
}  // namespace zimbrel::game
