// What the autoplay tests share: a clean game and bot, the bot's presses
// recorded per tick, synthetic navigation grids, a player with a game camera.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_runtime.h"
#include "game/floor/game_camera.h"
#include "game/shell/frame_state.h"
#include "tools/autoplay.h"
#include "tools/autoplay_nav.h"
#include "tools/tool_pad.h"

namespace zimbrel::tools::test {

// One forced input as the PC input layer keeps it: the last mask and stick of a tick win.
struct PadLog {
    std::vector<uint32_t> buttons;  // every press in call order
    uint32_t lastButtons = 0;
    int32_t stickX = -1, stickY = -1;
    void clearTick() {
        lastButtons = 0;
        stickX = stickY = -1;
    }
};

inline PadLog& padLog() {
    static PadLog log;
    return log;
}

// A clean game and bot whose presses land in padLog().
class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::gameSessionReset();
        autoplayReset();
        padLog() = PadLog{};
        toolPadHooks().forceButtons = [](uint32_t mask, int32_t) {
            padLog().buttons.push_back(mask);
            padLog().lastButtons = mask;
        };
        toolPadHooks().forceStick = [](int32_t x, int32_t y, int32_t) {
            padLog().stickX = x;
            padLog().stickY = y;
        };
    }
    void TearDown() override {
        toolPadHooks() = ToolPadHooks{};
        game::setChrGameRuntime(nullptr);
        autoplayReset();
        game::gameSessionReset();
    }

    static void setTick(uint64_t tick) { game::FrameState::instance().tickCounter = tick; }

    // A player at (x, z) and a game camera whose right axis is +x and back axis +z.
    game::Chr& addPlayer(float x, float z) {
        game::Chr* player = game::characterList().adopt(std::make_unique<game::Chr>());
        game::characterList().activate(player);
        player->kind = game::Chr::Player;
        player->frame.position = {x, 0.0f, z};
        player->status.hp = player->status.maxHp = 100;
        game::characterList().player = player;
        camera_ = std::make_unique<game::GameCamera>(&target_, &projection_, game::CameraHooks{});
        camera_->axisX = {1.0f, 0.0f, 0.0f};
        camera_->axisZ = {0.0f, 0.0f, 1.0f};
        view_.camera = camera_.get();
        game::setChrGameRuntime(&view_);
        return *player;
    }

    game::Chr& addChr(uint32_t kind, const char (&tag)[5], float x, float z) {
        game::Chr* c = game::characterList().adopt(std::make_unique<game::Chr>());
        game::characterList().activate(c);
        c->kind = kind;
        c->tag = static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) |
                 static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 8 |
                 static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(tag[3])) << 24;
        c->frame.position = {x, 0.0f, z};
        c->status.hp = c->status.maxHp = 50;
        return *c;
    }

private:
    game::CameraTarget target_;
    game::CameraProjection projection_;
    std::unique_ptr<game::GameCamera> camera_;
    game::ChrGameRuntime view_;
};

// A synthetic grid: one text row per grid row; '#' not walkable, '.' class 0,
// '^' class 1; rooms (when given) a digit per cell, '-' for none. The grid
// stands for the current floor of a clean session (no floor loaded, floor -1).
inline void setGrid(const std::vector<std::string>& rows, const std::vector<std::string>& rooms = {}) {
    NavGrid& g = navGrid();
    g.floorGeneration = 0;
    g.floor = -1;
    g.height = static_cast<int32_t>(rows.size());
    g.width = static_cast<int32_t>(rows[0].size());
    g.originX = g.originZ = 0.0f;
    navInvalidatePaths();
    g.walkClass.assign(static_cast<size_t>(g.width * g.height), kNavNone);
    g.room.assign(static_cast<size_t>(g.width * g.height), kNavNone);
    for (int32_t r = 0; r < g.height; ++r) {
        for (int32_t c = 0; c < g.width; ++c) {
            const size_t i = static_cast<size_t>(r * g.width + c);
            const char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
            g.walkClass[i] = ch == '.' ? 0 : ch == '^' ? 1 : kNavNone;
            if (!rooms.empty()) {
                const char room = rooms[static_cast<size_t>(r)][static_cast<size_t>(c)];
                if (room != '-') g.room[i] = static_cast<uint8_t>(room - '0');
            }
        }
    }
}

// The centre of a grid cell in world units.
inline float centre(int32_t cell) { return cell * kNavCell + kNavCell / 2; }

}  // namespace zimbrel::tools::test
