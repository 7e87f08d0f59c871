// The console-blend shader drawn into a small target: colour arithmetic in
// bytes where 128 is full, the five blend modes, alpha test, colour masks and
// the sub-texel shift, each compared with the arithmetic worked in the test.
#include <gtest/gtest.h>

#include <cmath>

#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "post_pixels.h"

namespace {

using namespace zimbrel::game::post;
using namespace zimbrel::test::post;

// One row of the table below: the inputs of a single draw. The expected pixel is not stored but
// worked out from these fields by expectedPixel.
struct ShaderCase {
    const char* name;
    Rgba frame;      // what the target holds before the draw
    bool textured;
    Rgba texel;
    Rgba vertex;     // console colour bytes
    // When false the texel's alpha is ignored and counts as 128, which is full.
    bool textureAlpha;
    int32_t blend;
    // Matters only with kPostBlendSubtractFixed, and only above 0; other modes ignore it.
    int32_t fix;
    bool alphaTest;
    // In r, g, b, a order; a false entry keeps the frame's byte.
    std::array<bool, 4> mask;
};

// Works the draw out on the CPU in a fixed order: modulate, alpha test, fix scaling, blend, mask.
// The tie is used for the alpha byte and the blends alike, so one call gives a pixel rounded
// consistently one way.
Rgba expectedPixel(const ShaderCase& c, Tie tie) {
    int colour[3];
    int alpha;
    const int cf[3] = {c.vertex.r, c.vertex.g, c.vertex.b};
    const int ct[3] = {c.texel.r, c.texel.g, c.texel.b};
    if (c.textured) {
        for (int i = 0; i < 3; ++i) colour[i] = modulate(ct[i], cf[i]);
        // 128 passes the vertex alpha through modulate unchanged, as v * 128 / 128 = v.
        int at = c.textureAlpha ? c.texel.a : 128;
        alpha = modulate(at, c.vertex.a);
    } else {
        for (int i = 0; i < 3; ++i) colour[i] = std::min(cf[i], 255);
        alpha = c.vertex.a;
    }
    // A discarded pixel keeps all four frame bytes, so this must return before the blend: with
    // mode 0 the source would otherwise replace the frame.
    if (c.alphaTest && alpha == 0) return c.frame;
    if (c.blend == kPostBlendSubtractFixed && c.fix > 0) {
        // Rounds up after modulate has rounded down. For the fix 3 case red is 255 * 95 / 128 =
        // 189, then 189 * 3 / 128 = 4.43 becomes 5, and 200 - 5 leaves 195.
        for (int& v : colour) v = static_cast<int>(std::ceil(v * c.fix / 128.0));
    }
    double a = outAlpha(alpha);
    // An alpha byte of 64 gives 0.5 * 255 = 127.5, so the two ties give 127 and 128.
    int srcAlpha = store(a * 255.0, tie);
    const int src[4] = {colour[0], colour[1], colour[2], srcAlpha};
    const int dst[4] = {c.frame.r, c.frame.g, c.frame.b, c.frame.a};
    int out[4];
    // Alpha goes through the same equation as the colours. In the mode 1 case it ends as 191 (127
    // and 255 averaged) or, with the tie up, 192 (191.5).
    for (int i = 0; i < 4; ++i) {
        switch (c.blend) {
            case kPostBlendAlpha: out[i] = blendAlpha(src[i], dst[i], a, tie); break;
            case kPostBlendAdd: out[i] = blendAdd(src[i], dst[i], a, tie); break;
            case kPostBlendSubtract:
            // Subtraction ignores the source alpha as a weight and stops at 0.
            case kPostBlendSubtractFixed: out[i] = std::max(dst[i] - src[i], 0); break;
            default: out[i] = src[i]; break;
        }
        if (!c.mask[i]) out[i] = dst[i];
    }
    return Rgba{out[0], out[1], out[2], out[3]};
}

constexpr std::array<bool, 4> kAll{true, true, true, true};
// Used by the subtracting cases: a full source alpha of 255 would otherwise take the frame's alpha
// down to 0.
constexpr std::array<bool, 4> kRgb{true, true, true, false};

TEST(PostShaderPixels, ConsoleColourArithmeticBlendsMasksAndShift) {
    PostGlWindow window;
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(postShader().ready());

    PostTarget target;
    target.ensure(8, 8, false);
    ASSERT_NE(target.framebuffer, 0u);

    const Rgba black{0, 0, 0, 255};
    // In the brightening case 200 * 140 / 128 = 218.75 is floored to 218; in the clamped one 255 *
    // 255 / 128 = 508 is held at 255.
    const ShaderCase cases[] = {
        {"untextured 128 gives 128/255 and alpha 1", black, false, {}, {128, 64, 255, 128}, false, 0, 0, false, kAll},
        {"texel times vertex over 128", black, true, {200, 100, 50, 255}, {128, 128, 128, 128}, false, 0, 0, false, kAll},
        {"above 128 brightens, floor", black, true, {200, 100, 50, 255}, {140, 140, 140, 128}, false, 0, 0, false, kAll},
        {"clamped at 255", black, true, {255, 255, 255, 255}, {255, 255, 255, 128}, false, 0, 0, false, kAll},
        {"texture alpha taken", black, true, {90, 90, 90, 64}, {128, 128, 128, 128}, true, 0, 0, false, kAll},
        {"mode 1 alpha blend", {0, 0, 200, 255}, false, {}, {200, 100, 0, 64}, false, 1, 0, false, kAll},
        {"mode 2 additive", {50, 60, 70, 255}, false, {}, {100, 100, 100, 32}, false, 2, 0, false, kAll},
        {"mode 3 frame minus source", {200, 150, 100, 255}, false, {}, {50, 60, 70, 128}, false, 3, 0, false, kRgb},
        {"mode 4 fix 3 textured", {200, 150, 100, 255}, true, {255, 128, 40, 255}, {95, 95, 95, 128}, true, 4, 3, true, kRgb},
        {"alpha test discards alpha 0", {10, 20, 30, 255}, true, {255, 255, 255, 0}, {128, 128, 128, 128}, true, 0, 0, true, kAll},
        {"colour mask keeps red and alpha", {11, 22, 33, 44}, false, {}, {128, 128, 128, 128}, false, 0, 0, false,
         {false, true, true, false}},
    };

    for (const ShaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The blends read the frame as their destination, so each case has to start from its own
        // colour, not the previous result.
        target.clear(static_cast<uint8_t>(c.frame.r), static_cast<uint8_t>(c.frame.g),
                     static_cast<uint8_t>(c.frame.b), static_cast<uint8_t>(c.frame.a));
        // Every texel is the same, so the result does not depend on where the quad samples.
        uint32_t texture = c.textured ? makeTexture(4, 4, [&](int, int) { return c.texel; }, false) : 0;
        PostDrawParams params;
        params.textureAlpha = c.textureAlpha;
        params.blendMode = c.blend;
        params.fix = c.fix;
        params.alphaTest = c.alphaTest;
        params.colourMask = c.mask;
        PostColour vertex{static_cast<uint8_t>(c.vertex.r), static_cast<uint8_t>(c.vertex.g),
                          static_cast<uint8_t>(c.vertex.b), static_cast<uint8_t>(c.vertex.a)};
        postDrawQuad(texture, true, PostUvRect{}, vertex, params);
        postShaderFinish();
        Pixels px(target);
        ASSERT_TRUE(px.valid());
        Rgba got = px.at(4, 4);
        // Both roundings are worked out because either one is accepted below.
        Rgba down = expectedPixel(c, Tie::Down);
        Rgba up = expectedPixel(c, Tie::Up);
        // Without blending or with the one-one subtraction the colour bytes are
        // exact; blended results and the alpha byte may round either way.
        bool exact = c.blend == kPostBlendOff || c.blend == kPostBlendSubtract ||
                     c.blend == kPostBlendSubtractFixed;
        int tolerance = exact ? 0 : 1;
        // Alpha is left out of rgbaNear and compared separately, since it may be off by one even
        // where the colours must be exact.
        auto near = [&](const Rgba& e) {
            return rgbaNear(got, e, tolerance, false) && std::abs(got.a - e.a) <= 1;
        };
        EXPECT_TRUE(near(down) || near(up)) << describe(got) << " vs " << describe(down);
        if (texture != 0) rlUnloadTexture(texture);
    }

    // The quad fills the viewport: every pixel, corners included.
    target.clear(0, 0, 0, 255);
    postDrawQuad(0, true, PostUvRect{}, PostColour{128, 0, 0, 128}, PostDrawParams{});
    postShaderFinish();
    Pixels filled(target);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 0}, std::pair{0, 7}, std::pair{7, 7}}) {
        EXPECT_TRUE(rgbaNear(filled.at(x, y), Rgba{128, 0, 0, 255})) << x << "," << y;
    }

    // The shift moves sampling by half a screen-space texel step: on a texture
    // mapped one texel per pixel, stripes of 0 and 200 average to 100.
    uint32_t columns = makeTexture(8, 8, [](int x, int) { return x % 2 ? Rgba{200, 200, 200, 255} : Rgba{0, 0, 0, 255}; }, true);
    uint32_t rows = makeTexture(8, 8, [](int, int y) { return y % 2 ? Rgba{200, 200, 200, 255} : Rgba{0, 0, 0, 255}; }, true);
    struct ShiftCase {
        uint32_t texture;
        float shiftX, shiftY;
        bool averaged;
    };
    // Each shift runs across its texture's stripes; the unshifted draws are the controls that show
    // the averaging comes from the shift.
    for (const ShiftCase& s : {ShiftCase{columns, 0, 0, false}, ShiftCase{columns, 1, 0, true},
                               ShiftCase{rows, 0, 0, false}, ShiftCase{rows, 0, 1, true}}) {
        target.clear(0, 0, 0, 255);
        PostDrawParams params;
        params.shiftX = s.shiftX;
        params.shiftY = s.shiftY;
        postDrawQuad(s.texture, true, PostUvRect{}, PostColour{128, 128, 128, 128}, params);
        postShaderFinish();
        Pixels px(target);
        // These two pixels differ by one in both x and y, so they fall on neighbouring stripes
        // whether the texture has columns or rows.
        int first = px.at(3, 3).r;
        int second = px.at(4, 4).r;
        if (s.averaged) {
            EXPECT_NEAR(first, 100, 2) << s.shiftX << "," << s.shiftY;
            EXPECT_NEAR(second, 100, 2) << s.shiftX << "," << s.shiftY;
        } else {
            EXPECT_EQ(first + second, 200);  // one of each stripe, unfiltered
            // The sum alone would also accept 100 + 100, a blurred pair; this check rules that
            // out.
            EXPECT_TRUE(first == 0 || first == 200) << first;
        }
    }
    // The textures and the target are freed while the window, and so its GL context, still exists.
    rlUnloadTexture(columns);
    rlUnloadTexture(rows);
    target.release();
}

}  // namespace
