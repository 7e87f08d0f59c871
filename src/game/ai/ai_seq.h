// The enemy AI sequencer's file and per-tick shared state. For now the file is
// read and kept; the byte-code runner comes with the behaviour issue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zimbrel::game {

// Reads DATA/AI/AISEQ.BIN under root; false with the message when it is
// missing or shorter than its header.
bool aiSeqLoad(const std::filesystem::path& root, std::string* error);
// The AI file's bytes (empty: characters run without AI).
const std::vector<uint8_t>& aiSeqData();
// The per-tick shared AI state; second step of the common tick.
void aiBeginTick();

}  // namespace zimbrel::game
