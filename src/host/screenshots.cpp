/*
 * Writes pictures of the game to files, either from a render target of the asked size or from the
 * window itself. Both routes render a frame, read the pixels back, write the file and free the
 * image, and a failure goes through one helper that logs the reason. The render target route can
 * add the menu pointer on top, as an arrow or a red cross, mapped from a 512 by 448 grid to the
 * picture's place in the shot.
 */
#include "host/screenshots.h"

#include "game/ui2d/menu_pointer.h"
#include "host/frame_render.h"
#include "platform/log.h"
#include "platform/picture_file.h"
#include "raylib.h"
#include "rlgl.h"

namespace zimbrel {

namespace {

// Gives false, so that a caller can log and fail in one expression.
bool shotFailed(const std::string& path, const std::string& why) {
    logLine("shot: cannot write " + path + ": " + why);
    return false;
}

// Far outside the picture the cross is not seen: it is held where an int holds it.
int crossPixel(float v) {
    constexpr int kFar = 1'000'000;
    // Written as a negation so that a NaN, which fails the comparison, ends here too: converting
    // it, or a value too big for an int, would be undefined. 3e9 gives 1000000.
    if (!(v > -kFar)) return -kFar;
    return v < kFar ? static_cast<int>(v) : kFar;
}

}  // namespace

bool takeRenderTextureShot(const MainOptions& options, const std::string& path, bool withPointer) {
    RenderTexture2D target = LoadRenderTexture(options.shotWidth, options.shotHeight);
    if (target.id == 0 || target.texture.id == 0 || !rlFramebufferComplete(target.id)) {
        UnloadRenderTexture(target);
        return shotFailed(path, "no render target of " + std::to_string(options.shotWidth) + "x" +
                                    std::to_string(options.shotHeight));
    }
    BeginTextureMode(target);
    frameRender(options.shotWidth, options.shotHeight, options.shotAlpha);
    if (withPointer) drawShotPointer(options);
    EndTextureMode();
    Image image = LoadImageFromTexture(target.texture);
    // Render textures hold their bottom row first, so the picture is turned upright before it is
    // written.
    ImageFlipVertical(&image);
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    // Kept in a flag because the failure is reported only after the image and the target are
    // freed.
    const bool pictured = image.data != nullptr;
    std::string reason;
    const bool written = pictured && writePictureFile(image, path.c_str(), &reason);
    UnloadImage(image);
    UnloadRenderTexture(target);
    if (!pictured) return shotFailed(path, "the picture could not be read back");
    return written || shotFailed(path, reason);
}

bool takeWindowShot(const std::string& path) {
    int width = GetRenderWidth();
    int height = GetRenderHeight();
    BeginDrawing();
    frameRender(width, height, 1.0f);
    // Read before EndDrawing, which swaps the buffers. The rows come back top first, so no flip is
    // needed here.
    unsigned char* pixels = rlReadScreenPixels(width, height);
    EndDrawing();
    if (!pixels) return shotFailed(path, "the window could not be read back");
    // The image takes over the pixel buffer, and UnloadImage frees it.
    Image image{pixels, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    std::string reason;
    const bool written = writePictureFile(image, path.c_str(), &reason);
    UnloadImage(image);
    return written || shotFailed(path, reason);
}

void drawShotPointer(const MainOptions& options) {
    if (options.pointerEvents.empty()) return;
    float px = 0;
    float py = 0;
    if (!game::ui::menuPointerPosition(&px, &py)) return;
    game::DisplayRect picture = game::displayLayout(options.shotWidth, options.shotHeight).picture;
    drawShotPointerAt(px, py, picture, options.shotHeight, options.arrowCursor);
}

void drawShotPointerAt(float px, float py, const game::DisplayRect& picture, int shotHeight, bool arrow) {
    // The half aims at the middle of a grid cell: with a picture 1024 wide at x 100, px 256 gives
    // 256.5 * 2 + 100 = 613.
    float x = (px + 0.5f) * static_cast<float>(picture.w) / 512.0f + static_cast<float>(picture.x);
    float y = static_cast<float>(picture.h) * (py + 0.5f) / 448.0f + static_cast<float>(picture.y);
    if (arrow) {
        // The arrow's offsets are for a shot 540 high and grow with it: at 1080 they double. The
        // cross below keeps its size in pixels.
        float s = static_cast<float>(shotHeight) / 540.0f;
        auto at = [&](float dx, float dy) { return Vector2{x + dx * s, y + dy * s}; };
        const Color white{255, 255, 255, 255};
        const Color black{0, 0, 0, 255};
        // raylib expects the corners counter-clockwise, so their order matters. The fills come
        // before the outlines, which they would otherwise cover.
        DrawTriangle(at(0, 0), at(0, 21), at(15, 15), white);
        DrawTriangle(at(5, 16), at(13, 24), at(9, 14), white);
        DrawTriangle(at(5, 16), at(9, 26), at(13, 24), white);
        DrawTriangleLines(at(0, 0), at(0, 21), at(15, 15), black);
        DrawLineV(at(5, 16), at(9, 26), black);
        DrawLineV(at(9, 26), at(13, 24), black);
        DrawLineV(at(13, 24), at(9, 14), black);
        return;
    }
    const Color red{230, 41, 55, 255};
    int ix = crossPixel(x);
    int iy = crossPixel(y);
    DrawCircleLines(ix, iy, 10, red);
    DrawLine(ix - 16, iy, ix + 16, iy, red);
    DrawLine(ix, iy - 16, ix, iy + 16, red);
}

std::string windowTestBase(const std::string& shotPath) {
    // "out/shot.png" gives "out/shot", while "out/run.1/shot" comes back whole, since its last dot
    // stands before the last separator.
    std::size_t dot = shotPath.rfind('.');
    std::size_t separator = shotPath.find_last_of("/\\");
    // A dot in a folder name is not an extension.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return shotPath;
    return shotPath.substr(0, dot);
}

}  // namespace zimbrel
