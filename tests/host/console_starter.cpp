// Starts a program as cmd, PowerShell or a shortcut starts one of the windows subsystem:
// detached from any console and with no standard handles. Then prints, on its own standard
// output, the program's exit code, whether it waited for Enter in its console, and the text
// the program left in a console.
//
//   console_starter parent|none PROGRAM [ARGUMENT...]
//
// parent: the starter has a console of its own (made here), as cmd has, which the program
// may take; none: the starter has none, as a shortcut has, and reads the console that the
// program makes itself (the program must live long enough for the starter to join it).
//
// The report: "exit N" (or "timed out"), then "waited for Enter" or "did not wait for
// Enter", then the console's lines.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                              nullptr);
    return out;
}

// The program's command line: ours without its first two words (our own name and the
// console mode), so that the program's arguments reach it as they were given.
const wchar_t* programCommandLine() {
    const wchar_t* line = ::GetCommandLineW();
    for (int word = 0; word < 2; ++word) {
        while (*line == L' ' || *line == L'\t') ++line;
        const bool quoted = *line == L'"';
        if (quoted) ++line;
        while (*line != L'\0' && (quoted ? *line != L'"' : *line != L' ' && *line != L'\t')) ++line;
        if (quoted && *line == L'"') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

// The console's lines up to its cursor, each without its trailing blanks; a row that the
// console wrapped (filled to its last column) runs on into the next.
std::wstring consoleText(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::wstring text;
    if (!::GetConsoleScreenBufferInfo(screen, &info)) return L"(no console screen)\n";
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        if (!::ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read))
            break;
        std::wstring line = row.substr(0, read);
        const bool wrapped = read == row.size() && !line.empty() && line.back() != L' ';
        line.erase(line.find_last_not_of(L' ') + 1);
        text += wrapped ? line : line + L'\n';
    }
    return text;
}

HANDLE openConsoleDevice(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
}

// The console the program writes to, as the starter holds it: its screen and its input.
// Handles opened while attached keep serving after the starter has left the console, and
// keep the console (and its text) after the program has ended.
struct ConsoleHandles {
    HANDLE screen = INVALID_HANDLE_VALUE;
    HANDLE input = INVALID_HANDLE_VALUE;

    ConsoleHandles() = default;
    ConsoleHandles(const ConsoleHandles&) = delete;
    ConsoleHandles& operator=(const ConsoleHandles&) = delete;
    bool open() {
        screen = openConsoleDevice(L"CONOUT$");
        input = openConsoleDevice(L"CONIN$");
        return screen != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE;
    }
    ~ConsoleHandles() {
        for (HANDLE handle : {screen, input})
            if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

// Joins the console that the program makes without being one of its processes. The
// program counts the processes on its console to tell one of its own (held open until
// Enter) from a shared one (never held), so a starter it counted would make every console
// look shared, and a program that never waits would pass for one that waits only in its
// own. The program's main thread, which counts, is held while the starter attaches, takes
// its handles and leaves again.
bool joinUncounted(const PROCESS_INFORMATION& process, ConsoleHandles& console, ULONGLONG deadline) {
    while (::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT && ::GetTickCount64() < deadline) {
        const DWORD held = ::SuspendThread(process.hThread);
        const bool attached = ::AttachConsole(process.dwProcessId) != FALSE;
        const bool opened = attached && console.open();
        if (attached) ::FreeConsole();
        if (held != static_cast<DWORD>(-1)) ::ResumeThread(process.hThread);
        if (attached) return opened;
    }
    return false;
}

// Keys as the player types them: a press and a release each.
void type(HANDLE input, std::wstring_view keys) {
    for (const wchar_t key : keys) {
        INPUT_RECORD records[2] = {};
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            records[i].Event.KeyEvent.bKeyDown = i == 0;
            records[i].Event.KeyEvent.wRepeatCount = 1;
            records[i].Event.KeyEvent.wVirtualKeyCode = key == L'\r' ? VK_RETURN : 0;
            records[i].Event.KeyEvent.uChar.UnicodeChar = key;
        }
        DWORD written = 0;
        ::WriteConsoleInputW(input, records, 2, &written);
    }
}

// Whether the program waits for a line in its console while it runs. The console shows
// typed keys only while a program reads a line there, so the keys typed here show up once
// the program waits, and not at all when it ends without reading; Enter then ends the
// wait as the player's would.
bool waitsForEnter(HANDLE process, const ConsoleHandles& console, ULONGLONG deadline) {
    constexpr std::wstring_view kTyped = L"#typed#";
    type(console.input, kTyped);
    while (::WaitForSingleObject(process, 20) == WAIT_TIMEOUT && ::GetTickCount64() < deadline) {
        if (consoleText(console.screen).find(kTyped) != std::wstring::npos) {
            type(console.input, L"\r");
            return true;
        }
    }
    return false;
}

void print(HANDLE out, const std::string& text) {
    DWORD written = 0;
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Our own output goes where our caller led it, whatever console comes and goes here.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc < 3) {
        print(out, "usage: console_starter parent|none PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const bool parentConsole = std::wstring(argv[1]) == L"parent";
    ::FreeConsole();
    if (parentConsole && !::AllocConsole()) {
        print(out, "console_starter: no console of its own (" + std::to_string(::GetLastError()) + ")\n");
        return 3;
    }

    std::wstring line = programCommandLine();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(argv[2], line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                          &process)) {
        print(out, "console_starter: cannot start the program (" + std::to_string(::GetLastError()) + ")\n");
        return 3;
    }
    constexpr DWORD kTimeLimitMs = 300000;
    const ULONGLONG deadline = ::GetTickCount64() + kTimeLimitMs;
    ConsoleHandles console;
    const bool joined = parentConsole ? console.open() : joinUncounted(process, console, deadline);
    const bool waited = joined && waitsForEnter(process.hProcess, console, deadline);
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const bool ended = ::WaitForSingleObject(process.hProcess, left) == WAIT_OBJECT_0;
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    if (!ended) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    std::string report = ended ? "exit " + std::to_string(code) + "\n" : std::string("timed out\n");
    report += waited ? "waited for Enter\n" : "did not wait for Enter\n";
    report += joined ? narrow(consoleText(console.screen)) : std::string("(the program made no console)\n");
    print(out, report);
    return 0;
}
