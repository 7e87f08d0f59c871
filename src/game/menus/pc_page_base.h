// The common base of the two PC pages (PC settings and key bindings): the menu
// frame and title, the picture background and a hidden mini-map in the game
// scene, the fade-in and the blinking alpha, a list of at most ten visible rows
// with scroll arrows, scrolling by resting the pointer on an arrow, and the help
// box at the bottom.
#pragma once

#include <cstdint>

#include "game/menus/menu_page.h"
#include "game/menus/pc_host_hooks.h"

namespace zimbrel::game::ui {

// What the PC pages keep across openings while the program runs, and the
// slots through which they reach the program's settings.
struct PcPageStatics {
    int8_t settingsCursor = 1;
    bool settingsReturnToGameConfig = false;
    uint8_t bindingsCursor = 0;
    PcHostHooks host;
};

PcPageStatics& pcPageStatics();

class PcPageBase : public MenuPage {
public:
    static constexpr int kVisibleRows = 10;
    static constexpr float kRowTop = 79;
    static constexpr float kRowStep = 31;
    static constexpr int32_t kArrowRegionUp = 900;
    static constexpr int32_t kArrowRegionDown = 901;
    static constexpr int32_t kHoverWait = 20;
    static constexpr int32_t kHoverRepeat = 12;

    PcPageBase();

    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override { return nullptr; }

    // The shared steps of entering and leaving.
    void enterBase(const char* title);
    void leaveBase();
    // The fade-in and the blink, once per drawn frame.
    void stepFade();
    // Scrolls while the pointer rests on an arrow: the row the cursor should
    // move to (the new top row going up, the new bottom row going down), or -1.
    int hoverScroll(int rowCount);
    // The click regions of the two arrows.
    void addArrowRegions(int rowCount);
    // Shows or hides the arrows by the list's position.
    void showArrows(int rowCount);
    static float rowY(int visibleIndex) { return kRowTop + kRowStep * static_cast<float>(visibleIndex); }
    // The page's input and pointer step runs only now.
    bool takesInput() const;

    int32_t goOn = 0;
    bool miniMapWasShown = false;
    int32_t blinkAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t blinkAlpha = 64;
    int32_t topRow = 0;
    int32_t hoverScrollDir = 0;
    int32_t hoverScrollFrames = 0;
    SpriteNode* upArrow = nullptr;
    SpriteNode* downArrow = nullptr;
    int8_t editRow = -1;
    // The settings page's pending value click; the key-bindings page's waiting-for-key flag.
    int32_t pendingClick = -1;
};

// The help box: text box 0 at the bottom, 448 x 40, revealing 4 characters per frame.
inline void pcShowHelp(const char* text) { menuShowHelp(text); }
// A system message (a question of the page) is open.
bool pcMessageOpen();

}  // namespace zimbrel::game::ui
