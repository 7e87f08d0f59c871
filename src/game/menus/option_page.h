// The top page of the option menu: seven database entries (ranking, event
// list, item list, voice list, the zimbrel list, character list, sound test)
// and the PC settings. The highlighted entry is kept across pages, so going
// back from a database page shows the entry that led to it.
#pragma once

#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class OptionPage : public MenuPage {
public:
    static constexpr int kEntries = 8;
    static constexpr int kPcSettingsEntry = 7;

    OptionPage();

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return nextType != -1; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "OPTION"; }
    void pointerHover() override;
    void pointerRegions() override;

    int8_t chosenEntry = -1;
    int8_t nextType = -1;  // the page type to go to
    int32_t fadeAlpha = 0;

private:
    bool takesInput() const;
    void moveCursor(int entry);
};

// The option menu's leave, shared by the pages that look like it.
void optionPageLeave(MenuPage& page);
// The label and help text of an option entry.
const char* optionEntryLabel(int entry);
const char* optionEntryHelp(int entry);

}  // namespace zimbrel::game::ui
