/*
 * Owns the 2D sprites in doubly linked buckets and copies them out for drawing. allocBlank() picks
 * the bucket from layer and texture and links the new node at its head; alloc() adds the geometry,
 * and free() unlinks and deletes. The counts are kept in step by allocBlank() and free(), and
 * exportAll() uses their sum to reserve space. New sprites take the list's current anchor, which
 * SpriteAnchorScope changes for a limited stretch of code.
 */
#include "game/ui2d/sprite_list.h"

#include "game/ui2d/texture_bank.h"

namespace zimbrel::game {

namespace {

void freeChain(SpriteNode* node) {
    while (node) {
        // Read before the delete, since the node's own link is gone afterwards.
        SpriteNode* next = node->next;
        delete node;
        node = next;
    }
}

void appendChain(const SpriteNode* node, std::vector<SpriteDrawRecord>& out) {
    for (; node; node = node->next) {
        out.push_back(SpriteDrawRecord{node->texture, node->cx, node->cy, node->depth, node->hw, node->hh, node->uL,
                                       node->vT, node->uR, node->vB, node->colour, node->layer, node->anchor,
                                       node->flags, node->keepButtonIcon});
    }
}

}  // namespace

SpriteList::~SpriteList() {
    freeChain(layered_.head);
    freeChain(untextured_.head);
    for (Bucket& bucket : textured_) freeChain(bucket.head);
}

// Layer is tested before texture, so a layered sprite goes to the layered bucket whatever it
// shows. Null means that no textured bucket matches and, when claiming, that none is empty.
SpriteList::Bucket* SpriteList::bucketFor(int texture, int layer, bool claimEmpty) {
    if (layer != 0) return &layered_;
    if (texture == kUntextured) return &untextured_;
    // Matches the first node's texture and not the bucket's own field, which keeps its old slot
    // after the bucket has run empty.
    for (Bucket& bucket : textured_)
        if (bucket.head && bucket.head->texture == texture) return &bucket;
    if (!claimEmpty) return nullptr;
    for (Bucket& bucket : textured_) {
        if (!bucket.head) {
            bucket.texture = texture;
            return &bucket;
        }
    }
    return nullptr;
}

SpriteNode* SpriteList::allocBlank(int texture, int layer) {
    // Applies to layered sprites too: their slot must be loaded as well.
    if (texture != kUntextured && (texture < 0 || !TextureBank::instance().isLoaded(texture))) return nullptr;
    Bucket* bucket = bucketFor(texture, layer, true);
    // Happens for a layer-0 sprite of a further texture while all twenty textured buckets hold
    // sprites.
    if (!bucket) return nullptr;
    auto* node = new SpriteNode;
    node->texture = texture;
    node->layer = layer;
    node->anchor = currentAnchor;
    node->next = bucket->head;
    if (bucket->head) bucket->head->prev = node;
    bucket->head = node;
    ++bucket->count;
    return node;
}

SpriteNode* SpriteList::alloc(float x, float y, float depth, float w, float h, float texX0, float texY0,
                              float texX1, float texY1, int texture, int layer) {
    SpriteNode* node = allocBlank(texture, layer);
    if (!node) return nullptr;
    // A divisor of 1 avoids dividing by an unknown size and leaves an untextured sprite's
    // coordinates as given. In a texture 128 wide, texel 64 becomes 0.5.
    float tw = 1;
    float th = 1;
    if (texture != kUntextured) {
        const TextureBank& bank = TextureBank::instance();
        if (bank.width(texture) > 0) tw = static_cast<float>(bank.width(texture));
        if (bank.height(texture) > 0) th = static_cast<float>(bank.height(texture));
    }
    // Sprites are stored as centre and half size: x = -5 with w = 522 gives hw = 261 and cx = 256.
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
    // The bucket is found from the list the node is linked into, so a creator
    // that changed the node's texture or layer afterwards cannot corrupt another bucket.
    SpriteNode* first = node;
    while (first->prev) first = first->prev;
    Bucket* bucket = nullptr;
    if (layered_.head == first) bucket = &layered_;
    if (untextured_.head == first) bucket = &untextured_;
    for (Bucket& b : textured_)
        if (b.head == first) bucket = &b;
    // The neighbours are joined before the head and the count are corrected; the node's links stay
    // readable until the delete.
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    if (bucket) {
        if (bucket->head == node) bucket->head = node->next;
        --bucket->count;
    }
    delete node;
}

void SpriteList::exportAll(std::vector<SpriteDrawRecord>& out) const {
    out.reserve(out.size() + static_cast<size_t>(liveCount()));
    appendChain(layered_.head, out);
    for (int i = kTexturedBuckets - 1; i >= 0; --i) appendChain(textured_[static_cast<size_t>(i)].head, out);
    appendChain(untextured_.head, out);
}

int SpriteList::liveCount() const {
    int count = layered_.count + untextured_.count;
    for (const Bucket& bucket : textured_) count += bucket.count;
    return count;
}

}  // namespace zimbrel::game
