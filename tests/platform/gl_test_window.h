// A hidden window with a GL context for the raylib layer's tests, and read-back
// of render textures as top-down RGBA pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "raylib.h"

namespace zimbrel::test {

class HiddenWindow {
public:
    explicit HiddenWindow(int width = 64, int height = 64) {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(width, height, "zimbrel test");
    }
    ~HiddenWindow() { CloseWindow(); }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    bool ready() const { return IsWindowReady(); }
};

// Pixels of a render texture's colour buffer, top row first (as drawn).
class Readback {
public:
    explicit Readback(const RenderTexture2D& target) : image_(LoadImageFromTexture(target.texture)) {
        ImageFlipVertical(&image_);
    }
    ~Readback() { UnloadImage(image_); }
    Readback(const Readback&) = delete;
    Readback& operator=(const Readback&) = delete;

    const Image& image() const { return image_; }
    Color at(int x, int y) const { return GetImageColor(image_, x, y); }

private:
    Image image_;
};

inline std::string describe(Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

inline ::testing::AssertionResult colorNear(Color actual, Color expected, int tolerance = 1) {
    auto near = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour " << describe(actual) << " is not " << describe(expected);
}

}  // namespace zimbrel::test
