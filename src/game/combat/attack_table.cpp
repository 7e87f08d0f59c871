#include "game/combat/attack_table.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

namespace {

int32_t addVolume(AttackTable& table, const HitVolume& v) {
    for (size_t i = 0; i < table.volumes.size(); ++i) {
        if (!table.volumes[i].used) {
            table.volumes[i] = v;
            return static_cast<int32_t>(i);
        }
    }
    if (table.volumes.size() >= AttackTable::kMaxVolumes) return -1;
    table.volumes.push_back(v);
    return static_cast<int32_t>(table.volumes.size() - 1);
}

}  // namespace

int32_t AttackTable::addBoxVolume(float b, float a, float c, Chr* owner) {
    return addVolume(*this, HitVolume{true, true, a, b, c, owner});
}

int32_t AttackTable::addCylinderVolume(float a, float b, Chr* owner) {
    return addVolume(*this, HitVolume{true, false, a, b, 0.0f, owner});
}

void AttackTable::releaseVolume(int32_t slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < volumes.size()) volumes[static_cast<size_t>(slot)] = HitVolume{};
}

void AttackTable::forgetChr(const Chr* chr) {
    for (HitVolume& v : volumes)
        if (v.owner == chr) v = HitVolume{};
}

void AttackTable::stopAttacksOf(AttackTable&, const Chr*, int32_t) {}

void AttackTable::clear() { volumes.clear(); }

void AttackTable::resolve() {}

AttackTable& attackTable() { return gameSession().attacks; }

}  // namespace zimbrel::game
