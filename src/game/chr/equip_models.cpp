/*
 * Attaches and removes extra model parts on a character: a coat skinned to its skeleton, a coat
 * shadow kept outside the part list, and models that follow a named joint. The parts themselves
 * live in the character's model, while a table keyed by the character's address remembers the file
 * pointer of each attached part. That pointer is the handle by which a part is found again and
 * taken out. Attaching needs an active model, and a new part is loaded before the old one in its
 * slot is dropped. The remaining functions start clips, load actor sets through the hooks and
 * choose the idle animation.
 */
#include "game/chr/equip_models.h"

#include <string>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/gait.h"
#include "game/chr/player_control_record.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::game {

// Defaulted here, where ChrModelPart is a complete type, as destroying an owned stashed body
// requires.
EquipModels::EquipModels() = default;
EquipModels::~EquipModels() = default;
EquipModels::EquipModels(EquipModels&&) noexcept = default;
EquipModels& EquipModels::operator=(EquipModels&&) noexcept = default;

namespace {

// Creates the entry when the character has none; the queries and detaches use existingEntry
// instead, so asking adds nothing to the table.
EquipModels& entry(const Chr& chr) { return equipModelTable()[&chr]; }

EquipModels* existingEntry(const Chr& chr) {
    EquipModelTable& table = equipModelTable();
    const auto it = table.find(&chr);
    return it == table.end() ? nullptr : &it->second;
}

// Null means the file did not load; the coat and joint models then return early and keep what was
// attached before.
std::unique_ptr<ChrModelPart> loadPart(const char* path) {
    auto part = std::make_unique<ChrModelPart>();
    if (!part->load(characterList().dataRoot / std::filesystem::path(path), "")) return nullptr;
    return part;
}

// The coat and its shadow are skinned to the player's skeleton.
void skinToMain(const Chr& chr, ChrModelPart& part) {
    const alchemy::SceneSkeleton* skeleton = chr.model.mainSkeleton();
    if (skeleton != nullptr && part.scene) part.scene->setSkeleton(*skeleton);
}

// The detached part comes back as a unique_ptr that nobody keeps, so it is destroyed at once. A
// null file does nothing, which covers a slot's first use.
void detachAndFree(Chr& chr, const alchemy::IgbFile* file) { chrDetachPart(chr, file); }

bool isModelSlot(int32_t slot) { return slot >= EquipModels::kFirstModelSlot && slot <= EquipModels::kLastModelSlot; }

}  // namespace

// Slots count from 1, so slot 3 reads entry 2, the wing joint, and slots 1 and 4 share the right
// weapon joint. Null for a slot outside the model range.
const char* equipSlotJoint(int32_t slot) {
    static constexpr const char* kJoints[] = {
        "Right_WEAPON00_Attach", "Left_WEAPON00_Attach", "Center_ImWing_Attach", "Right_WEAPON00_Attach", "Spine1",
        "OBJ002_Attach_BASE"};
    return isModelSlot(slot) ? kJoints[slot - 1] : nullptr;
}

// Part 0 alone is not enough. Stashing the body of a model with just two parts therefore makes it
// inactive, and attaching is refused until a second part is back.
bool chrModelActive(const Chr& chr) { return chr.model.animated() && chr.model.parts.size() >= 2; }

void equipAttachCoat(Chr& chr, const char* path) {
    if (path == nullptr) return;
    EquipModels& e = entry(chr);
    if (!chrModelActive(chr)) {
        logLine(std::string("items: coat ") + path + " not attached (player model not activated)");
        return;
    }
    std::unique_ptr<ChrModelPart> part = loadPart(path);
    if (!part) return;
    skinToMain(chr, *part);
    detachAndFree(chr, e.files[EquipModels::kCoatSlot]);
    // The pointer must be recorded before the part is moved into the list, because the move
    // empties part->file. It stays valid as a handle when the list later shifts its parts, since
    // only the owner moves and not the file.
    e.files[EquipModels::kCoatSlot] = part->file.get();
    chr.model.parts.push_back(std::move(*part));
}

bool equipHasCoat(const Chr& chr) {
    const EquipModels* e = existingEntry(chr);
    return e != nullptr && e->files[EquipModels::kCoatSlot] != nullptr;
}

void equipDetachCoat(Chr& chr) {
    EquipModels* e = existingEntry(chr);
    if (e == nullptr || e->files[EquipModels::kCoatSlot] == nullptr) return;
    detachAndFree(chr, e->files[EquipModels::kCoatSlot]);
    e->files[EquipModels::kCoatSlot] = nullptr;
}

void equipSetCoatShadow(Chr& chr, const char* path) {
    if (path == nullptr) {
        // extraPart is a plain pointer into shadowPart, so it is cleared before the owner lets go.
        chr.model.extraPart = nullptr;
        chr.shadowPart.reset();
        return;
    }
    if (!chrModelActive(chr)) {
        logLine(std::string("items: coat shadow ") + path + " not attached (player model not activated)");
        return;
    }
    std::shared_ptr<ChrModelPart> part(loadPart(path));
    if (part) skinToMain(chr, *part);
    // Points to the new shadow before the old one is released. Unlike the coat, a failed load is
    // stored too: both pointers become null and the previous shadow is gone.
    chr.model.extraPart = part.get();
    chr.shadowPart = std::move(part);
}

// Moves the first body part out of the list into the table entry, or back again. A restored body
// goes to the end of the list, so part indices may change; restoring with nothing stashed does
// nothing.
void equipStashBody(Chr& chr, bool restore) {
    EquipModels& e = entry(chr);
    std::vector<ChrModelPart>& parts = chr.model.parts;
    if (restore) {
        if (!e.stashedBody) return;
        parts.push_back(std::move(*e.stashedBody));
        e.stashedBody.reset();
        return;
    }
    if (parts.size() < 2) return;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!chrPartIsBody(parts[i])) continue;
        e.stashedBody = std::make_unique<ChrModelPart>(std::move(parts[i]));
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void equipAttachModel(Chr& chr, int32_t slot, const char* path) {
    if (!isModelSlot(slot) || path == nullptr) return;
    EquipModels& e = entry(chr);
    if (!chrModelActive(chr)) {
        logLine(std::string("items: equipment model ") + path + " not attached (player model not activated)");
        return;
    }
    const char* jointName = equipSlotJoint(slot);
    // Stays -1 both when there is no skeleton and when no bone has the name; the model is then
    // refused and the slot keeps its old part.
    int32_t joint = -1;
    if (const alchemy::SceneSkeleton* skeleton = chr.model.mainSkeleton()) {
        for (size_t i = 0; i < skeleton->bones.size(); ++i)
            if (skeleton->bones[i].name == jointName) {
                joint = static_cast<int32_t>(i);
                break;
            }
    }
    if (joint < 0) {
        logLine(std::string("items: no joint ") + jointName + " for " + path);
        return;
    }
    std::unique_ptr<ChrModelPart> part = loadPart(path);
    if (!part) return;
    // Not skinned: the part follows its joint.
    part->attachBone = joint;
    detachAndFree(chr, e.files[static_cast<size_t>(slot)]);
    e.files[static_cast<size_t>(slot)] = part->file.get();
    chr.model.parts.push_back(std::move(*part));
}

bool equipHasModel(const Chr& chr, int32_t slot) {
    const EquipModels* e = existingEntry(chr);
    return isModelSlot(slot) && e != nullptr && e->files[static_cast<size_t>(slot)] != nullptr;
}

void equipDetachModel(Chr& chr, int32_t slot) {
    EquipModels* e = existingEntry(chr);
    if (!isModelSlot(slot) || e == nullptr) return;
    const alchemy::IgbFile*& file = e->files[static_cast<size_t>(slot)];
    if (file == nullptr) return;
    const alchemy::IgbFile* taken = file;
    // The slot is emptied before the part goes, so the table never holds a pointer to a removed
    // file.
    file = nullptr;
    detachAndFree(chr, taken);
}

// Drops the records and the stashed bodies, but the parts already attached stay in their
// characters' models and can no longer be detached by slot.
void equipClearAll() { equipModelTable().clear(); }

// Hands the part over to the caller; dropping the result frees it. Files are compared by address,
// so two loads of one path count as different parts.
std::unique_ptr<ChrModelPart> chrDetachPart(Chr& chr, const alchemy::IgbFile* file) {
    if (file == nullptr) return nullptr;
    std::vector<ChrModelPart>& parts = chr.model.parts;
    // Starts at 1, so part 0 is never detached.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].file.get() != file) continue;
        auto taken = std::make_unique<ChrModelPart>(std::move(parts[i]));
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
        return taken;
    }
    return nullptr;
}

bool chrPartIsBody(const ChrModelPart& part) {
    if (!part.file) return false;
    static constexpr std::string_view kSuffix = "_BODY.IGB";
    const std::string name = utf8Text(part.file->path.filename());
    // The length test keeps the subtraction from wrapping on short names. "C00A_BODY.IGB" has 13
    // characters and is compared from position 4; the match is case-sensitive.
    return name.size() >= kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

void chrPlayModelAnim(Chr& chr, const char* name) {
    if (name == nullptr) return;
    const int32_t clip = chr.model.anim.findClip(name);
    // An unknown name leaves the current clip running.
    if (clip >= 0) chr.model.anim.play(clip);
}

void chrLoadAnimSet(Chr& chr, int32_t slot, const char* letters) {
    // Without the hook no set is loaded and the call has no effect.
    if (const ChrRuntimeHooks& h = chrRuntimeHooks(); h.loadActorSet) h.loadActorSet(chr, slot, letters);
}

void chrUnloadAnimSet(Chr& chr, int32_t slot) {
    if (const ChrRuntimeHooks& h = chrRuntimeHooks(); h.releaseActorSet) h.releaseActorSet(chr, slot);
}

void linkPlayerIdle(Chr& chr) {
    MoveOutputs outputs;
    outputs.statusBits = chr.status.statusBits;
    outputs.hp = chr.status.hp;
    outputs.maxHp = chr.status.maxHpEffective();
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    // Without the hook the stance is -1, the same value the hook gives for none.
    outputs.weaponStance = hooks.weaponType ? hooks.weaponType() : -1;
    // Goes through playUnlessCurrent, so an idle clip that is already current is not started
    // again.
    const GaitPlay play = [&chr](std::string_view name) { chr.runner.playUnlessCurrent(name); };
    chrPlayIdle(chr.body, outputs, play);
}

uint32_t playerControlFlags() {
    const PlayerControl* control = playerControl();
    // Without a control record the result is 0, which reads as no flag set.
    return control != nullptr ? control->flags : 0;
}

}  // namespace zimbrel::game
