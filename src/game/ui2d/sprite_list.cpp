#include "game/ui2d/sprite_list.h"

#include "game/shell/game_session.h"

#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

SpriteList& SpriteList::instance() { return gameSession().sprites; }

SpriteList::~SpriteList() {
    while (head_) free(head_);
}

SpriteNode* SpriteList::allocBlank(int texture, int layer) {
    if (texture != kUntextured && (texture < 0 || !TextureBank::instance().isLoaded(texture))) return nullptr;
    auto* node = new SpriteNode;
    node->texture = texture;
    node->layer = layer;
    node->anchor = currentAnchor;
    node->next = head_;
    if (head_) head_->prev = node;
    head_ = node;
    ++count_;
    return node;
}

SpriteNode* SpriteList::alloc(float x, float y, float depth, float w, float h, float texX0, float texY0,
                              float texX1, float texY1, int texture, int layer) {
    SpriteNode* node = allocBlank(texture, layer);
    if (!node) return nullptr;
    float tw = 1;
    float th = 1;
    if (texture != kUntextured) {
        const TextureBank& bank = TextureBank::instance();
        if (bank.width(texture) > 0) tw = static_cast<float>(bank.width(texture));
        if (bank.height(texture) > 0) th = static_cast<float>(bank.height(texture));
    }
    node->hw = w / 2;
    node->hh = h / 2;
    node->cx = x + node->hw;
    node->cy = y + node->hh;
    node->depth = depth;
    node->uL = texX0 / tw;
    node->vT = texY0 / th;
    node->uR = texX1 / tw;
    node->vB = texY1 / th;
    return node;
}

void SpriteList::free(SpriteNode* node) {
    if (!node) return;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (head_ == node) head_ = node->next;
    --count_;
    delete node;
}

}  // namespace zimbrel::game
