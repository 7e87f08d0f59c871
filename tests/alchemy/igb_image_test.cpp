/*
 * Builds image objects in memory, decodes them to RGBA bytes and checks the pixels or the error
 * text, then checks how filter and wrap codes map to rlgl constants. The image tests share one
 * path: helpers add objects to an IgbBuilder and return their indices, parseImageFile turns the
 * builder's bytes into a file, and igbDecodeImage reads the object at a returned index. A colour
 * table has to be added before its image, because the image is given the table's index. The
 * builder must hold every object before it is parsed.
 */
#include "alchemy/igb_file.h"
#include "alchemy/igb_image.h"
#include "alchemy/igb_texture.h"
#include "fixtures/igb_scene_writer.h"

#include "rlgl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

std::unique_ptr<IgbFile> parseImageFile(const IgbBuilder& b) {
    auto file = makeIgbFile();
    std::string error;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns one. After a failed parse the test therefore still goes
    // on with this file.
    EXPECT_TRUE(file->parse(b.bytes(), &error)) << error;
    return file;
}

using Pixel = std::array<uint8_t, 4>;

// Pixels lie four bytes apart in R, G, B, A order, so pixel 2 starts at byte 8. Nothing checks the
// range: i must be below width times height, and callers first assert that the decode succeeded.
Pixel pixelAt(const DecodedImage& image, size_t i) {
    return {image.pixels[i * 4], image.pixels[i * 4 + 1], image.pixels[i * 4 + 2], image.pixels[i * 4 + 3]};
}

// A 256-entry, 4-byte table whose entry i is (i, 0, 0, 0x80), with 8 red and 16 blue.
std::vector<uint8_t> swizzledTable() {
    std::vector<uint8_t> t;
    for (int i = 0; i < 256; ++i) t.insert(t.end(), {uint8_t(i), 0, 0, 0x80});
    t[8 * 4 + 0] = 255;
    // The loop left 16 in the red byte of this entry; unless it is cleared, the entry would be
    // (16, 0, 255) and not pure blue.
    t[16 * 4 + 0] = 0;
    t[16 * 4 + 2] = 255;
    return t;
}

}  // namespace

TEST(IgbImage, DirectFormatsAndAlphaScale) {
    IgbBuilder b;
    // The four alphas cover the scaling, in which 0x80 already means opaque: the value is doubled
    // and capped at 255. So 0x01 gives 2, 0x7F gives 254, and both 0x80 and 0xFF give 255.
    const int i32 = igbImage(b, {.name = "rgba", .width = 4, .height = 1, .bitsDepth = 32,
                                 .pixels = {1, 2, 3, 0x80, 4, 5, 6, 0xFF, 7, 8, 9, 0x01, 10, 11, 12, 0x7F}});
    const int i24 = igbImage(b, {.width = 2, .height = 1, .bitsDepth = 24, .pixels = {1, 2, 3, 4, 5, 6}});
    // Texels are little-endian 16-bit words with red in the low five bits, then green, then blue,
    // and alpha in the top bit. A channel is shifted left by three without filling the low bits,
    // so its maximum of 31 becomes 248, not 255.
    const int i16 = igbImage(b, {.width = 3, .height = 1, .bitsDepth = 16, .pixels = {0x00, 0x80, 0xFF, 0x7F, 0x21, 0x04}});
    const auto file = parseImageFile(b);

    std::string error;
    const auto a = igbDecodeImage(*file->objectAt(i32), &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->name, "rgba");
    EXPECT_EQ(a->width, 4u);
    EXPECT_EQ(pixelAt(*a, 0), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(*a, 1), (Pixel{4, 5, 6, 255}));
    EXPECT_EQ(pixelAt(*a, 2), (Pixel{7, 8, 9, 2}));
    EXPECT_EQ(pixelAt(*a, 3), (Pixel{10, 11, 12, 254}));

    const auto c = igbDecodeImage(*file->objectAt(i24), &error);
    ASSERT_TRUE(c) << error;
    // The source has no alpha byte, so the decoder supplies 255. Checking the second pixel also
    // proves the three-byte step.
    EXPECT_EQ(pixelAt(*c, 1), (Pixel{4, 5, 6, 255}));

    const auto d = igbDecodeImage(*file->objectAt(i16), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(pixelAt(*d, 0), (Pixel{0, 0, 0, 255}));        // 0x8000
    EXPECT_EQ(pixelAt(*d, 1), (Pixel{248, 248, 248, 0}));    // 0x7FFF
    EXPECT_EQ(pixelAt(*d, 2), (Pixel{8, 8, 8, 0}));          // 0x0421: one step in each channel
}

TEST(IgbImage, IndexedImagesThroughTheColourTable) {
    IgbBuilder b;
    // 256 entries are stored swizzled; 16 entries are used as they are.
    const int big = igbClut(b, 256, 4, swizzledTable());
    // Indices 8 and 16 hit the two marked entries. 20 and 40 show that the exchange covers whole
    // runs of eight and repeats: within each 32 entries, 8-15 trade places with 16-23.
    const int i8 = igbImage(b, {.width = 4, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {8, 16, 20, 40}, .clut = big});
    std::vector<uint8_t> small;
    for (int i = 0; i < 16; ++i) small.insert(small.end(), {uint8_t(i * 10), 0, 0, 0x40});
    const int little = igbClut(b, 16, 4, small);
    // Index 200 lies past the 16 entries. The decode still succeeds and yields a fully transparent
    // black pixel.
    const int i8small = igbImage(b, {.width = 2, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {9, 200}, .clut = little});
    // Three 4-bit texels need two bytes, the count being rounded up. The high nibble of 0xF3 is
    // left over and belongs to no pixel.
    const int i4 = igbImage(b, {.width = 3, .height = 1, .bitsDepth = 0, .bitsIdx = 4, .pixels = {0x21, 0xF3}, .clut = little});
    // Two-byte entries use the same layout as 16-bit texels: 0x801F is full red with the alpha bit
    // set, 0x03E0 is full green with it clear.
    const int clut16 = igbClut(b, 2, 2, {0x1F, 0x80, 0xE0, 0x03});
    const int i16clut = igbImage(b, {.width = 2, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {0, 1}, .clut = clut16});
    const auto file = parseImageFile(b);

    std::string error;
    const auto a = igbDecodeImage(*file->objectAt(i8), &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(pixelAt(*a, 0), (Pixel{0, 0, 255, 255}));  // index 8 reads the entry stored at 16
    EXPECT_EQ(pixelAt(*a, 1), (Pixel{255, 0, 0, 255}));  // index 16 reads the entry stored at 8
    EXPECT_EQ(pixelAt(*a, 2), (Pixel{12, 0, 0, 255}));   // 20 reads 12
    EXPECT_EQ(pixelAt(*a, 3), (Pixel{48, 0, 0, 255}));   // and so in every group of 32: 40 reads 48

    const auto s = igbDecodeImage(*file->objectAt(i8small), &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(pixelAt(*s, 0), (Pixel{90, 0, 0, 128}));  // a 16-entry table is not reordered
    EXPECT_EQ(pixelAt(*s, 1), (Pixel{0, 0, 0, 0}));     // index beyond the table

    const auto f = igbDecodeImage(*file->objectAt(i4), &error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(pixelAt(*f, 0), (Pixel{10, 0, 0, 128}));  // low nibble first
    EXPECT_EQ(pixelAt(*f, 1), (Pixel{20, 0, 0, 128}));
    EXPECT_EQ(pixelAt(*f, 2), (Pixel{30, 0, 0, 128}));  // third pixel: low nibble of the second byte

    const auto g = igbDecodeImage(*file->objectAt(i16clut), &error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(pixelAt(*g, 0), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*g, 1), (Pixel{0, 248, 0, 0}));
}

TEST(IgbImage, EmptyImageDecodesWithoutPixels) {
    IgbBuilder b;
    // One zero side is enough to make the image empty. The depth of 99 and the absent pixel block
    // show that success is decided before format or data is looked at.
    const int image = igbImage(b, {.width = 0, .height = 7, .bitsDepth = 99, .noPixels = true});
    const auto file = parseImageFile(b);
    const auto decoded = igbDecodeImage(*file->objectAt(image), nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->pixels.empty());
}

TEST(IgbImage, BadImagesFailWithTheirMessage) {
    // Each case spoils one image and names the exact message expected. The comparison is on the
    // full text, so rewording an error in the decoder means changing it here too.
    struct Case {
        const char* name;
        std::function<int(IgbBuilder&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"clut without data",
         [](IgbBuilder& b) {
             // The table is written field by field instead of through igbClut, so that _pData can
             // be left out.
             const int clut = b.object("igClut", {{"_numEntries", igbUInt(4)}, {"_stride", igbInt(4)}});
             return igbImage(b, {.width = 1, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {0}, .clut = clut});
         },
         "igClut without _pData"},
        {"clut stride 3",
         [](IgbBuilder& b) {
             return igbImage(b, {.width = 1, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {0},
                                 .clut = igbClut(b, 1, 3, {1, 2, 3})});
         },
         "unsupported clut stride 3"},
        {"clut entries beyond its block",
         [](IgbBuilder& b) {
             // 0x40000001 entries of 4 bytes wrap to 4 in 32-bit arithmetic, exactly the size of
             // the block, so the size must be computed wider. The count also exceeds 256, yet the
             // data message is expected: that check comes first.
             return igbImage(b, {.width = 1, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {0},
                                 .clut = igbClut(b, 0x40000001, 4, {1, 2, 3, 4})});
         },
         "igClut data too small"},
        {"8-bit short",
         [](IgbBuilder& b) {
             // The table is valid here, which leaves the pixel block, two bytes for three texels,
             // as the only cause of failure.
             return igbImage(b, {.width = 3, .height = 1, .bitsDepth = 0, .bitsIdx = 8, .pixels = {0, 0},
                                 .clut = igbClut(b, 1, 4, {1, 2, 3, 4})});
         },
         "8-bit image data too small"},
        {"4-bit short",
         [](IgbBuilder& b) {
             // Three texels need two bytes. Rounding the half byte down would accept the single
             // byte given.
             return igbImage(b, {.width = 3, .height = 1, .bitsDepth = 0, .bitsIdx = 4, .pixels = {0},
                                 .clut = igbClut(b, 1, 4, {1, 2, 3, 4})});
         },
         "4-bit image data too small"},
        {"index depth 2",
         [](IgbBuilder& b) {
             return igbImage(b, {.width = 1, .height = 1, .bitsDepth = 0, .bitsIdx = 2, .pixels = {0},
                                 .clut = igbClut(b, 1, 4, {1, 2, 3, 4})});
         },
         "unsupported index depth 2"},
        {"32-bit short",
         [](IgbBuilder& b) {
             return igbImage(b, {.width = 2, .height = 1, .bitsDepth = 32, .pixels = {1, 2, 3, 4, 5}});
         },
         "32-bit image data too small"},
        {"24-bit short",
         [](IgbBuilder& b) {
             return igbImage(b, {.width = 2, .height = 1, .bitsDepth = 24, .pixels = {1, 2, 3}});
         },
         "24-bit image data too small"},
        {"16-bit without data",
         [](IgbBuilder& b) { return igbImage(b, {.width = 1, .height = 1, .bitsDepth = 16, .noPixels = true}); },
         "16-bit image data too small"},
        // The largest image the fields allow is refused from its size before anything is allocated.
        {"huge 32-bit",
         [](IgbBuilder& b) {
             // In 32 bits this width times height wraps to 1 texel, or 4 bytes, which the block
             // would satisfy. The side limit has to be tested before any such product is trusted.
             return igbImage(b, {.width = 0xFFFFFFFF, .height = 0xFFFFFFFF, .bitsDepth = 32, .pixels = {1, 2, 3, 4}});
         },
         "image of 4294967295 x 4294967295 texels, more than 4096 a side"},
        {"huge 4-bit",
         [](IgbBuilder& b) {
             return igbImage(b, {.width = 0xFFFFFFFF, .height = 0xFFFFFFFF, .bitsDepth = 0, .bitsIdx = 4,
                                 .pixels = {1}, .clut = igbClut(b, 1, 4, {1, 2, 3, 4})});
         },
         "image of 4294967295 x 4294967295 texels, more than 4096 a side"},
        // Damaged sizes that the data would cover: refused all the same.
        {"one texel wider than the limit",
         [](IgbBuilder& b) {
             return igbImage(b,
                             {.width = 4097, .height = 1, .bitsDepth = 32, .pixels = std::vector<uint8_t>(4097 * 4)});
         },
         "image of 4097 x 1 texels, more than 4096 a side"},
        {"one texel higher than the limit",
         [](IgbBuilder& b) {
             return igbImage(b,
                             {.width = 1, .height = 4097, .bitsDepth = 16, .pixels = std::vector<uint8_t>(4097 * 2)});
         },
         "image of 1 x 4097 texels, more than 4096 a side"},
        {"table longer than an 8-bit index reaches",
         [](IgbBuilder& b) {
             // The block holds all 257 entries, so the data check passes and the entry limit is
             // what refuses the table.
             return igbImage(b, {.width = 1,
                                 .height = 1,
                                 .bitsDepth = 0,
                                 .bitsIdx = 8,
                                 .pixels = {0},
                                 .clut = igbClut(b, 257, 4, std::vector<uint8_t>(257 * 4))});
         },
         "igClut of 257 entries, more than 256"},
        {"8 bits without a table",
         [](IgbBuilder& b) { return igbImage(b, {.width = 1, .height = 1, .bitsDepth = 8, .pixels = {0}}); },
         "unsupported image format bits=8"},
    };
    for (const Case& c : cases) {
        // A fresh builder and error string for each case keep objects and messages from carrying
        // over.
        IgbBuilder b;
        const int image = c.make(b);
        const auto file = parseImageFile(b);
        std::string error;
        EXPECT_FALSE(igbDecodeImage(*file->objectAt(image), &error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
}

TEST(IgbTextureSampling, FilterAndWrapCodes) {
    struct Case {
        int code;
        // Magnification never uses mip levels, so one column serves it. Minification has two,
        // because in OpenGL a mip filter on a texture without its mip levels leaves it incomplete.
        int mag, minWithMips, minWithout;
    };
    const Case cases[] = {
        {0, RL_TEXTURE_FILTER_NEAREST, RL_TEXTURE_FILTER_NEAREST, RL_TEXTURE_FILTER_NEAREST},
        {1, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR},
        {2, RL_TEXTURE_FILTER_NEAREST, RL_TEXTURE_FILTER_MIP_NEAREST, RL_TEXTURE_FILTER_NEAREST},
        {3, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR_MIP_NEAREST, RL_TEXTURE_FILTER_LINEAR},
        {4, RL_TEXTURE_FILTER_NEAREST, RL_TEXTURE_FILTER_NEAREST_MIP_LINEAR, RL_TEXTURE_FILTER_NEAREST},
        {5, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_MIP_LINEAR, RL_TEXTURE_FILTER_LINEAR},
        {6, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR},
        {-1, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR, RL_TEXTURE_FILTER_LINEAR},
    };
    // Without mips, codes 2 to 5 fall back to the plain filter that magnification uses. Codes
    // outside 0 to 5, tried here as 6 and -1, give linear throughout.
    for (const Case& c : cases) {
        EXPECT_EQ(textureMagFilterGl(c.code), c.mag) << c.code;
        EXPECT_EQ(textureMinFilterGl(c.code, true), c.minWithMips) << c.code;
        EXPECT_EQ(textureMinFilterGl(c.code, false), c.minWithout) << c.code;
    }
    // Codes 0 and 2 clamp, 1 and 3 repeat.
    EXPECT_EQ(textureWrapGl(0), RL_TEXTURE_WRAP_CLAMP);
    EXPECT_EQ(textureWrapGl(2), RL_TEXTURE_WRAP_CLAMP);
    EXPECT_EQ(textureWrapGl(1), RL_TEXTURE_WRAP_REPEAT);
    EXPECT_EQ(textureWrapGl(3), RL_TEXTURE_WRAP_REPEAT);
}
