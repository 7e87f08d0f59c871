// The floor's point triggers: the exits and story hand-over points. Each runs a
// small state machine once per game tick (in event mode too): it watches the
// player, shows the exit's glow, asks its question in the system message
// window, plays the leaving sequence, offers to save, fades to black and sends
// the game to the next floor, the hub floor or the title. The list owns the
// triggers; the game scene empties it when it leaves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zimbrel::game {

struct ItemInstance;

struct PointTrigger {
    static constexpr int32_t kKind = 5;
    static constexpr uint32_t kLatch = 1u << 0;     // the player is inside and was asked
    static constexpr uint32_t kToHub = 1u << 30;    // go to the hub floor
    static constexpr uint32_t kToTitle = 1u << 31;  // go to the title scene

    int32_t kind = kKind;
    uint32_t code = 0;  // "PT00" ... as a little-endian word
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t flags = 0;
    int32_t state = 0;  // 0..16
    int32_t glowEffect = -1;
    int32_t nearEffect = -1;
    // The item a "PT13" waits for; only compared with the game's registered
    // items, never followed.
    const ItemInstance* target = nullptr;
    int32_t timer = 0;
};

// What the triggers ask of the game; filled by the session's assembly (installGameHooks).
struct PointTriggerHooks {
    void (*hideMap)() = nullptr;
    void (*gotoFloor)(int32_t floor) = nullptr;
    int32_t (*currentFloor)() = nullptr;  // -1 counts when empty
};

struct PointTriggerState {
    std::vector<std::unique_ptr<PointTrigger>> list;  // in creation order
    int32_t leaving = 0;                              // 1 while a leaving sequence runs
    bool saveFlow = false;                            // the save prompt's save branch waits for the save data
    PointTriggerHooks hooks;
};

// A new trigger in its code's start state, owned by the list.
PointTrigger& pointTriggerCreate(uint32_t code);
// Steps every trigger by index; triggers created during the pass step in it too.
void pointTriggersTick();
void pointTriggerTick(PointTrigger& trigger);
// Deletes every trigger.
void pointTriggersClear();
int32_t pointTriggerCount();
PointTrigger* pointTriggerAt(int32_t index);
PointTriggerHooks& pointTriggerHooks();
int32_t pointTriggerLeaving();
// Straight to the save prompt (a scripted character routine).
void pointTriggerAskSave(PointTrigger& trigger);
// Straight to the prompt that offers no save (a progress hook's script).
void pointTriggerAskNoSave(PointTrigger& trigger);

PointTriggerState& pointTriggerState();

// The triggers the current floor's build created.
std::vector<PointTrigger*>& stageTriggers();

}  // namespace zimbrel::game
