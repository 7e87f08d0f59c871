// Boss-fight switches for testing from the command line: put the player next
// to a character, keep the player's HP up, cut or zero the enemies' HP at a
// tick, fire a "J030" at the player, set game flags and re-enter the floor, and
// a "boss-log" of the player, the enemies and a set of story flags. The AI's
// per-tick start runs bossDevTick once in every common tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zimbrel {
class OptionReader;
}

namespace zimbrel::game {
struct Chr;
}

namespace zimbrel::tools {

struct BossDevOptions {
    std::string warpTag;  // exactly four characters, empty for none
    int32_t warpTick = 30;
    float warpOffset = 0.0f;
    int32_t bossLog = 0;  // status lines every N ticks; 0 off
    int32_t killAt = -1;
    int32_t hpAt = -1;
    int32_t hpPercent = 100;
    bool keepHp = false;
    int32_t j030At = -1;
    std::vector<uint32_t> flags;

    // --warp-offset alone activates nothing.
    bool anyActive() const;
};

struct BossDevState {
    BossDevOptions options;
    bool started = false;          // the first tick has run
    uint32_t floorGeneration = 0;  // the floor load t counts on (0: none yet)
    uint32_t t = 0;                // ticks on the current floor, the first is 1
    bool warped = false;
    bool flagsSet = false;  // once per run
    uint64_t lastFlagWord = 0;
};

BossDevState& bossDevState();
// Back to a fresh process's state (tests).
void bossDevReset();
// Reads the boss options strictly (option_values.h), before the window opens;
// each refused value, and an option without its values, is a message in
// `reader`. Values are not skipped: a value is compared with the option names too.
void bossDevParseArgs(int argc, const char* const* argv, OptionReader& reader);
void bossDevTick();
// The status lines of the boss log.
void bossLogStatus();
// The --boss-log setting (0 off).
int32_t bossLogPeriod();

// The first four characters packed low byte first, missing ones as spaces.
uint32_t tagFromString(const std::string& text);

// Puts the player `offset` units in front of the target along its forward axis
// (at its height, with the previous-tick position the same); when `turn`, the
// player then faces back along the target's forward axis.
void placePlayerBefore(game::Chr& player, const game::Chr& target, float offset, bool turn);

}  // namespace zimbrel::tools
