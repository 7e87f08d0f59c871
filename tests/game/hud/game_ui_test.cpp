/*
 * Checks the game's UI layer through the free functions it offers: pausing and the pause overlay,
 * the depth readout, giving items, the state handed to the HUD, and the per-frame UI tick. Nearly
 * everything under test lives in global singletons, so a test first resets the session, then
 * installs item tables, a scene id and floor data as needed, and resets again at its end. Expected
 * values are then read back from those same singletons after one or more calls. Objects a test
 * lends to the globals, such as a dungeon or a player control, are detached again before they go
 * out of scope.
 */
#include "game/hud/game_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/asset_paths.h"
#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_info.h"
#include "game/hud/items_scene.h"
#include "game/items/item_bag.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/player/player_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_random.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui_sprite.h"
#include "hud_test_support.h"
#include "pad_state.h"

namespace {

using namespace zimbrel::game;
using zimbrel::kPadStart;

// Writes each hook call down as a line of text, so comparing the whole list checks the calls,
// their arguments, their order and that nothing extra was called.
class PauseJournal : public PauseHooks {
public:
    std::vector<std::string> lines;
    void setPaused(bool on) override { lines.push_back(std::string("setPaused ") + (on ? "on" : "off")); }
    void pauseEffects(bool on) override { lines.push_back(std::string("pauseEffects ") + (on ? "on" : "off")); }
    void stopSoundEffects() override { lines.push_back("stopSoundEffects"); }
    void pauseVoice(bool on) override { lines.push_back(std::string("pauseVoice ") + (on ? "on" : "off")); }
    void setMusicLevel(float level, int32_t group) override {
        // std::to_string gives six decimals, so 0.7 becomes "0.700000" and the first three
        // characters leave "0.7". This only suits levels below 10.
        lines.push_back("setMusicLevel " + std::to_string(level).substr(0, 3) + " " + std::to_string(group));
    }
    void skipEvent() override { lines.push_back("skipEvent"); }
};

// The state word passed to the pause functions carries these flags in separate bytes: bits 0, 8,
// 16 and 24.
constexpr uint32_t kPaused = 1u;
constexpr uint32_t kEvent = 1u << 8;
constexpr uint32_t kMenuPage = 1u << 16;
constexpr uint32_t kItemMenu = 1u << 24;

TEST(GamePause, StartTogglesThePauseUnlessAnEventOrAMenuPageHasIt) {
    gameSessionReset();
    using Lines = std::vector<std::string>;
    const Lines pausing = {"setPaused on", "pauseEffects on", "stopSoundEffects", "pauseVoice on",
                           "setMusicLevel 0.7 4"};
    // Resuming undoes four of the five pausing calls; stopSoundEffects has no counterpart, because
    // stopped effects are not restarted.
    const Lines resuming = {"setPaused off", "pauseEffects off", "pauseVoice off", "setMusicLevel 1.0 4"};
    // clang-format off
    const struct { const char* name; uint32_t pressed; uint32_t state; Lines expected; } cases[] = {
        {"pauses", kPadStart, 0, pausing},
        {"resumes", kPadStart, kPaused, resuming},
        {"skips the event", kPadStart, kEvent, {"skipEvent"}},
        {"leaves a menu page alone", kPadStart, kMenuPage, {}},
        {"needs Start", kPadStart << 1, 0, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh journal for each case keeps the calls of one row out of the next row's
        // comparison.
        PauseJournal hooks;
        pauseOnStartButton(c.pressed, c.state, hooks);
        EXPECT_EQ(hooks.lines, c.expected) << c.name;
    }
    PauseJournal menu;
    pauseSetForMenu(true, kItemMenu, menu);  // the item menu keeps its sounds
    EXPECT_EQ(menu.lines, (Lines{"setPaused on", "pauseEffects on", "pauseVoice on", "setMusicLevel 0.7 4"}));
    gameSessionReset();
}

TEST(GamePause, OverlayShowsOnlyForAPauseBegunWithTheItemMenuClosed) {
    gameSessionReset();
    // Both references stay bound to the global objects, so each check below sees the state left by
    // the latest call.
    const PauseOverlay& overlay = pauseOverlay();
    const MessageWindow& window = gameMessageWindow();
    gamePauseOverlay(true);  // never unpaused yet: not armed
    EXPECT_EQ(overlay.dimming, nullptr);
    // An unpaused call arms the overlay, and the next paused call builds the dimming quad.
    gamePauseOverlay(false);
    gamePauseOverlay(true);
    ASSERT_NE(overlay.dimming, nullptr);
    EXPECT_EQ(overlay.dimming->colour, 0x20000000u);
    EXPECT_EQ(overlay.dimming->layer, 3);
    // The dimming quad covers the 512 x 448 screen at depth 0, untextured.
    EXPECT_EQ(overlay.dimming->texture, 297);
    // Centre and half extents give the covered area: 256 - 256 = 0 to 256 + 256 = 512 across, and
    // 224 - 224 = 0 to 224 + 224 = 448 down.
    EXPECT_EQ(overlay.dimming->cx, 256.0f);
    EXPECT_EQ(overlay.dimming->cy, 224.0f);
    EXPECT_EQ(overlay.dimming->hw, 256.0f);
    EXPECT_EQ(overlay.dimming->hh, 224.0f);
    EXPECT_EQ(overlay.dimming->depth, 0.0f);
    EXPECT_EQ(window.visible, 0);

    // Opening the menu during a pause removes the quad and shows the message window again. It also
    // disarms the overlay, so closing the menu is not enough to bring the quad back.
    itemsMenu().open = 1;  // the item menu opens over the pause
    gamePauseOverlay(true);
    EXPECT_EQ(overlay.dimming, nullptr);
    EXPECT_EQ(window.visible, 1);
    itemsMenu().open = 0;
    gamePauseOverlay(true);  // still paused after the menu closed: no overlay
    EXPECT_EQ(overlay.dimming, nullptr);
    EXPECT_EQ(window.visible, 0);
    // Only this unpaused call arms the overlay again, which is why the next pause has a quad.
    gamePauseOverlay(false);
    EXPECT_EQ(window.visible, 1);
    gamePauseOverlay(true);
    EXPECT_NE(overlay.dimming, nullptr);
    gamePauseOverlay(false);
    EXPECT_EQ(overlay.dimming, nullptr);
    gameSessionReset();
}

// The base is (floor - 100) * 100, less the rounded height divided by 10 in integers. Floor 103 at
// -25 gives 300 - (-2) = 302. Floor 99 reads 99999 at both heights tried.
TEST(StatusHudDepth, LevelTimesHundredMinusATenthOfTheHeight) {
    // clang-format off
    const struct { int32_t floor; float height; int32_t depth; } cases[] = {
        {99, -25.0f, 99999}, {99, 1234.0f, 99999}, {103, -25.0f, 302}, {103, 0.0f, 300},
        {103, 14.5f, 299},   // 14.5 rounds to 15, 15 / 10 truncates to 1
        {103, -14.5f, 301},  // -15 / 10 truncates to -1
        {103, 9.4f, 300},
        // Heights far off any floor count as 1,000,000 units; one that is not a number as 0.
        {103, 1e12f, -99700}, {103, -std::numeric_limits<float>::infinity(), 100300},
        {103, std::numeric_limits<float>::quiet_NaN(), 300},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(statusHudDepthFor(c.floor, c.height), c.depth) << c.floor << ' ' << c.height;
}

TEST(StatusHudDepth, SettingTheDepthCommitsOnlyTheDepth) {
    gameSessionReset();
    floorInfo().floor = 105;
    StatusHud& hud = itemsStatusHud();
    statusHudSetHp(40);
    statusHudSetDepth(-100.0f);
    // Floor 105 gives 500, and height -100 adds 10, so 510 is shown at once while the hit points
    // set just before stay pending.
    EXPECT_EQ(hud.depthShown, 510);
    EXPECT_EQ(hud.hpShown, 0);
    // The commit is what moves the pending 40 into the shown value.
    statusHudCommit(0);
    EXPECT_EQ(hud.hpShown, 40);
    gameSessionReset();
}

TEST(ItemsFacade, GiveFillsTheBagAndAFullBagKeepsNothing) {
    gameSessionReset();
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    setItemTablesLoaded(true);
    // Item codes are case-sensitive: the lower-case spelling is refused and leaves slot 0 empty.
    const uint32_t code = itemCode("CT01");
    EXPECT_FALSE(itemsGive(itemCode("ct01"), true)) << "not a code";
    EXPECT_EQ(itemsBagItem(0), nullptr);
    // Twenty items fill slots 0 to 19. Only the first is given as identified, which shows that the
    // flag is kept per item.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(itemsGive(code, i == 0)) << i;
    EXPECT_TRUE(itemsBagItem(0)->identified());
    EXPECT_FALSE(itemsBagItem(1)->identified());
    EXPECT_NE(itemsBagItem(19), nullptr);
    // Taken with the bag already full, so an item left behind by the refused give would show up as
    // a larger count.
    const size_t live = itemsGame().registry().size();
    EXPECT_FALSE(itemsGive(code, true));
    EXPECT_EQ(itemsGame().registry().size(), live);  // the refused item is destroyed
    // An index on either side of the slots, 20 or -1, yields null rather than an item.
    EXPECT_EQ(itemsBagItem(20), nullptr);
    EXPECT_EQ(itemsBagItem(-1), nullptr);
    gameSessionReset();
}

TEST(ItemsFacade, SnapshotReadsTheButtonMapAndTheContextTheFloor) {
    gameSessionReset();
    // The masks expected below are the button map's defaults, so any earlier remapping has to be
    // undone first.
    ButtonMap::instance().reset();
    SceneManager::instance().currentId = sceneIdPack("Game....");
    const UiStateSnapshot state = uiStateCapture();
    EXPECT_EQ(state.gameSceneCurrent, 1);
    EXPECT_EQ(state.actionMask0, 32u);
    EXPECT_EQ(state.actionMask3, 16u);
    EXPECT_EQ(state.actionMask4, 8u);
    EXPECT_EQ(state.actionMask6, 4u);
    // The floor is changed after the snapshot was taken, yet the context shows the new values: it
    // reads the floor when called, not through the snapshot. The distinct bytes 2, 3 and 4 land at
    // indexes 5, 6 and 8.
    floorInfo().forcedOn = 1;
    floorInfo().stateBytes = {1, 2, 3, 4, 0, 0};
    EXPECT_EQ(hudContextFor(state).bytes, (std::array<uint8_t, 9>{1, 1, 0, 1, 0, 2, 3, 0, 4}));
    SceneManager::instance().currentId = sceneIdPack("Title...");
    EXPECT_EQ(hudContextFor(uiStateCapture()).bytes[0], 0) << "another scene";
    gameSessionReset();
}

// The floor's map number is the item rules' floor kind and its exit room the
// marked room: a kind-4 floor rots new food without a draw, a kind-5 floor
// keeps it fresh without one, and any other kind draws for it.
TEST(ItemsFacade, TheFloorsKindAndMarkedRoomReachTheItemRules) {
    gameSessionReset();
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    setItemTablesLoaded(true);
    zimbrel::data::AssetRoot assets{"."};
    uint32_t layoutRandom = 0;
    Dungeon dungeon(assets, &layoutRandom);
    dungeon.floor = 105;
    setCurrentDungeon(&dungeon);
    // Counts random draws by replay: creates the food from a known seed, then steps a copy of that
    // seed until it equals the generator's state. The number of steps is the number of draws, and
    // the limit of 64 keeps the loop finite.
    const auto drawsForFood = [](bool& marked) {
        constexpr uint32_t kSeed = 777;
        gameRandomState() = kSeed;
        ItemInstance* food = itemsGame().createItem(itemCode("HT00"), false);
        marked = food != nullptr && food->hasState(item_state::kMarked);
        uint32_t x = kSeed;
        int draws = 0;
        while (x != gameRandomState() && draws < 64) {
            randomNext(x);
            ++draws;
        }
        return draws;
    };
    // clang-format off
    const struct { uint8_t map; int32_t exitRoom; int extraDraws; bool marked; } cases[] = {
        {4, -1, 0, true}, {1, 3, 1, false}, {5, 0, 0, false}, {0, 15, 1, false},
    };
    // clang-format on
    int fixedDraws = -1;
    for (const auto& c : cases) {
        dungeon.fdt.mapNumber = c.map;
        dungeon.exitRoom = c.exitRoom;
        // The item rules see the dungeon's values through the floor info, so each change to the
        // dungeon needs this refresh before the checks.
        floorInfoRefresh();
        EXPECT_EQ(itemsGame().floorAttrByte(), c.map);
        EXPECT_EQ(itemsGame().floorAttrWord(), c.exitRoom);
        bool marked = false;
        const int draws = drawsForFood(marked);
        if (c.extraDraws == 0) fixedDraws = draws;
        EXPECT_EQ(marked, c.marked) << int(c.map);
        EXPECT_EQ(draws, fixedDraws + c.extraDraws) << int(c.map);
    }
    // The dungeon is a local object, so the global pointer to it must be cleared before the test
    // returns.
    setCurrentDungeon(nullptr);
    gameSessionReset();
}

TEST(ItemsFacade, TheUiTickDrawsThePanelAtTheRightEdgeAndTheHudAtTheLeft) {
    zimbrel::game::test::MemoryBank memory;
    zimbrel::game::test::loadHudArt(memory);
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    setItemTablesLoaded(true);
    ButtonMap::instance().reset();
    SceneManager::instance().currentId = sceneIdPack("Game....");
    floorInfo().forcedOn = 1;  // the floor shows the HUD
    itemsHudReset();
    ASSERT_TRUE(itemsGive(itemCode("CT01"), true));
    ASSERT_TRUE(itemsGive(itemCode("CT02"), true));
    for (int i = 0; i < 10; ++i) gameUiTick();
    EXPECT_EQ(itemsStatusHud().active, 1);
    EXPECT_EQ(itemsQuickPanel().layoutKind, QuickItemPanel::kindAll);
    EXPECT_EQ(itemMenuCursor(), 0);
    const auto& nodes = UiSprite2D::instance().nodes;
    ASSERT_FALSE(nodes.empty());
    // Anchor 2 ties the panel's sprites to the right edge, while the HUD glyph below has 1 for the
    // left.
    for (const SpriteNode* node : nodes) EXPECT_EQ(node->anchor, 2);
    EXPECT_EQ(itemsStatusHud().hpGlyphs[0]->anchor, 1);
    // The current anchor is shared by whatever adds sprites next, so the tick must put it back to
    // 0 after drawing at the edges.
    EXPECT_EQ(SpriteList::instance().currentAnchor, 0);  // restored
    // Two items were given, so cycling forward from entry 0 has an entry 1 to reach.
    quickItemCycle(true);
    EXPECT_EQ(itemMenuCursor(), 1);
    itemMenuSetCursor(0);
    EXPECT_EQ(itemsMenu().cursor[0], 0);
    // Leaving the scene takes the floor's texts with it.
    TextBoxes::instance().set(24, 369, 480, 40, 1, "%s", "a description");
    gameMessageWindow().puts("a message");
    std::snprintf(gameMessageWindow().caption.data(), MessageWindow::kCaptionBytes, "%s", "a caption");
    // Text box 1, the window's first line and its caption were all filled just above, so finding
    // them empty afterwards shows that the exit cleared them.
    itemsSceneExit(false, false);
    EXPECT_TRUE(UiSprite2D::instance().nodes.empty());
    EXPECT_EQ(itemsStatusHud().hpGaugeTexture, -1);
    EXPECT_FALSE(TextBoxes::instance().isActive(1));
    EXPECT_EQ(gameMessageWindow().timers[0], 0);
    EXPECT_EQ(gameMessageWindow().caption[0], '\0');
}

// The UI tick's world: the game scene on a floor that allows the item menu, plain item tables.
void uiTickWorld() {
    // Starting with a reset lets a test call this once per case and begin each from the same
    // state.
    gameSessionReset();
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 4);
    setItemTablesLoaded(true);
    SceneManager::instance().currentId = sceneIdPack("Game....");
    floorInfo().forcedOn = 1;
    itemsHudReset();
}

// A trap placed with no trap object character to take it waits for the UI tick, which runs it only while the
// game is not paused: the floor trap's element bit 0 spoils the meat lying in the world.
TEST(ItemsFacade, AQueuedTrapRunsAtTheFirstUiTickThatIsNotPaused) {
    uiTickWorld();
    ItemInstance* meat = itemsGame().createItem(itemCode("HT00"), true);
    ASSERT_NE(meat, nullptr);
    itemsGame().taskHooks = nullptr;  // no trap object character takes the trap
    itemsGame().placeTrap({0.0f, 0.0f, 0.0f}, 3, 0x1, 0, 0, 0, nullptr, itemCode("TP05"));
    // Two paused ticks show that the trap neither runs nor changes the meat, and the later result
    // shows that waiting did not drop it.
    FrameState::instance().flags |= FrameState::kFlagPause;
    gameUiTick();
    gameUiTick();
    EXPECT_EQ(meat->code, itemCode("HT00")) << "paused";
    FrameState::instance().flags &= ~FrameState::kFlagPause;
    gameUiTick();
    // The item is changed in place: the same instance now carries another code, so the pointer
    // taken earlier still serves.
    EXPECT_EQ(meat->code, itemCode("HT02"));
    gameSessionReset();
}

// The UI tick draws the message window only while it is enabled: its caption first, then its lines with the
// left-edge anchor.
TEST(ItemsFacade, TheUiTickDrawsTheMessageWindowOnlyWhileEnabledItsLinesAtTheLeft) {
    zimbrel::game::test::MemoryBank memory;
    memory.loadFontPages();
    for (int32_t enabled : {0, 1}) {
        uiTickWorld();
        TextPrinter& printer = TextPrinter::instance();
        printer.init();
        MessageWindow& window = gameMessageWindow();
        window.enabled = enabled;
        window.puts("a message");
        std::snprintf(window.caption.data(), MessageWindow::kCaptionBytes, "%s", "a caption");
        window.captionOn = 1;
        // Empties the printer so that the glyphs examined below come from this tick alone.
        printer.clear();
        gameUiTick();
        // A glyph's centre lies 9 below its pen position, so a centre of 414 is filed under 405
        // and one of 299 under 290. These small whole numbers are exact as floats, which makes
        // them usable as map keys.
        std::map<float, std::vector<int>> anchors;  // by pen y: the caption's 405, the first line's 290
        for (int i = 0; i < printer.count; ++i)
            if (const SpriteNode* g = printer.glyphSprites[size_t(i)]; g != nullptr)
                anchors[g->cy - 9].push_back(g->anchor);
        if (enabled == 0) {
            EXPECT_TRUE(anchors.empty());
            continue;
        }
        // The size is checked before the lookups because operator[] would add a missing key and
        // hide its absence.
        ASSERT_EQ(anchors.size(), 2u);
        // One tick reveals four characters of each.
        EXPECT_EQ(anchors[405], std::vector<int>(4, 0)) << "the caption";
        EXPECT_EQ(anchors[290], std::vector<int>(4, 1)) << "the line";
        EXPECT_EQ(SpriteList::instance().currentAnchor, 0);
    }
    gameSessionReset();
}

// A pending item-menu request survives the tick unless the player (or an enemy in his place) is dead or the
// player control is locked.
TEST(ItemsFacade, ADeadPlayerDropsTheItemMenuRequest) {
    // clang-format off
    const struct { Chr::Kind kind; int32_t hp; bool kept; bool locked = false; } cases[] = {
        {Chr::Player, 1, true}, {Chr::Player, 0, false}, {Chr::Enemy, 1, true}, {Chr::Enemy, 0, false},
        {Chr::Npc, 0, true}, {Chr::Player, 1, false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        uiTickWorld();
        // The character list takes ownership, so the raw pointer is only borrowed and must not be
        // deleted here.
        Chr* player = characterList().adopt(std::make_unique<Chr>());
        characterList().activate(player);
        player->kind = c.kind;
        player->status.owner = player;
        player->status.hp = c.hp;
        player->status.maxHp = 10;
        characterList().player = player;
        PlayerControl control;
        control.flags = c.locked ? PlayerControl::kLocked : 0;
        setPlayerControl(&control);
        itemsMenu().openRequest = 1;
        gameUiTick();
        // The control lives on this iteration's stack, so it is detached as soon as the tick has
        // used it.
        setPlayerControl(nullptr);
        // The NPC row keeps its request at 0 hit points because only the player and enemy kinds
        // count as dead here. The last row has 1 hit point, so the lock alone drops its request.
        EXPECT_EQ(itemsMenu().openRequest != 0, c.kept)
            << "kind " << c.kind << ", hp " << c.hp << ", locked " << c.locked;
    }
    gameSessionReset();
}

}  // namespace
