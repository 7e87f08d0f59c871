// The menu host: the one menu page that is open, its per-tick step, and the
// records the pages fill for the scenes. For now no menu page exists: opening
// records the page type asked for and marks the host open until it is closed,
// so the scenes that host pages can run; its per-tick step draws the text boxes
// and steps the system message frame. The pages, page ticks and the brightness
// overlay come with the menus.
#pragma once

#include <cstdint>

namespace zimbrel::game::ui {

// Page types the scenes open.
inline constexpr int32_t kPageOptions = -1;
inline constexpr int32_t kPageNameEntry = 8;
inline constexpr int32_t kPageFileSelect = 9;

struct MenuHost {
    int32_t open = 0;      // non-zero while a page is open
    int32_t pageType = 0;  // the page asked for last
    int32_t opens = 0;     // how many pages were asked for
};

// What the file-select page decided: `outcome` 2 while at its top level, else
// 5 start the game, 8 the options, 11 the name entry, 16 or 17 the title.
struct FileSelectOutcome {
    int32_t word0 = 0;
    int32_t outcome = 0;
    int32_t altText = 0;  // chooses the other text of system message kind 57
};

MenuHost& menuHost();
void menuHostOpen(int32_t pageType);
void menuHostClose();
FileSelectOutcome& fileSelectOutcome();

// Per tick: text boxes, the menu host's page tick, the brightness overlay.
void menuFrame();

}  // namespace zimbrel::game::ui
