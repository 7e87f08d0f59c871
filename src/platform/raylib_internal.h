// State shared between the source files of the raylib layer. Not for use outside
// src/platform/raylib_*.cpp.
#pragma once

#include "raylib.h"

struct GLFWwindow;

namespace zimbrel::platform {

struct CoreWindow {
    GLFWwindow* handle = nullptr;
    bool glfwReady = false;
    bool ready = false;
    bool shouldClose = false;
    bool closeRequested = false;  // close button or exit key since the last poll
    bool resizedLastFrame = false;
    bool usingFbo = false;
    unsigned int flags = 0;  // ConfigFlags: configuration and current state
    int screenWidth = 0;     // window size in screen coordinates
    int screenHeight = 0;
    int renderWidth = 0;     // framebuffer size in pixels
    int renderHeight = 0;
    int fboWidth = 0;        // size of the target being drawn to
    int fboHeight = 0;
    int previousX = 0;       // windowed placement kept while borderless
    int previousY = 0;
    int previousWidth = 0;
    int previousHeight = 0;
};

CoreWindow& coreWindow();

// Sets the viewport and a pixel projection (origin top-left) for a target of this size.
void setupViewport(int width, int height);

// Input (raylib_input.cpp)
void inputResetState();
void inputInstallCallbacks(GLFWwindow* window);
void inputReleaseWindow();  // drops per-window resources (cursor shapes)

// Default font (raylib_text.cpp)
int fontGlyphWidth(int codepoint);  // in font units at the base size 10

// The four corners of a rectangle turned by `rotationDegrees` around `origin` (a point
// relative to its top-left corner), in the order top-left, top-right, bottom-left,
// bottom-right; as raylib places rectangles and textured quads.
struct QuadCorners {
    Vector2 topLeft, topRight, bottomLeft, bottomRight;
};
QuadCorners rotatedCorners(Rectangle rec, Vector2 origin, float rotationDegrees);

}  // namespace zimbrel::platform
