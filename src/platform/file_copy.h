// Files for bulk copies: byte ranges of one file are copied into another inside the
// system where it can (no round trip through a user buffer), else through a buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace zimbrel::os {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::filesystem::path& path);
    bool isOpen() const { return handle_ != -1; }
    // Reads exactly length bytes at offset; false on a short read or an error.
    bool readAt(std::uint64_t offset, void* destination, std::size_t length);

private:
    friend class OutputFile;
    std::intptr_t handle_ = -1;  // a descriptor, or a Windows handle
};

class OutputFile {
public:
    enum class CopyResult { Done, ReadFailed, WriteFailed };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file or truncates it, for binary writing. The write fault hook (os.h) is
    // asked before every write and every copyFrom, as for the chunks of a durable write.
    bool create(const std::filesystem::path& path);
    bool write(const void* data, std::size_t length);
    // Appends length bytes at offset of from; scratch carries them when the system
    // cannot copy between the two files itself.
    CopyResult copyFrom(InputFile& from, std::uint64_t offset, std::uint64_t length, std::span<std::uint8_t> scratch);
    // Asks the system to start writing what the file holds so far to the disk, without
    // waiting for it: a later flush then finds little left, and the disk works while
    // the next file is copied. A hint only; a flush still reports any failure.
    void startWriteback();
    // Closes the file; false when the last writes failed.
    bool close();

private:
    std::intptr_t handle_ = -1;
    std::filesystem::path path_;  // what create opened: the write fault hook is asked with it
    bool systemCopy_ = true;  // cleared when the system refuses to copy between these files
    std::uint64_t written_ = 0;  // bytes written since create: where the next copy lands
};

}  // namespace zimbrel::os
