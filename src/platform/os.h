// Operating-system services: the one place that talks to the platform's API, so
// that another platform is one more implementation file of this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::os {

// --- Paths -------------------------------------------------------------------

// Full path of the running executable; empty when it cannot be found.
std::filesystem::path executablePath();

// The per-user local application-data folder: LOCALAPPDATA when set; where the
// platform has no such variable, its own equivalent (the XDG data folder,
// $XDG_DATA_HOME or ~/.local/share). Empty when there is none.
std::filesystem::path localAppDataDir();

// Bytes free to this user on the volume holding `path`; empty when the query fails.
std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path& path);

// Tests can stand in for the volume, so that a space check meets a chosen figure; an
// empty function restores the platform's own query.
using FreeDiskSpaceHook = std::function<std::optional<std::uint64_t>(const std::filesystem::path& path)>;
void setFreeDiskSpaceHook(FreeDiskSpaceHook hook);

// Moves a file or folder over `to`, replacing a file there, also across volumes.
// On failure `errorText` (when given) holds the system's message.
bool moveReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::string* errorText = nullptr);

// The system's message for the error code of the last failed call.
std::string lastErrorMessage();

// --- Command line ------------------------------------------------------------

// The program's arguments as UTF-8, its own name first. POSIX systems pass them as
// given; Windows gives main() its code page's text, so there they are read again
// from the wide command line.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// --- Files for the log -------------------------------------------------------

using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

// Opens a file for appending, creating it when missing; other processes may read,
// write and delete it meanwhile.
FileHandle openAppend(const std::filesystem::path& path);
// Writes everything with unbuffered calls; false on any failure.
bool writeAll(FileHandle file, const void* data, std::size_t size);
void closeFile(FileHandle file);

// --- Reading outside files ---------------------------------------------------

inline constexpr char kShortReadText[] = "unexpected end of file";

// Opens an existing regular file for reading without ever waiting: a named pipe, a
// device or a folder is refused, not opened. kInvalidFile on failure, with the
// reason in `errorText` (when given).
FileHandle openRegularForReading(const std::filesystem::path& path, std::string* errorText = nullptr);
// Creates a file for writing, or empties an existing regular file, without ever
// waiting: a named pipe, a device or a folder standing at the path is refused, not
// opened. kInvalidFile on failure, with the reason in `errorText` (when given).
FileHandle openRegularForWriting(const std::filesystem::path& path, std::string* errorText = nullptr);
// Creates the temporary file of a write (a name + kPartialSuffix), or empties the one
// an earlier write left there, without ever waiting. A link standing at the name is
// refused, not written through (where the platform cannot refuse it, the link itself is
// replaced); a folder, pipe or device standing there is refused and left as it is.
// kInvalidFile on failure, with the reason in `errorText` (when given).
FileHandle createPartialFile(const std::filesystem::path& partial, std::string* errorText = nullptr);
// Reads exactly `size` bytes at `offset`; false on an error, with the system's reason
// in `errorText` (when given), or on a file that ends sooner (kShortReadText).
bool readAt(FileHandle file, std::uint64_t offset, void* data, std::size_t size, std::string* errorText = nullptr);
// The size of an open file; empty when it cannot be asked.
std::optional<std::uint64_t> fileSize(FileHandle file);

// --- Durable writes ----------------------------------------------------------

// Flushes a file's data, or a folder's list of names, to the disk: whatever a later
// rename makes final then survives a power cut. False when the system reports an
// error, with its message in `errorText` (when given).
bool syncFile(const std::filesystem::path& path, std::string* errorText = nullptr);
bool syncFolder(const std::filesystem::path& folder, std::string* errorText = nullptr);

// The files one job wrote and the folders whose lists of names it changed, flushed
// to the disk together when the job is done: those and nothing else, so the job never
// waits for what other programs write to the same disk meanwhile. Whatever a rename
// then makes final survives a power cut.
class FlushList {
public:
    // A file once it is written whole. The system may write it back meanwhile.
    void addFile(const std::filesystem::path& file);
    // A folder that gained or lost an entry; named twice, it is flushed once.
    void addFolder(const std::filesystem::path& folder);
    bool empty() const { return files_.empty() && folders_.empty(); }
    // The files in the order they came, then the folders, each after the folders
    // inside it. Stops at the first failure: false, with the path that failed and the
    // system's message (when given). The list is empty afterwards either way.
    bool flush(std::filesystem::path* failedPath = nullptr, std::string* errorText = nullptr);

private:
    std::vector<std::filesystem::path> files_;
    std::set<std::filesystem::path> folders_;
};

// What a file's name gets while it is written, until it is whole and renamed.
inline constexpr std::string_view kPartialSuffix = ".partial";

// Copies the file `from` whole into `to` + ".partial", chunk by chunk, flushes it and
// only then renames it over `to` and flushes the folder: `to` holds either what it
// held before or the whole copy, never a part. On failure the partial file is removed
// and `errorText` (when given) holds the failing call's own message ("No space left
// on device"). The write fault hook below is asked before every chunk and the flush.
bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string* errorText = nullptr);

enum class ReplaceResult { Done, WriteFailed, RenameFailed };

// Replaces a file's contents in one step: writes path + ".partial", flushes it,
// renames it over the file and flushes the folder. When any step fails (a full
// disk, or the process killed meanwhile) the old file stays whole; the partial
// file is removed on failure, and only when this write made it (createPartialFile).
// The system's message lands in `errorText`.
ReplaceResult writeFileReplacing(const std::filesystem::path& path, std::string_view bytes,
                                 std::string* errorText = nullptr);

// Tests make writes fail as on a full disk: while the hook returns true for a path
// and a step, that step fails with "No space left on device". The hook is asked
// before every write of writeFileReplacing, every chunk an OutputFile (file_copy.h)
// writes or copies, and every flush above (a flush list asks with each of its paths).
// An empty function restores normal writes.
enum class WriteStep { Write, Sync };
using WriteFaultHook = std::function<bool(const std::filesystem::path& path, WriteStep step)>;
void setWriteFaultHook(WriteFaultHook hook);

// --- One copy per folder -----------------------------------------------------

enum class LockResult { Taken, HeldElsewhere, Failed };

// An exclusive lock on one file that no other process can take meanwhile: flock on
// POSIX, LockFileEx on Windows. The system drops it when the process ends, however it
// ends, so a crash leaves no stale lock behind; the file itself stays. Programs this
// one starts do not inherit it.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file (created when missing; an existing one is also locked where it can
    // only be read) and locks it without waiting. Failed leaves the system's reason in
    // `errorText` (when given).
    LockResult take(const std::filesystem::path& path, std::string* errorText = nullptr);
    void release();
    bool held() const { return handle_ != kInvalidFile; }

private:
    FileHandle handle_ = kInvalidFile;
};

// Whether this process can make files in `folder`: one is made there and removed
// again. False with the system's reason ("Permission denied", "Read-only file
// system") in `errorText` (when given).
bool folderWritable(const std::filesystem::path& folder, std::string* errorText = nullptr);

// Why a file cannot be made at `path` for its length alone: its name longer than a
// file name may be there, or its whole path longer than the system takes. A file
// written first under a temporary name (`path` + `temporarySuffix`, kPartialSuffix)
// needs that name to fit too. Empty when its length is no obstacle. Nothing is made
// or opened.
std::optional<std::string> pathLengthRefusal(const std::filesystem::path& path, std::string_view temporarySuffix = {});

// True when a link stands at `path` (a symbolic link; on Windows any reparse point,
// junctions too) through which nothing can be reached: its target is missing, or it
// leads round in a loop. The name is taken all the same, so nothing can be made there.
// `path` names the link itself: no separator after it.
bool isDanglingLink(const std::filesystem::path& path);

// The name a file written at `path` lands under: where the symbolic links standing at
// `path` lead (a link to a link followed on, as opening the file would), or `path`
// itself where none stands. Written whole under a temporary name and renamed there, the
// file replaces the link's target, not the link. Windows' links are not followed: a
// rename there replaces the link itself.
std::filesystem::path followLinks(const std::filesystem::path& path);

// --- Display -----------------------------------------------------------------

// Whether there is a display to open windows on. On Windows always; elsewhere a Wayland
// session, or an X server that DISPLAY names and that takes a connection (a local one
// is asked through its socket; a remote one is left to the window system). False with
// what was missing in `reason` (when given).
bool displayAvailable(std::string* reason = nullptr);
// The display windows would open on, as the environment names it ("DISPLAY=:0",
// "WAYLAND_DISPLAY=wayland-0"); empty where there is no such name (Windows).
std::string displayName();

// --- Standard streams --------------------------------------------------------

// True when the process's standard error is connected to anything.
bool standardErrorValid();
// Write text straight to the process's standard output or error, not through the C
// streams (on Windows a C runtime may have no working stream where the system's handle
// works): a Windows console gets it as UTF-16, whatever its code page; a file or pipe
// gets it as given, on Windows with each line ending in CR LF. Nothing is allocated, so a
// crash report can write through here too. Nothing happens when the stream leads nowhere.
void writeStandardOutput(const void* data, std::size_t size);
void writeStandardError(const void* data, std::size_t size);
inline void writeStandardOutput(std::string_view text) { writeStandardOutput(text.data(), text.size()); }
inline void writeStandardError(std::string_view text) { writeStandardError(text.data(), text.size()); }
// False when a write to standard error would wait now: a pipe that nobody reads has
// filled up. Usable from a fault handler.
bool standardErrorReady();

// The local calendar time now.
std::tm localTimeNow();

// --- Requests to end the program ---------------------------------------------

// Why the system asked the program to end.
enum class EndRequest : int {
    None = 0,
    Interrupt,     // SIGINT, or Ctrl+C or Ctrl+Break in a Windows console
    Terminate,     // SIGTERM
    Hangup,        // SIGHUP: the terminal went away
    ConsoleClose,  // the Windows console window was closed
    Logoff,        // the user logs off (Windows console event)
    Shutdown,      // the system shuts down (Windows console event)
    SessionEnd,    // the window system ends the session (Windows WM_ENDSESSION)
};

// Catches the system's requests to end the program, so that it can end the way
// closing its window does instead of dying mid-save: SIGTERM, SIGINT and SIGHUP on
// POSIX systems (a signal the program was started ignoring stays ignored), the
// console's Ctrl+C, Ctrl+Break, close, logoff and shutdown events on Windows. A
// request only marks itself; the main loop asks endRequest(). Where Windows ends the
// process soon after it asks, the asking thread waits for the program to end by itself.
// `settle` runs where the request cannot wait for the main loop (endSessionNow).
void installEndRequestHandlers(void (*settle)());

// The first request that came, None while none has. Safe from any thread.
EndRequest endRequest();
// Its name for the log: "SIGTERM", "console close" and the like.
const char* endRequestName(EndRequest request);
// Marks a request as if the system had made it; None forgets it (tests).
void requestEnd(EndRequest request);

// The window system ends the session: the process may be ended as soon as the window
// procedure returns, so this marks the request and runs `settle` on the calling thread.
void endSessionNow();

// --- Console and message box -------------------------------------------------

// Connects standard output, error and input to the console (terminal) the program
// was started from when they lead nowhere; with `allowNew` also a new console
// where the platform can make one. True when streams were reconnected.
bool attachConsole(bool allowNew);
// Before the program ends having answered in a console it made itself (started from a
// shortcut with --console): that console closes with the program, so the answer waits
// there for Enter. Nothing happens in a console another process shares (a shell's),
// or where there is none.
void holdOwnConsole();

// What a message box tells: an error (the program cannot go on as asked), or a warning
// (something was not done, and the program goes on). The box's icon says which.
enum class MessageKind { Error, Warning };

// Shows a message to the user: a dialog where the desktop offers one, otherwise the
// text on standard error. Returns when it is dismissed.
void showMessageBox(std::string_view title, std::string_view message, MessageKind kind);
// Whether showMessageBox has no dialog to show here (no desktop, or none of the dialog
// programs it knows) and writes the text on standard error instead; false while a hook
// takes the boxes.
bool messageBoxIsStandardError();

// Tests (and any embedder) can take over message boxes; an empty function restores
// the platform's own.
using MessageBoxHook = std::function<void(std::string_view title, std::string_view message, MessageKind kind)>;
void setMessageBoxHook(MessageBoxHook hook);

// --- Crashes -----------------------------------------------------------------

inline constexpr int kMaxCrashFrames = 24;

// Exception codes in the form the crash report prints them.
inline constexpr std::uint32_t kAccessViolation = 0xC0000005u;

enum class AccessKind : int { None = -1, Read = 0, Write = 1, Execute = 8 };

// What the crash handler learned about a fatal fault.
struct CrashInfo {
    std::uint32_t code = 0;            // kAccessViolation, or another exception code
    std::uintptr_t address = 0;        // the faulting instruction
    AccessKind access = AccessKind::None;  // for access violations, when known
    std::uintptr_t accessAddress = 0;  // the address that was accessed
    // A fault signal sent by another process (kill, sigqueue) rather than raised by
    // an instruction: there is no accessed address, only the sender.
    bool sentByProcess = false;
    std::int64_t senderPid = 0;
    std::uintptr_t frames[kMaxCrashFrames] = {};  // frame 0 is the faulting instruction
    int frameCount = 0;
};

// Called on the crashing thread, on a separate stack, with the process in an
// unknown state: no allocation, no locks the crashing code might hold. The process
// ends when it returns.
using FaultHandler = void (*)(const CrashInfo& info);
// Called when the process aborts; the process ends when it returns.
using AbortHandler = void (*)();

void installCrashSignalHandlers(FaultHandler onFault, AbortHandler onAbort);

// An address in the platform's own pointer form ("%p": 16 upper-case hexadecimal digits
// on 64-bit Windows, C library's form elsewhere); cut to fit `size` bytes (always
// terminated). Usable from a fault handler.
void formatPointer(std::uintptr_t address, char* buffer, std::size_t size);

// "module+0x1a2b" for an address inside a loaded module, else "0x..." of the
// address; cut to fit `size` bytes (always terminated). Usable from a fault handler.
void describeCodeAddress(std::uintptr_t address, char* buffer, std::size_t size);

// --- Diagnostics -------------------------------------------------------------

struct ProcessCounters {
    std::uint64_t residentBytes = 0;      // memory in use now
    std::uint64_t peakResidentBytes = 0;  // most memory in use so far
    std::uint64_t privateBytes = 0;       // memory the process alone has asked for (heap, anonymous maps)
    std::uint32_t openHandles = 0;        // open files, sockets and the like
    // Window-system objects, where the platform counts them: drawing objects (GDI) and
    // windows, menus and the like (USER).
    std::uint32_t gdiObjects = 0;
    std::uint32_t userObjects = 0;
};

std::optional<ProcessCounters> processCounters();

}  // namespace zimbrel::os
