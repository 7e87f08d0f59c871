// ActRunner flags that the ACT command executor sets and the character code reads.
#pragma once

#include <cstdint>

namespace zimbrel::game::actflag {

constexpr uint32_t kRefusedThrow = 0x100000;
constexpr uint32_t kReachExtended = 0x400000;
constexpr uint32_t kInvincible = 0x1000000;
constexpr uint32_t kAttackIssued = 0x2000000;

}  // namespace zimbrel::game::actflag
