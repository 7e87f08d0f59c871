/*
 * Carries the game's state into the bytes of one save slot and back, seals the whole save buffer
 * and judges what is read from disk. State is reached through the shared hook table and the flag
 * and counter singletons; while building or restoring, an unset hook is skipped, so its part keeps
 * what it held. Slots have to be built before the header is finished, because the checksum sums
 * their bytes. On reading, the checksum decides about the whole image, and the slot check about
 * single slots of a file that failed.
 */
#include "game/shell/save_record.h"

#include <algorithm>
#include <cstring>

#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/shell/save_layout.h"
#include "game/shell/talk_flag_rank.h"
#include "os.h"

namespace zimbrel::game {

namespace {

constexpr size_t kNameChars = slot_at::kNameSize - 1;
constexpr uint32_t kFloorLimit = 1000;
constexpr uint32_t kHubFloor = 91;

// --- The shell's own hooks ---------------------------------------------------------

void packOptions(uint8_t* slot) { GameConfig::instance().pack(slot + slot_at::kOptions); }

void unpackOptions(const uint8_t* slot) { GameConfig::instance().unpack(slot + slot_at::kOptions); }

// Copies at most 15 characters up to the first NUL and terminates the copy.
void copyName(char* dst, const char* src) {
    // The source needs no terminator: 16 nonzero bytes give 15 characters and a NUL. The
    // destination must hold 16 bytes, and those past the NUL keep their old contents.
    size_t n = 0;
    while (n < kNameChars && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
}

void packPlayerName(char* dst) { copyName(dst, ui::playerNameBuffer().text); }

void unpackPlayerName(const char* src) { copyName(ui::playerNameBuffer().text, src); }

void timeStampNow(uint8_t out[6]) { saveTimeBytes(os::localTimeNow(), out); }

// --- Slot building -----------------------------------------------------------------

void packFlagsAndCounters(uint8_t* slot) {
    // Flags have 3176 - 2676 = 500 bytes before the counters begin, room for 125 words; the
    // counters have 3380 - 3176 = 204 bytes before the storage, room for 51. Longer arrays would
    // run into the next block.
    const GameFlags& flags = GameFlags::instance();
    for (size_t i = 0; i < flags.words.size(); ++i) savePutU32(slot, slot_at::kFlags + 4 * i, flags.words[i]);
    const GameCounters& counters = GameCounters::instance();
    for (size_t i = 0; i < counters.words.size(); ++i) {
        savePutU32(slot, slot_at::kCounters + 4 * i, counters.words[i]);
    }
}

void packFloorAndPlayer(uint8_t* slot, const SaveHooks& hooks) {
    // Without the hook the slot's own floor word is used and written back unchanged.
    const uint32_t floor = hooks.currentFloor ? hooks.currentFloor() : saveGetU32(slot, slot_at::kFloor);
    if (hooks.resumeFloor) {
        savePutU32(slot, slot_at::kResumeFloor, static_cast<uint32_t>(hooks.resumeFloor(static_cast<int32_t>(floor))));
    }
    savePutU32(slot, slot_at::kFloor, floor);

    if (!(hooks.hasPlayer && hooks.hasPlayer())) {
        // No player: an empty status record with level 1, so the slot still counts as used.
        std::fill(slot + slot_at::kStatus, slot + slot_at::kStatus + slot_at::kStatusSize, uint8_t{0});
        // The level word lies inside the status record, 42072 - 41844 = 228 bytes in, so it has to
        // follow the fill, which would zero it.
        savePutU32(slot, slot_at::kLevel, 1);
        return;
    }
    const bool inDungeon = (floor >= 99 && floor <= 299) || floor == 95 || floor == 96;
    // Reads back the resume word written above. On floor 120 with resume floor 91 the player
    // counts as returning to the hub; on floor 97, outside the ranges, only an HP of 0 leads into
    // the branch.
    const bool backToHub = inDungeon && saveGetU32(slot, slot_at::kResumeFloor) == kHubFloor;
    if (backToHub || (hooks.playerHp && hooks.playerHp(floor) == 0)) {
        savePutU32(slot, slot_at::kResumeFloor, kHubFloor);
        if (hooks.resetPlayerStatus) hooks.resetPlayerStatus();
        if (hooks.zeroPlayerHp) hooks.zeroPlayerHp();
    }
    // Packed last, so that the record is taken after the reset and the zeroing of HP.
    if (hooks.packPlayerStatus) hooks.packPlayerStatus(slot + slot_at::kStatus);
}

void packPlayClock(uint8_t* slot, const SaveHooks& hooks) {
    if (!hooks.playClock) return;
    // Starts from the slot's hours, so the hook is handed the saved value rather than an
    // uninitialised one. Seconds and minutes are single bytes and are written in place.
    uint16_t hours = static_cast<uint16_t>(slot[slot_at::kClockHours] | slot[slot_at::kClockHours + 1] << 8);
    hooks.playClock(slot + slot_at::kClockSeconds, slot + slot_at::kClockMinutes, &hours);
    slot[slot_at::kClockHours] = static_cast<uint8_t>(hours);
    slot[slot_at::kClockHours + 1] = static_cast<uint8_t>(hours >> 8);
}

// --- Checks of a damaged file's slots ----------------------------------------------

// The game stops at level 99; up to 255 still reads as a level, while one byte
// out of place makes any level 256 or more.
constexpr uint32_t kLevelLimit = 255;
constexpr int32_t kBagPositions = 20;

// Exactly what packing an options record writes: reserved bytes 0, steps in range.
bool optionsBlockSound(const uint8_t* block) {
    // A scratch record, not the shared instance, makes the round trip. pack must write all
    // kRecordSize bytes, since the buffer compared starts uninitialised.
    GameConfig config;
    config.unpack(block);
    uint8_t again[GameConfig::kRecordSize];
    config.pack(again);
    const bool stepsInRange =
        std::max({config.bgmStep, config.seStep, config.voiceStep, config.brightnessStep}) <= GameConfig::kMaxStep;
    return config.initMarker <= 1 && stepsInRange && std::memcmp(block, again, sizeof again) == 0;
}

// Without the ranking's own check the block passes: the other checks still place the slot.
bool rankingBlockSound(const uint8_t* block) {
    const auto check = SaveHooks::instance().rankingSound;
    return !check || check(block);
}

bool equipmentSound(const uint8_t* slot) {
    for (size_t k = 0; k < 4; ++k) {
        // The cast turns a stored 0xFFFFFFFF into -1, the mark for no item; 0 to 19 are bag
        // positions, and 20 is refused.
        const auto position = static_cast<int32_t>(saveGetU32(slot, slot_at::kEquipment + 4 * k));
        if (position < -1 || position >= kBagPositions) return false;
    }
    return true;
}

// All zero (no time stamp hook), or a real date and time.
bool timeStampSound(const uint8_t* t) {
    if (std::all_of(t, t + kSaveTimeSize, [](uint8_t b) { return b == 0; })) return true;
    return t[0] < 60 && t[1] < 60 && t[2] < 24 && t[3] >= 1 && t[3] <= 31 && t[4] >= 1 && t[4] <= 12 && t[5] < 100;
}

}  // namespace

void saveInstallShellHooks() {
    SaveHooks& hooks = SaveHooks::instance();
    hooks.packOptions = &packOptions;
    hooks.unpackOptions = &unpackOptions;
    hooks.packPlayerName = &packPlayerName;
    hooks.unpackPlayerName = &unpackPlayerName;
    hooks.timeStamp = &timeStampNow;
}

// The slot is not cleared first: where a hook is unset, the bytes already in the buffer go into
// the save.
void saveBuildSlot(uint8_t* slot) {
    const SaveHooks& hooks = SaveHooks::instance();
    if (hooks.packOptions) hooks.packOptions(slot);
    if (hooks.packRanking) hooks.packRanking(slot + slot_at::kRanking);
    if (hooks.packPlayerName) hooks.packPlayerName(reinterpret_cast<char*>(slot + slot_at::kName));
    packFlagsAndCounters(slot);
    if (hooks.packStorage) hooks.packStorage(slot + slot_at::kStorage);
    savePutU32(slot, slot_at::kRankValue, talkFlagRank(GameFlags::instance()));
    if (hooks.value8) savePutU32(slot, slot_at::kValue8, hooks.value8());
    if (hooks.packBlock9) hooks.packBlock9(slot + slot_at::kBlock9);
    if (hooks.packBlock11) hooks.packBlock11(slot + slot_at::kBlock11);
    if (hooks.packBag) hooks.packBag(slot);
    packFloorAndPlayer(slot, hooks);
    packPlayClock(slot, hooks);
    if (hooks.timeStamp) hooks.timeStamp(slot + slot_at::kSaveTime);
}

void saveRestoreSlot(const uint8_t* slot) {
    const SaveHooks& hooks = SaveHooks::instance();
    if (hooks.unpackOptions) hooks.unpackOptions(slot);
    if (hooks.unpackRanking) hooks.unpackRanking(slot + slot_at::kRanking);
    if (hooks.newGameMode != 1 && hooks.unpackPlayerName) {
        hooks.unpackPlayerName(reinterpret_cast<const char*>(slot + slot_at::kName));
    }
    GameFlags& flags = GameFlags::instance();
    for (size_t i = 0; i < flags.words.size(); ++i) flags.words[i] = saveGetU32(slot, slot_at::kFlags + 4 * i);
    // Counters are gathered in a temporary and handed over in one call to GameCounters::copy,
    // while the flags are written straight into their singleton.
    GameCounters saved;
    for (size_t i = 0; i < saved.words.size(); ++i) saved.words[i] = saveGetU32(slot, slot_at::kCounters + 4 * i);
    GameCounters::copy(GameCounters::instance(), saved);
}

// Eight bytes at a time: the even and odd bytes of a word add into four 16-bit
// lanes, which are folded into the total before they can overflow.
uint32_t saveChecksum(const uint8_t* bytes, size_t length) {
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    constexpr size_t kWordsPerFold = 128;  // 128 x 2 x 255 fits in 16 bits
    uint64_t total = 0;
    size_t i = kSaveChecksumFrom;
    // The first test guards the unsigned subtraction, which would wrap for a length below 4. A
    // full save file has 128872 bytes to sum, exactly 16109 words, so the tail loop has nothing
    // left to add.
    while (length > i && length - i >= 8) {
        const size_t words = std::min((length - i) / 8, kWordsPerFold);
        uint64_t lanes = 0;
        for (size_t w = 0; w < words; ++w, i += 8) {
            uint64_t word;
            // memcpy because the data starts at offset 4 and need not be aligned for a 64-bit
            // read. The machine's byte order does not matter, as every byte of the word is added
            // once.
            std::memcpy(&word, bytes + i, 8);
            // Each lane grows by at most 255 + 255 = 510 per word: 128 words reach 65280, while
            // 129 could reach 65790 and carry into the next lane.
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; i < length; ++i) total += bytes[i];
    return static_cast<uint32_t>(total);
}

// A mismatch overwrites the stored checksum, so a caller that wants to report it must read it
// beforehand, as saveFileRead does.
int saveVerify(uint8_t* bytes, size_t length) {
    const uint32_t sum = saveChecksum(bytes, length);
    if (sum == 0) return 0;
    if (length >= 4 && sum == saveGetU32(bytes, 0)) return 1;
    if (length >= 4) savePutU32(bytes, 0, 0xFFFFFFFFu);
    return -1;
}

// The header word and time stamp lie inside the summed range, so both are set before the sum is
// taken. Any byte changed from offset 4 on afterwards calls for another run, with the same length
// that will be verified.
uint32_t saveFinishHeader(uint8_t* buffer, size_t length) {
    savePutU32(buffer, kSaveHeaderWordAt, kSaveHeaderWord);
    uint8_t* time = buffer + kSaveHeaderTimeAt;
    std::fill(time, time + kSaveTimeSize, uint8_t{0});
    if (const auto stamp = SaveHooks::instance().timeStamp) stamp(time);
    const uint32_t sum = saveChecksum(buffer, length);
    savePutU32(buffer, 0, sum);
    return sum;
}

SaveSlotCheck saveSlotCheck(const uint8_t* slot) {
    // Level 5 is stored as 05 00 00 00. Read one byte too early it gives at least 1280 and is
    // broken; read one byte too late it gives 0 if the next byte is 0, and looks empty. That is
    // why salvageSlot asks for Empty at every place.
    const uint32_t level = saveGetU32(slot, slot_at::kLevel);
    if (level == 0) return SaveSlotCheck::Empty;
    const bool sound =
        level <= kLevelLimit && optionsBlockSound(slot + slot_at::kOptions) &&
        rankingBlockSound(slot + slot_at::kRanking) && saveGetU32(slot, slot_at::kResumeFloor) < kFloorLimit &&
        saveGetU32(slot, slot_at::kFloor) < kFloorLimit && equipmentSound(slot) && slot[slot_at::kClockSeconds] < 60 &&
        slot[slot_at::kClockMinutes] < 60 && timeStampSound(slot + slot_at::kSaveTime);
    return sound ? SaveSlotCheck::Sound : SaveSlotCheck::Broken;
}

void saveTimeBytes(const std::tm& local, uint8_t out[6]) {
    out[0] = static_cast<uint8_t>(local.tm_sec);
    out[1] = static_cast<uint8_t>(local.tm_min);
    out[2] = static_cast<uint8_t>(local.tm_hour);
    out[3] = static_cast<uint8_t>(local.tm_mday);
    // tm_mon counts from 0 and tm_year from 1900: December 2024 is 11 and 124, stored as 12 and
    // 24. Day and month are thus at least 1, so a real stamp is never all zero, the form
    // timeStampSound takes for no stamp.
    out[4] = static_cast<uint8_t>(local.tm_mon + 1);
    out[5] = static_cast<uint8_t>(local.tm_year % 100);
}

}  // namespace zimbrel::game
