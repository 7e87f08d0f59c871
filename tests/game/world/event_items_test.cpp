// What an event does to the items of the world: the items it hides and puts
// back, the items its objects carry, and the equipment it dresses the player in.
#include <gtest/gtest.h>

#include <array>

#include "game/events/event_mode.h"
#include "game/items/inventory.h"
#include "game/items/item_entity.h"
#include "game/items/item_world.h"
#include "game/objects/obj_event_items.h"
#include "game/shell/game_flags.h"
#include "game/world/floor_load.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/items/item_floor_harness.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr int32_t kResting = static_cast<int32_t>(ItemWorldState::Resting);

class EventItems : public ::testing::Test {
protected:
    // An item dropped at the point and left to come to rest.
    ItemInstance* resting(const char* code, const Vec3& at) {
        ItemInstance* item = floor.make(code);
        chrItemHooks().place(item, at);
        chrItemHooks().launch(item, 0.0f);
        floor.ticks(30);
        EXPECT_EQ(item->worldState, kResting);
        return item;
    }

    ItemFloor floor;
};

// Entering floor 99 after the gun's story (flag 33) with a gun in the bag fills every gun
// in the bag to 5 rounds, the first bag item included; other items keep their counters.
TEST_F(EventItems, Floor99RefillsEveryGunInTheBag) {
    Inventory& bag = itemsInventory();
    ItemInstance* first = floor.make("GN00");
    ItemInstance* sword = floor.make("SD01");
    ItemInstance* second = floor.make("GN00");
    for (ItemInstance* item : {first, sword, second}) {
        floor.adapter().removeItemFromWorld(item);
        ASSERT_TRUE(bag.add(floor.ctx(), item));
        item->counter = 2;
    }
    GameFlags::instance().set(33);
    GameRuntime& rt = gameRuntime();
    rt.currentFloor = 99;
    floorEntryEvents(rt);
    EXPECT_EQ(first->counter, 5);
    EXPECT_EQ(second->counter, 5);
    EXPECT_EQ(sword->counter, 2);
}

// The items a floor's entry makes are dropped where the floor puts them: floor 99's gun
// (flag 33, none in the bag) before the player at (0, 0, 1000), floor 92's key item
// (flag 15) at (0, 100, 0).
TEST_F(EventItems, FloorEntryItemsStartWhereTheFloorPutsThem) {
    struct Row {
        int32_t floor;
        uint32_t flag;
        uint32_t code;
        Vec3 at;
    };
    const Row rows[] = {{99, 33, itemCode("GN00"), {0.0f, 0.0f, 1000.0f}},
                        {92, 15, itemCode("IS01"), {0.0f, 100.0f, 0.0f}}};
    for (const Row& r : rows) {
        ItemFloor fresh;
        GameFlags::instance().set(r.flag);
        GameRuntime& rt = gameRuntime();
        rt.currentFloor = r.floor;
        floorEntryEvents(rt);
        const ItemInstance* made = nullptr;
        for (const ItemInstance* item : fresh.adapter().registry())
            if (item->code == r.code) made = item;
        ASSERT_NE(made, nullptr) << r.code;
        EXPECT_EQ(made->position.x, r.at.x) << r.code;
        EXPECT_EQ(made->position.y, r.at.y) << r.code;
        EXPECT_EQ(made->position.z, r.at.z) << r.code;
    }
}

TEST_F(EventItems, EventHidesWorldItemsAndPutsThemBack) {
    ItemInstance* item = resting("SD01", {300.0f, 50.0f, 300.0f});
    ItemInstance* kept = floor.make("CT01");  // taken out of the world: untouched
    floor.adapter().removeItemFromWorld(kept);
    eventHideWorld();
    EXPECT_FALSE(item->presentInWorld());
    EXPECT_TRUE(item->hasState(item_state::kFrozenByEvent));
    EXPECT_FALSE(kept->hasState(item_state::kFrozenByEvent));
    item->position = {420.0f, 50.0f, 180.0f};  // the event moved it while hidden
    eventRestoreWorld();
    EXPECT_FALSE(item->hasState(item_state::kFrozenByEvent));
    ASSERT_TRUE(item->presentInWorld());
    Chr* entity = itemEntityOf(item);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->frame.position.x, 420.0f);
    EXPECT_EQ(entity->frame.position.z, 180.0f);
}

TEST_F(EventItems, EventCarriedItemsFollowTheirObject) {
    ItemInstance* item = resting("SD01", {300.0f, 50.0f, 300.0f});
    Chr* entity = itemEntityOf(item);
    ASSERT_NE(entity, nullptr);
    entity->scale = {2.0f, 1.0f, 1.0f};
    eventItemHold(*entity, {-100.0f, 40.0f, 60.0f});
    EXPECT_EQ(item->position.x, -100.0f);
    EXPECT_EQ(item->scale, 2.0f);

    entity->frame.position = {250.0f, 0.0f, 250.0f};
    itemEntityCopyTransform(*entity);
    EXPECT_EQ(item->position.x, 250.0f);

    // Made by the event while moving: put down where its object stands, its motion cleared.
    entity->frame.position = {260.0f, 30.0f, 240.0f};
    item->velocity = {5.0f, 6.0f, 7.0f};
    item->fallSpeed = 3.0f;
    item->flightSpeed = 4.0f;
    item->physFlags = 3;
    eventItemPlaceSpawned(*entity);
    EXPECT_EQ(item->position.x, 260.0f);
    EXPECT_EQ(item->position.y, 30.0f);
    EXPECT_EQ(item->velocity.x, 0.0f);
    EXPECT_EQ(item->velocity.y, 0.0f);
    EXPECT_EQ(item->velocity.z, 0.0f);
    EXPECT_EQ(item->fallSpeed, 0.0f);
    EXPECT_EQ(item->flightSpeed, 0.0f);
    EXPECT_EQ(item->physFlags, 0u);
    EXPECT_TRUE(item->presentInWorld());

    eventItemRelease(*entity, false);
    EXPECT_TRUE(item->hasState(item_state::kIdentified));
    EXPECT_EQ(item->worldState, kResting);
    item->state = 0;
    eventItemRelease(*entity, true);
    EXPECT_TRUE(item->hasState(item_state::kIdentified));
    EXPECT_NE(item->nextWorldState, 0);  // launched: falls in place
}

TEST_F(EventItems, AnEventDressesThePlayerAndPutsTheEquipmentBack) {
    std::array<ItemInstance*, Inventory::kEquipSlots>& equipment = itemsInventory().equipment;
    ItemInstance* own = floor.make("CT01");
    equipment[2] = own;
    eventSwapEquipment(2);
    ItemInstance* coat = equipment[2];
    ASSERT_NE(coat, nullptr);
    EXPECT_EQ(coat->code, itemCode("CT16"));
    EXPECT_TRUE(floor.adapter().isRegistered(coat));
    ASSERT_NE(equipment[3], nullptr);
    EXPECT_EQ(equipment[3]->code, itemCode("WG04"));

    eventRestoreEquipment();
    EXPECT_EQ(equipment[2], own);
    EXPECT_EQ(equipment[3], nullptr);
    EXPECT_FALSE(floor.adapter().isRegistered(coat)) << "the event's coat is destroyed";
}

}  // namespace
