// Helpers of the 2D layer's tests: a texture backend that keeps pixels in
// memory (no GPU), a bank installed over it with its own assets folder, and
// the synthetic font pages of tests/fixtures loaded into slots 1..3.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/string_table.h"
#include "fixtures/boot_exe_writer.h"
#include "fixtures/font_page_writer.h"
#include "game/app/session_control.h"
#include "game/ui2d/texture_bank.h"
#include "test_support.h"

namespace zimbrel::game::test {

class MemoryTextureBackend final : public TextureBackend {
public:
    struct Record {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
        int updates = 0;
        bool released = false;
    };

    Texture2D create(int width, int height, const uint8_t* rgba) override {
        Texture2D texture{};
        texture.id = reuseIds && !freeIds_.empty() ? freeIds_.back() : nextId_++;
        if (reuseIds && !freeIds_.empty()) freeIds_.pop_back();
        texture.width = width;
        texture.height = height;
        texture.mipmaps = 1;
        texture.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
        Record& r = textures[texture.id];
        r = Record{};
        r.width = width;
        r.height = height;
        r.pixels.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return texture;
    }
    void update(const Texture2D& texture, const uint8_t* rgba) override {
        Record& r = textures[texture.id];
        r.pixels.assign(rgba, rgba + static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 4);
        ++r.updates;
    }
    void release(const Texture2D& texture) override {
        textures[texture.id].released = true;
        freeIds_.push_back(texture.id);
    }
    bool read(const Texture2D& texture, std::vector<uint8_t>& rgba) override {
        ++reads;
        auto found = textures.find(texture.id);
        if (found == textures.end()) return false;
        rgba = found->second.pixels;
        return true;
    }

    std::map<unsigned int, Record> textures;
    bool reuseIds = false;  // hand out a released id again, as GL does
    int reads = 0;

private:
    unsigned int nextId_ = 1000;
    std::vector<unsigned int> freeIds_;
};

// The texture bank over a memory backend, reading from a fresh assets folder.
class MemoryBank {
public:
    MemoryBank() {
        SetTraceLogLevel(LOG_WARNING);
        gameSessionReset();
        bank().unloadAll();
        bank().setBackend(&backend);
        bank().setAssetsFolder(assets.path());
    }
    ~MemoryBank() {
        gameSessionReset();  // frees the sprites of the bank's slots first
        bank().unloadAll();
        bank().setBackend(nullptr);
        bank().setAssetsFolder({});
    }
    MemoryBank(const MemoryBank&) = delete;
    MemoryBank& operator=(const MemoryBank&) = delete;

    static TextureBank& bank() { return TextureBank::instance(); }
    const MemoryTextureBackend::Record& record(int slot) { return backend.textures.at(bank().texture(slot)->id); }
    // Writes the three font pages and loads slots 1..3.
    void loadFontPages(const zimbrel::test::FontPageDesc& desc = {}) {
        for (int slot = 1; slot <= 3; ++slot)
            ASSERT_TRUE(zimbrel::test::writeFontPage(assets.path() / bank().path(slot), desc));
        bank().loadRange(1, 3);
    }

    MemoryTextureBackend backend;
    zimbrel::test::TempDir assets;
};

// Replaces the process's string table by one holding these English texts.
inline void installStrings(const std::map<int, std::string>& english) {
    zimbrel::test::BootExeDesc desc;
    desc.english = english;
    const zimbrel::test::Bytes image = zimbrel::test::writeBootExe(desc);
    data::StringTable table;
    table.readExecutable(data::DataSpan(image));
    data::stringsInstall(table);
}

}  // namespace zimbrel::game::test
