// A clean game for driving the menu host tick by tick: textures in memory made
// from synthetic pictures for every menu slot, a string table of our own, the
// pad set per tick and the pointer's pad hook run after every tick as the pad
// record builder runs it, and the sound effects the menus request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/font_page_writer.h"
#include "game/app/session_control.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui2d_test_support.h"
#include "game/ui2d/window_gradient.h"
#include "pad_state.h"

namespace zimbrel::game::test {

// Records the sound effects and music the menus ask for.
class RecordingSound final : public SoundManager {
public:
    uint32_t playSe(float, int32_t id) override {
        effects.push_back(id);
        return 0;
    }
    void playBgm(int32_t id, int32_t, int32_t) override { bgm.push_back(id); }
    std::vector<int32_t> effects;
    std::vector<int32_t> bgm;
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

inline void installStrings(const std::map<int, std::string>& english) {
    zimbrel::test::BootExeDesc desc;
    desc.english = english;
    const zimbrel::test::Bytes image = zimbrel::test::writeBootExe(desc);
    data::StringTable table;
    table.readExecutable(data::DataSpan(image));
    data::stringsInstall(table);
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

}  // namespace zimbrel::game::test
