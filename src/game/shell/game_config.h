// The game's own options record (sound mode, volume steps, button assignment,
// brightness and mode words), saved as the first 60 bytes of every save slot,
// with a backup copy for cancelling a menu page; and the button map that tells
// the control code which pad button triggers each of eight game actions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zimbrel::game {

class ButtonMap {
public:
    static constexpr int kActionCount = 8;

    static ButtonMap& instance();

    // Circle, cross, square, triangle, R1, R2, L1, L2 for actions 0..7.
    void reset();
    // Exchanges the pad bits x and y between the actions holding them, with a
    // second pair a, b (a = -1: none) and the shoulder pairing rules.
    void swap(int32_t x, int32_t y, int32_t a, int32_t b);

    std::array<uint32_t, kActionCount> buttons{};
    uint32_t optionWord = 0;  // bit 0: the pad option
};

class GameConfig {
public:
    static constexpr std::size_t kRecordSize = 60;
    static constexpr int kMaxStep = 10;

    static GameConfig& instance();
    static GameConfig& backup();

    // Fills the defaults when the record is not initialised, then pushes the
    // settings to the sound manager and rebuilds the button map.
    void apply();
    // All defaults, marked so that the next apply fills them again; map reset.
    void reset();
    static void saveBackup();
    static void restoreBackup();

    // The record in its 60-byte form (the options block of a save slot); the
    // reserved bytes are written as 0 and never read.
    void pack(uint8_t* out) const;
    void unpack(const uint8_t* in);

    uint8_t initMarker = 0;  // 1: valid settings
    uint32_t modeWord = 0;
    uint32_t soundMode = 0;
    uint8_t bgmStep = 0;
    uint8_t seStep = 0;
    uint8_t voiceStep = 0;
    uint32_t padOptionFlag = 0;
    std::array<uint32_t, ButtonMap::kActionCount> assignment{};
    uint8_t brightnessStep = 0;
    uint32_t optionBits = 0;

private:
    void fillDefaults();
};

// Volume level of a step 0..10 (steps above 10 read as 10).
float gameConfigBgmLevel(uint32_t step);
float gameConfigSeLevel(uint32_t step);
float gameConfigVoiceLevel(uint32_t step);

}  // namespace zimbrel::game
