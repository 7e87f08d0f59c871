// Helpers of the tools' tests: the log lines a block of code writes, seeds
// that make the game's next draw a chosen value, and drop tables in a PRMCHAR
// record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/prm.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon.h"
#include "game/floor/dungeon_harness.h"
#include "game/floor/game_camera.h"
#include "game/shell/four_cc.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "tools/dev_tools_state.h"

namespace zimbrel::test {

// Collects what logLine writes to standard error while it lives.
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() {
        if (!taken_) testing::internal::GetCapturedStderr();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines that begin with one of the tools' words (other areas log too: missing models, ...).
    std::vector<std::string> lines() {
        taken_ = true;
        std::vector<std::string> out;
        std::istringstream in(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(in, line);) {
            for (const char* word : {"boss", "trace", "talk"}) {
                if (line.rfind(word, 0) == 0) {
                    out.push_back(line);
                    break;
                }
            }
        }
        return out;
    }

private:
    bool taken_ = false;
};

// The state before x' = x * 1664525 + 1013904223, so that the next draw gives `next`.
inline uint32_t seedBefore(uint32_t next) {
    uint32_t inverse = 1664525u;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
    return (next - 1013904223u) * inverse;
}

inline uint32_t lcgNext(uint32_t x) { return x * 1664525u + 1013904223u; }
inline uint32_t roll101(uint32_t drawn) { return static_cast<uint32_t>((uint64_t{drawn} * 101) >> 32); }

// Entry k (0..2) of the record's drop table.
inline void setDrop(data::PrmCharRecord& record, int k, std::string_view code, int32_t weight) {
    uint32_t c = 0;
    for (size_t i = 0; i < 4 && i < code.size(); ++i) c |= uint32_t{static_cast<uint8_t>(code[i])} << (8 * i);
    const auto w = static_cast<uint32_t>(weight);
    record.params3[size_t(k)] = {static_cast<int16_t>(c & 0xFFFF), static_cast<int16_t>(c >> 16),
                                 static_cast<int16_t>(w & 0xFFFF), static_cast<int16_t>(w >> 16)};
}

// A floor in play for the per-tick tools: the game scene active on floor 105,
// a Dungeon, the game camera and the player.
class ToolsFloor : public ::testing::Test {
protected:
    ToolsFloor() {
        game::gameSessionReset();
        tools::devToolsReset();
        game::GameRuntime& rt = game::gameRuntime();
        rt.sceneActive = 1;
        rt.currentFloor = 105;
        rt.floorGeneration = 1;
        rt.camera = std::make_unique<game::GameCamera>(&rt.cameraTarget, &rt.projection, game::CameraHooks{});
        game::setCurrentDungeon(&harness.dungeon);
        player = add("C00A", game::Chr::Player);
        game::characterList().player = player;
    }
    ~ToolsFloor() override {
        game::setCurrentDungeon(nullptr);
        game::gameSessionReset();
        tools::devToolsReset();
    }
    ToolsFloor(const ToolsFloor&) = delete;
    ToolsFloor& operator=(const ToolsFloor&) = delete;

    // The floor loaded again as the game scene does it: one more floor load, its
    // Dungeon made where the last one lay (the harness's own again).
    void reloadFloor() {
        game::gameRuntime().floorGeneration += 1;
        game::setCurrentDungeon(&harness.dungeon);
    }

    // A live character of the tag and kind.
    static game::Chr* add(const char (&tag)[5], uint32_t kind) {
        game::Chr* c = game::characterList().adopt(std::make_unique<game::Chr>());
        game::characterList().activate(c);
        c->tag = game::fourCc(tag);
        c->kind = kind;
        c->status.owner = c;
        return c;
    }

    DungeonHarness harness;
    game::Chr* player = nullptr;
};

}  // namespace zimbrel::test
