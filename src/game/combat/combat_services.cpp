/*
 * Gives the combat rules shared access to rolls, runtime hooks, sounds and records. A hook slot
 * may be empty, so each is tested before its call, and an empty one gives an empty list, 0, false
 * or no action. The rolls draw from the characters' random generator, so an added or dropped roll
 * shifts the later ones.
 */
#include "game/combat/combat_services.h"

#include "alchemy/ps2_float.h"
#include "audio/sound_manager.h"
#include "data/prm.h"
#include "game/chr/chr.h"
#include "game/chr/chr_random.h"

namespace zimbrel::game {

bool chrIsPlayer(const Chr* chr) { return chr != nullptr && chr == characterList().player; }

// Relies on the order of the kinds: those after Enemy get null, which callers must handle.
StatusBlock* chrStatus(Chr* chr) {
    if (chr == nullptr || chr->kind > Chr::Enemy) return nullptr;
    return &chr->status;
}

uint32_t rollPercent() { return chrRandomBelow(100); }
uint32_t rollByte() { return chrRandomNext() >> 24; }
float rollFraction() { return chrRandomUnit(); }

// Builds a new list on each call, so callers can loop over it while other hooks run.
std::vector<EquipModifierRow> equipModifierRows() {
    std::vector<EquipModifierRow> rows;
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (hooks.equipModifiers) hooks.equipModifiers(rows);
    return rows;
}

// A percent roll of 0 to 99 is never below the 0 of an empty slot, so such a ring does not fire.
int32_t ringStrength(int32_t n) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.ringStrength ? hooks.ringStrength(n) : 0;
}

bool ringStrengthInstalled() { return static_cast<bool>(chrRuntimeHooks().ringStrength); }

bool runtimeItemMenuOpen() {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.itemMenuOpen && hooks.itemMenuOpen();
}

void showCountMessage(int32_t text, int32_t number) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (hooks.showMessage) hooks.showMessage(text, number);
}

void soundAt(int32_t id, const alchemy::Vec3& position) {
    const float at[3] = {position.x, position.y, position.z};
    soundManager().playSe3D(1.0f, id, at);
}

void soundPlain(int32_t id) { soundManager().playSe(1.0f, id); }

void spawnEffectAt(int32_t id, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (hooks.spawnEffect) hooks.spawnEffect(id, position, rotation, scale);
}

const data::PrmCharRecord* prmRecordForTag(uint32_t tag) {
    const data::PrmCharTable* table = characterList().prmChar;
    return table != nullptr ? table->findById(tag) : nullptr;
}

int32_t saturate(float value) { return alchemy::floatToIntSaturated(value); }

}  // namespace zimbrel::game
