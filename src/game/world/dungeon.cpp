/*
 * Holds one pointer to the current floor's layout, null until set, without owning it.
 */
#include "game/world/dungeon.h"

namespace zimbrel::game {

namespace {
Dungeon*& current() {
    static Dungeon* dungeon = nullptr;
    return dungeon;
}
}  // namespace

Dungeon* currentDungeon() { return current(); }
void setCurrentDungeon(Dungeon* dungeon) { current() = dungeon; }

}  // namespace zimbrel::game
