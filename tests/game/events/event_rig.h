// A small game for the event tests: a clean session on the game scene, a player
// whose model counts as loaded, scripts written into the assets folder, and
// ticks of the common tick's event step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base_folders.h"
#include "fixtures/evt_writer.h"
#include "game/app/session_control.h"
#include "game/events/event_mode.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "test_support.h"

namespace zimbrel::game::test_events {

class EventRig {
public:
    EventRig() {
        gameSessionReset();
        SceneManager::instance().currentId = sceneIdPack("Game....");
        player = spawn("C00A", Chr::Player);
        characterList().player = player;
        player->status.hp = 100;
    }
    ~EventRig() {
        std::error_code ec;
        for (const std::filesystem::path& p : written) std::filesystem::remove(p, ec);
        gameSessionReset();
    }
    EventRig(const EventRig&) = delete;
    EventRig& operator=(const EventRig&) = delete;

    // A character of the tag with its model loaded (its tag's class decides little here).
    Chr* spawn(const char* tag, uint32_t kind) {
        Chr* chr = characterList().spawnNamed(tag, true);
        if (!chr) return nullptr;
        chr->kind = kind;
        chr->state |= Chr::kStateActive;
        chr->model.flags |= ChrModel::kFlagAnimated;
        return chr;
    }

    void write(int32_t event, const test::EvtDesc& desc, const char* folder = "DATA/EVENT_EN/") {
        char name[32];
        std::snprintf(name, sizeof name, "E%02d.EVT", event);
        const std::filesystem::path p = assetsDir() / folder / name;
        std::filesystem::create_directories(p.parent_path());
        const test::Bytes bytes = test::writeEvt(desc);
        test::writeFile(p, std::string(bytes.begin(), bytes.end()));
        written.push_back(p);
    }

    void ticks(int n, bool paused = false) {
        for (int i = 0; i < n; ++i) eventFrame(paused);
    }

    EventState& state() { return eventState(); }

    Chr* player = nullptr;
    std::vector<std::filesystem::path> written;
};

// A script of cue blocks at frames, ended by the end cue at `endFrame`.
inline test::EvtDesc cueScript(std::vector<std::pair<int32_t, std::vector<test::EvtCueDesc>>> blocks) {
    test::EvtDesc desc;
    desc.entryWord = 400;
    desc.ops.clear();
    for (auto& [frame, cues] : blocks) {
        desc.ops.push_back(test::evtFrame(frame));
        desc.ops.push_back(test::evtBlock(cues));
    }
    desc.ops.push_back(test::evtEnd());
    return desc;
}

inline test::EvtCueDesc cue(int32_t op, std::vector<int32_t> operands = {}) { return {op, std::move(operands)}; }

inline int32_t tagOf(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
}

}  // namespace zimbrel::game::test_events
