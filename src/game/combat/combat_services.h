// Small services that the damage and status rules share: the player test,
// random rolls in the rules' units, the player's equipment rows, messages,
// sounds and effects through the runtime hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "alchemy/vec3.h"
#include "game/chr/chr_runtime_hooks.h"

namespace zimbrel::data {
struct PrmCharRecord;
}

namespace zimbrel::game {

struct Chr;
struct StatusBlock;

bool chrIsPlayer(const Chr* chr);
// The character's status block when it has one (player, non-player character, enemy).
StatusBlock* chrStatus(Chr* chr);

// One draw each: 0..99 (the high 32 bits of x' x 100), 0..255 (x' >> 24), a
// fraction 0..1 ((x' x 32769 >> 32) / 32768).
uint32_t rollPercent();
uint32_t rollByte();
float rollFraction();

// The player's modifier rows (slot 0), empty when not installed.
std::vector<EquipModifierRow> equipModifierRows();
// The ring's strength (slot 3), 0 when not installed.
int32_t ringStrength(int32_t n);
bool ringStrengthInstalled();
// Whether the item menu is open (slot 4), false when not installed.
bool runtimeItemMenuOpen();
// Message text with one number (slot 24), nothing when not installed.
void showCountMessage(int32_t text, int32_t number);
// A sound effect at volume 1 at a position.
void soundAt(int32_t id, const alchemy::Vec3& position);
// A sound effect at volume 1 without position.
void soundPlain(int32_t id);
// An effect through slot 22 (rotation null for none).
void spawnEffectAt(int32_t id, const alchemy::Vec3& position, const alchemy::Vec3* rotation, float scale);
// The record of a tag in the character list's table, or null.
const data::PrmCharRecord* prmRecordForTag(uint32_t tag);
// Saturating truncation of a float.
int32_t saturate(float value);

}  // namespace zimbrel::game
