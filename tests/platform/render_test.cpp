// Drawing through the raylib layer into render textures, checked by read-back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_test_window.h"
#include "raylib.h"
#include "rlgl.h"

namespace {

using zimbrel::test::colorNear;
using zimbrel::test::Readback;

// Draws shapes, textures and raw GL geometry into a 64 by 64 render texture in a hidden window,
// then checks single pixels of a copy. SetUp leaves texture mode open on a cleared black target,
// so a black pixel means that nothing was drawn there. Calls such as DrawRectangle only queue
// vertices, which take the shader, viewport, projection and colour mask in force when the batch is
// flushed; tests that change such state therefore flush around the change. finish() ends the
// drawing and must come before the pixel checks. The last test reads the window's own screen
// instead.
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kYellow{255, 255, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kMagenta{255, 0, 255, 255};
constexpr Color kCyan{0, 255, 255, 255};
constexpr Color kOrange{255, 128, 0, 255};

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ready());
        // BeginTextureMode sets a projection in pixels with y pointing down, so the coordinates in
        // the tests are also the pixel positions they check.
        target_ = LoadRenderTexture(64, 64);
        ASSERT_NE(target_.id, 0u);
        BeginTextureMode(target_);
        ClearBackground(kBlack);
    }
    // gtest runs this before it destroys the fixture, so window_ and its GL context still exist
    // when the target is released.
    void TearDown() override { UnloadRenderTexture(target_); }

    // Ends drawing and reads the target back.
    Readback finish() {
        // EndTextureMode flushes the batch, so shapes still queued reach the texture before it is
        // read.
        EndTextureMode();
        return Readback(target_);
    }

    zimbrel::test::HiddenWindow window_{64, 64};
    // Zeroed because gtest calls TearDown even when SetUp fails early; raylib skips unloading a
    // target whose id is 0.
    RenderTexture2D target_{};
};

TEST_F(Render, RectangleCoversExactlyItsPixels) {
    DrawRectangle(10, 12, 20, 8, kRed);
    Readback px = finish();
    // Width 20 from x 10 covers columns 10 to 29, and height 8 from y 12 covers rows 12 to 19. Two
    // opposite corners are checked, then one pixel beyond each side.
    EXPECT_TRUE(colorNear(px.at(10, 12), kRed));
    EXPECT_TRUE(colorNear(px.at(29, 19), kRed));
    EXPECT_TRUE(colorNear(px.at(9, 12), kBlack));
    EXPECT_TRUE(colorNear(px.at(30, 12), kBlack));
    EXPECT_TRUE(colorNear(px.at(10, 11), kBlack));
    EXPECT_TRUE(colorNear(px.at(10, 20), kBlack));
}

TEST_F(Render, TriangleFrontFacesCounterClockwiseOnly) {
    // Counter-clockwise on screen (top, bottom-left, bottom-right) is drawn...
    DrawTriangle(Vector2{16, 4}, Vector2{4, 28}, Vector2{28, 28}, kGreen);
    // ...clockwise is culled, as with raylib's default back-face culling.
    DrawTriangle(Vector2{48, 4}, Vector2{60, 28}, Vector2{36, 28}, kGreen);
    Readback px = finish();
    // At row 20 the first triangle spans about x 8 to 24 and the second, were it drawn, x 40 to
    // 56. Pixel (5, 6) lies in the first one's bounding box but outside its edges.
    EXPECT_TRUE(colorNear(px.at(16, 20), kGreen));
    EXPECT_TRUE(colorNear(px.at(48, 20), kBlack));
    EXPECT_TRUE(colorNear(px.at(5, 6), kBlack));
}

TEST_F(Render, LinesAndOutlines) {
    DrawLine(2, 40, 60, 40, kWhite);
    DrawLineV(Vector2{20.5f, 44.0f}, Vector2{20.5f, 60.0f}, kYellow);
    DrawCircleLines(32, 16, 10.0f, kCyan);
    DrawTriangleLines(Vector2{44, 50}, Vector2{40, 60}, Vector2{60, 60}, kMagenta);
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(30, 40), kWhite));
    EXPECT_TRUE(colorNear(px.at(30, 41), kBlack));
    EXPECT_TRUE(colorNear(px.at(20, 50), kYellow));
    // The circle's outline passes 10 pixels left of its centre; the centre stays empty.
    bool outline = false;
    for (int y = 15; y <= 17; ++y)
        for (int x = 21; x <= 23; ++x) outline = outline || colorNear(px.at(x, y), kCyan);
    EXPECT_TRUE(outline);
    EXPECT_TRUE(colorNear(px.at(32, 16), kBlack));
    // The bottom edge lies on y 60, a border between pixel rows, so either row 59 or row 60 may
    // take it. Pixel (50, 56) is inside the triangle and must stay empty.
    EXPECT_TRUE(colorNear(px.at(50, 59), kMagenta, 1) || colorNear(px.at(50, 60), kMagenta, 1));
    EXPECT_TRUE(colorNear(px.at(50, 56), kBlack));
}

TEST_F(Render, AlphaBlendingIsTheDefault) {
    DrawRectangle(0, 0, 32, 32, Color{0, 0, 255, 255});
    // Red becomes 255 * 128 / 255 = 128 and blue keeps 255 * 127 / 255 = 127. Alpha is weighted by
    // itself: 128 * 128 / 255 + 127 = 191.
    DrawRectangle(0, 0, 32, 32, Color{255, 0, 0, 128});
    Readback px = finish();
    // Alpha blends too (raylib's blend function is not separate): 128 + 255 * 127 / 255.
    EXPECT_TRUE(colorNear(px.at(8, 8), Color{128, 0, 127, 191}, 2));
}

TEST_F(Render, CustomBlendFactorsApply) {
    DrawRectangle(0, 0, 32, 32, Color{100, 0, 0, 255});
    // The factors are only stored here; choosing RL_BLEND_CUSTOM applies them. The mode change
    // also flushes the batch, so the first rectangle is still drawn with alpha blending. One plus
    // one adds the colours: 100 + 50 = 150 red, 0 + 60 = 60 green, and alpha stops at 255.
    rlSetBlendFactors(RL_ONE, RL_ONE, RL_FUNC_ADD);
    rlSetBlendMode(RL_BLEND_CUSTOM);
    DrawRectangle(0, 0, 32, 32, Color{50, 60, 0, 255});
    rlSetBlendMode(RL_BLEND_ALPHA);
    DrawRectangle(32, 0, 32, 32, Color{50, 60, 0, 255});  // plain alpha again
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(8, 8), Color{150, 60, 0, 255}));
    EXPECT_TRUE(colorNear(px.at(40, 8), Color{50, 60, 0, 255}));
}

TEST_F(Render, TextureDrawnScaledAndFlipped) {
    // 2 x 2 texels: red, green / blue, white.
    unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // The image borrows the stack array, so it must not go to UnloadImage, which would free it.
    Image image{texels, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    Texture2D texture = LoadTextureFromImage(image);
    ASSERT_NE(texture.id, 0u);
    // Point filtering keeps each texel a flat 16 by 16 block when 2 texels stretch over 32 pixels;
    // linear filtering would mix neighbouring colours.
    SetTextureFilter(texture, TEXTURE_FILTER_POINT);
    DrawTexturePro(texture, Rectangle{0, 0, 2, 2}, Rectangle{0, 0, 32, 32}, Vector2{0, 0}, 0.0f, kWhite);
    // A negative source height flips vertically.
    DrawTexturePro(texture, Rectangle{0, 0, 2, -2}, Rectangle{32, 0, 32, 32}, Vector2{0, 0}, 0.0f, kWhite);
    // Tint multiplies.
    DrawTexturePro(texture, Rectangle{0, 0, 1, 1}, Rectangle{0, 40, 8, 8}, Vector2{0, 0}, 0.0f, Color{128, 255, 255, 255});
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(4, 4), kRed));
    EXPECT_TRUE(colorNear(px.at(20, 4), kGreen));
    EXPECT_TRUE(colorNear(px.at(4, 20), kBlue));
    EXPECT_TRUE(colorNear(px.at(20, 20), kWhite));
    EXPECT_TRUE(colorNear(px.at(36, 4), kBlue));
    EXPECT_TRUE(colorNear(px.at(36, 20), kRed));
    EXPECT_TRUE(colorNear(px.at(4, 44), Color{128, 0, 0, 255}));
    // Released only after finish(), because the queued quads still need the texture when the batch
    // is flushed.
    UnloadTexture(texture);
}

TEST_F(Render, UpdateTextureReplacesTexels) {
    Image image = GenImageColor(4, 4, kRed);
    Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    // 4 by 4 texels of 4 bytes each: UpdateTexture reads the whole texture's worth, 64 bytes, in
    // the texture's own format.
    std::vector<unsigned char> green(4 * 4 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i] = 0;
        green[i + 1] = 255;
        green[i + 2] = 0;
        green[i + 3] = 255;
    }
    UpdateTexture(texture, green.data());
    DrawTexture(texture, 0, 0, kWhite);
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(1, 1), kGreen));
    UnloadTexture(texture);
}

TEST_F(Render, BatchImmediateModeWithMatrixStack) {
    // One quad through the batch at the origin, moved by the model-view stack.
    rlPushMatrix();
    // Vertices are transformed as they are submitted, so the translation must precede them and may
    // be popped before the flush. The quad lands on x 40 to 50, y 8 to 18, around the checked
    // pixel (45, 13).
    rlTranslatef(40, 8, 0);
    rlBegin(RL_QUADS);
    rlColor4ub(255, 255, 0, 255);
    rlVertex2f(0, 0);
    rlVertex2f(0, 10);
    rlVertex2f(10, 10);
    rlVertex2f(10, 0);
    rlEnd();
    rlPopMatrix();
    // Per-vertex colours on a triangle, untransformed.
    rlBegin(RL_TRIANGLES);
    rlColor4ub(255, 0, 0, 255);
    rlVertex2f(0, 40);
    rlColor4ub(255, 0, 0, 255);
    rlVertex2f(0, 60);
    rlColor4ub(255, 0, 0, 255);
    rlVertex2f(20, 60);
    rlEnd();
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(45, 13), kYellow));
    EXPECT_TRUE(colorNear(px.at(5, 13), kBlack));
    EXPECT_TRUE(colorNear(px.at(3, 56), kRed));
}

TEST_F(Render, BatchOverflowFlushesWithoutLosingQuads) {
    // More quads than one batch holds; every one must arrive.
    for (int i = 0; i < RL_DEFAULT_BATCH_BUFFER_ELEMENTS + 100; ++i) DrawRectangle(i % 64, 0, 1, 1, kWhite);
    // Queued after the overflow, so it also shows that the batch still takes quads once it has
    // flushed itself in mid-loop.
    DrawRectangle(0, 50, 64, 4, kGreen);
    Readback px = finish();
    for (int x = 0; x < 64; ++x) EXPECT_TRUE(colorNear(px.at(x, 0), kWhite)) << "x " << x;
    EXPECT_TRUE(colorNear(px.at(30, 51), kGreen));
}

TEST_F(Render, ProjectionFromRlOrthoAndViewport) {
    // Anything queued earlier must be drawn before the viewport and projection change.
    rlDrawRenderBatchActive();
    rlViewport(32, 0, 32, 32);
    rlMatrixMode(RL_PROJECTION);
    rlPushMatrix();
    rlLoadIdentity();
    // Maps the unit square, y down, onto the whole viewport, so the 1 by 1 rectangle below fills
    // 32 by 32 pixels.
    rlOrtho(0, 1, 1, 0, 0, 1);
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
    DrawRectangleRec(Rectangle{0, 0, 1, 1}, kOrange);
    // The flush uses the current projection, so it must come before the pop that brings back the
    // pixel projection.
    rlDrawRenderBatchActive();
    rlMatrixMode(RL_PROJECTION);
    rlPopMatrix();
    rlMatrixMode(RL_MODELVIEW);
    rlViewport(0, 0, 64, 64);
    Readback px = finish();
    // GL counts viewport rows from the bottom: the quad fills the lower-right quarter of the picture.
    EXPECT_TRUE(colorNear(px.at(48, 48), kOrange));
    EXPECT_TRUE(colorNear(px.at(16, 48), kBlack));
    EXPECT_TRUE(colorNear(px.at(48, 16), kBlack));
}

TEST_F(Render, DepthBufferOfARenderTexture) {
    rlEnableDepthTest();
    rlBegin(RL_QUADS);
    // Near quad (green), then a far one (red) over the same pixels: depth keeps green.
    rlColor4ub(0, 255, 0, 255);
    rlVertex3f(0, 0, -0.25f);
    rlVertex3f(0, 32, -0.25f);
    rlVertex3f(32, 32, -0.25f);
    rlVertex3f(32, 0, -0.25f);
    rlColor4ub(255, 0, 0, 255);
    rlVertex3f(0, 0, -0.75f);
    rlVertex3f(0, 32, -0.75f);
    rlVertex3f(32, 32, -0.75f);
    rlVertex3f(32, 0, -0.75f);
    rlEnd();
    // The depth test applies when the batch is drawn, not when vertices are queued, so the flush
    // has to come before it is disabled.
    rlDrawRenderBatchActive();
    rlDisableDepthTest();
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(16, 16), kGreen));
}

TEST_F(Render, CustomShaderOnTheBatch) {
    const char* vs =
        "#version 330\n"
        "in vec3 vertexPosition;\n"
        "uniform mat4 mvp;\n"
        "void main() { gl_Position = mvp * vec4(vertexPosition, 1.0); }\n";
    const char* fs =
        "#version 330\n"
        "uniform vec4 tint;\n"
        "out vec4 finalColor;\n"
        "void main() { finalColor = tint; }\n";
    unsigned int program = rlLoadShaderCode(vs, fs);
    ASSERT_NE(program, 0u);
    ASSERT_NE(program, rlGetShaderIdDefault());
    int locs[RL_MAX_SHADER_LOCATIONS];
    // GL ignores uniform writes to location -1, so entries this shader lacks do no harm.
    // rlSetShader keeps the pointer, so the array must live until the default shader is set again.
    for (int& l : locs) l = -1;
    locs[RL_SHADER_LOC_MATRIX_MVP] = rlGetLocationUniform(program, "mvp");
    int tint = rlGetLocationUniform(program, "tint");
    ASSERT_GE(tint, 0);
    // The batch feeds positions through this fixed attribute location; at another one the shader
    // would not receive them.
    EXPECT_EQ(rlGetLocationAttrib(program, "vertexPosition"), RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION);

    rlDrawRenderBatchActive();
    rlSetShader(program, locs);
    // rlSetUniform writes to the program in use, so the program is enabled first. The tint's 0.5
    // becomes 127 or 128 in the target, hence the tolerance in the check.
    rlEnableShader(program);
    float value[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    rlSetUniform(tint, value, RL_SHADER_UNIFORM_VEC4, 1);
    DrawRectangle(0, 0, 16, 16, kWhite);
    rlDrawRenderBatchActive();
    rlSetShader(rlGetShaderIdDefault(), rlGetShaderLocsDefault());
    DrawRectangle(16, 0, 16, 16, kWhite);  // default shader again
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(8, 8), Color{0, 128, 255, 255}, 2));
    EXPECT_TRUE(colorNear(px.at(24, 8), kWhite));
    rlUnloadShaderProgram(program);
}

TEST_F(Render, ShaderThatFailsToCompileGivesZero) {
    // Keeps the expected compile error out of the test output.
    SetTraceLogLevel(LOG_NONE);
    unsigned int program = rlLoadShaderCode("#version 330\nvoid main() { nonsense }\n", nullptr);
    SetTraceLogLevel(LOG_WARNING);
    EXPECT_EQ(program, 0u);
    EndTextureMode();
    BeginTextureMode(target_);
}

TEST_F(Render, VertexArrayWithIndicesAndConstantAttributes) {
    // The way a mesh renderer draws: own program, own buffers, 16-bit indices.
    const char* vs =
        "#version 330\n"
        "layout(location = 0) in vec3 pos;\n"
        "layout(location = 2) in vec4 col;\n"
        "uniform mat4 mvp;\n"
        "out vec4 c;\n"
        "void main() { c = col; gl_Position = mvp * vec4(pos, 1.0); }\n";
    const char* fs =
        "#version 330\n"
        "in vec4 c;\n"
        "out vec4 finalColor;\n"
        "void main() { finalColor = c; }\n";
    unsigned int program = rlLoadShaderCode(vs, fs);
    ASSERT_NE(program, 0u);
    int mvp = rlGetLocationUniform(program, "mvp");

    float positions[] = {0, 0, 0, 0, 20, 0, 20, 20, 0, 20, 0, 0};
    unsigned short indices[] = {0, 1, 2, 0, 2, 3};
    // The draw below bypasses the batch, so queued shapes go out first to keep the drawing order.
    rlDrawRenderBatchActive();
    unsigned int vao = rlLoadVertexArray();
    ASSERT_NE(vao, 0u);
    rlEnableVertexArray(vao);
    unsigned int vbo = rlLoadVertexBuffer(positions, sizeof(positions), true);
    rlSetVertexAttribute(0, 3, RL_FLOAT, false, 0, 0);
    rlEnableVertexAttribute(0);
    // The index buffer's binding is recorded in the bound vertex array, so it is loaded before the
    // array is unbound. The indices form two triangles, both counter-clockwise on screen, so
    // culling keeps them.
    unsigned int ebo = rlLoadVertexBufferElement(indices, sizeof(indices), false);
    rlDisableVertexArray();

    // Move the quad by rewriting its positions, as skinning does.
    for (int i = 0; i < 4; ++i) positions[i * 3] += 30.0f;
    rlUpdateVertexBuffer(vbo, positions, sizeof(positions), 0);

    rlEnableShader(program);
    rlSetUniformMatrix(mvp, rlGetMatrixProjection());  // model-view is identity
    rlEnableVertexArray(vao);
    // With its array disabled, attribute 2 takes one constant value for every vertex, here
    // magenta.
    rlDisableVertexAttribute(2);
    float colour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    rlSetVertexAttributeDefault(2, colour, RL_SHADER_ATTRIB_VEC4, 4);
    rlDrawVertexArrayElements(0, 6, nullptr);
    rlDisableVertexArray();
    rlDisableShader();

    Readback px = finish();
    // The rewritten positions span x 30 to 50; (10, 10) was inside the quad before the move and
    // must be black.
    EXPECT_TRUE(colorNear(px.at(40, 10), kMagenta));
    EXPECT_TRUE(colorNear(px.at(10, 10), kBlack));
    rlUnloadVertexArray(vao);
    rlUnloadVertexBuffer(vbo);
    rlUnloadVertexBuffer(ebo);
    rlUnloadShaderProgram(program);
}

TEST_F(Render, ColorMaskKeepsChannels) {
    DrawRectangle(0, 0, 16, 16, kBlue);
    // Blue must land under the full mask. White then writes only red and alpha, leaving green 0
    // and blue 255, which gives magenta.
    rlDrawRenderBatchActive();
    rlColorMask(true, false, false, true);
    DrawRectangle(0, 0, 16, 16, kWhite);
    rlDrawRenderBatchActive();
    rlColorMask(true, true, true, true);
    Readback px = finish();
    EXPECT_TRUE(colorNear(px.at(8, 8), Color{255, 0, 255, 255}));
}

TEST(RenderScreen, ReadScreenPixelsIsTopDownAndOpaque) {
    zimbrel::test::HiddenWindow window(64, 64);
    ASSERT_TRUE(window.ready());
    BeginDrawing();
    ClearBackground(Color{0, 0, 0, 0});
    DrawRectangle(0, 0, 64, 8, kRed);  // top rows
    rlDrawRenderBatchActive();
    // Read before EndDrawing, which swaps the buffers. GL returns rows bottom first; without the
    // flip the red band would appear in rows 56 to 63. The screen was cleared with alpha 0, yet
    // 255 is expected back.
    unsigned char* pixels = rlReadScreenPixels(GetRenderWidth(), GetRenderHeight());
    EndDrawing();
    ASSERT_NE(pixels, nullptr);
    Image image{pixels, GetRenderWidth(), GetRenderHeight(), 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    EXPECT_TRUE(colorNear(GetImageColor(image, 4, 2), kRed));
    EXPECT_TRUE(colorNear(GetImageColor(image, 4, 40), Color{0, 0, 0, 255}));
    // Also frees the pixels, which the image took over.
    UnloadImage(image);
}

}  // namespace
