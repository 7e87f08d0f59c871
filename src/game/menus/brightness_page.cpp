/*
 * Edits the brightness step of the live configuration directly, so no pending value exists: enter
 * takes a backup, Circle restores it and Cross just leaves. handleInput changes the step and
 * update places the knob from it. Both exits set goOn, which makes hasNext true and lets makeNext
 * supply the following page.
 */
#include "game/menus/brightness_page.h"

#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr int kTrackSlot = 46;
constexpr int kKnobSlot = 48;
constexpr float kTrackY = 362;
constexpr float kKnobFirstCentre = 193;
constexpr float kKnobStep = 16;
constexpr int32_t kBrightnessHelpText = 100;
constexpr uint8_t kMaxStep = 10;

// The game configuration's slider track, moved left as far as its knob (287 to 193), so the knob
// still runs from 8 past the track's left end to 8 short of its right end.
constexpr float kTrackShift = -94;

}  // namespace

void BrightnessPage::enter() {
    buildFrame();
    open = 1;
    SpriteList& list = SpriteList::instance();
    for (size_t i = 0; i < kMenuSliderTrack.size(); ++i) {
        const MenuSliderPiece& p = kMenuSliderTrack[i];
        track[i] = list.alloc(p.x + kTrackShift, kTrackY, 1, p.w, 9, p.u0, 70, p.u1, 79, kTrackSlot, 1);
    }
    knob = list.alloc(169, 359, 2, 6, 15, 115, 0, 121, 15, kKnobSlot, 1);
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    if (itemMenuIsOpen()) {
        TextBoxes::instance().boxes[1].visible = 0;
        TextBoxes::instance().boxes[2].visible = 0;
    }
    // The backup has to be taken before handleInput can alter the step, or Circle would bring back
    // an edited value.
    GameConfig::saveBackup();
}

void BrightnessPage::leave() {
    freePanel();
    TextBoxes::instance().clear(0);
    freeFrame();
    open = 0;
    for (SpriteNode*& s : track) menuFreeSprite(s);
    menuFreeSprite(knob);
}

std::unique_ptr<MenuPage> BrightnessPage::makeNext() { return menuPageForType(kPageGameConfig); }

void BrightnessPage::update() {
    if (!open) return;
    pulseAngle += 8;
    // Wraps from 360 to -360, so the angle stays within -360 to 359 and keeps its phase.
    if (pulseAngle >= 360) pulseAngle -= 720;
    menuFadeIn(fadeAlpha);
    if (!TextBoxes::instance().isActive(0) && fadeAlpha == kMenuFadeFull) menuShowHelp(stringsGet(kBrightnessHelpText));
    const uint32_t colour = menuWithAlpha(kMenuSpriteWhite, fadeAlpha);
    for (SpriteNode* s : track) {
        if (s) s->colour = colour;
    }
    if (knob) {
        // The knob's position follows from the step alone: step 0 centres it at 193, step 5 at 273
        // and step 10 at 353. The x given to alloc in enter is overwritten here.
        knob->cx = kKnobFirstCentre + kKnobStep * static_cast<float>(GameConfig::instance().brightnessStep);
        knob->colour = colour;
    }
}

void BrightnessPage::handleInput() {
    // Input waits for the full fade. Circle is tested before Cross, so pressing both together
    // discards the change.
    if (!open || menuFadeRuns() || fadeAlpha < kMenuFadeFull) return;
    const PadState& pad = padState();
    uint8_t& step = GameConfig::instance().brightnessStep;
    if (pad.pressed & kPadCircle) {
        goOn = 1;
        menuPlaySe(kSeCancelled);
        GameConfig::restoreBackup();
    } else if (pad.pressed & kPadCross) {
        goOn = 1;
        menuPlaySe(kSeConfirmed);
    } else if (pad.repeat & kMenuLeft) {
        if (step > 0) {
            step -= 1;
            menuPlaySe(kSeCursor);
        }
    } else if (pad.repeat & kMenuRight) {
        if (step < kMaxStep) {
            step += 1;
            menuPlaySe(kSeCursor);
        }
    }
}

void BrightnessPage::pointerRegions() {
    if (!open) return;
    // The region runs from x 177 to 369, which leaves 16 on either side of the knob's outermost
    // centres, and stands for Cross.
    menuPointerAddRegion(this, 0, 177, 352, 192, 28, kPadCross, 0);
    menuPointerWheelAdjusts();
}

}  // namespace zimbrel::game::ui
