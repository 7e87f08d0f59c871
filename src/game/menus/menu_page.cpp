/*
 * Holds the small helpers the menu pages share, mostly thin calls into the sound, fade, scene,
 * text box and sprite singletons; the fade and blink steps work on counters the page owns.
 */
#include "game/menus/menu_page.h"

#include "audio/sound_manager.h"
#include "game/shell/game_config.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game::ui {

namespace {
constexpr float kHelpX = 32;
constexpr float kHelpY = 403;
constexpr float kHelpHeight = 40;
constexpr int32_t kHelpReveal = 4;
}  // namespace

void menuPlaySe(int32_t id) { soundManager().playSe(1.0f, id); }

bool menuFadeRuns() { return !ScreenFade::instance().isIdle(); }

bool menuSceneIs(const char* id) { return SceneManager::instance().currentId == sceneIdPack(id); }

bool menuCursorResets() { return GameConfig::instance().modeWord == 1; }

void menuShowHelp(const char* text, float width) {
    TextBoxes& boxes = TextBoxes::instance();
    // The text is an argument of "%s", so a percent sign in it is not read as a format.
    boxes.set(kHelpX, kHelpY, width, kHelpHeight, 0, "%s", text);
    boxes.boxes[0].revealStep = kHelpReveal;
}

void menuFreeSprite(SpriteNode*& sprite) {
    SpriteList::instance().free(sprite);
    sprite = nullptr;
}

void menuFadeIn(int32_t& alpha) {
    // From 0 the alpha reaches 60 after ten calls and the eleventh clamps 66 to 64, so a test for
    // exactly kMenuFadeFull succeeds.
    if (alpha < kMenuFadeFull && !menuFadeRuns())
        alpha = alpha + kMenuFadeStep > kMenuFadeFull ? kMenuFadeFull : alpha + kMenuFadeStep;
}

void menuSetColour(SpriteNode* sprite, uint32_t colour) {
    if (sprite) sprite->colour = colour;
}

void menuBlinkStep(int32_t& angle) {
    angle += 8;
    // Both ends are the same phase of a sine, so the wrap makes no jump.
    if (angle > 360) angle = -360;
}

}  // namespace zimbrel::game::ui
