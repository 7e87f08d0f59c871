/*
 * Collects mouse input between ticks and turns it into pad bits for the menus. menuPointerInput
 * stores the position and adds up clicks and wheel travel, while pages register their regions.
 * menuPointerNextEvent then tests the pointer against those regions, sets the hover state, queues
 * events, wipes the per-tick data and hands out at most one event, so regions must be added before
 * it runs. The queue, the hand-out flag and a fraction of a wheel notch outlive the tick.
 */
#include "game/ui2d/menu_pointer.h"

#include <algorithm>
#include <cmath>

#include "game/ui2d/display_layout.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/ui_status.h"
#include "pad_state.h"
#include "raylib.h"

namespace zimbrel::game::ui {

namespace {

constexpr float kScreenWidth = 512.0f;
constexpr float kScreenHeight = 448.0f;
constexpr float kMenuTextCentre = 9.0f;  // the centre of 18-high menu text below its pen

void queueEvent(MenuPointer& p, uint32_t padBits, const void* owner, int32_t index) {
    if (p.queueCount >= MenuPointer::kMaxQueued) return;
    p.queue[static_cast<size_t>(p.queueCount)] = MenuPadEvent{padBits, owner, index};
    p.queueCount += 1;
}

int queuedWheelSteps(const MenuPointer& p) {
    int n = 0;
    for (int i = 0; i < p.queueCount; ++i) {
        const MenuPadEvent& e = p.queue[static_cast<size_t>(i)];
        if (e.owner == nullptr && e.index == MenuPointer::kWheelIndex) n += 1;
    }
    return n;
}

// The region under the pointer on the live layer, the last added first; null when none.
const MenuRegion* hitTest(const MenuPointer& p) {
    if (!p.inside) return nullptr;
    for (int i = p.regionCount - 1; i >= 0; --i) {
        const MenuRegion& r = p.regions[static_cast<size_t>(i)];
        // Left and top edges count as inside, right and bottom ones do not, so two regions that
        // share an edge are never both hit there. Regions below topLayer are passed over even when
        // nothing on the top layer lies under the pointer.
        if (r.layer == p.topLayer && r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1) return &r;
    }
    return nullptr;
}

void queueWheelSteps(MenuPointer& p) {
    // Travel is thrown away when the page scrolls by the wheel itself, unless the wheel is set to
    // move sideways. Otherwise whole notches are used up and the fraction waits: 1.75 gives one
    // step and leaves 0.75.
    const float v = (p.wheelTaken && !p.wheelToSides) ? 0.0f : p.wheelAccum;
    const float steps = std::trunc(v);
    p.wheelAccum = v - steps;
    const bool forward = steps > 0;
    const uint32_t bits = p.wheelToSides ? (forward ? kPadRight : kPadLeft) : (forward ? kPadUp : kPadDown);
    // The queue takes a few notches; a huge turn is no more and must not overflow the count.
    const int count = static_cast<int>(std::min(float{MenuPointer::kMaxQueuedWheel}, std::fabs(steps)));
    for (int i = 0; i < count; ++i) {
        // The limit includes steps still waiting from earlier ticks: with one left in the queue,
        // at most one more goes in.
        if (queuedWheelSteps(p) >= MenuPointer::kMaxQueuedWheel) break;
        queueEvent(p, bits, nullptr, MenuPointer::kWheelIndex);
    }
}

// Runs after the hit test and queueWheelSteps have read these fields, and before handOut, which
// sets lastEventWasWheel anew. wheelAccum and the queue are left alone because they carry over.
void clearTick(MenuPointer& p) {
    p.movedLatch = 0;
    p.backCount = 0;
    p.clickCount = 0;
    p.regionCount = 0;
    p.topLayer = -1;
    p.wheelToSides = 0;
    p.wheelTaken = 0;
    p.lastEventWasWheel = 0;
}

// Clicks gathered for the next hit test: more than the queue takes are dropped there anyway.
uint8_t addClicks(uint8_t count, int32_t clicks) {
    // Clamping before the sum keeps a huge count from overflowing and a negative one from taking
    // clicks away: 6 held plus 5 new gives 8.
    const int32_t added = std::clamp(clicks, 0, MenuPointer::kMaxQueued);
    return static_cast<uint8_t>(std::min(count + added, MenuPointer::kMaxQueued));
}

uint32_t handOut(MenuPointer& p) {
    // The tick after an event gives no bits, so two queued events come out as first, 0, second, 0.
    // Without the gap two equal presses would look like one held button.
    if (p.handedOutLastTick) {
        p.handedOutLastTick = 0;
        return 0;
    }
    if (p.queueCount == 0) return 0;
    const MenuPadEvent e = p.queue[0];
    for (int i = 1; i < p.queueCount; ++i) p.queue[static_cast<size_t>(i - 1)] = p.queue[static_cast<size_t>(i)];
    p.queueCount -= 1;
    p.lastEventWasWheel = e.index == MenuPointer::kWheelIndex ? 1 : 0;
    p.handedOutLastTick = 1;
    if (e.owner != nullptr) {
        // The owner's hover step puts its cursor on the clicked entry before its input sees the bits.
        p.hoveredPage = e.owner;
        p.hoverIndex = e.index;
        p.hoverValid = 1;
    }
    return e.padBits;
}

}  // namespace

bool menuPointerFromWindow(float windowX, float windowY, int windowWidth, int windowHeight, float* outX, float* outY) {
    DisplayRect r = displayLayout(windowWidth, windowHeight).picture;
    if (r.w <= 0 || r.h <= 0) return false;
    // The half pixels map pixel centres to pixel centres. In a picture 1024 wide starting at 0,
    // window x 0 becomes 0.5 * 512 / 1024 - 0.5 = -0.25, which is why the inside test starts at
    // -0.5.
    float x = (windowX + 0.5f - static_cast<float>(r.x)) * kScreenWidth / static_cast<float>(r.w) - 0.5f;
    float y = (windowY + 0.5f - static_cast<float>(r.y)) * kScreenHeight / static_cast<float>(r.h) - 0.5f;
    *outX = x;
    *outY = y;
    return x >= -0.5f && x < 511.5f && y >= -0.5f && y < 447.5f;
}

void menuPointerInput(bool inside, float x, float y, bool moved, int32_t clicks, int32_t backs, float wheel) {
    MenuPointer& p = menuPointer();
    if (clicks > 0) p.clickForMovie = 1;
    if (moved && p.active) p.movedLatch = 1;  // the first feed is where the pointer is, not a move
    p.x = x;
    p.y = y;
    p.active = 1;
    p.inside = inside ? 1 : 0;
    // Clicks add up while the position is overwritten, so the next tick tests them against the
    // latest position, not against where each one happened.
    p.clickCount = addClicks(p.clickCount, clicks);
    p.backCount = addClicks(p.backCount, backs);
    p.wheelAccum += wheel;
}

void menuPointerEnable(bool enabled) {
    MenuPointer& p = menuPointer();
    const uint8_t flag = enabled ? 1 : 0;
    // Repeating the current state returns here, so doing it does not wipe pending clicks or
    // events.
    if (flag == p.enabled) return;
    p.enabled = flag;
    p.movedLatch = 0;
    p.backCount = 0;
    p.clickCount = 0;
    p.wheelAccum = 0;
    p.queueCount = 0;
    p.handedOutLastTick = 0;
}

bool menuPointerIsEnabled() { return menuPointer().enabled != 0; }

void menuPointerAddRegion(const void* owner, int32_t index, float x, float y, float width, float height,
                          uint32_t padBits, int32_t layer) {
    MenuPointer& p = menuPointer();
    if (layer > p.topLayer) p.topLayer = layer;
    if (p.regionCount >= MenuPointer::kMaxRegions) return;
    p.regions[static_cast<size_t>(p.regionCount)] =
        MenuRegion{owner, index, x, y, x + width, y + height, padBits, layer};
    p.regionCount += 1;
}

void menuPointerAddRowRegion(const void* owner, int32_t index, float left, float right, float rowY, float rowHeight,
                             uint32_t padBits, int32_t layer) {
    const float top = rowY + kMenuTextCentre - rowHeight / 2.0f;
    menuPointerAddRegion(owner, index, left, top, right - left, rowHeight, padBits, layer);
}

void menuPointerClaimLayer(int32_t layer) {
    MenuPointer& p = menuPointer();
    if (layer > p.topLayer) p.topLayer = layer;
}

int32_t menuPointerHoverIndex(const void* owner) {
    const MenuPointer& p = menuPointer();
    if (owner == nullptr || !p.hoverValid || p.hoveredPage != owner) return -1;
    return p.hoverIndex;
}

bool menuPointerPosition(float* outX, float* outY) {
    const MenuPointer& p = menuPointer();
    if (!p.active || !p.inside) return false;
    *outX = p.x;
    *outY = p.y;
    return true;
}

void menuPointerWheelAdjusts() { menuPointer().wheelToSides = 1; }
void menuPointerWheelTaken() { menuPointer().wheelTaken = 1; }
bool menuPointerEventIsWheel() { return menuPointer().lastEventWasWheel != 0; }

void menuPointerClearClick() { menuPointer().clickForMovie = 0; }

bool menuPointerTakeClick() {
    MenuPointer& p = menuPointer();
    const bool click = p.clickForMovie != 0;
    p.clickForMovie = 0;
    return click;
}

bool menuWantsPointer() { return uiMenuPageOpen() || SystemMessage::instance().isOpen || uiItemMenuOpen(); }

uint32_t menuPointerNextEvent() {
    MenuPointer& p = menuPointer();
    if (!p.enabled) {
        // Regions may still be added while the pointer is off; without this reset they would pile
        // up and be stale once it is switched on again.
        p.regionCount = 0;
        p.topLayer = -1;
        p.wheelToSides = 0;
        p.wheelTaken = 0;
        p.hoveredPage = nullptr;
        p.hoverIndex = -1;
        p.hoverValid = 0;
        return 0;
    }
    const MenuRegion* hit = p.regionCount > 0 ? hitTest(p) : nullptr;
    p.hoveredPage = hit ? hit->owner : nullptr;
    p.hoverIndex = hit ? hit->index : -1;
    p.hoverValid = p.movedLatch;  // a resting pointer does not move the page's cursor
    // Clicks that hit no region are dropped, since clearTick zeroes the count below; right clicks
    // need no region.
    for (int i = 0; i < p.clickCount && hit; ++i) queueEvent(p, hit->padBits, hit->owner, hit->index);
    for (int i = 0; i < p.backCount; ++i) queueEvent(p, kPadCircle, nullptr, MenuPointer::kRightButtonIndex);
    queueWheelSteps(p);
    clearTick(p);
    // Comes last because an event with an owner overrides the hover state set above, even if the
    // pointer has since moved on.
    return handOut(p);
}

uint32_t menuPadHook() {
    uint32_t bits = 0;
    // Pressed as well as down: a tap that came and went between two polls counts too.
    if (IsKeyDown(KEY_ESCAPE) || IsKeyPressed(KEY_ESCAPE)) bits |= menuWantsPointer() ? kPadCircle : kPadStart;
    // menuPointerNextEvent advances the queue and clears the gathered input, so this hook must run
    // just once per tick.
    return bits | menuPointerNextEvent();
}

}  // namespace zimbrel::game::ui
