// The "PC SETTINGS" page: the presentation settings of zimbrel_port.ini and
// the mouse and aim settings of controls.ini, changed live from the menus and
// saved when a row is confirmed; it leads to the key bindings page. A row is
// taken for editing with Cross: left and right change it live, Cross keeps and
// saves it, Circle puts back what it was.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/pc_page_base.h"

namespace zimbrel::game::ui {

enum class PcRowKind : int { Section = 0, Choice, Spinner, Slider, Link, End };

struct PcSettingsRow {
    PcRowKind kind;
    const char* label;
    const char* help;
    int valueCount;
    std::array<const char*, 6> values;
};

class PcSettingsPage : public PcPageBase {
public:
    static constexpr int kRows = 16;
    static constexpr int kMaxValues = 5;
    static constexpr int kFpsRow = 2;
    static constexpr int kVoiceRow = 6;
    static constexpr int kSpeedRow = 9;
    static constexpr int kLinkRow = 14;
    static constexpr int kEndRow = 15;
    static constexpr int kBarPieces = 9;

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "PC SETTINGS"; }
    void pointerHover() override;
    void pointerRegions() override;

    // The row's current value index.
    int currentValue(int row) const;

    std::array<SpriteNode*, kBarPieces> bar{};
    SpriteNode* knob = nullptr;
    SpriteNode* linkMarker = nullptr;
    SpriteNode* spinLeft = nullptr;
    SpriteNode* spinRight = nullptr;
    std::array<SpriteNode*, 2> underlines{};
    std::array<std::array<float, kMaxValues>, kRows> valueX{};
    std::array<std::array<float, kMaxValues>, kRows> valueWidth{};
    float spinRightX = 360;
    PcPortValues portSnapshot;
    PcControlValues controlsSnapshot;
    int32_t aimSnapshot = 1;
    bool cameraAttackSnapshot = true;

private:
    void hideSprites();
    void drawRows();
    void drawRow(int row, float y);
    void drawChoice(int row, float y);
    void drawSpinner(int row, float y);
    void drawSlider(int row, float y);
    void readAnswer();
    void resetToDefaults();
    void moveCursor(int step);
    void showRowHelp();
    // Applies a value live; false when the voices row refused it (message and sound given).
    bool applyValue(int row, int value);
    void saveRow(int row);
    void restoreSnapshot();
    void clickValue(int32_t code);
    void stepValue(int direction);
};

const std::array<PcSettingsRow, PcSettingsPage::kRows>& pcSettingsRows();
// The index of the entry nearest to x (the lower index wins a tie); 0 below two entries.
int pcNearestIndex(const float* table, int count, float x);
std::unique_ptr<MenuPage> pcSettingsPageNew(bool returnToGameConfig);

}  // namespace zimbrel::game::ui
