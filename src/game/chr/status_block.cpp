/*
 * Fills a character's status values and rebuilds the sums that game flags earn. init looks up the
 * parameter record by the character's tag and initFromParams copies it; the player's fixed start
 * values come from initPlayerDefaults instead. recountFlagBonuses starts from zero and works from
 * the game flags alone, writing its results back as further flags, so it can run again whenever
 * those flags change.
 */
#include "game/chr/status_block.h"

#include <algorithm>

#include "alchemy/ps2_float.h"
#include "data/prm.h"
#include "game/chr/chr.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

// Game flags 1155 + j add row j to the five sums.
constexpr int kBonusFlagBase = 1155;
// Flags 1155 to 1218 own one row each. Each column adds up to 255, so a sum passes the last
// threshold, 254, only when all 64 flags are set.
constexpr std::array<std::array<int8_t, 5>, 64> kBonusRows = {{
    {6, 6, 6, 6, 6},  {5, 5, 5, 5, 5},  {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5},  {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5},
    {5, 5, 5, 5, 5},  {2, 10, 2, 2, 2}, {6, 2, 6, 4, 4}, {4, 8, 4, 2, 4},  {4, 2, 8, 2, 4}, {4, 2, 6, 2, 4},
    {2, 2, 2, 2, 10}, {6, 4, 2, 6, 2},  {2, 8, 6, 6, 2}, {2, 2, 2, 10, 2}, {2, 4, 6, 2, 6}, {10, 2, 2, 2, 2},
    {4, 4, 4, 4, 4},  {4, 2, 6, 4, 2},  {6, 4, 2, 4, 4}, {4, 2, 6, 4, 2},  {6, 2, 4, 2, 6}, {4, 4, 2, 6, 2},
    {6, 2, 4, 2, 6},  {2, 2, 10, 2, 2}, {2, 2, 2, 2, 8}, {2, 6, 8, 4, 2},  {2, 4, 2, 2, 8}, {6, 2, 6, 2, 6},
    {4, 6, 4, 6, 4},  {2, 4, 2, 6, 6},  {6, 4, 2, 2, 4}, {2, 6, 2, 8, 4},  {6, 6, 6, 6, 6}, {2, 6, 2, 8, 2},
    {6, 2, 4, 8, 2},  {2, 6, 6, 2, 6},  {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4},  {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4},
    {4, 4, 4, 4, 4},  {4, 4, 4, 4, 4},  {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4},  {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4},
    {4, 4, 4, 4, 4},  {2, 6, 4, 4, 6},  {4, 2, 4, 6, 4}, {6, 2, 2, 2, 2},  {4, 8, 2, 4, 2}, {6, 4, 4, 2, 2},
    {4, 6, 4, 2, 4},  {4, 2, 2, 8, 4},  {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4},  {2, 2, 2, 2, 2}, {4, 4, 4, 4, 4},
    {4, 4, 4, 4, 4},  {2, 2, 2, 2, 2},  {2, 2, 2, 2, 2}, {1, 1, 1, 1, 1},
}};
// Per category three thresholds; a sum above one sets flag 1221 + 3 c + n.
constexpr std::array<int32_t, 3> kThresholds = {85, 170, 254};
constexpr int kThresholdFlagBase = 1221;
// With this flag set the player's loaded base values stay at a new run.
constexpr int kKeepLoadedStatsFlag = 88;

// Words of the 180-byte record by byte offset (params1 from 12, params2 from 64).
int32_t word(const data::PrmCharRecord& r, int offset) {
    // Offset 40, for example, is params1[7]. Offsets 120 to 143 lie in none of the three arrays
    // and read as 0.
    if (offset >= 12 && offset < 64) return r.params1[static_cast<size_t>((offset - 12) / 4)];
    if (offset >= 64 && offset < 120) return r.params2[static_cast<size_t>((offset - 64) / 4)];
    if (offset >= 144 && offset < 180) return r.params4[static_cast<size_t>((offset - 144) / 4)];
    return 0;
}

}  // namespace

bool statusHpLow(int32_t hp, int32_t maxHp) {
    alchemy::Ps2FloatScope scope;
    // Truncation matters here: 100 times 0.3f is slightly above 30, and rounding to nearest would
    // call 30 of 100 low, while cutting the excess off gives exactly 30.
    return alchemy::ps2Mul(alchemy::ps2IntToFloat(maxHp), 0.3f) > alchemy::ps2IntToFloat(hp);
}

void StatusBlock::init(StatusBlock& status, Chr& chr) {
    status.owner = &chr;
    const data::PrmCharTable* table = characterList().prmChar;
    status.prm = table != nullptr ? table->findById(chr.tag) : nullptr;
    // Cleared even without a record; the other values then keep what they had.
    status.flagBonus.fill(0);
    if (status.prm != nullptr) initFromParams(status);
}

void StatusBlock::initFromParams(StatusBlock& s) {
    if (s.prm == nullptr) return;
    const data::PrmCharRecord& r = *s.prm;
    s.maxHp = s.hp = word(r, 12);
    s.maxVt = s.vt = word(r, 16);
    s.attackBase = s.attack = word(r, 20);
    s.defenceBase = s.defence = word(r, 24);
    s.attackLevelBonus = s.defenceLevelBonus = 0;
    s.critical = word(r, 28);
    s.param1 = word(r, 32);
    for (size_t i = 0; i < s.resist.size(); ++i) s.resist[i] = word(r, 40 + 4 * static_cast<int>(i));
    // The record holds 14 words here, up to byte 119, so entries 14 to 18 become 0.
    for (size_t i = 0; i < s.statusResist.size(); ++i)
        s.statusResist[i] = i < 14 ? word(r, 64 + 4 * static_cast<int>(i)) : 0;
    s.statusBits = 0;
    s.statusTimer.fill(0);
    s.statusEffect.fill(-1);
    s.level = s.experience = s.nextLevelExp = 0;
    s.wornItem = 0;
}

void StatusBlock::initPlayerDefaults(StatusBlock& s) {
    s.flagBonus.fill(0);
    if (!GameFlags::instance().test(kKeepLoadedStatsFlag)) {
        s.maxHp = s.hp = 100;
        s.maxVt = s.vt = 98;
        s.attackBase = s.attack = 17;
        s.defenceBase = s.defence = 11;
    }
    // The change is a whole maximum and addHp clamps, so HP ends full from 0 upward, and the
    // player's HUD and low-HP flags are brought up to date.
    s.addHp(s.maxHpValue());
    s.addVt(s.maxVt);
    s.attackLevelBonus = 26;
    s.defenceLevelBonus = 14;
    s.level = 1;
    // Equals levelExpTotal(2), 3 * 2 * 2.
    s.nextLevelExp = 12;
}

void StatusBlock::recountFlagBonuses(StatusBlock& s) {
    GameFlags& flags = GameFlags::instance();
    s.flagBonus.fill(0);
    for (size_t j = 0; j < kBonusRows.size(); ++j) {
        if (!flags.test(kBonusFlagBase + static_cast<int>(j))) continue;
        for (size_t c = 0; c < kBonusCount; ++c) s.flagBonus[c] += kBonusRows[j][c];
    }
    // The threshold flags are set here and not cleared. A sum of 200 in category 2 sets 1227 and
    // 1228.
    for (size_t c = 0; c < kBonusCount; ++c)
        for (size_t n = 0; n < kThresholds.size(); ++n)
            if (s.flagBonus[c] > kThresholds[n]) flags.set(kThresholdFlagBase + static_cast<int>(3 * c + n));
}

int32_t levelExpTotal(int32_t level) {
    // Levels below 2 count as 2 and give 12; level 3 gives 12 + 27 = 39.
    const int32_t last = std::max(2, std::min(level, 99));
    int32_t total = 0;
    for (int32_t k = 2; k <= last; ++k) total += 3 * k * k;
    return total;
}

}  // namespace zimbrel::game
