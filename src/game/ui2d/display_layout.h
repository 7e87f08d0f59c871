// Where the 512 x 448 virtual screen of the 2D layer lies in a window of any
// shape. The host installs the layout function that widens the viewport on
// wide windows; until then the default centres a plain 4:3 picture.
#pragma once

namespace zimbrel::game {

struct DisplayRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const DisplayRect&) const = default;
};

struct DisplayLayout {
    DisplayRect viewport;   // window pixels onto which the whole 2D layer is drawn
    DisplayRect picture;    // the 4:3 rectangle of the virtual screen
    float sideMargin = 0;   // virtual units the viewport reaches past each side of the picture
    float hudMargin = 0;    // virtual units edge-anchored HUD sprites move outwards
};

using DisplayLayoutFn = DisplayLayout (*)(int windowWidth, int windowHeight);

// The largest centred 4:3 rectangle in a window (integer arithmetic).
DisplayRect displayFit4x3(int width, int height);
// Viewport and picture both the centred 4:3 rectangle, no margins.
DisplayLayout displayLayoutDefault(int width, int height);
// Installs the layout function; null restores the default.
void setDisplayLayoutFn(DisplayLayoutFn fn);
DisplayLayout displayLayout(int windowWidth, int windowHeight);

// The slot setDisplayLayoutFn fills.
DisplayLayoutFn& displayLayoutSlot();

}  // namespace zimbrel::game
