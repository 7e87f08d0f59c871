// The "VOICE LIST" page: 234 recorded talk lines as a grid of speaker
// portraits, 13 per row in 18 rows, seven rows at a time. A line is available
// once its game flag is set and plays over the menu through the talk system; a
// row whose 13 lines are all available unlocks a full-screen picture, shown
// from the row's last column.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

struct VoiceListEntry {
    int32_t flag;
    const char* name;  // the talk entry
};

class VoiceListPage : public MenuPage {
public:
    static constexpr int kRows = 18;
    static constexpr int kColumns = 13;
    static constexpr int kPictureColumn = 13;
    static constexpr int kVisibleRows = 7;
    static constexpr int32_t kLastTop = 11;
    static constexpr int kCells = kColumns * kVisibleRows;

    VoiceListPage();

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "VOICE LIST"; }
    void pointerHover() override;
    void pointerRegions() override;

    bool pictureShown() const { return picture[0] != nullptr || pictureRow >= 0; }

    int32_t goOn = 0;
    int32_t blinkAngle = 0;
    int32_t fadeAlpha = 0;
    std::array<int32_t, kRows> rowComplete{};
    SpriteNode* cursorSprite = nullptr;
    std::array<SpriteNode*, kCells> cellFrames{};
    std::array<SpriteNode*, kCells> portraits{};
    std::array<SpriteNode*, 3 * kVisibleRows> decorations{};
    std::array<SpriteNode*, kVisibleRows> markers{};
    SpriteNode* upArrow = nullptr;
    SpriteNode* downArrow = nullptr;
    std::array<SpriteNode*, 4> picture{};
    int32_t pictureRow = -1;

private:
    void buildPortraits();
    void computeComplete();
    void showPicture();
    void closePicture();
    void moved();
};

const VoiceListEntry& voiceListEntry(int row, int column);
void voiceListShowNumber();

}  // namespace zimbrel::game::ui
