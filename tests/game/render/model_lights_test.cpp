// Room lights, the light list a model binds, shadow flags and the caster pass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "alchemy/igb_file.h"
#include "alchemy/scene_render.h"
#include "fixtures/igb_scene_writer.h"
#include "game/chr/chr.h"
#include "game/events/scene_lights.h"
#include "game/floor/dungeon.h"
#include "game/render/model_lights.h"
#include "game/render/model_shadow.h"
#include "game/shell/game_flags.h"

namespace {

using namespace zimbrel::game;
using zimbrel::alchemy::LightRecord;
using zimbrel::alchemy::SceneRenderer;
using zimbrel::alchemy::Vec3;

// Lights are placed relative to the room and characters in world space. The room's local zero lies
// at world x 1600, z 3200, so a light at local 100, 100 and a character at world 1700, 3300 share
// a place.
constexpr float kOriginX = 1 * 1600.0f;  // room block column 1
constexpr float kOriginZ = 2 * 1600.0f;  // room block row 2

DungeonRoomLight light(int32_t kind, std::array<float, 3> position, float radius, std::array<float, 3> color) {
    DungeonRoomLight l;
    l.kind = kind;
    l.position = position;
    l.radius = radius;
    l.color = color;
    return l;
}

class RoomLights : public ::testing::Test {
protected:
    // chrUpdateRoomLights takes its input from shared state: the current dungeon, the character
    // list and the game flags. Each test therefore starts from one built room, an empty list and a
    // clear flag 73.
    void SetUp() override {
        characterList().clear();
        dungeon_.flags = Dungeon::kFlagBuilt;
        dungeon_.roomCount = 1;
        DungeonRoom& room = dungeon_.rooms[0];
        // Room id 3 has no special light count, unlike the ids tried in
        // LightCountsOnSpecialFloors.
        room.id = 3;
        room.column = 1;
        room.row = 2;
        setCurrentDungeon(&dungeon_);
        GameFlags::instance().clear(73);
    }
    void TearDown() override {
        // dungeon_ and cell_ end with the fixture, so the global pointer and the characters that
        // refer to them must go first.
        setCurrentDungeon(nullptr);
        characterList().clear();
    }

    // Sets lightCount to match the list. A test that wants a different count has to write it after
    // this call, or it is overwritten.
    void setLights(std::vector<DungeonRoomLight> lights) {
        dungeon_.rooms[0].lights = std::move(lights);
        dungeon_.rooms[0].lightCount = static_cast<uint8_t>(dungeon_.rooms[0].lights.size());
    }

    // A character at a room-local position, in room 0, taking room light.
    Chr* spawnAt(float x, float y, float z, uint32_t kind = Chr::Enemy) {
        auto chr = std::make_unique<Chr>();
        chr->kind = kind;
        chr->frame.position = Vec3{kOriginX + x, y, kOriginZ + z};
        // Characters share the fixture's cell by pointer. The room is found through this cell, so
        // moving a character's position alone does not change its room.
        chr->cell = &cell_;
        chr->model.roomLight = true;
        // The list takes ownership and the returned pointer is borrowed, so it must not be used
        // after characterList().clear().
        Chr* c = characterList().adopt(std::move(chr));
        characterList().activate(c);
        return c;
    }

    zimbrel::data::AssetRoot assets_{""};
    uint32_t random_ = 0;
    // Members are built in the order they are declared, so assets_ and random_ have to stand above
    // the dungeon that is constructed from them.
    Dungeon dungeon_{assets_, &random_};
    uint32_t cell_ = 0x1000;  // floor cell of room 0
};

TEST_F(RoomLights, FullInsideThreeQuartersThenFadingToTheRadius) {
    setLights({light(0, {100, 0, 100}, 400, {0.5f, 0.25f, 1})});
    struct Case {
        float dx;
        bool present;
        float v;
    };
    // With radius 400 the light is full up to 300 and then falls in a straight line over the last
    // 100: at 350 the factor is (400 - 350) / 100 = 0.5. Exactly at 400 the light still counts as
    // present, with factor 0.
    const Case cases[] = {{0, true, 1}, {300, true, 1}, {350, true, 0.5f}, {400, true, 0}};
    for (const Case& c : cases) {
        Chr* chr = spawnAt(100 + c.dx, 0, 100);
        chrUpdateRoomLights();
        EXPECT_EQ(chr->model.roomLightPresent, c.present) << c.dx;
        EXPECT_FLOAT_EQ(chr->model.roomLightColor[0], 0.5f * c.v) << c.dx;
        EXPECT_FLOAT_EQ(chr->model.roomLightColor[2], 1.0f * c.v) << c.dx;
        // The fade scales the colour but not the fourth component.
        EXPECT_FLOAT_EQ(chr->model.roomLightColor[3], 1.0f);
        characterList().clear();
    }
    // One unit beyond: no light, the colour and direction stay as they were.
    Chr* chr = spawnAt(100, 0, 100);
    chrUpdateRoomLights();
    // The cell still names room 0, so it is the distance of 401 against a radius of 400 that ends
    // the light.
    chr->frame.position.x += 401;
    chrUpdateRoomLights();
    EXPECT_FALSE(chr->model.roomLightPresent);
    // The 0.5 is left over from the first update. Readers must look at roomLightPresent before
    // using the colour.
    EXPECT_FLOAT_EQ(chr->model.roomLightColor[0], 0.5f);
}

// Lights are ranked by distance minus radius, not by distance to the centre. The third centre is
// 300 away against 200 for the others, yet it wins.
TEST_F(RoomLights, NearestEdgeWinsAndTheFirstOfEqualOnes) {
    setLights({light(1, {-200, 0, 0}, 400, {1, 0, 0}), light(2, {200, 0, 0}, 400, {0, 1, 0}),
               light(3, {0, 0, 300}, 800, {0, 0, 1})});
    Chr* chr = spawnAt(0, 0, 0);
    chrUpdateRoomLights();
    // Distances minus radius: -200, -200, -500: the wide third light is nearest.
    EXPECT_FLOAT_EQ(chr->model.roomLightColor[2], 1);  // well inside: full strength
    // Each light has its own kind, so the direction tells which one was chosen: x = -1 belongs to
    // kind 3.
    EXPECT_EQ(chr->model.roomLightDirection.x, -1);
    // The list still holds three lights, but the count bounds the search. The remaining two tie at
    // 200 - 400 = -200 and the earlier one is kept.
    dungeon_.rooms[0].lightCount = 2;  // only the first two count
    chrUpdateRoomLights();
    EXPECT_FLOAT_EQ(chr->model.roomLightColor[0], 1);
    EXPECT_EQ(chr->model.roomLightDirection.y, 1);
}

// Kinds 0 to 5 each give a fixed axis. Kind 7 gives the zero vector, and kind 9 gets the same
// direction as kind 0.
TEST_F(RoomLights, DirectionByKind) {
    struct Case {
        int32_t kind;
        Vec3 direction;
    };
    const Case cases[] = {{0, {0, -1, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {3, {-1, 0, 0}},
                          {4, {1, 0, 0}},  {5, {0, 0, -1}}, {7, {0, 0, 0}}, {9, {0, -1, 0}}};
    for (const Case& c : cases) {
        setLights({light(c.kind, {0, 0, 0}, 100, {1, 1, 1})});
        // Standing 10 units off the centre makes a direction aimed at the character show up as a
        // non-zero x, which kinds 0, 1, 2, 5, 7 and 9 must not have.
        Chr* chr = spawnAt(10, 0, 0);
        chrUpdateRoomLights();
        EXPECT_EQ(chr->model.roomLightDirection.x, c.direction.x) << c.kind;
        EXPECT_EQ(chr->model.roomLightDirection.y, c.direction.y) << c.kind;
        EXPECT_EQ(chr->model.roomLightDirection.z, c.direction.z) << c.kind;
        characterList().clear();
    }
    // Kind 6 shines from the light toward the character.
    setLights({light(6, {0, 0, 0}, 100, {1, 1, 1})});
    // A 3-4-5 triangle: the distance is 50, so the unit vector is (30 / 50, 0, 40 / 50) = (0.6, 0,
    // 0.8).
    Chr* chr = spawnAt(30, 0, 40);
    chrUpdateRoomLights();
    EXPECT_FLOAT_EQ(chr->model.roomLightDirection.x, 0.6f);
    EXPECT_FLOAT_EQ(chr->model.roomLightDirection.z, 0.8f);
    // At distance zero there is no direction to normalise, and the expected result is the zero
    // vector instead of a division by zero.
    chr->frame.position = Vec3{kOriginX, 0, kOriginZ};  // standing in the light
    chrUpdateRoomLights();
    EXPECT_EQ(chr->model.roomLightDirection.x, 0);
    EXPECT_EQ(chr->model.roomLightDirection.y, 0);
    EXPECT_EQ(chr->model.roomLightDirection.z, 0);
}

// On floor type 6 the number of lights considered depends on the room id and flag 73, not just on
// lightCount. Rooms 0 and 14 use their first light even at count 0, and for room 0 flag 73 takes
// that away. Room 6 is the reverse: its two lights work only with flag 73 set.
TEST_F(RoomLights, LightCountsOnSpecialFloors) {
    struct Case {
        uint8_t floorType;
        uint8_t roomKind;
        uint8_t count;
        bool flag73;
        bool present;
        bool secondOnly = false;  // the first light lies out of reach
    };
    const Case cases[] = {
        {0, 3, 0, false, false},
        {0, 0, 0, false, false},
        {6, 0, 0, false, true},
        {6, 14, 0, false, true},
        {6, 0, 0, true, false},
        {6, 6, 2, false, false},
        {6, 17, 2, false, false},
        {6, 6, 2, true, true},
        {6, 3, 2, false, true},
        {6, 16, 2, false, false},
        {6, 18, 2, false, false},
        {6, 19, 2, false, true},
        // Rooms 0 and 14 count their first light only.
        {6, 0, 2, false, false, true},
        {6, 14, 2, false, false, true},
        {6, 3, 2, false, true, true},
    };
    for (const Case& c : cases) {
        // secondOnly moves the first light to x 5000, far outside its radius of 100, so a
        // character at the origin is lit only if the second light is considered.
        setLights(
            {light(0, {c.secondOnly ? 5000.0f : 0.0f, 0, 0}, 100, {1, 1, 1}), light(0, {0, 0, 0}, 100, {1, 1, 1})});
        // Must follow setLights, which has just set the count to 2.
        dungeon_.rooms[0].lightCount = c.count;
        dungeon_.rooms[0].id = c.roomKind;
        dungeon_.fdt.mapNumber = c.floorType;
        // The flags are shared by the whole process, so each row writes flag 73 both ways and does
        // not inherit it from the row before.
        if (c.flag73) GameFlags::instance().set(73);
        else GameFlags::instance().clear(73);
        Chr* chr = spawnAt(0, 0, 0);
        chrUpdateRoomLights();
        EXPECT_EQ(chr->model.roomLightPresent, c.present)
            << "floor type " << int(c.floorType) << " room " << int(c.roomKind) << " count " << int(c.count);
        characterList().clear();
    }
    GameFlags::instance().clear(73);
}

// Each character stands inside the light and breaks a single condition, so a missing check shows
// up as that one being touched.
TEST_F(RoomLights, SkippedCharactersKeepTheirValues) {
    setLights({light(0, {0, 0, 0}, 100, {1, 1, 1})});
    // The low part of the cell value is the room index. Index 1 is out of range with a roomCount
    // of 1 and must not be used to read a room.
    uint32_t otherRoom = 0x1001;  // room 1 is beyond the room count
    uint32_t piece = 0x2000;
    std::vector<Chr*> skipped;
    skipped.push_back(spawnAt(0, 0, 0, Chr::Item));
    skipped.push_back(spawnAt(0, 0, 0));
    skipped.back()->flags |= Chr::kFlagRemoved;
    skipped.push_back(spawnAt(0, 0, 0));
    skipped.back()->cell = &otherRoom;
    skipped.push_back(spawnAt(0, 0, 0));
    skipped.back()->cell = &piece;
    skipped.push_back(spawnAt(0, 0, 0));
    skipped.back()->cell = nullptr;
    skipped.push_back(spawnAt(0, 0, 0));
    skipped.back()->model.roomLight = false;
    // The mark is set by hand to tell skipping from finding no light: an update that ran and found
    // nothing would clear it. The colour still at 0 shows that no light was written either.
    for (Chr* c : skipped) c->model.roomLightPresent = true;
    chrUpdateRoomLights();
    for (Chr* c : skipped) EXPECT_TRUE(c->model.roomLightPresent);
    for (Chr* c : skipped) EXPECT_EQ(c->model.roomLightColor[0], 0.0f);

    // Floors whose room lights are off touch nobody.
    Chr* chr = spawnAt(0, 0, 0);
    // Without kFlagBuilt the update leaves even a character at the centre of the light alone.
    dungeon_.flags = 0;
    chrUpdateRoomLights();
    EXPECT_FALSE(chr->model.roomLightPresent);
    EXPECT_EQ(chr->model.roomLightColor[0], 0.0f);
}

// ---------------------------------------------------------------------------
// Binding lights

class BindLights : public ::testing::Test {
protected:
    // The scene lights are global, so they are reset before and after each test.
    void SetUp() override { sceneLights() = SceneLights{}; }
    void TearDown() override {
        sceneLights() = SceneLights{};
        // A follow direction left in place would go on replacing the direction of the current set
        // in later tests.
        sceneLightFollow(nullptr);
    }
    SceneRenderer renderer_;
};

// Enabled sets become records in set order, disabled ones leave no gap, and the room light comes
// last. Sets 0, 2 and 4 therefore become records 0, 1 and 2, with the room light at 3.
TEST_F(BindLights, SceneSetsThenTheRoomLight) {
    SceneLights& sets = sceneLights();
    sets.sets[0].enabled = 1;
    sets.sets[0].direction = {0, -1, 0};
    sets.sets[0].diffuse = {0.5f, 0.5f, 0.5f, 1};
    sets.sets[2].enabled = 1;
    sets.sets[2].position = {1, 2, 3};
    sets.sets[4].enabled = 1;
    sets.sets[4].attenuation = {2, 0, 0};
    ChrModel model;
    model.lit = true;
    model.roomLight = true;
    model.roomLightPresent = true;
    model.roomLightColor = {0.25f, 0.5f, 0.75f, 1};
    model.roomLightDirection = Vec3{1, 0, 0};
    model.bindLights(renderer_);
    ASSERT_EQ(renderer_.lights, &modelLightList());
    // This refers into the shared list that the renderer points at, not to a copy, so the values
    // have to be checked before the next bindLights refills it.
    const auto& r = renderer_.lights->records;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].point, 0);
    EXPECT_EQ(r[0].attenuation.x, 0);  // the directional set keeps (0, 0, 0)
    EXPECT_EQ(r[0].direction.y, -1);
    EXPECT_EQ(r[1].point, 1);
    EXPECT_EQ(r[1].position.z, 3);
    EXPECT_EQ(r[1].attenuation.x, 1);  // a point light without attenuation gets (1, 0, 0)
    EXPECT_EQ(r[1].attenuation.y, 0);
    EXPECT_EQ(r[1].attenuation.z, 0);
    // Set 4 brings its own attenuation, so the default for point lights is not applied.
    EXPECT_EQ(r[2].attenuation.x, 2);
    EXPECT_EQ(r[3].point, 0);
    EXPECT_EQ(r[3].diffuse, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(r[3].ambient, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(r[3].thirdColor, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(r[3].direction.x, 1);
    // The room light is directional like set 0, yet it carries attenuation (1, 0, 0) where set 0
    // keeps zeros.
    EXPECT_EQ(r[3].attenuation.x, 1);
    EXPECT_EQ(renderer_.lights->globalAmbient, (std::array<float, 3>{0, 0, 0}));

    renderer_.clearLights();
    EXPECT_EQ(renderer_.lights, nullptr);
    model.roomLightPresent = false;
    model.bindLights(renderer_);
    // Three records after four show that the list is rebuilt on each bind and not appended to.
    EXPECT_EQ(renderer_.lights->records.size(), 3u);
}

// The view direction replaces that of the set named by current alone. It goes into the bound
// record and not into the set, which is why the direction is back at 0 once following ends.
TEST_F(BindLights, FollowedLightTakesTheViewDirection) {
    SceneLights& sets = sceneLights();
    sets.sets[0].enabled = 1;
    sets.sets[0].direction = {0, -1, 0};
    sets.sets[1].enabled = 1;
    sets.current = 1;
    const Vec3 view{0, 0, -1};
    sceneLightFollow(&view);
    ChrModel model;
    model.lit = true;
    model.bindLights(renderer_);
    EXPECT_EQ(renderer_.lights->records[0].direction.y, -1);  // not the current set
    EXPECT_EQ(renderer_.lights->records[1].direction.z, -1);
    sceneLightFollow(nullptr);
    model.bindLights(renderer_);
    EXPECT_EQ(renderer_.lights->records[1].direction.z, 0);
}

TEST_F(BindLights, UnlitModelBindsNoList) {
    ChrModel model;
    zimbrel::alchemy::LightList other;
    // A list left by an earlier model must be dropped, or an unlit model would be drawn with that
    // model's lights.
    renderer_.lights = &other;
    model.bindLights(renderer_);
    EXPECT_EQ(renderer_.lights, nullptr);
}

// ---------------------------------------------------------------------------
// Shadow flags and the caster pass

TEST(ModelShadow, LockedModelsStayWithoutShadow) {
    // A new model casts no shadow until enableShadow is called, so the later checks start from a
    // known state.
    ChrModel model;
    EXPECT_FALSE(model.castsShadow());
    model.enableShadow(false);
    EXPECT_TRUE(model.castsShadow());
    model.startTint(ChrTint::ColourGlow, 10, nullptr, ChrTint::Colour{1, 1, 1, 1});
    EXPECT_FALSE(model.castsShadow());  // tinted models cast no shadow
    // Ending the tint brings back the shadow that starting it took away.
    model.resetTint();
    EXPECT_TRUE(model.castsShadow());
    EXPECT_FALSE(model.tint.active);

    // The argument true locks the shadow off, and the returned flags already show the change.
    // After that neither resetTint nor enableShadow(false) brings the shadow back; it takes
    // enableShadow(true).
    const uint32_t flags = model.disableShadow(true);
    EXPECT_EQ(flags & ChrModel::kFlagCastsShadow, 0u);
    EXPECT_NE(flags & ChrModel::kFlagShadowLocked, 0u);
    model.resetTint();
    model.enableShadow(false);
    EXPECT_FALSE(model.castsShadow());
    model.enableShadow(true);
    EXPECT_TRUE(model.castsShadow());
}

TEST(ModelShadow, FinishedTintResetsItselfAndRestoresTheShadow) {
    zimbrel::alchemy::animClockAdvance(33'333'333);
    ChrModel model;
    model.enableShadow(false);
    // With length 1 a single updateTint finishes the tint. kResetWhenDone then makes that call do
    // the reset itself, so no resetTint is needed for the shadow to return.
    model.startTint(ChrTint::ColourGlow | ChrTint::kResetWhenDone, 1, nullptr, ChrTint::Colour{1, 1, 1, 1});
    EXPECT_TRUE(model.tint.active);
    model.updateTint();
    EXPECT_FALSE(model.tint.active);
    EXPECT_TRUE(model.castsShadow());
}

TEST(ModelShadow, CasterPassNotesTheBoundModel) {
    characterList().clear();
    auto player = std::make_unique<Chr>();
    player->kind = Chr::Player;
    // The shadow skin is used for animated characters. The object below is not animated and is a
    // world object, so it casts with its own scene.
    player->model.flags |= ChrModel::kFlagAnimated;
    Chr* p = characterList().adopt(std::move(player));
    characterList().activate(p);
    characterList().player = p;
    auto object = std::make_unique<Chr>();
    object->kind = Chr::WorldObject;
    Chr* o = characterList().adopt(std::move(object));
    characterList().activate(o);

    SceneRenderer renderer;
    // The mark is global and the argument true clears it on reading, so an earlier test cannot
    // affect the checks below.
    shadowTakeNonCharacterDrawn(true);  // whatever earlier passes left
    p->model.bindLights(renderer);  // outside the pass: nothing noted
    EXPECT_EQ(shadowCasterState().casterModel, nullptr);
    shadowCasterPassBegin();
    // Taken after the pass has begun, to show further down that ending a pass does not move the
    // counter.
    const uint64_t pass = shadowCasterState().passCounter;
    p->model.bindLights(renderer);
    EXPECT_EQ(shadowCasterState().casterModel, &p->model);
    EXPECT_TRUE(shadowCasterState().isPlayer);
    EXPECT_TRUE(shadowCasterState().usesShadowSkin);
    EXPECT_FALSE(shadowTakeNonCharacterDrawn(false));
    // Binding the next model replaces what was noted for the player. A world object also sets the
    // mark for things drawn that are not characters.
    o->model.bindLights(renderer);
    EXPECT_FALSE(shadowCasterState().isPlayer);
    EXPECT_FALSE(shadowCasterState().usesShadowSkin);
    EXPECT_TRUE(shadowTakeNonCharacterDrawn(true));
    EXPECT_FALSE(shadowTakeNonCharacterDrawn(false));
    shadowCasterPassEnd();
    EXPECT_FALSE(shadowCasterState().active);
    // Ending the pass drops the model pointer, so none is left to a character the list destroys
    // afterwards.
    EXPECT_EQ(shadowCasterState().casterModel, nullptr);
    EXPECT_EQ(shadowCasterState().passCounter, pass);
    characterList().clear();
}

TEST(ModelShadow, FileWithoutShadowSkinIsSearchedOnceAndPrunedWhenIdle) {
    using namespace zimbrel::test;
    IgbBuilder b;
    // The only skin is named "body", so the search for a shadow skin finds nothing.
    igbAnimationDatabase(b, {}, {igbSkin(b, "body", igbNode(b, "igGroup", "empty"))});
    auto file = zimbrel::alchemy::makeIgbFile();
    ASSERT_TRUE(file->parse(b.bytes()));
    // An entry an earlier test left would be pruned in the passes below too.
    shadowSkinCacheClear();
    const size_t before = shadowSkinCache().size();
    shadowCasterPassBegin();
    EXPECT_EQ(shadowSkinScene(*file, nullptr), nullptr);
    // The empty result is remembered too, so a file without a shadow skin is not searched again on
    // every draw.
    EXPECT_EQ(shadowSkinScene(*file, nullptr), nullptr);
    EXPECT_EQ(shadowSkinCache().size(), before + 1);  // one remembered empty entry
    shadowCasterPassEnd();
    EXPECT_EQ(shadowSkinCache().size(), before + 1);
    // If the entry was last used in pass N, this loop ends at pass N + 300, the last at which it
    // is kept. The single pass after it makes N + 301 and removes it.
    for (int i = 0; i < 300; ++i) {
        shadowCasterPassBegin();
        shadowCasterPassEnd();
    }
    EXPECT_EQ(shadowSkinCache().size(), before + 1);  // 300 passes unused: kept
    shadowCasterPassBegin();
    shadowCasterPassEnd();
    EXPECT_EQ(shadowSkinCache().size(), before);  // 301: pruned
}

TEST(ModelShadow, ChangedFileIsLookedAtAgain) {
    using namespace zimbrel::test;
    // Builds a file that differs only in the name of its one skin, which decides whether a shadow
    // skin is found.
    auto fileWithSkin = [](const char* name) {
        IgbBuilder b;
        igbAnimationDatabase(b, {}, {igbSkin(b, name, igbNode(b, "igGroup", "empty"))});
        auto file = zimbrel::alchemy::makeIgbFile();
        EXPECT_TRUE(file->parse(b.bytes()));
        return file;
    };
    auto file = fileWithSkin("body");
    shadowCasterPassBegin();
    shadowSkinScene(*file, nullptr);
    // Other tests may have left entries, so sizes are compared with this count and not with fixed
    // numbers.
    const size_t entries = shadowSkinCache().size();
    // The cache finds entries by file address, and a new file can be loaded where a freed one was.
    // The extra slot changes the number of objects, which gives the change away.
    file->slots.emplace_back();  // another file at the same address
    shadowSkinScene(*file, nullptr);
    EXPECT_EQ(shadowSkinCache().size(), entries + 1);
    // The outdated entry keeps its place with a null file until the pass ends. Indexes therefore
    // hold during the pass, and the size falls back by one only after shadowCasterPassEnd.
    EXPECT_EQ(shadowSkinCache()[entries - 1].file, nullptr);  // the old entry is dead
    shadowCasterPassEnd();
    EXPECT_EQ(shadowSkinCache().size(), entries);

    // As many objects as before, but the shadow skin no longer where it was.
    auto shadowed = fileWithSkin("sh");
    shadowCasterPassBegin();
    shadowSkinScene(*shadowed, nullptr);
    const int32_t skinIndex = shadowSkinCache().back().skinIndex;
    // The swap below needs the skin to sit somewhere other than slot 0, or it would change
    // nothing.
    ASSERT_GT(skinIndex, 0);
    // The object count stays the same here, so the change can only be noticed by checking that the
    // remembered slot still holds the skin.
    std::swap(shadowed->slots[static_cast<size_t>(skinIndex)], shadowed->slots[0]);
    shadowSkinScene(*shadowed, nullptr);
    // The first file's entry is at entries - 1, the dead one for this file at entries, and its
    // replacement at entries + 1.
    EXPECT_EQ(shadowSkinCache().size(), entries + 2);
    EXPECT_EQ(shadowSkinCache()[entries].file, nullptr);
    shadowCasterPassEnd();
}

}  // namespace
