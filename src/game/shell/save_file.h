// The save file on disk: read whole and checked, written whole. A write goes to
// "<file>.partial" first and is moved over the file only when complete, so a
// failed or interrupted write leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace zimbrel::game {

struct SaveFileRead {
    int result = 0;        // 0 read and verified, 2 no file, 3 damaged or unreadable
    bool damaged = false;  // the file is there but is not a good save file
};

// Reads the file into `buffer` (kSaveFileSize bytes). A file of the wrong size or
// one that cannot be read leaves the buffer unchanged; a checksum mismatch loads
// it with its first word set to 0xFFFFFFFF.
SaveFileRead saveFileRead(const std::filesystem::path& file, std::vector<uint8_t>& buffer);

// Writes the bytes through "<file>.partial"; false when any step fails.
bool saveFileWrite(const std::filesystem::path& file, const uint8_t* bytes, size_t size);

// Copies a damaged file to "<file>.bak" before it is replaced; true when the
// copy exists (or there is no file any more).
bool saveFileKeepDamaged(const std::filesystem::path& file);

}  // namespace zimbrel::game
