// A row per kind of character that another area implements: items lying in
// the world and world objects (their claim on a tag, their spawn and the steps
// the character code takes on them), and the player (a step at its spawn).
// The character list and combat reach those areas only through these rows.
// They are wiring: the session's assembly fills them (itemsInstallChrKind,
// objectsInstallChrKind, worldInstallChrKind), so a clean session spawns every
// kind. The world-object row serves every character that carries an ObjData,
// whatever its kind (world objects and the objects placed by others).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "game/chr/chr.h"

namespace zimbrel::game {

struct ChrKindOps {
    // Whether a tag is of this kind (the list asks the item row first, then the world-object row).
    bool (*claims)(uint32_t tag) = nullptr;
    // A new character of the kind, or null when the tag has none.
    std::unique_ptr<Chr> (*spawn)(uint32_t tag) = nullptr;
    // After the list listed and tagged a new character of the kind.
    void (*setup)(Chr& chr) = nullptr;
    // Before the list lets the character go.
    void (*removed)(Chr& chr) = nullptr;
    // The answer to a hit: non-zero when it counts.
    int32_t (*hit)(Chr& chr, Chr* attacker, int32_t value) = nullptr;
    // The pose of the tick, in place of the character model's own.
    void (*animate)(Chr& chr) = nullptr;
    // Whether the character can be struck and aimed at.
    bool (*solid)(const Chr& chr) = nullptr;
};

struct ChrKindTable {
    static constexpr uint32_t kKinds = Chr::PlacedObject + 1;

    // One row per kind, and an empty one for any other value.
    std::array<ChrKindOps, kKinds + 1> rows{};

    ChrKindOps& row(uint32_t kind) { return rows[std::min(kind, kKinds)]; }
};

ChrKindTable& chrKindTable();
inline ChrKindOps& chrKindOps(uint32_t kind) { return chrKindTable().row(kind); }

// Whether a character with an ObjData can be struck and aimed at (the world-object row's answer).
inline bool chrObjectSolid(const Chr& chr) {
    const auto solid = chrKindOps(Chr::WorldObject).solid;
    return solid != nullptr && solid(chr);
}

}  // namespace zimbrel::game
