/*
 * Turns status indices into game flags, messages and visible or audible effects. A table row per
 * index supplies the flag and the texts; a zero entry or an index outside the table leads to no
 * flag change and no message. applyStatusMask starts a whole set at once: it restarts the timers,
 * starts the effects, records the running statuses in statusBits, and last calls
 * applyInstantStatus for the immediate changes.
 */
#include "game/combat/status_effects.h"

#include <array>

#include "audio/sound_manager.h"
#include "game/chr/chr.h"
#include "game/chr/chr_reaction.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/effects/effects_world.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kNone = 0;

struct StatusRow {
    uint32_t flag;
    int32_t playerStart;
    int32_t otherStart;
    int32_t playerEnd;
};

// By status index; 0 means none. Messages are string-table texts.
// clang-format off
constexpr std::array<StatusRow, StatusBlock::kStatusCount> kStatusRows{{
    {101, 704, 676, 666},   // 0
    {113, 707, 680, 699},   // 1
    {103, 711, 683, 734},   // 2: effect 105 on others
    {104, 706, 679, 674},   // 3
    {105, 714, 686, 758},   // 4: effect 107 on others
    {106, 710, 682, 726},   // 5: slowed animation
    {112, 712, 684, 746},   // 6
    {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone},
    {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone},
    {kNone, kNone, kNone, kNone},                       // 7..13
    {107, 709, 681, 724},   // 14
    {108, kNone, kNone, kNone},  // 15
    {109, 713, 685, 752},   // 16
    {110, kNone, kNone, kNone},  // 17
    {111, 708, kNone, 721}, // 18: sound muted
}};
// clang-format on

constexpr int32_t kSlowStatus = 5;
constexpr int32_t kMuteStatus = 18;
constexpr float kSlowFactor = 0.5f;

const StatusRow* row(int32_t index) {
    if (index < 0 || index >= StatusBlock::kStatusCount) return nullptr;
    return &kStatusRows[static_cast<size_t>(index)];
}

bool itemMenuOpen() {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    return hooks.itemMenuOpen && hooks.itemMenuOpen();
}

void showMessage(int32_t text) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (text != kNone && hooks.showMessage) hooks.showMessage(text, 0);
}

bool isPlayerChr(const Chr* chr) { return chr != nullptr && chr == characterList().player; }

// Spawns the effect at the owner's hit height and keeps its id in statusEffect. An id other than
// -1 means one is already held, so a repeated status does not stack a second effect. The player
// gets none.
void startOwnerEffect(StatusBlock& status, int32_t index) {
    Chr* owner = status.owner;
    int32_t& id = status.statusEffect[static_cast<size_t>(index)];
    if (!owner || isPlayerChr(owner) || id != -1) return;
    const alchemy::Vec3 position{owner->frame.position.x, owner->frame.position.y + chrHitHeight(*owner),
                                 owner->frame.position.z};
    const alchemy::Vec3 scale{100.0f, 100.0f, 100.0f};
    id = effectsWorld().spawn(0.0f, index == 2 ? 105 : 107, &position, nullptr, &scale);
}

void slowOwner(StatusBlock& status) {
    if (status.owner) status.owner->model.anim.setSpeedFactor(kSlowFactor, 0);
}

}  // namespace

void statusFlagSet(int32_t index) {
    if (const StatusRow* r = row(index); r && r->flag != kNone) GameFlags::instance().set(r->flag);
}

void statusFlagClear(int32_t index) {
    if (const StatusRow* r = row(index); r && r->flag != kNone) GameFlags::instance().clear(r->flag);
}

void statusStartMessage(int32_t index, bool player) {
    const StatusRow* r = row(index);
    if (!r || itemMenuOpen()) return;
    showMessage(player ? r->playerStart : r->otherStart);
}

void statusEndMessage(int32_t index, bool show) {
    const StatusRow* r = row(index);
    if (!r || !show || itemMenuOpen()) return;
    showMessage(r->playerEnd);
}

// Leaves statusBits alone: cure() and tick() clear the bit themselves before endStatus() gets
// here.
void StatusBlock::clearTimer(int32_t index) {
    if (index < 0 || index >= kStatusCount) return;
    statusTimer[static_cast<size_t>(index)] = 0;
    if (index == 6) {  // the lowered attack and defence come back
        attack = attackBase;
        defence = defenceBase;
    }
}

void StatusBlock::startEffect(int32_t index) {
    switch (index) {
        case kMuteStatus: soundManager().mute(); break;
        case kSlowStatus: slowOwner(*this); break;
        case 2:
        case 4: startOwnerEffect(*this, index); break;
        default: break;
    }
}

// Takes the mask as given, without the immunity and resistance checks of inflictStatus(), and
// starts each chosen status at its full duration. The result is the mask cut to the 19 status
// bits: 0x300041 returns 0x41.
uint32_t StatusBlock::applyStatusMask(uint32_t mask) {
    uint32_t result = 0;
    const bool player = isPlayerChr(owner);
    for (int32_t i = 0; i < kStatusCount; ++i) {
        const uint32_t bit = 1u << i;
        if ((mask & bit) == 0) continue;
        // Statuses 7 to 13 have no flag in the table, so for them the player shares the branch of
        // the other characters. The player branch has no call for 2 and 4, as startOwnerEffect()
        // spawns nothing on the player.
        if (player && (i < 7 || i > 13)) {
            statusFlagSet(i);
            restartStatusTimer(i);
            if (i == kSlowStatus) slowOwner(*this);
            if (i == kMuteStatus) soundManager().mute();
        } else {
            restartStatusTimer(i);
            if (i == kMuteStatus || i == kSlowStatus || i == 2 || i == 4) startEffect(i);
        }
        statusStartMessage(i, player);
        // A status counts as running while its timer is not zero: 6 has duration -1 and is kept,
        // while 7 to 12 have 0 and leave no bit.
        if (statusTimer[static_cast<size_t>(i)] != 0) statusBits |= bit;
        result |= bit;
    }
    // Bits 20 and 21 lie above the statuses, so the loop cannot collect them; they choose whether
    // an inversion changes HP or VT.
    applyInstantStatus(result | (mask & 0x300000u));
    return result;
}

}  // namespace zimbrel::game
