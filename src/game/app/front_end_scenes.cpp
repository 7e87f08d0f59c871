/*
 * Runs the scenes around the game proper: the save check at boot, the logos, the attract movie,
 * the ending and a placeholder. Each is a small state machine advanced by its tick, which also
 * drives the common tick, and a finished scene asks the SceneManager for the next one by id. What
 * one scene must pass to another, such as the boot check state and the choice of attract movie, is
 * kept in the shared front-end progress or the game flags. Resources loaded by a scene are
 * released in its leave.
 */
#include "game/app/front_end_scenes.h"

#include <algorithm>

#include "audio/sound_manager.h"
#include "game/app/scene_movie.h"
#include "game/items/items.h"
#include "game/progress/run_progress.h"
#include "game/progress/run_state.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/window_gradient.h"
#include "game/world/common_tick.h"
#include "game/world/game_scene.h"
#include "game/world/point_triggers.h"
#include "pad_state.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kSlotBootA = 37;
constexpr int32_t kSlotBootB = 39;
constexpr int32_t kSlotLogo = 283;
constexpr int32_t kSlotLogo2 = 284;
constexpr int32_t kSlotEndingFirst = 35;
constexpr int32_t kSlotEndingLast = 43;
constexpr int32_t kStartDelay = 15;

// Boot check steps.
enum BootStep : int32_t { kBootBegin = 0, kBootRead = 1, kBootWait = 2, kBootDone = 3, kBootAsk = 4 };
constexpr int32_t kMessageChecking = 3;
constexpr int32_t kMessageDamaged = 4;
constexpr int32_t kAnswerGoOn = 1;
constexpr int32_t kAnswerReadAgain = 2;

// Ending movies and flags.
constexpr int32_t kMovieEndingLast = 25;
constexpr int32_t kMovieEndingFirst = 26;
constexpr uint32_t kFlagEndingSeen = 25;
constexpr uint32_t kFlagFirstMovieSeen = 30;

// Ids are written as eight characters, filled up with dots.
void request(const char* id) { SceneManager::instance().request(sceneIdPack(id)); }
bool english() { return stringsLanguage() == TextLanguage::English; }
FrontEndProgress& progress() { return frontEndProgress(); }

}  // namespace

// Alpha goes into the top byte over a fixed grey: 64 gives 0x407F7F7F.
uint32_t frontEndSpriteColour(int32_t alpha) { return static_cast<uint32_t>(alpha) << 24 | 0x7F7F7F; }

// Accepts null, so the credits can update both logos each tick although one of them may not exist.
void frontEndSetAlpha(SpriteNode* sprite, int32_t alpha) {
    if (sprite) sprite->colour = frontEndSpriteColour(alpha);
}

// ---- Boot check ----

void BootMcScene::init() {
    WindowGradient::instance().create();
    TextureBank::instance().load(kSlotBootA);
    TextureBank::instance().load(kSlotBootB);
    systemMessageKeepTextures();
    soundManager().start();
}

void BootMcScene::tick() {
    checkStep();
    commonTick();
    count += 1;
}

// One step per tick, so every state can be seen from outside.
void BootMcScene::checkStep() {
    SaveDataManager& saves = SaveDataManager::instance();
    SystemMessage& message = SystemMessage::instance();
    // A reference into the shared progress, so the assignments below change state that lives
    // outside this scene.
    int32_t& state = progress().bootCheckState;
    switch (state) {
        case kBootBegin: state = kBootRead; break;
        case kBootRead:
            saves.requestRead();
            phase = 1;
            state = kBootWait;
            count = 0;
            saves.poll();
            break;
        case kBootWait:
            // The step holds here until the save manager reports that nothing is pending; the
            // result is read only after that.
            if (saves.pending != 0) break;
            if (message.isOpen && message.kind == kMessageChecking) message.close();
            if (saves.result == SaveDataManager::kDamaged) {
                message.open(kMessageDamaged, 999999);
                state = kBootAsk;
            } else {
                state = kBootDone;
            }
            break;
        // The state does not change, so the request is repeated each tick until the scene is left.
        case kBootDone: request("Credit.."); break;
        case kBootAsk:
            // Answers are taken only while the damaged-data message itself is open, so an answer
            // to another kind of message has no effect here.
            if (!message.isOpen || message.kind != kMessageDamaged) break;
            if (message.answer() == kAnswerGoOn) {
                message.close();
                state = kBootDone;
            } else if (message.answer() == kAnswerReadAgain) {
                message.close();
                // Goes back through the read step, which issues a new request and waits for its
                // result.
                state = kBootRead;
            }
            break;
        default: break;
    }
}

void BootMcScene::leave() {
    TextureBank::instance().unload(kSlotBootB);
    TextureBank::instance().unload(kSlotBootA);
    TextureBank::instance().releaseKept();
    WindowGradient::instance().release();
    GameConfig::instance().apply();
    phase = 3;
    // Every request completes in one poll; the bound only guards against a stuck one.
    SaveDataManager& saves = SaveDataManager::instance();
    for (int i = 0; i < 4 && saves.pending != 0; ++i) saves.poll();
    saves.clearCheck();
}

// ---- Credits ----

void CreditScene::init() {
    TextureBank::instance().load(kSlotLogo);
    if (english()) TextureBank::instance().load(kSlotLogo2);
    phase = 0;
    count = 0;
    alpha = 0;
}

void CreditScene::leave() {
    SpriteList::instance().free(logo);
    SpriteList::instance().free(logo2);
    logo = logo2 = nullptr;
    TextureBank::instance().unload(kSlotLogo);
    // Repeats the test from init, so the second logo is unloaded only if it was loaded; this
    // relies on the language staying the same during the scene.
    if (english()) TextureBank::instance().unload(kSlotLogo2);
}

// Resetting the counter makes it measure ticks within the phase, which the time limits below
// depend on.
void CreditScene::goTo(int32_t next) {
    phase = next;
    count = 0;
}

// Phases 4 and 8: the logo fades out, then the next one (or the wait) follows.
void CreditScene::fadeOut(int32_t next) {
    // Sixteen steps of 4 bring alpha from 64 to 0, on the same tick that count passes 15.
    if (alpha > 0) alpha -= 4;
    if (count <= 15) return;
    SpriteList& sprites = SpriteList::instance();
    // The second logo appears in English only. Otherwise the scene goes straight to the final
    // wait, and the first logo stays allocated at alpha 0 until leave.
    if (next == 5 && english()) {
        goTo(5);
        sprites.free(logo);
        logo = nullptr;
        logo2 = sprites.alloc(128, 160, 1, 256, 128, 0, 0, 256, 128, kSlotLogo2, 1);
        alpha = 0;
    } else {
        goTo(9);
        sprites.free(logo2);
        logo2 = nullptr;
    }
}

// Phases 1 to 4 create, fade in, hold and fade out the first logo, 5 to 8 do the same for the
// second, and 9 waits before the attract movie.
void CreditScene::step() {
    const bool cut = (padState().pressed & (kPadStart | kPadCross)) != 0;
    switch (phase) {
        case 0:
            logo = SpriteList::instance().alloc(112, 206, 1, 256, 32, 0, 0, 256, 32, kSlotLogo, 1);
            alpha = 0;
            phase = 1;
            break;
        case 1: goTo(2); break;
        case 5: goTo(6); break;
        case 2:
        case 6:
            // The counterpart of the fade-out: alpha reaches 64 after 16 ticks, just as count
            // passes 15.
            if (alpha < 64) alpha = std::min(alpha + 4, 64);
            if (count > 15) goTo(phase + 1);
            break;
        case 3:
        case 7:
            // A press of START or Cross shortens only this hold phase; during the fades it does
            // nothing.
            if (count > 90 || cut) goTo(phase + 1);
            break;
        case 4: fadeOut(5); break;
        case 8: fadeOut(9); break;
        case 9:
            if (count > 15) request("Adv.....");
            break;
        default: break;
    }
}

void CreditScene::tick() {
    count += 1;
    step();
    frontEndSetAlpha(logo, alpha);
    frontEndSetAlpha(logo2, alpha);
    ui::menuPointerAddRegion(this, 0, 0, 0, 512, 448, kPadStart, 0);
    commonTick();
}

// ---- Attract movie ----

void AdvScene::init() {
    soundManager().setEffectDepth(0);
    GameFlags& flags = GameFlags::instance();
    if (progress().attractToggle == 1) {
        flags.set(928);
        flags.set(655);
    } else {
        flags.set(927);
        flags.set(678);
    }
    count = 0;
    playing = false;
}

void AdvScene::leave() {
    // Flipped on the way out, not in init, because tick still needs the old value to choose the
    // movie. The next visit then gets the other movie and the other pair of flags.
    progress().attractToggle = progress().attractToggle == 1 ? 0 : 1;
    movieStop();
}

void AdvScene::tick() {
    if (playing) {
        // The common tick is skipped while the movie plays and runs again on the tick that ends
        // it.
        if (movieUpdate()) return;
        movieStop();
        playing = false;
        commonTick();
        request("Title...");
        return;
    }
    commonTick();
    // The movie starts on the sixteenth tick, after 15 that only count.
    if (count < kStartDelay) {
        count += 1;
        return;
    }
    if (movieStart(progress().attractToggle, MovieSkip::StartOrCross, movieVolumeFromOptions())) {
        playing = true;
        return;
    }
    // The console game runs the common tick a second time here; replays rely on it.
    commonTick();
    request("Title...");
}

// ---- Ending ----

void EndingScene::init() {
    soundManager().setEffectDepth(0);
    active = 1;
    count = 0;
    stage = 0;
    playing = false;
    currentMovie = -1;
}

// A movie that cannot start is treated as finished, so the ending still goes on. currentMovie is
// set first because afterMovie decides by it.
void EndingScene::startMovie(int32_t movie) {
    currentMovie = movie;
    if (movieStart(movie, MovieSkip::Start, movieVolumeFromOptions())) {
        playing = true;
    } else {
        afterMovie();
    }
}

void EndingScene::afterMovie() {
    // After the first movie the scene moves to stage 1 with the delay already used up, so the last
    // one follows on the next tick. After the last one, the textures and sound are set up and the
    // run is closed.
    if (currentMovie == kMovieEndingFirst) {
        GameFlags& flags = GameFlags::instance();
        flags.set(kFlagFirstMovieSeen);
        flags.set(673);
        flags.set(952);
        count = kStartDelay;
        stage = 1;
    } else {
        WindowGradient::instance().create();
        TextureBank::instance().loadRange(kSlotEndingFirst, kSlotEndingLast);
        soundManager().start();
        progressEndRun(runState());
        // With active at 0, tick keeps running the triggers and the common tick but starts no more
        // movies.
        active = 0;
    }
    currentMovie = -1;
}

void EndingScene::tick() {
    if (playing) {
        if (movieUpdate()) return;
        movieStop();
        playing = false;
        afterMovie();
        return;
    }
    pointTriggersTick();
    commonTick();
    if (count < kStartDelay) {
        count += 1;
        return;
    }
    if (active != 1) return;
    const GameFlags& flags = GameFlags::instance();
    const bool seen = flags.test(kFlagEndingSeen);
    const bool firstSeen = flags.test(kFlagFirstMovieSeen);
    if (stage == 0) {
        // The first movie plays only if the ending flag is set and the movie's own flag is not;
        // afterMovie sets that flag, so it plays once until the flags are cleared.
        if (seen && !firstSeen) {
            startMovie(kMovieEndingFirst);
        } else {
            count = kStartDelay;
            stage = 1;
        }
    } else if (seen || firstSeen) {
        startMovie(kMovieEndingLast);
    } else {
        // With neither flag set no movie plays, but the closing work still has to happen, so the
        // last movie is recorded as if it had ended.
        currentMovie = kMovieEndingLast;
        afterMovie();
    }
}

void EndingScene::leave() {
    movieStop();
    WindowGradient::instance().release();
    // Covers the whole range even if the scene is left before the last movie loaded it.
    for (int32_t slot = kSlotEndingFirst; slot <= kSlotEndingLast; ++slot) TextureBank::instance().unload(slot);
    // Going back into the game keeps items, flags and counters; any other destination clears them.
    // requestedId must therefore still hold the next scene when leave runs.
    if (SceneManager::instance().requestedId != sceneIdPack("Game....")) {
        itemsResetAll();
        GameFlags::instance().clearAll();
        GameCounters::instance().clearAll();
    }
    pointTriggersClear();
}

// ---- Placeholder ----

void NotTranslatedScene::init() {
    count = 0;
    logLine("scene " + name + ": not translated yet (placeholder)");
}

void NotTranslatedScene::tick() {
    TextPrinter& printer = TextPrinter::instance();
    printer.depth = 10;
    printer.colour = 0x807F7F7F;
    printer.penX = 40;
    printer.penY = 200;
    printer.print("%s - not translated yet", name);
    printer.penX = 40;
    printer.penY = 230;
    printer.print("Press START to return to the title");
    commonTick();
    count += 1;
    // START is ignored for the first ten ticks, so a press made on arrival does not leave the
    // scene at once.
    if (count > 10 && (padState().pressed & kPadStart)) request("Title...");
}

}  // namespace zimbrel::game
