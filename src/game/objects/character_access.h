// How the item rules and the shell see one character. For now only the two
// questions the system message asks (kind and alive); the adapters and the
// other operations come with the access issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

class CharacterAccess {
public:
    virtual ~CharacterAccess() = default;
    // 0 player, 1 non-player character, 2 enemy, 3 item entity, 4 world object, 5 trap or marker; -1 none.
    virtual int32_t kind() const { return -1; }
    // HP is not 0.
    virtual bool isAlive() const { return false; }
};

}  // namespace zimbrel::game
