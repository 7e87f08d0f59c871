// The game's fixed texts (menus, system messages, item and status wording),
// read from the boot executable in the disc folder: 881 texts in English and
// in Japanese (Shift-JIS), with PC wording in place of the console's
// memory-card messages for English. Which language the game shows is the
// game shell's choice; the reader only hands out both lists.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/byte_reader.h"

namespace zimbrel::data {

class StringTable {
public:
    static constexpr std::int32_t kCount = 881;
    static constexpr std::size_t kMaxTextBytes = 1024;
    static constexpr std::uint32_t kPointerTableAddress = 0x437480;  // 881 x {English, Japanese} pointers
    static constexpr std::uint32_t kFirstTextAddress = 0x100000;
    static constexpr std::uint32_t kLastTextAddress = 0x4E5B6F;

    using Texts = std::array<std::string, kCount>;

    // Reads both lists from the boot executable at `path`. A file that cannot be
    // read, is no ELF file or has no segment holding the pointer table is logged
    // and leaves every text empty.
    bool loadFile(const std::filesystem::path& path);
    // The same from the executable's bytes, without logging.
    bool readExecutable(DataSpan image);

    // The text of `id` in Japanese or else in English (English replacements
    // first); empty for an id outside 0..880. The pointer lives as long as the
    // table and its texts are not read again.
    const char* get(std::int32_t id, bool japanese) const;

    const Texts& english() const { return english_; }
    const Texts& japanese() const { return japanese_; }
    bool attempted() const { return attempted_; }

private:
    Texts english_;
    Texts japanese_;
    bool attempted_ = false;
};

// The English replacement of a text id, or null.
const char* stringsEnglishOverride(std::int32_t id);

// The process's string table, read from `discDir`/SLUS_483.05 on the first call
// only (whether that read succeeds or not).
const StringTable& stringsLoad();
// Replaces the process's table by one read elsewhere (tests read theirs from a
// boot executable they wrote); stringsLoad then reads no file.
void stringsInstall(const StringTable& table);
std::int32_t stringsCount();

}  // namespace zimbrel::data
