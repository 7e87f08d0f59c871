// The menu mouse layer. The menus are driven by pad bits only; the mouse drives
// them without changing that: every tick the open page (and the system message
// window and the front-end scenes) publishes click regions of the 512 x 448
// screen, each carrying the pad bits a click on it stands for. Once per tick
// the pad hook hit-tests the pointer, queues synthetic pad events for clicks,
// the right button and the wheel, and hands out one event every other tick, so
// the pad record sees a release between two synthetic presses. Pages also learn
// which of their entries the pointer moved onto.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game::ui {

// One click region of this tick. The owner is an identity only (never read
// through): the page or window that added the region.
struct MenuRegion {
    const void* owner = nullptr;
    int32_t index = 0;
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;  // exclusive
    float y1 = 0;  // exclusive
    uint32_t padBits = 0;
    int32_t layer = 0;
};

// One queued synthetic pad event; index -1 is the right button, -2 a wheel step.
struct MenuPadEvent {
    uint32_t padBits = 0;
    const void* owner = nullptr;
    int32_t index = 0;
};

struct MenuPointer {
    static constexpr int kMaxRegions = 256;
    static constexpr int kMaxQueued = 8;
    static constexpr int kMaxQueuedWheel = 2;
    static constexpr int32_t kRightButtonIndex = -1;
    static constexpr int32_t kWheelIndex = -2;

    uint8_t enabled = 1;
    int32_t topLayer = -1;
    int32_t hoverIndex = -1;
    uint8_t inside = 0;
    uint8_t active = 0;
    uint8_t movedLatch = 0;
    // Left and right clicks since the last hit test, each one event (the queue's size at most).
    uint8_t clickCount = 0;
    uint8_t backCount = 0;
    float x = 0;
    float y = 0;
    uint8_t wheelToSides = 0;
    uint8_t wheelTaken = 0;
    uint8_t handedOutLastTick = 0;
    float wheelAccum = 0;
    uint8_t lastEventWasWheel = 0;
    uint8_t hoverValid = 0;
    uint8_t clickForMovie = 0;
    std::array<MenuRegion, kMaxRegions> regions{};
    int32_t regionCount = 0;
    std::array<MenuPadEvent, kMaxQueued> queue{};
    int32_t queueCount = 0;
    const void* hoveredPage = nullptr;
};

MenuPointer& menuPointer();

// Maps a window position through the 4:3 picture onto the 512 x 448 menu
// screen; true when inside it (nothing is written when the picture is empty).
bool menuPointerFromWindow(float windowX, float windowY, int windowWidth, int windowHeight, float* outX, float* outY);
// One presented frame's pointer while the cursor is not captured, with the left
// and right clicks since the last frame; everything between two ticks is gathered,
// and every click queues its own event, in order. The wheel is in notches,
// positive away from the user.
void menuPointerInput(bool inside, float x, float y, bool moved, int32_t clicks, int32_t backs, float wheel);
// Whether menus may use the pointer; a change drops the gathered input and the queue.
void menuPointerEnable(bool enabled);
bool menuPointerIsEnabled();

// A click region for this tick (the 257th of a tick is dropped; its layer still counts).
void menuPointerAddRegion(const void* owner, int32_t index, float x, float y, float width, float height,
                          uint32_t padBits, int32_t layer);
// A region around a row of 18-high menu text whose pen is at rowY: centred 9 below it.
void menuPointerAddRowRegion(const void* owner, int32_t index, float left, float right, float rowY, float rowHeight,
                             uint32_t padBits, int32_t layer);
// A window above the page claims a higher layer, so the regions below go dead.
void menuPointerClaimLayer(int32_t layer);
// The entry of the owner under the pointer in a tick in which the pointer moved
// (or of the event just handed out); -1 when none.
int32_t menuPointerHoverIndex(const void* owner);
// The pointer on the 512 x 448 screen; false before the first feed or outside the picture.
bool menuPointerPosition(float* outX, float* outY);
// For this tick: wheel steps become left/right (a slider) / the page scrolls by the wheel itself.
void menuPointerWheelAdjusts();
void menuPointerWheelTaken();
// The event handed out this tick was a wheel step.
bool menuPointerEventIsWheel();

// Movie skipping: a left click since the movie started.
void menuPointerClearClick();
bool menuPointerTakeClick();

// True while a menu page, the system message window or the item menu is open.
bool menuWantsPointer();
// The hit test and the hand-out of one tick: the synthetic pad bits.
uint32_t menuPointerNextEvent();
// The pad hook: Esc held adds circle over a menu (start elsewhere), plus the pointer's event.
uint32_t menuPadHook();

}  // namespace zimbrel::game::ui
