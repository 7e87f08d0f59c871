// The hook table through which run progress reaches the game: 13 plain function
// pointers, empty until filled by the higher layers; callers test a slot first.
#pragma once

namespace zimbrel::game {

struct RankingEntry;

struct ProgressHooks {
    bool (*hasPlayer)() = nullptr;
    int (*playerStat)(int offset) = nullptr;
    void (*resetPlayerStatus)() = nullptr;
    void (*applyRunBonuses)() = nullptr;
    void (*playPlayerMotion)(const char* name) = nullptr;
    void (*revivePlayer)() = nullptr;
    const char* (*playerName)() = nullptr;
    void (*requestScene)(const char* id) = nullptr;
    void (*triggerEvent)(int n) = nullptr;
    void (*postRunScript)(const char* tag) = nullptr;
    RankingEntry* (*rankingBlock)() = nullptr;
    void (*itemWorldRunEnd)() = nullptr;
    // Called at the end of every floor entry; the host applies its command-line flags.
    void (*onGameEntered)() = nullptr;
};

ProgressHooks& progressHooks();

}  // namespace zimbrel::game
