/*
 * Gives each model the lights it is drawn with. chrUpdateRoomLights picks the nearest room light
 * for the live characters and stores its colour and direction in the model. At draw time
 * bindLights collects the enabled scene light sets and that stored light into one shared list and
 * points the renderer at it. The list is rebuilt for every lit model, so its content holds only
 * until the next one is bound.
 */
#include "game/render/model_lights.h"

#include <algorithm>
#include <cmath>

#include "alchemy/scene_render.h"
#include "game/chr/chr.h"
#include "game/events/scene_lights.h"
#include "game/floor/dungeon.h"
#include "game/render/model_shadow.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

using alchemy::LightRecord;
using alchemy::Vec3;

namespace {

// 1600 units lie between the origins of neighbouring rooms, so a room in column 2 starts at x
// 3200.
constexpr float kRoomBlockUnits = 8.0f * 200.0f;
constexpr uint32_t kCellTypeMask = 0xF000;
constexpr uint32_t kFloorCell = 0x1000;
constexpr uint32_t kRoomIndexMask = 0xF;
constexpr float kNoLightYet = 99999.0f;
// On floors of map 6 (the floor kind) the rooms light differently until this flag is set.
constexpr uint8_t kSpecialFloorType = 6;
constexpr uint32_t kSpecialFloorFlag = 73;
constexpr int32_t kTowardCharacter = 6;

ModelLightFollow& lightFollow() { return modelLightFollow(); }

// Kind 7 has no direction at all. Kind 6 is handled by the caller, because it depends on where the
// character stands.
Vec3 fixedDirection(int32_t kind) {
    switch (kind) {
        case 1: return Vec3{0.0f, 1.0f, 0.0f};
        case 2: return Vec3{0.0f, 0.0f, 1.0f};
        case 3: return Vec3{-1.0f, 0.0f, 0.0f};
        case 4: return Vec3{1.0f, 0.0f, 0.0f};
        case 5: return Vec3{0.0f, 0.0f, -1.0f};
        case 7: return Vec3{0.0f, 0.0f, 0.0f};
        default: return Vec3{0.0f, -1.0f, 0.0f};  // kind 0, and 8 and above
    }
}

// How many of a room's lights count.
int32_t usableLightCount(const Dungeon& dungeon, const DungeonRoom& room) {
    const int32_t count = room.lightCount;
    if (dungeon.fdt.mapNumber != kSpecialFloorType || GameFlags::instance().test(kSpecialFloorFlag)) return count;
    // The scan starts at index 0, so a count of 1 leaves only the room's first light.
    switch (room.id) {
        case 6: case 16: case 17: case 18: return 0;
        case 0: case 14: return 1;
        default: return count;
    }
}

// The early returns leave the model's room light as it was on the tick before; only a character on
// a floor cell of a known room gets a new result.
void updateRoomLight(const Dungeon& dungeon, Chr& chr) {
    if (chr.removed() || chr.kind > Chr::Enemy || chr.cell == nullptr) return;
    // The top four bits of the cell give its type and the lowest four the room: 0x1003 is a floor
    // cell of room 3.
    const uint32_t roomId = *chr.cell;
    if ((roomId & kCellTypeMask) != kFloorCell) return;
    const uint32_t index = roomId & kRoomIndexMask;
    if (static_cast<int32_t>(index) >= dungeon.roomCount || !chr.model.roomLight) return;

    ChrModel& model = chr.model;
    const DungeonRoom& room = dungeon.rooms[index];
    const Vec3 origin{static_cast<float>(room.column) * kRoomBlockUnits, 0.0f,
                      static_cast<float>(room.row) * kRoomBlockUnits};
    const Vec3& p = chr.frame.position;
    // Light positions are relative to the room's origin. The result points from the character to
    // the light.
    auto offsetTo = [&](const DungeonRoomLight& light) {
        return Vec3{light.position[0] + origin.x - p.x, light.position[1] + origin.y - p.y,
                    light.position[2] + origin.z - p.z};
    };

    const int32_t count = usableLightCount(dungeon, room);
    const DungeonRoomLight* nearest = nullptr;
    float best = kNoLightYet;
    // The count is held between 0 and the size of the light array, so neither a negative nor a too
    // large one leads outside it.
    const size_t scanned = std::min<size_t>(static_cast<size_t>(count < 0 ? 0 : count), room.lights.size());
    for (size_t i = 0; i < scanned; ++i) {
        const DungeonRoomLight& light = room.lights[i];
        // Measured to the edge of the light's reach, not to its centre. A light 600 away with
        // radius 550 scores 50 and beats one 500 away with radius 400, which scores 100.
        const float d = alchemy::vec3Length(offsetTo(light)) - light.radius;
        if (d < best) {
            best = d;
            nearest = &light;
        }
    }
    if (nearest == nullptr) {
        model.roomLightPresent = false;
        return;
    }
    const float distance = alchemy::vec3Length(offsetTo(*nearest));
    if (distance > nearest->radius) {
        model.roomLightPresent = false;
        return;
    }
    // Full strength inside three quarters of the radius, then linear to 0 at the radius.
    const float q = nearest->radius / 4.0f;
    const float inside = nearest->radius - distance;
    // With radius 400, q is 100: at distance 350 the strength is 50 / 100 = 0.5, and at 300 or
    // nearer it is 1. A radius of 0 takes the second branch, so nothing is divided by zero.
    const float v = q > inside ? inside / q : 1.0f;
    model.roomLightPresent = true;
    model.roomLightColor = {v * nearest->color[0], v * nearest->color[1], v * nearest->color[2], 1.0f};
    if (nearest->kind == kTowardCharacter) {
        // Negated, so the light shines from its position towards the character. At distance 0 the
        // vector stays zero instead of being divided by its length.
        const Vec3 d = -offsetTo(*nearest);
        const float l = alchemy::vec3Length(d);
        model.roomLightDirection = l > 0.0f ? Vec3{d.x / l, d.y / l, d.z / l} : d;
    } else {
        model.roomLightDirection = fixedDirection(nearest->kind);
    }
}

Vec3 vec3(const std::array<float, 3>& a) { return Vec3{a[0], a[1], a[2]}; }

}  // namespace

void chrUpdateRoomLights() {
    const Dungeon* dungeon = currentDungeon();
    if (dungeon == nullptr || (dungeon->flags & Dungeon::kFlagBuilt) == 0) return;
    for (Chr* chr : characterList().live) {
        if (chr != nullptr) updateRoomLight(*dungeon, *chr);
    }
}

void sceneLightFollow(const Vec3* direction) {
    ModelLightFollow& follow = lightFollow();
    // After a stop the old direction remains stored but is not read, since bindLights looks at
    // active first.
    follow.active = direction != nullptr;
    if (direction != nullptr) follow.direction = *direction;
}

alchemy::LightList& modelLightList() {
    static alchemy::LightList list;
    return list;
}

void ChrModel::bindLights(alchemy::SceneRenderer& renderer) {
    // Noted before the lit test, so that unlit models also count as the current caster in a shadow
    // pass.
    shadowNoteBoundModel(*this);
    if (!lit) {
        renderer.lights = nullptr;
        return;
    }
    alchemy::LightList& list = modelLightList();
    list.records.clear();
    const SceneLights& sets = sceneLights();
    const ModelLightFollow& follow = lightFollow();
    for (int i = 0; i < SceneLights::kSetCount; ++i) {
        const SceneLightSet& set = sets.sets[static_cast<size_t>(i)];
        if (set.enabled == 0) continue;
        LightRecord r;
        // Set 0 is a directional light, and the sets after it are point lights.
        r.point = i != 0 ? 1 : 0;
        r.ambient = set.ambient;
        r.diffuse = set.diffuse;
        r.thirdColor = set.thirdColor;
        r.direction = follow.active && i == sets.current ? follow.direction : vec3(set.direction);
        r.position = vec3(set.position);
        r.attenuation = vec3(set.attenuation);
        // A point light whose three factors are all zero gets a constant 1 instead, the same
        // values the room light uses. Set 0 keeps its zeros.
        if (i > 0 && r.attenuation.x == 0.0f && r.attenuation.y == 0.0f && r.attenuation.z == 0.0f) {
            r.attenuation = Vec3{1.0f, 0.0f, 0.0f};
        }
        list.records.push_back(r);
    }
    if (roomLight && roomLightPresent) {
        LightRecord r;
        // The room light joins as a directional light with black ambient and third colour. Its
        // fading is already in roomLightColor, so the attenuation stays constant.
        r.point = 0;
        r.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        r.diffuse = roomLightColor;
        r.thirdColor = {0.0f, 0.0f, 0.0f, 1.0f};
        r.direction = roomLightDirection;
        r.position = Vec3{};
        r.attenuation = Vec3{1.0f, 0.0f, 0.0f};
        list.records.push_back(r);
    }
    renderer.lights = &list;
}

}  // namespace zimbrel::game
