/*
 * Carries out what the item rules ask of a character by forwarding to the Chr behind an adapter,
 * which is looked up again for each operation. When the character is gone, queries give a neutral
 * answer and changes do nothing to it. Adapters come from a cache shared by the session, so a
 * character keeps one adapter until chrAccessClear. Bonuses for the player are worked out on
 * demand from the bag and context in itemRulesEnv, so stored status values stay free of them and
 * equipment changes count at once.
 */
#include "game/objects/chr_adapter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "alchemy/igb_scene.h"
#include "audio/sound_manager.h"
#include "game/chr/chr_model.h"
#include "game/chr/equip_models.h"
#include "game/combat/hit_effects.h"
#include "game/combat/knockback.h"
#include "game/combat/prm_char_fields.h"
#include "game/effects/effects_world.h"
#include "game/floor/dungeon.h"
#include "game/items/item_codes.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

// A cell word holds its kind in bits 12 to 15 and, for a room, the room index in the low four
// bits: 0x1003 is room 3.
constexpr uint32_t kCellKindMask = 0xF000;
constexpr uint32_t kCellRoomKind = 0x1000;
// Operand ids count up from here, so 0xFFFFFF is variable 0 and 0x1000001 is variable 2.
constexpr uint32_t kAiVarFirst = 0xFFFFFF;
constexpr uint32_t kAiFlagOperand = 0x1000007;
constexpr uint32_t kAiModeOperand = 0x1000008;
constexpr uint32_t kAiFlagBit = 1u << 0;
constexpr uint32_t kSealBlocksFlag = 972;
constexpr uint32_t kWornItemFlag = 971;
constexpr uint32_t kHighVtFlag = 813;
constexpr uint32_t kLowLevelFlag = 974;
constexpr uint32_t kHardModeFlag = 88;
constexpr int32_t kStatCap = 999;

// Limits a stored stat to 0 to 999: -5 becomes 0 and 1000 becomes 999.
int32_t capStat(int32_t value) { return value >= 1000 ? kStatCap : std::max(value, 0); }

bool isThePlayer(const Chr* chr) { return chr != nullptr && chr == characterList().player; }

// Both environment pointers can be null, so the equipment rules below test them and fall back to
// the bare status values.
Inventory* envBag() { return itemRulesEnv().bag; }
ItemContext* envContext() { return itemRulesEnv().context; }

// The range test depends on the numeric order of the category constants from kCatSD to kCatWG.
// Null means the item contributes nothing: an empty slot, no context, or another category.
const data::PrmItemRecord* equippedRow(const ItemInstance* item) {
    const ItemContext* ctx = envContext();
    if (item == nullptr || ctx == nullptr || item->category < kCatSD || item->category > kCatWG) return nullptr;
    return itemParamsOf(*ctx, *item);
}

// The bit of a worn item number for the status immunity.
uint32_t immunityBitOfNumber(int32_t number) {
    // The bits do not follow the number order: 13 gives 64, while 14 and 15 give 16 and 32. An
    // unlisted number gives 0, so callers can OR the result in without a test.
    switch (number) {
        case 9: return 1;
        case 10: return 2;
        case 11: return 4;
        case 12: return 8;
        case 13: return 64;
        case 14: return 16;
        case 15: return 32;
        default: return 0;
    }
}

// Immunity that belongs to an item code as a whole. The masks combine the same bits as above: 0x3D
// for CT16 is 1, 4, 8, 16 and 32, which leaves out 2.
uint32_t fixedImmunityMask(uint32_t code) {
    // clang-format off
    static constexpr std::pair<uint32_t, uint32_t> kMasks[] = {
        {itemCode("WG10"), 0x1F}, {itemCode("WG06"), 0x01}, {itemCode("CT16"), 0x3D},
        {itemCode("WG07"), 0x12}, {itemCode("WG08"), 0x05}, {itemCode("WG09"), 0x18},
    };
    // clang-format on
    for (const auto& [c, mask] : kMasks)
        if (c == code) return mask;
    return 0;
}

}  // namespace

// The adapter cache.

CharacterAccess* chrAccessFor(Chr* chr) { return chrAdapterFor(chr); }

// The map owns the adapter and the caller only borrows it. Looking up a new id creates an empty
// slot, which is filled at once. A null character gets the neutral adapter, so the result is never
// null.
ChrAdapter* chrAdapterFor(Chr* chr) {
    ChrAccessCache& cache = chrAccessCache();
    if (chr == nullptr) return &cache.neutral;
    std::unique_ptr<ChrAdapter>& slot = cache.adapters[chr->id];
    if (!slot) slot = std::make_unique<ChrAdapter>(chr);
    return slot.get();
}

// A null access, an implementation other than ChrAdapter and an adapter whose character is gone
// all give null, so callers can pass an optional attacker straight through.
Chr* chrOfAccess(const CharacterAccess* access) {
    const auto* adapter = dynamic_cast<const ChrAdapter*>(access);
    return adapter != nullptr ? adapter->chr() : nullptr;
}

// Items have to let go of their adapters before the map deletes them, otherwise they would be left
// with dangling pointers.
void chrAccessClear() {
    itemsGame().forgetCharacters();
    chrAccessCache().adapters.clear();
    equipClearAll();
}

// The equipment's modifiers and the effective maxima.

void equipCollectModifiers(std::vector<EquipModifier>& list) {
    // Clearing first means that a missing bag yields an empty list and not the entries of an
    // earlier call.
    list.clear();
    const Inventory* bag = envBag();
    if (bag == nullptr) return;
    for (const ItemInstance* item : bag->equipment) {
        const data::PrmItemRecord* row = equippedRow(item);
        if (row == nullptr) continue;
        for (int32_t j = 0; j < 2; ++j) list.push_back({&row->groups[size_t(j)], item});
    }
}

// Adds up the matching entries without a limit; the effective maxima apply the cap. With base 100
// and one mode 1 entry for the stat whose values[2] is 20, the result is 120.
int32_t equipApplyModifiers(int32_t base, int32_t stat) {
    std::vector<EquipModifier> list;
    equipCollectModifiers(list);
    for (const EquipModifier& m : list)
        if (m.entry->byte1 == 1 && m.entry->byte0 == stat) base += m.entry->values[2];
    return base;
}

// Joins three sources: the worn instance with its link, the items linked to an equipped coat, and
// the fixed masks of equipped items. Bits are only ORed in, so duplicates do no harm.
uint32_t equipStatusImmunity() {
    uint32_t bits = 0;
    // The worn instance hangs on the player's status and not in the bag, so this part counts even
    // when there is no bag.
    if (const Chr* player = characterList().player; player != nullptr && player->status.wornInstance != nullptr) {
        const ItemInstance* worn = player->status.wornInstance;
        bits |= immunityBitOfNumber(worn->number);
        if (worn->linkB != nullptr) bits |= immunityBitOfNumber(worn->linkB->number);
    }
    const Inventory* bag = envBag();
    if (bag == nullptr) return bits;
    for (const ItemInstance* item : bag->equipment) {
        if (item == nullptr || item->category > kCatWG) continue;
        // Follows the coat's chain for two links at most. The linked items' numbers are looked up,
        // not the coat's own.
        if (item->category == kCatCT && item->linkB != nullptr) {
            bits |= immunityBitOfNumber(item->linkB->number);
            if (item->linkB->linkB != nullptr) bits |= immunityBitOfNumber(item->linkB->linkB->number);
        }
        const data::PrmItemRecord* row = equippedRow(item);
        if (row == nullptr) continue;
        // The mode 5 entry only switches the immunity on; which bits it gives depends on the item
        // code. Two such entries on one item give the same mask as one.
        for (int32_t j = 0; j < 2; ++j)
            if (row->groups[size_t(j)].byte1 == 5) bits |= fixedImmunityMask(item->code);
    }
    return bits;
}

// Only the player's block gets equipment and bag bonuses; others return the stored maximum as it
// is. The cap comes after both additions: 980 stored plus 30 from equipment gives 999.
int32_t statusMaxHpEffective(const StatusBlock& status) {
    if (!isThePlayer(status.owner)) return status.maxHp;
    const int32_t a = equipApplyModifiers(status.maxHp, 1);
    const ItemContext* ctx = envContext();
    const Inventory* bag = envBag();
    return std::min(bag != nullptr && ctx != nullptr ? a + bag->maxHpBonus(*ctx) : a, kStatCap);
}

// Works like the HP maximum, but with modifier stat 2 and the bag's VT bonus.
int32_t statusMaxVtEffective(const StatusBlock& status) {
    if (!isThePlayer(status.owner)) return status.maxVt;
    const int32_t a = equipApplyModifiers(status.maxVt, 2);
    const ItemContext* ctx = envContext();
    const Inventory* bag = envBag();
    return std::min(bag != nullptr && ctx != nullptr ? a + bag->maxVtBonus(*ctx) : a, kStatCap);
}

// These members let code that holds only a StatusBlock get the same equipment-aware maxima as the
// adapter.
int32_t StatusBlock::maxHpEffective() const { return statusMaxHpEffective(*this); }
int32_t StatusBlock::maxVtEffective() const { return statusMaxVtEffective(*this); }

// Who it is and where it stands.

bool ChrAdapter::isPlayer() const { return isThePlayer(chr()); }

int32_t ChrAdapter::kind() const {
    const Chr* c = chr();
    return c != nullptr ? static_cast<int32_t>(c->kind) : -1;
}

uint32_t ChrAdapter::tag() const {
    const Chr* c = chr();
    return c != nullptr ? c->tag : 0;
}

bool ChrAdapter::isGone() const {
    const Chr* c = chr();
    return c == nullptr || c->removed();
}

bool ChrAdapter::isAlive() const {
    const Chr* c = chr();
    return c != nullptr && c->status.hp != 0;
}

Vec3 ChrAdapter::position() const {
    const Chr* c = chr();
    return c != nullptr ? c->frame.position : Vec3{};
}

void ChrAdapter::setPosition(const Vec3& p) {
    if (Chr* c = chr()) c->frame.position = p;
}

// Without a character this is a unit vector along z and not zero, so the caller still has a usable
// direction.
Vec3 ChrAdapter::facing() const {
    const Chr* c = chr();
    return c != nullptr ? c->frame.forward : Vec3{0.0f, 0.0f, 1.0f};
}

// The item rules' two heights are the body height the hits use: where PRMCHAR
// would hold others is not known, and an effect at the feet is a worse guess.
float ChrAdapter::paramValueA() const {
    const Chr* c = chr();
    return c != nullptr ? prmBodyHeight(c->status.prm) : 0.0f;
}

float ChrAdapter::paramHeight() const { return paramValueA(); }

float ChrAdapter::bodyValueA() const {
    const Chr* c = chr();
    return c != nullptr ? c->collider.radius : 0.0f;
}

float ChrAdapter::headOffset() const {
    const Chr* c = chr();
    return c != nullptr ? c->collider.heightOffset : 0.0f;
}

// Gives 0 to 15 for a room cell, and -1 without a character, without a cell or on a cell of
// another kind.
int32_t ChrAdapter::roomIndex() const {
    const Chr* c = chr();
    if (c == nullptr || c->cell == nullptr || (*c->cell & kCellKindMask) != kCellRoomKind) return -1;
    return static_cast<int32_t>(*c->cell & 0xF);
}

// Any cell counts here, whatever its kind, so this can be true while roomIndex gives -1.
bool ChrAdapter::hasRoomCell() const {
    const Chr* c = chr();
    return c != nullptr && c->cell != nullptr;
}

// Finds the bone by exact name; on failure it returns false and leaves out untouched.
bool ChrAdapter::jointMatrix(const char* name, Mat4& out) const {
    Chr* c = chr();
    if (c == nullptr || name == nullptr) return false;
    const alchemy::SceneSkeleton* skeleton = c->model.mainSkeleton();
    if (skeleton == nullptr) return false;
    const std::vector<Mat4>& bones = chrBoneMatrices(*c);
    // The skeleton and the matrix list are separate arrays, so the shorter one bounds the search
    // and keeps both indices valid.
    const size_t limit = std::min(skeleton->bones.size(), bones.size());
    for (size_t i = 0; i < limit; ++i) {
        if (skeleton->bones[i].name != name) continue;
        const Mat4 world = chrWorldMatrix(*c);
        // The bone matrix comes first and the character's world matrix second; swapping them would
        // give a different transform.
        alchemy::mat4Multiply(out, bones[i], world);
        return true;
    }
    return false;
}

bool ChrAdapter::jointPosition(const char* name, Vec3& out) const {
    Mat4 m;
    if (!jointMatrix(name, m)) return false;
    // Elements 12 to 14 hold the translation, which is the joint's place in the world.
    out = {m[12], m[13], m[14]};
    return true;
}

// Status values.

#define ZIMBREL_STATUS_QUERY(method, type, expression, neutral) \
    type ChrAdapter::method() const {                           \
        const Chr* c = chr();                                   \
        return c != nullptr ? (expression) : (neutral);         \
    }
// The Base queries read the stored maxima, while maxHp and maxVt recompute the effective ones on
// each call, so for the player the two can differ.
ZIMBREL_STATUS_QUERY(hp, int32_t, c->status.hp, 0)
ZIMBREL_STATUS_QUERY(maxHpBase, int32_t, c->status.maxHp, 0)
ZIMBREL_STATUS_QUERY(maxHp, int32_t, statusMaxHpEffective(c->status), 0)
ZIMBREL_STATUS_QUERY(vt, int32_t, c->status.vt, 0)
ZIMBREL_STATUS_QUERY(maxVtBase, int32_t, c->status.maxVt, 0)
ZIMBREL_STATUS_QUERY(maxVt, int32_t, statusMaxVtEffective(c->status), 0)
ZIMBREL_STATUS_QUERY(attackMax, int32_t, c->status.attackBase, 0)
ZIMBREL_STATUS_QUERY(attack, int32_t, c->status.attack, 0)
ZIMBREL_STATUS_QUERY(defenseMax, int32_t, c->status.defenceBase, 0)
ZIMBREL_STATUS_QUERY(defense, int32_t, c->status.defence, 0)
ZIMBREL_STATUS_QUERY(statusBits, uint32_t, c->status.statusBits, 0u)
ZIMBREL_STATUS_QUERY(level, int32_t, c->status.level, 0)
ZIMBREL_STATUS_QUERY(experience, int32_t, c->status.experience, 0)
ZIMBREL_STATUS_QUERY(nextLevelExperience, int32_t, c->status.nextLevelExp, 0)
ZIMBREL_STATUS_QUERY(wornSealCode, uint32_t, c->status.wornItem, 0u)
ZIMBREL_STATUS_QUERY(attackBonus, int32_t, c->status.attackLevelBonus, 0)
ZIMBREL_STATUS_QUERY(wornItem, ItemInstance*, c->status.wornInstance, nullptr)
ZIMBREL_STATUS_QUERY(heldItem, ItemInstance*, c->heldItem, nullptr)
ZIMBREL_STATUS_QUERY(isHolding, bool, c->heldItem != nullptr, false)
ZIMBREL_STATUS_QUERY(isActive, bool, c->active(), false)
ZIMBREL_STATUS_QUERY(aiFlag0, bool, (c->ai.flags & kAiFlagBit) != 0, false)
#undef ZIMBREL_STATUS_QUERY

// The GetItem command sets the bit while the character's action must not be
// handed an item, and clears it again (so does every reset of its action).
bool ChrAdapter::catchBlocked() const {
    const Chr* c = chr();
    return c != nullptr && (c->itemPickup & 1u) != 0;
}

int32_t ChrAdapter::flagBonus(int32_t index) const {
    const Chr* c = chr();
    // An index outside the array answers 0, so callers need no range check of their own.
    if (c == nullptr || index < 0 || index >= StatusBlock::kBonusCount) return 0;
    return c->status.flagBonus[size_t(index)];
}

// For the player this is attack plus level bonus plus the bag's rating, scaled when the SD19 sword
// is in the first slot and HP is low. Other characters use their plain attack value.
int32_t ChrAdapter::attackTotal() const {
    const Chr* c = chr();
    if (c == nullptr) return 0;
    const StatusBlock& s = c->status;
    if (!isThePlayer(c)) return s.attack;
    const Inventory* bag = envBag();
    const ItemContext* ctx = envContext();
    // The bag's rating needs both bag and context; without them only the status values count.
    if (bag == nullptr || ctx == nullptr) return s.attack + s.attackLevelBonus;
    const int32_t total = s.attack + s.attackLevelBonus + bag->attackRating(*ctx);
    const ItemInstance* sword = bag->equipment[Inventory::kSlotSword];
    const data::PrmItemRecord* row = sword != nullptr && sword->code == itemCode("SD19") ? equippedRow(sword) : nullptr;
    if (row == nullptr) return total;
    // The threshold uses the effective maximum, so equipment that raises maximum HP also raises
    // the HP at which the sword's factor sets in.
    const float m = static_cast<float>(statusMaxHpEffective(s));
    const float hp = static_cast<float>(s.hp);
    // Entry 1 is tested before entry 0 and the first match wins, so the order decides which factor
    // applies when HP is under both thresholds.
    for (int32_t j : {1, 0}) {
        const data::PrmItemGroup& entry = row->groups[size_t(j)];
        // values[1] is the HP threshold and values[2] the factor, both in percent. With 30 and
        // 150, a maximum of 200 and 50 HP, 60 is at least 50, so a total of 80 becomes 120.
        if (static_cast<float>(entry.values[1]) / 100.0f * m >= hp)
            return static_cast<int32_t>(static_cast<float>(entry.values[2]) / 100.0f * static_cast<float>(total));
    }
    return total;
}

// Status changes.

bool ChrAdapter::addHp(int32_t delta) {
    Chr* c = chr();
    return c != nullptr && c->status.addHp(delta);
}

void ChrAdapter::addVt(int32_t delta) {
    if (Chr* c = chr()) c->status.addVt(delta);
}

void ChrAdapter::addMaxHp(int32_t delta) {
    Chr* c = chr();
    if (c == nullptr) return;
    c->status.maxHp = capStat(c->status.maxHp + delta);
    // Raising the maximum does not heal; lowering it cuts HP that would exceed the new effective
    // maximum.
    c->status.hp = std::min(c->status.hp, statusMaxHpEffective(c->status));
}

void ChrAdapter::addMaxVt(int32_t delta) {
    Chr* c = chr();
    if (c == nullptr) return;
    c->status.maxVt = capStat(c->status.maxVt + delta);
    c->status.vt = std::min(c->status.vt, statusMaxVtEffective(c->status));
    // The test reads the stored maximum, so a VT bonus from equipment alone does not set the flag.
    if (isThePlayer(c) && c->status.maxVt >= 500) GameFlags::instance().set(kHighVtFlag);
}

void ChrAdapter::addAttack(int32_t delta) {
    // Moves the current value only within 0 to attackBase. The inner max keeps the upper bound
    // from falling below 0, because std::clamp is undefined when its bounds are reversed.
    if (Chr* c = chr()) c->status.attack = std::clamp(c->status.attack + delta, 0, std::max(c->status.attackBase, 0));
}

void ChrAdapter::addAttackMax(int32_t delta) {
    Chr* c = chr();
    if (c == nullptr) return;
    c->status.attackBase = capStat(c->status.attackBase + delta);
    // The current value follows the base down but not up; addAttack is what raises it.
    c->status.attack = std::min(c->status.attack, c->status.attackBase);
}

void ChrAdapter::addDefense(int32_t delta) {
    if (Chr* c = chr())
        c->status.defence = std::clamp(c->status.defence + delta, 0, std::max(c->status.defenceBase, 0));
}

void ChrAdapter::addDefenseMax(int32_t delta) {
    Chr* c = chr();
    if (c == nullptr) return;
    c->status.defenceBase = capStat(c->status.defenceBase + delta);
    c->status.defence = std::min(c->status.defence, c->status.defenceBase);
}

uint32_t ChrAdapter::applyStatus(uint32_t bits) {
    Chr* c = chr();
    return c != nullptr ? c->status.inflictStatus(bits) : 0u;
}

uint32_t ChrAdapter::cureStatus(uint32_t bits) {
    Chr* c = chr();
    return c != nullptr ? c->status.cure(bits) : 0u;
}

void ChrAdapter::cureAllStatus() {
    if (Chr* c = chr()) c->status.cureAll();
}

void ChrAdapter::applyStatus80() {
    if (Chr* c = chr()) c->status.inflictStatus(0x80);
}

void ChrAdapter::levelUp() {
    // Grants exactly what is missing, 30 when 70 of 100 is reached, so the gain goes through
    // addExperience like any other.
    if (Chr* c = chr()) c->status.addExperience(c->status.nextLevelExp - c->status.experience);
}

// Undoes one level directly in the status block; level 1 is the floor.
void ChrAdapter::levelDown() {
    Chr* c = chr();
    if (c == nullptr || c->status.level < 2) return;
    StatusBlock& s = c->status;
    const int32_t level = s.level;
    const int32_t total = levelExpTotal(level);
    s.attackLevelBonus -= 1;
    s.defenceLevelBonus -= 1;
    s.level = level - 1;
    s.nextLevelExp = total;
    // Leaves experience one point short of nextLevelExp, so with a total of 100 the character
    // stands at 99.
    s.experience = total - 1;
    // Falling to level 1 sets a fixed maximum. Higher levels lose 2 to 8 points picked from the
    // table, where 5 fills seven of the 21 entries, and the result stops at 0.
    if (level == 2) {
        s.maxHp = GameFlags::instance().test(kHardModeFlag) ? 99 : 100;
    } else {
        // clang-format off
        static constexpr int32_t kLoss[21] = {2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 8};
        // clang-format on
        s.maxHp = std::max(0, s.maxHp - kLoss[randomBelow(gameRandomState(), 21)]);
    }
    // Has to follow the new maximum, or HP could stay above it.
    s.hp = std::min(s.hp, statusMaxHpEffective(s));
    if (s.level < 15) GameFlags::instance().clear(kLowLevelFlag);
    soundManager().playSe(1.0f, 143);
}

void ChrAdapter::addExperience(int32_t amount) {
    if (Chr* c = chr()) c->status.addExperience(amount);
}

// A nonzero code is stored, and ST19 also raises the flag. Zero takes the seal off and drops the
// flag, but does nothing if no seal was stored.
void ChrAdapter::setWornSealCode(uint32_t code) {
    Chr* c = chr();
    if (c == nullptr) return;
    if (code != 0) {
        c->status.wornItem = code;
        if (code == itemCode("ST19")) GameFlags::instance().set(kSealBlocksFlag);
    } else if (c->status.wornItem != 0) {
        c->status.wornItem = 0;
        GameFlags::instance().clear(kSealBlocksFlag);
    }
}

void ChrAdapter::setWornItem(ItemInstance* item) {
    Chr* c = chr();
    if (c == nullptr) return;
    // Keep both pointers equal: the immunity rules and wornItem read the one in the status block.
    c->status.wornInstance = item;
    c->wornItem = item;  // the weapon trails read the character's copy
    GameFlags::instance().set(kWornItemFlag);
}

bool ChrAdapter::roomAllowsAction() const {
    const Chr* c = chr();
    return c != nullptr && chrRoomAllowsAction(*c);
}

bool chrRoomAllowsAction(const Chr& c) {
    if (c.status.owner == nullptr) return true;
    // Searching with rfind from position 0 matches only at the start, so this tests the tag's
    // first three characters.
    const std::string tagText = tagToTrimmedString(c.tag);
    if (tagText.rfind("E16", 0) == 0 || tagText.rfind("E19", 0) == 0) return false;
    const Dungeon* dungeon = currentDungeon();
    if (c.cell == nullptr || (*c.cell & kCellKindMask) != kCellRoomKind || dungeon == nullptr) return true;
    const int32_t room = static_cast<int32_t>(*c.cell & 0xF);
    // The cell can encode up to room 15, so the index is checked against the floor's count before
    // it is used.
    if (room >= dungeon->roomCount) return true;
    // The switch compares the room's id and not its index in the array.
    const int32_t t = dungeon->rooms[size_t(room)].id;
    switch (dungeon->fdt.mapNumber) {
        case 4: return !(t >= 12 && t <= 13);
        case 2: return !(t >= 20 && t <= 21);
        case 0: return !(t >= 21 && t <= 24);
        default: return true;
    }
}

// A change of zero runs the status block's own HP and VT handling without adding anything.
void ChrAdapter::clampHpVt() {
    addHp(0);
    addVt(0);
}

void ChrAdapter::spawnHeadEffect() {
    Mat4 m;
    const bool found = jointMatrix("Head", m);
    // The effect is spawned whether or not the joint was found; only its placement needs the
    // matrix.
    const int32_t id = effectsWorld().spawn(0.0f, 104);
    if (!found) return;
    // Overwrites just the diagonal. The translation in elements 12 to 14 stays, so the effect
    // remains at the head joint.
    m[0] = m[5] = m[10] = 100.0f;
    effectsWorld().setMatrix(id, m);
}

// Damage and reactions.

int32_t ChrAdapter::damageFrom(const CharacterAccess* attacker, int32_t power, uint32_t elementBits) const {
    // Only computes the amount; takeDamage is what applies it.
    const Chr* c = chr();
    if (c == nullptr) return 0;
    const Chr* q = chrOfAccess(attacker);
    const float e = c->status.incomingDamageScale(q);
    const float f = c->status.elementDamageBonus(elementBits);
    float b = 1.0f;
    float d = 1.0f;
    float level = 0.0f;
    // Bonuses and level count only when the player attacks. Any other attacker, or none, leaves
    // the factors at 1 and the level at 0.
    if (isThePlayer(q)) {
        // A bonus of 255 in slot 2 gives a factor of 1.5, and the same value in slot 3 gives 2.
        b = 1.0f + static_cast<float>(q->status.flagBonus[2]) / 255.0f * 0.5f;
        d = 1.0f + static_cast<float>(q->status.flagBonus[3]) / 255.0f;
        level = static_cast<float>(q->status.level);
    }
    // Each attacker level counts as two points of power. Level 5 with power 20 gives 30 while all
    // factors are neutral, and 45 with a b of 1.5. The cast drops the fraction.
    const float result = b * e * d * (f + 1.0f) * (2.0f * level + static_cast<float>(power));
    return static_cast<int32_t>(result);
}

bool ChrAdapter::takeDamage(const CharacterAccess* attacker, int32_t damage, uint32_t hitFlags) {
    Chr* c = chr();
    return c != nullptr && c->status.applyDamage(chrOfAccess(attacker), damage, hitFlags, nullptr, nullptr);
}

void ChrAdapter::hitReaction(uint32_t hitFlags) {
    if (Chr* c = chr()) combatHitFeedback(*c, nullptr, hitFlags, nullptr);
}

// Empties the hand and passes the pointer to the caller; a second call gives null.
ItemInstance* ChrAdapter::releaseHeld() {
    Chr* c = chr();
    if (c == nullptr) return nullptr;
    ItemInstance* item = c->heldItem;
    c->heldItem = nullptr;
    return item;
}

void ChrAdapter::kill() {
    if (Chr* c = chr()) chrStartDying(*c, 0);
}

void ChrAdapter::reactAtPoint(uint32_t hitFlags, const Vec3& point, int32_t mode) {
    if (Chr* c = chr()) chrApplyKnockback(*c, hitFlags, point, mode != 0);
}

void ChrAdapter::linkIdle() {
    if (Chr* c = chr()) linkPlayerIdle(*c);
}

bool ChrAdapter::actionStartsWith(const char* letters) const {
    const Chr* c = chr();
    if (c == nullptr || letters == nullptr) return false;
    const char* name = c->runner.currentName();
    // Compares two characters at most, so "TH" matches each name that begins with it.
    return name != nullptr && std::strncmp(name, letters, 2) == 0;
}

// Refuses while something is held, so the earlier item's pointer is not overwritten and lost.
bool ChrAdapter::tryHold(ItemInstance* item) {
    Chr* c = chr();
    if (c == nullptr || c->heldItem != nullptr) return false;
    c->heldItem = item;
    return true;
}

void ChrAdapter::setAiFlag(uint32_t operandId) {
    Chr* c = chr();
    if (c == nullptr) return;
    AiSeqRunner& ai = c->ai;
    // Testing the lower bound first keeps the unsigned subtraction from wrapping. This branch also
    // goes before the two special operands: 0x1000007 would be index 8, so they are reached only
    // while the array ends before them.
    if (operandId >= kAiVarFirst && operandId - kAiVarFirst < std::size(ai.vars)) {
        ai.vars[operandId - kAiVarFirst] = 1;
    } else if (operandId == kAiFlagOperand) {
        ai.flags |= kAiFlagBit;
    } else if (operandId == kAiModeOperand) {
        // Sets bit 2 and clears bit 4 in one step, so flags of 5 become 3.
        ai.flags = (ai.flags | 2u) & ~4u;
    }
}

bool ChrAdapter::aiValue(uint32_t operandId) const {
    Chr* c = chr();  // reading a value fills the runner's per-tick cache
    return c != nullptr && c->ai.value(operandId) != 0;
}

}  // namespace zimbrel::game
