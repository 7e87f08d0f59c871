// The status rules of a StatusBlock. For now the least: HP and VT clamp to
// their maxima, damage subtracts, status bits are set and cleared; equipment
// maxima, damage scales, status timers, effects, messages and level-ups come
// with the combat issue.
#include <algorithm>

#include "game/chr/status_block.h"
#include "game/combat/chr_runtime_hooks.h"

namespace zimbrel::game {

bool StatusBlock::addHp(int32_t delta) {
    const int64_t next = static_cast<int64_t>(hp) + delta;
    hp = static_cast<int32_t>(std::clamp<int64_t>(next, 0, std::max(0, maxHpValue())));
    return hp > 0;
}

bool StatusBlock::addVt(int32_t delta) {
    const int64_t next = static_cast<int64_t>(vt) + delta;
    vt = static_cast<int32_t>(std::clamp<int64_t>(next, 0, std::max(0, maxVtEffective())));
    return vt > 0;
}

int32_t StatusBlock::maxHpValue() const {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.maxHp ? hooks.maxHp(*this) : maxHp;
}

int32_t StatusBlock::maxHpEffective() const { return maxHpValue(); }
int32_t StatusBlock::maxVtEffective() const { return maxVt; }

void StatusBlock::applyDamage(Chr*, int32_t amount) { addHp(-amount); }

void StatusBlock::tick() {}

float StatusBlock::incomingDamageScale() const { return 1.0f; }

float StatusBlock::elementDamageBonus(int32_t) const { return 0.0f; }

void StatusBlock::inflictStatus(uint32_t mask) { statusBits |= mask & ((1u << kStatusCount) - 1); }

void StatusBlock::endStatus(int32_t index) {
    if (index < 0 || index >= kStatusCount) return;
    statusBits &= ~(1u << index);
    statusTimer[static_cast<size_t>(index)] = 0;
}

uint32_t StatusBlock::cureAll() {
    const uint32_t cleared = statusBits & ((1u << kStatusCount) - 1);
    for (int32_t i = 0; i < kStatusCount; ++i)
        if (cleared & (1u << i)) endStatus(i);
    return cleared;
}

}  // namespace zimbrel::game
