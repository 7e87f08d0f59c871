// The table of 25 callable slots through which player control reaches the game
// around it: the floor number, the current floor's rooms, the bag and its
// cursor, the mini-map, events, the talk camera and the throw preview of the
// item rules. It lives in the game session, whose assembly fills it whenever a
// session is made; every caller goes through the accessors below (or tests the
// slot itself), so an empty slot gives its fallback and never fails. Slot
// numbers count the members from 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace zimbrel::game {

struct Chr;

struct MoveHooks {
    using Point = std::array<float, 3>;

    std::function<int()> eventRunning;                          // 0: 1 while an event script runs; fallback 0
    std::function<void(int n)> startEvent;                      // 1: starts event n; fallback nothing
    std::function<int()> floorNumber;                           // 2: the current floor; fallback 0
    std::function<int()> fadeFramesLeft;                        // 3: frames left of the screen fade; fallback 0
    std::function<char(int room)> roomKind;                     // 4: the room's kind byte; fallback: not a hole room
    std::function<float(int room)> roomOriginX;                 // 5: column x 1600 + 100 on ordinary floors; fallback 0
    std::function<float(int room)> roomOriginZ;                 // 6: row x 1600 + 100 on ordinary floors; fallback 0
    std::function<bool()> miniMapShown;                         // 7: fallback false
    std::function<void()> showMiniMap;                          // 8: fallback nothing
    std::function<void()> hideMiniMap;                          // 9: fallback nothing
    std::function<bool()> miniMapFullScreen;                    // 10: fallback false
    std::function<void(bool)> setMiniMapFullScreen;             // 11: fallback nothing
    std::function<void()> applyFloorItemEffects;                // 12: fallback nothing
    std::function<int()> bagCount;                              // 13: fallback 0
    std::function<const void*(int index)> bagItem;              // 14: an ItemInstance; fallback null
    std::function<int()> weaponStance;                          // 15: -1 none, 0..2 sword, 3 other; fallback -1
    std::function<bool()> weaponHasCounter;                     // 16: fallback: the stance-3 attack is refused
    std::function<int(int value, int stat)> applyModifiers;     // 17: fallback value unchanged
    std::function<int(int index)> equipSlotOf;                  // 18: -1 not equipped; fallback: no throw aim
    std::function<int()> itemCursor;                            // 19: fallback -1
    std::function<void(int)> setItemCursor;                     // 20: fallback nothing
    std::function<void(bool forward)> cycleQuickItem;           // 21: fallback nothing
    std::function<int(const Chr&, int id)> aiValue;             // 22: an AI operand value of the character
    std::function<bool(float* eye, float* target)> talkCamera;  // 23: fallback false
    // 24: the throw preview: 60 positions and colours of an item's flight; fallback no arc.
    std::function<void(const void* item, const Point& start, const Point& direction, const Point& side,
                       float (*vertices)[3], unsigned* colours)>
        throwPreview;
};

MoveHooks& moveHooks();

// Accessors with the slots' fallbacks.
// 1 while an event script runs (slot 0; 0 when empty).
int playerEventRunning();
int playerFloorNumber();
void playerStartEvent(int n);
float roomOriginX(int room);
float roomOriginZ(int room);
void playerShowMiniMap();
void playerSetMiniMapFullScreen(bool fullScreen);
int playerWeaponStance();
bool playerTalkCameraActive();

}  // namespace zimbrel::game
