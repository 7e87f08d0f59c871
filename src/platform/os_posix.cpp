// The operating-system services on Linux and other POSIX systems.
#include "os.h"

#if !defined(_WIN32)

#include "os_internal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

extern char** environ;

namespace zimbrel::os {

namespace {

std::string errnoMessage(int code) { return std::system_category().message(code); }

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool descriptorValid(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

void writeLoop(int fd, const char* data, std::size_t size, bool* ok) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (ok) *ok = false;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

// --- Paths -------------------------------------------------------------------

std::filesystem::path executablePath() {
    std::vector<char> buffer(260);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path localAppDataDir() {
    if (auto value = environment("LOCALAPPDATA"); !value.empty()) return value;
    // The XDG base-directory rules: a relative XDG_DATA_HOME is ignored.
    if (auto xdg = environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
    if (auto home = environment("HOME"); !home.empty()) return std::filesystem::path(home) / ".local" / "share";
    return {};
}

std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path& path) {
    if (FreeDiskSpaceHook hook = detail::freeDiskSpaceHook().get()) return hook(path);
    // Ask about the nearest folder that exists, so a folder about to be made counts too.
    std::filesystem::path probe = path.empty() ? std::filesystem::path(".") : path;
    struct statvfs info {};
    for (;;) {
        if (::statvfs(probe.c_str(), &info) == 0) return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
        if (errno != ENOENT || !probe.has_parent_path() || probe.parent_path() == probe) return std::nullopt;
        probe = probe.parent_path();
    }
}

bool moveReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* errorText) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    int code = errno;
    if (code == EXDEV) {
        // Another volume: copy beside the target, then rename over it there.
        std::error_code ec;
        std::filesystem::path temporary = to;
        temporary += ".moving";
        std::filesystem::remove_all(temporary, ec);
        ec.clear();
        std::filesystem::copy(from, temporary,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              ec);
        if (!ec && ::rename(temporary.c_str(), to.c_str()) == 0) {
            std::filesystem::remove_all(from, ec);
            return true;
        }
        code = ec ? ec.value() : errno;
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    if (errorText) *errorText = errnoMessage(code);
    return false;
}

std::string lastErrorMessage() { return errnoMessage(errno); }

// --- Files for the log -------------------------------------------------------

FileHandle openAppend(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return fd < 0 ? kInvalidFile : static_cast<FileHandle>(fd);
}

bool writeAll(FileHandle file, const void* data, std::size_t size) {
    if (file == kInvalidFile) return false;
    bool ok = true;
    writeLoop(static_cast<int>(file), static_cast<const char*>(data), size, &ok);
    return ok;
}

void closeFile(FileHandle file) {
    if (file != kInvalidFile) ::close(static_cast<int>(file));
}

// --- Reading outside files ---------------------------------------------------

namespace {

// The open descriptor when it names a regular file, back in blocking mode; else
// it is closed and the result is kInvalidFile.
FileHandle regularOrClosed(int fd, std::string* errorText) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (errorText) *errorText = S_ISDIR(info.st_mode) ? "is a folder" : "not a regular file";
        ::close(fd);
        return kInvalidFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return static_cast<FileHandle>(fd);
}

}  // namespace

FileHandle openRegularForReading(const std::filesystem::path& path, std::string* errorText) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errorText) *errorText = errnoMessage(errno);
        return kInvalidFile;
    }
    return regularOrClosed(fd, errorText);
}

namespace {

// O_NONBLOCK: opening a named pipe for writing fails at once (ENXIO) instead of
// waiting for a reader. Nothing is emptied before the file is known to be regular.
FileHandle openRegularWriting(const std::filesystem::path& path, int flags, std::string* errorText) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        if (errorText) *errorText = errno == ENXIO ? "not a regular file" : errnoMessage(errno);
        return kInvalidFile;
    }
    const FileHandle file = regularOrClosed(fd, errorText);
    if (file != kInvalidFile && ::ftruncate(fd, 0) != 0) {
        if (errorText) *errorText = errnoMessage(errno);
        ::close(fd);
        return kInvalidFile;
    }
    return file;
}

}  // namespace

FileHandle openRegularForWriting(const std::filesystem::path& path, std::string* errorText) {
    return openRegularWriting(path, 0, errorText);
}

FileHandle createPartialFile(const std::filesystem::path& partial, std::string* errorText) {
    // O_NOFOLLOW: a link planted under the temporary name is refused (ELOOP), never
    // written through; nothing standing there is removed.
    return openRegularWriting(partial, O_NOFOLLOW, errorText);
}

bool readAt(FileHandle file, std::uint64_t offset, void* data, std::size_t size, std::string* errorText) {
    if (file == kInvalidFile) {
        if (errorText) *errorText = errnoMessage(EBADF);
        return false;
    }
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        if (offset > std::uint64_t(std::numeric_limits<off_t>::max())) {
            if (errorText) *errorText = errnoMessage(EOVERFLOW);
            return false;
        }
        ssize_t n = ::pread(static_cast<int>(file), out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errorText) *errorText = errnoMessage(errno);
            return false;
        }
        if (n == 0) {
            if (errorText) *errorText = kShortReadText;
            return false;
        }
        out += n;
        offset += std::uint64_t(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::uint64_t> fileSize(FileHandle file) {
    struct stat info {};
    if (file == kInvalidFile || ::fstat(static_cast<int>(file), &info) != 0 || info.st_size < 0) return std::nullopt;
    return std::uint64_t(info.st_size);
}

// --- Durable writes ----------------------------------------------------------

namespace {

// True (with errno set as a full disk sets it) when a test wants this step to fail.
bool injectedFault(const std::filesystem::path& path, WriteStep step) {
    if (!detail::writeFaultWanted(path, step)) return false;
    errno = ENOSPC;
    return true;
}

bool syncPath(const std::filesystem::path& path, int flags, std::string* errorText) {
    int code = 0;
    if (injectedFault(path, WriteStep::Sync)) {
        code = errno;
    } else {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            code = errno;
        } else {
            while (::fsync(fd) != 0) {
                if (errno == EINTR) continue;
                code = errno;
                break;
            }
            ::close(fd);
        }
    }
    if (code == 0) return true;
    if (errorText) *errorText = errnoMessage(code);
    return false;
}

}  // namespace

bool syncFile(const std::filesystem::path& path, std::string* errorText) { return syncPath(path, O_RDONLY, errorText); }

bool syncFolder(const std::filesystem::path& folder, std::string* errorText) {
    return syncPath(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY, errorText);
}

ReplaceResult writeFileReplacing(const std::filesystem::path& path, std::string_view bytes, std::string* errorText) {
    std::filesystem::path partial = path;
    partial += kPartialSuffix;
    auto fail = [&](ReplaceResult result, int code) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        if (errorText) *errorText = errnoMessage(code);
        return result;
    };
    // What stands under the partial name and is not a file of this write's stays as it is.
    const int fd = static_cast<int>(createPartialFile(partial, errorText));
    if (fd < 0) return ReplaceResult::WriteFailed;
    bool ok = !injectedFault(partial, WriteStep::Write);
    int code = ok ? 0 : errno;
    if (ok) {
        writeLoop(fd, bytes.data(), bytes.size(), &ok);
        if (!ok) code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) return fail(ReplaceResult::WriteFailed, code ? code : EIO);
    if (!syncFile(partial, errorText)) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return ReplaceResult::WriteFailed;
    }
    if (::rename(partial.c_str(), path.c_str()) != 0) return fail(ReplaceResult::RenameFailed, errno);
    // The new name is on the disk once the folder is; a failure here leaves either
    // the old or the new file whole, never a mix.
    syncFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    return ReplaceResult::Done;
}

namespace {

// A damaged save is some hundred kilobytes: a few chunks, each asked of the fault hook.
constexpr std::size_t kCopyChunkBytes = 64 * 1024;

// Copies every byte of `in` to `out`; the errno of the failing call, or 0.
int copyDescriptor(int in, int out, const std::filesystem::path& written) {
    std::vector<char> buffer(kCopyChunkBytes);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (injectedFault(written, WriteStep::Write)) return errno;
        bool ok = true;
        errno = 0;
        writeLoop(out, buffer.data(), static_cast<std::size_t>(n), &ok);
        if (!ok) return errno != 0 ? errno : EIO;
    }
}

}  // namespace

bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string* errorText) {
    std::filesystem::path partial = to;
    partial += kPartialSuffix;
    const FileHandle in = openRegularForReading(from, errorText);
    if (in == kInvalidFile) return false;
    const int out = static_cast<int>(createPartialFile(partial, errorText));
    if (out < 0) {
        closeFile(in);
        return false;
    }
    int code = copyDescriptor(static_cast<int>(in), out, partial);
    closeFile(in);
    if (::close(out) != 0 && code == 0) code = errno;
    bool ok = code == 0;
    if (!ok && errorText) *errorText = errnoMessage(code);
    ok = ok && syncFile(partial, errorText);
    if (ok && ::rename(partial.c_str(), to.c_str()) != 0) {
        ok = false;
        if (errorText) *errorText = errnoMessage(errno);
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return syncFolder(to.has_parent_path() ? to.parent_path() : std::filesystem::path("."), errorText);
}

// --- One copy per folder -----------------------------------------------------

FileLock::~FileLock() { release(); }

LockResult FileLock::take(const std::filesystem::path& path, std::string* errorText) {
    release();
    // flock, not fcntl: an fcntl lock goes when this process closes any descriptor of
    // the file, and belongs to no descriptor a child could keep alive. O_CLOEXEC: a
    // dialog program started meanwhile must not hold the lock on after this process.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        if (errorText) *errorText = errnoMessage(errno);
        return LockResult::Failed;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return LockResult::HeldElsewhere;
        if (errorText) *errorText = errnoMessage(code);
        return LockResult::Failed;
    }
    handle_ = static_cast<FileHandle>(fd);
    return LockResult::Taken;
}

void FileLock::release() {
    if (handle_ == kInvalidFile) return;
    ::close(static_cast<int>(handle_));  // drops the lock
    handle_ = kInvalidFile;
}

std::optional<std::string> pathLengthRefusal(const std::filesystem::path& path, std::string_view temporarySuffix) {
    const std::filesystem::path named = path.has_filename() ? path : path.parent_path();
    const std::filesystem::path folder = named.has_parent_path() ? named.parent_path() : std::filesystem::path(".");
    // The file system's own limit where it tells one (most say 255 bytes).
    const long asked = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameLimit = asked > 0 ? static_cast<std::size_t>(asked) : std::size_t{NAME_MAX};
    if (named.filename().native().size() + temporarySuffix.size() > nameLimit)
        return detail::lengthRefusal("name", nameLimit, "bytes", "a file name may have", temporarySuffix);
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    if (!ec && whole.native().size() + temporarySuffix.size() >= PATH_MAX)
        return detail::lengthRefusal("path", PATH_MAX - 1, "bytes", "this system takes", temporarySuffix);
    return std::nullopt;
}

std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    // As many links as the system follows when it opens a file; past them it gives ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;
}

bool isDanglingLink(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
    if (::stat(path.c_str(), &info) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

bool folderWritable(const std::filesystem::path& folder, std::string* errorText) {
    const std::filesystem::path probe = folder / (".zimbrel-write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by an earlier process of the same number that ended meanwhile.
        ::unlink(probe.c_str());
        fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        if (errorText) *errorText = errnoMessage(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// --- Display -----------------------------------------------------------------

namespace {

// Whether a local X server takes a connection on display number `number`: its socket
// in the abstract namespace (Linux) or in /tmp/.X11-unix, as the X library tries them.
bool localXServerAnswers(const std::string& number) {
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
#if !defined(__linux__)
        if (abstract) continue;
#endif
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;  // the abstract name starts with a zero byte
        if (socketPath.size() + offset >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path + offset, socketPath.data(), socketPath.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketPath.size() + (abstract ? 0 : 1));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        int result = 0;
        while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length)) != 0 && errno == EINTR) {
        }
        ::close(fd);
        if (result == 0) return true;
    }
    return false;
}

}  // namespace

bool displayAvailable(std::string* reason) {
    if (!environment("WAYLAND_DISPLAY").empty()) return true;
    const std::string display = environment("DISPLAY");
    if (display.empty()) {
        if (reason) *reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // [host]:number[.screen]; an empty host or "unix" is this machine's socket. A path
    // (a launcher's socket) or a remote host is left to the window system.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos || display.front() == '/') return true;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    std::string number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        if (reason) *reason = "DISPLAY is \"" + display + "\", which names no display";
        return false;
    }
    if (localXServerAnswers(number)) return true;
    if (reason) *reason = "no X server answers on DISPLAY " + display;
    return false;
}

std::string displayName() {
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) return "WAYLAND_DISPLAY=" + wayland;
    const std::string x = environment("DISPLAY");
    return x.empty() ? std::string() : "DISPLAY=" + x;
}

bool standardErrorValid() { return descriptorValid(STDERR_FILENO); }

void writeStandardOutput(const void* data, std::size_t size) {
    writeLoop(STDOUT_FILENO, static_cast<const char*>(data), size, nullptr);
}

void writeStandardError(const void* data, std::size_t size) {
    writeLoop(STDERR_FILENO, static_cast<const char*>(data), size, nullptr);
}

bool standardErrorReady() {
    pollfd check{};
    check.fd = STDERR_FILENO;
    check.events = POLLOUT;
    return ::poll(&check, 1, 0) == 1 && (check.revents & POLLOUT) != 0;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

std::tm localTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

// --- Console and message box -------------------------------------------------

// A terminal belongs to the shell that started the program and outlives it.
void holdOwnConsole() {}

bool attachConsole(bool /*allowNew*/) {
    if (descriptorValid(STDOUT_FILENO) && descriptorValid(STDERR_FILENO)) return false;
    // The console of the process that started us is its controlling terminal. A
    // process cannot open a new terminal window for itself here, so `allowNew`
    // has nothing more to offer.
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fd != tty && !descriptorValid(fd)) ::dup2(tty, fd);
    if (tty > STDERR_FILENO) {
        ::close(tty);
    } else {
        ::fcntl(tty, F_SETFD, 0);  // it became a standard stream: keep it for children too
    }
    return true;
}

namespace {

std::string findOnPath(const std::string& program) {
    std::string path = environment("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs a dialog program with the given arguments (no shell) and waits for it.
bool runDialog(const std::vector<std::string>& args) {
    std::string program = findOnPath(args[0]);
    if (program.empty()) return false;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

bool desktopNamed() { return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty(); }

}  // namespace

bool messageBoxIsStandardError() {
    if (detail::messageBoxHook().get()) return false;
    return !desktopNamed() || (findOnPath("zenity").empty() && findOnPath("kdialog").empty());
}

void showMessageBox(std::string_view title, std::string_view message, MessageKind kind) {
    if (MessageBoxHook hook = detail::messageBoxHook().get()) {
        hook(title, message, kind);
        return;
    }
    const std::string t(title), m(message);
    const bool warning = kind == MessageKind::Warning;
    if (desktopNamed()) {
        if (runDialog({"zenity", warning ? "--warning" : "--error", "--no-markup", "--title=" + t, "--text=" + m}))
            return;
        // kdialog's plain box with the warning icon is its "sorry" box.
        if (runDialog({"kdialog", "--title", t, warning ? "--sorry" : "--error", m})) return;
    }
    std::string text = t + "\n\n" + m + "\n";
    writeStandardError(text.data(), text.size());
}

// --- Requests to end the program ---------------------------------------------

namespace {

void onEndSignal(int signal) {
    const int savedErrno = errno;
    detail::markEndRequest(signal == SIGINT   ? EndRequest::Interrupt
                           : signal == SIGHUP ? EndRequest::Hangup
                                              : EndRequest::Terminate);
    errno = savedErrno;
}

}  // namespace

void installEndRequestHandlers(void (*settle)()) {
    detail::setEndSettle(settle);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Started ignoring it (nohup, a background job): it stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && !(before.sa_flags & SA_SIGINFO) &&
            before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

// --- Crashes -----------------------------------------------------------------

namespace {

FaultHandler faultHandler = nullptr;
AbortHandler abortHandler = nullptr;
std::atomic<bool> reporting{false};
// The handlers run here, so a stack overflow can still be reported.
alignas(16) char alternateStack[128 * 1024];

std::uint32_t exceptionCode(int signal, int code) {
    switch (signal) {
        case SIGSEGV: return kAccessViolation;
        case SIGBUS: return 0xC0000006u;  // in-page error
        case SIGILL: return 0xC000001Du;  // illegal instruction
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV: return 0xC0000094u;
                case FPE_INTOVF: return 0xC0000095u;
                case FPE_FLTDIV: return 0xC000008Eu;
                case FPE_FLTOVF: return 0xC0000091u;
                case FPE_FLTUND: return 0xC0000093u;
                case FPE_FLTRES: return 0xC000008Fu;
                default: return 0xC0000090u;  // invalid operation
            }
        default: return 0xE0000000u | static_cast<std::uint32_t>(signal);
    }
}

void fillContext(CrashInfo& info, int signal, siginfo_t* si, void* context) {
    // si_code 0 or below: sent by kill, tgkill or sigqueue, and si_addr would read
    // the sender's pid out of the same union.
    info.sentByProcess = si->si_code <= 0;
    if (info.sentByProcess)
        info.senderPid = si->si_pid;
    else
        info.address = reinterpret_cast<std::uintptr_t>(si->si_addr);
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        info.address = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        if (signal == SIGSEGV && !info.sentByProcess) {
            // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
            const auto error = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
            info.access = (error & 0x10) ? AccessKind::Execute : (error & 0x02) ? AccessKind::Write : AccessKind::Read;
            info.accessAddress = reinterpret_cast<std::uintptr_t>(si->si_addr);
        }
    }
#elif defined(__aarch64__)
    if (context) info.address = static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
#endif
    (void)signal;
}

// A jump to address 0 (a call through a null function pointer) leaves nothing to
// unwind from: step the interrupted context to the caller, as for a leaf function
// (the return address on top of the stack, the stack 8 bytes up; the link register
// on arm64), so the unwinder walks on from there. Returns the new instruction
// pointer, 0 when there is none; `undo` puts the context back.
std::uintptr_t stepOutOfNull(void* context, std::uintptr_t undo[2]) {
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    const auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    if (sp == 0 || sp % sizeof(std::uintptr_t) != 0) return 0;
    const std::uintptr_t returnAddress = *reinterpret_cast<const std::uintptr_t*>(sp);
    undo[0] = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    undo[1] = sp;
    uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(returnAddress);
    uc->uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(sp + sizeof(std::uintptr_t));
    return returnAddress;
#elif defined(__aarch64__)
    auto* uc = static_cast<ucontext_t*>(context);
    undo[0] = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    undo[1] = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
    uc->uc_mcontext.pc = uc->uc_mcontext.regs[30];
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)context;
    (void)undo;
    return 0;
#endif
}

void restoreContext(void* context, const std::uintptr_t undo[2]) {
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    uc->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(undo[0]);
    uc->uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(undo[1]);
#elif defined(__aarch64__)
    auto* uc = static_cast<ucontext_t*>(context);
    uc->uc_mcontext.pc = undo[0];
    uc->uc_mcontext.sp = undo[1];
#else
    (void)context;
    (void)undo;
#endif
}

void walkStack(CrashInfo& info, void* context) {
    std::uintptr_t start = info.address;
    std::uintptr_t undo[2] = {};
    const bool stepped = start == 0 && context && !info.sentByProcess;
    if (stepped) start = stepOutOfNull(context, undo);
    info.frames[0] = start;
    info.frameCount = start ? 1 : 0;
    if (start != 0) {
        void* trace[64];
        int depth = ::backtrace(trace, 64);
        // The trace starts inside this handler; the crashed code begins at the frame of
        // the faulting instruction (the unwinder steps through the signal frame).
        int first = -1;
        for (int i = 0; i < depth && first < 0; ++i)
            if (reinterpret_cast<std::uintptr_t>(trace[i]) == start) first = i + 1;
        for (int i = first; first >= 0 && i < depth && info.frameCount < kMaxCrashFrames; ++i) {
            auto ip = reinterpret_cast<std::uintptr_t>(trace[i]);
            if (ip == 0) break;
            info.frames[info.frameCount++] = ip;
        }
    }
    if (stepped && start != 0) restoreContext(context, undo);
}

void endWithDefault(int signal) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    // Pending until the handler returns, then the default action ends the process;
    // a fault would also recur on return.
    ::raise(signal);
}

void onSignal(int signal, siginfo_t* si, void* context) {
    const int savedErrno = errno;
    if (signal == SIGABRT) {
        if (abortHandler && !reporting.exchange(true)) abortHandler();
        endWithDefault(signal);
        errno = savedErrno;
        return;
    }
    if (reporting.exchange(true)) {
        // Another thread is writing its report; the process ends when that is done.
        for (;;) ::pause();
    }
    CrashInfo info;
    info.code = exceptionCode(signal, si ? si->si_code : 0);
    if (si) fillContext(info, signal, si, context);
    walkStack(info, context);
    if (faultHandler) faultHandler(info);
    endWithDefault(signal);
    errno = savedErrno;
}

}  // namespace

void installCrashSignalHandlers(FaultHandler onFault, AbortHandler onAbort) {
    faultHandler = onFault;
    abortHandler = onAbort;

    // backtrace and dladdr load what they need on first use; do that now, not in a handler.
    void* warm[2];
    ::backtrace(warm, 2);
    Dl_info dl{};
    ::dladdr(reinterpret_cast<void*>(&installCrashSignalHandlers), &dl);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

void formatPointer(std::uintptr_t address, char* buffer, std::size_t size) {
    if (size > 0) std::snprintf(buffer, size, "%p", reinterpret_cast<void*>(address));
}

void describeCodeAddress(std::uintptr_t address, char* buffer, std::size_t size) {
    if (size == 0) return;
    Dl_info dl{};
    if (address != 0 && ::dladdr(reinterpret_cast<void*>(address), &dl) != 0 && dl.dli_fname && dl.dli_fname[0]) {
        const char* name = std::strrchr(dl.dli_fname, '/');
        name = name ? name + 1 : dl.dli_fname;
        std::snprintf(buffer, size, "%s+0x%llx", name,
                      static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(dl.dli_fbase)));
        return;
    }
    std::snprintf(buffer, size, "0x%llx", static_cast<unsigned long long>(address));
}

// --- Diagnostics -------------------------------------------------------------

std::optional<ProcessCounters> processCounters() {
    std::ifstream status("/proc/self/status");
    if (!status) return std::nullopt;
    ProcessCounters counters;
    std::string line;
    while (std::getline(status, line)) {
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %llu kB", &kb) == 1) counters.residentBytes = kb * 1024;
        if (std::sscanf(line.c_str(), "VmHWM: %llu kB", &kb) == 1) counters.peakResidentBytes = kb * 1024;
        if (std::sscanf(line.c_str(), "VmData: %llu kB", &kb) == 1) counters.privateBytes = kb * 1024;
    }
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') ++counters.openHandles;
        ::closedir(fds);
        if (counters.openHandles > 0) --counters.openHandles;  // the listing's own descriptor
    }
    return counters;
}

}  // namespace zimbrel::os

#endif  // !_WIN32
