// What the view tests share: the suite's hidden GL window, and the floor pieces
// of floor_wall.h.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/floor/floor_wall.h"
#include "game/render/post/post_pixels.h"
#include "game/world/game_view.h"

namespace zimbrel::test {

// A suite that builds floor models or draws the game view: one hidden GL window
// for the whole suite, and the view's GPU resources released before it closes.
class ViewWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { window_ = new post::PostGlWindow(); }
    static void TearDownTestSuite() {
        game::gameViewRelease();
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(window_->ready()) << "these tests need a display (run them through scripts/test)";
    }

private:
    static inline post::PostGlWindow* window_ = nullptr;
};

}  // namespace zimbrel::test
