// What the game scene asks of the items subsystem: floor entry and exit, the
// item menu as the world's menu gate drives it, the pause on Start, and the
// mini-map's life per floor. Leaving the game scene puts the worn equipment
// aside (and, unless the game scene or the ending follows, clears the bag, the
// kept items and the storage); entering brings it back. Start pauses or
// resumes the game (or asks a running event to skip; nothing while a menu page
// is open) through the pause hooks, as does opening and closing the item menu.
#pragma once

#include "game/hud/game_ui.h"  // itemMenuIsOpen

#include <cstdint>

namespace zimbrel::game {

// What the pause code calls to pause and resume the game (the game scene
// passes its GamePauseHooks).
class PauseHooks {
public:
    virtual ~PauseHooks() = default;
    virtual void setPaused(bool on) = 0;
    virtual void pauseEffects(bool on) = 0;
    virtual void stopSoundEffects() = 0;
    virtual void pauseVoice(bool on) = 0;
    virtual void setMusicLevel(float level, int32_t ticks) = 0;
    virtual void skipEvent() = 0;
};

// UI state word bytes: 0 paused, 1 an event runs, 2 a menu page is open, 3 the item menu is open.
// Pausing stops the sound effects unless the item menu is open.
void pauseOnStartButton(uint32_t pressed, uint32_t uiState, PauseHooks& hooks);
void pauseSetForMenu(bool on, uint32_t uiState, PauseHooks& hooks);

void itemMenuOpenIfRequested();
// The item menu's input hook (when installed), then its input step with the pad's pressed and repeat words.
void itemMenuInput(uint32_t pressed, uint32_t repeated);

void itemsHudReset();
void itemsSceneEnter();
void itemsSceneExit(bool kept, bool toEnding);
void itemsDepthReset();

}  // namespace zimbrel::game
