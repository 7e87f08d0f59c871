/*
 * Builds ACT files in memory from small descriptions, feeds them to readAct and checks the tree of
 * actions, commands, operands and children that comes back, or the message when the bytes are
 * refused. The cmnd helper describes one command and test::writeAct turns a whole description into
 * bytes. Files that must parse mostly go through readOk, while the bad ones call readAct directly
 * for its error. The expected offsets rest on one layout: a chunk starts with 8 bytes of tag and
 * size, and the size counts only what follows them.
 */
#include "data/act.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "fixtures/act_writer.h"

namespace zimbrel::data {
namespace {

using test::ActActionDesc;
using test::ActCmndDesc;
using test::ActFileDesc;
using test::ActOperandBytes;

// Operands and children are kept apart in the description. In the written command the operand
// bytes come before the child chunks, so for a nested command they are its leading words, like
// i(10) in a Frame. argc is not set here; the writer fills it in unless a case overrides it.
ActCmndDesc cmnd(const std::string& name, std::vector<std::uint8_t> operands = {}, std::vector<ActCmndDesc> children = {}) {
    ActCmndDesc c;
    c.name = name;
    c.operands = std::move(operands);
    c.children = std::move(children);
    return c;
}

// Returns a value, so it cannot use ASSERT_TRUE, which needs a void function. A refused file is
// recorded as a failure with the reader's message, and the caller goes on with an empty ActFile.
ActFile readOk(const std::vector<std::uint8_t>& bytes) {
    std::string error;
    auto file = readAct(bytes, &error);
    EXPECT_TRUE(file.has_value()) << error;
    return file ? std::move(*file) : ActFile{};
}

// The operand codes run from left to right: i is an integer word, f a float word, s4 and s8 are
// text fields of 4 and 8 bytes, and S is a zero-terminated string that fills whole words. Nested
// rows have no codes; their lead is the number of words before the child chunks.
TEST(Act, CommandTableRows) {
    auto table = actCommandTable();
    // Has to be fatal: the loop further down indexes the table by the length of the expected list,
    // so a shorter table would be read past its end.
    ASSERT_EQ(table.size(), 66u);
    EXPECT_STREQ(table[0].name, "End");
    EXPECT_STREQ(table[12].name, "Hit_c");
    EXPECT_STREQ(table[12].operands, "i f i i i i f S f f f");
    EXPECT_TRUE(table[60].nested);
    EXPECT_EQ(table[60].lead, 2);
    EXPECT_STREQ(table[65].name, "NrmView");

    // Every row decides how a command's operands and children are read.
    const ActCommandRow expected[] = {{"End", false, 0, "i"},
                                      {"Action", false, 0, "s8"},
                                      {"Initial", true, 0, ""},
                                      {"Frame", true, 1, ""},
                                      {"Frame_T", true, 1, ""},
                                      {"AnmSet", false, 0, "s4"},
                                      {"AnmChg", false, 0, "s4"},
                                      {"AnmChgEx", false, 0, "s4 f i f"},
                                      {"AnmSpeed", false, 0, "f"},
                                      {"AnmFrame", false, 0, "i"},
                                      {"Hit_a", false, 0, "i f i i i i f S"},
                                      {"Hit_b", false, 0, "i f i i i i f S S"},
                                      {"Hit_c", false, 0, "i f i i i i f S f f f"},
                                      {"HitEnd", false, 0, "i"},
                                      {"Move", false, 0, "f f"},
                                      {"MoveAcc", false, 0, "f"},
                                      {"MoveJump", false, 0, "f f f"},
                                      {"Pad", false, 0, "i"},
                                      {"PadEnd", true, 1, ""},
                                      {"BGM", false, 0, "i"},
                                      {"Voice", false, 0, "i"},
                                      {"SE", false, 0, "i"},
                                      {"SEvol", false, 0, "i f"},
                                      {"SEatr", false, 0, "i i i i"},
                                      {"SEadx", false, 0, "i i"},
                                      {"SEadxEnd", false, 0, "i"},
                                      {"Exi_a", false, 0, "i i i f f f f f"},
                                      {"Exi_b", false, 0, "i i i f f f f f S"},
                                      {"ExiZofs", false, 0, "i f"},
                                      {"ExiLpOut", false, 0, "i"},
                                      {"ExiEnd", false, 0, "i"},
                                      {"Object", false, 0, "s4 f f f S"},
                                      {"ObjThrow", false, 0, "s4 f f f f f S"},
                                      {"ThrowItm", false, 0, "s4 f f f f f f S"},
                                      {"DropItem", false, 0, "s4 f f f S"},
                                      {"ClearItm", false, 0, "i"},
                                      {"Track", false, 0, "i S"},
                                      {"TrackEx", false, 0, "i i i i S"},
                                      {"TrackEnd", false, 0, "i i"},
                                      {"Fade", false, 0, "i i i f f f f f f f f"},
                                      {"FadeEnd", false, 0, "i"},
                                      {"Enemy", false, 0, "s4 s8 f f f f S"},
                                      {"CollsRes", true, 1, ""},
                                      {"ChrColls", false, 0, "f f"},
                                      {"NTurnPos", false, 0, "f f f"},
                                      {"NTurnAct", false, 0, "s4 S"},
                                      {"NTurnEnd", false, 0, "i"},
                                      {"RotYPos", false, 0, "f f f f"},
                                      {"RotYAct", false, 0, "s4 f f"},
                                      {"RotYEnd", false, 0, "i"},
                                      {"Event", false, 0, "i"},
                                      {"Destroy", false, 0, "i"},
                                      {"ShowBox", false, 0, "i"},
                                      {"HideBox", false, 0, "i"},
                                      {"SetPos", false, 0, "f f f f"},
                                      {"SetScale", false, 0, "f f f"},
                                      {"AnmScale", false, 0, "i"},
                                      {"Invincib", false, 0, "i"},
                                      {"Warp", false, 0, "i"},
                                      {"SetFlag", false, 0, "i i"},
                                      {"ChkFlag", true, 2, ""},
                                      {"GetItem", false, 0, "i"},
                                      {"ShowItem", false, 0, "f f f S"},
                                      {"HideItem", false, 0, "i"},
                                      {"FpsView", true, 0, ""},
                                      {"NrmView", true, 0, ""}};
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        // Adds the row number to a failure, which the compared values alone would not reveal.
        SCOPED_TRACE(n);
        EXPECT_STREQ(table[n].name, expected[n].name);
        EXPECT_EQ(table[n].nested, expected[n].nested);
        // lead matters only where child chunks follow, so its value is not compared for flat rows.
        if (expected[n].nested) {
            EXPECT_EQ(table[n].lead, expected[n].lead);
        }
        EXPECT_STREQ(table[n].operands, expected[n].operands);
    }
}

// The first action mixes flat commands with a Frame that holds two children, and the second has no
// commands. That exercises both the step down into children and the step over a whole action to
// the next one.
TEST(Act, ActionsCommandsAndOperands) {
    ActFileDesc desc;
    desc.actions[0].name = "ATK_01";
    desc.actions[0].commands = {
        cmnd("AnmSet", ActOperandBytes().s4("W01")),
        cmnd("Frame", ActOperandBytes().i(10),
             {cmnd("Hit_a", ActOperandBytes().i(1).f(2.5f).i(3).i(4).i(5).i(6).f(-1.0f).S("Bip01 R Hand")),
              cmnd("Enemy", ActOperandBytes().s4("E09B").s8("WALK").f(1).f(2).f(3).f(4).S("abc"))}),
        cmnd("End", ActOperandBytes().i(0)),
    };
    ActActionDesc second;
    second.name = "12345678";  // a name of all 8 bytes
    desc.actions.push_back(second);
    const auto bytes = test::writeAct(desc);
    ActFile file = readOk(bytes);
    // The result keeps the complete input, padding included, and not just the parts that were
    // parsed.
    EXPECT_EQ(file.bytes, bytes);
    ASSERT_EQ(file.actions.size(), 2u);
    const ActAction& a = file.actions[0];
    EXPECT_EQ(a.name, "ATK_01");
    EXPECT_EQ(a.offset, 0u);
    ASSERT_EQ(a.commands.size(), 3u);
    // command is the row in actCommandTable counted from zero, and AnmSet is row 5.
    EXPECT_EQ(a.commands[0].command, 5);
    // The first command follows the action's tag and size (8 bytes) and its name field (8 bytes),
    // hence 16.
    EXPECT_EQ(a.commands[0].offset, 16u);
    // The size leaves out the command's own tag and size: 8 bytes of name, 4 of argc and 4 for the
    // single operand make 16.
    EXPECT_EQ(a.commands[0].size, 16u);
    ASSERT_EQ(a.commands[0].operands.size(), 1u);
    EXPECT_EQ(a.commands[0].operands[0].kind, kActOperandString4);
    EXPECT_EQ(a.commands[0].operands[0].text, "W01");
    // A 4-byte text also keeps its bytes as a number. "W01" and its zero are 57 30 31 00, which
    // read low byte first give 0x00313057.
    EXPECT_EQ(a.commands[0].operands[0].intValue, 0x00313057);

    const ActCmnd& frame = a.commands[1];
    EXPECT_EQ(frame.name, "Frame");
    // For a nested command argc counts lead words and children together: 1 + 2 = 3.
    EXPECT_EQ(frame.argc, 3);
    ASSERT_EQ(frame.operands.size(), 1u);
    EXPECT_EQ(frame.operands[0].intValue, 10);
    ASSERT_EQ(frame.children.size(), 2u);
    const ActCmnd& hit = frame.children[0];
    EXPECT_EQ(hit.command, 10);
    ASSERT_EQ(hit.operands.size(), 8u);
    EXPECT_EQ(hit.operands[1].kind, kActOperandFloat);
    EXPECT_EQ(hit.operands[1].floatValue, 2.5f);
    // A float operand keeps its raw bits beside its value; 2.5 is stored as 0x40200000.
    EXPECT_EQ(hit.operands[1].intValue, 0x40200000);
    EXPECT_EQ(hit.operands[5].intValue, 6);
    EXPECT_EQ(hit.operands[7].kind, kActOperandString);
    EXPECT_EQ(hit.operands[7].text, "Bip01 R Hand");
    const ActCmnd& enemy = frame.children[1];
    // Enemy is "s4 s8 f f f f S", one operand for each code, so the closing string has index 6.
    ASSERT_EQ(enemy.operands.size(), 7u);
    EXPECT_EQ(enemy.operands[1].kind, kActOperandString8);
    EXPECT_EQ(enemy.operands[1].text, "WALK");
    EXPECT_EQ(enemy.operands[6].text, "abc");
    EXPECT_EQ(a.commands[2].command, 0);

    // No zero byte ends this name, so the reader has to stop at the width of the field.
    EXPECT_EQ(file.actions[1].name, "12345678");
    // a.size does not count the action's own tag and size, which is why 8 is added to reach the
    // next action.
    EXPECT_EQ(file.actions[1].offset, 8u + a.size);
    EXPECT_TRUE(file.actions[1].commands.empty());
}

// Hit_c has eleven operand codes, yet a command that ends right after argc is accepted with no
// operands at all. An operand area that is present but too short is refused instead, as the case
// s8_operand_past_chunk shows.
TEST(Act, EmptyActionAndCommandWithoutOperandArea) {
    ActFileDesc desc;
    desc.actions[0].commands = {cmnd("Hit_c")};
    ActFile file = readOk(test::writeAct(desc));
    ASSERT_EQ(file.actions[0].commands.size(), 1u);
    // 12 is the smallest size a command can have: 8 bytes of name and 4 of argc.
    EXPECT_EQ(file.actions[0].commands[0].size, 12u);
    EXPECT_TRUE(file.actions[0].commands[0].operands.empty());

    ActFile empty = readOk(test::writeAct(ActFileDesc{}));
    // Only the 8-byte name is left, which is also the lower bound for an action's size.
    EXPECT_EQ(empty.actions[0].size, 8u);
    EXPECT_TRUE(empty.actions[0].commands.empty());
}

// Move takes two floats, so the third word has no code left in its row. It is neither refused nor
// dropped, but kept as an operand of kind kActOperandExtra with its integer value.
TEST(Act, ExtraWordsAndLeftoverBytes) {
    ActFileDesc desc;
    desc.actions[0].commands = {cmnd("Move", ActOperandBytes().f(1).f(2).i(77))};
    ActFile file = readOk(test::writeAct(desc));
    const auto& ops = file.actions[0].commands[0].operands;
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, kActOperandFloat);
    EXPECT_EQ(ops[1].floatValue, 2.0f);
    EXPECT_EQ(ops[2].kind, kActOperandExtra);
    EXPECT_EQ(ops[2].intValue, 77);
}

TEST(Act, StringOperandAdvancesToTheNextWord) {
    // "Track": i S, then an extra word shows where the string ended.
    for (const auto& [text, expectExtra] : std::vector<std::pair<std::string, int>>{{"abc", 9}, {"abcd", 9}}) {
        // The closing zero belongs to the string before it is rounded up to whole words: "abc"
        // fills 4 bytes, while "abcd" needs 5 and so takes 8. A reader that skipped too little or
        // too much would not find the 9 in the word behind it.
        ActFileDesc desc;
        desc.actions[0].commands = {cmnd("Track", ActOperandBytes().i(1).S(text).i(9))};
        ActFile file = readOk(test::writeAct(desc));
        const auto& ops = file.actions[0].commands[0].operands;
        ASSERT_EQ(ops.size(), 3u) << text;
        EXPECT_EQ(std::string_view(ops[1].text), text);
        EXPECT_EQ(ops[2].intValue, expectExtra);
        // 12 bytes of name and argc, 4 for the integer, 4 or 8 for the string and 4 for the extra
        // word: 24 for "abc" and 28 for "abcd".
        EXPECT_EQ(file.actions[0].commands[0].size, 12u + 4 + (text.size() == 3 ? 4 : 8) + 4);
    }
}

TEST(Act, CommandListEndsAtZeroWordAndActnTag) {
    ActFileDesc desc;
    desc.actions[0].commands = {cmnd("End", ActOperandBytes().i(1))};
    desc.actions[0].trailing = ActOperandBytes().i(0).s4("junk");  // zero word ends the list early
    // Going on past the zero word would take "junk" for a chunk tag and refuse the file.
    ActFile file = readOk(test::writeAct(desc));
    EXPECT_EQ(file.actions[0].commands.size(), 1u);
    // Bytes after the terminating zero word are not examined.
    desc.afterTerminator = ActOperandBytes().s4("ACTN").i(-1);
    // The added ACTN tag has a size of -1, so taking it for another action would give an error or
    // a second entry.
    EXPECT_EQ(readOk(test::writeAct(desc)).actions.size(), 1u);
}

// ChkFlag has two lead words in front of its child while Initial and FpsView have none, so the
// start of the child list differs between levels. FpsView also shows that a nested command may
// have no children.
TEST(Act, NestedChildrenAndDepth) {
    ActCmndDesc inner = cmnd("ChkFlag", ActOperandBytes().i(5).i(1), {cmnd("SetFlag", ActOperandBytes().i(5).i(0))});
    ActFileDesc desc;
    desc.actions[0].commands = {cmnd("Initial", {}, {inner, cmnd("FpsView")})};
    ActFile file = readOk(test::writeAct(desc));
    const ActCmnd& initial = file.actions[0].commands[0];
    ASSERT_EQ(initial.children.size(), 2u);
    EXPECT_TRUE(initial.operands.empty());
    EXPECT_EQ(initial.children[0].operands.size(), 2u);
    ASSERT_EQ(initial.children[0].children.size(), 1u);
    // Row 59 is SetFlag, which has been reached here through two levels of nesting.
    EXPECT_EQ(initial.children[0].children[0].command, 59);
    EXPECT_TRUE(initial.children[1].children.empty());
}

// A file whose texts are too long for a string's own buffer, so they live in
// the file's arena, with a nested command.
std::vector<std::uint8_t> arenaFile(const std::string& action, const std::string& joint) {
    ActFileDesc desc;
    desc.actions[0].name = action;
    desc.actions[0].commands = {
        cmnd("Frame", ActOperandBytes().i(4),
             {cmnd("Track", ActOperandBytes().i(1).S(joint)), cmnd("End", ActOperandBytes().i(0))})};
    return test::writeAct(desc);
}

// Returns void so that the ASSERT macros can leave it before a command, child or operand that does
// not exist is indexed.
void expectArenaFile(const ActFile& file, const std::string& action, const std::string& joint) {
    ASSERT_EQ(file.actions.size(), 1u);
    EXPECT_EQ(file.actions[0].name, action);
    ASSERT_EQ(file.actions[0].commands.size(), 1u);
    const ActCmnd& frame = file.actions[0].commands[0];
    ASSERT_EQ(frame.children.size(), 2u);
    ASSERT_EQ(frame.children[0].operands.size(), 2u);
    EXPECT_EQ(std::string_view(frame.children[0].operands[1].text), joint);
    // Writing the same texts again yields the expected bytes, so a caller need not keep the input
    // it parsed.
    EXPECT_EQ(file.bytes, arenaFile(action, joint));
}

// Copies and assignments leave a whole tree whose source is gone, and release
// the tree they replace before its arena (the sanitizer build sees both).
TEST(Act, CopiedAndAssignedFilesOutliveTheirSource) {
    const std::string joint = "Bip01 R Forearm Twist Nub";
    const auto parsed = [&] { return readOk(arenaFile("ATK_01", joint)); };
    // Its texts differ from those of parsed(), so an assignment that left old content in place
    // would show up in the comparison.
    const auto other = [] { return readOk(arenaFile("WAIT", "Bip01 Spine1 Pelvis Root")); };
    // Each entry returns its file by value, and by the time the loop checks it the source is
    // destroyed. A text or child that still pointed into the source's arena would then be read
    // after its release.
    const std::pair<const char*, std::function<ActFile()>> cases[] = {
        {"copy",
         [&] {
             const ActFile source = parsed();
             return ActFile(source);
         }},
        {"copy_assigned_over_a_parse",
         [&] {
             ActFile file = other();
             {
                 // The inner scope ends the life of source before file is returned.
                 const ActFile source = parsed();
                 file = source;
             }
             return file;
         }},
        {"move_assigned_over_a_parse",
         [&] {
             ActFile file = other();
             // The right side is a temporary, so this is a move assignment, and the temporary is
             // gone at the end of the statement.
             file = parsed();
             return file;
         }},
        {"reread_into_an_optional",
         [&] {
             std::optional<ActFile> file = readAct(arenaFile("WAIT", "Bip01 Spine1 Pelvis Root"));
             // The optional already holds a file, so the new value is assigned to that ActFile
             // instead of being constructed in an empty optional.
             file = readAct(arenaFile("ATK_01", joint));
             return std::move(*file);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        expectArenaFile(make(), "ATK_01", joint);
    }
}

// Wraps a single End in depth layers of Initial, from the inside out: a depth of 2 gives Initial,
// Initial, End. Initial has no lead words, so a layer holds just its one child.
ActFileDesc nestedDesc(int depth) {
    ActCmndDesc c = cmnd("End", ActOperandBytes().i(0));
    for (int i = 0; i < depth; ++i) c = cmnd("Initial", {}, {c});
    ActFileDesc desc;
    desc.actions[0].commands = {c};
    return desc;
}

TEST(Act, NestingLimit) {
    // The bound is inclusive: exactly kActMaxNesting layers are read, and one more is refused.
    EXPECT_TRUE(readAct(test::writeAct(nestedDesc(kActMaxNesting))).has_value());
    std::string error;
    EXPECT_FALSE(readAct(test::writeAct(nestedDesc(kActMaxNesting + 1)), &error).has_value());
    // Only the start of the message is compared, because the offset behind it depends on the value
    // of kActMaxNesting.
    EXPECT_EQ(error.rfind("commands nested too deeply at 0x", 0), 0u) << error;
}

// One broken file and the exact message it must give.
struct ActBadCase {
    const char* name;
    // A function instead of finished bytes, so that a file is built when its test runs and not
    // while the table is initialized at program start.
    std::function<std::vector<std::uint8_t>()> make;
    const char* message;
    // GoogleTest finds this overload when it prints a parameter; without it the struct would
    // appear as a dump of its bytes.
    friend void PrintTo(const ActBadCase& c, std::ostream* os) { *os << c.name; }
};

// Starts from a file that parses, one action with one End command, so a case needs to spoil just
// one thing. The command lies at 0x10, its operand area at 0x24 and the next chunk at 0x28; these
// offsets recur in the messages below.
std::vector<std::uint8_t> withAction(std::function<void(ActFileDesc&)> change) {
    ActFileDesc desc;
    desc.actions[0].commands = {cmnd("End", ActOperandBytes().i(0))};
    change(desc);
    return test::writeAct(desc);
}

// Replaces the End command, so the given command is the only one and lies at 0x10.
std::vector<std::uint8_t> withCmnd(ActCmndDesc c) {
    return withAction([&](ActFileDesc& s) { s.actions[0].commands = {c}; });
}

// An empty file passes the size rule, zero being a multiple of 2048, and fails at the terminator.
// An ACTN size of 0xFFFFFFF8 plus its 8 header bytes is 2^32, which wraps to zero in 32 bits and
// must still be refused. "End" with an X after its zero is unknown because all 8 name bytes are
// compared, though the message prints only the part before the zero. ChkFlag with one word reads 4
// bytes at 0x24 and fails at 0x28. A CMND tag among the operands is refused inside a string and
// off a word boundary too.
const ActBadCase kActBadCases[] = {
    {"size_not_multiple", [] { auto b = withAction([](ActFileDesc&) {}); b.pop_back(); return b; },
     "ACT size not a multiple of 2048"},
    {"empty_file", [] { return std::vector<std::uint8_t>{}; }, "bad ACTN list terminator"},
    {"first_word_zero", [] { return withAction([](ActFileDesc& s) { s.actions.clear(); }); }, "bad ACTN list terminator"},
    {"first_word_other_tag", [] { return withAction([](ActFileDesc& s) { s.actions[0].tag = 0x41424344; }); },
     "bad ACTN list terminator"},
    {"terminator_not_zero", [] { return withAction([](ActFileDesc& s) { s.terminator = 7; }); },
     "bad ACTN list terminator"},
    {"actn_size_below_8", [] { return withAction([](ActFileDesc& s) { s.actions[0].size = 4; }); },
     "bad ACTN size at 0x0"},
    {"actn_size_unaligned", [] { return withAction([](ActFileDesc& s) { s.actions[0].size = 30; }); },
     "bad ACTN size at 0x0"},
    {"actn_size_past_end", [] { return withAction([](ActFileDesc& s) { s.actions[0].size = 2044; }); },
     "bad ACTN size at 0x0"},
    {"actn_size_huge", [] { return withAction([](ActFileDesc& s) { s.actions[0].size = 0xFFFFFFF8u; }); },
     "bad ACTN size at 0x0"},
    {"second_action_bad_size",
     [] { return withAction([](ActFileDesc& s) { s.actions.push_back(ActActionDesc{}); s.actions[1].size = 2; }); },
     "bad ACTN size at 0x28"},
    {"bad_chunk_tag", [] { auto c = cmnd("End", ActOperandBytes().i(0)); c.tag = 0x58585858; return withCmnd(c); },
     "bad chunk tag at 0x10"},
    {"cmnd_size_below_12", [] { auto c = cmnd("End"); c.size = 8; return withCmnd(c); }, "bad CMND size 8 at 0x10"},
    {"cmnd_size_unaligned", [] { auto c = cmnd("End", ActOperandBytes().i(0)); c.size = 14; return withCmnd(c); },
     "bad CMND size 14 at 0x10"},
    {"cmnd_size_past_list_end", [] { auto c = cmnd("End", ActOperandBytes().i(0)); c.size = 20; return withCmnd(c); },
     "bad CMND size 20 at 0x10"},
    {"unknown_command", [] { return withCmnd(cmnd("Jump", ActOperandBytes().i(0))); }, "unknown command 'Jump' at 0x10"},
    {"name_bytes_after_zero",
     [] { auto c = cmnd("End", ActOperandBytes().i(0)); c.nameBytes = std::string("End\0X\0\0\0", 8); return withCmnd(c); },
     "unknown command 'End' at 0x10"},
    {"nested_argc_mismatch",
     [] { auto c = cmnd("Frame", ActOperandBytes().i(3), {cmnd("End"), cmnd("End")}); c.argc = 2; return withCmnd(c); },
     "Frame argc=2 lead=1 nested=2 at 0x10"},
    {"nested_lead_past_chunk", [] { return withCmnd(cmnd("ChkFlag", ActOperandBytes().i(1))); },
     "read of 4 bytes past end at 0x28"},
    {"cmnd_tag_in_operands", [] { return withCmnd(cmnd("Object", ActOperandBytes().s4("O00A").f(0).f(0).f(0).S("xCMNDx"))); },
     "unexpected nested CMND in Object at 0x10"},
    {"cmnd_tag_unaligned_in_operands", [] { return withCmnd(cmnd("Move", ActOperandBytes().raw(std::string("\0\0CMND\0\0", 8)))); },
     "unexpected nested CMND in Move at 0x10"},
    {"string_operand_unterminated", [] { return withCmnd(cmnd("Track", ActOperandBytes().i(1).s4("abcd"))); },
     "unterminated string at 0x28"},
    {"s8_operand_past_chunk", [] { return withCmnd(cmnd("Action", ActOperandBytes().i(1))); },
     "read of 8 bytes past end at 0x24"},
    {"bad_child_chunk",
     [] { auto child = cmnd("End"); child.tag = 1; return withCmnd(cmnd("Initial", {}, {child})); },
     "bad chunk tag at 0x24"},
};

class ActBadInput : public testing::TestWithParam<ActBadCase> {};

// Comparing the whole message keeps a file that is refused for some other reason from passing.
TEST_P(ActBadInput, FailsWithMessage) {
    std::string error;
    EXPECT_FALSE(readAct(GetParam().make(), &error).has_value());
    EXPECT_EQ(error, GetParam().message);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ActBadInput, testing::ValuesIn(kActBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Cuts the file at every length and fills it up with zeros. Some cuts still parse: where the lost
// bytes were zeros, as in the final terminator, the fill puts them back. Success is therefore
// accepted, and only a refused file has to come with a message.
TEST(Act, EveryTruncationFailsCleanly) {
    ActFileDesc desc;
    desc.actions[0].commands = {cmnd("Frame", ActOperandBytes().i(10), {cmnd("Hit_b", ActOperandBytes().i(1).f(2).i(3).i(4).i(5).i(6).f(7).S("a").S("bb"))})};
    // Leaves the padding out of whole, so the loop spends its cuts on the chunks and their
    // terminator.
    desc.padTo2048 = false;
    const auto whole = test::writeAct(desc);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + cut);
        bytes.resize(2048, 0);  // keep the size rule satisfied so the structure checks run
        std::string error;
        auto file = readAct(bytes, &error);
        if (!file) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
}  // namespace zimbrel::data
