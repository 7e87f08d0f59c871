// The title menu: the logo fades in over a tiled background, the start prompt
// blinks and the title music plays; Start or Cross goes on to the name entry
// or the file select (by the save file found at entry), and a long wait goes
// back to the attract movie. Phase changes wait for the prompt's blink to wrap.
#pragma once

#include <array>
#include <cstdint>

#include "game/shell/scene.h"

namespace zimbrel::game {

struct SpriteNode;

class TitleScene : public Scene {
public:
    static constexpr int kSpriteCount = 15;
    static constexpr int32_t kIdleTicks = 1260;
    static constexpr int32_t kMenuTick = 60;

    enum Phase : uint8_t { kLogo = 0, kMenu = 1, kConfirmed = 2 };
    enum CheckState : int32_t { kCheckToRequest = 1, kCheckRequested = 3, kCheckLeft = 4 };
    enum SaveState : int32_t { kSaveUnknown = 0, kNoSave = 1, kSavePresent = 2, kSaveOther = 3, kSaveDamaged = 4 };

    void init() override;
    void leave() override;
    void tick() override;

    int32_t count = 0;
    int32_t idleCount = 0;
    std::array<SpriteNode*, kSpriteCount> sprites{};
    int32_t waveStep = 0;
    uint8_t shownPhase = kLogo;
    uint8_t targetPhase = kLogo;
    int32_t checkState = kCheckToRequest;
    int32_t lastCheck = 0;
    int32_t saveState = kSaveUnknown;
    uint64_t nextScene = kNoScene;
    int32_t wave = -360;
    int32_t alphaLogo = 0;
    int32_t alphaMenu = 0;
    int32_t alphaBack = 0;

    static constexpr uint64_t kNoScene = ~uint64_t{0};

private:
    void createSprites();
    void logic();
    void confirmPhase();
    void readSaveState();
    void fades();
};

}  // namespace zimbrel::game
