// The database pages the option menu opens: one factory for the seven
// entries (and the host's page types 0..6), and the placeholder page for any
// other number, which names the entry and waits for back.
#pragma once

#include <cstdint>
#include <memory>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

// The cursors the database pages keep across openings while the program runs.
struct DatabaseStatics {
    int8_t soundTestTrack = 0;
    uint8_t soundTestListPage = 0;
    int8_t voiceListColumn = 0;
    int8_t voiceListRow = 0;
    int32_t voiceListTop = 0;
    int32_t eventListPage = 0;
    int32_t eventListColumn = 0;
    int32_t eventListRow = 0;
    int8_t itemListColumn = 0;
    int8_t itemListRow = 0;
    int32_t itemListTop = 0;
    int32_t zimbrelListTop = 0;
    int32_t zimbrelListCursor = 0;
    int32_t characterListIndex = 0;
};

DatabaseStatics& databaseStatics();
bool menuTalkRunning();
void menuTalkEnd();
void menuTalkUpdateWindow();
// Whether game flag n is set.
bool menuFlag(int32_t n);

class DatabaseStubPage : public MenuPage {
public:
    explicit DatabaseStubPage(int32_t number) : databaseType(static_cast<uint8_t>(number)) {}

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "DATABASE (not translated)"; }

    uint8_t databaseType = 0;
    int32_t goOn = 0;
};

// The page of database entry `number`: 0 the ranking, 1 the event list, 2 the
// item list, 3 the voice list, 4 the zimbrel list, 5 the character list, 6 the
// sound test; any other number shows the placeholder.
std::unique_ptr<MenuPage> databasePageMake(int32_t number);

}  // namespace zimbrel::game::ui
