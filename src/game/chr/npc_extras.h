// The extras of non-player characters of body groups 2 to 7 that do not live in
// the character record: up to two attachment slots (heads with their own
// animation players), a held weapon, a bone override and the working values of
// the wandering, item-handling and aiming characters. One record per character,
// found by its address; the look every non-player character gets from its tag;
// and the aim hook through which the C27A steers its projectiles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "alchemy/actor_anim.h"
#include "alchemy/anim_clip.h"
#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;

struct NpcSlot {
    int32_t part = -1;  // index in the character model's parts; -1 empty
    alchemy::AnimClipList clips;
    alchemy::ActorAnim anim;  // over clips and the part's own skeleton
    std::vector<alchemy::Mat4> bones;
};

struct NpcExtra {
    int32_t ownerId = 0;
    std::array<NpcSlot, 2> slots;
    // Wandering (group 3).
    int32_t mode = 0;  // 0 off; 1 and 2 by floor
    int32_t timer = 0;
    alchemy::Vec3 target;
    float speedTarget = 0.0f;
    float speed = 0.0f;
    // The weapon (group 5).
    int32_t weaponPart = -1;
    // The overridden joint (groups 6 and 7).
    int32_t override = -1;
    uint8_t applyOverride = 0;
    alchemy::Mat4 rotation = alchemy::kMat4Identity;
    // Head spin and held items' orbit (group 6), degrees.
    float spinAngle = 0.0f;
    float spinSpeed = 0.0f;
    float orbitAngle = 0.0f;
    // Battery aim (group 7).
    int32_t joint = -1;
    int32_t targetJoint = -1;
    alchemy::Vec3 targetPoint;
    std::array<alchemy::Vec3, 4> angleHistory{};  // newest first
    alchemy::Vec3 aimDir;
};

struct NpcExtrasState {
    NpcExtrasState() {
        records.max_load_factor(1.0f);
        records.rehash(8);
    }

    std::unordered_map<const Chr*, NpcExtra> records;
    // The items the C18A keeps: slot 0 waits to be fused, slots 1 and 2 collect BN19.
    std::array<ItemInstance*, 3> heldItems{};
};

// The record, made when missing and reset when it was made for another character.
NpcExtra& npcExtra(Chr& chr);
// Set-up by body group; false for groups other than 2 to 7.
bool npcInitExtras(Chr& chr);
void npcTickExtras(Chr& chr);
void npcRemoveExtras(const Chr& chr);
// Plays a clip on a slot (slotSelect 1 the first slot; for group 4 any other value the second).
bool npcPlayPartAnim(Chr& chr, int32_t slotSelect, const char* clip, float seconds, float timeScale);
// The held weapon of body group 5 shown or hidden.
void npcShowWeapon(Chr& chr, bool show);
// Tints, shadows and the C23 storage clear-out by tag.
void npcApplyLook(Chr& chr);
// The C27A's launch direction for its projectiles; false for any other character.
bool npcAimHook(const Chr& chr, float* out);
// Empties the records and installs the aim hook.
void npcExtrasInstall();

// Helpers of the behaviours.
int32_t npcClipIndex(const alchemy::AnimClipList& clips, const char* name);
void npcPlayUnlessCurrent(Chr& chr, const char* current, const char* name);
void npcNormalize(alchemy::Vec3& v);
bool npcLoadSlotModel(Chr& chr, NpcSlot& slot, const std::string& path, const char* joint);

NpcExtrasState& npcExtrasState();

}  // namespace zimbrel::game
