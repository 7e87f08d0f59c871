/*
 * Reads one slot of a save file image, either to continue the saved game or to carry its state
 * into a new one. Both ways check the slot first and return false before changing anything when it
 * is unusable. Continuing fills the resume point and unpacks items and player status, while
 * carrying over restores the slot and then drops what is not kept.
 */
#include "game/progress/save_resume.h"

#include "game/floor/floor_rules.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kSaveResumeHubFloor = 91;
constexpr uint32_t kSaveResumeNewRunResult = 1152;
// The saved HP word inside the status block; 0 when no status was saved.
constexpr size_t kSavedHpAt = slot_at::kStatus + 4;

// The slot's bytes, or null when the image holds no usable save for it.
const uint8_t* usableSlot(std::span<const uint8_t> image, int32_t slot) {
    if (image.size() < kSaveFileSize || slot < 0 || slot >= kSaveSlotCount) return nullptr;
    // A first word of 0 or all ones rejects the whole image, whichever slot was asked for.
    const uint32_t first = saveGetU32(image.data(), 0);
    if (first == 0 || first == 0xFFFFFFFFu) return nullptr;
    return image.data() + saveSlotOffset(slot);
}

// A side dungeon save can resume at 91 too, but it does not match here and keeps its player
// status.
bool leadsBackToHub(int32_t saved, int32_t resume) {
    return (floorIsMainDungeon(saved) || saved == 95 || saved == 96) && resume == kSaveResumeHubFloor;
}

}  // namespace

bool saveImageResumePoint(std::span<const uint8_t> image, int32_t slot, ResumePoint& point) {
    const uint8_t* bytes = usableSlot(image, slot);
    if (!bytes) return false;
    const SaveHooks& hooks = SaveHooks::instance();
    if (hooks.unpackStorage) hooks.unpackStorage(bytes + slot_at::kStorage);
    if (hooks.unpackBag) hooks.unpackBag(bytes);

    point.seconds = bytes[slot_at::kClockSeconds];
    point.minutes = bytes[slot_at::kClockMinutes];
    // Stored low byte first: 0x2C, 0x01 gives 44 + 256 = 300 hours.
    point.hours = static_cast<uint16_t>(bytes[slot_at::kClockHours] | bytes[slot_at::kClockHours + 1] << 8);

    const auto saved = static_cast<int32_t>(saveGetU32(bytes, slot_at::kFloor));
    const auto resume = static_cast<int32_t>(saveGetU32(bytes, slot_at::kResumeFloor));
    // A saved HP of 0 also starts a fresh run at the hub, since there is no living player to
    // restore.
    if (leadsBackToHub(saved, resume) || saveGetU32(bytes, kSavedHpAt) == 0) {
        point.floor = kSaveResumeHubFloor;
        point.previousFloor = -1;
        if (hooks.resetPlayerStatus) hooks.resetPlayerStatus();
        if (hooks.applyRunBonuses) hooks.applyRunBonuses();
        GameFlags::instance().setRunResult(kSaveResumeNewRunResult);
    } else {
        point.floor = resume;
        point.previousFloor = saved;
        if (hooks.unpackPlayerStatus) hooks.unpackPlayerStatus(bytes + slot_at::kStatus);
    }
    return true;
}

bool saveImageRestoreState(std::span<const uint8_t> image, int32_t slot) {
    const uint8_t* bytes = usableSlot(image, slot);
    if (!bytes) return false;
    // Options, ranking, the name unless the mode word says a new game chose one, flags and counters.
    saveRestoreSlot(bytes);
    // Has to follow the restore, because it thins out the flags and counters just loaded from the
    // slot.
    GameFlags::instance().clearExceptKept();
    GameCounters::instance().clearExceptKept();
    const SaveHooks& hooks = SaveHooks::instance();
    if (hooks.unpackStorage) hooks.unpackStorage(bytes + slot_at::kStorage);
    return true;
}

}  // namespace zimbrel::game
