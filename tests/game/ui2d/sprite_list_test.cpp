/*
 * Checks the lists behind 2D drawing: where a new sprite is filed, in what order sprites are
 * exported, how a freed sprite is found again, and how a primitive's mesh is copied and rotated.
 * Both lists are shared instances, so the expected live counts and bucket indexes hold only if a
 * test starts with empty lists; each test constructs a MemoryBank before touching them. The anchor
 * set on the sprite list also reaches primitives created while it is in force.
 */
#include "game/ui2d/sprite_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "game/ui2d/prim_list.h"
#include "game/ui2d/ui2d_test_support.h"

namespace zimbrel::game {
namespace {

using test::MemoryBank;

TEST(SpriteList, AllocPlacesTheQuadAndNormalisesTheTexelRectangle) {
    MemoryBank m;
    const int slot = MemoryBank::bank().createDynamic(64, 32);
    // The position is the top left corner, while the node stores centre and half size: 10 + 32/2 =
    // 26 and 20 + 16/2 = 28. Texel edges are divided by the 64 x 32 texture, so 16/64 gives uR
    // 0.25, and 8/32 and 24/32 give vT 0.25 and vB 0.75.
    SpriteNode* s = SpriteList::instance().alloc(10, 20, 5, 32, 16, 0, 8, 16, 24, slot, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cx, 26.0f);
    EXPECT_EQ(s->cy, 28.0f);
    EXPECT_EQ(s->hw, 16.0f);
    EXPECT_EQ(s->hh, 8.0f);
    EXPECT_EQ(s->depth, 5.0f);
    EXPECT_EQ(s->uL, 0.0f);
    EXPECT_EQ(s->uR, 0.25f);
    EXPECT_EQ(s->vT, 0.25f);
    EXPECT_EQ(s->vB, 0.75f);
    EXPECT_EQ(s->colour, 0x7F7F7Fu);
    EXPECT_EQ(s->flags, 0);
    EXPECT_EQ(s->keepButtonIcon, 0);
    // Untextured: texels count as they are.
    SpriteNode* u = SpriteList::instance().alloc(0, 0, 0, 2, 2, 3, 4, 5, 6, 297, 0);
    ASSERT_NE(u, nullptr);
    // The third texel argument is the right edge, not a width, which would have given 3 + 5 = 8.
    EXPECT_EQ(u->uR, 5.0f);
    // Slot 0 is a slot like any other once it is loaded.
    ASSERT_TRUE(zimbrel::test::writeFontPage(m.assets / MemoryBank::bank().path(0), zimbrel::test::FontPageDesc{}));
    MemoryBank::bank().load(0);
    EXPECT_NE(SpriteList::instance().allocBlank(0, 0), nullptr);
}

TEST(SpriteList, RefusesUnloadedAndNegativeSlots) {
    MemoryBank m;
    SpriteList& list = SpriteList::instance();
    for (int slot : {-1, 5, 286, 298}) EXPECT_EQ(list.allocBlank(slot, 0), nullptr) << slot;
    EXPECT_EQ(list.liveCount(), 0);
    // Freeing null must do nothing; the check is that the call returns.
    list.free(nullptr);
}

// Twenty texture buckets: the twenty-first texture waits for one to empty;
// layered and untextured sprites are not limited.
TEST(SpriteList, TwentyOneTexturesNeedAFreeBucket) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    std::vector<int> slots;
    // Eleven dynamic textures and ten loaded font pages make 21, one more than there are buckets.
    for (int i = 0; i < 11; ++i) slots.push_back(bank.createDynamic(2, 2));
    for (int slot = 29; slot < 39; ++slot) {
        ASSERT_TRUE(zimbrel::test::writeFontPage(m.assets / bank.path(slot), zimbrel::test::FontPageDesc{}));
        bank.load(slot);
        slots.push_back(slot);
    }
    SpriteList& list = SpriteList::instance();
    std::vector<SpriteNode*> nodes;
    for (int i = 0; i < 20; ++i) nodes.push_back(list.allocBlank(slots[static_cast<size_t>(i)], 0));
    for (SpriteNode* n : nodes) ASSERT_NE(n, nullptr);
    EXPECT_NE(list.allocBlank(slots[0], 0), nullptr);  // a bucket of that texture exists
    EXPECT_EQ(list.allocBlank(slots[20], 0), nullptr);
    EXPECT_NE(list.allocBlank(slots[20], 1), nullptr);
    EXPECT_NE(list.allocBlank(297, 0), nullptr);
    // This was the sole sprite of its texture, so bucket 5 empties and can take the waiting
    // texture. Freeing nodes[0] would not do, as a second sprite still holds that bucket.
    list.free(nodes[5]);
    SpriteNode* late = list.allocBlank(slots[20], 0);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(list.textured(5).head, late);
    EXPECT_EQ(list.textured(5).texture, slots[20]);
    // Twenty bucket sprites (19 of the first batch and the late one), the second sprite of
    // slots[0], the layered one and the untextured one.
    EXPECT_EQ(list.liveCount(), 20 + 1 + 1 + 1);
}

TEST(SpriteList, ExportRunsLayeredThenBucketsBackwardsThenUntexturedNewestFirst) {
    MemoryBank m;
    TextureBank& bank = MemoryBank::bank();
    const int a = bank.createDynamic(2, 2);
    const int b = bank.createDynamic(2, 2);
    SpriteList& list = SpriteList::instance();
    // The depth serves as a tag that identifies the sprite in the exported records.
    auto make = [&](int texture, int layer, float tag) {
        SpriteNode* n = list.allocBlank(texture, layer);
        n->depth = tag;
        return n;
    };
    make(a, 0, 1);
    make(297, 0, 2);
    make(b, 0, 3);
    make(a, 2, 4);
    make(a, 0, 5);
    make(297, 0, 6);
    make(297, 1, 7);
    std::vector<SpriteDrawRecord> out;
    list.exportAll(out);
    std::vector<float> order;
    for (const SpriteDrawRecord& r : out) order.push_back(r.depth);
    // Layered 7 and 4 come first, then bucket 1 (texture b) with 3, bucket 0 (texture a) with 5
    // before 1, and last the untextured 6 before 2.
    EXPECT_EQ(order, (std::vector<float>{7, 4, 3, 5, 1, 6, 2}));
}

TEST(SpriteList, FreeFindsTheBucketEvenWhenTheCreatorChangedTheNode) {
    MemoryBank m;
    const int a = MemoryBank::bank().createDynamic(2, 2);
    SpriteList& list = SpriteList::instance();
    SpriteNode* first = list.allocBlank(a, 0);
    SpriteNode* second = list.allocBlank(a, 0);
    // The edited fields now point to the untextured and layered lists, yet the node still hangs in
    // bucket 0. Trusting them would unlink it from the wrong list and spoil the counts.
    second->texture = 297;
    second->layer = 1;
    list.free(second);
    EXPECT_EQ(list.textured(0).head, first);
    EXPECT_EQ(list.textured(0).count, 1);
    EXPECT_EQ(list.layered().count, 0);
    list.free(first);
    EXPECT_EQ(list.liveCount(), 0);
    EXPECT_EQ(list.textured(0).head, nullptr);
}

TEST(SpriteList, AnchorScopeRestoresAndSpritesKeepTheirAnchor) {
    MemoryBank m;
    SpriteList& list = SpriteList::instance();
    SpriteNode* edge = nullptr;
    PrimObject* prim = nullptr;
    {
        SpriteAnchorScope scope(2);
        edge = list.allocBlank(297, 0);
        prim = PrimList::instance().create(-1, 0);
    }
    EXPECT_EQ(list.currentAnchor, 0);
    EXPECT_EQ(edge->anchor, 2);
    EXPECT_EQ(prim->anchor, 2);
    try {
        SpriteAnchorScope scope(1);
        // Unwinding must restore the anchor too, or later sprites would inherit 1.
        throw std::runtime_error("passes");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(list.currentAnchor, 0);
}

TEST(PrimList, CreatesNewestFirstAndDestroysListedOrNot) {
    MemoryBank m;
    PrimList& prims = PrimList::instance();
    PrimObject* a = prims.create(-1, 0);
    PrimObject* b = prims.create(4, 2);
    EXPECT_EQ(prims.live(), (std::vector<PrimObject*>{b, a}));
    EXPECT_EQ(b->texture, 4);
    EXPECT_EQ(b->layer, 2);
    EXPECT_EQ(b->count, 0);
    prims.destroy(a);
    EXPECT_EQ(prims.live(), (std::vector<PrimObject*>{b}));
    prims.destroy(nullptr);
    prims.destroy(new PrimObject);  // never listed: deleted all the same
    EXPECT_EQ(prims.live().size(), 1u);
}

TEST(PrimList, MeshesCopyIntoWorkAndRotateZFirst) {
    MemoryBank m;
    PrimObject* p = PrimList::instance().create(-1, 0);
    const PrimVertex source[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    PrimVertex work[3];
    const uint32_t colours[3] = {1, 2, 3};
    p->setMesh(source, nullptr, 0x80FFFFFF, 3, work);
    EXPECT_EQ(work[2].z, 1.0f);
    EXPECT_EQ(p->primFlags, 0);
    // Set by hand to show that setMeshColours clears it.
    p->primFlags |= primFlagSingleColour;
    p->setMeshColours(source, nullptr, colours, 3, work);
    EXPECT_EQ(p->colour, 0u);
    EXPECT_EQ(p->primFlags, 0);
    // The colour array is held by address, not copied, so it must outlive its use by the
    // primitive.
    EXPECT_EQ(p->colours, colours);

    const float quarterZ[3] = {0, 0, 90};
    p->rotate(quarterZ);
    EXPECT_NEAR(work[0].x, 0, 1e-6);
    EXPECT_NEAR(work[0].y, 1, 1e-6);
    EXPECT_NEAR(work[0].z, 0, 1e-6);
    // x then y: the y rotation is applied last.
    const float xy[3] = {90, 90, 0};
    // Rotation starts again from the source mesh. Turning the earlier result (-1, 0, 0) further
    // would end at (0, 0, 1) instead.
    p->rotate(xy);
    // (0, 1, 0) about x by 90 -> (0, 0, 1), then about y by 90 -> (1, 0, 0).
    EXPECT_NEAR(work[1].x, 1, 1e-6);
    EXPECT_NEAR(work[1].y, 0, 1e-6);
    EXPECT_NEAR(work[1].z, 0, 1e-6);
    // All three angles at once: every term of R = Ry . Rx . Rz counts.
    const PrimVertex general[2] = {{1, 2, 3}, {-2, 0.5f, 1}};
    PrimVertex turned[2];
    p->setMesh(general, nullptr, 0, 2, turned);
    const float angles[3] = {30, 45, 60};
    p->rotate(angles);
    // For (1, 2, 3), z by 60 gives (-1.232, 1.866, 3), x by 30 gives (-1.232, 0.116, 3.531), and y
    // by 45 gives (1.626, 0.116, 3.368).
    const PrimVertex expected[2] = {{1.625665f, 0.116025f, 3.368048f}, {-0.924905f, -1.783494f, 1.101681f}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(turned[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(turned[i].y, expected[i].y, 1e-5) << i;
        EXPECT_NEAR(turned[i].z, expected[i].z, 1e-5) << i;
    }
    p->work = nullptr;
    p->rotate(quarterZ);  // nothing to write
}

}  // namespace
}  // namespace zimbrel::game
