// A small floor for the world-item tests and benchmarks: one synthetic room
// (a flat collision floor at height 0, 4000 units square), the player standing
// on it, the item rules and the item entities installed, and real ticks (the
// purge, every live character's tick, the entity reconciliation).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "fixtures/collision_meshes.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/collision.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/items/items.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_random.h"
#include "game/world/chr_tick.h"

namespace zimbrel::test {

// Records the sounds the rules play.
class SoundLog : public game::SoundManager {
public:
    uint32_t playSe(float volume, int32_t id) override {
        ids.push_back(id);
        lastVolume[id] = volume;
        return playHandle;
    }
    uint32_t playSe3D(float volume, int32_t id, const float*) override {
        ids.push_back(id);
        lastVolume[id] = volume;
        return playHandle;
    }
    int count(int32_t id) const {
        int n = 0;
        for (int32_t i : ids) n += i == id ? 1 : 0;
        return n;
    }
    void stopSe(uint32_t handle, int32_t fade) override { stops.emplace_back(handle, fade); }
    std::vector<int32_t> ids;
    std::map<int32_t, float> lastVolume;              // the volume each sound id was last played at
    std::vector<std::pair<uint32_t, int32_t>> stops;  // (handle, fade) of every stop
    uint32_t playHandle = 0;                          // what every play answers (0: none)
};

class ItemFloor {
public:
    static constexpr float kHalf = 2000.0f;

    ItemFloor() {
        game::gameSessionReset();
        game::soundSetManager(&sound);
        auto mesh = std::make_shared<game::CollisionMesh>();
        game::collisionBuildSet(*mesh, clsFromTriangles(floorSquare(-kHalf, -kHalf, kHalf, kHalf, 0.0f)));
        auto set = std::make_shared<game::CollisionSet>();
        set->instances.push_back({mesh, {}});
        game::collisionSetActive(set);
        game::itemRulesInit();
        game::gameRandomState() = 12345;
        auto owned = std::make_unique<game::Chr>();
        player = game::characterList().adopt(std::move(owned));
        game::characterList().activate(player);
        game::characterList().player = player;
        player->tag = game::fourCc("C00A");
        player->kind = game::Chr::Player;
        player->state |= game::Chr::kStateActive;
        player->flags |= game::Chr::kFlagInWorld;
        player->status.owner = player;
        player->status.maxHp = player->status.hp = 100;
        player->collider.owner = player;
        player->collider.radius = 30.0f;
        player->collider.heightOffset = 150.0f;
        player->frame.position = {0.0f, 0.0f, -1000.0f};
    }
    ~ItemFloor() {
        game::gameSessionReset();
        game::soundSetManager(nullptr);
    }
    ItemFloor(const ItemFloor&) = delete;
    ItemFloor& operator=(const ItemFloor&) = delete;

    game::ItemContext& ctx() { return game::itemsContext(); }
    game::GameAdapter& adapter() { return game::itemsGame(); }
    game::CharacterAccess* playerAccess() { return game::chrAccessFor(player); }

    // A new item of the code, not yet in the world.
    game::ItemInstance* make(const std::string& code) {
        uint32_t value = 0;
        for (size_t k = 0; k < 4 && k < code.size(); ++k)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(code[k])) << (8 * k);
        return adapter().createItem(value, false);
    }

    // One logic tick.
    void tick() {
        game::CharacterList& list = game::characterList();
        list.purge();
        for (size_t i = 0; i < list.live.size(); ++i) {
            game::Chr* c = list.live[i];
            if (c->removed()) continue;
            c->previousPosition = c->frame.position;
            if (c == player) continue;  // the player stands still unless a test moves it
            game::chrTick(c);
        }
        adapter().syncItemEntities();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }

    SoundLog sound;
    game::Chr* player = nullptr;
};

}  // namespace zimbrel::test
