/*
 * Sets up, ticks and tears down the per-character records of body groups 2 to 7, and serves the
 * part animations, weapon and aim direction kept in them. Set-up attaches extra models to the
 * character's own parts list and remembers them by index; each tick first runs the group's
 * behaviour, then advances the slot animations and writes their bones into the attached scenes.
 * The records sit in one shared map keyed by address, with the owner's id as a second check. Kept
 * items live beside that map, so erasing a record does not release them.
 */
#include "game/chr/npc_extras.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/npc_behaviours.h"
#include "game/chr/shooter_aim.h"
#include "game/progress/run_state.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;

constexpr uint32_t kFlagWeaponPutAway = 230;
constexpr uint32_t kFlagDestroyDropped = 30;
constexpr uint32_t kFlagKeepSmithItems = 5;
constexpr int kStorageSlots = 50;
constexpr int kCategoryStored = 12;

NpcExtrasState& state() { return npcExtrasState(); }

bool isNpcGroup(uint8_t group) { return group >= 2 && group <= 7; }

// Null for -1, the mark of an empty slot or weapon, and for an index past the end. The pointer
// holds only until the parts vector next grows, which is why records store indices instead.
ChrModelPart* partAt(Chr& chr, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < chr.model.parts.size()
               ? &chr.model.parts[static_cast<size_t>(index)]
               : nullptr;
}

// The record when it exists and belongs to the character; never made.
const NpcExtra* existingExtra(const Chr& chr) {
    const auto& records = state().records;
    const auto it = records.find(&chr);
    // The id test turns away a record left by an earlier character at the same address.
    return it != records.end() && it->second.ownerId == chr.id ? &it->second : nullptr;
}

std::string tagText(const Chr& chr) { return chrTagString(chr.tag); }

void loadHead(Chr& chr) {
    if (chrTagIsSafe(chr.tag)) {
        const std::string tag = tagText(chr);
        // Tag C03A gives DATA/CHR/C03/C03A_HEAD.IGB. A failed load leaves the slot empty, and the
        // look is still applied.
        npcLoadSlotModel(chr, npcExtra(chr).slots[0], "DATA/CHR/" + tag.substr(0, 3) + "/" + tag + "_HEAD.IGB", "Head");
    }
    chr.state |= Chr::kStateActive;
    npcApplyLook(chr);
}

// Mode 2 for floors 40 to 59, 114 and 214, mode 1 for 10 to 19 and 104, otherwise 0: floor 45
// gives 2, floor 15 gives 1, floor 20 gives 0.
int32_t wanderModeForFloor(int32_t floor) {
    if ((floor >= 40 && floor <= 59) || floor == 114 || floor == 214) return 2;
    if ((floor >= 10 && floor <= 19) || floor == 104) return 1;
    return 0;
}

Mat4 weaponMatrix(bool shown) {
    Mat4 m;
    // Hiding shrinks the part to a thousandth rather than removing it, so the indices of the other
    // parts stay valid.
    if (!shown) return alchemy::mat4Scale(m, {0.001f, 0.001f, 0.001f});
    Mat4 scale;
    Mat4 aboutX;
    Mat4 aboutZ;
    Mat4 partial;
    alchemy::mat4Scale(scale, {0.8f, 0.8f, 0.8f});
    alchemy::mat4FromAxisAngle(aboutX, std::numbers::pi_v<float> / 2.0f, {1.0f, 0.0f, 0.0f});
    alchemy::mat4FromAxisAngle(aboutZ, std::numbers::pi_v<float> / 2.0f, {0.0f, 0.0f, 1.0f});
    alchemy::mat4Multiply(partial, scale, aboutX);
    return alchemy::mat4Multiply(m, partial, aboutZ);
}

void setWeaponMatrix(Chr& chr, const NpcExtra& e, bool shown) {
    if (ChrModelPart* part = partAt(chr, e.weaponPart)) part->local = weaponMatrix(shown);
}

void initWeapon(Chr& chr) {
    loadHead(chr);
    NpcExtra& e = npcExtra(chr);
    ChrModelPart part;
    if (part.load(characterList().dataRoot / "DATA/OBJ/OBJ007.IGB", "")) {
        part.attachBone = npcFindJoint(chr.model, "Left_WEAPON00_Attach");
        chr.model.parts.push_back(std::move(part));
        // The index is read after the push, so it names the part just added. If the load fails,
        // weaponPart keeps -1 and setWeaponMatrix does nothing.
        e.weaponPart = static_cast<int32_t>(chr.model.parts.size()) - 1;
    }
    // The flag decides clip and visibility together: set gives M09 and a hidden weapon, clear
    // gives M01 and a shown one. A character without the clip keeps its present animation.
    const bool putAway = GameFlags::instance().test(kFlagWeaponPutAway);
    const int32_t clip = npcClipIndex(chr.model.clips, putAway ? "M09" : "M01");
    if (clip >= 0) chr.model.anim.play(clip);
    setWeaponMatrix(chr, e, !putAway);
}

void tintAndHide(Chr& chr, uint32_t mode, int32_t frames) {
    // Static because its address is passed on; a local would end with this call.
    static constexpr ChrTint::Colour kGrey{0.8f, 0.8f, 0.8f, 0.7f};
    chr.model.startTint(mode, frames, &kGrey, kGrey);
    chr.model.disableShadow(true);
}

// The C23 family leaves no stored item of category 12 behind: each is dropped
// in front of it, or destroyed when flag 30 is set.
void clearStorage(Chr& chr) {
    ChrItemHooks& h = chrItemHooks();
    // Without these three hooks nothing can be found or taken. The later ones are optional and
    // tested where used.
    if (!h.storageItem || !h.storageTake || !h.category) return;
    // Each item taken starts the walk again; a slot that gives nothing up is
    // passed over, and no more items are taken than the storage holds.
    int taken = 0;
    for (int slot = 0; slot < kStorageSlots && taken < kStorageSlots;) {
        ItemInstance* item = h.storageItem(slot);
        if (item == nullptr || h.category(item) != kCategoryStored) {
            ++slot;
            continue;
        }
        item = h.storageTake(slot);
        if (item == nullptr) {
            ++slot;
            continue;
        }
        slot = 0;
        ++taken;
        if (GameFlags::instance().test(kFlagDestroyDropped)) {
            if (h.access) h.access(item, ChrItemHooks::Destroy);
            continue;
        }
        if (h.place) h.place(item, chr.frame.position + chr.frame.forward * 100.0f);
        if (h.launch) h.launch(item, -1.0f);
    }
}

}  // namespace

NpcExtra& npcExtra(Chr& chr) {
    NpcExtra& e = state().records[&chr];
    // A character at a reused address has another id, so the old record is wiped before use.
    // References handed out stay valid while other records are added, since the map does not move
    // its elements.
    if (e.ownerId != chr.id) {
        e = NpcExtra{};
        e.ownerId = chr.id;
    }
    return e;
}

bool npcLoadSlotModel(Chr& chr, NpcSlot& slot, const std::string& path, const char* joint) {
    ChrModelPart part;
    if (!part.load(characterList().dataRoot / path, "")) return false;
    part.attachBone = npcFindJoint(chr.model, joint);
    slot.clips = alchemy::igbLoadAnimations(*part.file, alchemy::igbFindSkeleton(*part.file));
    // The player keeps a pointer to the slot's clips, so they are filled first and the slot must
    // stay where it is. Skeleton and file are read before the part is moved into the model below.
    slot.anim.init(&slot.clips, &part.scene->skeleton);
    alchemy::actorAnimPlayDefault(slot.anim, slot.clips, *part.file);
    chr.model.parts.push_back(std::move(part));
    slot.part = static_cast<int32_t>(chr.model.parts.size()) - 1;
    return true;
}

bool npcInitExtras(Chr& chr) {
    if (!isNpcGroup(chr.bodyGroup)) return false;
    switch (chr.bodyGroup) {
        case 2: loadHead(chr); break;
        case 3: {
            loadHead(chr);
            NpcExtra& e = npcExtra(chr);
            e.mode = wanderModeForFloor(runState().currentFloor);
            e.timer = 0;
            e.speedTarget = e.speed = 0.0f;
            break;
        }
        case 4: {
            NpcExtra& e = npcExtra(chr);
            npcLoadSlotModel(chr, e.slots[0], "DATA/CHR/C08/C08A_HEAD.IGB", "Head");
            npcLoadSlotModel(chr, e.slots[1], "DATA/CHR/C08/C08A_HEAD2.IGB", "Head_B");
            break;
        }
        case 5: initWeapon(chr); break;
        case 6: {
            NpcExtra& e = npcExtra(chr);
            e.override = chr.model.addBoneOverride(npcFindJoint(chr.model, "HeadRote"));
            e.applyOverride = 1;
            e.spinAngle = e.spinSpeed = 0.0f;
            break;
        }
        case 7: {
            NpcExtra& e = npcExtra(chr);
            e.joint = npcFindJoint(chr.model, "Battery");
            e.override = chr.model.addBoneOverride(e.joint);
            e.applyOverride = 0;
            // Without a player the target joint stays -1.
            if (Chr* player = characterList().player) e.targetJoint = npcFindJoint(player->model, "Spine1");
            e.angleHistory = {};
            break;
        }
        default: break;
    }
    // Groups 4, 6 and 7 do not pass through loadHead, so they become active here.
    chr.state |= Chr::kStateActive;
    return true;
}

void npcTickExtras(Chr& chr) {
    if (!isNpcGroup(chr.bodyGroup)) return;
    switch (chr.bodyGroup) {
        case 3: npcWander(chr); break;
        case 6: npcItemSmith(chr); break;
        case 7: npcAimBattery(chr); break;
        default: break;
    }
    NpcExtra& e = npcExtra(chr);
    for (NpcSlot& slot : e.slots) {
        ChrModelPart* part = partAt(chr, slot.part);
        // Skips empty slots, so groups with no attached head do only their behaviour.
        if (part == nullptr) continue;
        slot.anim.update();
        slot.anim.computeBones(slot.bones);
        if (!slot.bones.empty() && part->scene) part->scene->applyBoneMatrices(slot.bones);
    }
}

void npcRemoveExtras(const Chr& chr) {
    GameFlags& flags = GameFlags::instance();
    // With the keep flag set, the kept items and the six flags outlast the character; otherwise
    // both are cleared together.
    if (chr.bodyGroup == 6 && !flags.test(kFlagKeepSmithItems)) {
        for (int32_t i = 0; i < 3; ++i) npcDropHeldItem(i);
        for (uint32_t id : {260u, 261u, 262u, 263u, 266u, 267u}) flags.clear(id);
    }
    state().records.erase(&chr);
}

alchemy::ActorAnim* npcPartActor(const Chr& chr, int32_t partIndex) {
    // A negative index must be refused here, because an empty slot also holds -1 and would match
    // in the search below.
    if (partIndex < 0 || !isNpcGroup(chr.bodyGroup)) return nullptr;
    auto& records = state().records;
    const auto it = records.find(&chr);
    if (it == records.end() || it->second.ownerId != chr.id) return nullptr;
    for (NpcSlot& slot : it->second.slots)
        if (slot.part == partIndex) return &slot.anim;
    return nullptr;
}

bool npcPlayPartAnim(Chr& chr, int32_t slotSelect, const char* clip, float seconds, float timeScale) {
    int32_t slotIndex;
    switch (chr.bodyGroup) {
        case 2:
        case 3:
        case 5:
            if (slotSelect != 1) return false;
            slotIndex = 0;
            break;
        case 4: slotIndex = slotSelect == 1 ? 0 : 1; break;
        default: return false;
    }
    NpcSlot& slot = npcExtra(chr).slots[static_cast<size_t>(slotIndex)];
    if (slot.part < 0) return false;
    const int32_t c = npcClipIndex(slot.clips, clip);
    // An unknown clip leaves the running animation alone, yet the result is still true: it tells
    // that the slot has a model, not that the clip was found.
    if (c >= 0) slot.anim.blendTo(seconds, timeScale, c, 0);
    return true;
}

void npcShowWeapon(Chr& chr, bool show) {
    if (chr.bodyGroup != 5) return;
    setWeaponMatrix(chr, npcExtra(chr), show);
}

// The tests are not exclusive, so one tag can take several: C19D loses its shadow and is also
// asked to approach.
void npcApplyLook(Chr& chr) {
    const std::string tag = tagText(chr);
    if (tag == "C22B") tintAndHide(chr, 3, 2);
    if (tag.starts_with("C05") || tag == "C19B" || tag == "C19C" || tag == "C19D" || tag == "C00B" || tag == "C04B")
        chr.model.disableShadow(true);
    if (tag == "C04A") tintAndHide(chr, 67, 0);
    if (tag == "C25B" || tag == "C26B") tintAndHide(chr, 3, 0);
    if (tag == "C19A" || tag == "C19D") {
        chr.model.disableShadow(true);
        ChrReaction& r = chr.reaction;
        // Approach is requested when no reaction is current or pending, or when the priority is
        // below 1. A running reaction of priority 1 or more is left as it is.
        if ((r.current == 0 && r.requested == 0) || r.priority < 1) {
            r.requested = ChrReaction::Approach;
            r.value = r.priority = r.requestedPriority = 0;
            r.end = 0;
        }
    }
    if (tag.starts_with("C23")) clearStorage(chr);
}

bool npcAimHook(const Chr& chr, float* out) {
    if (chr.bodyGroup != 7) return false;
    // Looks the record up without making one, so a character that has none gets false and the
    // output stays untouched.
    const NpcExtra* e = existingExtra(chr);
    if (e == nullptr) return false;
    out[0] = e->aimDir.x;
    out[1] = e->aimDir.y;
    out[2] = e->aimDir.z;
    return true;
}

void npcExtrasInstall() {
    state().records.clear();
    objAimHook() = npcAimHook;
}

int32_t npcClipIndex(const alchemy::AnimClipList& clips, const char* name) {
    if (name == nullptr) return -1;
    const std::string_view wanted(name);
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == wanted) return static_cast<int32_t>(i);
    return -1;
}

void npcPlayUnlessCurrent(Chr& chr, const char* current, const char* name) {
    // Only the first eight characters count, so two names that differ later are taken as the same
    // clip and the current one runs on. A null current name always starts the new clip.
    if (current != nullptr && std::strncmp(current, name, 8) == 0) return;
    chr.runner.play(name);
}

void npcNormalize(alchemy::Vec3& v) {
    const float l2 = alchemy::vec3Dot(v, v);
    // A zero vector stays zero instead of dividing by zero. For (3, 0, 4) the squared length is
    // 25, the factor 0.2 and the result (0.6, 0, 0.8).
    if (l2 != 0.0f) v = v * (1.0f / std::sqrt(l2));
}

}  // namespace zimbrel::game
