// One screen of the game (boot check, title, menus, the dungeon, the ending),
// registered with the scene manager under an eight-character id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zimbrel::game {

// Scene objects live in the session's scene table: the manager never creates or deletes them.
class Scene {
public:
    virtual ~Scene() = default;
    // Once when the scene becomes current, at the start of a tick.
    virtual void init() = 0;
    // At the end of the tick in which a switch away was requested.
    virtual void leave() = 0;
    // Once per logic tick while current; runs the common per-frame tick once.
    virtual void tick() = 0;
};

// Up to eight characters of an id (stopping at a NUL), the first in the lowest
// byte; the unused high bytes are 0, so "Game" never equals "Game....".
uint64_t sceneIdPack(std::string_view text);
// The eight characters of a key, byte i as character i (NUL bytes included).
std::string sceneIdText(uint64_t key);

}  // namespace zimbrel::game
