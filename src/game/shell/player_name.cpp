#include "game/shell/player_name.h"

#include <cstring>

namespace zimbrel::game::ui {

namespace {
// Five full-width spaces (0x81 0x40 in Shift-JIS) and the terminator.
constexpr char kBlankName[] = "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40";
constexpr size_t kMaxNameBytes = 15;
}  // namespace

bool playerNameIsSet() {
    const PlayerNameBuffer& name = playerNameBuffer();
    return std::strncmp(name.text, kBlankName, sizeof name.text) != 0;
}

void playerNameReset() {
    PlayerNameBuffer& name = playerNameBuffer();
    std::memcpy(name.text, kBlankName, sizeof kBlankName);
    name.position = 0;
}

void playerNameSet(const char* text) {
    playerNameReset();
    if (!text) return;
    PlayerNameBuffer& name = playerNameBuffer();
    for (size_t i = 0; i < kMaxNameBytes && text[i] != '\0'; ++i) name.text[i] = text[i];
    name.text[kMaxNameBytes] = '\0';  // a 15-byte name stays terminated
}

}  // namespace zimbrel::game::ui
