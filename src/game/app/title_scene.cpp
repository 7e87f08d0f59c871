/*
 * Runs the title screen as three phases, logo, menu and confirmed, driven by tick counters. In a
 * tick, logic() advances the counters, answers input and polls the save check, and then fades()
 * derives the sprite alphas from the resulting state. A confirmation just sets targetPhase;
 * confirmPhase() makes it the shown phase when the blink wave wraps and picks the next scene from
 * the save state. That scene is requested once the screen fade is idle.
 */
#include "game/app/title_scene.h"

#include <algorithm>
#include <cmath>

#include "alchemy/table_trig.h"
#include "audio/sound_manager.h"
#include "game/app/front_end_scenes.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"
#include "game/world/common_tick.h"
#include "pad_state.h"

namespace zimbrel::game {

namespace {

// Slots 29 to 32 hold the four background quarters, 33 the logo, the prompt and the Japanese menu
// line, and 34 the English menu lines.
constexpr int kFirstSlot = 29;
constexpr int kLogoSlot = 33;
constexpr int kMenuSlot = 34;
constexpr int kPrompt = 14;
// The wave climbs from -360 until it exceeds 360. In steps of 11 that takes 66 ticks (-360 + 726 =
// 366), in steps of 44 only 17 (-360 + 748 = 388), which is the delay between a confirmation and
// its effect.
constexpr int32_t kBlinkStep = 11;
constexpr int32_t kFastBlinkStep = 44;
constexpr uint32_t kFlagTitleSeen = 926;

// One sprite cut from a texture: index is its place in sprites, then the screen rectangle, then
// the texture corners in texels. The prompt spans u 29 to 256, which matches its width of 227.
struct Piece {
    int index;
    int slot;
    float x, y, w, h;
    float u0, v0, u1, v1;
};

// clang-format off
constexpr Piece kLogoPieces[] = {
    {4,  kLogoSlot, 26,    65,  172, 106, 0,   0,   172, 106},
    {5,  kLogoSlot, 198,   65,  84,  128, 172, 0,   256, 128},
    {6,  kLogoSlot, 282,   65,  29,  128, 0,   128, 29,  256},
    {7,  kLogoSlot, 311,   65,  175, 113, 29,  128, 204, 241},
    {8,  kLogoSlot, 486,   143, 13,  22,  204, 128, 217, 150},
};
constexpr Piece kJapaneseMenu = {9, kLogoSlot, 205, 386, 103, 16, 0, 106, 103, 122};
constexpr Piece kEnglishMenu[] = {
    {10, kMenuSlot, 54.5f,  386, 128, 16, 0, 48, 128, 64},
    {11, kMenuSlot, 182.5f, 386, 128, 16, 0, 64, 128, 80},
    {12, kMenuSlot, 291.5f, 386, 128, 16, 0, 80, 128, 96},
    {13, kMenuSlot, 380.5f, 386, 128, 16, 0, 96, 128, 112},
};
constexpr Piece kPromptPiece = {kPrompt, kLogoSlot, 144, 312, 227, 15, 29, 241, 256, 256};
// clang-format on

bool titleInEnglish() { return stringsLanguage() == TextLanguage::English; }

SpriteNode* allocPiece(const Piece& p) {
    return SpriteList::instance().alloc(p.x, p.y, 1, p.w, p.h, p.u0, p.v0, p.u1, p.v1, p.slot, 1);
}

void setAlpha(SpriteNode* sprite, int32_t alpha) { frontEndSetAlpha(sprite, alpha); }

void fadeToBlack(int32_t frames) {
    ScreenFade::instance().start(0, 0, 0);
    ScreenFade::instance().start(0x80000000u, frames, 0);
}

bool confirmPressed() { return (padState().pressed & (kPadStart | kPadCross)) != 0; }

}  // namespace

void TitleScene::createSprites() {
    TextureBank& bank = TextureBank::instance();
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // i is the column and j the row, so i = 1, j = 0 gives slot 31 at x 255, y -1.
            const int slot = kFirstSlot + 2 * i + j;
            // Keeps the texture extent at 1 or more when the bank reports a size of 0.
            const float tw = static_cast<float>(std::max(bank.width(slot), 1));
            const float th = static_cast<float>(std::max(bank.height(slot), 1));
            SpriteNode* quarter =
                SpriteList::instance().alloc(256.0f * i - 1, 256.0f * j - 1, 0, 256, 256, 0, 0, tw, th, slot, 1);
            if (quarter) {
                quarter->colour = 0x7F7F7F;
                quarter->flags = spriteFlagTitleArt;
            }
            sprites[static_cast<size_t>(2 * i + j)] = quarter;
        }
    }
    for (const Piece& p : kLogoPieces) {
        sprites[static_cast<size_t>(p.index)] = allocPiece(p);
        setAlpha(sprites[static_cast<size_t>(p.index)], 64);
    }
    if (titleInEnglish()) {
        for (const Piece& p : kEnglishMenu) sprites[static_cast<size_t>(p.index)] = allocPiece(p);
    } else {
        sprites[static_cast<size_t>(kJapaneseMenu.index)] = allocPiece(kJapaneseMenu);
    }
    sprites[kPrompt] = allocPiece(kPromptPiece);
}

void TitleScene::init() {
    SaveDataManager::instance().requestSummaries();
    checkState = kCheckToRequest;
    saveState = kSaveUnknown;
    ScreenFade::instance().fadeFlags &= ~ScreenFade::kKeep;
    // Must come before createSprites(), which reads the sizes of the background textures from the
    // bank.
    TextureBank::instance().loadRange(kFirstSlot, kLogoSlot);
    if (titleInEnglish()) TextureBank::instance().load(kMenuSlot);
    createSprites();
    // With a step of 0 the wave rests at -360 and cannot wrap, so the blink starts with the menu
    // phase.
    waveStep = 0;
    shownPhase = targetPhase = kLogo;
    nextScene = kNoScene;
    lastCheck = 0;
    count = idleCount = 0;
    wave = -360;
    alphaLogo = alphaMenu = alphaBack = 0;
    soundManager().start();
}

void TitleScene::leave() {
    // The sprites go before the textures they refer to, and the cleared entries leave no stale
    // pointers for a later visit.
    for (SpriteNode*& sprite : sprites) {
        SpriteList::instance().free(sprite);
        sprite = nullptr;
    }
    for (int slot = kFirstSlot; slot <= kLogoSlot; ++slot) TextureBank::instance().unload(slot);
    if (titleInEnglish()) TextureBank::instance().unload(kMenuSlot);
    checkState = kCheckLeft;
    SaveDataManager::instance().clearCheck();
}

void TitleScene::tick() {
    logic();
    fades();
    commonTick();
}

// The blink wrapped: a waiting phase change takes effect now.
void TitleScene::confirmPhase() {
    shownPhase = targetPhase;
    waveStep = kBlinkStep;
    count = idleCount = 0;
    if (shownPhase != kConfirmed) return;
    fadeToBlack(31);
    GameStart& start = GameStart::instance();
    // Just a save that was read as present leads to the file select. Missing, damaged and
    // otherwise failed saves all go to the name entry, with mode 1 and slot -1.
    if (saveState == kSavePresent) {
        nextScene = sceneIdPack("GameLoad");
    } else {
        start.mode = 1;
        start.slot = -1;
        nextScene = sceneIdPack("NameEntr");
    }
    start.flag = 0;
}

void TitleScene::readSaveState() {
    SaveDataManager& saves = SaveDataManager::instance();
    // init() asked for the save summaries; the check waits until no request is pending.
    if (saves.pending != 0) return;
    if (checkState == kCheckToRequest) {
        saves.requestCheck();
        checkState = kCheckRequested;
    }
    const int32_t c = saves.checkResult();
    if (checkState == kCheckRequested && c == 1) {
        switch (saves.result) {
            case SaveDataManager::kDone: saveState = kSavePresent; break;
            case SaveDataManager::kNoFile: saveState = kNoSave; break;
            case SaveDataManager::kDamaged: saveState = kSaveDamaged; break;
            // Unlisted results still leave kSaveUnknown, because logic() ignores confirmations for
            // as long as the state is unknown.
            default: saveState = kSaveOther; break;
        }
    }
    lastCheck = c;
}

void TitleScene::logic() {
    wave += waveStep;
    count += 1;
    idleCount += 1;
    if (wave > 360) {
        wave = -360;
        if (targetPhase != shownPhase) confirmPhase();
    }
    if (count == kMenuTick && shownPhase == kLogo) {
        waveStep = kBlinkStep;
        shownPhase = targetPhase = kMenu;
        soundManager().playBgm(0, 0, 0);
        GameFlags::instance().set(kFlagTitleSeen);
    }
    // idleCount runs from init(), so the logo ticks count towards the 1260. The equality makes
    // this fire on a single tick.
    if (idleCount == kIdleTicks && shownPhase == kMenu) {
        fadeToBlack(31);
        nextScene = sceneIdPack("Adv.....");
        soundManager().stopBgm(8);
    }
    if (nextScene != kNoScene && ScreenFade::instance().isIdle()) {
        fadeToBlack(1);
        SceneManager::instance().request(nextScene);
        soundManager().stopBgm(8);
    }
    // Input waits for the save check, since the scene that follows a confirmation depends on it,
    // and for any earlier phase change to finish.
    if (count > 32 && ScreenFade::instance().isIdle() && saveState != kSaveUnknown && shownPhase == targetPhase) {
        if (shownPhase == kLogo && confirmPressed()) {
            // The next tick raises this to kMenuTick, so skipping the logo enters the menu through
            // the same branch as waiting.
            count = kMenuTick - 1;
        } else if (shownPhase == kMenu && confirmPressed() && waveStep == kBlinkStep) {
            targetPhase = kConfirmed;
            wave = -360;
            // Keeps the idle exit from firing during the ticks before the confirmation takes
            // effect.
            idleCount = 0;
            waveStep = kFastBlinkStep;
            soundManager().playSe(1.0f, 0);
        }
    }
    readSaveState();
}

void TitleScene::fades() {
    if (shownPhase == kMenu) {
        // 2.8444445 is 1024 / 360, turning degrees into an index of a 1024-step circle; the mask
        // wraps negative angles. A wave of -360 gives index 0, sine 0 and alpha 32, and the alpha
        // swings between 0 and 64.
        const int index = static_cast<int>(std::trunc(static_cast<float>(wave) * 2.8444445f)) & 1023;
        const float sine = alchemy::sineTable[static_cast<size_t>(index)];
        setAlpha(sprites[kPrompt], static_cast<int32_t>((sine + 1.0f) * 32.0f));
    }
    if (alphaLogo < 64 && count > 20) alphaLogo = std::min(alphaLogo + 4, 64);
    if (alphaMenu < 64 && count > kMenuTick) alphaMenu = std::min(alphaMenu + 8, 64);
    for (int i = 4; i <= 8; ++i) setAlpha(sprites[static_cast<size_t>(i)], alphaLogo);
    // Entry 9 is null in English and 10 to 13 are null otherwise, so setAlpha is handed null
    // pointers here and frontEndSetAlpha has to accept them.
    for (int i = 9; i <= 13; ++i) setAlpha(sprites[static_cast<size_t>(i)], alphaMenu);
    // False once the confirmed phase is shown, which holds alphaBack where it is rather than
    // lowering it.
    const bool backIn = (targetPhase != kLogo && shownPhase == kMenu) ||
                        (targetPhase == kLogo && (shownPhase == kLogo || shownPhase == kMenu));
    if (alphaBack < 64 && backIn) alphaBack = std::min(alphaBack + 2, 64);
    for (int i = 0; i < 4; ++i) setAlpha(sprites[static_cast<size_t>(i)], alphaBack);
    // Makes the whole 512 by 448 screen stand for Start, while no phase change is waiting.
    if ((shownPhase == kLogo || shownPhase == kMenu) && shownPhase == targetPhase)
        ui::menuPointerAddRegion(this, 0, 0, 0, 512, 448, kPadStart, 0);
}

}  // namespace zimbrel::game
