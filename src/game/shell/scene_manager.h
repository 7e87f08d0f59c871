// The registry of scenes and the switch between them: a switch requested in a
// tick leaves the current scene at the end of that tick and enters the new one
// at the start of the next.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/shell/scene.h"

namespace zimbrel::game {

class SceneManager {
public:
    static constexpr int kMaxScenes = 16;
    static constexpr uint32_t kFlagSwitchRequested = 0x1;
    static constexpr uint32_t kFlagQuit = 0x2;
    // Set with the quit flag when a switch named a scene that is not registered.
    static constexpr uint32_t kFlagUnknownScene = 0x4;

    struct Entry {
        uint64_t id = 0;
        Scene* scene = nullptr;
    };

    static SceneManager& instance();

    // Appends a scene; ignored when the table is full (duplicates are not looked for).
    void add(std::string_view id, Scene* scene);
    // Swaps the scene of the first entry with this id, or appends like add.
    void replace(std::string_view id, Scene* scene);
    // The first scene, entered at the next tick without a leave.
    void start(uint64_t key);
    // Switch at the end of this tick; a later request in the same tick wins.
    void request(uint64_t key);
    // One logic tick: pending switch, the current scene's tick, its leave after a request.
    void tick();

    // Back to the state before start (tests).
    void reset();

    bool isStopped() const { return stopped != 0; }
    // Stopped because a switch named a scene that is not registered: currentId holds it.
    bool stoppedOnUnknownScene() const { return stopped != 0 && (flags & kFlagUnknownScene) != 0; }
    bool switchPending() const { return enterPending != 0 || (flags & kFlagSwitchRequested) != 0; }

    std::array<Entry, kMaxScenes> entries{};
    int32_t count = 0;
    uint64_t currentId = 0;
    uint64_t previousId = 0;
    uint64_t requestedId = 0;
    uint32_t flags = 0;
    Scene* scene = nullptr;
    uint8_t enterPending = 0;
    uint8_t stopped = 0;

private:
    void enterRequested();
};

}  // namespace zimbrel::game
