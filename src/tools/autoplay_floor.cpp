/*
 * Chooses what the bot does on a dungeon floor each tick. autoplayFloorPlay tries its activities
 * in a fixed order, and the first that takes the tick ends it: a running item macro, a new item
 * check, floor 99, fighting, story goals, pick-ups, the exit, and last the floors without an exit.
 * Progress between ticks is kept in the shared AutoplayState, so each helper restarts its own
 * clock when its target changes. Using an item takes many ticks: the macro drives the real item
 * menu with presses and reads the menu back before every step.
 */
#include "tools/autoplay_floor.h"

#include <cmath>

#include "game/chr/chr_runtime.h"
#include "game/floor/dungeon.h"
#include "game/floor/game_camera.h"
#include "game/hud/game_ui.h"
#include "game/items/inventory.h"
#include "game/items/items.h"
#include "game/shell/four_cc.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "tools/autoplay.h"
#include "tools/autoplay_goals.h"
#include "tools/autoplay_nav.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools {

namespace {

constexpr int32_t kCatSword = 0, kCatCoat = 1, kCatBox = 5, kCatLiquid = 6;
constexpr int32_t kCatHerb = 3, kCatMeat = 4, kCatBread = 10, kCatGun = 12;
// Distances are in world units, where a dungeon room is 1600 wide; the patience and timeout values
// below are in ticks.
constexpr float kFightRange = 320.0f;
constexpr float kCloseRange = 130.0f;
constexpr int64_t kCombatPatience = 900;
constexpr int64_t kItemPatience = 450;
constexpr int64_t kMacroTimeout = 400;

// Keeps the item's code beside its bag index, so that the cursor step can tell when another item
// has moved into that index. Setting the last press to now delays the first menu press by 6 ticks.
void beginMacro(int32_t index, int32_t row, const std::string& label) {
    AutoplayState& s = autoplayState();
    const game::ItemInstance* item = game::itemsInventory().at(index);
    s.macroState = kMacroOpen;
    s.macroIndex = index;
    s.macroCode = item != nullptr ? item->code : 0;
    s.macroRow = row;
    s.macroLabel = label;
    s.macroStart = s.macroLastPress = autoplayNow();
}

// Going idle is what lets floor play carry on; no new item action is looked for before the tick
// nextCheck.
void endMacro(int64_t nextCheck) {
    AutoplayState& s = autoplayState();
    s.macroState = kMacroIdle;
    s.nextItemCheck = nextCheck;
}

// Records the press time, from which the macro step keeps its gap between presses.
void macroPress(uint32_t mask) {
    toolPress(mask);
    autoplayState().macroLastPress = autoplayNow();
}

// Swords are compared by attack, any other category by defense, as base plus modifier.
int32_t rating(const game::ItemInstance& item, int32_t category) {
    return category == kCatSword ? item.attackBase + item.attackMod : item.defenseBase + item.defenseMod;
}

// The best bag item of the category to equip over what the slot holds, or -1.
int32_t betterEquipment(int32_t category, int32_t slot) {
    // An item must beat the worn one strictly, so equal pieces are never swapped back and forth.
    // With 6 worn and 6, 8, 8 in the bag, the first 8 wins. An empty slot counts as -1000, which
    // lets even a negative rating in.
    const game::Inventory& bag = game::itemsInventory();
    const game::ItemInstance* worn = bag.equipment[static_cast<size_t>(slot)];
    int32_t bar = worn != nullptr ? rating(*worn, category) : -1000;
    int32_t best = -1;
    for (int32_t i = 0; i < bag.count; ++i) {
        const game::ItemInstance* item = bag.at(i);
        if (item == nullptr || item->category != category || bag.equipSlotOf(i) != -1) continue;
        // An item that cannot be equipped would otherwise be picked again at every check, since
        // the slot would stay as it was.
        if (!bag.canSetEquipped(game::itemsContext(), i, true)) continue;
        const int32_t r = rating(*item, category);
        if (r > bar) {
            bar = r;
            best = i;
        }
    }
    return best;
}

// Step 4 of floor play: the nearest enemy within reach, or null.
game::Chr* nearestEnemy(const game::Chr& player) {
    game::Chr* best = nullptr;
    // Starting at the fight range makes one comparison serve as both the reach limit and the
    // search for the nearest.
    float bestDistance = kFightRange;
    for (game::Chr* chr : game::characterList().live) {
        if (chr == nullptr || chr->kind != game::Chr::Enemy || chr->removed() || chr->status.hp <= 0) continue;
        // The height limit leaves out enemies on another level that are close only on the map;
        // ignored ones are those the bot gave up on.
        if (std::fabs(chr->frame.position.y - player.frame.position.y) > 180.0f || autoplayIsIgnored(*chr)) continue;
        const float d = autoplayDistance(player, *chr);
        if (d < bestDistance) {
            bestDistance = d;
            best = chr;
        }
    }
    return best;
}

// True while the bot fights (it then does nothing else this tick).
bool fight(const game::Chr& player, int64_t t) {
    AutoplayState& s = autoplayState();
    game::Chr* foe = nearestEnemy(player);
    if (foe == nullptr) return false;
    // A change of foe restarts the patience clock and takes the new foe's current HP as the mark
    // to beat.
    if (s.combatTarget.get() != foe) {
        s.combatTarget = game::ChrHandle(foe);
        s.combatStart = t;
        s.combatLowestHp = foe->status.hp;
        s.combatLastDrop = t;
    } else if (foe->status.hp < s.combatLowestHp) {
        s.combatLowestHp = foe->status.hp;
        s.combatLastDrop = t;
    }
    // Only a new lowest HP counts as progress, so a foe that heals and is hurt again does not
    // extend the fight. With the last drop at tick 1000, the bot gives up at 1901 and ignores the
    // foe until 3701. Returning false lets this tick go on to items or the exit.
    if (t - s.combatLastDrop > kCombatPatience) {
        autoplayLog("combat: give up on %s hp %d", autoplayTagText(foe->tag).c_str(), foe->status.hp);
        s.ignored[foe->id] = t + 1800;
        return false;
    }
    // Lock on; a stroke in the same tick replaces the lock-on press (one mask is kept).
    toolPress(kBotL2);
    const float d = autoplayDistance(player, *foe);
    // Out of close range the bot keeps running at the foe and strikes on every tenth tick. Within
    // it a nine-tick cycle applies: at t = 18 it strikes, at 22 and 23 it turns gently towards the
    // foe, and at 27 it strikes again.
    if (d > kCloseRange) {
        if (t % 10 == 0) toolPress(kBotSquare);
        autoplaySteerAt(player, *foe, 1.0f);
    } else if (t % 9 == 0) {
        toolPress(kBotSquare);
    } else if (t % 9 == 4 || t % 9 == 5) {
        autoplaySteerAt(player, *foe, 0.4f);
    }
    autoplayResetWalk();
    return true;
}

// True while the bot walks to an item to pick it up.
bool pickUp(const game::Chr& player, int64_t t) {
    AutoplayState& s = autoplayState();
    // With a full bag nothing could be picked up, and the bot would stand at the item until its
    // patience ran out.
    if (game::itemsInventory().count >= game::Inventory::kCapacity) return false;
    game::Chr* best = nullptr;
    // Also the limit: an item whose path is 15 long or more is left lying. Of equal paths the
    // first in the list wins.
    int32_t bestLength = 15;
    float bestX = 0, bestZ = 0;
    const alchemy::Vec3& p = player.frame.position;
    for (game::Chr* chr : game::characterList().live) {
        if (chr == nullptr || chr->kind != game::Chr::Item || chr->itemLink == nullptr || chr->removed()) continue;
        if (autoplayIsIgnored(*chr) || std::fabs(chr->frame.position.y - p.y) > 120.0f) continue;
        // The cheap straight-line test comes before the path search, which is then run only for
        // items nearby.
        if (autoplayDistance(player, *chr) > 2400.0f) continue;
        float nextX = 0, nextZ = 0;
        int32_t length = -1;
        navFindPathRelaxed(p.x, p.z, chr->frame.position.x, chr->frame.position.z, nextX, nextZ, length);
        // A length still at -1 means that no path was found.
        if (length < 0 || length >= bestLength) continue;
        best = chr;
        bestLength = length;
        bestX = nextX;
        bestZ = nextZ;
    }
    if (best != nullptr) {
        if (s.itemTarget.get() != best) {
            s.itemTarget = game::ChrHandle(best);
            s.itemTargetStart = t;
        }
        // The time runs from the choice of the item, whether or not the bot gets closer. The long
        // ignore time drops the item practically for good, and the code below then clears the
        // target so that the tick can be used for something else.
        if (t - s.itemTargetStart > kItemPatience) {
            autoplayLog("item: give up on %s", autoplayTagText(best->tag).c_str());
            s.ignored[best->id] = t + 1000000;
        } else {
            // On the last stretch the bot aims at the item itself, as the path's next point need
            // not be where the item lies.
            if (bestLength <= 1)
                autoplayWalkTo(best->frame.position.x, best->frame.position.z);
            else
                autoplayWalkTo(bestX, bestZ);
            return true;
        }
    }
    s.itemTarget = game::ChrHandle();
    return false;
}

// Plans the path anew each tick and walks only to its next point, so a push off course corrects
// itself.
void headForExit(const game::Chr& player, const game::Placement& exit, int64_t t) {
    const AutoplayState& s = autoplayState();
    float nextX = 0, nextZ = 0;
    int32_t length = -1;
    navFindPathRelaxed(player.frame.position.x, player.frame.position.z, exit.position[0], exit.position[2], nextX,
                       nextZ, length);
    autoplayWalkTo(nextX, nextZ);
    // The walking is already done; the rest is a log line for stuck runs, written at ticks 150,
    // 450, 750 and so on.
    if (t % 300 != 150) return;
    const game::ChrGameRuntime* runtime = game::chrGameRuntime();
    const game::GameCamera* camera = runtime != nullptr ? runtime->camera : nullptr;
    const char* action = player.runner.currentName();
    autoplayLog(
        "exit (%.0f %.0f) path len %d next (%.0f %.0f) still %d strike %d side %d state %d act %s ctl %x "
        "cam fwd (%.2f %.2f %.2f)",
        exit.position[0], exit.position[2], length, nextX, nextZ, s.noProgress, s.pauseTicks, s.sideStepTicks,
        static_cast<int32_t>(player.reaction.state), action != nullptr ? action : "-",
        runtime != nullptr ? runtime->runFlags : 0u, camera != nullptr ? camera->axisZ.x : 0.0f,
        camera != nullptr ? camera->axisZ.y : 0.0f, camera != nullptr ? camera->axisZ.z : 0.0f);
}

// The hole floors: cross the room built from room map 32 along its walkway.
bool holeFloor(const game::Chr& player, int64_t t) {
    // Returns true whenever the floor has a room with id 32, even while the bot is still on its
    // way there; false leaves the tick to arena.
    game::Dungeon* dungeon = game::currentDungeon();
    if (dungeon == nullptr) return false;
    // Keeps the loop inside the fixed room array, whatever the count says.
    const int32_t rooms = std::min<int32_t>(dungeon->roomCount, game::Dungeon::kMaxRooms);
    for (int32_t i = 0; i < rooms; ++i) {
        const game::DungeonRoom& room = dungeon->rooms[static_cast<size_t>(i)];
        if (room.id != 32) continue;
        // Rooms lie on a grid of 1600 units with an offset of 100: column 2, row 1 gives the
        // origin (3300, 1700) and the walkway entry (4500, 3000).
        const float originX = static_cast<float>(room.column * 1600 + 100);
        const float originZ = static_cast<float>(room.row * 1600 + 100);
        const float localX = player.frame.position.x - originX, localZ = player.frame.position.z - originZ;
        const uint32_t* cell = player.cell;
        // Bits 12 to 15 of the cell word must be 1 and its low four bits must match the room's
        // slot.
        const bool inRoom = cell != nullptr && ((*cell >> 12) & 0xF) == 1 &&
                            (*cell & 0xF) == static_cast<uint32_t>(room.slotIndex & 0xF);
        if (t % 300 == 150) {
            autoplayLog("hole floor: room %d origin (%.0f %.0f) local (%.0f %.0f) in room %d", i, originX, originZ,
                        localX, localZ, inRoom ? 1 : 0);
        }
        // The walkway is the strip 80 units to either side of local x 1200. The entry point at
        // local (1200, 1300) lies inside this strip, so arriving there switches from path walking
        // to steering straight along negative z. Drifting off the strip switches back to the path.
        if (inRoom && localX > 1120.0f && localX < 1280.0f && localZ < 1400.0f) {
            autoplaySteer(0.0f, -1.0f, 1.0f);
        } else {
            autoplayWalkPath(originX + 1200.0f, originZ + 1300.0f);
        }
        return true;
    }
    return false;
}

// Handles floors where no exit was found. On floor 140 the bot heads for the stage once no
// guardian is left; otherwise it looks for a warp pad.
void arena(const game::Chr& player, int64_t t) {
    bool guardians = false;
    for (const game::Chr* chr : game::characterList().live) {
        if (chr == nullptr || chr->removed()) continue;
        const std::string tag = autoplayTagText(chr->tag);
        // A guardian is known by a four-character tag that starts with O and ends with Q.
        guardians = guardians || (tag.size() == 4 && tag[0] == 'O' && tag[3] == 'Q');
    }
    const int32_t floor = autoplayState().floor;
    game::Dungeon* dungeon = game::currentDungeon();
    if (!guardians && floor == 140 && dungeon != nullptr && dungeon->roomCount > 0) {
        // The stage is at local (800, 1000) of the first room: for column 0, row 0 that is (900,
        // 1100).
        const float x = static_cast<float>(dungeon->rooms[0].column * 1600 + 100) + 800.0f;
        const float z = static_cast<float>(dungeon->rooms[0].row * 1600 + 100) + 1000.0f;
        if (t % 300 == 150) autoplayLog("arena cleared: walking to the stage PT00 at (%.0f %.0f)", x, z);
        autoplayWalkPath(x, z);
        return;
    }
    // The pads are tried in this order, and the first tag found is used.
    game::Chr* pad = autoplayFindChr("O7", -1);
    if (pad == nullptr) pad = autoplayFindChr("O8", -1);
    if (pad == nullptr) pad = autoplayFindChr("O9", -1);
    if (pad == nullptr) {
        if (t % 300 == 150) autoplayLog("no exit and no warp pad on floor %d", floor);
        return;
    }
    if (t % 300 == 150) autoplayLog("arena: walking to warp pad %s", autoplayTagText(pad->tag).c_str());
    autoplayWalkPath(pad->frame.position.x, pad->frame.position.z);
    (void)player;
}

// Prefers a character of kind Npc and falls back to the search with -1 when there is none.
game::Chr* findAngel() {
    game::Chr* angel = autoplayFindChr("C19", game::Chr::Npc);
    return angel != nullptr ? angel : autoplayFindChr("C19", -1);
}

}  // namespace

// A snapshot of the menu's first list, taken anew for each macro step, so the macro follows what
// the menu really shows and not what its presses should have done.
ItemMenuView autoplayItemMenu() {
    const game::ItemMenu& menu = game::itemsMenu();
    ItemMenuView view;
    view.open = menu.open != 0;
    view.actionListOpen = menu.actionMenuOpen != 0;
    view.settled = menu.isSettled();
    view.page = menu.listPage[0];
    view.cursor = menu.cursor[0];
    view.actionRow = menu.actionCursor;
    return view;
}

// Returns the bag index of the item to act on, or -1, and writes the label only with an index.
// Earlier checks win: sword, coat, food, then the rifle.
int32_t autoplayPickItemAction(std::string& label) {
    const AutoplayState& s = autoplayState();
    const game::Inventory& bag = game::itemsInventory();
    if (bag.count <= 0) return -1;
    // On floor 99 blades and coats are not compared; the rifle check below picks the weapon there.
    if (s.floor != 99) {
        if (const int32_t i = betterEquipment(kCatSword, game::Inventory::kSlotSword); i >= 0) {
            label = "equip sword";
            return i;
        }
        if (const int32_t i = betterEquipment(kCatCoat, game::Inventory::kSlotCoat); i >= 0) {
            label = "equip coat";
            return i;
        }
    }
    const game::Chr* player = game::characterList().player;
    // In RUN1 the bot stops eating from floor 104 on.
    if (player != nullptr && !(s.phase == kPhaseRun1 && s.floor >= 104)) {
        const game::StatusBlock& st = player->status;
        // Multiplying avoids integer division: VT 49 of 100 is low and 50 is not, HP 33 of 100 is
        // low and 34 is not. HP is not looked at when it is held full.
        const bool vtLow = st.vt * 2 < st.maxVt;
        const bool hpLow = !s.keepHp && st.hp * 3 < st.maxHp;
        if (vtLow || hpLow) {
            // Takes the first food in bag order, whichever of the three kinds it is.
            for (int32_t i = 0; i < bag.count; ++i) {
                const game::ItemInstance* item = bag.at(i);
                if (item == nullptr) continue;
                if (item->category == kCatHerb || item->category == kCatMeat || item->category == kCatBread) {
                    label = vtLow ? "eat (VT low)" : "eat (HP low)";
                    return i;
                }
            }
        }
    }
    if (s.floor == 99 && !s.story) {
        for (int32_t i = 0; i < bag.count; ++i) {
            const game::ItemInstance* item = bag.at(i);
            // Skipping a gun already worn stops the bot from choosing the same one at each check.
            if (item == nullptr || item->category != kCatGun || bag.equipSlotOf(i) != -1) continue;
            if (!bag.canSetEquipped(game::itemsContext(), i, true)) continue;
            label = "equip rifle";
            return i;
        }
    }
    return -1;
}

// For callers that need a certain row of the action list; floor play uses row 0. A macro already
// running is replaced.
void autoplayStartItemMacro(int32_t index, int32_t row, const std::string& label) {
    beginMacro(index, row, label);
    autoplayLog("item macro start: %s idx %d context row %d", label.c_str(), index, row);
}

// Makes at most one press per call. Each state waits until the menu shows the result it needs, so
// a press that had no effect is simply repeated.
void autoplayItemMacroStep() {
    AutoplayState& s = autoplayState();
    const int64_t t = autoplayNow();
    const ItemMenuView menu = autoplayItemMenu();
    // The limit covers the whole macro, not a single state. After it the macro only backs out,
    // first of the action list and then of the menu, and ends once the menu is closed. The next
    // item check then waits 600 ticks.
    if (t - s.macroStart > kMacroTimeout) {
        if (menu.open) {
            if (t - s.macroLastPress >= 8) macroPress(menu.actionListOpen ? kBotCircle : kBotTriangle);
            return;
        }
        autoplayLog("item macro abort (%s) idx %d", "timeout", s.macroIndex);
        endMacro(t + 600);
        return;
    }
    // Gives the menu time to react to a press. A change of state alone does not restart this wait.
    if (t - s.macroLastPress < 6) return;
    const game::Inventory& bag = game::itemsInventory();
    switch (s.macroState) {
        case kMacroOpen:
            if (menu.open && menu.settled) {
                s.macroState = kMacroCursor;
            } else if (!menu.open) {
                macroPress(kBotTriangle);
            }
            return;
        case kMacroCursor: {
            if (!menu.settled) return;
            const game::ItemInstance* item = bag.at(s.macroIndex);
            // The bag has changed since the macro began, so it closes the menu rather than use the
            // wrong item.
            if (item == nullptr || item->code != s.macroCode) {
                s.macroState = kMacroClose;
            } else if (menu.cursor == s.macroIndex) {
                s.macroState = kMacroActions;
            } else {
                // A page holds ten items: index 23 is on page 2, so from page 0 the bot presses
                // right until that page shows, then down until the cursor is at 23.
                const int32_t page = s.macroIndex / 10;
                macroPress(menu.page == page ? kBotDown : menu.page < page ? kBotRight : kBotLeft);
            }
            return;
        }
        case kMacroActions:
            if (menu.actionListOpen) {
                s.macroState = kMacroRow;
            } else {
                macroPress(kBotCross);
            }
            return;
        case kMacroRow: {
            // The list closed by itself, so there is no row left to confirm.
            if (!menu.actionListOpen) {
                s.macroState = kMacroClose;
                return;
            }
            if (menu.actionRow != s.macroRow) {
                macroPress(s.macroRow == 0 ? kBotUp : kBotDown);
                return;
            }
            // Looked up and logged before the confirming press, since using the item may take it
            // out of the bag.
            const game::ItemInstance* item = bag.at(s.macroIndex);
            const char* name = item != nullptr ? game::itemsContext().itemName(item->category, item->number) : nullptr;
            autoplayLog("item use: %s idx %d id %s cls %d (%s) context row %d", s.macroLabel.c_str(), s.macroIndex,
                        item != nullptr ? autoplayTagText(item->code).c_str() : "?",
                        item != nullptr ? item->category : -1, name != nullptr ? name : "?", s.macroRow);
            macroPress(kBotCross);
            s.itemUses += 1;
            s.macroState = kMacroClose;
            return;
        }
        case kMacroClose:
            // Ends only when the menu is really closed, as floor play would otherwise send its
            // stick and buttons to the menu. The check 30 ticks later lets several item actions
            // follow each other quickly.
            if (!menu.open) {
                endMacro(t + 30);
                autoplayQueueShot("item_done");
            } else if (menu.settled || menu.actionListOpen) {
                macroPress(menu.actionListOpen ? kBotCircle : kBotTriangle);
            }
            return;
        default: endMacro(s.nextItemCheck); return;
    }
}

// Keeps the angel at shooting distance: beyond 650 the bot approaches, from 380 to 650 it aims and
// fires, and closer than 380 it backs off.
void autoplayAngel(game::Chr& player) {
    AutoplayState& s = autoplayState();
    const int64_t t = autoplayNow();
    game::Chr* angel = findAngel();
    if (angel == nullptr) {
        const game::Dungeon* dungeon = game::currentDungeon();
        const game::Placement* exit = dungeon != nullptr ? autoplayExitPlacement(*dungeon) : nullptr;
        if (exit != nullptr) autoplayWalkTo(exit->position[0], exit->position[2]);
        return;
    }
    const float d = autoplayDistance(player, *angel);
    const bool gun = game::itemsInventory().weaponStance(game::itemsContext()) == 3;
    const float awayX = player.frame.position.x - angel->frame.position.x;
    const float awayZ = player.frame.position.z - angel->frame.position.z;
    // Without the gun ready the bot only keeps its distance, and stands still from 450 on.
    if (!gun) {
        if (d < 450.0f) autoplaySteer(awayX, awayZ, 1.0f);
        return;
    }
    if (d > 650.0f) {
        autoplayWalkPath(angel->frame.position.x, angel->frame.position.z);
    } else if (d >= 380.0f) {
        const float f = autoplayFacing(player, *angel, d);
        // Turns on the spot with a light stick until it faces the angel closely enough; only then
        // may a shot be fired.
        if (f < 0.995f) {
            autoplaySteerAt(player, *angel, 0.35f);
        } else if (s.angelLastShot < 0 || t - s.angelLastShot > 90) {
            // Shots are more than 90 ticks apart: after one at tick 1000, the next comes at 1091
            // at the earliest.
            s.angelShots += 1;
            s.angelLastShot = t;
            toolPress(kBotSquare);
            autoplayLog("angel: fire #%d dist %.0f facing %.3f", s.angelShots, d, f);
            autoplayQueueShot("angel_fire");
        }
    } else {
        autoplaySteer(awayX, awayZ, 1.0f);
    }
}

void autoplayFloorPlay(game::Chr& player) {
    AutoplayState& s = autoplayState();
    const int64_t t = autoplayNow();
    // Nothing else may act while the macro runs, because walking or fighting input would disturb
    // the menu.
    if (s.macroState != kMacroIdle) {
        autoplayItemMacroStep();
        return;
    }
    if (t >= s.nextItemCheck) {
        // Set before the search, so that a check that finds nothing also waits 90 ticks.
        s.nextItemCheck = t + 90;
        std::string label;
        const int32_t index = autoplayPickItemAction(label);
        if (index >= 0) {
            beginMacro(index, 0, label);
            autoplayLog("item macro start: %s idx %d", label.c_str(), index);
            return;
        }
    }
    if (s.floor == 99) {
        if (!s.story) {
            autoplayAngel(player);
            return;
        }
        // In story mode the bot does not shoot but walks right up to the angel, by path beyond 300
        // and straight from there.
        game::Chr* angel = findAngel();
        if (angel == nullptr) return;
        const float d = autoplayDistance(player, *angel);
        if (t % 150 == 0) autoplayLog("angel: approach dist %.0f", d);
        if (d > 300.0f) {
            autoplayWalkPath(angel->frame.position.x, angel->frame.position.z);
        } else {
            autoplaySteerAt(player, *angel, 1.0f);
        }
        return;
    }
    if (fight(player, t)) return;
    // Forgetting the foe gives the next fight a fresh patience clock, even against the same one.
    s.combatTarget = game::ChrHandle();
    if (s.story && autoplayStoryGoal(player)) return;
    if (pickUp(player, t)) return;
    const game::Dungeon* dungeon = game::currentDungeon();
    if (dungeon != nullptr) {
        if (const game::Placement* exit = autoplayExitPlacement(*dungeon)) {
            headForExit(player, *exit, t);
            return;
        }
    }
    const int32_t floor = s.floor;
    // Reached only without an exit. If such a floor has no room 32, arena still gets the tick.
    if ((floor == 139 || floor == 216 || floor == 222 || floor == 230) && holeFloor(player, t)) return;
    arena(player, t);
}

}  // namespace zimbrel::tools
