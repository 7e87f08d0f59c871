#include "game/ui2d/renderer_2d.h"

namespace zimbrel::game {

Renderer2D& Renderer2D::instance() {
    static Renderer2D renderer;
    return renderer;
}

bool Renderer2D::init() { return false; }
void Renderer2D::shutdown() {}
void Renderer2D::drawLetterbox(int, int) {}
void Renderer2D::drawFrame(int, int) {}

}  // namespace zimbrel::game
