// The operating-system services on Windows. Text crosses this seam as UTF-8; the
// system's wide-character calls get it as UTF-16.
#include "os.h"

#if defined(_WIN32)

#include "windows_win32.h"
// After windows.h, which they need.
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <vector>

#include "os_internal.h"

namespace zimbrel::os {

namespace {

namespace fs = std::filesystem;

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The system's message for a Windows error code, as the standard library words it.
std::string errorMessage(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

void setError(std::string* errorText, DWORD code) {
    if (errorText) *errorText = errorMessage(code);
}

// Every file is opened with all sharing allowed, as POSIX files behave: another
// process may read, write, rename or delete it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle fromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

bool writeLoop(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

std::string narrow(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

std::wstring environmentWide(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

bool isFolder(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// --- Paths -------------------------------------------------------------------

std::filesystem::path executablePath() {
    std::wstring buffer(260, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return fs::path(buffer.substr(0, n));
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path localAppDataDir() {
    if (std::wstring value = environmentWide(L"LOCALAPPDATA"); !value.empty()) return fs::path(value);
    wchar_t* known = nullptr;
    fs::path result;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK && known) result = fs::path(known);
    ::CoTaskMemFree(known);
    return result;
}

std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path& path) {
    if (FreeDiskSpaceHook hook = detail::freeDiskSpaceHook().get()) return hook(path);
    // Ask about the nearest folder that exists, so a folder about to be made counts too.
    fs::path probe = path.empty() ? fs::path(".") : path;
    for (;;) {
        ULARGE_INTEGER available{};
        if (::GetDiskFreeSpaceExW(probe.c_str(), &available, nullptr, nullptr)) return available.QuadPart;
        const DWORD code = ::GetLastError();
        const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY;
        if (!missing || !probe.has_parent_path() || probe.parent_path() == probe) return std::nullopt;
        probe = probe.parent_path();
    }
}

namespace {

// A folder moves over an empty one, as a POSIX rename does; the system replaces only files.
void clearEmptyFolderTarget(const fs::path& from, const fs::path& to) {
    if (isFolder(from) && isFolder(to)) ::RemoveDirectoryW(to.c_str());
}

// Another volume, and a folder: the system copies only files across, so copy beside the
// target and rename it into place there.
bool copyFolderAcross(const fs::path& from, const fs::path& to, DWORD& code) {
    std::error_code ec;
    fs::path temporary = to;
    temporary += ".moving";
    fs::remove_all(temporary, ec);
    ec.clear();
    fs::copy(from, temporary, fs::copy_options::recursive, ec);
    if (!ec && ::MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        fs::remove_all(from, ec);
        return true;
    }
    code = ec ? static_cast<DWORD>(ERROR_WRITE_FAULT) : ::GetLastError();
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    return false;
}

}  // namespace

bool moveReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* errorText) {
    clearEmptyFolderTarget(from, to);
    // Write-through: the new name is on the disk when the call returns, as the folder
    // flush after a POSIX rename makes it. A target that another program holds open
    // without delete sharing cannot be replaced (access denied); the caller keeps the
    // old file and reports it.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    DWORD code = ::GetLastError();
    if (code == ERROR_NOT_SAME_DEVICE && isFolder(from) && copyFolderAcross(from, to, code)) return true;
    setError(errorText, code);
    return false;
}

std::string lastErrorMessage() { return errorMessage(::GetLastError()); }

// --- Files for the log -------------------------------------------------------

FileHandle openAppend(const std::filesystem::path& path) {
    return fromHandle(
        ::CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool writeAll(FileHandle file, const void* data, std::size_t size) {
    if (file == kInvalidFile) return false;
    return writeLoop(toHandle(file), static_cast<const char*>(data), size);
}

void closeFile(FileHandle file) {
    if (file != kInvalidFile) ::CloseHandle(toHandle(file));
}

// --- Reading outside files ---------------------------------------------------

namespace {

// The open handle when it names a file on a disk; else it is closed and the result
// is kInvalidFile. Devices ("CON", "NUL") and pipes are refused.
FileHandle regularOrClosed(HANDLE handle, std::string* errorText) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (errorText) *errorText = folder ? "is a folder" : "not a regular file";
        ::CloseHandle(handle);
        return kInvalidFile;
    }
    return fromHandle(handle);
}

FileHandle openRegular(const fs::path& path, DWORD access, DWORD disposition, std::string* errorText) {
    // A folder cannot be opened without backup semantics, which would name the fault
    // "access denied"; say what it is instead.
    if (isFolder(path)) {
        if (errorText) *errorText = "is a folder";
        return kInvalidFile;
    }
    // Opening a pipe that has no free instance fails at once; nothing here waits.
    HANDLE handle =
        ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        setError(errorText, ::GetLastError());
        return kInvalidFile;
    }
    return regularOrClosed(handle, errorText);
}

}  // namespace

FileHandle openRegularForReading(const std::filesystem::path& path, std::string* errorText) {
    return openRegular(path, GENERIC_READ, OPEN_EXISTING, errorText);
}

FileHandle openRegularForWriting(const std::filesystem::path& path, std::string* errorText) {
    // Nothing is emptied before the file is known to be regular.
    const FileHandle file = openRegular(path, GENERIC_WRITE, OPEN_ALWAYS, errorText);
    if (file != kInvalidFile && !::SetEndOfFile(toHandle(file))) {
        setError(errorText, ::GetLastError());
        ::CloseHandle(toHandle(file));
        return kInvalidFile;
    }
    return file;
}

FileHandle createPartialFile(const std::filesystem::path& partial, std::string* errorText) {
    // A folder standing there is refused and left as it is. Reparse points (links) under
    // the name are replaced, not written through: an earlier write's file or a link is
    // deleted and the new file made in its place.
    if (isFolder(partial)) {
        if (errorText) *errorText = "is a folder";
        return kInvalidFile;
    }
    ::DeleteFileW(partial.c_str());
    HANDLE handle = ::CreateFileW(partial.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        setError(errorText, ::GetLastError());
        return kInvalidFile;
    }
    return fromHandle(handle);
}

bool readAt(FileHandle file, std::uint64_t offset, void* data, std::size_t size, std::string* errorText) {
    if (file == kInvalidFile) {
        setError(errorText, ERROR_INVALID_HANDLE);
        return false;
    }
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!::ReadFile(toHandle(file), out, chunk, &n, &at)) {
            const DWORD code = ::GetLastError();
            // Reading at or past the end fails so with an offset given.
            if (code == ERROR_HANDLE_EOF) {
                if (errorText) *errorText = kShortReadText;
            } else {
                setError(errorText, code);
            }
            return false;
        }
        if (n == 0) {
            if (errorText) *errorText = kShortReadText;
            return false;
        }
        out += n;
        offset += n;
        size -= n;
    }
    return true;
}

std::optional<std::uint64_t> fileSize(FileHandle file) {
    LARGE_INTEGER size{};
    if (file == kInvalidFile || !::GetFileSizeEx(toHandle(file), &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

// --- Durable writes ----------------------------------------------------------

namespace {

// True (with the last error set as a full disk sets it) when a test wants this step to fail.
bool injectedFault(const fs::path& path, WriteStep step) {
    if (!detail::writeFaultWanted(path, step)) return false;
    ::SetLastError(ERROR_DISK_FULL);
    return true;
}

DWORD flushFile(const fs::path& path) {
    // Flushing needs write access to the file.
    HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
    const DWORD code = ::FlushFileBuffers(handle) ? 0 : ::GetLastError();
    ::CloseHandle(handle);
    return code;
}

}  // namespace

bool syncFile(const std::filesystem::path& path, std::string* errorText) {
    DWORD code = 0;
    if (injectedFault(path, WriteStep::Sync)) {
        code = ::GetLastError();
    } else if (isFolder(path)) {
        code = ERROR_ACCESS_DENIED;
    } else {
        code = flushFile(path);
    }
    if (code == 0) return true;
    setError(errorText, code);
    return false;
}

bool syncFolder(const std::filesystem::path& folder, std::string* errorText) {
    const fs::path path = folder.empty() ? fs::path(".") : folder;
    DWORD code = 0;
    if (injectedFault(path, WriteStep::Sync)) {
        code = ::GetLastError();
    } else if (!isFolder(path)) {
        code = ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? ::GetLastError()
                                                                             : static_cast<DWORD>(ERROR_DIRECTORY);
    }
    // Otherwise nothing to do: NTFS journals its names, and renames here are written
    // through (moveReplace), so a folder's list of names needs no flush of its own.
    if (code == 0) return true;
    setError(errorText, code);
    return false;
}

ReplaceResult writeFileReplacing(const std::filesystem::path& path, std::string_view bytes, std::string* errorText) {
    fs::path partial = path;
    partial += kPartialSuffix;
    auto fail = [&](ReplaceResult result, DWORD code) {
        ::DeleteFileW(partial.c_str());
        setError(errorText, code);
        return result;
    };
    // What stands under the partial name and is not a file of this write's stays as it is.
    const FileHandle file = createPartialFile(partial, errorText);
    if (file == kInvalidFile) return ReplaceResult::WriteFailed;
    HANDLE handle = toHandle(file);
    bool ok = !injectedFault(partial, WriteStep::Write) && writeLoop(handle, bytes.data(), bytes.size());
    DWORD code = ok ? 0 : ::GetLastError();
    if (ok && injectedFault(partial, WriteStep::Sync)) {
        ok = false;
        code = ::GetLastError();
    }
    if (ok && !::FlushFileBuffers(handle)) {
        ok = false;
        code = ::GetLastError();
    }
    ::CloseHandle(handle);
    if (!ok) return fail(ReplaceResult::WriteFailed, code ? code : static_cast<DWORD>(ERROR_WRITE_FAULT));
    if (isFolder(path)) return fail(ReplaceResult::RenameFailed, ERROR_ACCESS_DENIED);
    if (!moveReplace(partial, path, errorText)) {
        ::DeleteFileW(partial.c_str());
        return ReplaceResult::RenameFailed;
    }
    // The folder "flush" below asks the fault hook as on every platform.
    syncFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
    return ReplaceResult::Done;
}

namespace {

// A damaged save is some hundred kilobytes: a few chunks, each asked of the fault hook.
constexpr DWORD kCopyChunkBytes = 64 * 1024;

// Copies every byte of `in` to `out` and flushes it; the failing call's error, or 0.
DWORD copyFileHandle(HANDLE in, HANDLE out, const fs::path& written) {
    std::vector<char> buffer(kCopyChunkBytes);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), kCopyChunkBytes, &got, nullptr)) return ::GetLastError();
        if (got == 0) break;
        if (injectedFault(written, WriteStep::Write)) return ::GetLastError();
        if (!writeLoop(out, buffer.data(), got)) {
            const DWORD code = ::GetLastError();
            return code != 0 ? code : static_cast<DWORD>(ERROR_WRITE_FAULT);
        }
    }
    if (injectedFault(written, WriteStep::Sync)) return ::GetLastError();
    return ::FlushFileBuffers(out) ? 0 : ::GetLastError();
}

}  // namespace

bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string* errorText) {
    fs::path partial = to;
    partial += kPartialSuffix;
    const FileHandle in = openRegularForReading(from, errorText);
    if (in == kInvalidFile) return false;
    const FileHandle made = createPartialFile(partial, errorText);
    if (made == kInvalidFile) {
        closeFile(in);
        return false;
    }
    HANDLE out = toHandle(made);
    const DWORD code = copyFileHandle(toHandle(in), out, partial);
    closeFile(in);
    ::CloseHandle(out);
    if (code != 0) {
        ::DeleteFileW(partial.c_str());
        setError(errorText, code);
        return false;
    }
    if (isFolder(to)) {
        ::DeleteFileW(partial.c_str());
        setError(errorText, ERROR_ACCESS_DENIED);
        return false;
    }
    if (!moveReplace(partial, to, errorText)) {
        ::DeleteFileW(partial.c_str());
        return false;
    }
    return syncFolder(to.has_parent_path() ? to.parent_path() : fs::path("."), errorText);
}

// --- One copy per folder -----------------------------------------------------

FileLock::~FileLock() { release(); }

LockResult FileLock::take(const std::filesystem::path& path, std::string* errorText) {
    release();
    // Shared for reading and writing: the second copy opens the file too, and is
    // refused by the lock, not by the sharing. The handle is not inheritable.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        setError(errorText, ::GetLastError());
        return LockResult::Failed;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return LockResult::HeldElsewhere;
        setError(errorText, code);
        return LockResult::Failed;
    }
    handle_ = fromHandle(handle);
    return LockResult::Taken;
}

void FileLock::release() {
    if (handle_ == kInvalidFile) return;
    ::CloseHandle(toHandle(handle_));  // drops the lock
    handle_ = kInvalidFile;
}

namespace {

// Windows 10 takes paths past MAX_PATH only where the system's policy allows them (the
// program's manifest asks for them); older systems, and Wine, never do.
bool longPathsEnabled() {
    using Query = BOOLEAN(WINAPI*)();
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto query =
        ntdll != nullptr
            ? reinterpret_cast<Query>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlAreLongPathsEnabled")))
            : nullptr;
    return query != nullptr && query() != FALSE;
}

// A file name's limit on NTFS and FAT, in UTF-16 units.
constexpr std::size_t kNameLimit = 255;

}  // namespace

std::optional<std::string> pathLengthRefusal(const std::filesystem::path& path, std::string_view temporarySuffix) {
    const fs::path named = path.has_filename() ? path : path.parent_path();
    // The suffix is ASCII: as many UTF-16 units as bytes.
    if (named.filename().native().size() + temporarySuffix.size() > kNameLimit)
        return detail::lengthRefusal("name", kNameLimit, "characters", "a file name may have", temporarySuffix);
    if (longPathsEnabled()) return std::nullopt;
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // The size counts the closing null: a path of MAX_PATH - 1 characters fits.
    if (size + temporarySuffix.size() > MAX_PATH)
        return detail::lengthRefusal("path", MAX_PATH - 1, "characters", "this system takes", temporarySuffix);
    return std::nullopt;
}

// Links need a privilege to make here and are rare; a rename replaces the link itself.
std::filesystem::path followLinks(const std::filesystem::path& path) { return path; }

bool isDanglingLink(const std::filesystem::path& path) {
    // The attributes of the name itself: a link is not followed here.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // Opened through the link (backup semantics open folders too): fails when its target is missing.
    HANDLE handle =
        ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_CANT_RESOLVE_FILENAME;
}

bool folderWritable(const std::filesystem::path& folder, std::string* errorText) {
    const fs::path probe = folder / (L".zimbrel-write-test-" + std::to_wstring(::GetCurrentProcessId()));
    HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        setError(errorText, ::GetLastError());
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

// --- Display -----------------------------------------------------------------

// A Windows program always has its desktop.
bool displayAvailable(std::string* /*reason*/) { return true; }

std::string displayName() { return {}; }

bool standardErrorValid() {
    HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

namespace {

// Bytes to buffer for one system call; on the stack, as a crash report writes through here.
constexpr std::size_t kStandardChunk = 1024;

// UTF-8 for a console, as UTF-16: the console shows it whatever its code page. Each
// piece ends on a character boundary; a broken sequence shows as U+FFFD.
void writeConsoleText(HANDLE console, const char* data, std::size_t size) {
    wchar_t wide[kStandardChunk];
    while (size > 0) {
        std::size_t piece = size < kStandardChunk ? size : kStandardChunk;
        if (piece < size) {
            std::size_t cut = piece;
            while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xc0) == 0x80) --cut;
            if (cut > 0) piece = cut;
        }
        const int units =
            ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(piece), wide, static_cast<int>(kStandardChunk));
        for (int done = 0; done < units;) {
            DWORD written = 0;
            if (!::WriteConsoleW(console, wide + done, static_cast<DWORD>(units - done), &written, nullptr) ||
                written == 0)
                return;
            done += static_cast<int>(written);
        }
        data += piece;
        size -= piece;
    }
}

// A file or pipe gets Windows text: a line feed without its carriage return gets one.
void writeWindowsText(HANDLE handle, const char* data, std::size_t size) {
    char buffer[kStandardChunk + 1];
    std::size_t used = 0;
    char previous = '\0';
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && previous != '\r') buffer[used++] = '\r';
        buffer[used++] = previous = data[i];
        if (used >= kStandardChunk) {
            if (!writeLoop(handle, buffer, used)) return;
            used = 0;
        }
    }
    if (used > 0) writeLoop(handle, buffer, used);
}

void writeStandardHandle(DWORD which, const void* data, std::size_t size) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        writeConsoleText(handle, static_cast<const char*>(data), size);
    } else {
        writeWindowsText(handle, static_cast<const char*>(data), size);
    }
}

}  // namespace

void writeStandardOutput(const void* data, std::size_t size) { writeStandardHandle(STD_OUTPUT_HANDLE, data, size); }

void writeStandardError(const void* data, std::size_t size) { writeStandardHandle(STD_ERROR_HANDLE, data, size); }

// Windows cannot tell whether a pipe has room without writing to it.
bool standardErrorReady() { return true; }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    // The wide line holds the same arguments; anything else (a caller's own argv) is
    // taken as given.
    if (wide != nullptr && count == argc) {
        for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
    } else {
        for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    }
    if (wide != nullptr) ::LocalFree(wide);
    return args;
}

std::tm localTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_s(&local, &now);
    return local;
}

// --- Console and message box -------------------------------------------------

namespace {

bool standardHandleValid(DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points one standard stream at the console. Our own text goes through the system's
// handle (writeStandardOutput and writeStandardError), so that is what counts: one that
// leads nowhere gets the console's device. A stream led somewhere by the caller (a file,
// a pipe) stays. The C stream is reopened on the console too, for whatever other code
// prints through it; some C runtimes refuse that for a stream that started without a
// descriptor (and some report success all the same), which then costs only that text.
void connectToConsole(DWORD which, std::FILE* stream, const wchar_t* device, const wchar_t* mode) {
    const bool handleValid = standardHandleValid(which);
    if (!handleValid) {
        HANDLE handle = ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) ::SetStdHandle(which, handle);
    }
    if (::_fileno(stream) >= 0 && handleValid) return;
    std::FILE* reopened = nullptr;
    ::_wfreopen_s(&reopened, device, mode, stream);
}

// The console's output code page before ours; 0 while it is unchanged.
std::atomic<UINT> playerCodePage{0};

void restorePlayerCodePage() {
    if (const UINT codePage = playerCodePage.exchange(0)) ::SetConsoleOutputCP(codePage);
}

// Our text is UTF-8. The console is the player's shell's too and outlives the program, so
// its own code page comes back at exit.
void useUtf8Output() {
    const UINT current = ::GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
    playerCodePage = current;
    std::atexit(restorePlayerCodePage);
}

}  // namespace

bool attachConsole(bool allowNew) {
    if (standardHandleValid(STD_OUTPUT_HANDLE) && standardHandleValid(STD_ERROR_HANDLE)) return false;
    // A process that has a console window already (a console program, or one that made
    // its own) keeps it as it is.
    if (::GetConsoleWindow() != nullptr) return false;
    // A program built for the windows subsystem starts without a console: take the one
    // of the process that started it, or make one when asked.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && !(allowNew && ::AllocConsole())) return false;
    useUtf8Output();
    connectToConsole(STD_INPUT_HANDLE, stdin, L"CONIN$", L"r");
    connectToConsole(STD_OUTPUT_HANDLE, stdout, L"CONOUT$", L"w");
    connectToConsole(STD_ERROR_HANDLE, stderr, L"CONOUT$", L"w");
    return true;
}

void holdOwnConsole() {
    if (::GetConsoleWindow() == nullptr) return;
    DWORD processes[2] = {};
    if (::GetConsoleProcessList(processes, 2) != 1) return;
    HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return;
    writeStandardOutput("\nPress Enter to close this window.\n");
    wchar_t typed = 0;
    DWORD read = 0;
    while (::ReadConsoleW(input, &typed, 1, &read, nullptr) && read == 1 && typed != L'\r' && typed != L'\n') {
    }
    ::CloseHandle(input);
}

// A Windows program always has its desktop.
bool messageBoxIsStandardError() { return false; }

void showMessageBox(std::string_view title, std::string_view message, MessageKind kind) {
    if (MessageBoxHook hook = detail::messageBoxHook().get()) {
        hook(title, message, kind);
        return;
    }
    const UINT icon = kind == MessageKind::Warning ? MB_ICONWARNING : MB_ICONERROR;
    ::MessageBoxW(nullptr, widen(message).c_str(), widen(title).c_str(),
                  MB_OK | icon | MB_SETFOREGROUND | MB_TASKMODAL);
}

// --- Requests to end the program ---------------------------------------------

namespace {

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: detail::markEndRequest(EndRequest::Interrupt); return TRUE;
        case CTRL_CLOSE_EVENT: detail::markEndRequest(EndRequest::ConsoleClose); break;
        case CTRL_LOGOFF_EVENT: detail::markEndRequest(EndRequest::Logoff); break;
        case CTRL_SHUTDOWN_EVENT: detail::markEndRequest(EndRequest::Shutdown); break;
        default: return FALSE;
    }
    // Windows ends the process as soon as this returns: this thread waits while the
    // main loop ends the program, whose exit ends the wait.
    for (;;) ::Sleep(INFINITE);
}

}  // namespace

void installEndRequestHandlers(void (*settle)()) {
    detail::setEndSettle(settle);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// --- Crashes -----------------------------------------------------------------

namespace {

FaultHandler faultHandler = nullptr;
AbortHandler abortHandler = nullptr;
std::atomic<bool> reporting{false};

AccessKind accessKind(ULONG_PTR kind) {
    switch (kind) {
        case 0: return AccessKind::Read;
        case 1: return AccessKind::Write;
        case 8: return AccessKind::Execute;
        default: return AccessKind::None;
    }
}

#if defined(_M_X64) || defined(__x86_64__)
// Steps out of a frame without unwind data (a leaf function, or a call through a null
// pointer): its return address is on top of the stack.
bool popReturnAddress(CONTEXT& context) {
    if (context.Rsp == 0 || context.Rsp % sizeof(DWORD64) != 0) return false;
    context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
    context.Rsp += sizeof(DWORD64);
    return true;
}
#endif

// Walks the crashed thread's stack from its context with the unwind tables every x64
// program carries: no allocation, no symbol files.
void walkStack(CrashInfo& info, CONTEXT context) {
#if defined(_M_X64) || defined(__x86_64__)
    // A call through a null pointer faults at address 0, where no walk can start: frame 0
    // is its caller.
    if (context.Rip == 0 && !popReturnAddress(context)) return;
    for (int depth = 0; depth < 64 && info.frameCount < kMaxCrashFrames; ++depth) {
        const DWORD64 ip = context.Rip;
        if (ip == 0) break;
        info.frames[info.frameCount++] = static_cast<std::uintptr_t>(ip);
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(ip, &imageBase, nullptr);
        if (function == nullptr) {
            if (!popReturnAddress(context)) break;
        } else {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, ip, function, &context, &handlerData, &establisher,
                               nullptr);
        }
    }
#else
    (void)context;
    if (info.address) info.frames[info.frameCount++] = info.address;
#endif
}

void endProcess(std::uint32_t code) {
    // No exit handlers run from here: the console gets its code page back now.
    restorePlayerCodePage();
    // Ends here rather than handing the exception on: the system's error reporting (or
    // Wine's debugger) would hold the process open.
    ::TerminateProcess(::GetCurrentProcess(), code);
}

LONG WINAPI onException(EXCEPTION_POINTERS* pointers) {
    if (reporting.exchange(true)) {
        // Another thread is writing its report; the process ends when that is done.
        for (;;) ::Sleep(INFINITE);
    }
    CrashInfo info;
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    info.code = record.ExceptionCode;
    info.address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        info.access = accessKind(record.ExceptionInformation[0]);
        info.accessAddress = static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
    }
    if (pointers->ContextRecord) walkStack(info, *pointers->ContextRecord);
    if (faultHandler) faultHandler(info);
    endProcess(info.code);
    return EXCEPTION_EXECUTE_HANDLER;
}

void onAbortSignal(int) {
    if (abortHandler && !reporting.exchange(true)) abortHandler();
    endProcess(3);  // the C runtime's exit code for abort
}

}  // namespace

void installCrashSignalHandlers(FaultHandler onFault, AbortHandler onAbort) {
    faultHandler = onFault;
    abortHandler = onAbort;
    // Room for the report after a stack overflow on this thread.
    ULONG guarantee = 64 * 1024;
    ::SetThreadStackGuarantee(&guarantee);
    // No error-report dialog: the report is ours.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    std::signal(SIGABRT, onAbortSignal);
    ::SetUnhandledExceptionFilter(onException);
}

void formatPointer(std::uintptr_t address, char* buffer, std::size_t size) {
    // Windows' own form, which MinGW's C99 printf does not keep (it writes lower case).
    if (size > 0)
        std::snprintf(buffer, size, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<unsigned long long>(address));
}

void describeCodeAddress(std::uintptr_t address, char* buffer, std::size_t size) {
    if (size == 0) return;
    HMODULE module = nullptr;
    // A module's path may be as long as a long path gets; static, as a crash report
    // must not allocate.
    static wchar_t wide[32768];
    constexpr DWORD kWideLength = sizeof wide / sizeof wide[0];
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    DWORD length = 0;
    if (address != 0 && ::GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(address), &module) &&
        (length = ::GetModuleFileNameW(module, wide, kWideLength)) > 0 && length < kWideLength) {
        const wchar_t* name = wide + length;
        while (name > wide && name[-1] != L'\\' && name[-1] != L'/') --name;
        char utf8[MAX_PATH * 3];
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
        if (n > 0) {
            std::snprintf(buffer, size, "%s+0x%llx", utf8,
                          static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(module)));
            return;
        }
    }
    std::snprintf(buffer, size, "0x%llx", static_cast<unsigned long long>(address));
}

// --- Diagnostics -------------------------------------------------------------

std::optional<ProcessCounters> processCounters() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    HANDLE process = ::GetCurrentProcess();
    if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        return std::nullopt;
    ProcessCounters counters;
    counters.residentBytes = memory.WorkingSetSize;
    counters.peakResidentBytes = memory.PeakWorkingSetSize;
    counters.privateBytes = memory.PrivateUsage;
    DWORD handles = 0;
    if (::GetProcessHandleCount(process, &handles)) counters.openHandles = handles;
    counters.gdiObjects = ::GetGuiResources(process, GR_GDIOBJECTS);
    counters.userObjects = ::GetGuiResources(process, GR_USEROBJECTS);
    return counters;
}

}  // namespace zimbrel::os

#endif  // _WIN32
