// The "KEY BINDINGS" page: for each of the 25 pad inputs of controls.ini the
// keyboard keys and the mouse button bound to it. Cross waits for a key or a
// mouse button to bind (Esc cancels, Del clears the input), the last row puts
// back the default keyboard and mouse bindings. Every change is installed at
// once and written to controls.ini. Back always returns to the PC settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/menus/pc_page_base.h"

namespace zimbrel::game::ui {

class PcBindingsPage : public PcPageBase {
public:
    static constexpr int kRows = 26;
    static constexpr int kEndRow = 25;
    static constexpr int32_t kFirstKey = 32;
    static constexpr int32_t kLastKey = 348;
    static constexpr int32_t kMouseButtons = 7;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "KEY BINDINGS"; }
    void pointerHover() override;
    void pointerRegions() override;

    bool waitingForKey() const { return pendingClick == 1; }

    bool releaseWait = false;
    std::array<bool, kLastKey - kFirstKey + 1> previousKeys{};
    std::array<bool, kMouseButtons> previousMouse{};
    std::array<SpriteNode*, kVisibleRows> icons{};

private:
    void drawRows();
    void freeIcons();
    void showHelp();
    void moveCursor(int step);
    void readAnswer();
    void restoreDefaults();
    void captureBinding();
    void rememberHeldInputs();
    bool anyInputDown() const;
};

// The pad input (controls.ini order) shown on each of the 25 binding rows.
int pcBindingsRowInput(int row);
// The row's label: the game action of a pad button, else a fixed text.
std::string pcBindingsRowLabel(int row);
// A key's controls.ini name as the page shows it ("L-SHIFT", "PAGE DOWN").
std::string pcKeyLabel(int32_t keyCode);
// The keys and the first mouse button of one input, "---" when none.
std::string pcBindingText(const PcBinding& binding);

}  // namespace zimbrel::game::ui
