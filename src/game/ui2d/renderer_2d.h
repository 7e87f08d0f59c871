// The 2D layer's renderer. For now it draws nothing: the sprite drawing, the
// letterbox bars and the shader come with the 2D renderer issue.
#pragma once

namespace zimbrel::game {

class Renderer2D {
public:
    static Renderer2D& instance();

    // True when a shader program exists (none yet); main ignores the result.
    bool init();
    void shutdown();
    void drawLetterbox(int windowWidth, int windowHeight);
    void drawFrame(int windowWidth, int windowHeight);
};

}  // namespace zimbrel::game
