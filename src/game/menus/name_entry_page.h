// The name entry page: the player picks up to five full-width characters
// from a grid of 7 x 15 cells, then answers two questions (which extras to
// play with, and whether the name is right) before a new game starts. The
// hosting scene watches the name buffer's leave word and the host's open
// flag; the page never chains to another page.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class NameEntryPage : public MenuPage {
public:
    static constexpr int kColumns = 15;
    static constexpr int kRows = 7;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kEndCell = 104;
    static constexpr int kNameSlots = 5;
    static constexpr int32_t kGridTyping = 2;
    static constexpr int32_t kGridAsking = 4;

    enum DialogState : uint8_t { kTyping = 0, kFirstQuestion = 1, kFinalQuestion = 2, kFinished = 3 };

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return false; }
    std::unique_ptr<MenuPage> makeNext() override { return nullptr; }
    const char* title() const override { return "NAME ENTRY"; }
    void pointerHover() override;
    void pointerRegions() override;

    int32_t goOn = 0;  // never set: the page does not chain
    uint8_t dialogState = kTyping;
    int32_t gridMode = 0;
    int32_t savedGridMode = 0;
    SpriteNode* gridCursor = nullptr;
    uint8_t cellCursor = 0;
    uint8_t gridTable = 0;
    std::array<SpriteNode*, kNameSlots> underlines{};
    std::array<SpriteNode*, 4> controls{};  // only the END button is drawn
    int32_t pulseAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t finished = 0;

private:
    bool takesInput() const;
    void moveCursor(int cell);
    void confirmCell();
    void writeAndAdvance(uint16_t code, bool write);
    void backOneSlot();
    void askFirstQuestion();
    void askFinalQuestion();
    void questionSteps();
    void draw();
};

// The Shift-JIS code of grid cell n (0..104), 0 beyond the grid.
uint16_t nameEntryCell(int n);
// A grid-switch or END cell: never printed.
bool nameEntryIsControl(uint16_t code);

}  // namespace zimbrel::game::ui
