// A clean game with a player and characters built by hand (no files), for the
// damage and status rules.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "data/prm.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/combat/prm_char_fields.h"
#include "game/shell/four_cc.h"
#include "game/shell/game_random.h"

namespace zimbrel::test {

struct CombatChrDesc {
    std::string tag = "E01A";
    uint32_t kind = game::Chr::Enemy;
    int32_t hp = 100;
    int32_t vt = 50;
    int32_t attack = 10;
    int32_t defence = 5;
    int32_t critical = 0;
    alchemy::Vec3 position{};
};

// The game's generator: x' = x * 1664525 + 1013904223. The state whose next draw
// is `next`, through the multiplier's inverse modulo 2^32.
inline uint32_t stateBefore(uint32_t next) {
    uint32_t inverse = 1664525u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
    return (next - 1013904223u) * inverse;
}

// The ids of the sound effects played, positional or not.
class SoundLog : public game::SoundManager {
public:
    uint32_t playSe(float, int32_t id) override {
        ids.push_back(id);
        return 0;
    }
    uint32_t playSe3D(float, int32_t id, const float*) override {
        ids.push_back(id);
        return 0;
    }
    std::vector<int32_t> ids;
};

class CombatWorld {
public:
    CombatWorld() {
        game::gameSessionReset();
        table_.records.reserve(16);  // characters keep pointers to their records
    }
    ~CombatWorld() { game::gameSessionReset(); }

    game::Chr& add(const CombatChrDesc& desc) {
        auto owned = std::make_unique<game::Chr>();
        game::Chr* chr = game::characterList().adopt(std::move(owned));
        game::characterList().activate(chr);
        chr->tag = tagOf(desc.tag);
        chr->kind = desc.kind;
        chr->frame.position = desc.position;
        game::StatusBlock& s = chr->status;
        s.owner = chr;
        s.maxHp = s.hp = desc.hp;
        s.maxVt = s.vt = desc.vt;
        s.attackBase = s.attack = desc.attack;
        s.defenceBase = s.defence = desc.defence;
        s.critical = desc.critical;
        s.statusResist.fill(0);
        if (desc.kind == game::Chr::Player) game::characterList().player = chr;
        return *chr;
    }

    // A PRMCHAR record for the tag in the character list's table, bound to the
    // character when one is given.
    data::PrmCharRecord& record(const std::string& tag) {
        data::PrmCharRecord r;
        r.id = tag;
        table_.records.push_back(r);
        table_.firstEnemy = 0;
        game::characterList().prmChar = &table_;
        return table_.records.back();
    }
    static void setFloat(data::PrmCharRecord& r, int32_t offset, float value) {
        r.params4[static_cast<size_t>((offset - 144) / 4)] = std::bit_cast<int32_t>(value);
    }

    static uint32_t tagOf(const std::string& tag) {
        uint32_t code = 0;
        for (size_t k = 0; k < 4 && k < tag.size(); ++k)
            code |= static_cast<uint32_t>(static_cast<uint8_t>(tag[k])) << (8 * k);
        return code;
    }

    void seed(uint32_t state) { game::gameRandomState() = state; }

private:
    data::PrmCharTable table_;
};

}  // namespace zimbrel::test
