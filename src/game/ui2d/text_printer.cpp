/*
 * Turns formatted text into glyph objects: each character is mapped to an index in the font table,
 * and the index gives the texture page, the cell on it, the offset and the advance. printArgs
 * moves a local pen and hands each glyph to emitSprite or emitPrim, which record it in parallel
 * arrays filled up to count; clear walks those arrays to give the objects back. measureArgs looks
 * up the same glyphs but only adds their advances.
 */
#include "game/ui2d/text_printer.h"

#include <cctype>
#include <cmath>
#include <string>

#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {

// One character of the font. A negative xOffset shifts its cell to the left of the pen; advance is
// how far the pen then moves on.
struct GlyphInfo {
    uint16_t code;  // Shift-JIS
    float xOffset;  // font-cell units (16 per cell at the default scale)
    float advance;
};

// The English font, in ascending code order; a glyph's index is its position.
constexpr std::array<GlyphInfo, TextPrinter::kFontGlyphs> kGlyphs = {{
    {0x8140, 0, 6},      {0x8143, 0, 7},      {0x8144, 0, 7},      {0x8145, -5.5f, 5},  {0x8146, -5.5f, 5},
    {0x8147, -5.5f, 5},  {0x8148, -2.5f, 11}, {0x8149, -5, 6},     {0x8151, 0, 15},     {0x815E, 0, 15},
    {0x815F, 0, 15},     {0x8160, 0, 16},     {0x8162, 0, 7},      {0x8163, 0, 16},     {0x8165, -6, 4},
    {0x8166, 1, 7},      {0x8167, -9, 7},     {0x8168, 0, 7},      {0x8169, -10, 6},    {0x816A, 0, 6},
    {0x817B, -1, 14},    {0x817C, -1, 14},    {0x817E, -1, 14},    {0x8181, -1, 14},    {0x8183, -1, 14},
    {0x8184, -1, 14},    {0x8190, -3, 10},    {0x8193, -0.5f, 15}, {0x8194, -3, 10},    {0x8195, -2.5f, 11},
    {0x8196, -3.5f, 9},  {0x8197, -0.5f, 15}, {0x819B, -0.5f, 15}, {0x819D, -0.5f, 15}, {0x81A0, -0.5f, 15},
    {0x81A3, -0.5f, 15}, {0x81A5, -0.5f, 15}, {0x81A6, -0.5f, 15}, {0x824F, -2, 12},    {0x8250, -2, 12},
    {0x8251, -2, 12},    {0x8252, -2, 12},    {0x8253, -2, 12},    {0x8254, -2, 12},    {0x8255, -2, 12},
    {0x8256, -2, 12},    {0x8257, -2, 12},    {0x8258, -2, 12},    {0x8260, -1, 13},    {0x8261, -2.5f, 11},
    {0x8262, -2.5f, 12}, {0x8263, -1.5f, 13}, {0x8264, -3, 10},    {0x8265, -3, 9.5f},  {0x8266, -2, 12},
    {0x8267, -2.5f, 11}, {0x8268, -6, 6},     {0x8269, -3.5f, 9},  {0x826A, -2.5f, 11}, {0x826B, -3, 10},
    {0x826C, -1, 14},    {0x826D, -2, 12},    {0x826E, -1, 14},    {0x826F, -3, 10},    {0x8270, -1.5f, 13},
    {0x8271, -2, 12},    {0x8272, -3, 10},    {0x8273, -3, 10},    {0x8274, -2.5f, 11}, {0x8275, -3, 10},
    {0x8276, -1, 15},    {0x8277, -3.5f, 9},  {0x8278, -2.5f, 11}, {0x8279, -3, 10},    {0x8281, -3.5f, 9},
    {0x8282, -3, 10},    {0x8283, -2.5f, 9},  {0x8284, -3, 11},    {0x8285, -3.5f, 9},  {0x8286, -4, 8},
    {0x8287, -3, 10},    {0x8288, -3.5f, 9},  {0x8289, -5, 6},     {0x828A, -5, 6},     {0x828B, -3.5f, 8},
    {0x828C, -5.5f, 6},  {0x828D, -1.5f, 13}, {0x828E, -3.5f, 9},  {0x828F, -3, 11},    {0x8290, -3, 10},
    {0x8291, -3.5f, 9},  {0x8292, -4.5f, 7},  {0x8293, -5, 8},     {0x8294, -4.5f, 7},  {0x8295, -3.5f, 9},
    {0x8296, -4, 8},     {0x8297, -2.5f, 11}, {0x8298, -4, 8},     {0x8299, -3.5f, 9},  {0x829A, -4, 8},
    {0x88F3, 0, 15},     {0x8974, 0, 15},     {0x8C59, 0, 15},     {0x8C95, 0, 15},     {0x8D9C, 0, 15},
    {0x8F65, 0, 15},     {0x8FBB, 0, 15},     {0x9053, 0, 15},     {0x928E, 0, 15},     {0x93F7, 0, 15},
    {0x94A0, 0, 15},     {0x959E, 0, 15},     {0x95B6, 0, 15},     {0x9783, 0, 15},     {0x9867, 0, 15},
}};

// These three are positions in kGlyphs and must be adjusted if entries are added or removed before
// them. Digits and letters are found by adding to them, so each run has to stay unbroken: `C` is
// 48 + 2 = 50.
constexpr int kGlyphZero = 38;    // full-width 0
constexpr int kGlyphUpperA = 48;  // full-width A
constexpr int kGlyphLowerA = 74;  // full-width a

// ASCII punctuation shown as its full-width form.
uint16_t punctuationCode(unsigned char c) {
    switch (c) {
        case '+': return 0x817B;
        case '-': return 0x817C;
        case '*': return 0x8196;
        case '/': return 0x815E;
        case '=': return 0x8181;
        case '.': return 0x8144;
        case ',': return 0x8143;
        case ':': return 0x8146;
        case '\'': return 0x8166;
        case ';': return 0x8147;
        case '\\': return 0x818F;  // the yen sign: not in the English font
        case '?': return 0x8148;
        case '!': return 0x8149;
        case '#': return 0x8194;
        case '$': return 0x8190;
        case '%': return 0x8193;
        case '&': return 0x8195;
        case '"': return 0x8168;
        case '(': return 0x8169;
        case ')': return 0x816A;
        case '<': return 0x8183;
        case '>': return 0x8184;
        case '@': return 0x8197;
        case '|': return 0x8162;
        default: return 0;
    }
}

bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool fontHas(uint16_t code) {
    for (const GlyphInfo& glyph : kGlyphs)
        if (glyph.code == code) return true;
    return false;
}

// The font's own form of an ASCII character that has no glyph of its own; 0 for none.
uint16_t wideFormCode(unsigned char c) {
    switch (c) {
        case '_': return 0x8151;
        case '\\': return 0x815F;
        case '~': return 0x8160;
        default: return 0;
    }
}

}  // namespace

void TextPrinter::init() {
    clear();
    primMode = 0;
    penX = 0;
    penY = 0;
    depth = 0;
    scaleX = 8;
    scaleY = 8;
    colour = 0xFFFFFFFF;
    layer = 0;
    spacing = 1.0f;
    proportional = 1;
    leadIndex.fill(0);
    int previousLead = -1;
    for (int i = 0; i < kFontGlyphs; ++i) {
        int lead = kGlyphs[static_cast<size_t>(i)].code >> 8;
        // Keeps the first glyph of each lead byte, which works because the table is sorted by
        // code: 0x81 starts at 0, 0x82 at 38, 0x88 at 100. A lead byte without glyphs keeps 0, so
        // its search runs through the whole table and finds nothing.
        if (lead != previousLead) leadIndex[static_cast<size_t>(lead)] = static_cast<uint16_t>(i);
        previousLead = lead;
    }
}

// Glyphs 0 to 55 lie on slot 1, 56 to 111 on slot 2 and the last three on slot 3.
int TextPrinter::glyphSlot(int glyph) { return glyph / kGlyphsPerPage + kFirstFontSlot; }

TextPrinter::GlyphUv TextPrinter::glyphUv(int glyph) {
    // A page is 8 cells across and 7 down, each 16 by 18 texels, so the row starts again after 7.
    // Glyph 74 has column 2 and row 9 % 7 = 2.
    const float column = static_cast<float>(glyph % 8);
    const float row = static_cast<float>((glyph / 8) % 7);
    constexpr float kPage = 128.0f;  // font pages are taken as 128 x 128 texels
    // The half-texel inset keeps bilinear filtering from picking up the neighbouring cells: for
    // glyph 74, u runs from 32.5 to 47.5 and v from 36.5 to 53.5 before the division.
    return GlyphUv{(16 * column + 0.5f) / kPage, (18 * row + 0.5f) / kPage, (16 * column + 15.5f) / kPage,
                   (18 * row + 17.5f) / kPage};
}

// The index is not checked and must be 0 to 114, so the -1 of glyphIndex has to be filtered out
// first.
float TextPrinter::glyphXOffset(int glyph) { return kGlyphs[static_cast<size_t>(glyph)].xOffset; }
float TextPrinter::glyphAdvance(int glyph) { return kGlyphs[static_cast<size_t>(glyph)].advance; }

int TextPrinter::glyphIndexSjis(const unsigned char* bytes) const {
    // Glyph 0 is 0x8140, the full-width space, so a code the font lacks takes up room but shows as
    // a blank.
    const uint16_t code = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    for (int i = leadIndex[bytes[0]]; i < kFontGlyphs; ++i)
        if (kGlyphs[static_cast<size_t>(i)].code == code) return i;
    return 0;
}

int TextPrinter::glyphIndex(const char* bytes, int* length) const {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char c = b[0];
    *length = 1;
    // The second byte is read without a length check, which is why the text must end in a NUL: a
    // lead byte at the very end pairs with the terminator, matches no code and gives glyph 0.
    if (isLeadByte(c)) {
        *length = 2;
        return glyphIndexSjis(b);
    }
    if (c >= '0' && c <= '9') return kGlyphZero + (c - '0');
    if (c >= 'A' && c <= 'Z') return kGlyphUpperA + (c - 'A');
    if (c >= 'a' && c <= 'z') return kGlyphLowerA + (c - 'a');
    if (c == ' ') return 0;
    if (uint16_t code = punctuationCode(c)) {
        const unsigned char pair[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)};
        return glyphIndexSjis(pair);
    }
    // Control characters neither draw nor move the pen; whatever else gets this far, such as `[`,
    // becomes the blank.
    if (c < 32) return -1;
    return 0;
}

bool TextPrinter::emitSprite(int glyph, float x, float y) {
    SpriteNode* node = SpriteList::instance().allocBlank(glyphSlot(glyph), layer);
    if (!node) return false;
    const GlyphUv uv = glyphUv(glyph);
    node->uL = uv.uL;
    node->vT = uv.vT;
    node->uR = uv.uR;
    node->vB = uv.vB;
    node->hw = scaleX;
    node->hh = scaleY;
    node->depth = depth;
    node->colour = colour;
    // The node is placed by its centre, hence the added half width. At scaleX 8 one font unit is
    // one pixel: `F`, with offset -3, at x 100 is centred on trunc(-3 + 100 + 8) = 105.
    node->cx = proportional ? std::trunc(2 * scaleX / 16 * glyphXOffset(glyph) + x + scaleX) : x + scaleX;
    node->cy = y + scaleY;  // every glyph's y offset is 0
    glyphSprites[static_cast<size_t>(count)] = node;
    glyphPrims[static_cast<size_t>(count)] = nullptr;
    glyphKinds[static_cast<size_t>(count)] = 0;
    ++count;
    return true;
}

bool TextPrinter::emitPrim(int glyph, float x, float y) {
    const int slot = glyphSlot(glyph);
    if (!TextureBank::instance().isLoaded(slot)) return false;
    PrimObject* prim = PrimList::instance().create(slot, layer);
    auto& buffer = glyphBuffers[static_cast<size_t>(count)];
    // The primitive is handed pointers into this buffer, so each glyph place has its own; clear
    // destroys the primitive first and frees the buffer after it.
    if (!buffer) buffer = std::make_unique<GlyphPrimBuffer>();
    const float w = 2 * scaleX;
    const float h = 2 * scaleY;
    buffer->vertices = {PrimVertex{0, 0, 0}, PrimVertex{0, h, 0}, PrimVertex{w, 0, 0}, PrimVertex{w, h, 0}};
    // Quarter turn counter-clockwise: the glyph's top lies to the left, its right side points up.
    const GlyphUv uv = glyphUv(glyph);
    buffer->texCoords = {uv.uR, uv.vT, uv.uL, uv.vT, uv.uR, uv.vB, uv.uL, uv.vB};
    buffer->colours.fill(colour);
    prim->x = std::trunc(x);
    // The offset runs along the text, which climbs, so it is subtracted from y instead of added to
    // x.
    prim->y = proportional ? y - 2 * scaleX / 16 * glyphXOffset(glyph) : y;
    prim->z = depth;
    prim->setMeshColours(buffer->vertices.data(), buffer->texCoords.data(), buffer->colours.data(), 4, nullptr);
    glyphSprites[static_cast<size_t>(count)] = nullptr;
    glyphPrims[static_cast<size_t>(count)] = prim;
    glyphKinds[static_cast<size_t>(count)] = 1;
    ++count;
    return true;
}

void TextPrinter::printArgs(std::string_view format, std::span<const FormatArg> args) {
    const std::string text = formatCheckedString(kPrintLimit, format, args);
    float x = penX;
    float y = penY;
    const float x0 = penX;
    size_t i = 0;
    // count carries over between calls, so all text printed since the last clear shares the 512
    // places.
    while (i < text.size() && count < kMaxGlyphs) {
        if (text[i] == '\n') {
            x = x0;
            y += 2 * scaleY;
            ++i;
            continue;
        }
        int length = 1;
        const int glyph = glyphIndex(text.c_str() + i, &length);
        const bool lastByteCut = length == 2 && i + 1 >= text.size();
        i += static_cast<size_t>(length);
        if (glyph >= 0) {
            if (primMode == 1) {
                if (!emitPrim(glyph, x, y)) break;
                y -= proportional ? 2 * scaleX / 16 * spacing * glyphAdvance(glyph) : 2 * scaleX;
            } else {
                if (!emitSprite(glyph, x, y)) break;
                // Truncating keeps the pen on whole pixels: `F` advances by 9.5, so from x 100 the
                // next glyph starts at 109.
                x = proportional ? std::trunc(2 * scaleX / 16 * spacing * glyphAdvance(glyph) + x) : x + 2 * scaleX;
            }
        }
        if (lastByteCut) break;
    }
    // The pen is stored even after an early stop, so a following print goes on from where this one
    // ended.
    penX = x;
    penY = y;
}

float TextPrinter::measureArgs(std::string_view format, std::span<const FormatArg> args) const {
    const std::string text = formatCheckedString(kMeasureLimit, format, args);
    // Only four line widths are kept; later lines are read but not counted. At the default
    // settings a line `AB` is 13 + 11 = 24 wide and a line `C` 12, so the two together measure 24.
    std::array<float, 4> widths{};
    size_t line = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            ++line;
            ++i;
            continue;
        }
        int length = 1;
        const int glyph = glyphIndex(text.c_str() + i, &length);
        i += static_cast<size_t>(length);
        if (glyph < 0 || line >= widths.size()) continue;
        // Each advance is truncated on its own, which equals the printed width of horizontal text
        // as long as the pen starts at a whole, non-negative x.
        widths[line] += proportional ? std::trunc(2 * scaleX / 16 * spacing * glyphAdvance(glyph)) : 2 * scaleX;
    }
    float widest = widths[0];
    for (float w : widths)
        if (w > widest) widest = w;
    return widest;
}

void TextPrinter::clear() {
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        // primMode may have changed since the glyph was printed, so the kind stored with it
        // decides which list takes it back.
        if (glyphKinds[at] == 0) {
            SpriteList::instance().free(glyphSprites[at]);
        } else {
            PrimList::instance().destroy(glyphPrims[at]);
            glyphBuffers[at].reset();
        }
        glyphSprites[at] = nullptr;
        glyphPrims[at] = nullptr;
    }
    count = 0;
}

void textCenterPos(float w, float h, float* x, float* y) {
    // The virtual screen is 512 by 448: a width of 24 gives x 244, and a text wider than the
    // screen gets a negative x. A null pointer leaves that axis out.
    if (w > 0 && x) *x = (512 - w) / 2;
    if (h > 0 && y) *y = (448 - h) / 2;
}

std::string fontTextOf(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // One "?" per character: the bytes that continue it are skipped.
            if (c >= 0xC0) out += '?';
            continue;
        }
        // This must come before the punctuation test, which maps the backslash to a code the font
        // lacks and would turn it into `?`.
        if (const uint16_t wide = wideFormCode(c); wide != 0 && fontHas(wide)) {
            out += static_cast<char>(wide >> 8);
            out += static_cast<char>(wide & 0xFF);
            continue;
        }
        // A `%` is kept as it is, so the result belongs in an argument of print and not in its
        // format, where `%%` would shrink to one.
        const uint16_t punctuation = punctuationCode(c);
        const bool shown = c == ' ' || (c < 0x7F && std::isalnum(c)) || (punctuation != 0 && fontHas(punctuation));
        out += shown ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace zimbrel::game
