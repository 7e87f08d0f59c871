// What the player wears, shown on the player's model: the coat in place of the
// body part with its shadow, and the equipment models (swords, the gun and its
// parts, the wing) hung at fixed joints in six slots. The item rules decide
// what is worn and call these with the model files to show; this keeps which
// parts each character got, so that they can be taken off again.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace zimbrel::alchemy {
class IgbFile;
}

namespace zimbrel::game {

struct Chr;
struct ChrModelPart;

struct EquipModels {
    static constexpr int kFirstModelSlot = 1;
    static constexpr int kLastModelSlot = 6;
    static constexpr int kBodySlot = 7;
    static constexpr int kCoatSlot = 8;

    EquipModels();
    ~EquipModels();
    EquipModels(EquipModels&&) noexcept;
    EquipModels& operator=(EquipModels&&) noexcept;

    // Slots 1..6 and 8: the loaded file of the attached part, null when none
    // (a part is found again by its file).
    std::array<const alchemy::IgbFile*, 9> files{};
    // Slot 7: the body part taken out of the model while a coat is worn.
    std::unique_ptr<ChrModelPart> stashedBody;
};

// One entry per character that has had equipment shown; emptied when the game scene ends.
using EquipModelTable = std::map<const Chr*, EquipModels>;

void equipAttachCoat(Chr& chr, const char* path);
bool equipHasCoat(const Chr& chr);
void equipDetachCoat(Chr& chr);
// Null removes the shadow.
void equipSetCoatShadow(Chr& chr, const char* path);
// Takes the body part out of the model (false) or puts it back (true).
void equipStashBody(Chr& chr, bool restore);
// Slots 1..6: each hangs at its own joint of the main skeleton.
void equipAttachModel(Chr& chr, int32_t slot, const char* path);
bool equipHasModel(const Chr& chr, int32_t slot);
void equipDetachModel(Chr& chr, int32_t slot);
void equipClearAll();
// The joint name of an equipment slot, null outside 1..6.
const char* equipSlotJoint(int32_t slot);

// The player model is ready (loaded) and has more than the main part.
bool chrModelActive(const Chr& chr);
// Takes the part built from the file out of the model (the main part is never taken).
std::unique_ptr<ChrModelPart> chrDetachPart(Chr& chr, const alchemy::IgbFile* file);
// The part's file name ends in "_BODY.IGB".
bool chrPartIsBody(const ChrModelPart& part);
// Plays the model's clip of that name; nothing when it has none.
void chrPlayModelAnim(Chr& chr, const char* name);
// Extra animation sets (slot 0..3) named by four letters: the event player's actor
// sets, through the runtime hooks.
void chrLoadAnimSet(Chr& chr, int32_t slot, const char* letters);
void chrUnloadAnimSet(Chr& chr, int32_t slot);
// Plays the player's idle gait with the weapon suffix unless it already plays.
void linkPlayerIdle(Chr& chr);
// The player-control record's flag word, 0 without one.
uint32_t playerControlFlags();

EquipModelTable& equipModelTable();

}  // namespace zimbrel::game
