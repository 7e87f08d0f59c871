// The menu host: the one menu page that is open, opened by a page type, run
// once per logic tick from the common tick (`menuFrame`) and replaced when the
// page chooses another; there is no page stack, going back builds the parent
// anew. A new page ignores input and the pointer for its first 31 ticks. The
// menu frame also draws the brightness overlay of the game configuration.
#pragma once

#include <cstdint>
#include <memory>

#include "game/menus/menu_page.h"
#include "game/menus/sound_test_panel.h"

namespace zimbrel::game {
struct SpriteNode;
}

namespace zimbrel::game::ui {

// Page types for `menuHostOpen`: 0..6 the database pages (0 the ranking),
// 7 and anything outside 0..11 the option menu (the scenes pass -1).
inline constexpr int32_t kPageRanking = 0;
inline constexpr int32_t kPageOptions = -1;
inline constexpr int32_t kPageNameEntry = 8;
inline constexpr int32_t kPageFileSelect = 9;
inline constexpr int32_t kPageGameConfig = 10;
inline constexpr int32_t kPagePcSettings = 11;

struct MenuHost {
    // A new page sees no input and no pointer until this many ticks have passed.
    static constexpr uint32_t kInputDelay = 30;

    int32_t open = 0;
    uint32_t framesSinceEnter = 0;
    std::unique_ptr<MenuPage> page;

    void tick();
};

// The file-select page's record, read by its hosting scene and kept across
// openings: `state` 2 while the page is at its top level, else 5 start the
// game, 8 the options, 11 the name entry, 16 (or beyond) the title.
struct FileSelectOutcome {
    int32_t mode = 0;  // 1 load (from the title), 2 save
    int32_t state = 1;
    // Idle ticks spent recreating the file, never reset; once counted the
    // save-file question (system message kind 57) shows its other text.
    int32_t waitCount = 0;
    int8_t slotCursor = -1;
};

// What the menus keep across pages and openings.
struct MenuStatics {
    uint8_t brightnessApplied = 0;  // the brightness step the overlay shows
    SpriteNode* brightnessOverlay = nullptr;
    uint8_t optionCursor = 0;
    uint8_t configCursor = 0;  // the game configuration's row
    int32_t rankingFirstRow = 0;
    int32_t rankingView = 0;  // 0 statistics, 1 results
    SoundTestPanel soundTest;
};

MenuHost& menuHost();
MenuStatics& menuStatics();
void menuHostOpen(int32_t type);
void menuHostClose();
// Loads and keeps the textures of the pages the current scene opens (the menu
// scenes' own pieces too), so that opening a page never reads a file inside a
// tick; the scene's leave releases them with the bank's kept slots.
void menuKeepTextures();
FileSelectOutcome& fileSelectOutcome();
// The first page of a page type.
std::unique_ptr<MenuPage> menuPageForType(int32_t type);

// Per tick: text boxes, the host's page tick, the brightness overlay.
void menuFrame();

// Fills the 2D layer's slots the menus answer: a page is open, the file page has waited.
void menuInstallUiStatus();

}  // namespace zimbrel::game::ui
