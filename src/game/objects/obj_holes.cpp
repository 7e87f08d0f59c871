// Item holes that pull thrown items in on a spiral and take one into the
// storage (or throw it back, or pass it to their partner hole), warp plates
// that carry the player into a den, and dens that release their enemies and,
// once those are gone, set their flag and raise their gate.
#include <cmath>

#include "audio/sound_manager.h"
#include "game/chr/chr.h"
#include "game/effects/effects_world.h"
#include "game/floor/dungeon.h"
#include "game/floor/floor_rules.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// Bits of ItemInstance::state. A hole pulls an item that has the first and lacks the second; the
// third says that some hole has claimed it.
constexpr uint32_t kThrownByPlayer = item_state::kThrown;
constexpr uint32_t kThrownByObject = item_state::kThrownByObject;
constexpr uint32_t kClaimed = item_state::kClaimedByHole;
// Word of a den's iwork that holds how many of its enemies are left. The eight slots before it use
// words 9 + 2n for the character and 10 + 2n for its id, so the last one ends at word 24.
constexpr int kDenCount = 25;
constexpr int kDenSlots = 8;

// Indexed by the number in the hole's tag. A radius of 0 makes a hole that neither pulls nor takes
// anything.
constexpr float kHoleRadii[16] = {200, 200, 100, 110, 175, 70, 70, 60, 65, 200, 130, 130, 110, 110, 0, 0};

// Which enemy a den releases on a floor, and how many.
struct DenRow {
    int32_t floor;
    const char* tag;
    int32_t count;
};
// clang-format off
constexpr DenRow kDens[] = {
    {127, "E24A", 3}, {137, "E27A", 3}, {127, "E25A", 3}, {140, "E26A", 3}, {440, "E25A", 3}, {455, "E27B", 3},
    {456, "E27B", 3}, {493, "E26C", 3}, {469, "E26B", 3}, {444, "E26A", 3}, {489, "E25C", 3}, {445, "E26A", 3},
    {483, "E25C", 3}, {426, "E24A", 3}, {430, "E24A", 3}, {433, "E27A", 3}, {498, "E26C", 3}, {438, "E27A", 3},
    {439, "E25A", 3}, {446, "E24B", 3}, {460, "E25B", 3}, {466, "E26B", 3}, {471, "E24C", 3}, {479, "E27C", 3},
};
// clang-format on

bool isPairHole(uint32_t tag) { return tag == fourCc("O00A") || tag == fourCc("O01A"); }

// The first row for the floor wins. Floor 127 has two rows, and once flag 961 is set the second of
// them is used; it is addressed by its index, so the order of the table's first rows matters.
const DenRow* denRow() {
    const int32_t floor = objFloorNumber();
    if (floor == 127 && GameFlags::instance().test(961)) return &kDens[2];
    for (const DenRow& row : kDens)
        if (row.floor == floor) return &row;
    return nullptr;
}

// Four enemy tags have a flag for their defeat; 0 means there is none to set.
uint32_t denFlag(uint32_t tag) {
    if (tag == fourCc("E24A")) return 957;
    if (tag == fourCc("E27A")) return 959;
    if (tag == fourCc("E25A")) return 962;
    if (tag == fourCc("E26A")) return 964;
    return 0;
}

// Groups of neighbouring plate numbers lead to the same den: 73, 74 and 75 all give O01Q. Numbers
// outside 70 to 89 give O07Q.
uint32_t denForPlate(int32_t n) {
    const char* code = "O07Q";
    if (n >= 70 && n <= 72) code = "O00Q";
    if (n >= 73 && n <= 75) code = "O01Q";
    if (n >= 76 && n <= 78) code = "O02Q";
    if (n >= 79 && n <= 81) code = "O03Q";
    if (n >= 82 && n <= 84) code = "O04Q";
    if (n >= 85 && n <= 86) code = "O05Q";
    if (n >= 87 && n <= 89) code = "O06Q";
    return objCode(code);
}

// Picks the gate by the third character of the den's tag, so O04Q opens O42N and O06Q opens O41N.
uint32_t gateForDen(char third) {
    if (third == '4' || third == '5') return fourCc("O42N");
    if (third == '6' || third == '7') return fourCc("O41N");
    return fourCc("O40N");
}

MessageArg noArg() { return MessageArg{}; }

// Ends an item's flight into the hole in one of three ways: a pair hole throws it out at its
// partner, another hole puts it into the storage, and if that is not possible the item is thrown
// back towards the player.
void absorbItem(Chr& hole, ItemInstance* item) {
    ObjData& d = objData(hole);
    ItemContext& ctx = itemsContext();
    GameAdapter& game = itemsGame();
    const Chr* carrier = itemEntityOf(item);
    const Vec3 p = carrier != nullptr ? carrier->frame.position : item->position;
    // Kept in a local because nameArg.text points into its buffer and the messages below still
    // read it.
    const std::string name = itemDisplayName(ctx, *item);
    MessageArg nameArg;
    nameArg.kind = MessageArg::kText;
    nameArg.text = name.c_str();
    if (isPairHole(hole.tag)) {
        game.messageWithText(607, nameArg, noArg(), noArg());
        objSoundAt(238, p, 1.0f);
        objEffectSpawn(159, &p, nullptr, 100.0f);
        Vec3 dir;
        vec3RotatedY(objRandomAngle(), Vec3{0.0f, 0.0f, 1.0f}, dir);
        alchemy::vec3Normalize(dir);
        // The direction is flat and of length 1 here, so a y of 1 tilts it up by 45 degrees; after
        // the second normalise and the factor 30 it rises at about 21.2 and moves sideways just as
        // fast.
        dir.y = 1.0f;
        alchemy::vec3Normalize(dir);
        // Without this bit pullItem would catch the item again as soon as it left the hole.
        item->state |= kThrownByObject;
        const Chr* partner = objWorkChr(d, 10);
        // Before a partner has been found the item comes out of the hole it went into.
        const Vec3 from = partner != nullptr ? partner->frame.position : hole.frame.position;
        itemThrow(ctx, item, from, dir * 30.0f, chrAccessFor(&hole));
        return;
    }
    // Bit 0 of iwork[11] says that this hole has had its item. It is tested first, so a used hole
    // does not try another deposit.
    if ((d.iwork[11] & 1) == 0 && itemsStorage().deposit(ctx, item, false)) {
        game.messageWithText(607, nameArg, noArg(), noArg());
        objSoundAt(238, p, 1.0f);
        objEffectSpawn(159, &p, nullptr, 100.0f);
        d.iwork[11] |= 1;
        const uint32_t code = item->code;
        itemsRemoveFromWorld(item);
        GameFlags& flags = GameFlags::instance();
        flags.set(85);
        if (hole.tag == fourCc("O09A") && code == fourCc("GN00")) flags.set(973);
        GameCounters::instance().add(19, 1);
        game.clearBank2Flag(1127);
        game.setTalkItem(item, 1);
        return;
    }
    // The message tells a hole that is already used from a deposit that failed.
    game.messageWithText((d.iwork[11] & 1) != 0 ? 732 : 750, noArg(), noArg(), noArg());
    objSoundAt(3, p, 1.0f);
    const bool far = hole.tag == fourCc("O09A");
    const float speed = far ? 50.0f : 30.0f;
    const float lift = far ? 2.0f : 1.0f;
    const Chr* player = characterList().player;
    Vec3 dir = player != nullptr ? player->frame.position - hole.frame.position : Vec3{};
    // A hole lower than 100 throws in an arc: with the player level with it, a lift of 1 gives 45
    // degrees and the lift of 2 for O09A about 63. A higher hole throws flat.
    if (hole.frame.position.y < 100.0f) {
        alchemy::vec3Normalize(dir);
        dir.y = lift;
    } else {
        dir.y = 0.0f;
    }
    alchemy::vec3Normalize(dir);
    item->state |= kThrownByObject;
    itemThrow(ctx, item, hole.frame.position, dir * speed, chrAccessFor(&hole));
    game.setTalkItem(item, 0);
}

// Moves one thrown item by one tick. Inside the radius it is absorbed, and within one and a half
// radii it is claimed and steered; with a radius of 100 the limits are 100 and 150. Once claimed,
// the item is steered even beyond the outer limit.
void pullItem(Chr& hole, Chr& carrier, float radius) {
    ItemInstance* item = objCarriedItem(carrier);
    if (item == nullptr || (item->state & kThrownByPlayer) == 0 || (item->state & kThrownByObject) != 0) return;
    const Vec3 d = carrier.frame.position - hole.frame.position;
    const float d2 = alchemy::vec3Dot(d, d);
    if (radius * radius > d2) {
        // Cleared before the item is passed on, so that one thrown out again does not count as
        // claimed.
        item->state &= ~kClaimed;
        absorbItem(hole, item);
        return;
    }
    auto& registry = objectsState().pullRegistry;
    const float outer = radius * 1.5f * radius * 1.5f;
    if (d2 < outer && (item->state & kClaimed) == 0) {
        item->state |= kClaimed;
        registry[item] = hole.id;
    }
    const auto it = registry.find(item);
    // The claim belongs to one hole by id, so overlapping holes do not drag an item back and
    // forth. A registry entry counts only together with the bit.
    if ((item->state & kClaimed) == 0 || it == registry.end() || it->second != hole.id) return;
    if ((item->enteredWorldState == 0 && item->nextWorldState == 0) || item->worldStateHold < 2) {
        item->nextWorldState = -1;
        item->worldStateHold = 1;
        item->nextWorldStateHold = 1;
    }
    item->physFlags &= ~3u;
    item->fallSpeed = 0.0f;
    Vec3 toward = -d;
    alchemy::vec3Normalize(toward);
    Vec3 v = item->velocity;
    const float speed = alchemy::vec3Length(v);
    // A nearly still item has no usable direction; it goes straight for the centre, and the
    // division by its speed is avoided.
    if (speed >= 0.1f) {
        v = v * (1.0f / speed);
        // A dot product under 0.9 means the item flies more than about 26 degrees off the centre.
        // Its new course is then the line to the centre turned by 10 degrees about the axis
        // perpendicular to both, which bends the path into a spiral.
        if (alchemy::vec3Dot(v, toward) < 0.9f) {
            Vec3 axis = alchemy::vec3Cross(toward, v);
            alchemy::vec3Normalize(axis);
            Mat3 m;
            axisAngleMatrix(m, 0.1745329f, axis);
            Vec3 turned;
            rotateByMatrix(turned, toward, m);
            toward = turned;
        }
    }
    item->velocity = toward * 30.0f;
    // Item and carrier are moved together, since the distance is measured from the carrier while
    // the flight is kept in the item.
    item->position = item->position + item->velocity;
    carrier.frame.position = item->position;
}

// Searches the live list by id, so a stored pointer to a character that no longer exists need not
// be followed. Id 0 finds nothing.
Chr* liveWithId(int32_t id) {
    if (id == 0) return nullptr;
    for (Chr* chr : characterList().live)
        if (chr->id == id && !chr->removed()) return chr;
    return nullptr;
}

}  // namespace

float objHoleRadius(int32_t number) { return number >= 0 && number < 16 ? kHoleRadii[number] : 0.0f; }

void objHoleSetup(Chr& chr) { objData(chr).fwork[9] = objHoleRadius(tagNumber(chr.tag)); }

// Looks for the partner until one is found, even while the floor is inactive, then offers the
// items of all live characters to pullItem.
void objHoleTick(Chr& hole) {
    ObjData& d = objData(hole);
    if (isPairHole(hole.tag) && objWorkChr(d, 10) == nullptr) {
        const uint32_t other = hole.tag == fourCc("O00A") ? fourCc("O01A") : fourCc("O00A");
        for (Chr* chr : characterList().live)
            if (chr->kind == Chr::WorldObject && chr->object && chr->tag == other) {
                objSetWorkChr(d, 10, chr);
                break;
            }
    }
    if (!objFloorActive()) return;
    GameFlags& flags = GameFlags::instance();
    // Flag 44 is set once, when the player is in the room of a hole other than O00A to O03A.
    if (!flags.test(44) && !isPairHole(hole.tag) && hole.tag != fourCc("O02A") && hole.tag != fourCc("O03A") &&
        objPlayerInSameRoom(hole.frame.position))
        flags.set(44);
    const float radius = d.fwork[9];
    std::vector<Chr*>& live = characterList().live;
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i]->itemLink != nullptr) pullItem(hole, *live[i], radius);
}

// The enemies are released before the player is moved to the den's position. Without a den on the
// floor the plate does nothing.
void objWarpPlateTick(Chr& plate) {
    if (!objFloorActive()) return;
    Chr* player = characterList().player;
    if (player == nullptr || player->removed()) return;
    const Vec3 d = player->frame.position - plate.frame.position;
    if (!(std::fabs(d.x) < 100.0f && std::fabs(d.z) < 100.0f && std::fabs(d.y) < 20.0f)) return;
    Chr* den = objFindCharacter(denForPlate(tagNumber(plate.tag)), Chr::WorldObject);
    if (den == nullptr) return;
    objDenSpawn(*den);
    player->frame.position = den->frame.position;
    soundManager().playSe(1.0f, 69);
}

// Releases the enemies of the floor's row and counts them. If the floor has no row the count stays
// 0, which objDenTick takes for a den already emptied.
void objDenSpawn(Chr& den) {
    ObjData& d = objData(den);
    d.iwork[kDenCount] = 0;
    const DenRow* row = denRow();
    if (row == nullptr) return;
    for (int32_t k = 0; k < row->count; ++k) {
        Chr* chr = characterList().spawn(objCode(row->tag), true);
        if (chr == nullptr) break;
        chr->frame.position = chr->previousPosition = den.frame.position;
        vec3RotatedY(objRandomAngle(), Vec3{0.0f, 0.0f, 1.0f}, chr->frame.forward);
        // After the random turn of forward, the other two axes are rebuilt by cross products so
        // that the frame stays orthogonal.
        chr->frame.right = alchemy::vec3Cross(chr->frame.up, chr->frame.forward);
        alchemy::vec3Normalize(chr->frame.right);
        chr->frame.up = alchemy::vec3Cross(chr->frame.forward, chr->frame.right);
        alchemy::vec3Normalize(chr->frame.up);
        const int32_t n = d.iwork[kDenCount]++;
        // With the 3 enemies the rows ask for, n runs from 0 to 2 and fills words 9 to 14.
        if (n < kDenSlots) {
            objSetWorkChr(d, 9 + 2 * n, chr);
            d.iwork[10 + 2 * n] = chr->id;
        }
        chr->ai.flags |= AiSeqRunner::kSpawnedBySpawner;
    }
}

// A count of -1 keeps the den idle. Otherwise enemies that are gone give up their slots, and at a
// count of 0 the den pays out and removes itself, which keeps the flag, trigger and gate from
// being handled again on the next tick.
void objDenTick(Chr& den) {
    ObjData& d = objData(den);
    if (d.iwork[kDenCount] == -1) return;
    for (int i = 0; i < kDenSlots; ++i) {
        if (d.pwork[static_cast<size_t>(9 + 2 * i)] == 0) continue;
        if (liveWithId(d.iwork[10 + 2 * i]) != nullptr) continue;
        objSetWorkChr(d, 9 + 2 * i, nullptr);
        d.iwork[10 + 2 * i] = 0;
        d.iwork[kDenCount] -= 1;
    }
    if (d.iwork[kDenCount] != 0) return;
    const int32_t floor = objFloorNumber();
    if (floorIsMainDungeon(floor)) {
        if (const DenRow* row = denRow())
            if (const uint32_t flag = denFlag(objCode(row->tag)); flag != 0) GameFlags::instance().set(flag);
        if (floor == 140) {
            alchemy::Vec3 at;  // the floor's first room, else the origin
            if (const Dungeon* dungeon = currentDungeon()) {
                const DungeonRoom& first = dungeon->rooms[0];
                // Rooms lie 1600 units apart: column 2 and row 1 give x = 4100 and z = 2700.
                at.x = 1600.0f * first.column + 100.0f + 800.0f;
                at.y = 0.0f;
                at.z = 1600.0f * first.row + 100.0f + 1000.0f;
            }
            objAddTrigger(fourCc("PT00"), at);
        }
    }
    const char third = fourCcChar(den.tag, 2);
    // Dens with an 8 or 9 here have no gate to open.
    if (third == '8' || third == '9') {
        objMarkRemoved(den);
        return;
    }
    if (Chr* gate = objFindCharacter(gateForDen(third), Chr::WorldObject)) {
        objData(*gate).iwork[12] |= 1;
        objSoundAt(15, gate->frame.position, 1.0f);
    }
    objMarkRemoved(den);
}

}  // namespace zimbrel::game
