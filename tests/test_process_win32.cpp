/*
 * Runs a child program through CreateProcessW, which takes one command line and one block of
 * environment text where POSIX takes lists, so most of the helpers build those two strings from
 * UTF-8 input. runProcess then opens the output files as inheritable handles, starts the child,
 * closes its own copies and waits for the end or the time limit. FIFOs, peer programs and file
 * size limits have no counterpart here, and their functions answer that there is none.
 */
#include "test_process.h"

#include "windows_win32.h"

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <system_error>

namespace zimbrel::test {

namespace {

// The first call only measures, the second fills. Empty text returns early because
// MultiByteToWideChar treats a length of 0 as an error; text it cannot measure also gives an empty
// string.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument as the C runtime splits a command line: quoted when it has blanks or
// quotes, backslashes doubled only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    // An empty argument goes on to be quoted as "", since otherwise it would vanish from the
    // command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Backslashes are held back until the next character shows whether they have to be doubled.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3: two that stand for the backslash and
        // one that escapes the quote. Before any other character the count stays as it was.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Windows ignores case in variable names, so PATH has to match an entry "Path=...".
bool sameName(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
    return true;
}

// This process's environment with the run's changes, as the block CreateProcessW takes.
std::wstring environmentBlock(const ProcessRun& run) {
    std::vector<std::wstring> drop;
    for (const std::string& name : run.unsetEnv) drop.push_back(widen(name));
    for (const std::string& s : run.setEnv) drop.push_back(widen(s.substr(0, s.find('='))));
    std::wstring block;
    wchar_t* strings = ::GetEnvironmentStringsW();
    // The strings lie one after another, each with its own zero, and an empty one ends them; the +
    // 1 steps over the zero.
    for (const wchar_t* e = strings; e != nullptr && *e; e += std::wcslen(e) + 1) {
        const std::wstring entry = e;
        bool dropped = false;
        for (const std::wstring& name : drop) dropped = dropped || sameName(entry, name);
        if (!dropped) block += entry + L'\0';
    }
    if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
    for (const std::string& s : run.setEnv) block += widen(s) + L'\0';
    // A second zero after the last entry's own marks the end of the block.
    block += L'\0';
    return block;
}

HANDLE inheritableFile(const std::filesystem::path& path) {
    // TRUE makes the handle inheritable; without it the child could not use the handle as its
    // output.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult runProcess(const ProcessRun& run) {
    std::wstring commandLine;
    appendQuoted(commandLine, run.program.wstring());
    for (const std::string& arg : run.args) appendQuoted(commandLine, widen(arg));
    std::wstring environment = environmentBlock(run);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!run.outputFile.empty()) {
        output = inheritableFile(run.outputFile);
        if (output == INVALID_HANDLE_VALUE) return {};
        if (!run.errorFile.empty()) error = inheritableFile(run.errorFile);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // The flag makes the child take all three handles from startup, so standard input has to
        // be passed on as well.
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = error != INVALID_HANDLE_VALUE ? error : output;
    }
    PROCESS_INFORMATION process{};
    // Handles are inherited only when output goes to a file. The command line is passed as a
    // writable buffer because CreateProcessW may change it.
    const BOOL created =
        ::CreateProcessW(run.program.c_str(), commandLine.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE,
                         CREATE_UNICODE_ENVIRONMENT, environment.data(),
                         run.workingDir.empty() ? nullptr : run.workingDir.c_str(), &startup, &process);
    // The child holds its own copies by now. Closing comes before the check of created, so a
    // failed start leaks nothing here.
    if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
    if (error != INVALID_HANDLE_VALUE) ::CloseHandle(error);
    ProcessResult result;
    if (!created) return result;
    result.started = true;
    ::CloseHandle(process.hThread);

    const DWORD waitMs = static_cast<DWORD>(run.timeoutSeconds) * 1000u;
    if (::WaitForSingleObject(process.hProcess, waitMs) == WAIT_TIMEOUT) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        // The code 1 given to TerminateProcess is not reported: exitCode stays -1, as after a
        // timeout on POSIX.
        result.timedOut = true;
    } else {
        DWORD code = 0;
        // A crash code has its top bit set and turns negative as an int: 0xC0000005 becomes
        // -1073741819.
        if (::GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
    }
    ::CloseHandle(process.hProcess);
    return result;
}

void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

// ERROR_DISK_FULL is a Win32 code, not an errno value, hence the system category.
std::string diskFullMessage() { return std::system_category().message(ERROR_DISK_FULL); }

std::optional<std::filesystem::path> peerProgram(const std::string&) { return std::nullopt; }

const bool kOnWindows = true;

const bool kHaveFifos = false;

bool makeFifo(const std::filesystem::path&) { return false; }

// Windows has no per-process limit on file size.
FileSizeLimit::FileSizeLimit(unsigned long long) {}
// Nothing was changed, so nothing is restored; ok() stays false, which tells a case that no limit
// is in force.
FileSizeLimit::~FileSizeLimit() = default;

std::filesystem::path thisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that doesn't fit is cut and the buffer's full size returned, so only a smaller
        // length means it is whole. Otherwise the buffer doubles, from 260 to 520 and on.
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

}  // namespace zimbrel::test
