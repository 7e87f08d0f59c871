#include "game/ui2d/texture_bank.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;
using zimbrel::test::FontPageDesc;
using zimbrel::test::writeFontPage;

std::string captureLoad(int slot) {
    testing::internal::CaptureStderr();
    TextureBank::instance().load(slot);
    return testing::internal::GetCapturedStderr();
}

TEST(TextureBank, PathTableFollowsTheSlotRanges) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "DATA/TEX_EN/TEXASCII.PNG"},
        {1, "DATA/TEX_EN/FONT00.PNG"},
        {3, "DATA/TEX_EN/FONT02.PNG"},
        {4, ""},
        {24, ""},
        {25, "DATA/2D_EN/UI/TEX_UI27.PNG"},
        {27, "DATA/TEX_EN/NOISE_T.PNG"},
        {28, "DATA/EXI/ZM.PNG"},
        {29, "DATA/2D_EN/UI/BG00A_00.PNG"},
        {30, "DATA/2D_EN/UI/BG00A_02.PNG"},
        {32, "DATA/2D_EN/UI/BG00A_03.PNG"},
        {33, "DATA/2D_EN/UI/TEX_UI32.PNG"},
        {35, "DATA/2D_EN/UI/TEX_UI00.PNG"},
        {39, "DATA/2D_EN/UI/TEX_UI04.PNG"},
        {40, "DATA/2D_EN/UI/TEX_UI05.PNG"},
        {60, "DATA/2D_EN/UI/TEX_UI13.PNG"},
        {62, "DATA/2D_EN/UI/BG01_01.PNG"},
        {64, "DATA/2D_EN/UI/BG02_02.PNG"},
        {67, "DATA/2D_EN/UI/TEX_UI37.PNG"},
        {70, "DATA/2D_EN/UI/TEX_UI17.PNG"},
        {71, "DATA/2D_EN/UI/OMAKE00_00.PNG"},
        {75, "DATA/2D_EN/UI/OMAKE02_00.PNG"},
        {142, "DATA/2D_EN/UI/OMAKE18_03.PNG"},
        {143, "DATA/2D_EN/CHAR/CL_C00A_00.PNG"},
        {148, "DATA/2D_EN/CHAR/CL_C00C_01.PNG"},
        {149, "DATA/2D_EN/CHAR/CL_C02A_00.PNG"},
        {155, "DATA/2D_EN/CHAR/CL_C04B_00.PNG"},
        {184, "DATA/2D_EN/CHAR/CL_C17A_01.PNG"},
        {185, "DATA/2D_EN/CHAR/CL_C18A.PNG"},
        {188, "DATA/2D_EN/CHAR/CL_C19A_02.PNG"},
        {192, "DATA/2D_EN/CHAR/CL_C21A_01.PNG"},
        {193, "DATA/2D_EN/CHAR/CL_C22A.PNG"},
        {199, "DATA/2D_EN/CHAR/CL_C27A_01.PNG"},
        {200, "DATA/2D_EN/CHAR/CL_E01A.PNG"},
        {209, "DATA/2D_EN/CHAR/CL_E03D.PNG"},
        {210, "DATA/2D_EN/CHAR/CL_E04A.PNG"},
        {251, "DATA/2D_EN/CHAR/CL_E17C.PNG"},
        {255, "DATA/2D_EN/CHAR/CL_E18D.PNG"},
        {256, "DATA/2D_EN/CHAR/CL_E19A.PNG"},
        {282, "DATA/2D_EN/CHAR/CL_E27C.PNG"},
        {283, "DATA/2D_EN/UI/BG05_00.PNG"},
        {284, "DATA/2D_EN/UI/TEX_UI60.PNG"},
        {285, "DATA/TEX_EN/C_SMOKE.PNG"},
        {286, ""},
        {-1, ""},
    };
    for (const auto& [slot, path] : cases) EXPECT_EQ(TextureBank::instance().path(slot), path) << slot;
    // Slots 33 to 60 hold these UI sheets, in this order.
    const int sheets[] = {32, 33, 0,  1,  2,  3,  4,  5,  11, 34, 35, 6,  7,  8,
                          9,  10, 12, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 13};
    for (int i = 0; i < 28; ++i) {
        const std::string number = (sheets[i] < 10 ? "0" : "") + std::to_string(sheets[i]);
        EXPECT_EQ(TextureBank::instance().path(33 + i), "DATA/2D_EN/UI/TEX_UI" + number + ".PNG") << 33 + i;
    }
}

TEST(TextureBank, LoadsFromAssetsThenFromTheFontPackAndKeepsALoadedSlot) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    EXPECT_NE(captureLoad(10).find("texture: no path for id 10\n"), std::string::npos);
    EXPECT_FALSE(bank.isLoaded(10));

    // Only the pack copy exists: it is used.
    ASSERT_TRUE(writeFontPage(m.assets / ("PACKS/FONT/" + bank.path(1)), FontPageDesc{}));
    EXPECT_EQ(captureLoad(1).find("texture:"), std::string::npos);
    ASSERT_TRUE(bank.isLoaded(1));
    EXPECT_EQ(bank.width(1), 128);
    EXPECT_EQ(m.record(1).pixels, zimbrel::test::fontPagePixels(FontPageDesc{}));

    // A second load changes nothing, also when the file changed.
    FontPageDesc small;
    small.width = small.height = 64;
    ASSERT_TRUE(writeFontPage(m.assets / bank.path(1), small));
    bank.load(1);
    EXPECT_EQ(bank.width(1), 128);
    EXPECT_EQ(m.backend.textures.size(), 1u);

    // Missing everywhere: the pack path is named.
    const std::string log = captureLoad(26);
    EXPECT_NE(
        log.find("texture: failed to load " + (m.assets / "PACKS" / "FONT" / "DATA/TEX_EN/SUBTRACT.PNG").string()),
        std::string::npos)
        << log;
    EXPECT_FALSE(bank.isLoaded(26));
}

// A PNG's bytes with the length of its first chunk of `type` set to `length`.
std::string withChunkLength(std::string png, const char* type, uint32_t length) {
    const size_t at = png.find(type);
    if (at == std::string::npos || at < 4) return png;
    for (int k = 0; k < 4; ++k) png[at - 4 + k] = static_cast<char>(length >> (24 - 8 * k));
    return png;
}

// Pictures from the player's files: anything that is not a PNG of a sane size fails like a missing file.
TEST(TextureBank, UndecodableOrOversizedPicturesCountAsFailedLoads) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    ASSERT_TRUE(writeFontPage(m.assets / "valid.png", FontPageDesc{}));
    const std::string valid = zimbrel::test::readFile(m.assets / "valid.png");
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // in the log line
    };
    const Case cases[] = {
        {"text", "not a picture at all, just some words", ""},
        // An oversized header is named with the size it announces.
        {"too wide", header + be32(9000) + be32(16) + std::string(40, '\0'),
         ": not a picture the game can use (9000 x 16 pixels, more than 8192 a side)"},
        {"too tall", header + be32(16) + be32(8193) + std::string(40, '\0'),
         ": not a picture the game can use (16 x 8193 pixels, more than 8192 a side)"},
        {"cut short", valid.substr(0, valid.size() / 2), ""},
        {"empty", "", ""},
        // The decoder would grow its buffer to a chunk's claimed length, or to the rows a
        // header of a sane size announces, before finding the bytes are not there.
        {"chunk past the end", withChunkLength(valid, "IDAT", 0x7ffffff0u),
         ": not a picture the game can use (its chunks do not hold its pixels)"},
        {"last chunk's header past the end",
         valid.substr(0, valid.size() - 12) + be32(0x49454e44u) + "IDAT" + std::string(1, '\x82'),
         ": not a picture the game can use (its chunks do not hold its pixels)"},
        {"rows no IDAT holds", valid.substr(0, 16) + be32(8192) + be32(8192) + valid.substr(24),
         ": not a picture the game can use (its chunks do not hold its pixels)"},
    };
    for (const Case& c : cases) {
        zimbrel::test::writeFile(m.assets / bank.path(29), c.bytes);
        bank.unloadAll();  // forgets the last case's failure
        const std::string log = captureLoad(29);
        EXPECT_NE(log.find("texture: failed to load "), std::string::npos) << c.name;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        EXPECT_FALSE(bank.isLoaded(29)) << c.name;
    }
    EXPECT_TRUE(m.backend.textures.empty());
}

// A PNG of one picture whose one IDAT chunk holds `zlib` (the rows, compressed).
std::string pngOfRows(uint32_t side, uint8_t bitDepth, uint8_t colourType, const std::string& zlib) {
    const auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = type + data;
        uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of the type and data, as every chunk ends
        for (const char c : body) {
            crc ^= static_cast<uint8_t>(c);
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return be32(static_cast<uint32_t>(data.size())) + body + be32(~crc);
    };
    const std::string header =
        be32(side) + be32(side) + std::string{static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

// The chunk check counts the bytes of the rows in the picture's own pixel format. The
// rows of a 256 x 256 grey picture of zeros, compressed by zlib at its best, take 31
// bytes at 1 bit a pixel and 84 at 8 bits, and decode. Under a header of more bits or
// channels the same IDAT cannot hold the rows (1032 bytes at most from each of its
// bytes) and the picture is refused for its chunks before the decoder sizes anything.
TEST(TextureBank, TheChunkCheckCountsTheRowsOfThePixelFormat) {
    MemoryBank m;
    const std::string grey1Rows(
        "\x78\xda\xed\xc1\x01\x0d\x00\x00\x00\xc2\xa0\xf7\x4f\x6d\x0e\x37\xa0\x00\x00\x00\x00\x00"
        "\x00\x00\x00\xbe\x0d\x21\x00\x00\x01",
        31);
    const std::string grey8Rows = std::string("\x78\xda\xed\xc1\x01\x01\x00\x00\x00\x80\x90\xfe\xaf\xee\x08\x0a", 16) +
                                  std::string(63, '\0') + std::string("\x18\x01\x0f\x00\x01", 5);
    struct Case {
        const char* name;
        uint8_t bitDepth;
        uint8_t colourType;
        const std::string& rows;
        bool decodes;  // else refused for its chunks
    };
    // Row bytes (a filter byte and the samples) against 1032 x the IDAT bytes.
    const Case cases[] = {
        {"1-bit grey", 1, 0, grey1Rows, true},                   // 256 x 33 <= 31,992
        {"8-bit grey over 1-bit rows", 8, 0, grey1Rows, false},  // 256 x 257 > 31,992
        {"8-bit grey", 8, 0, grey8Rows, true},                   // 256 x 257 <= 86,688
        {"16-bit grey", 16, 0, grey8Rows, false},                // 256 x 513 > 86,688
        {"8-bit grey and alpha", 8, 4, grey8Rows, false},        // 256 x 513
        {"8-bit RGB", 8, 2, grey8Rows, false},                   // 256 x 769
        {"8-bit RGBA", 8, 6, grey8Rows, false},                  // 256 x 1025
    };
    for (const Case& c : cases) {
        const auto file = m.assets / "rows.png";
        zimbrel::test::writeFile(file, pngOfRows(256, c.bitDepth, c.colourType, c.rows));
        std::string reason;
        Image image = textureLoadPng(file, &reason);
        if (c.decodes) {
            EXPECT_EQ(reason, "") << c.name;
            EXPECT_EQ(image.width, 256) << c.name;
            EXPECT_EQ(image.height, 256) << c.name;
            EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE) << c.name;
        } else {
            EXPECT_EQ(image.data, nullptr) << c.name;
            EXPECT_EQ(reason, std::string(kNotAPictureText) + " (its chunks do not hold its pixels)") << c.name;
        }
        if (image.data != nullptr) UnloadImage(image);
    }
}

// A scene that keeps a texture at its init and shows it later asks twice; a
// missing one is read and logged once per scene, and tried again in the next.
TEST(TextureBank, AFailedLoadIsTriedOncePerScene) {
    struct Still : Scene {
        void init() override {}
        void leave() override {}
        void tick() override {}
    } still;
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    SceneManager& scenes = SceneManager::instance();
    // A scene table of the test's own, the process-wide one put back at the end:
    // a later test must never meet `still` once it is gone.
    struct Restore {
        SceneManager& scenes;
        SceneManager saved;
        ~Restore() { scenes = saved; }
    } restore{scenes, scenes};
    scenes.reset();
    scenes.add("SceneA..", &still);
    scenes.add("SceneB..", &still);
    const auto enter = [&scenes](const char* id) {
        scenes.start(sceneIdPack(id));
        scenes.tick();
    };
    enter("SceneA..");
    const uint32_t reads = bank.fileReads();
    EXPECT_NE(captureLoad(36).find("texture: failed to load "), std::string::npos);
    testing::internal::CaptureStderr();
    bank.keep(36);
    bank.load(36);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bank.fileReads(), reads + 1);
    EXPECT_NE(captureLoad(10).find("texture: no path for id 10"), std::string::npos);
    EXPECT_EQ(captureLoad(10), "");

    // The file arrives: this scene does not look again, the next one does.
    ASSERT_TRUE(writeFontPage(m.assets / bank.path(36), FontPageDesc{}));
    bank.load(36);
    EXPECT_FALSE(bank.isLoaded(36));
    enter("SceneB..");
    EXPECT_EQ(captureLoad(36), "");
    EXPECT_TRUE(bank.isLoaded(36));
    EXPECT_EQ(bank.fileReads(), reads + 2);

    // The same scene entered again counts as a new one.
    enter("SceneB..");
    EXPECT_NE(captureLoad(37).find("texture: failed to load "), std::string::npos);
    EXPECT_EQ(captureLoad(37), "");
    enter("SceneB..");
    EXPECT_NE(captureLoad(37).find("texture: failed to load "), std::string::npos);
}

TEST(TextureBank, AFontPageOfAnotherSizeLogsOneWarning) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    FontPageDesc odd;
    odd.width = 256;
    ASSERT_TRUE(writeFontPage(m.assets / bank.path(2), odd));
    ASSERT_TRUE(writeFontPage(m.assets / bank.path(3), FontPageDesc{}));
    ASSERT_TRUE(writeFontPage(m.assets / bank.path(29), odd));  // not a font page
    const std::string oddLog = captureLoad(2);
    EXPECT_NE(oddLog.find("texture: font page "), std::string::npos) << oddLog;
    EXPECT_NE(oddLog.find(" is 256 x 128, glyphs are placed for 128 x 128"), std::string::npos) << oddLog;
    EXPECT_TRUE(bank.isLoaded(2));
    EXPECT_EQ(captureLoad(3).find("texture:"), std::string::npos);
    EXPECT_EQ(captureLoad(29).find("texture:"), std::string::npos);
}

TEST(TextureBank, DynamicSlotsAreHandedOutFirstFreeUpToEleven) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    for (int i = 0; i < 11; ++i) EXPECT_EQ(bank.createDynamic(4, 2), 286 + i);
    EXPECT_EQ(bank.createDynamic(4, 2), -1);
    EXPECT_EQ(bank.createDynamic(0, 2), -1);
    bank.unload(290);
    EXPECT_EQ(bank.pixels(290), nullptr);
    EXPECT_TRUE(m.backend.textures.at(1004).released);
    EXPECT_EQ(bank.createDynamic(8, 8), 290);
    EXPECT_EQ(bank.width(290), 8);
    const uint32_t* pixels = bank.pixels(290);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(pixels[i], 0u);
    EXPECT_EQ(bank.pixels(1), nullptr);  // not dynamic
}

TEST(TextureBank, UploadWidensTheConsoleAlphaAndKeepsTheBuffer) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    const int slot = bank.createDynamic(5, 1);
    uint32_t* pixels = bank.pixels(slot);
    const uint32_t written[5] = {0x80102030u, 0x40102030u, 0xFF102030u, 0x00102030u, 0x01A0B0C0u};
    std::copy(written, written + 5, pixels);
    bank.upload(slot);
    const std::vector<uint8_t>& gpu = m.record(slot).pixels;
    const int expectedAlpha[5] = {255, 127, 255, 0, 1};  // a x 255 / 128, truncating; above 128: 255
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gpu[static_cast<size_t>(4 * i + 3)], expectedAlpha[i]) << i;
        EXPECT_EQ(gpu[static_cast<size_t>(4 * i)], written[i] & 0xFF) << i;
        EXPECT_EQ(pixels[i], written[i]) << i;
    }
    EXPECT_EQ(m.record(slot).updates, 1);
}

TEST(TextureBank, OutOfRangeSlotsAreIgnored) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    for (int slot : {-1, 297, 400}) {
        bank.load(slot);
        bank.unload(slot);
        bank.upload(slot);
        EXPECT_FALSE(bank.isLoaded(slot));
        EXPECT_EQ(bank.texture(slot), nullptr);
        EXPECT_EQ(bank.width(slot), 0);
        EXPECT_EQ(bank.pixels(slot), nullptr);
    }
    EXPECT_TRUE(m.backend.textures.empty());
}

}  // namespace
}  // namespace zimbrel::game
