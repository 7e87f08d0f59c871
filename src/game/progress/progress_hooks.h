// The hook table through which run progress reaches the game: 13 plain function
// pointers, empty until filled by the higher layers; callers test a slot first.
// The player name and the ranking table come from the save code, onGameEntered
// from the host, the others from the session's assembly (installGameHooks).
#pragma once

#include <string_view>

namespace zimbrel::game {

struct RankingEntry;

struct ProgressHooks {
    bool (*hasPlayer)() = nullptr;
    // A word of the player's status by its console offset: 20 base attack, 72 level, 76 experience.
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

// Logs "progress: hook not installed: " and the hook's name text.
void progressHookMissing(std::string_view name);

}  // namespace zimbrel::game
