// Per-category values of items in the world: the body size (also the pick-up,
// separation and hit reach), the gravity and drag of a throw, the height by
// which the shown item is lifted above its resting point, and the entity's
// model; and the ids of the world states an item runs through.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// The world states of an item, kept as the routine ids the console used.
enum class ItemWorldState : int32_t {
    None = 0,
    Resting = 0x1D5400,    // lying still
    Falling = 0x1DB750,    // launched from a character or dropped, falling until it lands
    Thrown = 0x1DB7E0,     // thrown flight, hitting characters
    PutDown = 0x1DB870,    // put down in front of the player
    Scattered = 0x1E2A70,  // thrown out of the bag in a random direction
};

struct ItemCategoryParams {
    float size = 0.0f;
    float gravity = 0.0f;
    float drag = 0.0f;
};

// Categories 15 and above (no category) use the row of category 0.
const ItemCategoryParams& itemCategoryParams(int32_t category);
float itemDisplayLift(int32_t category);
// The item entity's model, relative to the character list's data root.
const char* itemEntityModelPath(int32_t category);

}  // namespace zimbrel::game
