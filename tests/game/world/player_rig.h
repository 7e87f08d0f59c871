// The player on a one-room floor built by the map writers, driven over real
// game ticks with a scripted pad: the player's actions are ACT actions that
// run until another replaces them, so a test reads what player control chose
// from the action name. Enemies and non-player characters are placed by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/chr_files.h"
#include "game/chr/chr.h"
#include "game/combat/move_hooks.h"
#include "game/player/player_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/world/game_world_rig.h"
#include "platform/pad_state.h"

namespace zimbrel::test {

// Actions that never end by themselves; AT05 opens the pad window its charge holds on.
inline ActFileDesc playerActions() {
    ActFileDesc act;
    act.actions.clear();
    for (const char* code : {"AT01", "AT06", "AT12", "AT13", "AT18", "MV01", "MV02", "MV03", "MV04", "MV05", "WT01",
                             "WT02", "WT03", "DM01", "TH00"}) {
        for (const char* suffix : {"_S1", "_H1", "_G1"}) {
            ActActionDesc a;
            a.name = std::string(code) + suffix;
            a.commands.clear();
            act.actions.push_back(a);
        }
    }
    for (const char* suffix : {"_S1", "_H1"}) {
        ActActionDesc charge;
        charge.name = std::string("AT05") + suffix;
        ActCmndDesc pad;
        pad.name = "Pad";
        pad.operands = ActOperandBytes().i(2);
        charge.commands = {pad};
        act.actions.push_back(charge);
    }
    return act;
}

class PlayerRig : public GameWorldRig {
public:
    static constexpr uint32_t kNormal = 0x40;  // Cross: button map entry 1
    static constexpr uint32_t kStrong = 0x80;  // Square: entry 2
    static constexpr uint32_t kItem = 0x02;    // R2: entry 5
    static constexpr uint32_t kLockOn = 0x01;  // L2: entry 7

    PlayerRig() {
        writeParams({{"C00A", 100}, {"E01A", 100}, {"C19A", 100}});
        writeFloor(oneRoomFloor(105, {rdtSpawn("PLAY", 800, 0, 800)}));
        ChrModelDesc model;
        model.clips = {{"M001", 30}, {"M079", 30}};
        writeChrFiles(dir.path(), "C00A", playerActions(), model);
        game::FrameState::instance().padSource = [this] { return pad; };
        enterNewGame(105);
        player = game::characterList().player;
        for (int i = 0; i < 20 && player != nullptr && player->reaction.state != 0; ++i) tick();
        control = &game::gameRuntime().playerControl;
    }

    // One tick with these buttons held (a stick deflection of -1..1 per axis, y down).
    void tickWith(uint32_t buttons, float stickX = 0.0f, float stickY = 0.0f) {
        pad.buttons = static_cast<int32_t>(buttons);
        pad.leftX = static_cast<int32_t>(std::lround(128.0f + stickX * 127.0f));
        pad.leftY = static_cast<int32_t>(std::lround(128.0f + stickY * 127.0f));
        // The frame state reads the pad at the end of a tick for the next: this tick sees this record.
        padState().update(pad);
        tick();
    }
    void idle(int n) {
        for (int i = 0; i < n; ++i) tickWith(0);
    }
    std::string action() const {
        const char* name = player->runner.currentName();
        return name != nullptr ? name : "";
    }
    // A character of the tag standing at a surface distance from the player along +x.
    game::Chr* placeAt(const char* tag, float surfaceDistance, float dy = 0.0f) {
        game::Chr* c = game::characterList().spawnNamed(tag, true);
        EXPECT_NE(c, nullptr) << tag;
        if (c == nullptr) return nullptr;
        c->reaction = game::ChrReaction{};
        c->status.hp = 100;
        const alchemy::Vec3 p = player->frame.position;
        c->frame.position = {p.x + surfaceDistance + player->body.radius + c->body.radius, p.y + dy, p.z};
        return c;
    }

    PadRecord pad;
    game::Chr* player = nullptr;
    game::PlayerControl* control = nullptr;
};

}  // namespace zimbrel::test
