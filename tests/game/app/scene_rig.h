// A clean game for driving the registered scenes tick by tick: textures in
// memory from a folder of synthetic pictures, a save folder and a disc folder
// of the test's own, the logging sound stub, and a pad set per tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio/sound_manager.h"
#include "fixtures/font_page_writer.h"
#include "fixtures/save_file_writer.h"
#include "game/app/scene_movie.h"
#include "game/app/scene_table.h"
#include "game/app/session_control.h"
#include "game/menus/menu_host.h"
#include "game/shell/frame_state.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/texture_bank.h"
#include "game/ui2d/ui2d_test_support.h"
#include "pad_state.h"
#include "test_support.h"

namespace zimbrel::game::test {

class SceneRig {
public:
    SceneRig() {
        soundSetManager(nullptr);
        SoundManager& stub = soundStubManager();
        stub.active = false;
        stub.currentBgmId = -1;
        stub.lastMessage.clear();
        for (int slot : {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 63, 64, 65, 66, 283, 284}) {
            zimbrel::test::FontPageDesc desc;
            desc.width = 256;
            desc.height = 256;
            EXPECT_TRUE(zimbrel::test::writeFontPage(bank.assets.path() / TextureBank::instance().path(slot), desc))
                << slot;
        }
        SaveDataManager::instance().init();
        SaveDataManager::instance().setDirectory(saves.path());
        sceneMovieState().discFolder = disc.path();
        sceneRegisterAll();
    }
    ~SceneRig() { FrameState::instance().padSource = nullptr; }

    void start(const char* id) { SceneManager::instance().start(sceneIdPack(id)); }
    std::string current() const { return sceneIdText(SceneManager::instance().currentId); }
    // One logic tick; `pressed` is what game code reads as newly pressed in it.
    void tick(uint32_t pressed = 0) {
        padState().pressed = pressed;
        SceneManager::instance().tick();
        ticks += 1;
    }
    // Ticks until the current scene is `id`; the scene tick at which it was entered, or -1.
    int64_t runUntil(const char* id, int limit) {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (current() == id) return ticks;
        }
        return -1;
    }
    static int loadedSlots() {
        int n = 0;
        for (int slot = 0; slot < TextureBank::kSlotCount; ++slot) n += TextureBank::instance().isLoaded(slot) ? 1 : 0;
        return n;
    }
    static int liveSprites() { return SpriteList::instance().liveCount(); }
    static SoundManager& sound() { return soundStubManager(); }
    // A save file with one used slot, or the same with one byte changed.
    static void writeSaveFile(bool damaged) {
        zimbrel::test::SaveFileDesc desc;
        desc.slots[0] = zimbrel::test::SaveSlotDesc{};
        zimbrel::test::Bytes bytes = zimbrel::test::saveFileBytes(desc);
        if (damaged) bytes[100] ^= 0x5A;
        zimbrel::test::writeWholeFile(SaveDataManager::instance().filePath(), bytes);
    }

    MemoryBank bank;
    zimbrel::test::TempDir saves;
    zimbrel::test::TempDir disc;
    int64_t ticks = 0;
};

}  // namespace zimbrel::game::test
