// The file select page: the three slots of the save file with a summary of
// each; loading, saving, starting a new game and clearing a slot through the
// save data manager's request cycle and the system message window. Load mode
// from the title ("GameLoad"), save mode elsewhere (save points, the ending).
// The page tells its hosting scene what happened through `fileSelectOutcome`.
#pragma once

#include <array>
#include <cstdint>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class FileSelectPage : public MenuPage {
public:
    static constexpr int kSlots = 3;
    static constexpr int kPlatePieces = 66;

    enum Mode : int32_t { kLoadMode = 1, kSaveMode = 2 };
    // The states of `fileSelectOutcome`.
    enum State : int32_t {
        kReading = 1,
        kChoosing = 2,
        kLoadWait = 3,
        kLoading = 4,
        kLoaded = 5,
        kLoadSettingsWait = 6,
        kLoadingSettings = 7,
        kSettingsLoaded = 8,
        kSaveWait = 9,
        kSaving = 10,
        kNewGame = 11,
        kClearWait = 12,
        kClearing = 13,
        kRecreateWait = 14,
        kRecreating = 15,
        kError = 16,
    };
    enum SlotState : int32_t { kSlotEmpty = 1, kSlotInUse = 2, kSlotUnusable = 3 };
    enum CheckState : int32_t { kCheckNone = 0, kCheckToRequest = 1, kCheckRequested = 3 };

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "FILE_SELECT"; }
    void pointerHover() override;
    void pointerRegions() override;

    int32_t goOn = 0;  // never set
    int32_t pulseAngle = 0;
    int32_t fadeAlpha = 0;
    int32_t panelFade = 0;
    int32_t checkState = kCheckNone;
    int32_t delay = 0;
    std::array<int32_t, kSlots> slotState{};
    SpriteNode* selectBox = nullptr;
    std::array<std::array<SpriteNode*, kPlatePieces>, kSlots> plates{};
    std::array<SpriteNode*, kSlots> bodies{};
    std::array<SpriteNode*, kSlots> numberPlates{};
    bool miniMapWasShown = false;

private:
    bool loadMode() const;
    int slot() const;
    void runState();
    void waitingState(int32_t state);
    void delayedState(int32_t state);
    bool reportResult(int32_t state);
    void errorAnswer();
    void saveModeInput(uint32_t pressed);
    void loadModeInput(uint32_t pressed);
    void startNewGame(int32_t startSlot);
    void askThenWait(int kind, int32_t value, int32_t nextState);
    void leaveWithFade();
    void showChoiceHelp();
    void buildSlots();
    void freeSlots();
    void draw();
    void drawSlotSprites(bool messageOpen);
    void drawSlotTexts(bool messageOpen);
    void drawSlotSummary(int k, float y0, int32_t alpha);
};

}  // namespace zimbrel::game::ui
