// The default font: stb_easy_font's built-in segment glyphs, drawn as quads, with
// raylib's default-font metrics (base size 10, spacing of size / 10 pixels).
#include <stb_easy_font.h>

#include "raylib.h"
#include "raylib_internal.h"
#include "rlgl.h"

namespace {

constexpr int kBaseSize = 10;

// Pixels between lines, as SetTextLineSpacing sets.
int& lineSpacing() {
    static int spacing = 2;
    return spacing;
}

// Next code point of UTF-8 text; malformed bytes read as '?' one at a time.
int nextCodepoint(const unsigned char*& p) {
    unsigned char c = *p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    int codepoint = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        codepoint = (codepoint << 6) | (p[i] & 0x3F);
    }
    if (length == 0) {
        ++p;
        return '?';
    }
    p += length;
    return codepoint;
}

// Index into stb_easy_font's tables; characters it lacks draw as '?'.
int glyphIndex(int codepoint) {
    if (codepoint < 32 || codepoint > 126) codepoint = '?';
    return codepoint - 32;
}

void drawSegments(float x, float y, float scale, const unsigned char* segs, int count, bool vertical) {
    for (int i = 0; i < count; ++i) {
        int len = segs[i] & 7;
        x += static_cast<float>((segs[i] >> 3) & 1);
        if (len == 0) continue;
        float y0 = y + static_cast<float>(segs[i] >> 4);
        float w = vertical ? 1.0f : static_cast<float>(len);
        float h = vertical ? static_cast<float>(len) : 1.0f;
        float left = x * scale, top = y0 * scale;
        rlTexCoord2f(0.0f, 0.0f);
        rlVertex2f(left, top);
        rlVertex2f(left, top + h * scale);
        rlVertex2f(left + w * scale, top + h * scale);
        rlVertex2f(left + w * scale, top);
    }
}

// One glyph with its top-left corner at (x, y) in pixels.
void drawGlyph(int codepoint, float x, float y, float scale) {
    int index = glyphIndex(codepoint);
    const auto& info = stb_easy_font_charinfo[index];
    const auto& next = stb_easy_font_charinfo[index + 1];
    float gx = x / scale;
    float gy = y / scale + ((info.advance & 16) ? 1.0f : 0.0f);
    drawSegments(gx, gy, scale, &stb_easy_font_hseg[info.h_seg], next.h_seg - info.h_seg, false);
    drawSegments(gx, gy, scale, &stb_easy_font_vseg[info.v_seg], next.v_seg - info.v_seg, true);
}

}  // namespace

namespace zimbrel::platform {

int fontGlyphWidth(int codepoint) {
    // stb's advance includes a one-unit gap, which raylib's metrics add as spacing.
    int advance = stb_easy_font_charinfo[glyphIndex(codepoint)].advance & 15;
    return advance > 0 ? advance - 1 : 0;
}

}  // namespace zimbrel::platform

extern "C" {

void SetTextLineSpacing(int spacing) { lineSpacing() = spacing; }

void DrawText(const char* text, int posX, int posY, int fontSize, Color color) {
    if (text == nullptr) return;
    if (fontSize < kBaseSize) fontSize = kBaseSize;
    float spacing = static_cast<float>(fontSize / kBaseSize);
    float scale = static_cast<float>(fontSize) / kBaseSize;
    float offsetX = 0.0f, offsetY = 0.0f;

    rlSetTexture(rlGetTextureIdDefault());
    rlBegin(RL_QUADS);
    rlNormal3f(0.0f, 0.0f, 1.0f);
    rlColor4ub(color.r, color.g, color.b, color.a);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        int codepoint = nextCodepoint(p);
        if (codepoint == '\n') {
            offsetY += static_cast<float>(fontSize + lineSpacing());
            offsetX = 0.0f;
            continue;
        }
        if (codepoint != ' ' && codepoint != '\t') {
            drawGlyph(codepoint, static_cast<float>(posX) + offsetX, static_cast<float>(posY) + offsetY, scale);
        }
        offsetX += static_cast<float>(zimbrel::platform::fontGlyphWidth(codepoint)) * scale + spacing;
    }
    rlEnd();
    rlSetTexture(0);
}

int MeasureText(const char* text, int fontSize) {
    if (text == nullptr || text[0] == '\0') return 0;
    if (fontSize < kBaseSize) fontSize = kBaseSize;
    int spacing = fontSize / kBaseSize;
    float scale = static_cast<float>(fontSize) / kBaseSize;
    // Widest line in font units, and the most glyphs on any line (raylib counts
    // the spacing from the longest line, not necessarily the widest).
    int lineWidth = 0, widest = 0, lineGlyphs = 0, mostGlyphs = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        int codepoint = nextCodepoint(p);
        lineGlyphs++;
        if (codepoint != '\n') {
            lineWidth += zimbrel::platform::fontGlyphWidth(codepoint);
        } else {
            if (widest < lineWidth) widest = lineWidth;
            lineWidth = 0;
            lineGlyphs = 0;
        }
        if (mostGlyphs < lineGlyphs) mostGlyphs = lineGlyphs;
    }
    if (widest < lineWidth) widest = lineWidth;
    return static_cast<int>(static_cast<float>(widest) * scale + static_cast<float>((mostGlyphs - 1) * spacing));
}

}  // extern "C"
