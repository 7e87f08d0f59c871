// Status timers and visible parts of the status rules. For now the least the
// game's status hooks need: a restarted timer takes the status's duration,
// instant parts do nothing, and the visible part stops or starts again; the
// start sounds and the instant parts come with the combat issue.
#include <array>

#include "game/chr/chr.h"
#include "game/chr/status_block.h"
#include "game/combat/chr_runtime_hooks.h"

namespace zimbrel::game {

namespace {

// Ticks; -1 lasts until cured, 0 is never kept.
constexpr std::array<int32_t, StatusBlock::kStatusCount> kDurations{
    300, 450, 900, 1500, 2550, 600, -1, 0, 0, 0, 0, 0, 0, 900, 2400, 1800, 450, 450, 1800,
};

}  // namespace

void StatusBlock::restartStatusTimer(int32_t index) {
    if (index < 0 || index >= kStatusCount) return;
    statusTimer[static_cast<size_t>(index)] = kDurations[static_cast<size_t>(index)];
}

void StatusBlock::applyInstantStatus(uint32_t) {}

void StatusBlock::stopStatusVisual(int32_t index, bool show) {
    if (index < 0 || index >= kStatusCount) return;
    if (show) {
        startEffect(index);
        return;
    }
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (index == 18) {
        if (hooks.soundOn) hooks.soundOn(false);
    } else if (index == 5) {
        if (owner) owner->model.anim.setSpeedFactor(1.0f, 0);
    } else if (index >= 2 && index <= 4) {
        int32_t& id = statusEffect[static_cast<size_t>(index)];
        if (id != -1 && hooks.endEffect) hooks.endEffect(id);
        id = -1;
    }
}

}  // namespace zimbrel::game
