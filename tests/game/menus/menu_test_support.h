// A clean game for driving the menu host tick by tick: textures in memory made
// from synthetic pictures for every menu slot, a string table of our own, the
// pad set per tick and the pointer's pad hook run after every tick as the pad
// record builder runs it, and the sound effects the menus request; and
// readers of where a page put its text, its sprites and its help line.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/font_page_writer.h"
#include "game/app/session_control.h"
#include "game/hud/game_ui.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui2d_test_support.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::test {

// Records the sound effects and music the menus ask for.
class RecordingSound final : public SoundManager {
public:
    uint32_t playSe(float volume, int32_t id) override {
        effects.push_back(id);
        lastVolume = volume;
        return 0;
    }
    void playBgm(int32_t id, int32_t fade, int32_t loop) override {
        bgm.push_back(id);
        bgmStarts.emplace_back(fade, loop);
    }
    void fadeBgmLevel(float level, int32_t fade) override { bgmLevels.emplace_back(level, fade); }
    void setMuteBypass(int32_t flag) override { muteBypass.push_back(flag); }
    std::vector<int32_t> effects;
    std::vector<int32_t> bgm;
    std::vector<std::pair<int32_t, int32_t>> bgmStarts;  // the fade and the loop flag of each bgm request
    std::vector<std::pair<float, int32_t>> bgmLevels;
    std::vector<int32_t> muteBypass;
    float lastVolume = 0.0f;
};

// The texts the menu pages read, by string-table id.
inline std::map<int, std::string> menuTexts() {
    std::map<int, std::string> t = {
        {0, "OPTION"},     {1, "GAME CONFIG"},  {2, "RANKING"},        {3, "EVENT LIST"},  {4, "ITEM LIST"},
        {5, "VOICE LIST"}, {6, "ZIMBREL LIST"}, {7, "CHARACTER LIST"}, {8, "SOUND TEST"},  {100, "Set the brightness."},
        {130, "Cleared"},  {9, "FILE SELECT"},  {10, "NAME ENTRY"},    {11, "KEY ASSIGN"},
    };
    for (int i = 0; i < 7; ++i) t[13 + i] = "help " + std::to_string(i);
    for (int i = 0; i <= 10; ++i) t[80 + i] = "area " + std::to_string(i);
    return t;
}

// The menu texts with more of a page's own, for a test that reads what the page prints.
inline void installMenuTexts(const std::map<int, std::string>& more) {
    std::map<int, std::string> texts = menuTexts();
    for (const auto& [id, text] : more) texts[id] = text;
    installStrings(texts);
}

// The game scene with the item menu open and settled, its two help lines shown.
inline TextBoxes& overTheItemMenu() {
    SceneManager::instance().currentId = sceneIdPack("Game....");
    ItemMenu& items = itemsMenu();
    items.open = 1;
    items.fade = 64;
    TextBoxes& boxes = TextBoxes::instance();
    boxes.boxes[1].visible = 1;
    boxes.boxes[2].visible = 1;
    return boxes;
}

class MenuRig {
public:
    static constexpr std::initializer_list<int> kMenuSlots = {34, 35, 37, 39, 40, 44, 45, 46, 47, 48, 49, 61, 62};

    // gpu: real textures (a GL context must exist), for drawing tests.
    explicit MenuRig(bool gpu = false) {
        if (gpu) TextureBank::instance().setBackend(nullptr);
        bank.loadFontPages();
        for (int slot : kMenuSlots) {
            zimbrel::test::FontPageDesc desc;
            EXPECT_TRUE(zimbrel::test::writeFontPage(bank.assets.path() / TextureBank::instance().path(slot), desc))
                << slot;
        }
        installStrings(menuTexts());
        soundSetManager(&sound);
        WindowGradient::instance().create();
    }
    ~MenuRig() {
        ui::menuHostClose();
        soundSetManager(nullptr);
        installStrings({});
    }
    MenuRig(const MenuRig&) = delete;
    MenuRig& operator=(const MenuRig&) = delete;

    // One tick of the menus: glyphs cleared, the menu frame, then the pad record
    // of the next tick with the pointer's bits, as the main loop builds it.
    void tick(uint32_t pressed = 0, uint32_t repeat = 0) {
        PadState& pad = padState();
        pad.pressed = pressed | pointerBits;
        pad.repeat = repeat | pointerBits;
        pad.held = pad.pressed;
        TextPrinter::instance().clear();
        if (messages) SystemMessage::instance().tick();
        ui::menuFrame();
        pointerBits = ui::menuPadHook();
        ticks += 1;
    }
    void ticksN(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // The option menu's scene: the host loads the textures of the menu scenes too.
    static void inOptionScene() { SceneManager::instance().currentId = sceneIdPack("Option.."); }
    // The textures the host loads when it opens, for pages entered by hand.
    static void loadMenuTextures() {
        for (int slot : {44, 45, 46, 48, 49}) TextureBank::instance().load(slot);
    }
    static ui::MenuPage* page() { return ui::menuHost().page.get(); }
    static int liveSprites() { return SpriteList::instance().liveCount(); }
    // The click regions the page adds in one tick.
    static std::vector<ui::MenuRegion> regionsOf(ui::MenuPage& page) {
        ui::MenuPointer& pointer = ui::menuPointer();
        pointer.regionCount = 0;
        page.pointerRegions();
        std::vector<ui::MenuRegion> mine;
        for (int i = 0; i < pointer.regionCount; ++i)
            if (pointer.regions[size_t(i)].owner == &page) mine.push_back(pointer.regions[size_t(i)]);
        return mine;
    }

    MemoryBank bank;
    RecordingSound sound;
    uint32_t pointerBits = 0;
    int ticks = 0;
    bool messages = false;  // the system message window runs before the menus, as in the common tick
};

// ---- Where a page put things ----

// One print read back from this tick's glyphs: its first glyph and its look.
struct PrintedText {
    int firstGlyph = 0;
    float glyphX = 0;  // centre of the first glyph
    float glyphY = 0;
    float scaleX = 0;
    float scaleY = 0;
    float depth = 0;
    uint32_t colour = 0;
    int layer = 0;
};

// The glyphs a one-line text prints as (a newline and other control bytes print none).
inline std::vector<int> printedGlyphs(std::string_view text) {
    const std::string bytes(text);
    std::vector<int> glyphs;
    for (size_t i = 0; i < bytes.size();) {
        int length = 1;
        const int glyph = TextPrinter::instance().glyphIndex(bytes.c_str() + i, &length);
        i += static_cast<size_t>(length);
        if (glyph >= 0) glyphs.push_back(glyph);
    }
    return glyphs;
}

// Where the printer centres a print's first glyph for a pen x: proportional
// glyphs by their x offset, fixed-width ones half a cell in.
inline float firstGlyphX(float penX, int glyph, float scaleX, bool proportional) {
    return proportional ? std::trunc(2 * scaleX / 16 * TextPrinter::glyphXOffset(glyph) + penX + scaleX)
                        : penX + scaleX;
}

// Every run of this tick's glyphs on one line that spells the text, in print order.
inline std::vector<PrintedText> printsOf(std::string_view text) {
    const TextPrinter& printer = TextPrinter::instance();
    const std::vector<int> glyphs = printedGlyphs(text);
    std::vector<PrintedText> found;
    const auto shows = [&printer](size_t at, int glyph, float y) {
        const SpriteNode* s = printer.glyphSprites[at];
        const TextPrinter::GlyphUv uv = TextPrinter::glyphUv(glyph);
        return printer.glyphKinds[at] == 0 && s && s->texture == TextPrinter::glyphSlot(glyph) && s->uL == uv.uL &&
               s->vT == uv.vT && s->cy == y;
    };
    const size_t count = static_cast<size_t>(printer.count);
    for (size_t i = 0; !glyphs.empty() && i + glyphs.size() <= count; ++i) {
        const SpriteNode* first = printer.glyphSprites[i];
        if (printer.glyphKinds[i] != 0 || !first) continue;
        bool spells = true;
        for (size_t k = 0; k < glyphs.size() && spells; ++k) spells = shows(i + k, glyphs[k], first->cy);
        if (spells)
            found.push_back(
                {glyphs[0], first->cx, first->cy, first->hw, first->hh, first->depth, first->colour, first->layer});
    }
    return found;
}

// The print of the text whose pen stood at (x, y); a failure naming where it was
// printed instead when there is none.
inline std::optional<PrintedText> printedAt(const std::string& what, std::string_view text, float x, float y,
                                            bool proportional = true) {
    const std::vector<PrintedText> prints = printsOf(text);
    std::ostringstream seen;
    for (const PrintedText& p : prints) {
        if (p.glyphX == firstGlyphX(x, p.firstGlyph, p.scaleX, proportional) && p.glyphY == y + p.scaleY) return p;
        const float penX = p.glyphX - firstGlyphX(0, p.firstGlyph, p.scaleX, proportional);
        seen << " (" << penX << ", " << p.glyphY - p.scaleY << ")";
    }
    ADD_FAILURE() << what << ": \"" << text << "\" is not printed at (" << x << ", " << y << "); printed at"
                  << (prints.empty() ? " none" : seen.str());
    return std::nullopt;
}

// What a row expects of a print besides its place: the fields given are checked.
struct PrintLook {
    std::optional<float> scaleX;
    std::optional<float> scaleY;
    std::optional<float> depth;
    std::optional<uint32_t> colour;
    std::optional<int> layer;
    bool proportional = true;
};

// The text printed with its pen at (x, y), looking as the row says.
inline void expectPrinted(const std::string& what, std::string_view text, float x, float y,
                          const PrintLook& look = {}) {
    const std::optional<PrintedText> p = printedAt(what, text, x, y, look.proportional);
    if (!p) return;
    if (look.scaleX) EXPECT_FLOAT_EQ(p->scaleX, *look.scaleX) << what;
    if (look.scaleY) EXPECT_FLOAT_EQ(p->scaleY, *look.scaleY) << what;
    if (look.depth) EXPECT_FLOAT_EQ(p->depth, *look.depth) << what;
    if (look.colour) EXPECT_EQ(p->colour, *look.colour) << what;
    if (look.layer) EXPECT_EQ(p->layer, *look.layer) << what;
}

// The pen x at which a text printed at a scale stands centred on the screen.
inline float centredTextX(std::string_view text, float scaleX) {
    TextPrinter& printer = TextPrinter::instance();
    const float saved = printer.scaleX;
    printer.scaleX = scaleX;
    const float x = (512 - printer.measure("%s", std::string(text))) / 2;
    printer.scaleX = saved;
    return x;
}

// A click region by its top-left corner and size, its pad bits and its layer.
inline void expectRegion(const ui::MenuRegion& r, float x, float y, float w, float h, uint32_t padBits, int layer,
                         const std::string& what) {
    EXPECT_FLOAT_EQ(r.x0, x) << what;
    EXPECT_FLOAT_EQ(r.y0, y) << what;
    EXPECT_FLOAT_EQ(r.x1, x + w) << what;
    EXPECT_FLOAT_EQ(r.y1, y + h) << what;
    EXPECT_EQ(r.padBits, padBits) << what;
    EXPECT_EQ(r.layer, layer) << what;
}

// A sprite placed by its top-left corner and size.
inline void expectSpriteBox(const SpriteNode* s, float x, float y, float w, float h, const std::string& what) {
    ASSERT_NE(s, nullptr) << what;
    EXPECT_FLOAT_EQ(s->cx - s->hw, x) << what;
    EXPECT_FLOAT_EQ(s->cy - s->hh, y) << what;
    EXPECT_FLOAT_EQ(2 * s->hw, w) << what;
    EXPECT_FLOAT_EQ(2 * s->hh, h) << what;
}

// The help line: text box 0's place and wrap size.
inline void expectHelpBox(float x, float y, float w, float h, const std::string& what) {
    const TextBox& box = TextBoxes::instance().boxes[0];
    EXPECT_NE(box.text[0], 0) << what << ": no help text";
    EXPECT_FLOAT_EQ(box.x, x) << what;
    EXPECT_FLOAT_EQ(box.y, y) << what;
    EXPECT_FLOAT_EQ(box.width, w) << what;
    EXPECT_FLOAT_EQ(box.height, h) << what;
}

}  // namespace zimbrel::game::test
