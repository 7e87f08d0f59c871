// Where the game window goes on its monitor at start: 85 % of the monitor's
// height (at most 1080 pixels) at the window_aspect setting, narrowed to 90 %
// of the monitor's width when needed, and centred.
#pragma once

namespace zimbrel {

struct WindowPlacement {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// monitorX and monitorY: the monitor's position, truncated to integers.
WindowPlacement windowPlacementOnMonitor(int monitorWidth, int monitorHeight, int monitorX, int monitorY,
                                         float windowAspect, float maxAspect);

}  // namespace zimbrel
