// Trace log, memory, text formatting and file helpers of the raylib layer.
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "base_folders.h"
#include "file_status.h"
#include "os.h"
#include "path_text.h"
#include "raylib.h"

namespace {

// Provides C functions for logging, memory, text formatting and file access on top of the standard
// library and the zimbrel helpers. The two log setters store a level and a callback in one
// process-wide state, which TraceLog reads on each call. Loading and saving report file errors
// through TraceLog as well as by a null or false result, so an installed callback receives them
// too. TextFormat and the two directory functions return pointers into static storage that later
// calls overwrite, so a caller that keeps the text must copy it.
struct TraceLogState {
    int level = LOG_INFO;
    TraceLogCallback callback = nullptr;
};

// The state is built on first use, so a message logged during static initialisation elsewhere
// still finds it ready.
TraceLogState& traceLogState() {
    static TraceLogState state;
    return state;
}

const char* levelPrefix(int level) {
    switch (level) {
        case LOG_TRACE: return "TRACE: ";
        case LOG_DEBUG: return "DEBUG: ";
        case LOG_INFO: return "INFO: ";
        case LOG_WARNING: return "WARNING: ";
        case LOG_ERROR: return "ERROR: ";
        case LOG_FATAL: return "FATAL: ";
        default: return "";
    }
}

constexpr int kTextBuffers = 4;
constexpr int kTextBufferLength = 1024;

}  // namespace

extern "C" {

void SetTraceLogLevel(int logLevel) { traceLogState().level = logLevel; }

void SetTraceLogCallback(TraceLogCallback callback) { traceLogState().callback = callback; }

void TraceLog(int logLevel, const char* text, ...) {
    const TraceLogState& state = traceLogState();
    // A message under the level ends here with no effect at all, so a LOG_FATAL filtered out this
    // way does not reach the exit below.
    if (logLevel < state.level || text == nullptr) return;
    va_list args;
    va_start(args, text);
    if (state.callback != nullptr) {
        // The callback takes over the message completely: it gets the raw format and the argument
        // list, and neither the level prefix, the write to standard error nor the fatal exit
        // follows.
        state.callback(logLevel, text, args);
        va_end(args);
        return;
    }
    // Without a callback messages go to standard error, so standard output
    // carries only the program's own output.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), text, args);
    va_end(args);
    zimbrel::os::writeStandardError(std::string(levelPrefix(logLevel)) + buffer + "\n");
    if (logLevel == LOG_FATAL) std::exit(EXIT_FAILURE);
}

// The block is zero-filled by calloc; bytes that MemRealloc adds later are not.
void* MemAlloc(unsigned int size) { return std::calloc(size, 1); }
void* MemRealloc(void* ptr, unsigned int size) { return std::realloc(ptr, size); }
void MemFree(void* ptr) { std::free(ptr); }

const char* TextFormat(const char* text, ...) {
    static char buffers[kTextBuffers][kTextBufferLength];
    static int index = 0;
    // The buffers are used in turn, so a result lasts through the next three calls and the fourth
    // overwrites it. Several results can therefore appear in one expression.
    char* buffer = buffers[index];
    index = (index + 1) % kTextBuffers;
    buffer[0] = '\0';
    if (text == nullptr) return buffer;
    va_list args;
    va_start(args, text);
    int needed = std::vsnprintf(buffer, kTextBufferLength, text, args);
    va_end(args);
    // vsnprintf returns the length the full text would need. At 1024 or more, the last four bytes
    // (1020 to 1023) become three dots and the terminating null.
    if (needed >= kTextBufferLength) {
        // Mark the cut.
        std::memcpy(buffer + kTextBufferLength - 4, "...", 4);
    }
    return buffer;
}

const char* GetApplicationDirectory(void) {
    static std::string directory;
    directory = zimbrel::utf8Text(zimbrel::exeDir());
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory.c_str();
}

const char* GetWorkingDirectory(void) {
    static std::string directory;
    std::error_code ec;
    // The error_code overload yields an empty path on failure instead of throwing through the C
    // interface.
    directory = zimbrel::utf8Text(std::filesystem::current_path(ec));
    return directory.c_str();
}

bool FileExists(const char* fileName) {
    if (fileName == nullptr) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(zimbrel::pathFromUtf8(fileName), ec);
}

const char* GetFileExtension(const char* fileName) {
    if (fileName == nullptr) return nullptr;
    const char* dot = std::strrchr(fileName, '.');
    const char* slash = std::strrchr(fileName, '/');
    // The dot must lie after the last slash and not open the name: "a.b/c" and ".profile" have no
    // extension, while "x.tar.gz" gives ".gz". The result points into fileName.
    if (dot == nullptr || dot == fileName || (slash != nullptr && dot < slash)) return nullptr;
    return dot;
}

bool IsFileExtension(const char* fileName, const char* ext) {
    const char* actual = GetFileExtension(fileName);
    if (actual == nullptr || ext == nullptr) return false;
    // ext may list several extensions separated by ';' (".png;.jpg").
    std::string lowerActual(actual);
    for (char& c : lowerActual) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string list(ext);
    size_t start = 0;
    // For ".png;.jpg" (9 characters) the pieces start at 0 and 5; the last end is 9, so start
    // becomes 10 and the loop stops.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string candidate = list.substr(start, end - start);
        for (char& c : candidate) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!candidate.empty() && candidate == lowerActual) return true;
        start = end + 1;
    }
    return false;
}

unsigned char* LoadFileData(const char* fileName, int* dataSize) {
    if (dataSize != nullptr) *dataSize = 0;
    if (fileName == nullptr) {
        TraceLog(LOG_WARNING, "FILEIO: File name provided is not valid");
        return nullptr;
    }
    zimbrel::RegularFile file;
    std::string reason;
    if (!file.open(zimbrel::pathFromUtf8(fileName), &reason)) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open file: %s", fileName, reason.c_str());
        return nullptr;
    }
    const std::uint64_t size = file.size();
    // An empty file counts as a failure, and the upper bound keeps the size within the int
    // reported through dataSize.
    if (size == 0 || size > 0x7FFFFFFF) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to read file", fileName);
        return nullptr;
    }
    unsigned char* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (data == nullptr) return nullptr;
    if (!file.readAt(0, data, static_cast<size_t>(size), &reason)) {
        std::free(data);
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to read file: %s", fileName, reason.c_str());
        return nullptr;
    }
    // The size is set only after a full read; on failure the caller sees the 0 stored at the
    // start.
    if (dataSize != nullptr) *dataSize = static_cast<int>(size);
    TraceLog(LOG_INFO, "FILEIO: [%s] File loaded successfully", fileName);
    return data;
}

void UnloadFileData(unsigned char* data) { std::free(data); }

bool SaveFileData(const char* fileName, void* data, int dataSize) {
    // Null data is accepted with a size of 0, which writes an empty file.
    if (fileName == nullptr || (data == nullptr && dataSize > 0) || dataSize < 0) {
        TraceLog(LOG_WARNING, "FILEIO: File name provided is not valid");
        return false;
    }
    // Whole or not at all: a write that fails (a full disk) leaves no cut file under the name.
    const std::string_view bytes(static_cast<const char*>(data), static_cast<std::size_t>(dataSize));
    std::string reason;
    if (zimbrel::os::writeFileReplacing(zimbrel::os::followLinks(zimbrel::pathFromUtf8(fileName)), bytes, &reason) !=
        zimbrel::os::ReplaceResult::Done) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to write file: %s", fileName, reason.c_str());
        return false;
    }
    TraceLog(LOG_INFO, "FILEIO: [%s] File saved successfully", fileName);
    return true;
}

}  // extern "C"
