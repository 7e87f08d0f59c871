/*
 * Turns the placement requests of the item rules into task objects in the character list. The
 * hooks spawn an object with a task id, and objTaskTick and objTaskRemove later choose their work
 * by that id. Markers are also entered in a table shared through itemEntityState, which placement
 * and removal both change, so its entries and its count must be kept in step.
 */
#include "game/objects/obj_item_tasks.h"

#include <memory>

#include "alchemy/vec3.h"
#include "audio/sound_manager.h"
#include "game/chr/chr.h"
#include "game/effects/effects_world.h"
#include "game/items/item_entity.h"
#include "game/items/item_trap.h"
#include "game/items/items.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_spawn.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr uint32_t kTaskItemTrap = 0x1E7630;
constexpr uint32_t kTaskGroundMarker = 0x1E4400;
constexpr int kMarkerEffectWord = 9;
constexpr int32_t kMarkerEffect = 145;
constexpr int32_t kMarkerSound = 116;

// An object id of 0 marks a free entry.
bool markerUsed(const MarkerTable::Entry& e) { return e.object.id() != 0; }

// Lowers the count without a check, so it must be called for used entries alone.
void markerClear(MarkerTable& table, MarkerTable::Entry& e) {
    e = MarkerTable::Entry{};
    --table.count;
}

// Drops the markers whose objects are gone.
void markerPurge(MarkerTable& table) {
    // The table does not keep an object's data alive; expired data means that the marker is gone.
    for (MarkerTable::Entry& e : table.entries)
        if (markerUsed(e) && e.data.expired()) markerClear(table, e);
}

bool placeTrapObject(std::shared_ptr<TrapObject> trap) {
    if (!trap) return false;
    // Copied first, because the trap is moved into the object before the position is needed.
    const Vec3 p = trap->position;
    std::unique_ptr<Chr> object = objSpawnTask(kTaskItemTrap);
    object->object->trap = std::move(trap);
    objAddPlaced(std::move(object), p);
    return true;
}

bool placeGroundMarker(const Vec3& p) {
    MarkerTable& table = itemEntityState().markers;
    markerPurge(table);
    std::unique_ptr<Chr> object = objSpawnTask(kTaskGroundMarker);
    // This second owner keeps the data reachable after the object has been moved into the list.
    std::shared_ptr<ObjData> data = object->object;
    data->iwork[kMarkerEffectWord] = placeMarkerEffect(kMarkerEffect, p);
    soundManager().playSe3D(1.0f, kMarkerSound, &p.x);
    Chr* marker = objAddPlaced(std::move(object), p);
    // The entry is taken once the list has given the marker its id.
    for (MarkerTable::Entry& e : table.entries) {
        if (markerUsed(e)) continue;
        e.object = ChrHandle(marker);
        e.data = data;
        ++table.count;
        break;
    }
    // The new marker is counted too and may itself be the one that goes. Without a player,
    // distances are measured from the origin.
    if (table.count <= MarkerTable::kKept) return true;
    const Chr* player = characterList().player;
    const Vec3 from = player != nullptr ? player->frame.position : Vec3{};
    MarkerTable::Entry* farthest = nullptr;
    float best = 0.0f;
    for (MarkerTable::Entry& e : table.entries) {
        const Chr* chr = e.object.get();
        if (chr == nullptr) continue;
        const Vec3 d = chr->frame.position - from;
        const float dist = alchemy::vec3Dot(d, d);
        if (farthest == nullptr || dist > best) {
            best = dist;
            farthest = &e;
        }
    }
    if (farthest != nullptr) {
        // The pointer must be fetched before markerClear empties the handle. Since the entry is
        // cleared here, objTaskRemove finds none for this marker and the count drops once.
        Chr* chr = farthest->object.get();
        markerClear(table, *farthest);
        objMarkRemoved(*chr);
    }
    return true;
}

class TaskHooks final : public ItemTaskHooks {
public:
    bool placeTrap(std::shared_ptr<TrapObject> trap) override { return placeTrapObject(std::move(trap)); }
    bool placeMarker(const Vec3& point) override { return placeGroundMarker(point); }
};

}  // namespace

ItemTaskHooks& objItemTaskHooks() {
    static TaskHooks hooks;  // stateless
    return hooks;
}

// True means the tick has been dealt with here; a marker needs no work of its own.
bool objTaskTick(Chr& chr) {
    if (!chr.object || chr.object->objClass != ObjData::kClassTask) return false;
    switch (chr.object->taskId) {
        case kTaskItemTrap:
            if (chr.object->trap) TrapObject::apply(*chr.object->trap, itemsContext());
            objMarkRemoved(chr);
            return true;
        case kTaskGroundMarker: return true;
        default: return false;
    }
}

bool objTaskRemove(Chr& chr) {
    if (!chr.object || chr.object->objClass != ObjData::kClassTask) return false;
    switch (chr.object->taskId) {
        case kTaskItemTrap: return true;
        case kTaskGroundMarker: {
            MarkerTable& table = itemEntityState().markers;
            for (MarkerTable::Entry& e : table.entries)
                if (markerUsed(e) && e.object.id() == chr.id) markerClear(table, e);
            const int32_t effect = chr.object->iwork[kMarkerEffectWord];
            // The marker's effect is separate from the object, so it has to be ended here; -1
            // means there is none.
            if (effect != -1) effectsWorld().setLoop(effect, 0, -1, 0);
            return true;
        }
        default: return false;
    }
}

}  // namespace zimbrel::game
