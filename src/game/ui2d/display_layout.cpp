/*
 * Fits a 4:3 picture into the window and sends layout requests through a replaceable function.
 */
#include "game/ui2d/display_layout.h"

namespace zimbrel::game {

DisplayRect displayFit4x3(int width, int height) {
    int w = width;
    // At 1920 x 1080 the full width would need 1440 rows, so the height decides: 1440 x 1080 at x
    // 240.
    int h = width * 3 / 4;
    if (height < h) {
        h = height;
        w = height * 4 / 3;
    }
    return DisplayRect{(width - w) / 2, (height - h) / 2, w, h};
}

DisplayLayout displayLayoutDefault(int width, int height) {
    DisplayLayout layout;
    layout.picture = displayFit4x3(width, height);
    layout.viewport = layout.picture;
    return layout;
}

void setDisplayLayoutFn(DisplayLayoutFn fn) { displayLayoutSlot() = fn ? fn : &displayLayoutDefault; }

DisplayLayout displayLayout(int windowWidth, int windowHeight) {
    return displayLayoutSlot()(windowWidth, windowHeight);
}

}  // namespace zimbrel::game
