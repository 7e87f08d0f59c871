// Where the pieces of the help window lie in each of its six shapes: 61 edge
// pieces of texture 46 and the body, one placement per shape. A placement of
// zero width or height leaves the piece invisible.
#pragma once

#include <array>

namespace zimbrel::game::ui {

inline constexpr int kPanelLayouts = 6;

struct PanelRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    constexpr bool visible() const { return w > 0 && h > 0; }
};

struct PanelPiece {
    float u0 = 0;
    float v0 = 0;
    float u1 = 0;
    float v1 = 0;
    std::array<PanelRect, kPanelLayouts> at{};
};

const std::array<PanelPiece, 61>& menuPanelPieces();
// The body of each shape (texture 37 stretched).
const std::array<PanelRect, kPanelLayouts>& menuPanelBodies();

}  // namespace zimbrel::game::ui
