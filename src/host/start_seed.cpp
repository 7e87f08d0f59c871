/*
 * Turns a non-negative option, or else the local clock, into a 32-bit seed.
 */
#include "host/start_seed.h"

namespace zimbrel {

namespace {
// Negative values give 0; 59 gives 0x59.
uint32_t bcd(int value) {
    auto v = static_cast<uint32_t>(value < 0 ? 0 : value % 100);
    return ((v / 10) << 4) | (v % 10);
}
}  // namespace

uint32_t seedFromLocalTime(const std::tm& time) {
    // 12:45:30 on the 7th gives 0x30451207.
    return bcd(time.tm_sec) << 24 | bcd(time.tm_min) << 16 | bcd(time.tm_hour) << 8 | bcd(time.tm_mday);
}

uint32_t startSeed(const std::tm& localTime, int64_t seedOption) {
    if (seedOption >= 0) return static_cast<uint32_t>(seedOption & 0xffffffff);
    return seedFromLocalTime(localTime);
}

}  // namespace zimbrel
