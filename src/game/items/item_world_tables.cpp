/*
 * Answers lookups for items lying or flying in the world from constant arrays that hold one entry
 * per category, in category order. The accessors at the end share one index function, so a
 * category without a row reads the entry of category 0 instead of running off an array.
 */
#include "game/items/item_world_tables.h"

#include <array>
#include <cstddef>

namespace zimbrel::game {

namespace {

constexpr int kCategories = 15;

// Both ends fall back to row 0: -1 and 15 give 0, while 14 gives 14. The accessors index without a
// check of their own and rely on this.
std::size_t rowOf(int32_t category) {
    return category >= 0 && category < kCategories ? static_cast<std::size_t>(category) : 0;
}

// SD CT WG HT MT BX LQ ST TL TP BN WM GN IS CC
constexpr std::array<ItemCategoryParams, kCategories> kParams{{
    {50.0f, 0.74f, 0.1f},
    {50.0f, 0.8f, 0.6f},
    {40.0f, 0.4f, 0.0f},
    {25.0f, 0.39f, 0.0f},
    {25.0f, 0.39f, 0.0f},
    {25.0f, 0.4f, 0.0f},
    {25.0f, 0.4f, 0.0f},
    {25.0f, 0.32f, 0.0f},
    {35.0f, 0.48f, 0.0f},
    {50.0f, 0.65f, 0.3f},
    {25.0f, 0.25f, 0.0f},
    {25.0f, 0.35f, 0.0f},
    {50.0f, 1.0f, 0.2f},
    {22.0f, 0.8f, 0.1f},
    {25.0f, 1.0f, 0.0f},
}};

constexpr std::array<float, kCategories> kLift{4.0f, 3.7f, 9.89f,  6.44f, 4.14f, 11.0f, 4.0f, 4.5f,
                                               2.5f, 1.7f, 4.935f, 5.72f, 3.7f,  4.5f,  4.5f};

// The file numbers do not simply follow the index: OBJ002 belongs to category 12, so categories 1
// to 11 use their index plus 2.
constexpr std::array<const char*, kCategories> kModels{
    "DATA/OBJ/OBJ001.IGB", "DATA/OBJ/OBJ003.IGB", "DATA/OBJ/OBJ004.IGB", "DATA/OBJ/OBJ005.IGB", "DATA/OBJ/OBJ006.IGB",
    "DATA/OBJ/OBJ007.IGB", "DATA/OBJ/OBJ008.IGB", "DATA/OBJ/OBJ009.IGB", "DATA/OBJ/OBJ010.IGB", "DATA/OBJ/OBJ011.IGB",
    "DATA/OBJ/OBJ012.IGB", "DATA/OBJ/OBJ013.IGB", "DATA/OBJ/OBJ002.IGB", "DATA/OBJ/OBJ014.IGB", "DATA/OBJ/OBJ015.IGB",
};

}  // namespace

const ItemCategoryParams& itemCategoryParams(int32_t category) { return kParams[rowOf(category)]; }
float itemDisplayLift(int32_t category) { return kLift[rowOf(category)]; }
const char* itemEntityModelPath(int32_t category) { return kModels[rowOf(category)]; }

}  // namespace zimbrel::game
