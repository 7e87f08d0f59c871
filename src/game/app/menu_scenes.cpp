/*
 * Runs the scenes that put a menu page over a tiled background, and the scene that replays an
 * event movie. For a page scene, init builds the gradient and tiles, starts a fade and opens the
 * page; tick watches for the page to close or for a cancel, waits for the fade, then requests the
 * next scene by id. The leave methods give back what init took. Page results arrive through shared
 * records such as the menu host, the file-select outcome and the save manager. The movie scene
 * skips the common tick while it waits or plays.
 */
#include "game/app/menu_scenes.h"

#include "audio/sound_manager.h"
#include "game/app/scene_movie.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "game/world/common_tick.h"
#include "game/world/game_scene.h"
#include "pad_state.h"

namespace zimbrel::game {

namespace {

constexpr int kFirstTileSlot = 63;
constexpr int32_t kNewGameFloor = 95;
constexpr int32_t kSeCancel = 2;
constexpr int32_t kFileSelectTop = 2;
constexpr int32_t kMenuStartDelay = 15;

// Two starts make one fade: the first, with zero frames, sets the starting colour, and the second
// moves from it to the target over the given frames. Swapping them would lose the fade.
void fade(uint32_t from, uint32_t to, int32_t frames) {
    ScreenFade::instance().start(from, 0, 0);
    ScreenFade::instance().start(to, frames, 0);
}

bool fadeIdle() { return ScreenFade::instance().isIdle(); }
bool circlePressed() { return (padState().pressed & kPadCircle) != 0; }
bool menuOpen() { return ui::menuHost().open != 0; }
// The scene's pages and messages read no file once the scene runs.
void keepTextures() {
    ui::menuKeepTextures();
    systemMessageKeepTextures();
}
SceneManager& scenes() { return SceneManager::instance(); }
// Ids are eight characters long, with dots filling up shorter names. A literal compared with
// previousId or currentId must be written with the same dots.
void requestScene(const char* id) { scenes().request(sceneIdPack(id)); }

}  // namespace

// ---- Background ----

void MenuBackground::create(int32_t offset) {
    // Tiles are numbered down each column: 63 top left, 64 bottom left, 65 top right, 66 bottom
    // right. With offset -1, slot 65 (c = 1, r = 0) lands at left 255, top -1. The tiles array
    // uses the same order, so that tile is entry 2.
    TextureBank& bank = TextureBank::instance();
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 2; ++r) {
            const int slot = kFirstTileSlot + 2 * c + r;
            if (!bank.isLoaded(slot)) bank.load(slot);
            // A size of zero or less becomes 1, so the sprite never gets an empty texture area.
            const float tw = static_cast<float>(bank.width(slot) > 0 ? bank.width(slot) : 1);
            const float th = static_cast<float>(bank.height(slot) > 0 ? bank.height(slot) : 1);
            const float left = 256.0f * static_cast<float>(c) + static_cast<float>(offset);
            const float top = 256.0f * static_cast<float>(r) + static_cast<float>(offset);
            SpriteNode* tile =
                SpriteList::instance().alloc(left, top, static_cast<float>(offset), 256, 256, 0, 0, tw, th, slot, 0);
            if (tile) {
                tile->colour = 0x407F7F7F;
                tile->flags = spriteFlagOptionsArt | spriteFlagEdgeFill;
            }
            tiles[static_cast<size_t>(2 * c + r)] = tile;
        }
    }
}

// Some scenes release in tick when they request the next scene and again in leave. Clearing each
// pointer keeps the second call from freeing the same node twice.
void MenuBackground::release() {
    for (SpriteNode*& tile : tiles) {
        SpriteList::instance().free(tile);
        tile = nullptr;
    }
    for (int slot = kFirstTileSlot; slot < kFirstTileSlot + 4; ++slot) TextureBank::instance().unload(slot);
}

// ---- Options ----

void OptionScene::init() {
    saveState = kSummaries;
    SaveDataManager::instance().requestSummaries();
    WindowGradient::instance().create();
    keepTextures();
    background.create(-1);
    fade(0x80000000u, 0, 20);
    // The previous scene picks the page: file select leads to the options page, and a finished
    // event movie leads back to the page it was chosen from. Any other scene opens no page here.
    const uint64_t previous = scenes().previousId;
    if (previous == sceneIdPack("GameLoad")) {
        ui::menuHostOpen(ui::kPageOptions);
    } else if (previous == sceneIdPack("EvMovie.")) {
        ui::menuHostOpen(eventMovieReturnPage());
    }
    nextScene = 0;
    soundManager().start();
}

void OptionScene::tick() {
    // A nonzero nextScene marks that leaving has begun, so the fade starts once and the target
    // stays fixed. Only kLeaving goes to the title; a page closed by the player goes back to file
    // select.
    if (!menuOpen() && nextScene == 0) {
        fade(0, 0x80000000u, 21);
        nextScene = sceneIdPack(saveState == kLeaving ? "Title..." : "GameLoad");
    }
    if (nextScene != 0 && fadeIdle()) {
        // Holds the end colour of the fade-out while the scene changes.
        fade(0x80000000u, 0x80000000u, 1);
        scenes().request(nextScene);
    }
    SaveDataManager& saves = SaveDataManager::instance();
    // The save work runs in two steps, each looked at only when nothing is pending: the summaries
    // requested in init, then the check. A failure in either closes the page, and the closed page
    // then starts the way out above. Once the check succeeds, nothing more is requested.
    if (menuOpen() && saves.pending == 0) {
        if (saves.result != SaveDataManager::kDone) {
            // No save file or a damaged one: the options cannot be kept.
            saveState = kLeaving;
            ui::menuHostClose();
        } else if (saveState == kSummaries) {
            saves.requestCheck();
            saveState = kCheck;
            commonTick();
            return;
        }
    }
    commonTick();
}

void OptionScene::leave() {
    SaveDataManager::instance().clearCheck();
    background.release();
    TextureBank::instance().releaseKept();
    soundManager().setEffectDepth(0);
    WindowGradient::instance().release();
}

// ---- Name entry ----

void NameEntrScene::init() {
    WindowGradient::instance().create();
    keepTextures();
    background.create(-1);
    fade(0x80000000u, 0, 15);
    soundManager().start();
    ui::menuHostOpen(ui::kPageNameEntry);
    leaving = false;
    count = 0;
}

void NameEntrScene::tick() {
    // Cancel counts only when the name buffer allows leaving, the fade-in is over and count has
    // passed 30, which shuts out the first 31 ticks. The leaving flag keeps a second press from
    // restarting the fade.
    if (circlePressed() && ui::playerNameBuffer().mayLeave != 0 && count > 30 && fadeIdle() && !leaving) {
        leaving = true;
        fade(0x40000000u, 0x80000000u, 16);
        ui::menuHostClose();
        soundManager().playSe(1.0f, kSeCancel);
        if (scenes().previousId == sceneIdPack("Game....")) soundManager().stopBgm(8);
    }
    // A page that closed without a cancel means the name was accepted: the options are reset and
    // the start floor is set before the game scene is requested. A cancel goes back to the scene
    // the player came from.
    if (scenes().currentId == sceneIdPack("NameEntr") && (!menuOpen() || leaving) && fadeIdle()) {
        if (!leaving) {
            GameConfig::instance().reset();
            gameSetStartFloor(kNewGameFloor, 0);
            requestScene("Game....");
        } else {
            scenes().request(scenes().previousId);
        }
        if (SystemMessage::instance().isOpen) SystemMessage::instance().close();
        background.release();
    }
    commonTick();
    count += 1;
}

void NameEntrScene::leave() {
    background.release();
    TextureBank::instance().releaseKept();
    WindowGradient::instance().release();
}

// ---- File select ----

void GameLoadScene::init() {
    WindowGradient::instance().create();
    keepTextures();
    background.create(0);
    fade(0x7F000000u, 0, 15);
    ui::menuHostOpen(ui::kPageFileSelect);
    leaving = false;
    count = 0;
    soundManager().start();
}

void GameLoadScene::tick() {
    // Cancel works only while the page is at its top state with no message open; in any other
    // state this scene ignores the button.
    if (circlePressed() && !SystemMessage::instance().isOpen && count > 30 && fadeIdle() && !leaving &&
        ui::fileSelectOutcome().state == kFileSelectTop) {
        leaving = true;
        fade(0x40000000u, 0x80000000u, 31);
        ui::menuHostClose();
        soundManager().playSe(1.0f, kSeCancel);
    }
    if (scenes().currentId == sceneIdPack("GameLoad") && !menuOpen()) {
        soundManager().stopBgm(8);
        if (fadeIdle()) {
            if (leaving) {
                requestScene("Title...");
            } else {
                // Any other outcome requests nothing.
                switch (ui::fileSelectOutcome().state) {
                    // The cases are the states the file-select page can end in. They are read only
                    // after it has closed without a cancel and the fade is idle.
                    case 11: requestScene("NameEntr"); break;
                    case 5: requestScene("Game...."); break;
                    case 8: requestScene("Option.."); break;
                    case 16:
                    case 17: requestScene("Title..."); break;
                    default: break;
                }
            }
            background.release();
        }
    }
    // True once per visit, since init zeroes count and each tick adds one. The music therefore
    // starts before the first tick that accepts a cancel.
    if (count == 30) {
        soundManager().playBgm(24, 4, 1);
        GameFlags::instance().set(950);
    }
    commonTick();
    count += 1;
}

void GameLoadScene::leave() {
    background.release();
    TextureBank::instance().releaseKept();
    WindowGradient::instance().release();
}

// ---- Event movie ----

void EvMovieScene::init() {
    soundManager().setEffectDepth(0);
    playing = false;
}

void EvMovieScene::tick() {
    if (playing) {
        // While the movie runs, tick returns before any common tick; movieUpdate refreshes the pad
        // itself.
        if (movieUpdate()) return;
        movieStop();
        playing = false;
        exitStep();
        return;
    }
    // With count starting at 0, fifteen ticks pass here and the sixteenth tries to start the
    // movie. A movie that cannot be opened goes straight to the exit step.
    if (count < kMenuStartDelay) {
        count += 1;
        return;
    }
    if (movieStart(eventMovieIndex(), MovieSkip::Start, movieVolumeFromOptions())) {
        playing = true;
    } else {
        exitStep();
    }
}

// The later request wins: back to the option menu, which reopens the list.
void EvMovieScene::exitStep() {
    requestScene("Title...");
    commonTick();
    requestScene("Option..");
}

void EvMovieScene::leave() {
    soundManager().setEffectDepth(0);
    // Drops the player even when the scene is left in mid-movie.
    movieStop();
}

}  // namespace zimbrel::game
