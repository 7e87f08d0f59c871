/*
 * Gives player control plain functions over the optional slots of the session's hook table. Each
 * one fetches the table anew, tests its slot and returns a fixed fallback when it is empty, since
 * calling an empty std::function throws.
 */
#include "game/combat/move_hooks.h"

namespace zimbrel::game {

int playerEventRunning() {
    const MoveHooks& h = moveHooks();
    return h.eventRunning ? h.eventRunning() : 0;
}

int playerFloorNumber() {
    const MoveHooks& h = moveHooks();
    return h.floorNumber ? h.floorNumber() : 0;
}

void playerStartEvent(int n) {
    if (const MoveHooks& h = moveHooks(); h.startEvent) h.startEvent(n);
}

float roomOriginX(int room) {
    const MoveHooks& h = moveHooks();
    return h.roomOriginX ? h.roomOriginX(room) : 0.0f;
}

float roomOriginZ(int room) {
    const MoveHooks& h = moveHooks();
    return h.roomOriginZ ? h.roomOriginZ(room) : 0.0f;
}

void playerShowMiniMap() {
    if (const MoveHooks& h = moveHooks(); h.showMiniMap) h.showMiniMap();
}

void playerSetMiniMapFullScreen(bool fullScreen) {
    if (const MoveHooks& h = moveHooks(); h.setMiniMapFullScreen) h.setMiniMapFullScreen(fullScreen);
}

// The fallback is -1 and not 0, because 0 is a real sword stance.
int playerWeaponStance() {
    const MoveHooks& h = moveHooks();
    return h.weaponStance ? h.weaponStance() : -1;
}

bool playerTalkCameraActive() {
    const MoveHooks& h = moveHooks();
    // The slot needs somewhere to write both points; only its yes or no is used here.
    float eye[3];
    float target[3];
    return h.talkCamera ? h.talkCamera(eye, target) : false;
}

}  // namespace zimbrel::game
