// The hidden GL window of the targets that put textures and meshes on the GPU.
// scripts/fuzz gives them a display (a private Xvfb) when there is none; without one
// a target stops at once rather than skip what it is for.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "raylib.h"

namespace zimbrel::fuzz {

inline bool glWindow() {
    static const bool ready = [] {
        if (!std::getenv("DISPLAY")) return false;
        SetTraceLogLevel(LOG_NONE);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(16, 16, "fuzz");
        return IsWindowReady();
    }();
    return ready;
}

// For LLVMFuzzerInitialize: aborts with a line naming the target when there is no window.
inline void requireGlWindow(const char* target) {
    if (glWindow()) return;
    std::fprintf(stderr, "%s: no GL window (no display?); scripts/fuzz runs it on Xvfb\n", target);
    std::abort();
}

}  // namespace zimbrel::fuzz
