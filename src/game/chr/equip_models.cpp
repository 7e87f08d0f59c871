#include "game/chr/equip_models.h"

#include "game/chr/chr.h"
#include "game/shell/game_session.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kCoatSlot = 8;
constexpr int32_t kShadowSlot = 7;

std::string* entry(const Chr& chr, int32_t slot, bool create) {
    EquipModelTable& table = gameSession().equipModels;
    auto it = table.find(chr.id);
    if (it == table.end()) {
        if (!create) return nullptr;
        it = table.emplace(chr.id, std::array<std::string, 9>{}).first;
    }
    return &it->second[size_t(slot)];
}

void setSlot(Chr& chr, int32_t slot, const char* path) {
    if (path != nullptr)
        *entry(chr, slot, true) = path;
    else if (std::string* e = entry(chr, slot, false))
        e->clear();
}

bool hasSlot(const Chr& chr, int32_t slot) {
    const std::string* e = entry(chr, slot, false);
    return e != nullptr && !e->empty();
}

}  // namespace

void equipAttachCoat(Chr& chr, const char* path) { setSlot(chr, kCoatSlot, path); }
bool equipHasCoat(const Chr& chr) { return hasSlot(chr, kCoatSlot); }
void equipDetachCoat(Chr& chr) { setSlot(chr, kCoatSlot, nullptr); }
void equipSetCoatShadow(Chr& chr, const char* path) { setSlot(chr, kShadowSlot, path); }
void equipStashBody(Chr&, bool) {}

void equipAttachModel(Chr& chr, int32_t slot, const char* path) {
    if (slot >= 1 && slot <= 6 && path != nullptr) setSlot(chr, slot, path);
}

bool equipHasModel(const Chr& chr, int32_t slot) { return slot >= 1 && slot <= 6 && hasSlot(chr, slot); }

void equipDetachModel(Chr& chr, int32_t slot) {
    if (slot >= 1 && slot <= 6) setSlot(chr, slot, nullptr);
}

void equipClearAll() { gameSession().equipModels.clear(); }
void chrPlayModelAnim(Chr&, const char*) {}
void chrLoadAnimSet(Chr&, int32_t, const char*) {}
void chrUnloadAnimSet(Chr&, int32_t) {}
void linkPlayerIdle(Chr&) {}

}  // namespace zimbrel::game
