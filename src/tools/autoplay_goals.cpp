/*
 * Turns the story flags, the bag and the characters on the floor into one goal a tick, and that
 * goal into walking, steering, button presses or an item macro. autoplayHubPlay asks
 * autoplayHubGoal afresh on every call, so a goal changes by itself once a flag or the bag does.
 * autoplayStoryGoal picks a helper by floor number, and its result tells whether the tick was
 * used. Hand-overs on both paths go through autoplayGive, which keeps its try count and last try
 * in AutoplayState.
 */
#include "tools/autoplay_goals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/floor/dungeon.h"
#include "game/items/inventory.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_flags.h"
#include "tools/autoplay.h"
#include "tools/autoplay_floor.h"
#include "tools/autoplay_nav.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

// X and Z of the points walked in order on the hub. walkWaypoints has the last index, 2, written
// into its loop, so a row added here needs that bound changed too.
constexpr float kWaypoints[3][2] = {{-600.0f, 600.0f}, {-400.0f, -900.0f}, {-400.0f, -2400.0f}};

bool flag(uint32_t id) { return game::GameFlags::instance().test(id); }

bool bagHolds(const char (&code)[5]) { return game::itemsInventory().findCode(game::fourCc(code)) != nullptr; }

// The tag is matched as a prefix by autoplayFindChr, and the first live match wins.
game::Chr* npc(const char* tag) { return autoplayFindChr(tag, game::Chr::Npc); }

// The point-trigger placement with the tag, or null.
const game::Placement* triggerTagged(const char (&tag)[5]) {
    const game::Dungeon* dungeon = game::currentDungeon();
    if (dungeon == nullptr) return nullptr;
    for (const game::Placement& p : dungeon->placements)
        if (p.kind == game::PlacementKind::Trigger && p.code == game::fourCc(tag)) return &p;
    return nullptr;
}

// The centre-to-centre distance that counts as close enough: radii of 30 and 20 with a margin of
// 70 give 120.
float reachOf(const game::Chr& player, const game::Chr& other, float margin) {
    return other.collider.radius + player.collider.radius + margin;
}

// Steers straight at each point without the grid search. The loop skips points already within 60
// units in the same tick, so at most one walk order goes out; with the index at 3 nothing is
// steered any more.
void walkWaypoints(const game::Chr& player) {
    AutoplayState& s = autoplayState();
    while (s.hubWaypoint <= 2) {
        const float x = kWaypoints[s.hubWaypoint][0], z = kWaypoints[s.hubWaypoint][1];
        const float dx = x - player.frame.position.x, dz = z - player.frame.position.z;
        if (std::sqrt(dx * dx + dz * dz) >= 60.0f) {
            autoplayWalkTo(x, z);
            return;
        }
        autoplayLog("hub: waypoint %d reached", s.hubWaypoint);
        s.hubWaypoint += 1;
        // Ends a pause or side step begun on the way to the old point, which autoplayWalkTo would
        // otherwise carry on towards the new one.
        autoplayResetWalk();
    }
}

// Approaches, then turns, then strikes, with one of the three at most in a tick.
void hitC13B(const game::Chr& player, int64_t t) {
    game::Chr* target = npc("C13B");
    if (target == nullptr) return;
    const float d = autoplayDistance(player, *target);
    if (t % 300 == 0) autoplayLog("story: hit %s dist %.0f", "C13B", d);
    // Out of reach comes first, as facing matters only up close. The facing test below raises the
    // distance to at least 1, so two characters on the same spot cause no division by zero.
    if (d > reachOf(player, *target, 60.0f)) {
        autoplayWalkPath(target->frame.position.x, target->frame.position.z);
    } else if (autoplayFacing(player, *target, std::max(1.0f, d)) < 0.95f) {
        autoplaySteerAt(player, *target, 0.3f);
    } else if (t % 60 == 0) {
        // Reached only on ticks divisible by 60, which leaves the button alone between presses.
        toolPress(kBotSquare);
        autoplayLog("story: Square at %s", "C13B");
    }
}

bool floor115(const game::Chr& player, int64_t t) {
    // The hand-over is tested before the flags below, because any of those would end the goal
    // first.
    if (flag(34) && !flag(17) && bagHolds("IS01")) return autoplayGive("C02A", "IS01");
    if (flag(6) || flag(16) || flag(8)) return false;
    game::Chr* c02a = npc("C02A");
    if (c02a == nullptr) return false;
    // A spot 170 units ahead of the character along its forward vector: at (100, 200) facing (0,
    // 1) it is (100, 370).
    const float x = c02a->frame.position.x + 170.0f * c02a->frame.forward.x;
    const float z = c02a->frame.position.z + 170.0f * c02a->frame.forward.z;
    const float dx = x - player.frame.position.x, dz = z - player.frame.position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (t % 300 == 0) autoplayLog("story: talk in front of %s, spot (%.0f %.0f) dist %.0f", "C02A", x, z, d);
    // Within 50 units the player stands still, yet the tick still counts as used, so the caller
    // sees the goal as active.
    if (d >= 50.0f) autoplayWalkPath(x, z);
    return true;
}

// Floor 120 before C22B is met: walk into the zone of the room built from room map 30.
bool floor120Zone(const game::Chr& player, int64_t t) {
    game::Dungeon* dungeon = game::currentDungeon();
    // The room count is capped at the array size, and without a dungeon it is 0, so the loop below
    // never indexes outside the rooms.
    const int32_t rooms = dungeon != nullptr ? std::min<int32_t>(dungeon->roomCount, game::Dungeon::kMaxRooms) : 0;
    for (int32_t i = 0; i < rooms; ++i) {
        const game::DungeonRoom& room = dungeon->rooms[static_cast<size_t>(i)];
        if (room.id != 30 || !room.placed()) continue;
        // Cells of 1600 units with a 100 unit offset, then a fixed point inside the room: column
        // 2, row 1 gives (4300, 3200).
        const float x = static_cast<float>(room.column * 1600 + 100) + 1000.0f;
        const float z = static_cast<float>(room.row * 1600 + 100) + 1500.0f;
        if (t % 300 == 0) {
            autoplayLog("story: C22B zone (%.0f %.0f), player (%.0f %.0f)", x, z, player.frame.position.x,
                        player.frame.position.z);
        }
        autoplayWalkPath(x, z);
        return true;
    }
    if (t % 600 == 0) autoplayLog("story: floor 120 has no map-30 room");
    return false;
}

bool fetchIs04(int32_t floor, int64_t t) {
    const game::Inventory& bag = game::itemsInventory();
    game::Chr* item = autoplayFindItemEntity(game::fourCc("IS04"));
    // Nothing is left to fetch when the item is held, flag 25 is set or no such item lies on the
    // floor. What may remain is the hand-over on floor 128, which waits for flag 36.
    if (bagHolds("IS04") || flag(25) || item == nullptr) {
        if (floor == 128 && flag(36) && !flag(25) && bagHolds("IS04")) return autoplayGive("C03A", "IS04");
        return false;
    }
    // With a full bag the first unequipped item of the listed categories gets an item macro, and
    // walking waits for a later tick. If no item qualifies, the walk goes on with the bag still
    // full.
    if (bag.count >= game::Inventory::kCapacity) {
        for (int32_t i = 0; i < bag.count; ++i) {
            const game::ItemInstance* it = bag.at(i);
            if (it == nullptr || bag.equipSlotOf(i) != -1) continue;
            const int32_t c = it->category;
            if (c != 0 && c != 1 && c != 2 && c != 5 && c != 6) continue;
            autoplayStartItemMacro(i, 2, "make room for IS04");
            return true;
        }
    }
    if (t % 300 == 0) autoplayLog("story: IS04 at (%.0f %.0f)", item->frame.position.x, item->frame.position.z);
    autoplayWalkPath(item->frame.position.x, item->frame.position.z);
    return true;
}

}  // namespace

const char* autoplayHubGoalName(int32_t goal) {
    static constexpr const char* kNames[] = {
        "PT10", "PT12", "hit C13B", "pick IS00", "give IS00 to C10A", "end the run (idle)"};
    return goal >= 0 && goal <= kHubIdle ? kNames[goal] : "?";
}

// While flag 14 is clear the steps are tested from the last to the first, so progress already made
// hides the earlier ones. With flags 8 and 10 set, 13 clear and IS00 neither held nor lying about,
// all three steps fail and the result is kHubIdle.
int32_t autoplayHubGoal() {
    if (!autoplayState().story) return kHubPt10;
    if (!flag(14)) {
        if (bagHolds("IS00") && !flag(13) && npc("C10A") != nullptr) return kHubGiveIs00;
        if ((flag(10) || flag(12)) && !flag(13) && autoplayFindItemEntity(game::fourCc("IS00")) != nullptr)
            return kHubPickIs00;
        if (flag(8) && !flag(10) && !flag(12) && npc("C13B") != nullptr) return kHubHitC13B;
        if (flag(13) || flag(10) || flag(12)) return kHubIdle;
    }
    // PT12 needs flag 34 set, IS01 out of the bag, the trigger placed and flag 14 set; any other
    // mix leads to PT10.
    if (!flag(34) || bagHolds("IS01")) return kHubPt10;
    if (triggerTagged("PT12") != nullptr) return flag(14) ? kHubPt12 : kHubPt10;
    return kHubPt10;
}

void autoplayHubPlay(game::Chr& player) {
    AutoplayState& s = autoplayState();
    const int64_t t = autoplayNow();
    int32_t goal = autoplayHubGoal();
    if (goal != s.hubGoalLogged) {
        autoplayLog("hub goal: %s", autoplayHubGoalName(goal));
        s.hubGoalLogged = goal;
    }
    if (goal == kHubPt12) {
        if (const game::Placement* pt12 = triggerTagged("PT12")) {
            if (t % 300 == 0) {
                autoplayLog("hub: to PT12 (%.0f %.0f), player (%.0f %.0f)", pt12->position[0], pt12->position[2],
                            player.frame.position.x, player.frame.position.z);
            }
            autoplayWalkPath(pt12->position[0], pt12->position[2]);
            return;
        }
        goal = kHubPt10;
    }
    switch (goal) {
        case kHubPt10: walkWaypoints(player); break;
        case kHubHitC13B: hitC13B(player, t); break;
        case kHubPickIs00:
            if (game::Chr* item = autoplayFindItemEntity(game::fourCc("IS00")))
                autoplayWalkPath(item->frame.position.x, item->frame.position.z);
            break;
        // The result can be ignored, since the goal is worked out again next tick.
        case kHubGiveIs00: autoplayGive("C10A", "IS00"); break;
        default: break;  // the run idles here
    }
}

// True means the tick was used for walking, turning, trying or waiting, not that the item was
// handed over.
bool autoplayGive(const char* tag, const char* itemCode) {
    AutoplayState& s = autoplayState();
    const int64_t t = autoplayNow();
    game::Chr* target = npc(tag);
    if (target == nullptr) {
        if (t % 600 == 0) autoplayLog("story: %s not on this floor", tag);
        return false;
    }
    // The first character goes into the lowest byte, the order autoplayTagText reads back: "IS00"
    // becomes 0x30305349.
    uint32_t code = 0;
    for (int k = 0; k < 4 && itemCode[k] != 0; ++k)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(itemCode[k])) << (8 * k);
    const game::Inventory& bag = game::itemsInventory();
    int32_t index = -1;
    for (int32_t i = 0; i < bag.count && index < 0; ++i)
        if (bag.at(i) != nullptr && bag.at(i)->code == code) index = i;
    if (index < 0) return false;
    const game::Chr* player = game::characterList().player;
    if (player == nullptr) return false;
    const float d = autoplayDistance(*player, *target);
    const float reach = reachOf(*player, *target, 70.0f);
    if (t % 300 == 0) {
        autoplayLog("story: give to %s at (%.0f %.0f) dist %.0f reach %.0f", tag, target->frame.position.x,
                    target->frame.position.z, d, reach);
    }
    if (d > reach) {
        autoplayWalkPath(target->frame.position.x, target->frame.position.z);
    } else if (autoplayFacing(*player, *target, std::max(1.0f, d)) < 0.9f) {
        autoplaySteerAt(*player, *target, 0.3f);
    } else if (s.lastGiveTick < 0 || t - s.lastGiveTick >= 240) {
        // At most one try every 240 ticks; a negative lastGiveTick means none was made yet. The
        // tick is stored as the macro starts, so a try that comes to nothing is also followed by
        // the wait.
        s.giveTries += 1;
        s.lastGiveTick = t;
        autoplayQueueShot("give");
        char label[48];
        std::snprintf(label, sizeof label, "give to %s (try %d)", tag, s.giveTries);
        autoplayStartItemMacro(index, 3, label);
    }
    return true;
}

bool autoplayStoryGoal(game::Chr& player) {
    const AutoplayState& s = autoplayState();
    if (!s.story) return false;
    const int64_t t = autoplayNow();
    if (s.floor == 115) return floor115(player, t);
    // This branch returns the zone's own answer, so fetching IS04 on floor 120 is not tried while
    // flag 35 is set and 24 clear, even if the room is absent.
    if (s.floor == 120 && flag(35) && !flag(24)) return floor120Zone(player, t);
    if (s.floor == 128 || s.floor == 120) return fetchIs04(s.floor, t);
    return false;
}

}  // namespace zimbrel::tools
