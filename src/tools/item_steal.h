// Two game rules of the character runtime that live beside the boss tools: the
// item steal (a stealing hit on the player takes an item from the bag; one on
// another character gives the bag an item from that character's drop table)
// and the death drop (a dying character drops what it stole, or an item rolled
// from its drop table). They are installed at start-up in every run.
#pragma once

#include <cstdint>

namespace zimbrel::data {
struct PrmCharRecord;
}

namespace zimbrel::game {
struct Chr;
struct StatusBlock;
}  // namespace zimbrel::game

namespace zimbrel::tools {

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
bool itemStealHook(game::StatusBlock& thief, game::StatusBlock& victim);
// The death drop (ChrRuntimeHooks slot 21), for a dying character being removed.
void deathDropHook(game::Chr& chr);
// The item code a dying character drops, 0 for nothing; draws from the game's random state.
uint32_t deathDropPick(float dropFactor, const data::PrmCharRecord* record);

// Fills the steal and death-drop slots of the character runtime where they are empty.
void itemStealInstall();

}  // namespace zimbrel::tools
