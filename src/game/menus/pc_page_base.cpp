/*
 * Gives the PC pages their shared shell: frame, title, scroll arrows, help panel, fade and row
 * scrolling. enterBase builds what leaveBase later frees, so the two calls belong in pairs. In
 * between, stepFade advances fadeAlpha, which tints the arrows and holds back takesInput until it
 * is full. topRow is the shared list position: hoverScroll moves it, and addArrowRegions and
 * showArrows derive from it which arrows are active.
 */
#include "game/menus/pc_page_base.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "alchemy/portable_math.h"
#include "game/hud/game_ui.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/texture_bank.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {
constexpr int kArrowSlot = 40;
// These bounds cover the first and last visible rows, not the arrow sprites at x 486: the two
// centres lie nine row steps apart, 88 + 9 * 31 = 367, and the reach of 15.5 is half a step.
constexpr float kHoverLeft = 24;
constexpr float kHoverRight = 476;
constexpr float kHoverUpY = 88;
constexpr float kHoverDownY = 367;
constexpr float kHoverReach = 15.5f;
}  // namespace

PcHostHooks& pcHostHooks() { return pcPageStatics().host; }

PcPageBase::PcPageBase() { edgeAnchoring = 1; }

void PcPageBase::enterBase(const char* title) {
    buildFrame();
    buildTitle(title);
    if (menuSceneIs("Game....")) {
        buildBackground();
        // Remembers whether the map was showing, so that leaveBase brings back only a map this
        // page hid.
        miniMapWasShown = miniMapIsShown();
        if (miniMapWasShown) miniMapHide();
        if (itemMenuIsOpen()) {
            TextBoxes::instance().boxes[1].visible = 0;
            TextBoxes::instance().boxes[2].visible = 0;
        }
    }
    open = 1;
    blinkAngle = 0;
    fadeAlpha = 0;
    goOn = 0;
    TextureBank& bank = TextureBank::instance();
    if (!bank.isLoaded(kArrowSlot)) bank.load(kArrowSlot);
    SpriteList& list = SpriteList::instance();
    upArrow = list.alloc(486, 81, 1, 12, 13, 13, 17, 25, 30, kArrowSlot, 1);
    downArrow = list.alloc(486, 361, 1, 13, 13, 0, 17, 13, 30, kArrowSlot, 1);
    buildPanel(static_cast<int>(PanelLayout::OneLine));
}

void PcPageBase::leaveBase() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    menuFreeSprite(upArrow);
    menuFreeSprite(downArrow);
    if (menuSceneIs("Game....") && miniMapWasShown) miniMapShow();
}

// The sine keeps blinkAlpha between 32 and 96, with 64 at angle 0. The angle runs 348, 360, -360:
// the last two have the same sine, so the wrap causes no jump.
void PcPageBase::stepFade() {
    blinkAngle += 12;
    if (blinkAngle > 360) blinkAngle = -360;
    const double radians = static_cast<double>(blinkAngle) * std::numbers::pi / 180.0;
    blinkAlpha = static_cast<int32_t>((alchemy::portableSin(radians) + 1.0) * 32.0) + 32;
    menuFadeIn(fadeAlpha);
}

int PcPageBase::hoverScroll(int rowCount) {
    float x = 0;
    float y = 0;
    int direction = 0;
    if (menuPointerIsEnabled() && menuPointerPosition(&x, &y) && x >= kHoverLeft && x < kHoverRight) {
        if (std::fabs(y - kHoverDownY) <= kHoverReach && topRow + kVisibleRows < rowCount) {
            direction = 1;
        } else if (std::fabs(y - kHoverUpY) <= kHoverReach && topRow > 0) {
            direction = -1;
        }
    }
    if (direction == 0) {
        hoverScrollDir = 0;
        hoverScrollFrames = 0;
        return -1;
    }
    if (direction != hoverScrollDir) {
        hoverScrollDir = direction;
        hoverScrollFrames = 0;
        return -1;
    }
    // Counts calls, not time: the first scroll comes on the 20th call after the direction was set,
    // and restarting from 12 makes the later ones follow every 8 calls.
    hoverScrollFrames += 1;
    if (hoverScrollFrames < kHoverWait) return -1;
    hoverScrollFrames = kHoverRepeat;
    topRow = std::min(std::max(topRow + direction, 0), std::max(rowCount - kVisibleRows, 0));
    return direction < 0 ? topRow : topRow + kVisibleRows - 1;
}

void PcPageBase::addArrowRegions(int rowCount) {
    if (topRow > 0) menuPointerAddRegion(this, kArrowRegionUp, 480, 75, 24, 24, kPadUp, 0);
    if (topRow + kVisibleRows < rowCount) menuPointerAddRegion(this, kArrowRegionDown, 480, 355, 24, 24, kPadDown, 0);
}

void PcPageBase::showArrows(int rowCount) {
    const uint32_t shown = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    if (upArrow) upArrow->colour = topRow > 0 ? shown : 0;
    if (downArrow) downArrow->colour = topRow + kVisibleRows < rowCount ? shown : 0;
}

bool PcPageBase::takesInput() const { return open && !menuFadeRuns() && fadeAlpha == kMenuFadeFull; }

bool pcMessageOpen() { return SystemMessage::instance().isOpen != 0; }

}  // namespace zimbrel::game::ui
