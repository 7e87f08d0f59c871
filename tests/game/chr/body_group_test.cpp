// What a tag selects: body groups, model and ACT file names (with the tags
// that share another's model and the tags that may not become a path), joint
// lookup by name, and the table sine.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "alchemy/igb_scene.h"
#include "game/chr/body_group.h"
#include "game/chr/chr_model.h"
#include "game/chr/chr_tag.h"

namespace {

using namespace zimbrel::game;

// Checks pure lookups that need no running world: a four-character text is packed into a 32-bit
// tag by chrTagFromText, and that tag then picks a group number or a path. The joint tests work on
// a ChrModel built by hand, with bones but no loaded file. There is no shared fixture, but the C
// locale and the stderr capture belong to the whole process, so each test has to put back or end
// what it starts.
TEST(BodyGroup, GroupsByTag) {
    // The letter counts as much as the number: C00A is 1 but C00B is 2, and C11A is 2 while C11B
    // falls to 0, the result for a tag in no group.
    const std::pair<const char*, int> cases[] = {
        {"C00A", 1},  {"C03A", 3},  {"C03B", 2},  {"E09D", 12}, {"C28A", 2},  {"E27C", 16}, {"C05A", 0},  {"E03B", 0},
        {"J030", 0},  {"C01A", 1},  {"C00B", 2},  {"C00C", 2},  {"C01C", 2},  {"C02A", 2},  {"C02B", 2},  {"C04A", 2},
        {"C04B", 2},  {"C04C", 2},  {"C04D", 2},  {"C04E", 2},  {"C07A", 2},  {"C09A", 2},  {"C11A", 2},  {"C14A", 2},
        {"C14B", 2},  {"C19A", 2},  {"C25A", 2},  {"C25B", 2},  {"C26A", 2},  {"C26B", 2},  {"C08A", 4},  {"C08B", 4},
        {"C08C", 4},  {"C12A", 5},  {"C18A", 6},  {"C27A", 7},  {"E01A", 8},  {"E01B", 8},  {"E01C", 8},  {"E02A", 9},
        {"E02B", 9},  {"E02C", 9},  {"E05A", 10}, {"E05B", 10}, {"E05C", 10}, {"E07A", 11}, {"E07B", 11}, {"E07C", 11},
        {"E09A", 12}, {"E09B", 12}, {"E09C", 12}, {"E19A", 13}, {"E19B", 13}, {"E19C", 13}, {"E22A", 14}, {"E22B", 14},
        {"E22C", 14}, {"E23A", 15}, {"E23B", 15}, {"E23C", 15}, {"E27A", 16}, {"E27B", 16}, {"C11B", 0},  {"E27D", 0}};
    for (const auto& [text, group] : cases) {
        // The table holds bare pointers, so this rebuilds the five-byte array; each text needs at
        // least four characters.
        const char t[5] = {text[0], text[1], text[2], text[3], 0};
        EXPECT_EQ(bodyGroupForTag(chrTagFromText(t)), group) << text;
    }
}

TEST(BodyGroup, ModelPaths) {
    EXPECT_EQ(chrModelPath(chrTagFromText("E09B")), "DATA/CHR/E09/E09A.IGB");
    EXPECT_EQ(chrModelPath(chrTagFromText("E03B")), "DATA/CHR/E03/E03A.IGB");
    EXPECT_EQ(chrModelPath(chrTagFromText("E18B")), "DATA/CHR/E18/E18A.IGB");
    EXPECT_EQ(chrModelPath(chrTagFromText("C14B")), "DATA/CHR/C14/C14B.IGB");
    EXPECT_EQ(chrModelPath(chrTagFromText("E09C")), "DATA/CHR/E09/E09C.IGB");
    EXPECT_EQ(chrHeadModelPath(chrTagFromText("E09B")), "DATA/CHR/E09/E09A_HEAD.IGB");
    // E03B borrows the A body above but keeps its own head, while E09B borrows both.
    EXPECT_EQ(chrHeadModelPath(chrTagFromText("E03B")), "DATA/CHR/E03/E03B_HEAD.IGB");
    EXPECT_EQ(chrAuxModelPath(chrTagFromText("E19C")), "DATA/CHR/E19/OBJ068C.IGB");
    EXPECT_EQ(chrBubbleModelPath(chrTagFromText("E22A")), "DATA/CHR/E22/OBJ063A.IGB");
    // The ACT name keeps the tag's own letter even though E09B uses the E09A model.
    EXPECT_EQ(chrActPath(chrTagFromText("E09B")), "DATA/ACTION/E09B.ACT");
}

TEST(BodyGroup, TagsOutsideLettersAndDigitsNeverBecomePaths) {
    const uint32_t bad[] = {chrTagFromText("E0/A"), chrTagFromText("..AB"), chrTagFromText("e09b"),
                            chrTagFromText("C0\\A"), 0x00413045u};
    // One capture spans all three calls, so a single message from any of them satisfies the log
    // check.
    for (uint32_t t : bad) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(chrModelPath(t), "");
        EXPECT_EQ(chrActPath(t), "");
        EXPECT_EQ(chrAuxModelPath(t), "");
        EXPECT_NE(testing::internal::GetCapturedStderr().find("chr: bad tag"), std::string::npos);
    }
}

TEST(BodyGroup, JointNamesFoldAsciiCaseOnlyWhateverTheLocale) {
    // A locale whose case mapping differs from ASCII must not change the match.
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = old != nullptr ? old : "C";
    // Where this locale is not installed the call changes nothing, and the expectations still
    // hold.
    std::setlocale(LC_CTYPE, "tr_TR.UTF-8");
    EXPECT_TRUE(chrJointNameEquals("Head_Joint", "head_joint"));
    EXPECT_TRUE(chrJointNameEquals("HIP", "hip"));
    // A prefix is no match, whichever side is the longer.
    EXPECT_FALSE(chrJointNameEquals("Head_B", "Head"));
    EXPECT_FALSE(chrJointNameEquals("Head", "Head_B"));
    EXPECT_FALSE(chrJointNameEquals("\xC4\xB0", "\xC3\xA9"));
    EXPECT_TRUE(chrJointNameEquals("", ""));
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(BodyGroup, FindJointLogsMissesButNotWithoutASkeleton) {
    ChrModel model;
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.findJoint("Head"), -1);  // no parts
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    model.parts.emplace_back();
    model.parts[0].scene = std::make_unique<zimbrel::alchemy::IgbScene>();
    zimbrel::alchemy::SceneSkeleton& s = model.parts[0].scene->skeleton;
    s.valid = true;
    s.name = "body";
    // Order fixes the expected results: Root is 0, Head_Joint 1, Head_B 2.
    for (const char* bone : {"Root", "Head_Joint", "Head_B"}) {
        s.bones.emplace_back();
        s.bones.back().name = bone;
    }
    EXPECT_EQ(model.findJoint("head_joint"), 1);
    EXPECT_EQ(model.findJoint("HEAD_B"), 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.findJoint("Head"), -1);
    // Same miss, but logged with the npc prefix.
    EXPECT_EQ(npcFindJoint(model, "Spine1"), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("chr: joint Head not in skeleton body"), std::string::npos);
    EXPECT_NE(log.find("npc: joint Spine1 not in skeleton body"), std::string::npos);
    EXPECT_EQ(model.addBoneOverride(1), 0);
    // A second override for the same bone gets a new index instead of reusing 0.
    EXPECT_EQ(model.addBoneOverride(1), 1);
}

TEST(BodyGroup, TableSine) {
    const float pi = 3.14159265f;
    EXPECT_EQ(fastSin(2.0f * pi), 0.0f);
    EXPECT_NEAR(fastSin(pi), 0.0f, 1e-6f);
    EXPECT_EQ(fastSin(pi / 2.0f), 1.0f);
    EXPECT_EQ(fastSin(-pi / 2.0f), -1.0f);
    // The true sine is about -0.001; an exact 0 shows that small angles snap to a table entry
    // without interpolation.
    EXPECT_EQ(fastSin(-0.001f), 0.0f);
    EXPECT_EQ(fastCos(0.0f), 1.0f);
}

}  // namespace
