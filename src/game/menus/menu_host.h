// The menu host as the shell sees it. For now no menu page exists: the host
// is never open, and its per-tick step draws the text boxes and steps the
// system message frame; page ticks and the brightness overlay come with the
// menus.
#pragma once

#include <cstdint>

namespace zimbrel::game::ui {

struct MenuHost {
    int32_t open = 0;  // non-zero while a menu page is open
    uint32_t framesSinceEnter = 0;
};

MenuHost& menuHost();

// The file-select page's result record (no page writes it yet).
struct FileSelectOutcome {
    int32_t first = 0;
    int32_t state = 0;      // 2 at the top level; 5, 8, 11, 16 or 17 once a way out is chosen
    int32_t clearData = 0;  // non-zero: system message kind 57 shows its second text
};

FileSelectOutcome& fileSelectOutcome();

// Per tick: text boxes, the menu host's page tick, the brightness overlay.
void menuFrame();

}  // namespace zimbrel::game::ui
