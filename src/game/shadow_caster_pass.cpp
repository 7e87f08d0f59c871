/*
 * Notes which models are bound between a begin and an end call. bindLights does the noting as a
 * model is bound, and clears the renderer's lights whether or not a pass is active. The state is
 * one static record, and its non-character flag outlives both begin and end until a caller takes
 * it with clear set.
 */
#include "game/shadow_caster_pass.h"

#include "alchemy/scene_render.h"
#include "game/chr.h"

namespace zimbrel::game {

namespace {

struct CasterPassState {
    bool active = false;
    uint64_t counter = 0;
    const ChrModel* currentModel = nullptr;
    bool nonCharacterDrawn = false;
};

CasterPassState& state() {
    static CasterPassState s;
    return s;
}

}  // namespace

void shadowCasterPassBegin() {
    CasterPassState& s = state();
    s.counter += 1;
    s.active = true;
    s.currentModel = nullptr;
}

void shadowCasterPassEnd() {
    CasterPassState& s = state();
    s.active = false;
    s.currentModel = nullptr;
}

bool shadowCasterPassActive() { return state().active; }

bool shadowTakeNonCharacterDrawn(bool clear) {
    CasterPassState& s = state();
    bool drawn = s.nonCharacterDrawn;
    if (clear) s.nonCharacterDrawn = false;
    return drawn;
}

void ChrModel::bindLights(alchemy::SceneRenderer& renderer) {
    CasterPassState& s = state();
    if (s.active) {
        s.currentModel = this;
        for (const Chr* chr : characterList().live) {
            // Owners are matched by the address of their model, so a model without a live owner
            // leaves the flag alone.
            if (&chr->model != this) continue;
            if (chr->kind > Chr::Enemy) s.nonCharacterDrawn = true;
            break;
        }
    }
    renderer.clearLights();
}

}  // namespace zimbrel::game
