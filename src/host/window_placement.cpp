/*
 * Sizes the window from the monitor's height first and shrinks it only if the width is too large,
 * keeping the aspect ratio up to rounding.
 */
#include "host/window_placement.h"

#include <algorithm>

namespace zimbrel {

WindowPlacement windowPlacementOnMonitor(int monitorWidth, int monitorHeight, int monitorX, int monitorY,
                                         float windowAspect, float maxAspect) {
    const float narrowest = 4.0f / 3.0f;
    // The inner max keeps the upper bound from dropping below 4:3, as std::clamp is undefined with
    // reversed bounds.
    float aspect = std::clamp(windowAspect, narrowest, std::max(narrowest, maxAspect));
    WindowPlacement placement;
    placement.height = std::min(monitorHeight * 85 / 100, 1080);
    placement.width = static_cast<int>(static_cast<float>(placement.height) * aspect + 0.5);
    // On 1280x1024 at 16:9, height 870 gives width 1547, over the limit of 1152, so the window
    // becomes 1152x648.
    if (placement.width > monitorWidth * 9 / 10) {
        placement.width = monitorWidth * 9 / 10;
        placement.height = static_cast<int>(static_cast<float>(placement.width) / aspect + 0.5);
    }
    placement.x = (monitorWidth - placement.width) / 2 + monitorX;
    placement.y = (monitorHeight - placement.height) / 2 + monitorY;
    return placement;
}

}  // namespace zimbrel
