// The key assignment page: which pad button performs each of the game's
// eight actions. A row's popup offers the buttons of its kind (face buttons,
// shoulder buttons, or the two shoulder pairs); choosing one swaps the
// buttons of the two actions in the button map, so every button stays used
// once. Leaving writes the map into the game configuration.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class KeyAssignPage : public MenuPage {
public:
    static constexpr int kRows = 8;
    static constexpr int kResetRow = 7;
    static constexpr int kPairRow = 6;
    static constexpr int kFramePiecesA = 45;
    static constexpr int kFramePiecesB = 43;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "KEY ASSIGN"; }
    void pointerHover() override;
    void pointerRegions() override;

    int32_t facePopup = 0;
    int32_t pairPopup = 0;
    int32_t shoulderPopup = 0;
    int32_t goOn = 0;
    uint8_t keyRow = 0;
    uint8_t popupChoice = 0;
    std::array<SpriteNode*, kRows> rowIcons{};  // slot 7 holds row 6's second icon
    std::array<SpriteNode*, 4> popupIcons{};
    SpriteNode* popupCursor = nullptr;
    std::array<SpriteNode*, 2> bottom{};
    bool miniMapWasShown = false;
    int32_t fadeAlpha = 0;
    // The popup frames, each built once until freed.
    bool frameABuilt = false;
    bool frameBBuilt = false;
    std::array<SpriteNode*, kFramePiecesA + 2> frameA{};
    std::array<SpriteNode*, kFramePiecesB + 2> frameB{};

private:
    bool takesInput() const;
    bool popupOpen() const { return facePopup || pairPopup || shoulderPopup; }
    int popupChoices() const { return pairPopup ? 2 : 4; }
    void buildRowIcons();
    void freeRowIcons();
    void openPopup();
    void choose();
    void closePopup();
    void freePopupSprites();
    void buildFrameA(float offset);
    void buildFrameB();
    void freeFrames();
    void movePopupCursor(int choice);
    void moveRow(int row);
};

}  // namespace zimbrel::game::ui
