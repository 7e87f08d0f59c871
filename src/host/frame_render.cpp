/*
 * Chooses what a frame shows and draws it back to front, so that later layers cover earlier ones.
 */
#include "host/frame_render.h"

#include "audio/movie_player.h"
#include "game/app/scene_movie.h"
#include "game/hud/game_ui.h"
#include "game/ui2d/renderer_2d.h"
#include "game/world/game_scene.h"
#include "raylib.h"

namespace zimbrel {

void frameRender(int width, int height, float blend) {
    ClearBackground(Color{0, 0, 0, 255});
    // Tested after the clear, so a target without area still gets its clear call but no drawing.
    if (width <= 0 || height <= 0) return;
    if (audio::MoviePlayer* movie = game::movieActivePlayer()) {
        movie->draw(width, height);
        return;
    }
    game::Renderer2D& renderer = game::Renderer2D::instance();
    // Overlay and letterbox depend on a true result; the 2D layer is drawn either way.
    if (game::gameRender3D(width, height, blend)) {
        game::itemsDrawOverlay(width, height, blend);
        renderer.drawLetterbox(width, height);
    }
    renderer.drawFrame(width, height);
}

}  // namespace zimbrel
