/*
 * Owns the one active menu page and drives it each frame, from opening through page changes to
 * closing. menuHostOpen loads the shared textures before the page enters and menuHostClose unloads
 * them after it has left, since the page's sprites draw from them. MenuHost::tick runs the page's
 * steps in a fixed order, then checks for the quick configuration shortcut. menuFrame wraps this
 * between the text boxes and the brightness overlay.
 */
#include "game/menus/menu_host.h"

#include <array>

#include "game/hud/game_ui.h"
#include "game/menus/database_page.h"
#include "game/menus/file_select_page.h"
#include "game/menus/game_config_page.h"
#include "game/menus/name_entry_page.h"
#include "game/menus/option_page.h"
#include "game/menus/pc_settings_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui_status.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {

constexpr std::array<int, 5> kMenuSlots = {44, 45, 46, 48, 49};
constexpr std::array<int, 4> kMenuSceneSlots = {35, 37, 39, 40};
// The file-select plates and the pictures behind the configuration, key and PC pages.
constexpr std::array<int, 3> kPageSlots = {47, 61, 62};
constexpr uint8_t kBrightnessSteps = 10;

bool inMenuScene() { return menuSceneIs("Option..") || menuSceneIs("NameEntr") || menuSceneIs("GameLoad"); }

void hideItemMenuHelp() {
    TextBoxes& boxes = TextBoxes::instance();
    boxes.boxes[1].visible = 0;
    boxes.boxes[2].visible = 0;
}

// The quick configuration: select over the settled item menu in the game opens the game configuration.
void quickConfiguration() {
    // Tests menuHost().open so that select cannot open the page again while a menu is already
    // showing.
    const ItemMenu& items = itemsMenu();
    if (!menuSceneIs("Game....") || !items.isSettled() || items.actionMenuOpen || menuHost().open ||
        SystemMessage::instance().isOpen || (padState().pressed & kPadSelect) == 0) {
        return;
    }
    menuHostOpen(kPageGameConfig);
    if (itemMenuIsOpen()) hideItemMenuHelp();
    menuPlaySe(kSePage);
}

void brightnessOverlayStep() {
    MenuStatics& statics = menuStatics();
    const uint8_t step = GameConfig::instance().brightnessStep;
    // Remembers the last applied step, so the overlay is rebuilt only when the setting changes;
    // steps above 10 are ignored.
    if (menuSceneIs("BootMC..") || step > kBrightnessSteps || step == statics.brightnessApplied) return;
    statics.brightnessApplied = step;
    SpriteList::instance().free(statics.brightnessOverlay);
    statics.brightnessOverlay = nullptr;
    // Step 10 is full brightness and needs no overlay.
    if (step == kBrightnessSteps) return;
    // Reaches two units past each side of the 512 by 448 screen.
    SpriteNode* s = SpriteList::instance().alloc(-2, -2, 50, 516, 452, 0, 0, 1, 1, SpriteList::kUntextured, 3);
    if (!s) return;
    // Lower steps darken more: step 0 gives alpha 64, and step 4 gives 0.6 * 64 = 38.4, cut to 38.
    const int32_t alpha = static_cast<int32_t>((1.0f - static_cast<float>(step) * 0.1f) * 64.0f);
    s->colour = static_cast<uint32_t>(alpha) << 24;
    statics.brightnessOverlay = s;
}

}  // namespace

// Types 0 to 6 go to the database pages, and an unknown type falls back to the option page.
std::unique_ptr<MenuPage> menuPageForType(int32_t type) {
    if (type >= 0 && type <= 6) return databasePageMake(type);
    switch (type) {
        case kPageNameEntry: return std::make_unique<NameEntryPage>();
        case kPageFileSelect: return std::make_unique<FileSelectPage>();
        case kPageGameConfig: return std::make_unique<GameConfigPage>();
        case kPagePcSettings: return pcSettingsPageNew(menuSceneIs("Game...."));
        default: return std::make_unique<OptionPage>();
    }
}

void menuKeepTextures() {
    TextureBank& bank = TextureBank::instance();
    for (int slot : kMenuSlots) bank.keep(slot);
    for (int slot : kPageSlots) bank.keep(slot);
    if (inMenuScene()) {
        for (int slot : kMenuSceneSlots) bank.keep(slot);
    }
}

void menuHostOpen(int32_t type) {
    TextureBank& bank = TextureBank::instance();
    for (int slot : kMenuSlots) {
        if (!bank.isLoaded(slot)) bank.load(slot);
    }
    if (inMenuScene()) {
        for (int slot : kMenuSceneSlots) {
            if (!bank.isLoaded(slot)) bank.load(slot);
        }
    }
    gameMessageWindow().reset();
    MenuHost& host = menuHost();
    host.open = 1;
    host.framesSinceEnter = 0;
    // With a page already present, type is ignored and that page stays, though its input delay
    // starts over.
    if (host.page) return;
    host.page = menuPageForType(type);
    if (host.page) host.page->enter();
}

void menuHostClose() {
    MenuHost& host = menuHost();
    host.open = 0;
    if (host.page) {
        // A page that has closed itself has already left, so leave must not run a second time.
        if (host.page->isOpen()) host.page->leave();
        host.page.reset();
    }
    TextureBank& bank = TextureBank::instance();
    for (int slot : kMenuSlots) bank.unload(slot);
    if (inMenuScene()) {
        for (int slot : kMenuSceneSlots) bank.unload(slot);
    }
}

void MenuHost::tick() {
    if (page) {
        // A page that closes itself is removed here on the following tick.
        if (!page->isOpen()) {
            menuHostClose();
        } else {
            // Holds back hover and input for the first frames, so the press that opened a page
            // does not also act on it.
            if (framesSinceEnter > kInputDelay) {
                page->pointerHover();
                page->handleInput();
            }
            page->update();
            if (page->hasNext()) {
                // The next page is made while the current one still exists, and entered only after
                // the old one has left and released its sprites.
                std::unique_ptr<MenuPage> next = page->makeNext();
                page->leave();
                page.reset();
                if (!next) {
                    menuHostClose();
                } else {
                    page = std::move(next);
                    page->enter();
                    framesSinceEnter = 0;
                }
            }
            framesSinceEnter += 1;
            WindowGradient::instance().step();
            // page is tested again because the change above may have closed the host.
            if (page && page->isOpen() && framesSinceEnter > kInputDelay) page->pointerRegions();
        }
    }
    // Runs after the page's own work, so a page opened here gets its first update on the next
    // tick.
    quickConfiguration();
    messageFrameAnimate();
}

void menuFrame() {
    TextBoxes::instance().drawAll();
    menuHost().tick();
    // Comes last so that a brightness step changed by the page takes effect in the same frame.
    brightnessOverlayStep();
}

void menuInstallUiStatus() {
    // The hook reads the host when it is called, so it does not go stale after installation.
    uiStatusHooks().menuPageOpen = [] { return menuHost().open != 0; };
    systemMessageContext().fileSelectWaited = [] { return fileSelectOutcome().waitCount != 0; };
}

}  // namespace zimbrel::game::ui
