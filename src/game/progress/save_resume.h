// Starting a game from a save slot: where a resumed game starts (with the
// items and status unpacked at floor entry), and what a cleared save carries
// over into a new game. Both read the save manager's image of the save file
// and reach the game through the save hooks; an image that is too short, holds
// no usable save (first word 0 or 0xFFFFFFFF) or is asked for a slot outside
// 0..2 changes nothing.
#pragma once

#include <cstdint>
#include <span>

namespace zimbrel::game {

struct ResumePoint {
    int32_t floor = 0;
    int32_t previousFloor = 0;  // -1 none
    uint8_t seconds = 0;
    uint8_t minutes = 0;
    uint16_t hours = 0;
};

// Unpacks the slot's storage and bag, then its status, or a new-run status when
// the save leads back to the hub or was made without HP; fills the point.
bool saveImageResumePoint(std::span<const uint8_t> image, int32_t slot, ResumePoint& point);
// Takes the slot's options, ranking, name (unless a new game chose one), kept
// flags and counters, and storage.
bool saveImageRestoreState(std::span<const uint8_t> image, int32_t slot);

}  // namespace zimbrel::game
