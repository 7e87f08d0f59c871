/*
 * Writes the player's status block to a fixed save layout, reads it back, and resets the player
 * for a run. Both directions walk the same pointer tables from firstWords and laterWords, so a
 * member's place in a table is its place in the save. The two item records follow the words, and
 * four derived values close the block. Restoring is done in steps, because applying the status
 * mask has effects that saved values must then overwrite.
 */
#include "game/world/game_helpers.h"

#include <algorithm>
#include <array>

#include "game/chr/chr.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_layout.h"
#include "game/world/chr_tick.h"

namespace zimbrel::game {

namespace {

constexpr size_t kFirstWords = 57;
constexpr size_t kLaterWords = 9;
// Words 0 to 56 fill bytes 0 to 227 and the nine later words bytes 228 to 263, so the first item
// record starts at 264.
constexpr size_t kLaterAt = kFirstWords * 4;  // 228
constexpr size_t kWornItemAt = 264;
constexpr size_t kSecondItemAt = 672;
constexpr size_t kItemRecordSize = 408;
constexpr size_t kDerivedAt = 1080;
constexpr size_t kStatusWordIndex = 37;  // byte 148
constexpr uint32_t kWornCodeFlag = 972;
constexpr uint32_t kWornItemFlag = 971;

// The status block's members in the order of the saved words.
template <typename Status, typename Word>
std::array<Word*, kFirstWords> firstWords(Status& s) {
    // Reordering these entries changes the save format. statusBits has to land at
    // kStatusWordIndex, since the restore splits the words there.
    std::array<Word*, kFirstWords> words{};
    size_t n = 0;
    for (Word* w : {&s.maxHp, &s.hp, &s.maxVt, &s.vt, &s.attackBase, &s.attack, &s.attackLevelBonus, &s.defenceBase,
                    &s.defence, &s.defenceLevelBonus, &s.critical, &s.param1}) {
        words[n++] = w;
    }
    for (Word& w : s.resist) words[n++] = &w;
    for (Word& w : s.statusResist) words[n++] = &w;
    words[n++] = reinterpret_cast<Word*>(&s.statusBits);
    for (Word& w : s.statusTimer) words[n++] = &w;
    return words;
}

template <typename Status, typename Word>
std::array<Word*, kLaterWords> laterWords(Status& s) {
    std::array<Word*, kLaterWords> words{&s.level, &s.experience, &s.nextLevelExp,
                                         reinterpret_cast<Word*>(&s.wornItem)};
    size_t n = 4;
    for (Word& w : s.flagBonus) words[n++] = &w;
    return words;
}

int32_t clampRating(int32_t value) { return std::clamp(value, -99, 99); }

// Runs itemRulesInit before handing out the context, so the callers here need not care whether the
// rules were set up earlier.
ItemContext& helperItemRules() {
    itemRulesInit();
    return itemsContext();
}

void saveItem(const ItemInstance* item, uint8_t* out) {
    ItemSaveRecord record;
    itemSave(item, record);
    record.write(out);
}

// A zero record (as every save written before items were kept there) gives no item.
ItemInstance* restoreItem(const uint8_t* in) {
    ItemSaveRecord record;
    record.read(in);
    return record.restore(helperItemRules());
}

// Restores the half-open range from first to last. Offsets count from in, so the later words are
// read with in already moved to their start.
void restoreWords(int32_t* const* words, size_t first, size_t last, const uint8_t* in) {
    for (size_t i = first; i < last; ++i) *words[i] = static_cast<int32_t>(saveGetU32(in, i * 4));
}

}  // namespace

void playerStatusToSave(const StatusBlock& status, uint8_t* out) {
    std::fill(out, out + kPlayerStatusSaveSize, uint8_t{0});
    const auto first = firstWords<const StatusBlock, const int32_t>(status);
    for (size_t i = 0; i < kFirstWords; ++i) savePutU32(out, i * 4, static_cast<uint32_t>(*first[i]));
    const auto later = laterWords<const StatusBlock, const int32_t>(status);
    for (size_t i = 0; i < kLaterWords; ++i) savePutU32(out, kLaterAt + i * 4, static_cast<uint32_t>(*later[i]));
    static_assert(kWornItemAt + kItemRecordSize == kSecondItemAt && kItemRecordSize == ItemSaveRecord::kBytes);
    saveItem(status.wornInstance, out + kWornItemAt);
    static_assert(kSecondItemAt + kItemRecordSize == kDerivedAt);
    saveItem(status.wornLink, out + kSecondItemAt);
    const ItemContext& items = helperItemRules();
    // These four values are computed from the current status and bag, and playerStatusFromSave
    // does not read them back. The ratings are clamped, so 120 is saved as 99.
    savePutU32(out, kDerivedAt, static_cast<uint32_t>(status.maxHpEffective()));
    savePutU32(out, kDerivedAt + 4, static_cast<uint32_t>(status.effectiveMaxVt()));
    savePutU32(out, kDerivedAt + 8, static_cast<uint32_t>(clampRating(itemsInventory().attackRating(items))));
    savePutU32(out, kDerivedAt + 12, static_cast<uint32_t>(clampRating(itemsInventory().defenseRating(items))));
}

void playerStatusFromSave(StatusBlock& status, const uint8_t* in) {
    const auto first = firstWords<StatusBlock, int32_t>(status);
    // The resistances, words 12 to 36, go in before the mask is applied. Word 37 is not copied
    // like the others but passed to applyStatusMask.
    restoreWords(first.data(), 12, kStatusWordIndex, in);
    // The mask starts flags, effects and sounds as if just inflicted; the saved
    // timers below then replace the fresh ones.
    status.applyStatusMask(saveGetU32(in, kStatusWordIndex * 4));
    restoreWords(first.data(), kStatusWordIndex + 1, kFirstWords, in);
    // The first twelve words, HP and attack among them, come after the mask, so the saved values
    // stand whatever applying it did to them.
    restoreWords(first.data(), 0, 12, in);
    const auto later = laterWords<StatusBlock, int32_t>(status);
    restoreWords(later.data(), 0, kLaterWords, in + kLaterAt);
    static_assert(kWornItemAt == kLaterAt + kLaterWords * 4);
    status.wornInstance = restoreItem(in + kWornItemAt);
    status.wornLink = restoreItem(in + kSecondItemAt);
    if (status.owner != nullptr) status.owner->wornItem = status.wornInstance;  // the weapon trails' copy
}

// Ends a reaction only when none is set or its priority is at most 2; one with priority 3 stays
// untouched. The runner is stopped in either case when an act is loaded.
void playerCancelReaction() {
    Chr* player = characterList().player;
    if (!player) return;
    ChrReaction& r = player->reaction;
    const bool idle = r.current == 0 && r.requested == 0 && r.end == 0;
    if (idle || r.priority <= 2) {
        r.requested = 0;
        r.end = 1;
        r.value = 0;
        r.priority = 2;
        r.requestedPriority = 2;
    }
    if (player->actLoaded) player->runner.stop();
}

void playerResetForRun() {
    Chr* player = characterList().player;
    if (!player) return;
    StatusBlock& status = player->status;
    status.hp = 0;
    status.cureAll();
    GameFlags& flags = GameFlags::instance();
    // Each flag is cleared only together with the worn value it belongs to. The instance pointer
    // is just dropped; nothing is freed here.
    if (status.wornItem != 0) {
        status.wornItem = 0;
        flags.clear(kWornCodeFlag);
    }
    if (status.wornInstance) {
        status.wornInstance = nullptr;
        flags.clear(kWornItemFlag);
    }
    status.wornLink = nullptr;
    StatusBlock::initFromParams(status);
    // The bonuses are taken after initFromParams and put back after initPlayerDefaults, so they
    // outlast whatever the defaults set.
    const auto bonuses = status.flagBonus;
    StatusBlock::initPlayerDefaults(status);
    status.flagBonus = bonuses;
    playerCancelReaction();
    // The tick comes last, so it runs on the reset status and the cancelled reaction.
    chrTick(player);
}

}  // namespace zimbrel::game
