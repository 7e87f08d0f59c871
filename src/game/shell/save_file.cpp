#include "game/shell/save_file.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "game/shell/save_layout.h"
#include "game/shell/save_record.h"
#include "log.h"
#include "os.h"

namespace zimbrel::game {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path out = file;
    out += suffix;
    return out;
}

// Reads at most kSaveFileSize + 1 bytes: enough to tell a file that is too long.
bool readBounded(const std::filesystem::path& file, std::vector<uint8_t>& bytes) {
    FilePtr in(std::fopen(file.c_str(), "rb"));
    if (!in) return false;
    bytes.resize(kSaveFileSize + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), in.get());
    if (std::ferror(in.get())) return false;
    bytes.resize(got);
    return true;
}

}  // namespace

SaveFileRead saveFileRead(const std::filesystem::path& file, std::vector<uint8_t>& buffer) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return {2, false};
    if (error) {
        logLine("save: cannot check " + file.string() + ": " + error.message());
        return {3, true};
    }
    std::vector<uint8_t> bytes;
    // Only a regular file is opened: a folder or a pipe in its place counts as unreadable.
    if (status.type() != std::filesystem::file_type::regular || !readBounded(file, bytes)) {
        logLine("save: cannot read " + file.string());
        return {3, true};
    }
    if (bytes.size() != kSaveFileSize) {
        logLine("save: bad size " + file.string());
        return {3, true};
    }
    buffer = std::move(bytes);
    if (saveVerify(buffer.data(), buffer.size()) < 0) return {3, true};
    return {0, false};
}

bool saveFileWrite(const std::filesystem::path& file, const uint8_t* bytes, size_t size) {
    // Written aside, flushed to disk and renamed over the old file: a crash or a full
    // disk at any point leaves either the old save or the new one whole.
    std::string error;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    switch (os::writeFileReplacing(file, data, &error)) {
        case os::ReplaceResult::Done: return true;
        case os::ReplaceResult::WriteFailed:
            logLine("save: cannot write " + withSuffix(file, ".partial").string() + ": " + error);
            return false;
        case os::ReplaceResult::RenameFailed:
            logLine("save: cannot replace " + file.string() + ": " + error);
            return false;
    }
    return false;
}

bool saveFileKeepDamaged(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::status(file, error).type() == std::filesystem::file_type::not_found) return true;
    const std::filesystem::path kept = withSuffix(file, ".bak");
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        logLine("save: cannot keep damaged file " + file.string() + ": " + error.message() + "; not replaced");
        return false;
    }
    logLine("save: kept damaged file as " + kept.string());
    return true;
}

}  // namespace zimbrel::game
