/*
 * Carries out what a status does outside the combat numbers: game flags, messages, and changes to
 * sound, animation and effects. One table, indexed by status number, holds the flag and message
 * ids, and the flag and message functions all read it through a range-checked lookup. Messages
 * then go out through the combat runtime's hooks, which may be unset.
 */
#include "game/world/status_effect_hooks.h"

#include <array>

#include "audio/sound_manager.h"
#include "game/chr/chr.h"
#include "game/chr/status_block.h"
#include "game/combat/chr_runtime_hooks.h"
#include "game/combat/prm_char_fields.h"
#include "game/effects/effects_world.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

// One row per status. For example, status 2 has flag 103, starts with message 711 for the player
// or 683 for another character and ends with 734, while status 15 has flag 108 and no messages.
struct StatusTexts {
    int16_t flag;         // 0 none
    int16_t startPlayer;  // message ids, 0 none
    int16_t startOther;
    int16_t endPlayer;
};

// clang-format off
constexpr std::array<StatusTexts, StatusBlock::kStatusCount> kStatusTexts = {{
    {101, 704, 676, 666}, {113, 707, 680, 699}, {103, 711, 683, 734}, {104, 706, 679, 674},
    {105, 714, 686, 758}, {106, 710, 682, 726}, {112, 712, 684, 746}, {0, 0, 0, 0},
    {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},         {0, 0, 0, 0},
    {0, 0, 0, 0},         {0, 0, 0, 0},         {107, 709, 681, 724}, {108, 0, 0, 0},
    {109, 713, 685, 752}, {110, 0, 0, 0},       {111, 708, 0, 721},
}};
// clang-format on

const StatusTexts* texts(int32_t index) {
    if (index < 0 || index >= StatusBlock::kStatusCount) return nullptr;
    return &kStatusTexts[static_cast<size_t>(index)];
}

// An unset hook counts as a closed menu, so messages still go through.
bool itemMenuOpen() {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.itemMenuOpen && hooks.itemMenuOpen();
}

void show(int32_t text) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (text != 0 && hooks.showMessage) hooks.showMessage(text, 0);
}

constexpr int32_t kPoisonEffect = 105;
constexpr int32_t kCriticalUpEffect = 107;
constexpr float kSlowSpeed = 0.5f;

}  // namespace

void statusFlagSet(int32_t index) {
    if (const StatusTexts* t = texts(index); t != nullptr && t->flag != 0) GameFlags::instance().set(t->flag);
}

void statusFlagClear(int32_t index) {
    if (const StatusTexts* t = texts(index); t != nullptr && t->flag != 0) GameFlags::instance().clear(t->flag);
}

void statusStartMessage(int32_t index, bool isPlayer) {
    const StatusTexts* t = texts(index);
    if (t == nullptr || itemMenuOpen()) return;
    show(isPlayer ? t->startPlayer : t->startOther);
}

void statusEndMessage(int32_t index, bool showIt) {
    const StatusTexts* t = texts(index);
    if (t == nullptr || !showIt || itemMenuOpen()) return;
    show(t->endPlayer);
}

// Clearing status 6 also puts attack and defence back to their base values; for the others only
// the timer is zeroed.
void StatusBlock::clearTimer(int32_t index) {
    if (index < 0 || index >= kStatusCount) return;
    statusTimer[static_cast<size_t>(index)] = 0;
    if (index == 6) {
        attack = attackBase;
        defence = defenceBase;
    }
}

void StatusBlock::startEffect(int32_t index) {
    if (index == 18) {
        soundManager().mute();
    } else if (index == 5) {
        if (owner != nullptr) owner->model.anim.setSpeedFactor(kSlowSpeed, 0);
    } else if (index == 2 || index == 4) {
        int32_t& instance = statusEffect[static_cast<size_t>(index)];
        // The player gets no such effect, and a slot other than -1 already holds one, so a
        // repeated start does not spawn a second.
        if (owner == nullptr || owner == characterList().player || instance != -1) return;
        alchemy::Vec3 at = owner->frame.position;
        at.y += prmBodyHeight(prm);
        const alchemy::Vec3 scale{100.0f, 100.0f, 100.0f};
        instance = effectsWorld().spawn(0.0f, index == 2 ? kPoisonEffect : kCriticalUpEffect, &at, nullptr, &scale);
    }
}

}  // namespace zimbrel::game
