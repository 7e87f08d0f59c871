// The "ITEM LIST" page: the game's 310 items as category icons in a grid of
// 14 columns, seven rows at a time out of 23. An item counts as found once its
// game flag is set: its icon is bright and its description can be read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

struct ItemListEntry {
    char code[5];  // four characters, empty for the cells after the last item
    int32_t flag;  // -1 for those cells
};

class ItemListPage : public MenuPage {
public:
    static constexpr int32_t kEntries = 322;
    static constexpr int32_t kColumns = 14;
    static constexpr int32_t kVisibleRows = 7;
    static constexpr int32_t kLastTop = 16;
    static constexpr int kDecorationPieces = 140;
    static constexpr int kIcons = kColumns * kVisibleRows;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "ITEM LIST"; }
    void pointerHover() override;
    void pointerRegions() override;

    int32_t goOn = 0;
    int32_t blinkAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t entryCount = 0;
    SpriteNode* cursorSprite = nullptr;
    SpriteNode* upArrow = nullptr;
    SpriteNode* downArrow = nullptr;
    std::array<SpriteNode*, kDecorationPieces> decoration{};
    std::array<SpriteNode*, kIcons> icons{};  // column-major: seven per column

private:
    void moved();
};

const std::array<ItemListEntry, ItemListPage::kEntries>& itemListEntries();
// The item category of a code's two-letter prefix (SD 0 .. IS 13), -1 for any other.
int32_t itemListCategory(const char* code);
// The help text of an entry: its description when found, else the text of an unfound item.
std::string itemListHelp(int32_t entry);
void itemListShowHelp(int32_t entry);

}  // namespace zimbrel::game::ui
