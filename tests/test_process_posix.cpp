/*
 * Runs a child program through posix_spawn and waits for it by polling, then turns its wait status
 * into an exit code, a signal or a timeout. The arguments and environment are first built as
 * strings, and the spawn gets arrays of pointers into them, so those strings have to live until it
 * returns. Apart from that, the code changes this process's own environment, searches the PATH,
 * makes FIFOs and lowers the file size limit for as long as an object lives.
 */
#include "test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace zimbrel::test {

namespace {

// The equals sign must come right after the name: PATH matches "PATH=/bin" but not "PATHS=/bin".
bool startsWithName(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

std::vector<std::string> childEnvironment(const ProcessRun& run) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool drop = false;
        for (const std::string& name : run.unsetEnv) drop = drop || startsWithName(entry, name);
        // The inherited entry goes when the run sets the same name, so the child doesn't see two
        // values for it.
        for (const std::string& s : run.setEnv) drop = drop || startsWithName(entry, s.substr(0, s.find('=')));
        if (!drop) env.push_back(entry);
    }
    // Added after the dropping, so a name in both unsetEnv and setEnv ends up set.
    env.insert(env.end(), run.setEnv.begin(), run.setEnv.end());
    return env;
}

// The result points into the strings' own buffers: the vector must stay alive and unchanged while
// it is used. The null at the end marks where the list stops.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ProcessResult runProcess(const ProcessRun& run) {
    std::vector<std::string> env = childEnvironment(run);
    std::vector<std::string> argStrings{run.program.string()};
    argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
    std::vector<char*> envp = pointers(env);
    std::vector<char*> argv = pointers(argStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!run.outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, run.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A duplicate shares the file offset with standard output, so the two streams don't
        // overwrite each other.
        if (run.errorFile.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (!run.errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, run.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added: relative output paths are opened from this process's folder,
    // before the change.
    if (!run.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.workingDir.c_str());
    pid_t pid = 0;
    ProcessResult result;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait after it ends, and it
            // leaves no zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // After a timeout the signal is this function's own, so it is left at 0 and exitCode at -1.
    if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
    return result;
}

void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

std::string diskFullMessage() { return std::generic_category().message(ENOSPC); }

std::optional<std::filesystem::path> peerProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // With "/a::/b" the pieces are 0 to 2, an empty one at 3, which is skipped, and 4 to 6; start
    // then becomes 7, past the size of 6, and the loop ends.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

const bool kOnWindows = false;

const bool kHaveFifos = true;

bool makeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
    saved_[0] = saved.rlim_cur;
    saved_[1] = saved.rlim_max;
    // Past the limit the system sends SIGXFSZ, which would end the process.
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    // Set before the limit is tried: the signal's handling has changed by now and must be put back
    // even if setrlimit fails.
    changed_ = true;
    rlimit small = saved;
    // Only the soft limit moves. The hard one stays, so the destructor can raise the soft limit
    // again without privileges.
    small.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

// The limit goes back before the signal's handling, so no write meets the small limit with SIGXFSZ
// able to end the process.
FileSizeLimit::~FileSizeLimit() {
    if (!changed_) return;
    rlimit saved{};
    saved.rlim_cur = saved_[0];
    saved.rlim_max = saved_[1];
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal_);
}

std::filesystem::path thisProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace zimbrel::test
