// Where things lie in the save file: the header, the three slots and the clear
// mark, and the places of each block inside a slot. Values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zimbrel::game {

inline constexpr char kSaveFileName[] = "BASLUS-48305_DATA";

inline constexpr size_t kSaveFileSize = 128876;
inline constexpr size_t kSaveHeaderSize = 16;
inline constexpr size_t kSaveSlotSize = 42952;
inline constexpr int kSaveSlotCount = 3;
inline constexpr size_t kSaveClearMarkAt = 128872;
inline constexpr size_t kSaveHeaderWordAt = 4;
inline constexpr uint32_t kSaveHeaderWord = 0x07102200;
inline constexpr size_t kSaveHeaderTimeAt = 8;
inline constexpr size_t kSaveTimeSize = 6;
// The checksum covers every byte from here to the end.
inline constexpr size_t kSaveChecksumFrom = 4;

constexpr size_t saveSlotOffset(int slot) { return kSaveHeaderSize + static_cast<size_t>(slot) * kSaveSlotSize; }

// Offsets inside a slot.
namespace slot_at {
inline constexpr size_t kOptions = 0;
inline constexpr size_t kRanking = 60;
inline constexpr size_t kName = 2660;
inline constexpr size_t kNameSize = 16;
inline constexpr size_t kFlags = 2676;
inline constexpr size_t kCounters = 3176;
inline constexpr size_t kRuns = 3180;  // counter 1
inline constexpr size_t kStorage = 3380;
inline constexpr size_t kRankValue = 23780;
inline constexpr size_t kValue8 = 23784;
inline constexpr size_t kBlock9 = 23788;
inline constexpr size_t kBlock11 = 25012;
inline constexpr size_t kResumeFloor = 33172;
inline constexpr size_t kFloor = 33176;
inline constexpr size_t kEquipment = 41420;  // four bag positions, -1 for none
inline constexpr size_t kStatus = 41844;
inline constexpr size_t kStatusSize = 1096;
inline constexpr size_t kLevel = 42072;
inline constexpr size_t kClockSeconds = 42940;
inline constexpr size_t kClockMinutes = 42941;
inline constexpr size_t kClockHours = 42942;
inline constexpr size_t kSaveTime = 42944;
inline constexpr size_t kSaveTimeWithReserved = 8;
}  // namespace slot_at

inline uint32_t saveGetU32(const uint8_t* bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

inline void savePutU32(uint8_t* bytes, size_t at, uint32_t value) {
    for (size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace zimbrel::game
