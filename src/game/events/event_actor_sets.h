// Actor sets: animation clips of "DATA/CHR/C00/C00A_xxxx.IGB" files appended to
// a character's clip list for a while (set 1 the player's event set, set 0 its
// weapon-stance set). Released sets blank the names of their clips, which keep
// their indexes; their files stay loaded and a later load of the same code
// reuses the kept file instead of reading it again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/chr/chr.h"

namespace zimbrel::alchemy {
class IgbFile;
}

namespace zimbrel::game {

struct EventActorSet {
    std::unique_ptr<alchemy::IgbFile> file;
    std::string code;  // the four letters of the file
    ChrHandle character;
    uint64_t firstClip = 0;
    uint64_t clipCount = 0;
    bool inUse = false;
};

struct EventKeptFile {
    std::string code;
    std::unique_ptr<alchemy::IgbFile> file;
};

struct EventActorSets {
    static constexpr int kSets = 4;

    EventActorSets();
    ~EventActorSets();
    EventActorSets(EventActorSets&&) noexcept;
    EventActorSets& operator=(EventActorSets&&) noexcept;

    std::array<EventActorSet, kSets> sets;
    std::vector<EventKeptFile> kept;  // files of released sets, one per code
};

void eventLoadActorSet(Chr& character, int32_t slot, const char* letters);
void eventReleaseActorSet(Chr& character, int32_t slot);

}  // namespace zimbrel::game
