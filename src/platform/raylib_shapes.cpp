// Basic 2D shapes into the render batch.
#include <cmath>

#include "raylib.h"
#include "rlgl.h"
#include "raylib_internal.h"

namespace zimbrel::platform {

// Draws basic 2D shapes by sending vertices to rlgl. Filled rectangles of every kind, single
// pixels and rectangle outlines end up in DrawRectanglePro, which gets its corners from
// rotatedCorners and emits one textured quad. Lines, circle outlines and triangles send their own
// vertices between rlBegin and rlEnd, without setting a texture. The functions keep no state of
// their own.
QuadCorners rotatedCorners(Rectangle rec, Vector2 origin, float rotationDegrees) {
    Vector2 topLeft, topRight, bottomLeft, bottomRight;
    // Plain addition is enough without a turn, which spares the sine and cosine for the common
    // upright rectangle.
    if (rotationDegrees == 0.0f) {
        float x = rec.x - origin.x;
        float y = rec.y - origin.y;
        topLeft = Vector2{x, y};
        topRight = Vector2{x + rec.width, y};
        bottomLeft = Vector2{x, y + rec.height};
        bottomRight = Vector2{x + rec.width, y + rec.height};
    } else {
        float s = std::sin(rotationDegrees * DEG2RAD);
        float c = std::cos(rotationDegrees * DEG2RAD);
        // The point origin lands on rec.x, rec.y, and dx, dy is the top-left corner as seen from
        // there. Each corner is turned about that point and then moved into place. A 20 by 10
        // rectangle at 100, 50 with origin 10, 5 turned by 90 degrees has its top-left corner at
        // 105, 40 and its bottom-right at 95, 60.
        float x = rec.x, y = rec.y, dx = -origin.x, dy = -origin.y;
        topLeft = Vector2{x + dx * c - dy * s, y + dx * s + dy * c};
        topRight = Vector2{x + (dx + rec.width) * c - dy * s, y + (dx + rec.width) * s + dy * c};
        bottomLeft = Vector2{x + dx * c - (dy + rec.height) * s, y + dx * s + (dy + rec.height) * c};
        bottomRight = Vector2{x + (dx + rec.width) * c - (dy + rec.height) * s,
                              y + (dx + rec.width) * s + (dy + rec.height) * c};
    }
    return QuadCorners{topLeft, topRight, bottomLeft, bottomRight};
}

}  // namespace zimbrel::platform

extern "C" {

void DrawPixel(int posX, int posY, Color color) {
    DrawRectangle(posX, posY, 1, 1, color);
}

void DrawLine(int startPosX, int startPosY, int endPosX, int endPosY, Color color) {
    rlBegin(RL_LINES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    // Pixel centres, so that integer lines cover the pixels they name.
    rlVertex2f(static_cast<float>(startPosX) + 0.5f, static_cast<float>(startPosY) + 0.5f);
    rlVertex2f(static_cast<float>(endPosX) + 0.5f, static_cast<float>(endPosY) + 0.5f);
    rlEnd();
}

// Takes the coordinates as given, without the half-pixel shift of DrawLine.
void DrawLineV(Vector2 startPos, Vector2 endPos, Color color) {
    rlBegin(RL_LINES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    rlVertex2f(startPos.x, startPos.y);
    rlVertex2f(endPos.x, endPos.y);
    rlEnd();
}

void DrawCircleLinesV(Vector2 center, float radius, Color color) {
    rlBegin(RL_LINES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    // 36 segments of 10 degrees. RL_LINES takes vertices in pairs, so each pass gives both ends,
    // and the last one, 350 to 360, closes the circle.
    for (int i = 0; i < 360; i += 10) {
        rlVertex2f(center.x + std::cos(DEG2RAD * i) * radius, center.y + std::sin(DEG2RAD * i) * radius);
        rlVertex2f(center.x + std::cos(DEG2RAD * (i + 10)) * radius, center.y + std::sin(DEG2RAD * (i + 10)) * radius);
    }
    rlEnd();
}

void DrawCircleLines(int centerX, int centerY, float radius, Color color) {
    DrawCircleLinesV(Vector2{static_cast<float>(centerX), static_cast<float>(centerY)}, radius, color);
}

void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color) {
    // The names bind by position, so they must follow the field order of QuadCorners.
    const auto [topLeft, topRight, bottomLeft, bottomRight] =
        zimbrel::platform::rotatedCorners(rec, origin, rotation);
    // The default white texel: shapes share the batch's textured quads.
    rlSetTexture(rlGetTextureIdDefault());
    rlBegin(RL_QUADS);
    rlNormal3f(0.0f, 0.0f, 1.0f);
    rlColor4ub(color.r, color.g, color.b, color.a);
    // The corners go around the edge: top-left, bottom-left, bottom-right, top-right. Going across
    // instead would make the quad cross itself.
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex2f(topLeft.x, topLeft.y);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex2f(bottomLeft.x, bottomLeft.y);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex2f(bottomRight.x, bottomRight.y);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex2f(topRight.x, topRight.y);
    rlEnd();
    // Unbinds the texture so that later drawing does not inherit it.
    rlSetTexture(0);
}

void DrawRectangleRec(Rectangle rec, Color color) { DrawRectanglePro(rec, Vector2{0, 0}, 0.0f, color); }

void DrawRectangleV(Vector2 position, Vector2 size, Color color) {
    DrawRectanglePro(Rectangle{position.x, position.y, size.x, size.y}, Vector2{0, 0}, 0.0f, color);
}

void DrawRectangle(int posX, int posY, int width, int height, Color color) {
    DrawRectangleV(Vector2{static_cast<float>(posX), static_cast<float>(posY)},
                   Vector2{static_cast<float>(width), static_cast<float>(height)}, color);
}

void DrawRectangleLines(int posX, int posY, int width, int height, Color color) {
    float x = static_cast<float>(posX), y = static_cast<float>(posY);
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // Four one-pixel bars: exact on every rasteriser, unlike line primitives.
    DrawRectangleRec(Rectangle{x, y, w, 1}, color);
    // The side bars leave out the first and last row, which the horizontal bars cover, so a
    // translucent colour is not blended twice at the corners. For a height of 6 they span rows 1
    // to 4.
    DrawRectangleRec(Rectangle{x + w - 1, y + 1, 1, h - 2}, color);
    DrawRectangleRec(Rectangle{x, y + h - 1, w, 1}, color);
    DrawRectangleRec(Rectangle{x, y + 1, 1, h - 2}, color);
}

// Passes the vertices on in the caller's order, so the winding is the caller's choice.
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    rlBegin(RL_TRIANGLES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    rlVertex2f(v1.x, v1.y);
    rlVertex2f(v2.x, v2.y);
    rlVertex2f(v3.x, v3.y);
    rlEnd();
}

void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    rlBegin(RL_LINES);
    rlColor4ub(color.r, color.g, color.b, color.a);
    // Each corner appears twice, because the three edges are separate vertex pairs.
    rlVertex2f(v1.x, v1.y);
    rlVertex2f(v2.x, v2.y);
    rlVertex2f(v2.x, v2.y);
    rlVertex2f(v3.x, v3.y);
    rlVertex2f(v3.x, v3.y);
    rlVertex2f(v1.x, v1.y);
    rlEnd();
}

}  // extern "C"
