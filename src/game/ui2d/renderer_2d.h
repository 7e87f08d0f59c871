// The 2D layer's renderer: once per presented frame it builds the draw list
// of the live sprites and primitives (draw_list_2d.h) and executes it through
// rlgl with a shader that works in the console's colour units (128 = 1.0).
// It also draws the black bars around the 2D viewport.
#pragma once

#include <array>
#include <string>

#include "game/ui2d/draw_list_2d.h"
#include "raylib.h"

namespace zimbrel::game {

class Renderer2D {
public:
    static Renderer2D& instance();

    // Loads the shader and the white texture. False (with the compiler's
    // message in the log) when the shader does not build: nothing 2D is drawn then.
    bool init();
    void shutdown();
    void drawLetterbox(int windowWidth, int windowHeight);
    void drawFrame(int windowWidth, int windowHeight);
    // Executes a list built by buildDrawList2D.
    void execute(const DrawList2D& list);

    bool ready() const { return program != 0; }
    const DrawList2D& lastList() const { return list_; }

    Batching2D batching = Batching2D::ByState;  // PerCommand only to measure against
    unsigned int program = 0;                   // the 2D shader
    int modeLoc = -1;                           // the int uniform "mode"
    Texture2D white{};

private:
    std::array<int, 32> locations_{};
    DrawList2D list_;
};

// Builds a program from the two stage texts; 0 and the compiler's message in
// `error` when a stage does not compile or the program does not link.
unsigned int renderer2DLoadProgram(const char* vertexCode, const char* fragmentCode, std::string* error);

}  // namespace zimbrel::game
