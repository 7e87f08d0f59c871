// Two game rules of the character runtime: the item steal (a stealing hit on
// the player takes an item from the bag; one on another character gives the
// bag an item from that character's drop table) and the death drop (a dying
// character drops what it stole, or an item rolled from its drop table). The
// session's assembly installs them; with the boss log on, both log what moved.
#pragma once

#include <cstdint>

namespace zimbrel::data {
struct PrmCharRecord;
}

namespace zimbrel::game {

struct Chr;
struct StatusBlock;

// One entry of a PRMCHAR record's drop table.
struct DropEntry {
    uint32_t code = 0;  // four characters, first in the low byte
    int32_t weight = 0;
    // An entry whose code starts with the character '0' (or has none) holds nothing.
    bool empty() const { return code == 0 || (code & 0xFF) == '0'; }
};

// The three entries of the drop table; all empty without a record.
struct DropTable {
    static constexpr int kEntries = 3;
    DropEntry entries[kEntries];
};
DropTable dropTableOf(const data::PrmCharRecord* record);

// The steal rule (ChrRuntimeHooks slot 27): true when the thief took something.
bool itemStealHook(StatusBlock& thief, StatusBlock& victim);
// The death drop (ChrRuntimeHooks slot 21), for a dying character being removed.
void deathDropHook(Chr& chr);
// The item code a dying character drops, 0 for nothing; draws from the game's random state.
uint32_t deathDropPick(float dropFactor, const data::PrmCharRecord* record);

// Fills the steal and death-drop slots of the character runtime: the session's assembly calls it.
void itemStealInstall();

}  // namespace zimbrel::game
