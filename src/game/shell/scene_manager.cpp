/*
 * Packs scene ids into 64-bit keys and takes the current scene through init, tick and leave. A
 * request only records its key and a flag; the end of that tick calls leave and sets enterPending,
 * and the next tick looks the key up and calls init before the new scene's first tick. A key with
 * no entry stops the manager until start or reset.
 */
#include "game/shell/scene_manager.h"

#include "game/shell/scene_entries.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// Process-wide, not the session's: what outlives a session (the texture bank)
// must not take a new session's first scene for one it has seen.
uint64_t g_sceneEntries = 0;

}  // namespace

uint64_t sceneEntrySerial() { return g_sceneEntries; }

uint64_t sceneIdPack(std::string_view text) {
    uint64_t key = 0;
    for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
        if (text[i] == '\0') break;
        // The cast to uint8_t keeps a negative char from spreading ones into the higher bytes.
        // "Game" packs to 0x656D6147.
        key |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    }
    return key;
}

std::string sceneIdText(uint64_t key) {
    std::string text(8, '\0');
    for (int i = 0; i < 8; ++i) text[i] = static_cast<char>((key >> (8 * i)) & 0xff);
    return text;
}

void SceneManager::add(std::string_view id, Scene* sceneObject) {
    if (count >= kMaxScenes) return;
    entries[count] = Entry{sceneIdPack(id), sceneObject};
    ++count;
}

void SceneManager::replace(std::string_view id, Scene* sceneObject) {
    uint64_t key = sceneIdPack(id);
    for (int i = 0; i < count; ++i) {
        if (entries[i].id == key) {
            entries[i].scene = sceneObject;
            return;
        }
    }
    add(id, sceneObject);
}

void SceneManager::start(uint64_t key) {
    requestedId = key;
    enterPending = 1;
    stopped = 0;
    flags &= ~kFlagUnknownScene;
}

void SceneManager::request(uint64_t key) {
    flags |= kFlagSwitchRequested;
    requestedId = key;
}

void SceneManager::tick() {
    if (stopped == 1) return;
    if (enterPending == 1) {
        enterRequested();
        if (stopped == 1) return;
    }
    if (scene) scene->tick();
    if (flags & kFlagSwitchRequested) {
        // The flag is cleared only after leave, so a request made inside leave replaces the target
        // of this same switch.
        if (scene) scene->leave();
        flags &= ~kFlagSwitchRequested;
        enterPending = 1;
    }
}

void SceneManager::enterRequested() {
    ++g_sceneEntries;
    previousId = currentId;
    currentId = requestedId;
    // Cleared before init, so that a request made by init survives.
    requestedId = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i].id == currentId) {
            scene = entries[i].scene;
            scene->init();
            enterPending = 0;
            return;
        }
    }
    logLine("scene manager: unknown scene '" + sceneIdText(currentId) + "'");
    flags |= kFlagQuit | kFlagUnknownScene;
    stopped = 1;
    scene = nullptr;
}

void SceneManager::reset() { *this = SceneManager{}; }

}  // namespace zimbrel::game
