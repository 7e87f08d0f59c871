/*
 * Reads a character's ACT file once, stores its actions in the character and connects the action
 * runner to them. bindRunner runs only after the new actions are in place, so the runner starts
 * from loaded data. The runner keeps pointers into the Chr, also inside its callbacks, so the
 * character must stay at the same address while they are in use.
 */
#include "game/combat/chr_act_load.h"

#include <optional>
#include <string>
#include <vector>

#include "game/chr/act_extra.h"
#include "game/chr/body_group.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/chr_tag.h"
#include "game/combat/act_executor.h"
#include "game/combat/attack_table.h"
#include "platform/file_status.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kWornST19 = chrTagFromText("ST19");
constexpr uint32_t kStatusRateBit = 1u << 4;

void bindRunner(Chr& chr) {
    Chr* self = &chr;
    ActRunner& runner = chr.runner;
    runner.bind(&chr.actions.actions, &chr.model.anim, &chr.body, nullptr, &chr.status.statusBits);
    runner.onCommand = [self](ActRunner& r, const data::ActCmnd& c) { actRunCommand(*self, r, c); };
    runner.onAnimRestart = [self] { attackTable().stopAttacksOf(self, 1); };
    runner.onReset = [self] {
        chrReleaseActionExtras(*self);
        self->turnToward = ChrTurnToward{};
        chrHideHeldItem(*self, self->runner.flags);
    };
    // The hook fills the inputs first; extraBoost and rateByte are written after it and override
    // its values. extraBoost needs both the status bit and the worn ST19.
    runner.attackRateInputs = [self](alchemy::AttackRateInputs& inputs) {
        const ChrRuntimeHooks& hooks = chrRuntimeHooks();
        if (hooks.attackRate) hooks.attackRate(self->status, inputs);
        inputs.extraBoost = (self->status.statusBits & kStatusRateBit) != 0 && self->status.wornItem == kWornST19;
        inputs.rateByte = self->status.flagBonus[0];
    };
    runner.owner = self;
}

}  // namespace

bool chrLoadAct(Chr& chr) {
    // A loaded character is neither read nor bound again. A failure leaves actLoaded at 0, so the
    // next call tries again.
    if (chr.actLoaded != 0) return true;
    const std::string relative = chrActPath(chr.tag);
    if (relative.empty()) return false;
    std::string error;
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(characterList().dataRoot / relative, &error);
    std::optional<data::ActFile> file;
    if (bytes) file = data::readAct(data::DataSpan(*bytes), &error);
    if (!file) {
        logLine("chr " + chrTagString(chr.tag) + ": ACT " + relative + ": " + error);
        return false;
    }
    chr.actions = std::move(*file);
    chr.actLoaded = 1;
    bindRunner(chr);
    return true;
}

}  // namespace zimbrel::game
