// The equipment models shown on the player: weapons, the gun and its holster
// parts, the coat with its shadow, and the wings, kept in step with the bag's
// equipment slots.
#include <cstdio>
#include <string>

#include "game/chr/equip_models.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kGun = itemCode("GN00");
constexpr uint32_t kCoatTakenOff = itemCode("CTXX");
// Model slots on the character. The first weapon's slot has no name here and appears as a plain 1.
constexpr int32_t kModelSecondHand = 2;
constexpr int32_t kModelWing = 3;
constexpr int32_t kModelGun = 4;
constexpr int32_t kModelHolsterB = 5;
constexpr int32_t kModelHolsterA = 6;
constexpr const char* kGunModel = "DATA/OBJ/OBJ002.IGB";
constexpr const char* kHolsterModel = "DATA/OBJ/OBJ043.IGB";

// Characters are packed from the lowest byte up, so k = 0 is the first letter and 2 and 3 are the
// number's digits.
char codeChar(uint32_t code, int k) { return static_cast<char>((code >> (8 * k)) & 0xFF); }

// "DATA/OBJ/<prefix><third><fourth>.IGB"; empty (and logged) for a code that is not all [0-9A-Z],
// since a code read from a save file may hold any bytes.
std::string objPath(const char* prefix, uint32_t code) {
    if (!itemCodeIsPathSafe(code)) {
        logLine("items: no model for item code " + std::to_string(code) + " (not 0-9 and A-Z)");
        return {};
    }
    char path[64];
    std::snprintf(path, sizeof path, "DATA/OBJ/%s%c%c.IGB", prefix, codeChar(code, 2), codeChar(code, 3));
    return path;
}

// Without a bag or context the answer is -1, which matches none of the stances tested below.
int32_t stance() {
    const ItemRulesEnv& env = itemRulesEnv();
    return env.bag != nullptr && env.context != nullptr ? env.bag->weaponStance(*env.context) : -1;
}

int32_t gunCount() { return itemRulesEnv().bag != nullptr ? itemRulesEnv().bag->countCode(kGun) : 0; }

void attachHolster(Chr& chr) {
    // Only part A is tested, so both parts must be attached and detached together.
    if (equipHasModel(chr, kModelHolsterA)) return;
    equipAttachModel(chr, kModelHolsterA, kGunModel);
    equipAttachModel(chr, kModelHolsterB, kHolsterModel);
}

uint32_t codeOf(const ItemInstance* item) { return item != nullptr ? item->code : 0; }

}  // namespace

// In stance 3 the gun model is attached whatever the code is. Otherwise the code names a sword
// model, and dual puts the same model in the second hand too.
void ChrAdapter::equipAttachWeapon(Chr& chr, uint32_t code, bool dual) {
    if (stance() == 3) {
        // With a single gun, the one in hand is the one the holster showed, so the holster goes.
        // With more guns it stays.
        if (gunCount() == 1) {
            equipDetachModel(chr, kModelGun);
            if (equipHasModel(chr, kModelHolsterA)) {
                equipDetachModel(chr, kModelHolsterA);
                equipDetachModel(chr, kModelHolsterB);
            }
        }
        equipAttachModel(chr, kModelGun, kGunModel);
        return;
    }
    const std::string path = objPath("SD", code);
    if (path.empty()) return;
    // In stance 1 a lone weapon is placed in the second-hand slot instead of slot 1.
    equipAttachModel(chr, stance() == 1 ? kModelSecondHand : 1, path.c_str());
    if (dual) equipAttachModel(chr, kModelSecondHand, path.c_str());
}

void ChrAdapter::equipTakeOffWeapon(Chr& chr, uint32_t code, int32_t slot) {
    chrUnloadAnimSet(chr, 0);
    // A first weapon whose code does not begin with S was shown as the gun, so its model sits in
    // the gun slot. The holster appears if the bag still has a gun.
    if (slot == 1 && code != 0 && codeChar(code, 0) != 'S') {
        if (gunCount() > 0) attachHolster(chr);
        slot = kModelGun;
    }
    equipDetachModel(chr, slot);
}

void ChrAdapter::attachCoat(uint32_t code) {
    Chr* c = chr();
    if (c == nullptr) return;
    coatModelCode = code;
    const std::string path = objPath("CT", code);
    if (path.empty()) return;
    equipAttachCoat(*c, path.c_str());
    const int32_t n = itemNumberOf(code);
    if (n < 0 || n > 19) return;
    // Numbers 0, 2, 15 and 19 have no shadow; 3 to 8, 11 and 17 share the CT06 one; the rest up to
    // 19, such as 1 or 9, use this default.
    const char* shadow = "DATA/OBJ/CT01_KAGE.IGB";
    if (n == 0 || n == 2 || n == 15 || n == 19)
        shadow = nullptr;
    else if ((n >= 3 && n <= 8) || n == 11 || n == 17)
        shadow = "DATA/OBJ/CT06_KAGE.IGB";
    coatShadowPath = shadow;
    equipSetCoatShadow(*c, shadow);
}

// When one coat replaces another, putBodyBack is false because attachCoat follows at once; it is
// true only when the coat slot becomes empty.
void ChrAdapter::detachCoat(Chr& chr, bool putBodyBack) {
    if (equipHasCoat(chr)) {
        equipDetachCoat(chr);
        coatModelCode = kCoatTakenOff;
        coatShadowPath = nullptr;
        equipSetCoatShadow(chr, nullptr);
    } else {
        equipStashBody(chr, false);
    }
    if (putBodyBack) equipStashBody(chr, true);
}

// Compares the bag's codes with shownEquip and touches only the models that differ, so repeated
// calls are cheap. Weapons come first, then coat and wings, and last the animation if a weapon
// changed.
void ChrAdapter::refreshEquipVisuals() {
    Chr* c = chr();
    const ItemRulesEnv& env = itemRulesEnv();
    if (c == nullptr || env.bag == nullptr || env.context == nullptr) return;
    const auto& slots = env.bag->equipment;
    const uint32_t s0 = codeOf(slots[0]);
    const uint32_t s1 = codeOf(slots[1]);
    bool changed = false;
    if (s0 != 0 && s1 != 0) {
        // Two swords: the first sword's model in both hands.
        if (shownEquip[1] != s1) {
            equipTakeOffWeapon(*c, shownEquip[0], 1);
            chrUnloadAnimSet(*c, 0);
            equipDetachModel(*c, kModelSecondHand);
            equipAttachWeapon(*c, s0, true);
            shownEquip[1] = s1;  // the second sword's code, so that the next refresh sees no change
            shownEquip[0] = s0;
            changed = true;
        }
    } else {
        // Fewer than two weapons are equipped now, so a second-hand model left from before is
        // removed before the first slot is compared.
        if (shownEquip[1] != 0) {
            chrUnloadAnimSet(*c, 0);
            equipDetachModel(*c, kModelSecondHand);
            shownEquip[1] = 0;
            changed = true;
        }
        if (s0 != 0 && shownEquip[0] != s0) {
            chrUnloadAnimSet(*c, 0);
            equipDetachModel(*c, kModelSecondHand);
            chrUnloadAnimSet(*c, 0);
            int32_t slot = 1;
            // The old code, not the new one, decides which slot to empty: a gun shown until now
            // sits in the gun slot.
            if (shownEquip[0] != 0 && codeChar(shownEquip[0], 0) != 'S') {
                if (gunCount() > 0) attachHolster(*c);
                slot = kModelGun;
            }
            equipDetachModel(*c, slot);
            equipAttachWeapon(*c, s0, false);
            shownEquip[0] = s0;
            changed = true;
        } else if (s0 == 0 && shownEquip[0] != 0) {
            chrUnloadAnimSet(*c, 0);
            equipDetachModel(*c, kModelSecondHand);
            equipTakeOffWeapon(*c, shownEquip[0], 1);
            shownEquip[0] = 0;
            changed = true;
        }
    }
    // Slot 2 is the coat and slot 3 the wings. Neither sets changed, so swapping them does not
    // restart the animation.
    for (int32_t i : {2, 3}) {
        const uint32_t si = codeOf(slots[size_t(i)]);
        if (si == shownEquip[size_t(i)]) continue;
        if (si == 0) {
            if (i == 3)
                equipDetachModel(*c, kModelWing);
            else
                detachCoat(*c, true);
        } else if (i == 3) {
            equipDetachModel(*c, kModelWing);
            const std::string path = objPath("WG", si);
            if (!path.empty()) equipAttachModel(*c, kModelWing, path.c_str());
        } else {
            detachCoat(*c, false);
            attachCoat(si);
        }
        // Recorded even when the code gave no model path, so a bad code is logged once and not on
        // each refresh.
        shownEquip[size_t(i)] = si;
    }
    if (!changed) return;
    const int32_t s = stance();
    static constexpr const char* kSets[4] = {"AWOH", "AWTH", "AWDH", "AWAG"};
    // The set must match the new stance: stance 2 loads AWDH and later plays M003. Outside 0 to 3
    // no set is loaded and M005 is played.
    if (s >= 0 && s <= 3) chrLoadAnimSet(*c, 0, kSets[s]);
    // An action whose name begins with TH keeps its running animation; the new set is loaded by
    // then.
    if (actionStartsWith("TH")) return;
    static constexpr const char* kAnims[5] = {"M001", "M002", "M003", "M004", "M005"};
    chrPlayModelAnim(*c, kAnims[s >= 0 && s <= 3 ? s : 4]);
}

// Showing only adds the holster. Hiding checks gun and holster separately, and keep set to true
// removes both whatever the stance or gun count.
void ChrAdapter::setGunModels(bool show, bool keep) {
    Chr* c = chr();
    if (c == nullptr) return;
    if (show) {
        attachHolster(*c);
        return;
    }
    const ItemRulesEnv& env = itemRulesEnv();
    const int32_t s = stance();
    if (equipHasModel(*c, kModelGun) && (keep || env.bag == nullptr || env.context == nullptr || s != 3))
        equipDetachModel(*c, kModelGun);
    if (!equipHasModel(*c, kModelHolsterA)) return;
    // The holster stays while there are guns to spare: two guns are enough outside stance 3, but
    // in stance 3 one is in hand and it takes three.
    if (!keep && env.bag != nullptr && gunCount() > 1 + (s == 3 ? 1 : 0)) return;
    equipDetachModel(*c, kModelHolsterA);
    equipDetachModel(*c, kModelHolsterB);
}

}  // namespace zimbrel::game
