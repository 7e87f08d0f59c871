// The game configuration page: the cursor option, the sound output, the
// three volume sliders, the pad option and the extra switches, and the ways
// to the key assignment, the brightness, a reset to the defaults and the PC
// settings. Changes apply at once; cancelling an edit puts back the
// configuration as it was when the edit began.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"
#include "game/ui2d/menu_draw.h"

namespace zimbrel::game::ui {

class GameConfigPage : public MenuPage {
public:
    static constexpr int kRows = 11;
    static constexpr int kSliders = 3;
    static constexpr int kTrackPieces = kMenuSliderPieces;
    static constexpr int kMarkers = 4;
    static constexpr uint8_t kBrowsing = 255;
    enum Row : uint8_t {
        kRowCursor = 0,
        kRowOutput = 1,
        kRowMusic = 2,
        kRowEffects = 3,
        kRowVoice = 4,
        kRowPadOption = 5,
        kRowKeys = 6,
        kRowBrightness = 7,
        kRowSwitches = 8,
        kRowReset = 9,
        kRowPcSettings = 10,
    };

    GameConfigPage();

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "GAME CONFIG"; }
    void pointerHover() override;
    void pointerRegions() override;

    int32_t goOn = 0;
    uint8_t editRow = kBrowsing;
    std::array<std::array<SpriteNode*, kTrackPieces>, kSliders> sliderTrack{};
    std::array<SpriteNode*, kSliders> sliderKnob{};
    std::array<SpriteNode*, kMarkers> rowArrow{};
    int32_t subCursor = 0;
    bool miniMapWasShown = false;
    int32_t pulseAngle = 0;
    int32_t fadeAlpha = 0;

private:
    void moveCursor(int row);
    void confirm();
    void cancel();
    void changeValue(int direction);
    void answerReset();
    void drawRows(int32_t pulse);
    void drawSliders(int32_t pulse);
    void drawSwitchesDialog(int32_t pulse);
};

// The label and help text of a configuration row.
const char* gameConfigRowLabel(int row);
const char* gameConfigRowHelp(int row);

}  // namespace zimbrel::game::ui
