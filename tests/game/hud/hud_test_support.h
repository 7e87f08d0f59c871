// The HUD tests' bench: the 2D layer's bank over memory with the HUD's art
// (plain 128 x 128 pictures) in slots 35..43, and a Sprite2D that records what
// the quick-item panel draws.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../ui2d/ui2d_test_support.h"
#include "fixtures/png_writer.h"
#include "game/ui2d/ui_sprite.h"

namespace zimbrel::game::test {

inline void loadHudArt(MemoryBank& bank) {
    for (int slot = 35; slot <= 43; ++slot) {
        const std::filesystem::path path = bank.assets.path() / MemoryBank::bank().path(slot);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(zimbrel::test::writeSolidPng(path, 128, 128, 200, 200, 200)) << slot;
        MemoryBank::bank().load(slot);
        ASSERT_TRUE(MemoryBank::bank().isLoaded(slot)) << slot;
    }
}

class RecordingSprite2D final : public Sprite2D {
public:
    struct Sprite {
        int texture;
        float uL, vT, uR, vB, cx, cy, depth, hw, hh;
        uint32_t colour;
        int layer;
    };
    struct Text {
        std::string text;
        float x, y;
    };
    void addSprite(int texture, float uL, float vT, float uR, float vB, float cx, float cy, float depth, float hw,
                   float hh, uint32_t colour, int layer) override {
        sprites.push_back({texture, uL, vT, uR, vB, cx, cy, depth, hw, hh, colour, layer});
    }
    void drawText(const char* text, float x, float y, float, float, float, uint32_t, bool) override {
        texts.push_back({text, x, y});
    }
    // Eight units a byte.
    float measureText(const char* text, float, bool) override { return 8.0f * float(std::string(text).size()); }
    int createTexture(int, int) override { return -1; }
    void updateTexture(int, const uint32_t*) override {}
    void releaseTexture(int) override {}

    std::vector<Sprite> sprites;
    std::vector<Text> texts;
};

}  // namespace zimbrel::game::test
