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
    bool addHp(int32_t delta);
    bool addVt(int32_t delta);
    int32_t maxHpValue() const;
    int32_t maxVtEffective() const;
    int32_t maxHpEffective() const;
    int32_t effectiveMaxHp() const { return maxHpEffective(); }
    int32_t effectiveMaxVt() const { return maxVtEffective(); }
    void applyDamage(Chr* attacker, int32_t amount);
    void tick();
    float incomingDamageScale() const;
    float elementDamageBonus(int32_t element) const;
    void inflictStatus(uint32_t mask);
    void endStatus(int32_t index);
    uint32_t cureAll();
    // Sets the timer of one status from its duration table; no bit, nothing shown.
    void restartStatusTimer(int32_t index);
    // The instant parts of an applied status set.
    void applyInstantStatus(uint32_t bits);
    // true starts the visible part of a status again, false stops it.
    void stopStatusVisual(int32_t index, bool show);

    // The game's side of the status effects (game flags, messages, visible parts).
    // Applies a whole status mask as if just inflicted (a save restore, the
    // flags' player-status report); returns every requested bit of 0..18.
    uint32_t applyStatusMask(uint32_t mask);
    void clearTimer(int32_t index);
    void startEffect(int32_t index);
};

// The experience total of a level: the sum of 3 k k for k = 2 .. level (2..99).
int32_t levelExpTotal(int32_t level);

}  // namespace zimbrel::game
