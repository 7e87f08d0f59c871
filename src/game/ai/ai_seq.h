// The enemy AI sequencer: the byte-code file DATA/AI/AISEQ.BIN (one sequence
// per character tag, each with a start, a main and a hit entry), the runner's
// start at spawn, the shared per-tick state and the AI's state in the session.
//
// The file is outside input: every read is checked against its length, the op
// budget it gives is clamped, jumps are range-checked and an undefined opcode
// stops that character's runner with a log line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ai/ai_nav.h"
#include "game/chr/ai_runner.h"

namespace zimbrel::game {

// The whole file and the two words read from its head.
struct AiSeqData {
    // The most ops one run may execute, whatever the file asks for.
    static constexpr uint32_t kMaxOpBudget = 100000;

    std::vector<uint8_t> bytes;
    uint32_t opBudget = 0;
    uint32_t tagIndex = 0;

    bool empty() const { return bytes.empty(); }
    // A byte beyond the end reads 0; a word not wholly inside reads 0.
    uint8_t u8(uint64_t offset) const;
    uint32_t u32(uint64_t offset) const;
};

// Rebuilt by aiBeginTick.
struct AiTickState {
    bool playerInAt05 = false;
    uint32_t aiTickCount = 0;
    uint32_t roamingEnemies = 0;
};

// Everything the AI keeps for the process (a session member).
struct AiState {
    AiSeqData data;
    AiTickState tick;
    AiWaypointLists waypoints{};
    AiPathStack path;
    // Runs at the end of aiBeginTick: the boss developer tools' step, filled at start-up.
    std::function<void()> tickEndHook;
    // The boss tools' log level (above 0: on); the ThrowItm command logs its throws then.
    int32_t bossLogLevel = 0;
};

AiState& aiState();

// Reads DATA/AI/AISEQ.BIN under root; false with the message when it is
// missing or shorter than its header. Empties the waypoint lists.
bool aiSeqLoad(const std::filesystem::path& root, std::string* error);
// Takes the file's bytes as loaded (tests, and aiSeqLoad); false when shorter than the header.
bool aiSeqInstall(std::vector<uint8_t> bytes, std::string* error);
const AiSeqData& aiSeqData();
// Binds and starts the runner of a newly spawned character.
void aiSeqStart(AiSeqRunner& runner, Chr* chr);
// The per-tick shared AI state; called by the common tick.
void aiBeginTick();
// The text from `offset` up to the next zero byte or the end of the data.
std::string_view aiSeqReadString(uint32_t offset);
// Turns the character along its corridor, toward or away from its target.
void aiFaceAlongCorridor(AiSeqRunner& runner, Chr& chr, bool toward);
// A name from the data for a log line: at most `limit` bytes, non-printable ones as \xNN.
std::string aiPrintableName(std::string_view name, size_t limit);
// floatToUint: truncation; from 2^31 up, (x - 2^31) with the top bit set.
uint32_t floatToUint(float x);

}  // namespace zimbrel::game
