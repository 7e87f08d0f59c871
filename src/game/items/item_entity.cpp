// Item entities: spawning and binding, the per-tick step with its collision
// object, the entity hooks of the game access, and the ground under a marker.
#include "game/items/item_entity.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "alchemy/anim_clip.h"
#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "alchemy/ps2_float.h"
#include "audio/sound_manager.h"
#include "data/prm.h"
#include "game/chr/chr.h"
#include "game/chr/chr_joints.h"
#include "game/chr/chr_kinds.h"
#include "game/combat/attack_table.h"
#include "game/effects/effects_world.h"
#include "game/floor/collision.h"
#include "game/items/character_access.h"
#include "game/items/item_menu.h"
#include "game/items/item_trap.h"
#include "game/items/item_world.h"
#include "game/items/item_world_tables.h"
#include "game/items/items.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

// When this many items lie in the world, the farthest goes before a new one.
constexpr int kMaxWorldItems = 500;

// Index of the game flag that ItemHooks::wdFloorActive tests for faces whose first two attributes
// are 'W' and 'D'.
constexpr uint32_t kWdFloorsFlag = 73;
// Bits added to modelFlags at each model load; itemEntityUnloadModel does not take them away
// again.
constexpr uint32_t kModelFlagsItem = 0x44000001;

ItemEntityState& entityState() { return itemEntityState(); }

bool isListed(const Chr& chr) {
    const std::vector<Chr*>& live = characterList().live;
    return std::find(live.begin(), live.end(), &chr) != live.end();
}

// Gives the entity a fresh collider and a body whose radius is the size of the item's category,
// category 0 standing in when there is no item. The body works on the character's own frame and
// collider, so the Chr must stay at its address afterwards.
void itemEntitySetBody(Chr& chr) {
    const ItemInstance* item = chr.itemLink;
    const float r = itemCategoryParams(item != nullptr ? item->category : 0).size;
    chr.collider = CollShape{};
    physInit(chr.body, &chr.frame.position, &chr.collider, r);
    chr.body.lastResult = 0;
}

// Drops only what is drawn; the entity, its body and its item link stay. With the animated flag
// cleared, itemEntityTick also stops updating the tint.
void itemEntityUnloadModel(Chr& chr) {
    ChrModel& model = chr.model;
    model.parts.clear();
    model.clips.clear();
    model.pose.clear();
    model.flags &= ~ChrModel::kFlagAnimated;
}

// Unloads first, so a repeated load replaces the model instead of adding a second part. If the
// part fails to load, the entity lives on without a model and with the animated flag clear.
void itemEntityLoadModel(Chr& chr) {
    ItemInstance* item = chr.itemLink;
    if (item == nullptr) return;
    itemEntityUnloadModel(chr);
    item->shownCount = 0;
    chr.modelFlags |= kModelFlagsItem;
    ChrModelPart part;
    if (!part.load(characterList().dataRoot / itemEntityModelPath(item->category), "")) return;
    chr.model.parts.push_back(std::move(part));
    // The animation is given addresses inside the stored part and the stored clips, so it must be
    // set up after the push and not from the local part.
    ChrModelPart& main = chr.model.parts.back();
    if (main.scene && main.scene->skeleton.valid) {
        chr.model.clips = alchemy::igbLoadAnimations(*main.file, alchemy::igbFindSkeleton(*main.file));
        chr.model.anim.init(&chr.model.clips, &main.scene->skeleton);
    }
    // Set for models without a skeleton too, since itemEntityTick updates the tint only under this
    // flag.
    chr.model.flags |= ChrModel::kFlagAnimated;
}

// The collision of one item's world step, bound to its entity.
class EntityCollision final : public CollisionQuery {
public:
    explicit EntityCollision(Chr& entity) : chr_(entity) {}

    // Copies the item's motion into the entity's body, runs one step and copies the result back,
    // so the item holds the lasting values between ticks.
    int32_t moveItem(ItemInstance& item) override {
        Chr& chr = chr_;
        chr.frame.position = item.position;
        const float r = itemCategoryParams(item.category).size;
        Phys& body = chr.body;
        body.position = &chr.frame.position;
        body.shape = &chr.collider;
        body.radius = r;
        // The centre lies one radius above the item's position, which makes that position the
        // lowest point of the sphere: with a size of 20 the centre is 20 up and the bottom touches
        // the position.
        body.centreOffset = {0.0f, r, 0.0f};
        body.speed = 0.0f;
        body.heading = nullptr;
        // The throw velocity goes in here, with speed and heading neutral, so that the body adds
        // no walking motion of its own.
        body.extraVelocity = item.velocity;
        body.gravityScale = item.gravityScale;
        // Only the two lowest bits come from the item; the others carry over from the body's last
        // step. Body flags 0x14 with item flags 0x3 give 0x17. After the step the whole word goes
        // back to the item.
        body.flags = (body.flags & ~3u) | (item.physFlags & 3u);
        body.fallSpeed = item.fallSpeed;
        body.lastResult = 0;
        const uint32_t res = body.step();
        item.position = chr.frame.position;
        item.velocity = body.velocity;
        item.physFlags = body.flags;
        item.fallSpeed = body.fallSpeed;
        item.onFloor = body.floorCount > 0 ? 1 : 0;
        // Entry 0 supplies the floor and entry 1 a second surface. Without a contact the normals
        // keep their earlier values, so check floorPolygon or hasSurfaceNormal before using them.
        item.floorPolygon = body.floorCount > 0 ? body.floors[0] : nullptr;
        if (item.floorPolygon != nullptr) item.floorNormal = item.floorPolygon->normal;
        item.hasSurfaceNormal = body.floorCount > 1 && body.floors[1] != nullptr ? 1 : 0;
        if (item.hasSurfaceNormal) item.surfaceNormal = body.floors[1]->normal;
        return static_cast<int32_t>(res);
    }

    // The length of the ray vector is the search depth. On a miss, distance is left untouched.
    bool groundBelow(const Vec3& point, float depth, float& distance) override {
        float d = 0.0f;
        if (!collisionRayCast(point, {0.0f, -depth, 0.0f}, 1.0f, &d)) return false;
        distance = d;
        return true;
    }

    // The item's entity acts as the attacker, and the owner is passed as the character to leave
    // out. A counted hit can still return 0 if the victim list is empty; victims beyond capacity
    // are dropped.
    int32_t hitCharacters(ItemInstance& item, float radius, float power, uint32_t damageBits, uint32_t statusBits,
                          uint32_t effectBits, uint32_t sourceTag, CharacterAccess* owner, CharacterAccess** out,
                          int32_t capacity) override {
        Chr* excluded = chrOfAccess(owner);
        if (!attackTable().hitSphere(radius, power, &chr_, 0, item.position, damageBits, statusBits, effectBits,
                                     sourceTag, excluded))
            return -1;
        int32_t n = 0;
        for (Chr* victim : attackTable().victimsOf(&chr_)) {
            if (n >= capacity) break;
            out[n++] = chrAccessFor(victim);
        }
        return n;
    }

    void defaultUp(Vec3& out) override { out = {0.0f, 1.0f, 0.0f}; }

private:
    Chr& chr_;
};

// Turns requests about items into changes to their entities. Apart from creation, the entity is
// looked up through the live list, and an item without one is passed over, except in enterWorld,
// which builds it.
class ItemHooks final : public ItemEntityHooks {
public:
    // The item comes back through the shared pendingItem slot, which itemEntityBind fills during
    // the spawn. Clearing it first keeps an item from an earlier bind from being returned; a
    // failed spawn gives null.
    ItemInstance* createItem(uint32_t code, bool) override {
        ItemEntityState& s = entityState();
        s.pendingItem = nullptr;
        Chr* chr = characterList().spawn(code, true);
        ItemInstance* item = chr != nullptr ? s.pendingItem : nullptr;
        s.pendingItem = nullptr;
        return item;
    }

    void enterWorld(ItemInstance* item) override {
        if (item == nullptr) return;
        if (Chr* chr = itemEntityOf(item)) {
            // An entity that is still listed is reused: its removed and stopped marks are lifted,
            // and its model is left as it is.
            chr->flags = (chr->flags & ~(Chr::kFlagRemoved | Chr::kFlagStopped)) | Chr::kFlagInWorld;
            return;
        }
        auto owned = std::make_unique<Chr>();
        Chr& chr = *owned;
        chr.kind = Chr::Item;
        chr.itemLink = item;
        chr.state = 0;
        itemEntitySetBody(chr);
        itemEntitySyncFromItem(chr);
        chr.previousPosition = chr.frame.position;
        CharacterList& list = characterList();
        // Ownership passes to the list here, but the Chr itself does not move, so the body's
        // pointers stay valid. The id is read back from the adopted entity.
        Chr* adopted = list.adopt(std::move(owned));
        list.activate(adopted);
        adopted->flags = Chr::kFlagInWorld;
        item->entityId = adopted->id;
        // An item not yet marked as in the world gets its model later, through place.
        if (item->inWorld) itemEntityLoadModel(*adopted);
    }

    // Copies the item's gone and destroyed bits straight into the entity's flags, and collectItems
    // copies them the other way. Both rely on the two flag sets using the same bit values.
    void syncGone(ItemInstance* item) override {
        if (Chr* chr = itemEntityOf(item))
            chr->flags |= item->entityFlags & (item_entity::kGone | item_entity::kDestroyed);
    }

    void place(ItemInstance* item) override {
        if (Chr* chr = itemEntityOf(item)) itemEntityLoadModel(*chr);
    }

    void leaveWorld(ItemInstance* item) override {
        if (Chr* chr = itemEntityOf(item)) itemEntityUnloadModel(*chr);
    }

    // Only marks the entity and drops its model; it is not taken out of the live list here, so
    // code walking that list does not lose its place.
    void destroy(ItemInstance* item) override {
        if (Chr* chr = itemEntityOf(item)) {
            chr->flags |= Chr::kFlagRemoved | Chr::kFlagStopped;
            itemEntityUnloadModel(*chr);
        }
    }

    // Appends in the order of the live list without clearing what the caller's list already holds.
    // Marks set on a removed entity reach its item here.
    void collectItems(std::vector<ItemInstance*>& list) override {
        for (Chr* chr : characterList().live) {
            ItemInstance* item = chr->itemLink;
            if (item == nullptr) continue;
            if (chr->removed()) item->entityFlags |= chr->flags & (item_entity::kGone | item_entity::kDestroyed);
            list.push_back(item);
        }
    }

    bool wdFloorActive(const CollisionTriangle* face) override {
        return face != nullptr && face->attr[0] == 'W' && face->attr[1] == 'D' &&
               GameFlags::instance().test(kWdFloorsFlag);
    }
};

// An item at rest (or whose world routine never started) starts it again, so
// that it shows once it is placed.
void wakeItem(ItemInstance* item) {
    if (item == nullptr) return;
    // States 0 and 0 wake the item whatever its hold is. Otherwise the hold decides: state 3 with
    // hold 1 is restarted, while state 3 with hold 2 is left to run.
    if ((item->nextWorldState == 0 && item->worldState == 0) || item->worldStateHold < 2) {
        item->nextWorldState = -1;
        item->worldStateHold = 1;
        item->nextWorldStateHold = 1;
    }
}

// The display copy made equal to where the item now is: drawn there at once.
void showWhereItIs(ItemInstance& item) {
    // With the shown position equal to the real one, the next itemEntitySyncFromItem finds no
    // difference and turns the drawing override off.
    item.shownPosition = item.position;
    item.shownAxes = {item.right, item.up, item.forward};
    item.shownValid = 1;
}

// A character caught the item and shows it at the frame: the item takes the
// frame, stops its world state and is drawn there at once.
void showItemAt(ItemInstance* item, const OrientFrame& at) {
    if (item == nullptr) return;
    // The frame must be written before showWhereItIs, which copies it into the display fields.
    item->position = at.position;
    item->right = at.right;
    item->up = at.up;
    item->forward = at.forward;
    wakeItem(item);
    showWhereItIs(*item);
}

void itemAccessOperation(ItemInstance* item, ChrItemHooks::Operation op) {
    GameAccess& game = itemsGameAccess();
    switch (op) {
        case ChrItemHooks::Destroy: game.destroyItem(item); break;
        case ChrItemHooks::Retire: game.markItemGone(item); break;
        case ChrItemHooks::PlaceInWorld: game.placeItemInWorld(item); break;
        case ChrItemHooks::TakeOutOfWorld: game.removeItemFromWorld(item); break;
    }
}

}  // namespace

ItemEntityHooks& itemEntityHooks() {
    static ItemHooks hooks;  // stateless
    return hooks;
}

// The slots fetch the item context on each call and do not hold on to it.
void itemsInstallWorldChrHooks() {
    ChrItemHooks& hooks = chrItemHooks();
    // Changes the real position only: a valid display copy stays behind and is still what gets
    // drawn. placeShown below moves both.
    hooks.place = [](ItemInstance* item, const Vec3& at) {
        if (item != nullptr) item->position = at;
    };
    hooks.launch = [](ItemInstance* item, float angle) { itemLaunch(itemsContext(), item, angle, nullptr); };
    hooks.throwItem = [](ItemInstance* item, const Vec3& from, const Vec3& velocity, Chr* thrower) {
        itemThrow(itemsContext(), item, from, velocity, thrower != nullptr ? chrAccessFor(thrower) : nullptr);
    };
    hooks.access = &itemAccessOperation;
    hooks.liesInWorld = [](const ItemInstance* item) {
        return item != nullptr && (item->entityFlags & item_entity::kPresent) != 0;
    };
    hooks.showAt = &showItemAt;
    hooks.placeShown = [](ItemInstance* item, const Vec3& at) {
        if (item == nullptr) return;
        item->position = at;
        showWhereItIs(*item);
    };
    hooks.wake = &wakeItem;
}

// The throws the character code asks of the items are wiring: they were direct calls,
// so a session throws a held item before any optional hook is installed.
void itemsInstallThrows() {
    ChrItemHooks& hooks = chrItemHooks();
    hooks.throwFromHand = [](ItemInstance* item, const Vec3& hand, const Vec3& aim, Chr& thrower) {
        itemThrowFromHand(item, hand, aim, thrower);
    };
    hooks.pendingThrow = &itemPendingThrow;
    hooks.finishPendingThrow = &itemFinishPendingThrow;
    // Returns false and leaves the point untouched when there is no bag or no hand-over target.
    hooks.handOverTarget = [](Vec3& at) {
        const ItemContext& ctx = itemsContext();
        if (ctx.bag == nullptr || ctx.bag->handOverTarget == nullptr) return false;
        at = ctx.bag->handOverTarget->position();
        return true;
    };
}

void itemsInstallChrKind() {
    ChrKindOps& row = chrKindOps(Chr::Item);
    row.claims = &itemCodeValid;
    row.spawn = [](uint32_t tag) {
        // Room is made before the new item exists, so the newcomer cannot be the one evicted.
        if (itemsRegisteredCount() == kMaxWorldItems) itemsEvictFarthest();
        return itemEntitySpawn(tag);
    };
    row.setup = &itemEntityBind;
}

// The entity returned here has no body and its item is not registered; itemEntityBind must follow
// once the list has dealt with the entity. The entity only points to the item, which the game
// access creates.
std::unique_ptr<Chr> itemEntitySpawn(uint32_t tag) {
    itemsGameAccess().syncItemEntities();
    ItemInstance* item = itemsGameAccess().newOwnedItem();
    item->code = tag;
    auto chr = std::make_unique<Chr>();
    chr->kind = Chr::Item;
    chr->itemLink = item;
    chr->tag = tag;
    chr->state = 0;
    return chr;
}

// Finishes a spawn in a fixed order: identity first, because setup works on an item that already
// has its code and entity id, then body, transform, registration and the pendingItem slot that
// createItem reads.
void itemEntityBind(Chr& chr) {
    ItemInstance* item = chr.itemLink;
    if (item == nullptr) return;
    const bool listed = isListed(chr);
    item->recordKind = 3;
    item->entityFlags = listed ? item_entity::kPresent : 0;
    item->code = chr.tag;
    item->entityId = chr.id;
    itemEntitySetBody(chr);
    item->setup(itemsContext());
    // Done again because the radius depends on the category, which setup may have changed.
    itemEntitySetBody(chr);
    itemEntitySyncFromItem(chr);
    // Equal positions keep the first tick from seeing a jump from the frame's starting point.
    chr.previousPosition = chr.frame.position;
    itemsGameAccess().registryAdd(item);
    entityState().pendingItem = item;
    // An entity the list did not take is cut loose and marked removed, while its item stays
    // registered, without the present flag.
    if (!listed) {
        chr.itemLink = nullptr;
        chr.flags = Chr::kFlagRemoved;
    }
}

// Walks the whole live list, so each lookup costs time in proportion to the number of characters.
Chr* itemEntityOf(const ItemInstance* item) {
    if (item == nullptr) return nullptr;
    for (Chr* chr : characterList().live)
        if (chr->itemLink == item) return chr;
    return nullptr;
}

// The reverse of itemEntitySyncFromItem for position and axes only; scale and code are not copied
// back.
void itemEntityCopyTransform(Chr& chr) {
    ItemInstance* item = chr.itemLink;
    if (item == nullptr) return;
    item->position = chr.frame.position;
    item->right = chr.frame.right;
    item->up = chr.frame.up;
    item->forward = chr.frame.forward;
}

void itemEntityDrop(Chr& chr) {
    ItemInstance* item = chr.itemLink;
    if (item == nullptr) return;
    // The drop starts from where the entity stands, so the item must take its transform first; the
    // sync afterwards brings back whatever the drop changed.
    itemEntityCopyTransform(chr);
    item->dropInPlace(itemsContext());
    itemEntitySyncFromItem(chr);
    chr.previousPosition = chr.frame.position;
}

void itemEntitySyncFromItem(Chr& chr) {
    const ItemInstance* item = chr.itemLink;
    if (item == nullptr) return;
    chr.tag = item->code;
    chr.frame.position = item->position;
    chr.frame.right = item->right;
    chr.frame.up = item->up;
    chr.frame.forward = item->forward;
    chr.scale = {item->scale, item->scale, item->scale};
    // An exact comparison: any difference counts. With the item at height 12 and its valid display
    // copy at 10, the entity is drawn at 10 while its frame, used for collision, stays at 12.
    const bool moved = item->shownPosition.x != item->position.x || item->shownPosition.y != item->position.y ||
                       item->shownPosition.z != item->position.z;
    if (item->shownValid && moved) {
        chr.overrideActive = 1;
        chr.overridePosition = item->shownPosition;
    } else {
        chr.overrideActive = 0;
    }
}

void itemEntityTick(Chr& chr) {
    ItemInstance* item = chr.itemLink;
    if (item == nullptr || (item->entityFlags & item_entity::kGone)) return;
    {
        // The float scope covers the world step only and ends before the sync and the tint
        // updates.
        alchemy::Ps2FloatScope scope;
        EntityCollision collision(chr);
        item->tickWorld(itemsContext(), collision);
    }
    // The step can end the link between entity and item; after that the item pointer must not be
    // used here.
    if (chr.itemLink != item) return;
    itemEntitySyncFromItem(chr);
    // Uses up the count one tint update at a time, so 3 gives three updates and ends at 0. It is
    // used up for models that are not animated as well, so it does not build up.
    while (item->shownCount != 0) {
        if (chr.model.flags & ChrModel::kFlagAnimated) chr.model.updateTint();
        --item->shownCount;
    }
}

void itemThrowFromPlayerHand(ItemInstance* item, const Vec3& target) {
    Chr* player = characterList().player;
    if (player == nullptr || item == nullptr) return;
    Vec3 origin = player->frame.position;
    alchemy::Mat4 m;
    // Elements 12 to 14 hold the translation of the joint matrix. If the joint is not found, the
    // player's position stays the origin.
    if (chrAccessFor(player)->jointMatrix("Right_WEAPON00_Attach", m)) origin = {m.m[12], m.m[13], m.m[14]};
    itemThrowFromHand(itemsContext(), item, origin, target, chrAccessFor(player));
}

void itemsRemoveFromWorld(ItemInstance* item) { itemsGameAccess().removeItemFromWorld(item); }

int itemsRegisteredCount() { return itemsGameAccess().itemCount(); }
void itemsEvictFarthest() { itemsGameAccess().evictFarthestItem(); }

void itemThrowFromHand(ItemInstance* item, const Vec3& hand, const Vec3& aim, Chr& thrower) {
    if (item == nullptr) return;
    itemThrowFromHand(itemsContext(), item, hand, aim, chrAccessFor(&thrower));
}

ItemInstance* itemPendingThrow() { return itemsContext().bag != nullptr ? itemsContext().bag->pendingThrow : nullptr; }

// The thrower is ignored: the bag finishes its own pending throw, with the action read from the
// item menu.
void itemFinishPendingThrow(Chr&, const Vec3& hand) {
    ItemContext& ctx = itemsContext();
    if (ctx.bag == nullptr) return;
    ctx.bag->finishPendingThrow(ctx, itemsMenu().pendingAction, true, hand);
}

// All the checks come before the spawn and the random draw, so a failed placement leaves no effect
// behind and does not advance the random sequence.
int32_t placeMarkerEffect(int32_t effect, const Vec3& p) {
    const Vec3 start{p.x, p.y + 10.0f, p.z};
    float hit = 0.0f;
    if (!collisionRayCast(start, {0.0f, -300.0f, 0.0f}, 1.0f, &hit)) return -1;
    // The ray starts 10 above the point and reaches 290 below it. With p.y at 50 and a hit
    // distance of 12, the floor is at 48.
    const float y = p.y + 10.0f - hit;
    const CollisionHits& hits = collisionLastHits();
    if (hits.count == 0 || hits[0].mesh == nullptr) return -1;
    const CollisionContact& c = hits[0];
    if (c.face < 0 || static_cast<size_t>(c.face) >= c.mesh->triangles.size()) return -1;
    const Vec3 nrm = c.mesh->triangles[static_cast<size_t>(c.face)].normal;
    const int32_t id = effectsWorld().spawn(0.0f, effect, nullptr);
    const uint32_t r = randomNext(gameRandomState());
    // Scales the 32-bit draw to whole degrees from 0 to 359, as 45 / 2^29 equals 360 / 2^32; a
    // draw of 2^31 gives 180. The product needs 64 bits, and the mask changes nothing in this
    // range.
    const uint32_t degrees = static_cast<uint32_t>((uint64_t{r} * 45) >> 29) & 0x1FF;
    Vec3 t;
    vec3RotatedY(static_cast<float>(degrees) * 3.1415927f / 180.0f, {0.0f, 0.0f, 1.0f}, t);
    // The random direction is level, so on a slope it does not lie in the floor. Two cross
    // products with the normal give axes that do. On flat ground at 0 degrees, t is (0,0,1), b is
    // (1,0,0) and cAxis is (0,0,-1).
    Vec3 b = alchemy::vec3Cross(nrm, t);
    vec3Normalize(b);
    Vec3 cAxis = alchemy::vec3Cross(nrm, b);
    vec3Normalize(cAxis);
    alchemy::Mat4 m;
    const Vec3 rows[3] = {b * 100.0f, nrm * 100.0f, cAxis * 100.0f};
    for (int i = 0; i < 3; ++i) {
        m.m[i * 4 + 0] = rows[i].x;
        m.m[i * 4 + 1] = rows[i].y;
        m.m[i * 4 + 2] = rows[i].z;
        m.m[i * 4 + 3] = 0.0f;
    }
    m.m[12] = p.x;
    // Raised slightly so that the marker does not coincide with the floor surface; a floor at 48
    // puts it at 48.15.
    m.m[13] = y + 0.15f;
    m.m[14] = p.z;
    m.m[15] = 1.0f;
    effectsWorld().setMatrix(id, m);
    return id;
}

}  // namespace zimbrel::game
