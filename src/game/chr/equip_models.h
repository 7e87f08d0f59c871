// What the player wears, shown on the player's model: the coat in place of the
// body part with its shadow, and the equipment models hung at fixed joints in
// six slots. For now the least the item rules call: which file each slot and
// the coat would show is kept per character, nothing is loaded or drawn, and
// the animation sets and the idle link do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace zimbrel::game {

struct Chr;

// Per character id: slots 1..6 and 8 (the coat) hold the file shown, empty for none; slot 7 the shadow.
using EquipModelTable = std::map<int32_t, std::array<std::string, 9>>;

void equipAttachCoat(Chr& chr, const char* path);
bool equipHasCoat(const Chr& chr);
void equipDetachCoat(Chr& chr);
// Null removes the shadow.
void equipSetCoatShadow(Chr& chr, const char* path);
// Takes the body part out of the model (false) or puts it back (true).
void equipStashBody(Chr& chr, bool restore);
void equipAttachModel(Chr& chr, int32_t slot, const char* path);
bool equipHasModel(const Chr& chr, int32_t slot);
void equipDetachModel(Chr& chr, int32_t slot);
void equipClearAll();
void chrPlayModelAnim(Chr& chr, const char* name);
void chrLoadAnimSet(Chr& chr, int32_t slot, const char* letters);
void chrUnloadAnimSet(Chr& chr, int32_t slot);
void linkPlayerIdle(Chr& chr);

}  // namespace zimbrel::game
