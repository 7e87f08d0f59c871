// Bitmap-font text on the virtual screen. The printer is the single pen:
// callers set its fields, then print; every character becomes one glyph
// sprite (or, in primitive mode, one quarter-turned primitive for vertical
// text) of the English font on texture slots 1..3. Glyphs live until `clear`,
// which runs before every logic tick, so text is printed again each tick.
//
// Formats go through the checked formatter (text_format.h), never printf:
// a text of the string table cannot make the printer read missing arguments.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "game/ui2d/prim_list.h"
#include "game/ui2d/text_format.h"

namespace zimbrel::game {

struct SpriteNode;

class TextPrinter {
public:
    static constexpr int kMaxGlyphs = 512;
    static constexpr int kFontGlyphs = 115;
    static constexpr int kGlyphsPerPage = 56;
    static constexpr int kFirstFontSlot = 1;
    static constexpr size_t kPrintLimit = 287;
    static constexpr size_t kMeasureLimit = 127;

    // The four vertices, texture coordinates and colours of a primitive glyph.
    struct GlyphPrimBuffer {
        std::array<PrimVertex, 4> vertices{};
        std::array<float, 8> texCoords{};
        std::array<uint32_t, 4> colours{};
    };

    static TextPrinter& instance();

    // Defaults (scale 8 x 8, colour 0xFFFFFFFF, layer 0, spacing 1, proportional),
    // pen (0, 0), depth 0, nothing emitted; builds the lead-byte index.
    void init();

    // Formats (checked) and emits the glyphs at the pen; the pen ends after the last glyph.
    template <typename... Args>
    void print(std::string_view format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        printArgs(format, list);
    }
    // Width of the widest of the first four lines, nothing emitted.
    template <typename... Args>
    float measure(std::string_view format, const Args&... args) const {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        return measureArgs(format, list);
    }
    void printArgs(std::string_view format, std::span<const FormatArg> args);
    float measureArgs(std::string_view format, std::span<const FormatArg> args) const;

    // Frees every glyph object emitted since the last clear; main calls it before every tick.
    void clear();

    // The glyph of the character at `bytes` (NUL-terminated), -1 for none; `length` gets 1 or 2.
    int glyphIndex(const char* bytes, int* length) const;
    // The glyph of a two-byte Shift-JIS code; 0 when the font has none.
    int glyphIndexSjis(const unsigned char* bytes) const;

    // The glyph's page slot and its cell's texture coordinates (normalised by 128).
    static int glyphSlot(int glyph);
    struct GlyphUv {
        float uL, vT, uR, vB;
    };
    static GlyphUv glyphUv(int glyph);
    static float glyphXOffset(int glyph);
    static float glyphAdvance(int glyph);

    int primMode = 0;  // 1: vertical text of primitives running upwards
    float penX = 0;
    float penY = 0;
    float depth = 0;
    float scaleX = 8;  // half width of a glyph cell on screen
    float scaleY = 8;
    uint32_t colour = 0xFFFFFFFF;
    int layer = 0;
    float spacing = 1.0f;
    int proportional = 1;

    std::array<SpriteNode*, kMaxGlyphs> glyphSprites{};
    std::array<PrimObject*, kMaxGlyphs> glyphPrims{};
    std::array<std::unique_ptr<GlyphPrimBuffer>, kMaxGlyphs> glyphBuffers{};
    std::array<int, kMaxGlyphs> glyphKinds{};  // 0 sprite, 1 primitive
    int count = 0;
    std::array<uint16_t, 256> leadIndex{};

private:
    bool emitSprite(int glyph, float x, float y);
    bool emitPrim(int glyph, float x, float y);
};

// Centres a measured text on the virtual screen: x when w > 0, y when h > 0.
void textCenterPos(float w, float h, float* x, float* y);

// A text of the system's own in UTF-8 (a file path) as the font can show it:
// printable ASCII as it stands, the font's wide forms for _ ~ and \ (whose byte
// the game's texts take for the yen sign), and "?" for each character the font
// lacks (accented letters, other scripts, control bytes).
std::string fontTextOf(std::string_view text);

}  // namespace zimbrel::game
