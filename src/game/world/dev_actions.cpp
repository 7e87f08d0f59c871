/*
 * Carries out developer orders at chosen ticks after a floor load and logs the outcome. Setting
 * new orders resets the count; each tick then advances it and runs the due spawns, acts, equipping
 * and trail log, in that order. A character spawned in a tick can therefore already be given an
 * act in the same tick.
 */
#include "game/world/dev_actions.h"

#include <cstdio>
#include <utility>

#include "game/chr/chr.h"
#include "game/chr/chr_tag.h"
#include "game/chr/head_turn.h"
#include "game/items/items.h"
#include "game/render/weapon_trails.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kSpawnedModelFlags = 0x40000011;
constexpr int kMaxEquipIndex = 19;

DevActionState& state() { return devActionState(); }

// A line formatted into a buffer of the given size and cut there.
template <size_t N, typename... Args>
std::string cutLine(const char* format, Args... args) {
    // snprintf keeps at most N - 1 characters and the terminator, so a long line is cut and never
    // overruns.
    char buffer[N];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Every floor load counts from 1 again, the same floor entered again too.
void advanceTick(DevActionState& s) {
    const uint32_t generation = gameRuntime().floorGeneration;
    const int32_t floor = gameRuntime().currentFloor;
    // The generation catches a reload of the same floor, which the floor number alone would miss.
    // The count is raised after the reset, so the first tick is 1.
    if (generation != s.floorGeneration || floor != s.floor) s.tick = 0;
    s.floorGeneration = generation;
    s.floor = floor;
    ++s.tick;
}

void runSpawns(const DevActionState& s) {
    for (const DevSpawnOrder& order : s.orders.spawns) {
        if (order.tick != s.tick) continue;
        Chr* chr = characterList().spawnNamed(order.tag.c_str(), true);
        if (chr == nullptr) {
            logLine("--spawn-at: " + order.tag + " refused");
            continue;
        }
        if (chr->kind <= Chr::Enemy) chr->modelFlags = kSpawnedModelFlags;
        chr->frame.position = {order.x, order.y, order.z};
        // Both positions are set alike, so the jump from the spawn point does not look like
        // movement.
        chr->previousPosition = chr->frame.position;
        logLine("--spawn-at: " + order.tag + " spawned");
    }
}

void runActs(const DevActionState& s) {
    for (const DevActOrder& order : s.orders.acts) {
        if (order.tick != s.tick) continue;
        for (size_t i = 0; i < characterList().live.size(); ++i) {
            Chr* chr = characterList().live[i];
            // Only the first live character with the tag gets the act; further ones with the same
            // tag are left alone. No match logs nothing.
            if (chr->removed() || chrTagText(*chr) != order.tag) continue;
            const bool ok = chr->runner.play(order.action);
            logLine("--act-at: " + order.tag + " " + order.action + (ok ? " started" : " not found"));
            break;
        }
    }
}

void runEquip() {
    const ChrItemHooks& hooks = chrItemHooks();
    // The hooks are optional, and equipping needs all five.
    if (!hooks.bagCount || !hooks.bagItem || !hooks.category || !hooks.bagEquipped || !hooks.bagEquip) return;
    // Looks at slots 0 to 19 at most, even in a larger bag.
    for (int i = 0; i < hooks.bagCount() && i <= kMaxEquipIndex; ++i) {
        const ItemInstance* item = hooks.bagItem(i);
        if (item == nullptr) continue;
        const int category = hooks.category(item);
        // Passes over categories outside 0..2 and items already equipped.
        if (category < 0 || category > 2 || hooks.bagEquipped(i)) continue;
        const bool ok = hooks.bagEquip(i);
        const auto code = static_cast<uint32_t>(item->code);
        // The code holds four characters with the first in the low byte: 0x31305349 prints as
        // IS01.
        logLine(cutLine<96>("--equip-at: slot %d (%c%c%c%c) %s", i, static_cast<char>(code & 0xFF),
                            static_cast<char>((code >> 8) & 0xFF), static_cast<char>((code >> 16) & 0xFF),
                            static_cast<char>(code >> 24), ok ? "equipped" : "refused"));
    }
}

void logTrails(int32_t t) {
    const long tick = t;
    // Only the counted part is cut to size; the trail description is appended whole.
    logLine(cutLine<200>("trail-log t=%ld trails=%d", tick, trailCount()) + trailDescribe());
    for (const Chr* chr : characterList().live) {
        if (chr->removed() || chr->kind != Chr::Npc) continue;
        const char* action = chr->runner.currentName();
        logLine(cutLine<200>("trail-log t=%ld npc %s act=%s pos=(%.0f,%.0f,%.0f)", tick, chrTagText(*chr).c_str(),
                             action != nullptr ? action : "-", static_cast<double>(chr->frame.position.x),
                             static_cast<double>(chr->frame.position.y), static_cast<double>(chr->frame.position.z)));
    }
    for (const auto& [owner, e] : nturnStates()) {
        // The owner is a stored pointer, so it is checked against the live list before it is read.
        // The id then rules out a new character at the same address.
        if (!e.active || !chrIsLive(owner) || owner->id != e.ownerId) continue;
        logLine(cutLine<200>("trail-log t=%ld %s nturn ending=%d release=%d hist0=(%.3f,%.3f,%.3f)", tick,
                             chrTagText(*owner).c_str(), e.ending, e.release, static_cast<double>(e.hist[0].x),
                             static_cast<double>(e.hist[0].y), static_cast<double>(e.hist[0].z)));
    }
}

}  // namespace

void devActionsSet(DevActionOrders orders) {
    DevActionState& s = state();
    // Assigning a fresh state also clears the tick count and the remembered floor, so the new
    // orders count from the start.
    s = DevActionState{};
    s.orders = std::move(orders);
}

void devActionTick() {
    DevActionState& s = state();
    // Without orders the count stands still too.
    if (s.orders.empty()) return;
    advanceTick(s);
    runSpawns(s);
    runActs(s);
    if (s.tick == s.orders.equipTick) runEquip();
    // The period is tested first, which keeps a zero out of the remainder and means that 0 turns
    // the log off.
    if (s.orders.trailLogPeriod >= 1 && s.tick % s.orders.trailLogPeriod == 0) logTrails(s.tick);
}

}  // namespace zimbrel::game
