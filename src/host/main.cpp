// The program's only entry.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/main_options.h"
#include "host/program.h"
#include "os.h"
#include "raylib.h"

int main(int argc, char** argv) {
    // Everything after this reads the arguments as UTF-8.
    std::vector<std::string> args = zimbrel::os::commandLineArguments(argc, argv);
    std::vector<char*> utf8;
    for (std::string& arg : args) utf8.push_back(arg.data());
    utf8.push_back(nullptr);
    argv = utf8.data();

    // Toolchain test: a hidden window proves GLFW, OpenGL 3.3 and the raylib layer work.
    if (argc > 1 && std::strcmp(argv[1], "--toolchain-check") == 0) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(640, 448, "Zimbrel native host");
        if (!IsWindowReady()) {
            CloseWindow();
            return 1;
        }
        zimbrel::os::writeStandardOutput("toolchain ok\n");
        CloseWindow();
        return 0;
    }
    // The help, unknown options and arguments nobody reads are answered before
    // anything is read or written.
    if (const std::optional<int> answered = zimbrel::answerCommandLine(argc, argv)) return *answered;
    return zimbrel::runProgram(argc, argv);
}
