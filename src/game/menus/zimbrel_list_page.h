// The "ZIMBREL LIST" page: 64 named entries in two columns of nine, scrolling
// sideways by whole columns. An entry is readable once its game flag is set
// (else its name is a row of question marks); the entry under the cursor is
// explained in the help box.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class ZimbrelListPage : public MenuPage {
public:
    static constexpr int32_t kEntries = 64;
    static constexpr int32_t kColumn = 9;
    static constexpr int32_t kShown = 18;
    static constexpr int32_t kLastTop = 47;  // the view scrolls on only below this top

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "ZIMBREL LIST"; }
    void pointerHover() override;
    void pointerRegions() override;

    int32_t goOn = 0;
    int32_t fadeAlpha = 0;
    std::array<SpriteNode*, 4> arrows{};  // left top, left bottom, right top, right bottom

private:
    void moved();
};

// Entry e is readable once game flag 1155 + e is set.
bool zimbrelEntryReadable(int32_t entry);
// The entry's help text (its explanation, or the text of an unread entry).
const char* zimbrelEntryHelp(int32_t entry);
void zimbrelListShowHelp(int32_t entry);

}  // namespace zimbrel::game::ui
