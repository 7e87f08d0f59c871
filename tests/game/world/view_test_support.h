// What the view tests share: the suite's hidden GL window, and a floor piece,
// an IGB file of one unlit, vertex-coloured wall quad facing -z, written under
// a test's assets folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "fixtures/render_quad.h"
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

struct WallDesc {
    float z = 500.0f;      // the wall's plane
    float half = 3000.0f;  // half its width and height, centred on the y axis
    std::array<uint8_t, 4> color{128, 16, 16, 128};
};

inline Bytes wallIgb(const WallDesc& desc) {
    IgbBuilder b;
    IgbVertexDesc v;
    const float s = desc.half;
    v.positions = {-s, -s, desc.z, s, -s, desc.z, -s, s, desc.z, s, s, desc.z};
    v.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    for (int i = 0; i < 4; ++i) v.colors.insert(v.colors.end(), desc.color.begin(), desc.color.end());
    int geometry = igbGeometry(b, "wall", {unlitAttribute(b), igbGeometryAttr(b, igbVertexArray(b, v))});
    igbSceneInfo(b, igbNode(b, "igGroup", "root", {geometry}));
    return b.bytes();
}

inline void writeWall(const std::filesystem::path& assets, const std::string& relative, const WallDesc& desc = {}) {
    writeAssetFile(assets, relative, wallIgb(desc));
}

}  // namespace zimbrel::test
