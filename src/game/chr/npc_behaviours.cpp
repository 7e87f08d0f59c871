/*
 * Drives three kinds of character, each through its own per-tick entry point: npcWander moves one
 * about a room, npcItemSmith takes items given to it and changes, fuses or returns them, and
 * npcAimBattery turns a joint toward the player. Each keeps its timers, speeds and angles in the
 * character's NpcExtra, while the smith's kept items sit in shared state. Item work goes through
 * hooks that may be unset, so each is tested before it is called. A given item arrives in
 * chr.heldItem and leaves it by being kept or thrown back.
 */
#include "game/chr/npc_behaviours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "alchemy/portable_math.h"
#include "game/chr/chr.h"
#include "game/chr/chr_random.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/npc_extras.h"
#include "game/floor/dungeon.h"
#include "game/progress/run_state.h"
#include "game/shell/event_status.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

using alchemy::Mat4;
using alchemy::Vec3;

constexpr uint8_t kWanderRoomId = 30;
constexpr uint32_t kFlagNoGun = 30;
constexpr uint32_t kCounterThrownBack = 24;
constexpr uint32_t kItemReturned = 1u << 2;

// Class words of the fusion table: any item of a category, or a code rolled in one.
constexpr uint32_t kAnySword = fourCc("SWRD");
constexpr uint32_t kAnyCoat = fourCc("COAT");
constexpr uint32_t kAnyEquipment = fourCc("EQUI");
constexpr uint32_t kAnyBox = fourCc("BOXX");
constexpr uint32_t kAnyTrap = fourCc("TRAP");
constexpr uint32_t kAnyItem = fourCc("ITEM");
constexpr uint32_t kRollMeat = fourCc("MEAT");
constexpr uint32_t kRollHeart = fourCc("HERT");

struct FusionRow {
    uint32_t first;
    uint32_t second;
    uint32_t result;  // 0: no result (the row counts as not matching)
};

// Order matters, as the first matching row with a result wins. WM01 with SD17 gives SD04, because
// the WM01 row stands before the SD17 row that would roll a sword.
constexpr FusionRow kFusion[] = {
    {fourCc("MT03"), fourCc("MT03"), kRollMeat},
    {fourCc("HT02"), fourCc("HT02"), kRollHeart},
    {fourCc("LQ08"), fourCc("LQ09"), fourCc("LQ10")},
    {fourCc("LQ10"), fourCc("LQ10"), fourCc("LQ11")},
    {fourCc("LQ01"), fourCc("LQ02"), fourCc("LQ03")},
    {fourCc("WM01"), kAnySword, fourCc("SD04")},
    {fourCc("WM02"), kAnySword, fourCc("SD05")},
    {fourCc("WM03"), kAnySword, fourCc("SD06")},
    {fourCc("WM01"), kAnyCoat, fourCc("CT03")},
    {fourCc("WM02"), kAnyCoat, fourCc("CT04")},
    {fourCc("WM03"), kAnyCoat, fourCc("CT05")},
    {fourCc("SD17"), kAnyItem, kAnySword},
    {fourCc("CT12"), kAnyItem, kAnyCoat},
    {fourCc("BX00"), kAnyEquipment, fourCc("BX16")},
    {fourCc("BX00"), kAnyBox, fourCc("BX09")},
    {fourCc("BX00"), kAnyTrap, 0},
};

// Class words are tested against the category, anything else against the exact code. A category of
// -1, returned when the hook is unset, fits no class except kAnyItem.
bool matchesEntry(uint32_t entry, uint32_t code, int32_t category) {
    switch (entry) {
        case kAnySword: return category == 0;
        case kAnyCoat: return category == 1;
        case kAnyEquipment: return category >= 0 && category <= 2;
        case kAnyBox: return category == 5;
        case kAnyTrap: return category == 9;
        case kAnyItem: return true;
        default: return entry == code;
    }
}

// Slot 0 holds an item waiting for a partner to fuse with, slots 1 and 2 collect BN19. The slots
// belong to the shared state, not to one character.
std::array<ItemInstance*, 3>& heldItems() { return npcExtrasState().heldItems; }

uint32_t codeOf(const ItemInstance& item) {
    const ChrRuntimeHooks& h = chrRuntimeHooks();
    return h.itemCode ? h.itemCode(item) : 0;
}

int32_t categoryOf(const ItemInstance* item) {
    const ChrItemHooks& h = chrItemHooks();
    return h.category ? h.category(item) : -1;
}

void transmute(ItemInstance& item, uint32_t code) {
    if (chrItemHooks().transmute) chrItemHooks().transmute(&item, code);
}

// Returns 0 without a dungeon; callers take 0 to mean that the item stays as it is.
uint32_t rollInCategory(int32_t category) {
    Dungeon* dungeon = currentDungeon();
    return dungeon != nullptr ? dungeon->rollItemInCategory(category) : 0;
}

float distance(const Vec3& a, const Vec3& b) { return alchemy::vec3Length(a - b); }

// --- wandering ---

void stop(NpcExtra& e) {
    // With the timer at 0 the next tick that wanders picks a new goal at once.
    e.timer = 0;
    e.speed = 0.0f;
}

// The room the wandering happens in, or null when the character may not wander now.
const DungeonRoom* wanderRoom(const Chr& chr) {
    // A non-null room therefore also promises that the player exists, and npcWander dereferences
    // the player on the strength of that.
    if (characterList().player == nullptr) return nullptr;
    if (const ChrRuntimeHooks& h = chrRuntimeHooks(); h.talkSpeaker && h.talkSpeaker(chr)) return nullptr;
    if (eventScriptRunning()) return nullptr;
    if (chr.cell == nullptr || (*chr.cell & cell::kType) != cell::kFloor) return nullptr;
    const Dungeon* dungeon = currentDungeon();
    const int32_t r = static_cast<int32_t>(*chr.cell & cell::kRoomIndex);
    if (dungeon == nullptr || r >= dungeon->roomCount) return nullptr;
    const DungeonRoom& room = dungeon->rooms[static_cast<size_t>(r)];
    return room.id == kWanderRoomId ? &room : nullptr;
}

void wanderMove(Chr& chr, NpcExtra& e) {
    // In the last nine ticks of a leg both speeds shrink by 5 % a tick, the target to about 0.63
    // of itself. Lowering the speed alone would let npcApproachSpeed raise it again.
    if (e.timer < 10) {
        e.speedTarget *= 0.95f;
        e.speed *= 0.95f;
    }
    e.timer -= 1;
    Vec3 direction{e.target.x - chr.frame.position.x, 0.0f, e.target.z - chr.frame.position.z};
    npcNormalize(direction);
    // A faster character also turns faster, 3 degrees a tick at speed 3. It moves along its
    // facing, not straight at the goal, so its path curves.
    OrientFrame::turnToward(e.speed * 0.5f + 1.5f, chr.frame, direction, true);
    npcApproachSpeed(e);
    if (e.speed != 0.0f) chr.frame.position = chr.frame.position + chr.frame.forward * e.speed;
}

void newWanderTimer(NpcExtra& e) { e.timer = 60 + static_cast<int32_t>(chrRandomBelow(61)); }

// With limits 250, 300 and 350, a distance of 320 gives 3; inside the nearest limit the character
// comes to a stop.
float speedTargetByDistance(float d, float near, float middle, float far) {
    if (d < near) return 0.0f;
    if (d < middle) return 2.0f;
    if (d < far) return 3.0f;
    return 4.0f;
}

// Mode 1: about a circle of radius 170 in the room's middle, meeting the player who comes near.
void wanderCircle(Chr& chr, NpcExtra& e, const Vec3& origin, const Chr& player) {
    const Vec3 centre{origin.x + 1600.0f, 0.0f, origin.z + 1600.0f};
    const float toPlayer = distance(centre, player.frame.position);
    const float toSelf = distance(centre, chr.frame.position);
    if (toPlayer < 420.0f) {
        // Setting the timer every tick keeps the random goal and the slowing at bay while the
        // player is near. Once the player leaves, the character heads for the last seen point for
        // the ticks that remain.
        e.timer = 30;
        e.target = {player.frame.position.x, 0.0f, player.frame.position.z};
        e.speedTarget = speedTargetByDistance(distance(chr.frame.position, player.frame.position), 250, 300, 350);
    }
    if (e.timer == 0) {
        // The separate draws fix the order in which random numbers are used: z, x, then the
        // distance from the centre.
        const float r1 = chrRandomUnit();
        const float r2 = chrRandomUnit();
        Vec3 v{r2, 0.0f, r1};
        npcNormalize(v);
        const float r3 = chrRandomUnit();
        e.target = centre + v * (120.0f * r3);
        e.target.y = 0.0f;
        newWanderTimer(e);
        e.speedTarget = 1.0f + 3.0f * chrRandomUnit();
    }
    wanderMove(chr, e);
    // toSelf was measured before the move, so a step across the edge stands for one tick and is
    // pulled back to the circle in the next.
    if (toSelf > 170.0f) {
        Vec3& p = chr.frame.position;
        Vec3 v{p.x - centre.x, p.y, p.z - centre.z};
        npcNormalize(v);
        p.x = centre.x + 170.0f * v.x;
        p.z = centre.z + 170.0f * v.z;
    }
}

// Mode 2: about a rectangle of the room; returns false when the character stands still.
bool wanderRectangle(Chr& chr, NpcExtra& e, const Vec3& origin, const Chr& player, int32_t floor) {
    const Vec3& pp = player.frame.position;
    const float d = distance(chr.frame.position, pp);
    // On floor 214 the character follows a player who is close and inside this part of the room;
    // on other floors it stands still when the player comes within 300.
    if (floor == 214) {
        if (d < 600.0f && origin.x + 900.0f < pp.x && pp.x < origin.x + 1800.0f && origin.z + 600.0f < pp.z &&
            pp.z < origin.z + 1800.0f) {
            e.timer = 30;
            e.target = {pp.x, 0.0f, pp.z};
            e.speedTarget = speedTargetByDistance(d, 150, 200, 400);
        }
    } else if (d < 300.0f) {
        stop(e);
        return false;
    }
    if (e.timer == 0) {
        e.target.x = origin.x + 1200.0f + 300.0f * chrRandomUnit();
        e.target.z = origin.z + 900.0f + 600.0f * chrRandomUnit();
        e.target.y = 0.0f;
        newWanderTimer(e);
        e.speedTarget = 1.0f + 6.0f * chrRandomUnit();
    }
    wanderMove(chr, e);
    Vec3& p = chr.frame.position;
    // The limits hold in the same tick as the move: a box of 600 by 900 units within the room.
    p.x = std::clamp(p.x, origin.x + 1050.0f, origin.x + 1650.0f);
    p.z = std::clamp(p.z, origin.z + 750.0f, origin.z + 1650.0f);
    return true;
}

// --- the item smith ---

void throwBack(Chr& chr, ItemInstance& item) {
    Vec3 direction = chr.frame.forward;
    if (const Chr* player = characterList().player) {
        direction = player->frame.position - chr.frame.position;
        npcNormalize(direction);
    }
    // Gives a steep throw whatever the height difference was. For a level direction of length 1,
    // the new length is about 2.24, so at speed 16 the item rises at about 14.3 and travels at
    // about 7.2.
    direction.y = 2.0f;
    npcNormalize(direction);
    const Vec3 from{chr.frame.position.x, chr.frame.position.y + 100.0f, chr.frame.position.z};
    if (chrItemHooks().throwItem) chrItemHooks().throwItem(&item, from, direction * 16.0f, nullptr);
    // Must be cleared, or npcItemSmith would handle the same item again in the next tick.
    chr.heldItem = nullptr;
    GameCounters::instance().add(kCounterThrownBack, 1);
}

void keepInSlot(Chr& chr, ItemInstance& item, int32_t slot) {
    ChrItemHooks& h = chrItemHooks();
    if (h.wake) h.wake(&item);
    if (h.access) h.access(&item, ChrItemHooks::PlaceInWorld);
    // The slot has to be empty: an item already there would be overwritten without being
    // destroyed.
    heldItems()[static_cast<size_t>(slot)] = &item;
    chr.heldItem = nullptr;
}

void fuseOrKeep(Chr& chr, ItemInstance& item) {
    if (heldItems()[0] == nullptr) {
        keepInSlot(chr, item, 0);
        return;
    }
    npcFuseItems(item);
    // The kept item is used up, but only after the fusion has read its code and category.
    npcDropHeldItem(0);
    throwBack(chr, item);
}

// Swords (0) and coats (1): a modifier of 30 or more goes back, a negative one is mended first.
void handleEquipment(Chr& chr, ItemInstance& item, int32_t which) {
    const ChrItemHooks& h = chrItemHooks();
    const int m = h.modifier ? h.modifier(&item, which) : 0;
    // A modifier of 30 returns the item unchanged, -3 is raised by 3 first, and 0 to 29 goes on to
    // fusion.
    if (m >= 30) return throwBack(chr, item);
    if (m < 0) {
        const ChrRuntimeHooks& rt = chrRuntimeHooks();
        const auto& adjust = which == 0 ? rt.adjustAttack : rt.adjustDefense;
        if (adjust) adjust(&item, -m);
        return throwBack(chr, item);
    }
    fuseOrKeep(chr, item);
}

void handleBone(Chr& chr, ItemInstance& item) {
    std::array<ItemInstance*, 3>& held = heldItems();
    const uint32_t code = codeOf(item);
    if (code == fourCc("BN20")) {
        transmute(item, fourCc("BX25"));
        return throwBack(chr, item);
    }
    if (code != fourCc("BN19")) return fuseOrKeep(chr, item);
    // Three BN19 make one BX25: the first waits in slot 1, the second in slot 2, and the third is
    // changed while the two kept ones are destroyed.
    if (held[1] != nullptr && held[2] != nullptr) {
        transmute(item, fourCc("BX25"));
        npcDropHeldItem(1);
        npcDropHeldItem(2);
        return throwBack(chr, item);
    }
    keepInSlot(chr, item, held[1] != nullptr || held[2] != nullptr ? 2 : 1);
}

void handleStone(Chr& chr, ItemInstance& item) {
    static constexpr std::pair<uint32_t, uint32_t> kChanges[] = {{fourCc("IS00"), fourCc("HT00")},
                                                                 {fourCc("IS02"), fourCc("LQ21")},
                                                                 {fourCc("IS03"), fourCc("TL22")},
                                                                 {fourCc("IS05"), fourCc("BN22")}};
    const uint32_t code = codeOf(item);
    for (const auto& [from, to] : kChanges)
        if (code == from) {
            transmute(item, to);
            return throwBack(chr, item);
        }
    if (code == fourCc("IS04")) {
        // While this flag is set IS04 is treated like an ordinary item and can be fused; otherwise
        // it becomes GN00.
        if (GameFlags::instance().test(kFlagNoGun)) return fuseOrKeep(chr, item);
        transmute(item, fourCc("GN00"));
        return throwBack(chr, item);
    }
    if (code == fourCc("IS06")) {
        // A roll of 0 leaves the stone as it is, and it still goes back.
        if (const uint32_t rolled = rollInCategory(5)) transmute(item, rolled);
        return throwBack(chr, item);
    }
    fuseOrKeep(chr, item);
}

// Hearts (3) and meat (4): a returned one goes back; any other becomes HT02 or MT03.
void handleFood(Chr& chr, ItemInstance& item, uint32_t kept) {
    ChrItemHooks& h = chrItemHooks();
    // The bit is cleared on the way out, so the same item given once more is treated as new.
    if (h.stateBits && (h.stateBits(&item) & kItemReturned) != 0) {
        if (h.clearStateBits) h.clearStateBits(&item, kItemReturned);
        return throwBack(chr, item);
    }
    // Only the plain form reaches fusion. Two HT02 meet there and become a roll among hearts, two
    // MT03 a roll among meat.
    if (codeOf(item) == kept) return fuseOrKeep(chr, item);
    transmute(item, kept);
    throwBack(chr, item);
}

void spinHead(Chr& chr, NpcExtra& e) {
    if (e.override < 0) return;
    const char* action = chr.runner.currentName();
    auto is = [action](const char* name) { return action != nullptr && std::strncmp(action, name, 8) == 0; };
    // Each action has its own spin speed, and the head approaches it by a sixteenth of the
    // difference per tick: from 4 toward 48 the first step gives 6.75. DD01_18A brakes harder,
    // losing a quarter each tick.
    const float k = is("DM01_18A") ? 48.0f : is("DD01_18A") ? 0.0f : is("TK01_18A") ? 8.0f : 4.0f;
    if (is("DD01_18A"))
        e.spinSpeed -= e.spinSpeed * 0.25f;
    else
        e.spinSpeed -= (e.spinSpeed - k) * 0.0625f;
    e.spinAngle += e.spinSpeed;
    // Keeps the angle within half a turn either way; one subtraction is enough as long as the
    // speed stays below a full turn per tick.
    if (e.spinAngle > 180.0f) e.spinAngle -= 360.0f;
    std::vector<BoneOverride>& overrides = chr.model.boneOverrides;
    if (static_cast<size_t>(e.override) < overrides.size())
        alchemy::mat4FromEuler(overrides[static_cast<size_t>(e.override)].matrix, 0.0f, e.spinAngle * 0.01745329f,
                               0.0f);
}

void handleGivenItem(Chr& chr, ItemInstance& item) {
    // Each path ends in keepInSlot or throwBack, and both clear chr.heldItem, so an item is dealt
    // with once.
    switch (categoryOf(&item)) {
        case 0: handleEquipment(chr, item, 0); break;
        case 1: handleEquipment(chr, item, 1); break;
        case 3: handleFood(chr, item, fourCc("HT02")); break;
        case 4: handleFood(chr, item, fourCc("MT03")); break;
        case 10: handleBone(chr, item); break;
        case 13: handleStone(chr, item); break;
        default: fuseOrKeep(chr, item); break;
    }
}

float wrapDegrees(float a) { return a >= 360.0f ? a - 360.0f : a; }

void orbitKeptItems(Chr& chr, NpcExtra& e) {
    ChrItemHooks& h = chrItemHooks();
    // Ten degrees a tick makes a full circle in 36 ticks.
    e.orbitAngle = wrapDegrees(e.orbitAngle + 10.0f);
    float t = e.orbitAngle;
    const Vec3& p = chr.frame.position;
    for (ItemInstance* item : heldItems()) {
        if (item == nullptr) continue;
        if (h.access) h.access(item, ChrItemHooks::PlaceInWorld);
        const float radians = t * std::numbers::pi_v<float> / 180.0f;
        if (h.placeShown)
            h.placeShown(item, {p.x + 50.0f * alchemy::portableSin(radians), p.y + 100.0f,
                                p.z + 50.0f * alchemy::portableCos(radians)});
        // The angle moves on only past a filled slot, so the items present sit 120 degrees apart
        // in slot order, with no gap left for an empty slot before them.
        t = wrapDegrees(t + 120.0f);
    }
}

// --- the battery ---

Vec3 translationOf(const Mat4& m) { return {m[12], m[13], m[14]}; }

// Rebuilding the matrix from its angles leaves the translation behind.
Mat4 rotationOnly(const Mat4& m) {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    alchemy::mat4Decompose(a, b, c, m);
    Mat4 out;
    alchemy::mat4FromEuler(out, a, b, c);
    return out;
}

}  // namespace

uint32_t npcFusionResult(uint32_t givenCode, int32_t givenCategory, uint32_t keptCode, int32_t keptCategory) {
    for (const FusionRow& row : kFusion) {
        // Tries the pair both ways round, so it doesn't matter which item was given first: LQ08
        // with LQ09 and LQ09 with LQ08 both give LQ10.
        const bool match = (givenCode == row.first && matchesEntry(row.second, keptCode, keptCategory)) ||
                           (keptCode == row.first && matchesEntry(row.second, givenCode, givenCategory));
        // A row with result 0 doesn't end the search; BX00 with a trap runs to the end and returns
        // 0, which npcFuseItems turns into a random category.
        if (match && row.result != 0) return row.result;
    }
    return 0;
}

bool npcFuseItems(ItemInstance& given) {
    const ItemInstance* kept = heldItems()[0];
    // Nothing to fuse with leaves the given item alone. The kept item is only read here, and the
    // caller has to drop it afterwards.
    if (kept == nullptr) return true;
    const uint32_t result = npcFusionResult(codeOf(given), categoryOf(&given), codeOf(*kept), categoryOf(kept));
    int32_t rollCategory = -1;
    // The class words stand for a category to roll in and are no item codes, so they must be
    // caught before the default case, which uses the result as a code.
    switch (result) {
        case kRollMeat: rollCategory = 4; break;
        case kRollHeart: rollCategory = 3; break;
        case kAnySword: rollCategory = 0; break;
        case kAnyCoat: rollCategory = 1; break;
        case 0:
            if (Dungeon* dungeon = currentDungeon()) rollCategory = dungeon->rollItemCategory();
            break;
        default: transmute(given, result); return true;
    }
    if (rollCategory < 0) return true;
    if (const uint32_t rolled = rollInCategory(rollCategory)) transmute(given, rolled);
    return true;
}

void npcDropHeldItem(int32_t slot) {
    if (slot < 0 || slot > 2) return;
    ItemInstance*& item = heldItems()[static_cast<size_t>(slot)];
    if (item == nullptr) return;
    // The item is destroyed before the slot is emptied, since the pointer is needed for the call.
    if (chrItemHooks().access) chrItemHooks().access(item, ChrItemHooks::Destroy);
    item = nullptr;
}

void npcApproachSpeed(NpcExtra& e) {
    if (e.speed < e.speedTarget)
        e.speed = std::min(e.speed + 0.1f, e.speedTarget);
    else if (e.speed > e.speedTarget)
        e.speed = std::max(e.speed - 0.1f, e.speedTarget);
}

bool npcIsIdleAction(const char* action) {
    if (action == nullptr) return false;
    // Four letters are compared, so "MV01_03A" counts as idle whatever its suffix.
    for (const char* idle : {"WT01", "FN01", "FN03", "MV01", "MV02"})
        if (std::strncmp(action, idle, 4) == 0) return true;
    return false;
}

void npcWander(Chr& chr) {
    NpcExtra& e = npcExtra(chr);
    if (e.mode == 0) return;
    const DungeonRoom* room = wanderRoom(chr);
    if (room == nullptr) return stop(e);
    const Chr& player = *characterList().player;
    const char* action = chr.runner.currentName();
    // Rooms lie on a grid of 1600 units shifted by 100: column 2 starts at x = 3300. The distances
    // in both wander modes are counted from this corner.
    const Vec3 origin{room->column * 1600.0f + 100.0f, 0.0f, room->row * 1600.0f + 100.0f};
    const int32_t floor = runState().currentFloor;
    if (e.mode == 1) {
        wanderCircle(chr, e, origin, player);
        // Only an idle clip or none is replaced, so other actions play to their end. The null test
        // is needed because npcIsIdleAction returns false for null.
        if (action == nullptr || npcIsIdleAction(action))
            npcPlayUnlessCurrent(chr, action, e.speed != 0.0f ? "MV01_03A" : "WT01_03A");
        return;
    }
    if (!wanderRectangle(chr, e, origin, player, floor)) return;
    if (action != nullptr && !npcIsIdleAction(action)) return;
    if (floor == 215)
        npcPlayUnlessCurrent(chr, action, e.speed != 0.0f ? "MV01_03A" : "WT01_03A");
    else
        npcPlayUnlessCurrent(chr, action, "MV02_03A");
}

void npcItemSmith(Chr& chr) {
    NpcExtra& e = npcExtra(chr);
    spinHead(chr, e);
    // Comes before the orbit, so an item kept in this tick is placed on the circle at once.
    if (chr.heldItem != nullptr) handleGivenItem(chr, *chr.heldItem);
    orbitKeptItems(chr, e);
}

void npcAimBattery(Chr& chr) {
    NpcExtra& e = npcExtra(chr);
    Chr* player = characterList().player;
    if (e.override < 0 || player == nullptr || e.joint < 0) return;
    const std::vector<Mat4> bones = chrBoneMatrices(chr);
    if (static_cast<size_t>(e.joint) >= bones.size()) return;
    Mat4 j;
    // Takes the last aim out of the joint's matrix, so the new angles are measured from the pose
    // without it and don't add up on themselves.
    if (!alchemy::mat4Inverse(j, e.rotation)) j = alchemy::kMat4Identity;
    alchemy::mat4Multiply(j, j, bones[static_cast<size_t>(e.joint)]);
    alchemy::mat4Multiply(j, j, chrWorldMatrix(chr));
    const Vec3 p = translationOf(j);
    const std::vector<Mat4>& playerBones = chrBoneMatrices(*player);
    // With no usable joint on the player, targetPoint keeps its earlier value and the aim holds to
    // it.
    if (e.targetJoint >= 0 && static_cast<size_t>(e.targetJoint) < playerBones.size()) {
        Mat4 t;
        alchemy::mat4Multiply(t, playerBones[static_cast<size_t>(e.targetJoint)], chrWorldMatrix(*player));
        e.targetPoint = translationOf(t);
    }
    // The height is dropped, so the aim is level: ahead below becomes the horizontal distance, 5
    // for (3, 0, 4), and the pitch comes out as 0.
    e.aimDir = {e.targetPoint.x - p.x, 0.0f, e.targetPoint.z - p.z};
    const float yaw = alchemy::portableAtan2(e.aimDir.x, e.aimDir.z);
    Mat4 inverse;
    if (!alchemy::mat4Inverse(inverse, j)) inverse = alchemy::kMat4Identity;
    Mat4 m = rotationOnly(inverse);
    const float ahead = e.aimDir.z * alchemy::portableCos(-yaw) - e.aimDir.x * alchemy::portableSin(-yaw);
    Mat4 d;
    alchemy::mat4FromEuler(d, -alchemy::portableAtan2(0.0f, ahead), yaw, 0.0f);
    alchemy::mat4PreMultiply(m, d);
    std::array<float, 3> angles{};
    alchemy::mat4Decompose(angles[0], angles[1], angles[2], m);
    int clamped = 0;
    for (float& a : angles) {
        // The limits are a quarter turn either way. One angle beyond them is enough to make all
        // three ease back toward 0 below.
        const float c = std::clamp(a, -1.5707964f, 1.5707961f);
        if (c != a) ++clamped;
        a = c;
    }
    const Vec3 previous = e.angleHistory[0];
    // Copying from the back keeps each entry until it has moved on; the oldest falls out and
    // previous serves as the base for the new one.
    std::copy_backward(e.angleHistory.begin(), e.angleHistory.end() - 1, e.angleHistory.end());
    const std::array<float, 3> h{previous.x, previous.y, previous.z};
    std::array<float, 3> next{};
    // Goes a sixteenth of the way per tick: from 0.32 toward 1.28 gives 0.38. The mean of four
    // entries below smooths the motion further.
    for (size_t i = 0; i < 3; ++i) next[i] = clamped == 0 ? h[i] - (h[i] - angles[i]) / 16.0f : h[i] - h[i] / 16.0f;
    e.angleHistory[0] = {next[0], next[1], next[2]};
    Vec3 sum;
    for (const Vec3& a : e.angleHistory) sum = sum + a;
    const Vec3 average = sum * 0.25f;
    alchemy::mat4FromEuler(e.rotation, average.x, average.y, average.z);
    std::vector<BoneOverride>& overrides = chr.model.boneOverrides;
    // The rotation is worked out even when it isn't applied, so the aim is up to date when
    // applyOverride is switched on.
    if (e.applyOverride != 0 && static_cast<size_t>(e.override) < overrides.size())
        overrides[static_cast<size_t>(e.override)].matrix = e.rotation;
}

}  // namespace zimbrel::game
