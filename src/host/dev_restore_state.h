// Restore-state files of test runs: a small text file that sets up the
// player's bag, HP, VT and experience once the player has stood on a chosen
// floor for 30 ticks. The file is outside input: every line is checked, a line
// that cannot be applied is reported as failed, and the rest still applies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zimbrel {

namespace game {
struct Chr;
}

// The player when it exists and its HP is above 0, else null.
game::Chr* devLivingPlayer();

struct RestoreStateFile {
    bool loaded = false;
    std::vector<std::string> lines;  // the non-empty lines, comments and blanks cut
    int32_t wantedFloor = -1;        // -1: any
    int32_t wait = 0;
};

// The kept lines of a file's text, and the wanted floor they name.
RestoreStateFile restoreStateParse(const std::string& text);
// Applies one kept line; false when it failed.
bool restoreStateApplyLine(const std::string& line);
// True once the file has been handled (applied, or it could not be opened) and
// need not be asked for again; false to be asked again next tick.
bool restoreStateStep(const std::filesystem::path& path);
// Forgets the loaded file (tests).
void restoreStateReset();

}  // namespace zimbrel
