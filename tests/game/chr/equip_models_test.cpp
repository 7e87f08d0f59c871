// The player's worn equipment on a player model with the equipment joints:
// coat and body part swaps, the six joint slots, the coat shadow, and the
// refusals while the model has only its main part.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "alchemy/igb_file.h"
#include "alchemy/igb_scene.h"
#include "chr_test_world.h"
#include "game/chr/equip_models.h"

namespace zimbrel::test {
namespace {

using game::Chr;
using game::EquipModels;

// Puts equipment on and off a player Chr and reads the outcome from the ordered file names of its
// parts. SetUp writes a model with five bones and the files to wear, then loads the main part
// alone. A test calls activate() to add the body part, because attaching is refused before that.
// Slot parts and coats join the model's part list, whereas a stashed body and the coat shadow are
// kept outside it. The world member outlives each test body and resets the session when it is
// destroyed, so the player pointer is good only within one test.
class EquipModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChrModelDesc model;
        // The second value is the parent's index. The order matters, because the tests expect
        // joint numbers: Spine1 is 1 and Right_WEAPON00_Attach is 2. There is no
        // OBJ002_Attach_BASE, which the missing-joint test depends on.
        model.bones = {{"Root", -1},
                       {"Spine1", 0},
                       {"Right_WEAPON00_Attach", 1},
                       {"Left_WEAPON00_Attach", 1},
                       {"Center_ImWing_Attach", 1}};
        model.clips = {{"M001", 30}, {"M002", 10}};
        world.files("C00A", actFile({actAction("WT01_H1", {})}), model);
        for (const char* f : {"DATA/CHR/C00/C00A_BODY.IGB", "DATA/OBJ/SD01.IGB", "DATA/OBJ/SD02.IGB",
                              "DATA/OBJ/GN01.IGB", "DATA/OBJ/CT01.IGB", "DATA/OBJ/CT02.IGB", "DATA/OBJ/CT01_KAGE.IGB"})
            write(f);
        player = game::characterList().spawnNamed("C00A", true);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(game::chrLoadModel(*player));
    }
    void write(const std::string& relative) {
        const std::filesystem::path path = world.root() / relative;
        std::filesystem::create_directories(path.parent_path());
        // These files hold the default skeleton, not the five bones above, so a worn part that
        // shows five bones has taken over the player's skeleton.
        const std::vector<uint8_t> bytes = writeChrModel();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The player model with its body part: the model is active.
    void activate() {
        game::chrLoadPlayerParts(*player);
        // Of the player's extra parts only the body file was written, so the count goes from one
        // to two.
        ASSERT_EQ(player->model.parts.size(), 2u);
    }
    std::vector<std::string> partNames() const {
        std::vector<std::string> names;
        // Names are listed in part order, so the comparisons check the order as well as the
        // content.
        for (const game::ChrModelPart& p : player->model.parts) names.push_back(p.file->path.filename().string());
        return names;
    }

    ChrWorld world;
    Chr* player = nullptr;
};

TEST_F(EquipModelsTest, EverythingIsRefusedWhileTheModelHasOnlyItsMainPart) {
    EXPECT_FALSE(game::chrModelActive(*player));
    ::testing::internal::CaptureStderr();
    // Each of the three calls has to log its own refusal and leave no trace: no part, no coat or
    // slot entry, no extra part.
    game::equipAttachCoat(*player, "DATA/OBJ/CT01.IGB");
    game::equipAttachModel(*player, 1, "DATA/OBJ/SD01.IGB");
    game::equipSetCoatShadow(*player, "DATA/OBJ/CT01_KAGE.IGB");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("items: coat DATA/OBJ/CT01.IGB not attached (player model not activated)"), std::string::npos);
    EXPECT_NE(log.find("items: equipment model DATA/OBJ/SD01.IGB not attached (player model not activated)"),
              std::string::npos);
    EXPECT_NE(log.find("items: coat shadow DATA/OBJ/CT01_KAGE.IGB not attached (player model not activated)"),
              std::string::npos);
    EXPECT_EQ(player->model.parts.size(), 1u);
    EXPECT_FALSE(game::equipHasCoat(*player));
    EXPECT_FALSE(game::equipHasModel(*player, 1));
    EXPECT_EQ(player->model.extraPart, nullptr);
}

TEST_F(EquipModelsTest, EachSlotHoldsOnePartAtItsJoint) {
    activate();
    game::equipAttachModel(*player, 1, "DATA/OBJ/SD01.IGB");
    game::equipAttachModel(*player, 1, "DATA/OBJ/SD02.IGB");  // replaces the first
    // Sharing joint 2 does not make the parts rivals: replacement goes by slot, so SD02 and GN01
    // stay side by side.
    game::equipAttachModel(*player, 4, "DATA/OBJ/GN01.IGB");  // the same joint as slot 1
    game::equipAttachModel(*player, 5, "DATA/OBJ/SD01.IGB");
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "C00A_BODY.IGB", "SD02.IGB", "GN01.IGB", "SD01.IGB"}));
    EXPECT_EQ(player->model.parts[2].attachBone, 2);
    EXPECT_EQ(player->model.parts[3].attachBone, 2);
    EXPECT_EQ(player->model.parts[4].attachBone, 1);  // Spine1
    EXPECT_TRUE(game::equipHasModel(*player, 1) && game::equipHasModel(*player, 4));

    // Slots outside 1..6 are no slots; a missing file changes nothing.
    for (int slot : {0, 7, 8}) {
        game::equipAttachModel(*player, slot, "DATA/OBJ/SD01.IGB");
        game::equipDetachModel(*player, slot);
        EXPECT_FALSE(game::equipHasModel(*player, slot));
    }
    EXPECT_EQ(player->model.parts.size(), 5u);
    // A failed load keeps what the slot already holds, so the old part may be dropped only once
    // the new one has loaded.
    game::equipAttachModel(*player, 1, "DATA/OBJ/NONE.IGB");
    EXPECT_EQ(player->model.parts.size(), 5u);
    EXPECT_TRUE(game::equipHasModel(*player, 1));

    // Only slot 1 is emptied, although GN01 hangs on the same joint. The parts behind it move up
    // by one, so a part index kept from before the detach is no longer valid.
    game::equipDetachModel(*player, 1);
    EXPECT_FALSE(game::equipHasModel(*player, 1));
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "C00A_BODY.IGB", "GN01.IGB", "SD01.IGB"}));
}

TEST_F(EquipModelsTest, AMissingJointIsReportedAndNothingLoads) {
    activate();
    ::testing::internal::CaptureStderr();
    // The model is active here, so the refusal comes from the joint lookup for slot 6, and the
    // part count shows that the file was not added.
    game::equipAttachModel(*player, 6, "DATA/OBJ/SD01.IGB");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("items: no joint OBJ002_Attach_BASE for DATA/OBJ/SD01.IGB"),
              std::string::npos);
    EXPECT_EQ(player->model.parts.size(), 2u);
    EXPECT_FALSE(game::equipHasModel(*player, 6));
}

TEST_F(EquipModelsTest, CoatReplacesCoatAndTheBodyPartIsStashed) {
    EXPECT_FALSE(game::equipHasCoat(*player));  // no entry yet
    game::equipDetachCoat(*player);             // nothing to take off
    game::equipDetachModel(*player, 1);
    activate();
    // With false the body part is taken out of the model and kept; with true the kept part is put
    // back at the end of the list.
    game::equipStashBody(*player, false);
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB"}));
    game::equipAttachCoat(*player, "DATA/OBJ/CT01.IGB");  // refused: the model lost its body part
    EXPECT_FALSE(game::equipHasCoat(*player));
    game::equipStashBody(*player, true);
    game::equipStashBody(*player, true);  // nothing stashed: nothing happens
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "C00A_BODY.IGB"}));

    game::equipAttachCoat(*player, "DATA/OBJ/CT01.IGB");
    game::equipAttachCoat(*player, "DATA/OBJ/CT02.IGB");
    EXPECT_TRUE(game::equipHasCoat(*player));
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "C00A_BODY.IGB", "CT02.IGB"}));
    // The coat is skinned to the player's skeleton.
    EXPECT_EQ(player->model.parts[2].scene->skeleton.bones.size(), 5u);
    // The coat stays on when the body goes, which is the state of a player whose coat covers the
    // body.
    game::equipStashBody(*player, false);
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "CT02.IGB"}));
    // The coat and the stashed body are no equipment slots: not asked, not detached as such.
    for (int slot : {7, 8}) {
        EXPECT_FALSE(game::equipHasModel(*player, slot)) << slot;
        // Detaching 7 or 8 must touch neither the coat nor the stash. The checks below find the
        // coat still worn, and the body can still be put back at the end.
        game::equipDetachModel(*player, slot);
        EXPECT_EQ(game::equipSlotJoint(slot), nullptr) << slot;
    }
    EXPECT_EQ(game::equipSlotJoint(0), nullptr);
    EXPECT_TRUE(game::equipHasCoat(*player));
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "CT02.IGB"}));
    game::equipDetachCoat(*player);
    EXPECT_FALSE(game::equipHasCoat(*player));
    // Putting the body back works even though only the main part is left, the state in which an
    // attach is refused.
    game::equipStashBody(*player, true);
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "C00A_BODY.IGB"}));
}

TEST_F(EquipModelsTest, StashingTwiceFreesTheFirstStashedPart) {
    activate();
    game::equipAttachCoat(*player, "DATA/OBJ/CT01.IGB");
    game::equipStashBody(*player, false);
    // A second body part to take: the first stashed one is dropped.
    game::chrLoadPlayerParts(*player);
    // By now the list is main, coat, new body. Stashing again replaces the kept part instead of
    // adding a second, so the one restore below brings back a single body, placed after the coat.
    game::equipStashBody(*player, false);
    game::equipStashBody(*player, true);
    EXPECT_EQ(partNames(), (std::vector<std::string>{"C00A.IGB", "CT01.IGB", "C00A_BODY.IGB"}));
    game::equipClearAll();
    EXPECT_FALSE(game::equipHasCoat(*player));
}

TEST_F(EquipModelsTest, CoatShadowIsTheExtraDrawnPart) {
    activate();
    game::equipSetCoatShadow(*player, "DATA/OBJ/CT01_KAGE.IGB");
    ASSERT_NE(player->model.extraPart, nullptr);
    // The Chr owns the shadow through shadowPart and the model only points at it, so extraPart has
    // to be cleared whenever shadowPart is released.
    EXPECT_EQ(player->model.extraPart, player->shadowPart.get());
    EXPECT_EQ(player->model.parts.size(), 2u);
    // Unlike an equipment slot, which keeps its old part when a file is missing, a failed shadow
    // load removes the previous shadow.
    game::equipSetCoatShadow(*player, "DATA/OBJ/MISSING.IGB");  // failed load: no shadow
    EXPECT_EQ(player->model.extraPart, nullptr);
    game::equipSetCoatShadow(*player, "DATA/OBJ/CT01_KAGE.IGB");
    // Null is the request to take the shadow off; the one loaded just before gives it something to
    // remove.
    game::equipSetCoatShadow(*player, nullptr);
    EXPECT_EQ(player->model.extraPart, nullptr);
    EXPECT_EQ(player->shadowPart, nullptr);
}

// The model's clip of that name plays, the first one too; a name the model lacks changes nothing.
TEST_F(EquipModelsTest, ModelClipsPlayByName) {
    // Starting from clip 1 makes the change to clip 0 visible, and shows that index 0 counts as a
    // found clip and not as a failure.
    player->model.anim.play(1);
    game::chrPlayModelAnim(*player, "M001");
    EXPECT_EQ(player->model.anim.currentClip, 0);
    game::chrPlayModelAnim(*player, "NONE");
    EXPECT_EQ(player->model.anim.currentClip, 0);
}

// The suffix "_BODY.IGB" is nine characters long. A name made of just the suffix matches,
// "BODY.IGB" with eight is too short, lower case does not match, and a folder bearing the suffix
// does not count.
TEST(ChrPartIsBody, ComparesTheFileNamesLastNineCharacters) {
    // clang-format off
    const struct { const char* path; bool body; } cases[] = {
        {"DATA/CHR/C00/C00A_BODY.IGB", true}, {"x/_BODY.IGB", true}, {"x/BODY.IGB", false},
        {"x/C00A_body.IGB", false}, {"DATA/CHR_BODY.IGB/C00A.IGB", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        game::ChrModelPart part;
        part.file = alchemy::makeIgbFile();
        part.file->path = c.path;
        EXPECT_EQ(game::chrPartIsBody(part), c.body) << c.path;
    }
    // A part without a file is simply no body, so callers may ask about one that was never loaded.
    EXPECT_FALSE(game::chrPartIsBody(game::ChrModelPart{}));
}

}  // namespace
}  // namespace zimbrel::test
