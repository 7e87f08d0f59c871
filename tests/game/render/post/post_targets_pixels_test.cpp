// Render targets of the post passes: creation and reuse, blits, the screen-copy
// downsample, PNG dumps read back by a decoder, and their release on unload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/effects/effects_world.h"
#include "game/render/post/post_config.h"
#include "game/render/post/post_effects.h"
#include "game/render/post/post_load.h"
#include "game/render/post/post_shader.h"
#include "game/render/post/post_target.h"
#include "game/ui2d/texture_bank.h"
#include "gl_api.h"
#include "path_text.h"
#include "post_pixels.h"
#include "test_process.h"
#include "test_support.h"

namespace {

using namespace zimbrel::game::post;
using namespace zimbrel::test::post;
using zimbrel::game::TextureBank;
using zimbrel::game::effectsRenderer;

const Rgba kTop{200, 0, 0, 255};
const Rgba kBottom{0, 0, 200, 255};

// Top half red, bottom half blue, as the picture is seen.
void fillTopAndBottom(const Frame& frame) {
    frame.clear(kTop);
    rlEnableScissorTest();
    rlScissor(0, 0, frame.width(), frame.height() / 2);  // GL rows start at the bottom
    rlClearColor(0, 0, 200, 255);
    rlClearScreenBuffers();
    rlDisableScissorTest();
}

// Sets the dump folder (or none) for its lifetime and then puts the variable back as
// it was, also when an assertion ends the test early.
class DumpFolderScope {
public:
    explicit DumpFolderScope(const std::optional<std::filesystem::path>& folder) {
        if (const char* value = std::getenv(kName)) saved_ = value;
        zimbrel::test::setEnvironment(kName, folder ? std::optional(zimbrel::utf8Text(*folder)) : std::nullopt);
        postConfigReload();
    }
    ~DumpFolderScope() {
        zimbrel::test::setEnvironment(kName, saved_);
        postConfigReload();
    }
    DumpFolderScope(const DumpFolderScope&) = delete;
    DumpFolderScope& operator=(const DumpFolderScope&) = delete;

private:
    static constexpr const char* kName = "ZIMBREL_POST_DUMP";
    std::optional<std::string> saved_;
};

// A 96 x 72 frame, red above blue, bound as the current framebuffer, without dumps.
class PostTargetsPixels : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<PostGlWindow>();
        ASSERT_TRUE(window_->ready());
        ASSERT_TRUE(postShader().ready());
        noDumps_.emplace(std::nullopt);
        frame_ = std::make_unique<Frame>(96, 72);
        fillTopAndBottom(*frame_);
        frame_->bind();
    }
    void TearDown() override {
        if (window_ && window_->ready()) {
            postUnload();
            postTargets().shadow.release();
        }
        frame_.reset();
        noDumps_.reset();
        window_.reset();
    }
    PostTargets& ensureTargets() {
        postEnsureTargets(postScreenGeometry(96, 72));
        return postTargets();
    }
    // The frame blitted into the screen copy and that downsampled into small3.
    PostTargets& copyAndDownsample() {
        PostTargets& t = ensureTargets();
        postBlit(frame_->framebuffer(), t.screenCopy, 96, 72);
        t.small3.drawScreenCopy();
        postShaderFinish();
        return t;
    }

    std::unique_ptr<PostGlWindow> window_;
    std::optional<DumpFolderScope> noDumps_;
    std::unique_ptr<Frame> frame_;
};

TEST_F(PostTargetsPixels, CreatingTargetsLeavesTheFrameBoundAndTheSameSizeIsNotRecreated) {
    PostTargets& t = ensureTargets();
    EXPECT_EQ(postActiveFramebuffer(), frame_->framebuffer());
    EXPECT_EQ(t.screenCopy.width, 96);
    EXPECT_EQ(t.screenCopy.height, 72);
    for (const PostTarget* small : {&t.small1, &t.small2, &t.small3}) {
        EXPECT_EQ(small->width, 128);
        EXPECT_EQ(small->height, 128);
    }
    // All five sample linearly.
    for (const PostTarget* target : {&t.screenCopy, &t.small1, &t.small2, &t.small3, &t.half}) {
        GLint mag = 0, min = 0;
        glBindTexture(GL_TEXTURE_2D, target->texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(mag, GL_LINEAR);
        EXPECT_EQ(min, GL_LINEAR);
    }
    EXPECT_EQ(t.half.width, 256);
    EXPECT_EQ(t.half.height, 256);
    const uint32_t copyFramebuffer = t.screenCopy.framebuffer;
    const uint32_t copyTexture = t.screenCopy.texture;
    ensureTargets();
    EXPECT_EQ(t.screenCopy.framebuffer, copyFramebuffer);
    EXPECT_EQ(t.screenCopy.texture, copyTexture);
    // A frame that changes in one side only is a new size too.
    for (const auto& [w, h] : {std::pair{96, 80}, {100, 80}}) {
        t.screenCopy.ensure(w, h, true);
        EXPECT_EQ(t.screenCopy.width, w);
        EXPECT_EQ(t.screenCopy.height, h);
    }
}

TEST_F(PostTargetsPixels, TheBlitCopiesTheFrameAndLeavesItCurrent) {
    PostTargets& t = ensureTargets();
    postBlit(frame_->framebuffer(), t.screenCopy, 96, 72);
    EXPECT_EQ(postActiveFramebuffer(), frame_->framebuffer());
    Pixels copy(t.screenCopy);
    EXPECT_TRUE(rgbaNear(copy.atTop(10, 5), kTop, 0));
    EXPECT_TRUE(rgbaNear(copy.atTop(90, 70), kBottom, 0));
}

// 128 is full size for the downsample.
TEST_F(PostTargetsPixels, TheDownsampleKeepsThePictureUprightAndItsColours) {
    PostTargets& t = copyAndDownsample();
    Pixels small(t.small3);
    EXPECT_TRUE(rgbaNear(small.atTop(64, 4), kTop, 0));
    EXPECT_TRUE(rgbaNear(small.atTop(64, 123), kBottom, 0));
    // The halves meet in the middle: the copy is sampled over its whole height, no more.
    EXPECT_TRUE(rgbaNear(small.atTop(64, 61), kTop, 0));
    EXPECT_TRUE(rgbaNear(small.atTop(64, 66), kBottom, 0));
    // Across too: with the frame's right half green, the halves meet in the middle column.
    const Rgba right{0, 200, 0, 255};
    frame_->bind();
    rlEnableScissorTest();
    rlScissor(48, 0, 48, 72);
    rlClearColor(right.r, right.g, right.b, right.a);
    rlClearScreenBuffers();
    rlDisableScissorTest();
    copyAndDownsample();
    Pixels across(t.small3);
    EXPECT_TRUE(rgbaNear(across.atTop(4, 4), kTop, 0));
    EXPECT_TRUE(rgbaNear(across.atTop(61, 4), kTop, 0));
    EXPECT_TRUE(rgbaNear(across.atTop(66, 4), right, 0));
    EXPECT_TRUE(rgbaNear(across.atTop(123, 123), right, 0));
}

TEST_F(PostTargetsPixels, WithoutADumpFolderNothingIsWritten) {
    zimbrel::test::TempDir dumps;
    PostTargets& t = copyAndDownsample();
    postDump(t.small3, "bloom_tex6");
    EXPECT_TRUE(std::filesystem::is_empty(dumps.path()));
    EXPECT_FALSE(std::filesystem::exists("bloom_tex6.png"));
}

// "<folder>/<name>.png", top row first, read back by a PNG decoder.
TEST_F(PostTargetsPixels, ADumpIsAPngInTheFolderNamedAfterItsTargetTopRowFirst) {
    zimbrel::test::TempDir dumps;
    PostTargets& t = copyAndDownsample();
    const DumpFolderScope folder(dumps.path());
    postDump(t.small3, "bloom_tex6");
    postDump(t.screenCopy, "dof_screen");
    Image png = LoadImage(zimbrel::utf8Text(dumps / "bloom_tex6.png").c_str());
    ASSERT_NE(png.data, nullptr);
    EXPECT_EQ(png.width, 128);
    EXPECT_EQ(png.height, 128);
    ImageFormat(&png, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Color top = GetImageColor(png, 64, 2);
    Color bottom = GetImageColor(png, 64, 125);
    EXPECT_EQ(top.r, 200);
    EXPECT_EQ(top.b, 0);
    EXPECT_EQ(bottom.r, 0);
    EXPECT_EQ(bottom.b, 200);
    UnloadImage(png);
    Image screen = LoadImage(zimbrel::utf8Text(dumps / "dof_screen.png").c_str());
    EXPECT_EQ(screen.width, 96);
    EXPECT_EQ(screen.height, 72);
    UnloadImage(screen);
}

TEST_F(PostTargetsPixels, ATargetOfAnotherSizeIsRecreatedAtThatSize) {
    PostTargets& t = ensureTargets();
    t.small2.ensure(40, 20, false);
    EXPECT_EQ(t.small2.width, 40);
    EXPECT_EQ(t.small2.height, 20);
    t.small2.ensure(128, 128, true);
    EXPECT_EQ(t.small2.width, 128);
    EXPECT_EQ(t.small2.height, 128);
}

// Unloading frees the frame-sized targets and the exi screen, and takes the
// external texture back from the effects renderer; the shadow map stays.
TEST_F(PostTargetsPixels, UnloadingFreesTheFrameSizedTargetsAndKeepsTheShadowMap) {
    PostTargets& t = ensureTargets();
    postExiScreen(t, 96, 72);
    EXPECT_EQ(effectsRenderer().externalTexture, t.exiScreen.texture);
    EXPECT_NE(t.exiScreen.framebuffer, 0u);
    t.shadow.ensure(256, 256, true);
    postUnload();
    for (const PostTarget* released : {&t.screenCopy, &t.small1, &t.small2, &t.small3, &t.half, &t.exiScreen}) {
        EXPECT_EQ(released->framebuffer, 0u);
        EXPECT_EQ(released->texture, 0u);
        EXPECT_EQ(released->width, 0);
    }
    EXPECT_EQ(effectsRenderer().externalTexture, 0u);
    EXPECT_NE(t.shadow.framebuffer, 0u);
    EXPECT_NE(postShader().program, 0u);
}

// Loading takes the threshold and overlay textures from the bank's slots;
// unloading gives them back.
TEST_F(PostTargetsPixels, LoadingTakesTheBankTexturesAndUnloadingGivesThemBack) {
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/SUBTRACT.PNG", 8, 8, [](int, int) { return Rgba{100, 100, 100, 255}; }));
    ASSERT_TRUE(installAssetPng("DATA/TEX_EN/NOISE_T.PNG", 8, 8, [](int, int) { return Rgba{255, 255, 255, 255}; }));
    postLoad();
    EXPECT_TRUE(TextureBank::instance().isLoaded(26));
    EXPECT_TRUE(TextureBank::instance().isLoaded(27));
    postUnload();
    EXPECT_FALSE(TextureBank::instance().isLoaded(26));
    EXPECT_FALSE(TextureBank::instance().isLoaded(27));
}

}  // namespace
