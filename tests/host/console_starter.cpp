// Starts a program as cmd, PowerShell or a shortcut starts one of the windows subsystem:
// detached from any console and with no standard handles. Then prints, on its own standard
// output, the program's exit code and the text the program left in a console.
//
//   console_starter parent|none PROGRAM [ARGUMENT...]
//
// parent: the starter has a console of its own (made here), as cmd has, which the program
// may take; none: the starter has none, as a shortcut has, and reads the console that the
// program makes itself (the program must live long enough for the starter to join it).
#include <windows.h>

#include <cstdio>
#include <string>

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
std::wstring consoleText() {
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return L"(no console screen)\n";
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::wstring text;
    if (::GetConsoleScreenBufferInfo(screen, &info)) {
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
    }
    ::CloseHandle(screen);
    return text;
}

void pressEnter() {
    HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return;
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    ::WriteConsoleInputW(input, keys, 2, &written);
    ::CloseHandle(input);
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
    // Without a console of our own, join the program's as soon as it has made one: a
    // console lasts while a process is attached to it, so its text can be read after
    // the program has ended.
    bool joined = parentConsole;
    while (!joined && ::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT)
        joined = ::AttachConsole(process.dwProcessId) != FALSE;
    // A program alone in the console it made waits for Enter before it ends (its answer
    // would close with it): typed here, as the player would.
    if (joined && !parentConsole) pressEnter();
    const bool ended = ::WaitForSingleObject(process.hProcess, 300000) == WAIT_OBJECT_0;
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    if (!ended) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    std::string report = ended ? "exit " + std::to_string(code) + "\n" : std::string("timed out\n");
    report += joined ? narrow(consoleText()) : std::string("(the program made no console)\n");
    print(out, report);
    return 0;
}
