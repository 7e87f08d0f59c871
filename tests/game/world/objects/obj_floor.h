// A floor for the world-object tests: the item floor (a flat collision floor,
// the item rules, the player) laid on a Dungeon of one 2 x 2 block room at the
// origin (cells 0x1000, room 0) that is built, so the floor's active bit is
// set; combat hits recorded instead of applied; real ticks over the live list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/exi_writer.h"
#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "game/chr/chr.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/dungeon.h"
#include "game/floor/dungeon_harness.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/objects/obj_data.h"
#include "game/objects/obj_spawn.h"
#include "game/shell/four_cc.h"
#include "game/world/items/item_floor_harness.h"
#include "test_support.h"

namespace zimbrel::test {

inline uint32_t tagOf(const char* text) {
    uint32_t code = 0;
    for (int k = 0; k < 4 && text[k] != '\0'; ++k)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(text[k])) << (8 * k);
    return code;
}

// Captures what the log writes to standard error while it lives.
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() { text(); }
    const std::string& text() {
        if (!done_) text_ = testing::internal::GetCapturedStderr(), done_ = true;
        return text_;
    }
    bool contains(const std::string& part) { return text().find(part) != std::string::npos; }
    int count(const std::string& part) {
        int n = 0;
        for (size_t at = text().find(part); at != std::string::npos; at = text_.find(part, at + 1)) ++n;
        return n;
    }

private:
    bool done_ = false;
    std::string text_;
};

struct RecordedHit {
    game::Chr* victim;
    game::Chr* attacker;
    int32_t attackId;
    uint32_t damageBits;
    uint32_t effectBits;
    uint32_t sourceTag;
    float power;
    uint32_t statusBits;
};

inline std::vector<RecordedHit>& recordedHits() {
    static std::vector<RecordedHit> hits;
    return hits;
}

inline int32_t recordHit(float power, game::Chr& victim, game::Chr* attacker, uint32_t& damageBits,
                         uint32_t& statusBits, uint32_t& effectBits, uint32_t sourceTag, int32_t attackId, game::Chr*) {
    recordedHits().push_back({&victim, attacker, attackId, damageBits, effectBits, sourceTag, power, statusBits});
    return 1;
}

// An effects archive in which every number up to 255 plays (the runtime tests'
// quad), so that the effects objects spawn can be read back by number.
inline bool installEveryEffect() {
    ExiDesc desc = exiQuadEffectDesc();
    desc.effects.resize(256, desc.effects[0]);
    return game::effectsWorld().install(writeExi(desc));
}

// The effect numbers of the live effect instances, in ascending order.
inline std::vector<int32_t> liveEffects() {
    std::vector<int32_t> out;
    for (const game::EffectInstance& instance : game::effectsWorld().instances)
        if (instance.inUse != 0 && instance.effect >= 0) out.push_back(instance.effect);
    std::sort(out.begin(), out.end());
    return out;
}

// Checks that every live instance of the effect stands at the place (raised as
// every spawn is) with the scale; the number of such instances.
inline int expectEffectsAt(int32_t number, const alchemy::Vec3& at, const alchemy::Vec3& scale) {
    int n = 0;
    for (const game::EffectInstance& instance : game::effectsWorld().instances) {
        if (instance.inUse == 0 || instance.effect != number) continue;
        ++n;
        alchemy::Vec3 placed;
        alchemy::mat4GetTranslation(placed, instance.placement);
        EXPECT_FLOAT_EQ(placed.x, at.x) << "effect " << number;
        EXPECT_FLOAT_EQ(placed.y, at.y + game::kEffectRaise) << "effect " << number;
        EXPECT_FLOAT_EQ(placed.z, at.z) << "effect " << number;
        EXPECT_FLOAT_EQ(instance.scale[0], scale.x) << "effect " << number;
        EXPECT_FLOAT_EQ(instance.scale[1], scale.y) << "effect " << number;
        EXPECT_FLOAT_EQ(instance.scale[2], scale.z) << "effect " << number;
    }
    return n;
}

// The live instances of the effect placed on the character's frame at the
// place: rows right, up and forward x 100 and the place (not raised).
inline int effectsOnFrameAt(int32_t number, const game::Chr& chr, const alchemy::Vec3& at) {
    const game::OrientFrame& f = chr.frame;
    const float rows[3][3] = {
        {f.right.x, f.right.y, f.right.z}, {f.up.x, f.up.y, f.up.z}, {f.forward.x, f.forward.y, f.forward.z}};
    int n = 0;
    for (const game::EffectInstance& instance : game::effectsWorld().instances) {
        if (instance.inUse == 0 || instance.effect != number) continue;
        bool same = std::fabs(instance.placement[12] - at.x) < 1e-3f &&
                    std::fabs(instance.placement[13] - at.y) < 1e-3f &&
                    std::fabs(instance.placement[14] - at.z) < 1e-3f && instance.placement[15] == 1.0f;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                same = same && std::fabs(instance.placement[r * 4 + c] - rows[r][c] * 100.0f) < 1e-3f;
            same = same && instance.placement[r * 4 + 3] == 0.0f;
        }
        if (same) ++n;
    }
    return n;
}

class ObjFloor : public ItemFloor {
public:
    ObjFloor() : ItemFloor(), harness(105) {
        game::characterList().dataRoot = data.path();  // no model files: objects stand without models
        harness.addRoom(5, 2, 2);
        harness.dungeon.flags |= game::Dungeon::kFlagBuilt | game::Dungeon::kFlagLaidOut;
        game::setCurrentDungeon(&harness.dungeon);
        recordedHits().clear();
        game::attackTable().applyHit = &recordHit;
        player->hitVolume = game::attackTable().addCylinderVolume(30.0f, 150.0f, player);
        place(*player, {1000.0f, 0.0f, 1000.0f});
    }
    ~ObjFloor() { game::setCurrentDungeon(nullptr); }

    // Moves the character and looks its cell up again, as its update does.
    void place(game::Chr& chr, const alchemy::Vec3& at) {
        chr.frame.position = at;
        const float p[3] = {at.x, at.y, at.z};
        chr.cell = harness.dungeon.cellAt(p, chr.cellColumn, chr.cellRow);
    }

    // An object of the code, listed and placed.
    game::Chr* object(const char* code, const alchemy::Vec3& at) {
        game::Chr* chr = game::characterList().spawnNamed(code, true);
        if (chr != nullptr) place(*chr, at);
        return chr;
    }

    // An empty scene at the path under the data root: enough for a model to load.
    void writeModel(const std::string& path) {
        IgbBuilder model;
        igbSceneInfo(model, igbNode(model, "igGroup", "root", {}));
        writeAssetFile(data.path(), path, model.bytes());
    }

    // A character of the kind (an enemy unless said) with a hit volume, listed.
    game::Chr* fighter(const alchemy::Vec3& at, uint32_t kind = game::Chr::Enemy, const char* tag = "E01A") {
        auto owned = std::make_unique<game::Chr>();
        game::Chr* chr = game::characterList().adopt(std::move(owned));
        game::characterList().activate(chr);
        chr->kind = kind;
        chr->tag = tagOf(tag);
        chr->state |= game::Chr::kStateActive;
        chr->flags |= game::Chr::kFlagInWorld;
        chr->status.owner = chr;
        chr->status.hp = chr->status.maxHp = 100;
        chr->hitVolume = game::attackTable().addCylinderVolume(30.0f, 150.0f, chr);
        place(*chr, at);
        return chr;
    }

    // An item of the code dropped at (x, z), ticked until it lies on the floor;
    // its entity (the character that carries it), or null.
    game::Chr* lyingItem(const char* code, float x, float z) {
        game::ItemInstance* item = make(code);
        item->position = {x, 20.0f, z};
        game::itemLaunch(ctx(), item, 0.0f, nullptr);
        ticks(30);
        return game::itemEntityOf(item);
    }

    // The live objects with this tag.
    std::vector<game::Chr*> withTag(const char* code) const {
        std::vector<game::Chr*> out;
        for (game::Chr* chr : game::characterList().live)
            if (!chr->removed() && chr->tag == tagOf(code)) out.push_back(chr);
        return out;
    }

    // Hits of the attacker on the victim since the last clear.
    static int hitsOn(const game::Chr* victim, const game::Chr* attacker = nullptr) {
        int n = 0;
        for (const RecordedHit& h : recordedHits())
            n += h.victim == victim && (attacker == nullptr || h.attacker == attacker) ? 1 : 0;
        return n;
    }

    // One logic tick: the combat table's upkeep of the tick before (volume tops,
    // contacts that ended), then the character pass.
    void tick() {
        game::attackTable().resolve();
        ItemFloor::tick();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }

    // Ticks until the character is removed (or the limit); the ticks taken.
    int ticksUntilRemoved(game::Chr* chr, int limit) {
        for (int i = 1; i <= limit; ++i) {
            tick();
            if (chr->removed()) return i;
        }
        return -1;
    }

    TempDir data;
    DungeonHarness harness;
};

}  // namespace zimbrel::test
