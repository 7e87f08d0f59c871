/*
 * Passes the in-game interface's drawing calls on to three shared objects: the sprite list, the
 * text printer and the texture bank. Only the nodes made by addSprite are remembered here, and
 * clear gives back exactly those; it touches neither text nor textures, so a slot from
 * createTexture needs its own releaseTexture.
 */
#include "game/ui2d/ui_sprite.h"

#include <algorithm>

#include "game/ui2d/sprite_list.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

void UiSprite2D::addSprite(int texture, float uL, float vT, float uR, float vB, float cx, float cy, float depth,
                           float hw, float hh, uint32_t colour, int layer) {
    // With no node to be had the sprite is dropped silently, and nothing enters the list that
    // clear walks.
    SpriteNode* node = SpriteList::instance().allocBlank(texture, layer);
    if (!node) return;
    node->uL = uL;
    node->vT = vT;
    node->uR = uR;
    node->vB = vB;
    node->cx = cx;
    node->cy = cy;
    node->depth = depth;
    node->hw = hw;
    node->hh = hh;
    node->colour = colour;
    nodes.push_back(node);
}

void UiSprite2D::drawText(const char* text, float x, float y, float depth, float scaleX, float scaleY, uint32_t colour,
                          bool proportional) {
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = x;
    printer.penY = y;
    printer.depth = depth;
    printer.scaleX = scaleX;
    printer.scaleY = scaleY;
    printer.colour = colour;
    printer.proportional = proportional ? 1 : 0;
    printer.layer = 1;
    printer.print("%s", text);
}

float UiSprite2D::measureText(const char* text, float scaleX, bool proportional) {
    // The printer is shared, so its settings are borrowed for the measurement and put back before
    // returning.
    TextPrinter& printer = TextPrinter::instance();
    const float savedScale = printer.scaleX;
    const int savedProportional = printer.proportional;
    printer.scaleX = scaleX;
    printer.proportional = proportional ? 1 : 0;
    const float width = printer.measure("%s", text);
    printer.scaleX = savedScale;
    printer.proportional = savedProportional;
    return width;
}

int UiSprite2D::createTexture(int width, int height) { return TextureBank::instance().createDynamic(width, height); }

void UiSprite2D::updateTexture(int slot, const uint32_t* pixels) {
    TextureBank& bank = TextureBank::instance();
    uint32_t* target = bank.pixels(slot);
    if (!target || !pixels) return;
    // A caller may draw straight into the slot's own buffer and pass that pointer; std::copy must
    // not start writing inside its source range, so only the upload is left. Any other source must
    // hold width x height words, 2048 for a 64 x 32 slot.
    if (target != pixels) {
        const size_t words = static_cast<size_t>(bank.width(slot)) * static_cast<size_t>(bank.height(slot));
        std::copy(pixels, pixels + words, target);
    }
    bank.upload(slot);
}

void UiSprite2D::releaseTexture(int slot) { TextureBank::instance().unload(slot); }

void UiSprite2D::clear() {
    for (SpriteNode* node : nodes) SpriteList::instance().free(node);
    // Emptying the list keeps a second clear from freeing the same nodes again.
    nodes.clear();
}

}  // namespace zimbrel::game
