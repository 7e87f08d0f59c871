// What the front end hands the scenes after it: how the game scene starts, and
// which event movie the option menu's event list chose to replay.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct GameStart {
    static GameStart& instance();

    int32_t mode = 0;   // 1: a new game
    int32_t slot = -1;  // save slot to start from, -1 none
    int32_t flag = 0;
};

// Written by the option menu's event list before it asks for "EvMovie.".
struct EventMovieChoice {
    int32_t index = 0;       // movie table index to replay
    int32_t returnPage = 0;  // menu page type to reopen afterwards
};

int32_t& eventMovieIndex();
int32_t& eventMovieReturnPage();

}  // namespace zimbrel::game
