// Helpers of the post passes' pixel tests: a hidden window, read-back of
// render targets in GL row order (row 0 at the bottom), uniform and patterned
// textures, a frame with a depth buffer, and the console arithmetic the
// expected values are computed with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "alchemy/mat4.h"
#include "base_folders.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "platform/gl_test_window.h"
#include "raylib.h"
#include "rlgl.h"

namespace zimbrel::test::post {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline std::string describe(const Rgba& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

inline ::testing::AssertionResult rgbaNear(const Rgba& actual, const Rgba& expected, int tolerance = 1,
                                           bool withAlpha = true) {
    auto near = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        (!withAlpha || near(actual.a, expected.a))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel " << describe(actual) << " is not " << describe(expected)
                                         << " (tolerance " << tolerance << ")";
}

// The hidden window of a pixel test suite. GL ids die with the window's
// context, so the post globals that keep them are emptied when it closes.
class PostGlWindow {
public:
    PostGlWindow() : window_(64, 64) {}
    ~PostGlWindow() {
        game::post::postShader() = game::post::PostShader{};
        game::post::postTargets() = game::post::PostTargets{};
    }
    bool ready() const { return window_.ready(); }

private:
    HiddenWindow window_;
};

// The pixels of a texture, GL row order: row 0 is the bottom of what was drawn.
class Pixels {
public:
    Pixels(uint32_t texture, int width, int height) : width_(width), height_(height) {
        rlDrawRenderBatchActive();
        auto* data = static_cast<unsigned char*>(
            rlReadTexturePixels(texture, width, height, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8));
        if (data != nullptr) {
            bytes_.assign(data, data + static_cast<size_t>(width) * height * 4);
            std::free(data);
        }
    }
    explicit Pixels(const game::post::PostTarget& t) : Pixels(t.texture, t.width, t.height) {}

    bool valid() const { return !bytes_.empty(); }
    Rgba at(int x, int y) const {
        const unsigned char* p = &bytes_[(static_cast<size_t>(y) * width_ + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    // Row counted from the top of the picture.
    Rgba atTop(int x, int yFromTop) const { return at(x, height_ - 1 - yFromTop); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> bytes_;
};

// A texture filled by a function of the texel (x, y from the image's top row).
inline uint32_t makeTexture(int width, int height, const std::function<Rgba(int, int)>& texel, bool linear) {
    std::vector<unsigned char> data(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = texel(x, y);
            unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    uint32_t id = rlLoadTexture(data.data(), width, height, RL_PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    int filter = linear ? RL_TEXTURE_FILTER_LINEAR : RL_TEXTURE_FILTER_NEAREST;
    rlTextureParameters(id, RL_TEXTURE_MAG_FILTER, filter);
    rlTextureParameters(id, RL_TEXTURE_MIN_FILTER, filter);
    rlTextureParameters(id, RL_TEXTURE_WRAP_S, RL_TEXTURE_WRAP_CLAMP);
    rlTextureParameters(id, RL_TEXTURE_WRAP_T, RL_TEXTURE_WRAP_CLAMP);
    return id;
}

inline uint32_t makeUniformTexture(Rgba c) {
    return makeTexture(4, 4, [c](int, int) { return c; }, true);
}

// Writes a PNG of the given texels (top row first).
inline bool writePng(const std::string& path, int width, int height, const std::function<Rgba(int, int)>& texel) {
    Image image = GenImageColor(width, height, Color{0, 0, 0, 0});
    auto* p = static_cast<unsigned char*>(image.data);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = texel(x, y);
            unsigned char* q = &p[(static_cast<size_t>(y) * width + x) * 4];
            q[0] = static_cast<unsigned char>(c.r);
            q[1] = static_cast<unsigned char>(c.g);
            q[2] = static_cast<unsigned char>(c.b);
            q[3] = static_cast<unsigned char>(c.a);
        }
    }
    bool ok = ExportImage(image, path.c_str());
    UnloadImage(image);
    return ok;
}

// Installs a PNG under the assets folder beside the test program (written
// aside and renamed, so that test processes sharing the folder never see half
// a file).
inline bool installAssetPng(const std::string& relative, int width, int height,
                            const std::function<Rgba(int, int)>& texel) {
    std::filesystem::path full = assetsDir() / relative;
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    std::filesystem::path aside = full;
    aside += ".part" + std::to_string(getpid()) + ".png";
    if (!writePng(aside.string(), width, height, texel)) return false;
    std::filesystem::rename(aside, full, ec);
    return !ec;
}

// A frame to run the passes on: colour and depth, bound for drawing.
class Frame {
public:
    Frame(int width, int height) : target_(LoadRenderTexture(width, height)) {}
    ~Frame() { UnloadRenderTexture(target_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void bind() const {
        rlDrawRenderBatchActive();
        rlEnableFramebuffer(target_.id);
        rlViewport(0, 0, target_.texture.width, target_.texture.height);
    }
    void clear(Rgba c) const {
        bind();
        rlColorMask(true, true, true, true);
        rlEnableDepthMask();
        rlClearColor(static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                     static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.a));
        rlClearScreenBuffers();
    }
    Pixels pixels() const { return Pixels(target_.texture.id, target_.texture.width, target_.texture.height); }
    uint32_t framebuffer() const { return target_.id; }
    int width() const { return target_.texture.width; }
    int height() const { return target_.texture.height; }

private:
    RenderTexture2D target_;
};

// rlgl's matrix with the same elements as a row-vector Mat4 (raylib keeps the
// translation in m12..m14 too).
inline Matrix toRaylib(const alchemy::Mat4& m) {
    Matrix r;
    r.m0 = m[0]; r.m1 = m[1]; r.m2 = m[2]; r.m3 = m[3];
    r.m4 = m[4]; r.m5 = m[5]; r.m6 = m[6]; r.m7 = m[7];
    r.m8 = m[8]; r.m9 = m[9]; r.m10 = m[10]; r.m11 = m[11];
    r.m12 = m[12]; r.m13 = m[13]; r.m14 = m[14]; r.m15 = m[15];
    return r;
}

// Draws view-space triangles with depth writes through rlgl's default program.
inline void drawViewSpaceTriangles(const alchemy::Mat4& projection, const std::vector<float>& xyz, Rgba colour) {
    rlDrawRenderBatchActive();
    Matrix savedProjection = rlGetMatrixProjection();
    Matrix savedModelview = rlGetMatrixModelview();
    rlSetMatrixProjection(toRaylib(projection));
    Matrix identity{};
    identity.m0 = identity.m5 = identity.m10 = identity.m15 = 1.0f;
    rlSetMatrixModelview(identity);
    rlEnableDepthTest();
    rlEnableDepthMask();
    rlDisableBackfaceCulling();
    rlDisableColorBlend();
    rlBegin(RL_TRIANGLES);
    rlColor4ub(static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
               static_cast<unsigned char>(colour.b), static_cast<unsigned char>(colour.a));
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) rlVertex3f(xyz[i], xyz[i + 1], xyz[i + 2]);
    rlEnd();
    rlDrawRenderBatchActive();
    rlSetMatrixProjection(savedProjection);
    rlSetMatrixModelview(savedModelview);
    rlDisableDepthTest();
    rlEnableColorBlend();
    rlEnableBackfaceCulling();
}

// The console arithmetic in bytes, with the frame buffer's rounding of a blend
// result to either side of a half: expected values are checked against both.
enum class Tie { Down, Up };

inline int store(double value, Tie tie) {
    double v = std::clamp(value, 0.0, 255.0);
    double f = std::floor(v);
    double frac = v - f;
    if (frac > 0.5) return static_cast<int>(f) + 1;
    if (frac < 0.5) return static_cast<int>(f);
    return tie == Tie::Up ? static_cast<int>(f) + 1 : static_cast<int>(f);
}

// Texture colour byte times vertex colour byte, where 128 is full.
inline int modulate(int texel, int vertex) { return std::min(texel * vertex / 128, 255); }
// The shader's output alpha for an alpha byte (128 full) as a fraction.
inline double outAlpha(int alphaByte) { return std::min(alphaByte / 128.0, 1.0); }
// Mode 1: source alpha, one minus source alpha.
inline int blendAlpha(int src, int dst, double a, Tie tie) { return store(src * a + dst * (1.0 - a), tie); }
// Mode 2: source alpha, one.
inline int blendAdd(int src, int dst, double a, Tie tie) { return store(src * a + dst, tie); }

}  // namespace zimbrel::test::post
