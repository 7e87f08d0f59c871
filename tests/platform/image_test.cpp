// Images: decoding, conversion, flipping and PNG export, checked against real decoders.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gl_test_window.h"
#include "raylib.h"
#include "test_support.h"

namespace {

using zimbrel::test::colorNear;
using zimbrel::test::TempDir;

// A 3 x 2 RGBA image with distinct pixels (alpha varies).
Image sampleImage() {
    // Row 0 is red, green and blue with alpha 255, 200 and 100; row 1 includes a pixel of alpha 0
    // that still has a colour, so a step that clears or premultiplies transparent pixels shows up
    // in a byte compare.
    static const unsigned char kPixels[] = {
        255, 0,   0,   255, 0,   255, 0,   200, 0,   0,   255, 100,
        10,  20,  30,  255, 200, 150, 100, 0,   255, 255, 255, 255,
    };
    // The pixels go into a malloc block because ImageFormat and UnloadImage release image.data;
    // the static array could not be freed. The caller owns the result and unloads it.
    Image image{std::malloc(sizeof(kPixels)), 3, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    std::memcpy(image.data, kPixels, sizeof(kPixels));
    return image;
}

// Gives one CSV line such as "png,3,2,rgba". The text is empty when the pipe cannot be opened or
// the shell finds no ffprobe, its complaint going to /dev/null, so callers must take empty as "no
// answer".
std::string ffprobeStream(const std::string& path) {
    std::string command = "ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 '" +
                          path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// One pixel format to export and what two independent readers should say of the file: the channel
// count from stb_image and the pixel format name from ffprobe.
struct ExportCase {
    const char* name;
    int format;
    int channels;
    const char* pixFmt;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ExportPng : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportPng, ReadsBackWithSizeFormatAndPixels) {
    const ExportCase& c = GetParam();
    TempDir dir;
    std::string path = (dir / "shot.png").string();
    Image image = sampleImage();
    // Converts in place before the export, so the decoded file is compared with the converted
    // pixels and not with the RGBA sample.
    ImageFormat(&image, c.format);
    ASSERT_EQ(image.format, c.format);
    ASSERT_TRUE(ExportImage(image, path.c_str()));

    int w = 0, h = 0, n = 0;
    // A last argument of 0 asks for the channels the file really holds. Any other number would
    // make stb_image convert, and n could no longer reveal a gray image written as RGB.
    unsigned char* decoded = stbi_load(path.c_str(), &w, &h, &n, 0);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(n, c.channels);
    // Both sides pack their rows without padding, so one compare covers the image: 24 bytes for
    // rgba, 18 for rgb, 6 for gray.
    EXPECT_EQ(std::memcmp(decoded, image.data, static_cast<size_t>(w * h * n)), 0);
    stbi_image_free(decoded);

    std::string probe = ffprobeStream(path);
    // ffprobe is a second opinion where it is installed; without it the stb_image checks above
    // still decide.
    if (!probe.empty()) {
        EXPECT_EQ(probe, std::string("png,3,2,") + c.pixFmt);
    }
    UnloadImage(image);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportPng,
                         ::testing::Values(ExportCase{"rgba", PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 4, "rgba"},
                                           ExportCase{"rgb", PIXELFORMAT_UNCOMPRESSED_R8G8B8, 3, "rgb24"},
                                           ExportCase{"gray", PIXELFORMAT_UNCOMPRESSED_GRAYSCALE, 1, "gray"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Image, ExportOfAnEmptyImageFails) {
    TempDir dir;
    // The failures below are expected, so raylib's messages are silenced until the level is set
    // back at the end.
    SetTraceLogLevel(LOG_NONE);
    EXPECT_FALSE(ExportImage(Image{}, (dir / "x.png").string().c_str()));
    Image image = sampleImage();
    // Here the image is valid and the folder does not exist: the export must report failure rather
    // than create the folder.
    EXPECT_FALSE(ExportImage(image, (dir / "missing" / "x.png").string().c_str()));
    SetTraceLogLevel(LOG_WARNING);
    UnloadImage(image);
}

TEST(Image, ExportedPngLoadsBackFromMemory) {
    TempDir dir;
    std::string path = (dir / "a.png").string();
    Image image = sampleImage();
    ASSERT_TRUE(ExportImage(image, path.c_str()));
    std::string bytes = zimbrel::test::readFile(path);
    // The extension is in upper case on purpose: choosing the decoder must not depend on case.
    Image loaded = LoadImageFromMemory(".PNG", reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    ASSERT_NE(loaded.data, nullptr);
    EXPECT_EQ(loaded.width, 3);
    EXPECT_EQ(loaded.height, 2);
    EXPECT_EQ(loaded.mipmaps, 1);
    EXPECT_EQ(loaded.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    EXPECT_EQ(std::memcmp(loaded.data, image.data, 24), 0);
    UnloadImage(loaded);
    UnloadImage(image);
}

TEST(Image, LoadFromMemoryRejectsWhatItCannotRead) {
    SetTraceLogLevel(LOG_NONE);
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each refusal is signalled by null data: bytes that are no PNG, a null pointer with a
    // positive size, a size of zero, and an unknown extension.
    EXPECT_EQ(LoadImageFromMemory(".png", junk, sizeof(junk)).data, nullptr);
    EXPECT_EQ(LoadImageFromMemory(".png", nullptr, 10).data, nullptr);
    EXPECT_EQ(LoadImageFromMemory(".png", junk, 0).data, nullptr);
    EXPECT_EQ(LoadImageFromMemory(".xyz", junk, sizeof(junk)).data, nullptr);
    SetTraceLogLevel(LOG_WARNING);
}

TEST(Image, FormatConversionsKeepEightBitValuesExactly) {
    Image image = sampleImage();
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    const unsigned char* rgb = static_cast<const unsigned char*>(image.data);
    const unsigned char expected[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 150, 100, 255, 255, 255};
    EXPECT_EQ(std::memcmp(rgb, expected, sizeof(expected)), 0);
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    // Pixel (1, 1) began with alpha 0. RGB stores no alpha, so the way back fills in 255 while the
    // colour stays exact.
    EXPECT_TRUE(colorNear(GetImageColor(image, 1, 1), Color{200, 150, 100, 255}, 0));
    // Every byte value survives a trip through a float format and back.
    Image ramp = GenImageColor(256, 1, BLACK);
    // GenImageColor makes RGBA pixels of four bytes, so i * 4 is the red byte of pixel i. A
    // conversion back from float that truncated instead of rounding could return some values one
    // too low.
    for (int i = 0; i < 256; ++i) {
        static_cast<unsigned char*>(ramp.data)[i * 4] = static_cast<unsigned char>(i);
    }
    ImageFormat(&ramp, PIXELFORMAT_UNCOMPRESSED_R32G32B32A32);
    ImageFormat(&ramp, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(GetImageColor(ramp, i, 0).r, i);
    UnloadImage(ramp);
    UnloadImage(image);
}

TEST(Image, FlipVerticalSwapsRows) {
    Image image = sampleImage();
    Color top = GetImageColor(image, 2, 0);
    Color bottom = GetImageColor(image, 2, 1);
    ImageFlipVertical(&image);
    EXPECT_TRUE(colorNear(GetImageColor(image, 2, 1), top, 0));
    EXPECT_TRUE(colorNear(GetImageColor(image, 2, 0), bottom, 0));
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);  // odd row length in bytes
    ImageFlipVertical(&image);
    // The second flip undoes the first, so the old top pixel (0, 0, 255, 100) is back in row 0,
    // with alpha 255 because RGB dropped the 100.
    EXPECT_TRUE(colorNear(GetImageColor(image, 2, 0), Color{top.r, top.g, top.b, 255}, 0));
    UnloadImage(image);
}

TEST(Image, TextureRoundTripThroughTheGpu) {
    zimbrel::test::HiddenWindow window;
    ASSERT_TRUE(window.ready());
    Image image = sampleImage();
    Texture2D texture = LoadTextureFromImage(image);
    ASSERT_NE(texture.id, 0u);
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(texture.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Image back = LoadImageFromTexture(texture);
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(std::memcmp(back.data, image.data, 24), 0);
    UnloadImage(back);
    UnloadTexture(texture);

    // An RGB image (rows of 9 bytes) uploads and reads back too.
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    // OpenGL assumes rows aligned to 4 bytes by default and would step 12 bytes for a 9-byte row.
    // Upload and read-back both need tight packing, or the second row comes out shifted.
    texture = LoadTextureFromImage(image);
    back = LoadImageFromTexture(texture);
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(std::memcmp(back.data, image.data, 18), 0);
    UnloadImage(back);
    UnloadTexture(texture);
    UnloadImage(image);
}

TEST(Image, ScreenshotPathOfARenderTexture) {
    // Render texture -> image -> flip -> RGB -> PNG, as screenshots are taken.
    zimbrel::test::HiddenWindow window;
    ASSERT_TRUE(window.ready());
    RenderTexture2D target = LoadRenderTexture(16, 8);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    DrawRectangle(0, 0, 16, 2, RED);
    EndTextureMode();
    Image image = LoadImageFromTexture(target.texture);
    // OpenGL stores the bottom row first, so the red band drawn over the top two rows is read back
    // at the end of the image until this flip.
    ImageFlipVertical(&image);
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    TempDir dir;
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(ExportImage(image, path.c_str()));
    UnloadImage(image);
    UnloadRenderTexture(target);

    int w = 0, h = 0, n = 0;
    unsigned char* decoded = stbi_load(path.c_str(), &w, &h, &n, 0);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(decoded[0], 230);  // top-left is red (RED is 230, 41, 55)
    // Byte 336 starts row 7, the bottom row, which must be black. Without the flip this byte would
    // be 230 and the first byte 0.
    EXPECT_EQ(decoded[(7 * 16) * 3], 0);
    stbi_image_free(decoded);
}

}  // namespace
