// The game's built-in table of sound requests: row n + 1 is sound-effect id n;
// synthesised rows play a bank note, streamed rows an archive entry.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::audio {

inline constexpr uint32_t kKindSynth = 0x02000000;
inline constexpr uint32_t kKindSynthAlt = 0x04000000;
inline constexpr uint32_t kKindStreamed = 0x20000000;
inline constexpr uint32_t kKindBgm = 0x00200000;
inline constexpr uint32_t kKindVoice = 0x00400000;
inline constexpr uint32_t kKindSlotZero = 0x01000000 | 0x08000000;

inline constexpr int kRequestRows = 398;

struct SoundRequestRow {
    uint32_t kind = 0;
    uint32_t sound = 0;  // synthesised: program | base note << 8; streamed: archive entry
    uint16_t group = 0;
    uint16_t priority = 0;  // a larger number wins a slot
    uint16_t duration = 0;  // synthesised: units of 24 driver steps in the low byte
    uint8_t volumeScale = 0;
    uint8_t startMode = 0;  // 1 never twice, 2 restart in place, 3 always a new slot
};

const std::array<SoundRequestRow, kRequestRows>& soundRequestTable();
// The rows of the music and of the voices.
const SoundRequestRow& soundBgmRow();
const SoundRequestRow& soundVoiceRow();

}  // namespace zimbrel::audio
