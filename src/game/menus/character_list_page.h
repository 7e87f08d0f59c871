// The "CHARACTER LIST" page: 50 characters paged one at a time. An unlocked
// character shows a large picture (one of up to four unlocked pictures), its
// name and either its description or the list of its recorded talks, which
// play over the menu through the talk system.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

struct CharacterListRow {
    std::array<int32_t, 4> textures;  // -1 none
    std::array<int32_t, 4> flags;     // -1 always shown
    int32_t talkCount;
    int32_t firstTalk;
};

class CharacterListPage : public MenuPage {
public:
    static constexpr int32_t kCharacters = 50;
    static constexpr int kTalkRows = 8;
    static constexpr int kRowSprites = 8;
    static constexpr int kFramePieces = 22;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "CHARACTER LIST"; }
    void pointerHover() override;
    void pointerRegions() override;

    // Steps to the next selectable character (-1, +1) or settles on the shown one (0).
    void change(int step);
    void showPicture();
    void unloadPicture();

    int32_t goOn = 0;
    int32_t blinkAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t listAlpha = 0;
    int32_t pictureIndex = 0;
    int32_t talkRow = 0;
    int32_t talkTop = 0;
    int32_t talkCount = 0;
    SpriteNode* cursorBar = nullptr;
    std::array<SpriteNode*, kFramePieces> framePieces{};
    SpriteNode* namePlate = nullptr;
    SpriteNode* leftArrow = nullptr;
    SpriteNode* rightArrow = nullptr;
    std::array<std::array<SpriteNode*, kRowSprites>, kTalkRows> talkRows{};
    SpriteNode* upArrow = nullptr;
    SpriteNode* downArrow = nullptr;
    std::array<SpriteNode*, 3> picture{};

private:
    void drawTalkRows();
    int32_t talkNumber(int32_t k) const;
    bool pictureShown(int index) const;
};

const std::array<CharacterListRow, CharacterListPage::kCharacters>& characterListTable();
// The game flag and talk number of talk k of a character.
int32_t characterTalkNumber(int32_t character, int32_t k);

}  // namespace zimbrel::game::ui
