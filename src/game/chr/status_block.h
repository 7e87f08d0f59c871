// A character's HP, VT, attack, defence, resistances, status effects, level
// and flag bonuses, filled from its PRMCHAR record. The rules that change them
// in play (damage, healing, status effects, level-ups) live with the combat
// rules.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::data {
struct PrmCharRecord;
}

namespace zimbrel::game {

struct Chr;
struct ItemInstance;

// HP below 30 % of the maximum, compared with the console's float rounding:
// exactly 30 % is not low.
bool statusHpLow(int32_t hp, int32_t maxHp);

struct StatusBlock {
    static constexpr int kStatusCount = 19;
    static constexpr int kBonusCount = 5;
    static constexpr uint32_t kInvulnerable = 1u << 16;

    Chr* owner = nullptr;
    const data::PrmCharRecord* prm = nullptr;
    int32_t maxHp = 0;
    int32_t hp = 0;
    int32_t maxVt = 0;
    int32_t vt = 0;
    int32_t attackBase = 0;
    int32_t attack = 0;
    int32_t attackLevelBonus = 0;
    int32_t defenceBase = 0;
    int32_t defence = 0;
    int32_t defenceLevelBonus = 0;
    int32_t critical = 0;
    int32_t param1 = 0;
    std::array<int32_t, 6> resist{};
    std::array<int32_t, kStatusCount> statusResist{};
    uint32_t statusBits = 0;
    std::array<int32_t, kStatusCount> statusTimer{};
    std::array<int32_t, kStatusCount> statusEffect{};
    int32_t level = 0;
    int32_t experience = 0;
    int32_t nextLevelExp = 0;
    uint32_t wornItem = 0;  // four-character code of the worn item, 0 none
    std::array<int32_t, kBonusCount> flagBonus{};
    ItemInstance* wornInstance = nullptr;
    ItemInstance* wornLink = nullptr;
    float dropScale = 1.0f;  // the death drop's scale, set by a kill
    // The item this character stole and carries until it dies; owned by the
    // game access, so a user checks that it still owns it.
    ItemInstance* stolenItem = nullptr;

    StatusBlock() { statusEffect.fill(-1); }

    // Binds the character's PRMCHAR record and fills from it.
    static void init(StatusBlock& status, Chr& chr);
    // Refills from the bound record; nothing without one.
    static void initFromParams(StatusBlock& status);
    // The player's new-run values.
    static void initPlayerDefaults(StatusBlock& status);
    // Rebuilds the five sums from the game flags and sets the threshold flags.
    static void recountFlagBonuses(StatusBlock& status);

    // The status rules (combat).
    // hp += delta, clamped to 0..maxHpValue(); for the player the HUD and the
    // low-HP flags follow. True when the old HP plus the change is above 0.
    bool addHp(int32_t delta);
    // vt += delta, clamped to 0..effectiveMaxVt(); for the player the HUD, the
    // low-VT flags and the VT counter follow.
    void addVt(int32_t delta);
    // The maximum HP: ChrRuntimeHooks slot 20 when installed, else effectiveMaxHp().
    int32_t maxHpValue() const;
    int32_t maxVtEffective() const;
    int32_t maxHpEffective() const;
    int32_t effectiveMaxHp() const { return maxHpEffective(); }
    int32_t effectiveMaxVt() const { return maxVtEffective(); }
    int32_t attackPower(int32_t hand) const;
    int32_t defensePower() const;
    int32_t criticalRate() const;
    // The applied bits of the request (bits 20 and 21 modify status 7).
    uint32_t inflictStatus(uint32_t requested);
    void restartStatusTimer(int32_t index);
    void applyInstantStatus(uint32_t bits);
    uint32_t cure(uint32_t mask);
    uint32_t cureAll();
    void endStatus(int32_t index);
    void setStatusVisual(int32_t index, bool show);
    // Once per character update.
    void tick();
    // True when the hit killed.
    bool applyDamage(Chr* attacker, int32_t amount, uint32_t effectBits, ItemInstance* drainItem, Chr* other);
    // True when a level was gained.
    bool addExperience(int32_t amount);
    float elementDamageBonus(uint32_t damageBits) const;
    float difficultyDamageScale(const Chr* attacker) const;
    float incomingDamageScale(const Chr* attacker) const;
    bool isPlayer() const;
    bool hasStatus(int32_t index) const { return (statusBits & (1u << index)) != 0; }

    // The game's side of the status effects (game flags, timers, visible parts).
    // Applies a whole status mask as if just inflicted (a save restore, the
    // flags' player-status report); returns every requested bit of 0..18.
    uint32_t applyStatusMask(uint32_t mask);
    void clearTimer(int32_t index);
    void startEffect(int32_t index);
};

// The experience total of a level: the sum of 3 k k for k = 2 .. level (2..99).
int32_t levelExpTotal(int32_t level);

}  // namespace zimbrel::game
