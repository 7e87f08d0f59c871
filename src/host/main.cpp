// The program's only entry.
#include <cstdio>
#include <cstring>

#include "host/program.h"
#include "raylib.h"

int main(int argc, char** argv) {
    // Toolchain test: a hidden window proves GLFW, OpenGL 3.3 and the raylib layer work.
    if (argc > 1 && std::strcmp(argv[1], "--toolchain-check") == 0) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(640, 448, "Zimbrel native host");
        if (!IsWindowReady()) {
            CloseWindow();
            return 1;
        }
        std::fputs("toolchain ok\n", stdout);
        std::fflush(stdout);
        CloseWindow();
        return 0;
    }
    return zimbrel::runProgram(argc, argv);
}
