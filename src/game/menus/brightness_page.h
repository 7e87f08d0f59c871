// The brightness page: a slider for the brightness step 0..10 of the game
// configuration. The change shows at once (the menu frame rebuilds the
// overlay when the step changes); back restores the whole configuration as
// it was on entry. Both lead to the game configuration page.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"
#include "game/ui2d/menu_draw.h"

namespace zimbrel::game::ui {

class BrightnessPage : public MenuPage {
public:
    static constexpr int kTrackPieces = kMenuSliderPieces;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "BRIGHTNESS"; }
    void pointerRegions() override;

    std::array<SpriteNode*, kTrackPieces> track{};
    int32_t pulseAngle = 0;
    int32_t fadeAlpha = 0;
    SpriteNode* knob = nullptr;
    int32_t goOn = 0;
};

}  // namespace zimbrel::game::ui
