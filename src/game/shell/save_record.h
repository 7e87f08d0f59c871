// What goes into a save slot and how it comes back: the hook table through
// which the shell reaches the subsystems that own the saved state, the slot
// builder and restorer that walk it, and the header helpers (time stamp and
// checksum). The shell fills its own hooks (options, name, time stamp) with
// saveInstallShellHooks, run progress the ranking and resume floor with
// progressInstallSaveHooks; the game world fills the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace zimbrel::game {

struct SaveHooks {
    static SaveHooks& instance();

    void (*packOptions)(uint8_t* slot) = nullptr;                                      // 0
    void (*unpackOptions)(const uint8_t* slot) = nullptr;                              // 1
    void (*packRanking)(uint8_t* dst) = nullptr;                                       // 2
    void (*unpackRanking)(const uint8_t* src) = nullptr;                               // 3
    void (*packPlayerName)(char* dst) = nullptr;                                       // 4
    void (*unpackPlayerName)(const char* src) = nullptr;                               // 5
    void (*packStorage)(uint8_t* dst) = nullptr;                                       // 6
    void (*unpackStorage)(const uint8_t* src) = nullptr;                               // 7
    uint32_t (*value8)() = nullptr;                                                    // 8
    void (*packBlock9)(uint8_t* dst) = nullptr;                                        // 9
    void (*unpackBlock9)(const uint8_t* src) = nullptr;                                // 10
    void (*packBlock11)(uint8_t* dst) = nullptr;                                       // 11
    void (*unpackBlock11)(const uint8_t* src) = nullptr;                               // 12
    void (*packBag)(uint8_t* slot) = nullptr;                                          // 13
    void (*unpackBag)(const uint8_t* slot) = nullptr;                                  // 14
    uint32_t (*currentFloor)() = nullptr;                                              // 15
    void (*playClock)(uint8_t* seconds, uint8_t* minutes, uint16_t* hours) = nullptr;  // 16
    bool (*hasPlayer)() = nullptr;                                                     // 17
    uint32_t (*playerHp)(uint32_t floor) = nullptr;                                    // 18
    void (*resetPlayerStatus)() = nullptr;                                             // 19
    void (*zeroPlayerHp)() = nullptr;                                                  // 20
    void (*applyRunBonuses)() = nullptr;                                               // 21
    void (*packPlayerStatus)(uint8_t* dst) = nullptr;                                  // 22
    void (*unpackPlayerStatus)(const uint8_t* src) = nullptr;                          // 23
    void (*timeStamp)(uint8_t out[6]) = nullptr;                                       // 24
    // Run progress's rules: the floor a saved game resumes on (without it the slot's
    // word stays) and the ranking block's check of a damaged file (without it the block passes).
    int32_t (*resumeFloor)(int32_t floor) = nullptr;
    bool (*rankingSound)(const uint8_t* block) = nullptr;
    // 1: a restored slot keeps the current player name (a new game).
    uint32_t newGameMode = 0;
};

// Fills the shell's own save hooks: options, name, time stamp.
void saveInstallShellHooks();

// Packs the game state into one slot of the save buffer (kSaveSlotSize bytes).
void saveBuildSlot(uint8_t* slot);
// Restores options, ranking, name, flags and counters from one slot.
void saveRestoreSlot(const uint8_t* slot);

// Header word, time stamp and checksum; returns the checksum.
uint32_t saveFinishHeader(uint8_t* buffer, size_t length);
// Sum of the bytes from offset 4 on (0 for 4 bytes or fewer).
uint32_t saveChecksum(const uint8_t* bytes, size_t length);
// 0: sum 0 (accepted whatever is stored); 1: matches; -1: mismatch, and the
// first word becomes 0xFFFFFFFF to mark the image damaged.
int saveVerify(uint8_t* bytes, size_t length);

// Second, minute, hour, day, month 1..12, year modulo 100 of a local time.
void saveTimeBytes(const std::tm& local, uint8_t out[6]);

// How one slot of a damaged file reads: empty (level word 0), sound (it could
// have been written by a save, as far as the checks reach) or broken. The checks
// lie at both ends of the slot and between, so that a slot read even one byte
// off its place fails them.
enum class SaveSlotCheck { Empty, Sound, Broken };
SaveSlotCheck saveSlotCheck(const uint8_t* slot);

}  // namespace zimbrel::game
