// The enemy AI sequencer's file, per-tick shared state and the per-character
// runner. For now the file is read and kept and the runner only holds the
// fields the character code reads and counts its steps; the byte code itself
// comes with the behaviour issue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

struct AiSeqRunner {
    Chr* owner = nullptr;
    // Bits 1 and 2 give the animation suffix digit of enemies.
    uint32_t flags = 0;
    bool hasTarget = false;
    alchemy::Vec3 destination;
    uint32_t vars[4] = {0, 0, 0, 0};
    uint32_t steps = 0;

    void step(int32_t count);
    // The value of an AI operand id (0 until the byte code runs).
    int32_t value(int32_t operand) const;
    // Runs the sequence's hit entry for a struck character; true when the
    // sequence handled the hit. For now no sequence handles hits.
    bool runHitEntry();
};

// Starts a character's runner at spawn.
void aiSeqStart(AiSeqRunner& runner, Chr* chr);

// Reads DATA/AI/AISEQ.BIN under root; false with the message when it is
// missing or shorter than its header.
bool aiSeqLoad(const std::filesystem::path& root, std::string* error);
// The AI file's bytes (empty: characters run without AI).
const std::vector<uint8_t>& aiSeqData();
// The per-tick shared AI state; second step of the common tick.
void aiBeginTick();
// Once per floor after a successful load: the per-room waypoint lists. For now
// there are none: the runner does not move characters yet.
void aiBuildWaypoints();

}  // namespace zimbrel::game
