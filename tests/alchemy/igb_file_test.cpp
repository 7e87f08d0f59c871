/*
 * Builds small IGB files in memory, parses them and checks either what the accessors return or the
 * exact error text. IgbBuilder collects classes, objects and memory blocks, its image() is turned
 * into bytes by igbSerialize, and the bytes go through IgbFile::parse. Tests alter a file at two
 * levels: they change the IgbFileImage before it is serialized, so sizes and counts follow along,
 * or they patch finished bytes, so a stored size contradicts its content. The IgbLayout filled by
 * igbSerialize says where sections and records landed, and offsets in expected values and messages
 * are computed from it.
 */
#include "alchemy/igb_file.h"
#include "fixtures/igb_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// One parse attempt with its outcome. The file lives behind a unique_ptr, so moving a Parsed moves
// the pointer and not the IgbFile; raw pointers into the file stay valid as long as some Parsed
// still owns it.
struct Parsed {
    std::unique_ptr<IgbFile> file = makeIgbFile();
    bool ok = false;
    std::string error;
};

// Takes the bytes by value and moves them into the file, so a caller that passes an lvalue keeps
// its own copy and can patch and parse it again. Success is not checked here; tests that expect a
// failure use this one.
Parsed parse(std::vector<uint8_t> bytes) {
    Parsed p;
    p.ok = p.file->parse(std::move(bytes), &p.error);
    return p;
}

// Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function
// returning void. A failed parse is therefore reported with its message, but the calling test goes
// on with the file it gets back.
Parsed parseOk(const IgbBuilder& b) {
    Parsed p = parse(b.bytes());
    EXPECT_TRUE(p.ok) << p.error;
    return p;
}

// Formats offsets the way the expected messages spell them: lower case, no leading zeros, so 65
// becomes 0x41. The longest result is 2 + 16 digits + the final zero = 19 characters, which fits
// the 24 byte buffer.
std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// Overwrites one little-endian word in place without changing the length; the four bytes at the
// offset must exist, as nothing checks the range. Writing 12 (0x0000000C) stores 0C 00 00 00.
void set32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

// Counterpart of set32. Each byte is widened to uint32_t before the shift; a plain uint8_t would
// be promoted to int, and a high byte of 0x80 or more shifted by 24 would land in the sign bit.
uint32_t get32(const std::vector<uint8_t>& bytes, uint64_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// A scene-like file read back through the accessors.

class IgbSceneFile : public testing::Test {
protected:
    // Slots are numbered in build order, and a list takes two of them: its data block first, then
    // the list object. That gives mem 0, geo 1, the list's block 2, list 3, root 4 and ext 5. The
    // tests below depend on this order, so a new item belongs at the end, and the counts they
    // check must then change too.
    void SetUp() override {
        mem = b.memory({1, 2, 3, 4, 5}, {"igUnsignedCharMetaField", "igAlign16", false});
        geo = b.object("igGeometry", {{"_name", igbString("mesh")}});
        // The three entries are an object, no reference and a slot that holds memory instead of an
        // object. refIndices and refList treat them differently, which
        // ListsResolveThroughTheirDataBlock relies on.
        list = b.list("igNodeList", {geo, -1, mem});
        root = b.object("igTransform", {{"_name", igbString("root")}, {"_childList", igbRef(list)}});
        ext = b.externalInfo("tex_01 extra", "info", 3);
        b.setInfoListPlace(root);
        parsed = parseOk(b);
        // Taken after the assignment above, because that assignment replaces the empty file which
        // Parsed creates for itself. The pointer does not own anything; parsed keeps the file
        // alive for the length of the test.
        f = parsed.file.get();
    }
    IgbBuilder b;
    int mem = 0, geo = 0, list = 0, root = 0, ext = 0;
    Parsed parsed;
    IgbFile* f = nullptr;
};

TEST_F(IgbSceneFile, SlotsHoldObjectsMemoryAndExternals) {
    // Five builder calls give six slots, since the list brings its own data block.
    ASSERT_EQ(f->slots.size(), 6u);
    EXPECT_EQ(f->version, 8u);
    EXPECT_TRUE(f->sharedEntries);
    EXPECT_EQ(f->infoListPlace, root);

    EXPECT_EQ(f->objectAt(geo)->className(), "igGeometry");
    EXPECT_EQ(f->objectAt(geo)->slotIndex, geo);
    EXPECT_EQ(f->objectAt(geo)->file, f);
    // An index whose slot holds another kind of item yields null, just like a negative index or
    // one past the last slot. Callers can thus pass a raw reference without testing its kind
    // first.
    EXPECT_EQ(f->objectAt(mem), nullptr);
    EXPECT_EQ(f->objectAt(-1), nullptr);
    EXPECT_EQ(f->objectAt(6), nullptr);
    EXPECT_EQ(f->memoryAt(geo), nullptr);
    EXPECT_EQ(f->entryAt(6), nullptr);
    EXPECT_EQ(f->entryAt(-1), nullptr);
    EXPECT_EQ(f->entryAt(ext)->kind, IgbEntry::kExternal);

    // The objects vector is dense and in slot order, so its positions are not slot numbers: geo,
    // list and root sit at 0, 1 and 2 but have slots 1, 3 and 4. To follow a reference, go through
    // objectAt and not through this vector.
    ASSERT_EQ(f->objects.size(), 3u);
    EXPECT_EQ(f->objects[0]->slotIndex, geo);
    EXPECT_EQ(f->objects[2]->slotIndex, root);
    ASSERT_EQ(f->memoryBlocks.size(), 2u);
    ASSERT_EQ(f->externals.size(), 1u);
}

TEST_F(IgbSceneFile, MemoryBlockCarriesItsEntry) {
    const IgbMemoryBlock* block = f->memoryAt(mem);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->slotIndex, uint32_t(mem));
    EXPECT_EQ(block->size, 5u);
    EXPECT_EQ(block->data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(block->typeName, "igUnsignedCharMetaField");
    EXPECT_EQ(block->alignmentName, "igAlign16");
    EXPECT_FALSE(block->refCounted);
    EXPECT_TRUE(block->refs.empty());

    // Serializes the same builder a second time just to learn the offsets; the comparison holds
    // because the image is unchanged since SetUp.
    IgbLayout layout;
    igbSerialize(b.image(), &layout);
    EXPECT_EQ(block->fileOffset, layout.memoryBlocks[0]);
    // Blocks start on 4 byte boundaries: the first one holds 5 bytes, is filled up to 8, and the
    // list's block follows there. The filler is not part of the first block's size or data.
    EXPECT_EQ(f->memoryBlocks[1]->fileOffset, layout.memoryBlocks[0] + 8);
    EXPECT_EQ(f->memoryBlocks[1]->refs, (std::vector<int32_t>{geo, -1, mem}));
    EXPECT_TRUE(f->memoryBlocks[1]->refCounted);
    EXPECT_EQ(f->trailingBytes, 0u);
}

TEST_F(IgbSceneFile, ExternalEntryReadsItsNamedFields) {
    const IgbExternalEntry* e = f->entryAt(ext)->external;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->slotIndex, uint32_t(ext));
    EXPECT_EQ(e->className, "igExternalInfoEntry");
    EXPECT_EQ(e->key, "tex_01 extra");
    // The token is the part of the key before its first space, so "tex_01 extra" gives "tex_01",
    // while the key itself stays whole.
    EXPECT_EQ(e->nameToken(), "tex_01");
    EXPECT_EQ(e->infoName, "info");
    EXPECT_EQ(e->directoryIndex, 3);
    EXPECT_EQ(e->directoryName, "");  // not a field of this entry class
    EXPECT_EQ(e->entryIndex, -1);
}

TEST_F(IgbSceneFile, ClassLookupFollowsInheritance) {
    // The search walks up each object's parent classes and returns matches in slot order.
    // igGeometry and igTransform both count as igNode, but igNodeList does not, although its name
    // starts the same: whole names are compared, which the "igNod" lookup further down confirms.
    auto nodes = f->objectsOfClass("igNode");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->slotIndex, geo);
    EXPECT_EQ(nodes[1]->slotIndex, root);
    EXPECT_EQ(f->objectsOfClass("igGroup").size(), 2u);  // igGeometry derives from igAttrSet, an igGroup
    EXPECT_EQ(f->objectsOfClass("igTransform").size(), 1u);
    EXPECT_EQ(f->objectsOfClass("igNod").size(), 0u);
    EXPECT_EQ(f->objectsOfClass("igDataList").size(), 1u);
    EXPECT_TRUE(igbClassIsA(f->objectAt(root)->metaObject, "igObject"));
    EXPECT_FALSE(igbClassIsA(nullptr, "igObject"));
}

TEST_F(IgbSceneFile, ListsResolveThroughTheirDataBlock) {
    // Follows the whole chain: root's _childList gives the slot of the list object, and that
    // object's _data field leads to the memory block whose words are the references.
    const IgbObject* nodeList = f->objectAt(f->objectAt(root)->getRef("_childList"));
    ASSERT_NE(nodeList, nullptr);
    // refIndices keeps each position, including -1 and slots that hold no object, so an index into
    // the list still matches the file. refList returns object pointers and loses those positions.
    EXPECT_EQ(f->refIndices(nodeList), (std::vector<int32_t>{geo, -1, mem}));
    auto children = f->refList(nodeList);  // -1 and the memory slot are dropped
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->slotIndex, geo);
    EXPECT_TRUE(f->refIndices(nullptr).empty());
    EXPECT_TRUE(f->refIndices(f->objectAt(geo)).empty());  // no _data field
}

TEST(IgbFile, ListCountLimitsTheReferences) {
    struct Case {
        int32_t count;
        std::vector<int32_t> expected;
    };
    // The block holds three references and _count decides how many are used. A count of 2 cuts the
    // result to {0, 1}, 5 is limited to the three that exist, and zero or a negative count gives
    // an empty list instead of an error.
    for (const Case& c : {Case{2, {0, 1}}, Case{5, {0, 1, 0}}, Case{0, {}}, Case{-3, {}}}) {
        IgbBuilder b;
        b.object("igNode");
        b.object("igNode");
        int list = b.list("igNodeList", {0, 1, 0});
        b.set(list, "_count", igbInt(c.count));
        Parsed p = parseOk(b);
        EXPECT_EQ(p.file->refIndices(p.file->objectAt(list)), c.expected) << "count " << c.count;
    }
}

TEST(IgbFile, FieldsOfEveryTypeReadBackByName) {
    IgbBuilder b;
    // The values are not symmetric: the translation 3, 4, 5 sits in elements 12 to 14. A reader
    // that swapped rows and columns would return a different array.
    const std::array<float, 16> m = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 3, 4, 5, 1};
    const int seq = b.object("igTransformSequence1_5", {{"_startTime", igbDouble(0.25)},
                                                        {"_uniformTimeEnabled", igbBool(true)},
                                                        {"_playMode", igbEnum(2)},
                                                        {"_lastTime", igbInt(-9)},
                                                        {"_centerOfRotation", igbVec3(1, 2, 3)},
                                                        {"_drivenChannels", igbByte(11)},
                                                        {"_interpolationMethod", igbBytes({1, 3, 1, 0})},
                                                        {"_animationDuration", igbLong(5000000000LL)}});
    const int color = b.object("igColorAttr", {{"_cachedUnitID", igbShort(-2)},
                                               {"_color", igbVec4(0.5f, 0.25f, 1, 0.75f)},
                                               {"_colorPacked", igbUInt(0x80FF40C0)}});
    const int transform = b.object("igTransform", {{"_m", igbMatrix(m)}});
    const int blend = b.object("igBlendFunctionAttr", {{"_blendConstantFloat", igbFloat(0.5f)}});
    Parsed p = parseOk(b);
    const IgbObject* s = p.file->objectAt(seq);
    EXPECT_EQ(s->findField("_startTime")->bytes, igbDouble(0.25).bytes);
    EXPECT_TRUE(s->getBool("_uniformTimeEnabled", false));
    EXPECT_EQ(s->getInt("_playMode", 0), 2);
    // The negative value shows that getInt keeps the sign of the stored word; getUInt is used
    // below for values meant as plain bits.
    EXPECT_EQ(s->getInt("_lastTime", 0), -9);
    EXPECT_EQ(s->findField("_centerOfRotation")->bytes, igbFloatBytes({1, 2, 3}));
    EXPECT_EQ(s->getUInt("_drivenChannels", 0), 11u);
    EXPECT_EQ(s->findField("_interpolationMethod")->bytes, (std::vector<uint8_t>{1, 3, 1, 0}));
    // 5000000000 is larger than 4294967295, so it survives only if all eight bytes are read; a
    // 32-bit read would give 705032704.
    EXPECT_EQ(s->getInt64("_animationDuration", 0), 5000000000LL);
    // The default passed here is 7, so a result of 0 proves the field was found in the record.
    // With a default of 0 a missing field would look the same.
    EXPECT_EQ(s->getInt64("_keyframeTimeOffset", 7), 0);  // present, written as 0
    EXPECT_EQ(s->getRef("_xlateList"), -1);                // unset references are -1
    const IgbObject* c = p.file->objectAt(color);
    // Stored in two bytes as FE FF; the getter must extend the sign to get -2, otherwise it would
    // return 65534.
    EXPECT_EQ(c->getInt("_cachedUnitID", 0), -2);
    EXPECT_EQ(c->findField("_color")->bytes, igbFloatBytes({0.5f, 0.25f, 1, 0.75f}));
    EXPECT_EQ(c->getUInt("_colorPacked", 0), 0x80FF40C0u);
    float read[16];
    // The field is a plain byte vector, so the floats are copied out. Reading them through a cast
    // pointer would break the aliasing rules.
    std::memcpy(read, p.file->objectAt(transform)->findField("_m")->bytes.data(), sizeof read);
    EXPECT_EQ(std::vector<float>(read, read + 16), std::vector<float>(m.begin(), m.end()));
    EXPECT_EQ(p.file->objectAt(blend)->getFloat("_blendConstantFloat", 0), 0.5f);
    EXPECT_EQ(p.file->objectAt(blend)->getString("_name"), "");  // igAttr is not named
}

TEST(IgbFile, ValueListsKeepTheirBlock) {
    IgbBuilder b;
    // Two elements of three floats make 24 bytes. _count counts elements, not floats, and the
    // block keeps the raw bytes for the caller to interpret by type name.
    const int list = b.dataList("igVec3fList", igbFloatBytes({1, 2, 3, 4, 5, 6}), 2, "igVec3fMetaField");
    Parsed p = parseOk(b);
    const IgbObject* obj = p.file->objectAt(list);
    EXPECT_TRUE(igbClassIsA(obj->metaObject, "igDataList"));
    EXPECT_EQ(obj->getInt("_count", 0), 2);
    const IgbMemoryBlock* block = p.file->memoryAt(obj->getRef("_data"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->typeName, "igVec3fMetaField");
    EXPECT_EQ(block->data, igbFloatBytes({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(block->refs.empty());
    // The block's type name decides whether its words are slots. Without that rule the float bits
    // would be read as references, and 1.0f (0x3F800000) would be far out of range.
    EXPECT_TRUE(p.file->refIndices(obj).empty());  // not a reference block
}

TEST(IgbFile, ListWithoutCountUsesEveryReference) {
    IgbBuilder b;
    b.object("igNode");
    const int list = b.list("igNodeList", {0, 0});
    IgbFileImage image = b.image();
    // Drop the _count description (ordinal 2) from the list's class and its value.
    IgbClassRecord& cls = image.classes[image.classIndex("igNodeList")];
    // Guards the two erase calls: they are right only while _count is the first field of the
    // class.
    ASSERT_EQ(cls.fields[0].ordinal, 2);
    // Descriptions and values are matched by position, so the description and the value must go
    // together. Removing just one would shift the remaining fields against their types. objects[1]
    // is the list, as the node was added first.
    cls.fields.erase(cls.fields.begin());
    image.objects[1].values.erase(image.objects[1].values.begin());
    Parsed p = parse(igbSerialize(image));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.file->objectAt(list)->findField("_count"), nullptr);
    // With no _count to limit it, the whole block is used, and the same slot named twice stays
    // twice in the result.
    EXPECT_EQ(p.file->refIndices(p.file->objectAt(list)), (std::vector<int32_t>{0, 0}));
}

TEST(IgbFile, ObjectsOfOneClassShareOneDirectoryEntry) {
    IgbBuilder b;
    for (int i = 0; i < 4; ++i) b.object("igNode");
    b.memory({1, 2, 3, 4});
    b.memory({5, 6, 7, 8});
    Parsed p = parseOk(b);
    EXPECT_EQ(p.file->entries.size(), 2u);  // one object entry, one memory entry
    // The index buffer has one number per slot and names the directory entry that describes it.
    // Slots 0 to 3 use the node entry; the two blocks can share the other one because their type,
    // alignment and size agree.
    EXPECT_EQ(p.file->indexBuffer, (std::vector<uint16_t>{0, 0, 0, 0, 1, 1}));
    // This entry serves four slots, so it has no single slot of its own and keeps -1. The slot
    // number is to be read from the object or the block.
    EXPECT_EQ(p.file->entries[0]->slotIndex, -1);
}

TEST(IgbFile, ObjectEntryMayNameItsClass) {
    IgbBuilder b;
    // Makes the directory entry refer to its class by name instead of by class index. The reader
    // has to accept both forms and end up with the same class, so the fields are read back here as
    // well.
    b.setEntriesByClassName(true);
    b.object("igTransform", {{"_flags", igbInt(3)}});
    Parsed p = parseOk(b);
    ASSERT_EQ(p.file->objects.size(), 1u);
    EXPECT_EQ(p.file->objects[0]->className(), "igTransform");
    EXPECT_EQ(p.file->objects[0]->getInt("_flags", 0), 3);
}

TEST(IgbFile, LoadReadsAFileAndReportsOneThatCannotOpen) {
    TempDir dir;
    IgbBuilder b;
    b.object("igNode", {{"_name", igbString("n")}});
    b.write(dir / "model.igb");

    auto file = makeIgbFile();
    std::string error;
    ASSERT_TRUE(file->load(dir / "model.igb", &error)) << error;
    EXPECT_EQ(file->path, dir / "model.igb");
    EXPECT_EQ(file->objects[0]->getString("_name"), "n");

    // A missing file, and a folder in the file's place, are named with the reason.
    std::filesystem::create_directories(dir / "folder.igb");
    // The text for a missing file comes from the system and differs between platforms, so its
    // reason is left empty here and is merely required to exist. For the folder the exact wording
    // is compared.
    for (const auto& [name, reason] : {std::pair{"none.igb", ""}, std::pair{"folder.igb", "is a folder"}}) {
        const std::string opening = "cannot open " + (dir / name).string() + ": ";
        EXPECT_FALSE(makeIgbFile()->load(dir / name, &error)) << name;
        // rfind with position 0 can match only at the start, so this is a prefix test. The same
        // error string is reused in both rounds, so it also shows that a new message replaces the
        // old one.
        EXPECT_EQ(error.rfind(opening, 0), 0u) << error;
        EXPECT_GT(error.size(), opening.size()) << error;
        if (*reason != '\0') {
            EXPECT_EQ(error, opening + reason);
        }
        EXPECT_FALSE(makeIgbFile()->load(dir / name)) << name;  // no error text wanted
    }
}

TEST(IgbFile, MakeIgbFileIsEmpty) {
    auto file = makeIgbFile();
    // -1 means that no slot is named; 0 would be a valid slot. The calls below show that lookups
    // on a file that has not been parsed return null and need no check by the caller.
    EXPECT_EQ(file->infoListPlace, -1);
    EXPECT_TRUE(file->slots.empty());
    EXPECT_EQ(file->version, 0u);
    EXPECT_EQ(file->objectAt(0), nullptr);
}

// ---------------------------------------------------------------------------
// Layout rules.

TEST(IgbLayoutRules, OnlyVersionEightHasAStringTable) {
    // Covers the whole accepted range; 3 and 9, just outside it, are refused in the error cases
    // below. A string table expected in the wrong version would shift the sections after it, and
    // the parse would fail.
    for (uint32_t version = 4; version <= 8; ++version) {
        IgbBuilder b(version);
        b.object("igIntList");
        Parsed p = parseOk(b);
        EXPECT_EQ(p.file->version, version);
        EXPECT_EQ(p.file->objects.size(), 1u) << "version " << version;
    }
}

TEST(IgbLayoutRules, VersionFourIgnoresTheDirectoryListFlags) {
    // The image is edited directly because the flags and the lists have to disagree with what a
    // version 4 file carries.
    IgbFileImage image = [] {
        IgbBuilder b(4);
        b.object("igNode");
        return b.image();
    }();
    // Bits 30 and 31 set: a version 4 file carries neither the list nor the place,
    // and the writer leaves them out as the library does.
    image.flags |= kIgbFlagExternalDirectories | kIgbFlagInfoListPlace;
    image.externalDirectories = {"ignored"};
    image.infoListPlace = 0;
    Parsed p = parse(igbSerialize(image));
    ASSERT_TRUE(p.ok) << p.error;
    // The two booleans mirror the header bits and say nothing about content: here both are true
    // while the list is empty and the place is -1. Code that uses infoListPlace must test the
    // value itself.
    EXPECT_TRUE(p.file->hasExternalDirectories);
    EXPECT_TRUE(p.file->hasInfoListPlace);
    EXPECT_TRUE(p.file->externalDirectories.empty());
    EXPECT_EQ(p.file->infoListPlace, -1);
}

TEST(IgbLayoutRules, OptionalListsAreRead) {
    IgbBuilder b(5);
    b.object("igNode");
    b.addExternalDirectory("common");
    b.addExternalDirectory("chr");
    b.addMemoryPoolName("default");
    b.addMemoryPoolName("");
    b.setInfoListPlace(0);
    Parsed p = parseOk(b);
    EXPECT_EQ(p.file->externalDirectories, (std::vector<std::string>{"common", "chr"}));
    // An empty pool name keeps its position in the list, so later names do not move up.
    EXPECT_EQ(p.file->memoryPoolNames, (std::vector<std::string>{"default", ""}));
    EXPECT_EQ(p.file->infoListPlace, 0);
    EXPECT_TRUE(p.file->hasMemoryPoolNames);

    IgbBuilder v4(4);  // memory pool names come with bit 28 in any version
    v4.object("igNode");
    v4.addMemoryPoolName("pool");
    Parsed q = parseOk(v4);
    EXPECT_EQ(q.file->memoryPoolNames, (std::vector<std::string>{"pool"}));
}

TEST(IgbLayoutRules, NamesAreCutAtTheirFirstZero) {
    IgbFileImage image = [] {
        IgbBuilder b;
        b.object("igNode");
        return b.image();
    }();
    std::vector<uint8_t> bytes;
    IgbLayout layout;
    // A single known name gives the patch below a fixed target: its text starts 16 bytes into the
    // list, and two bytes further on is the 'A'. The stored length stays 8, so the reader still
    // steps over the whole name.
    image.alignments = {"igAlign"};
    bytes = igbSerialize(image, &layout);
    // "igAlign\0" -> "ig\0lign\0": the name ends at the first zero.
    bytes[layout.alignments + 16 + 2] = 0;
    Parsed p = parse(bytes);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.file->alignments, (std::vector<std::string>{"ig"}));
}

TEST(IgbLayoutRules, NullStringsAreFlaggedAndReadAsNoString) {
    IgbBuilder b;
    const int a = b.object("igNode", {{"_name", igbNullString()}});
    const int c = b.object("igNode", {{"_name", igbString("")}});
    Parsed p = parseOk(b);
    // A null string still takes a place in the table, which keeps later string indices right. The
    // field that names it gets stringIndex -1, while a real empty string keeps its index, 1 here.
    // getString returns "" for the null one, so code that must tell the two apart has to look at
    // stringIndex.
    ASSERT_EQ(p.file->strings.size(), 2u);
    EXPECT_TRUE(p.file->stringIsNull[0]);
    EXPECT_FALSE(p.file->stringIsNull[1]);
    EXPECT_EQ(p.file->objectAt(a)->findField("_name")->stringIndex, -1);
    EXPECT_EQ(p.file->objectAt(c)->findField("_name")->stringIndex, 1);
    EXPECT_EQ(p.file->objectAt(a)->getString("_name"), "");
}

TEST(IgbLayoutRules, FieldsArePaddedToWholeWords) {
    IgbBuilder b;
    b.defineClass({"zbOdd",
                   "igObject",
                   {{"six", "igCharArrayMetaField", 6}, {"one", "igUnsignedCharMetaField"}, {"four", "igIntMetaField"}}});
    const int o = b.object("zbOdd", {{"six", igbBytes({1, 2, 3, 4, 5, 6})},
                                     {"one", igbByte(9)},
                                     {"four", igbInt(-2)}});
    IgbLayout layout;
    std::vector<uint8_t> bytes = igbSerialize(b.image(), &layout);
    const uint64_t record = layout.objectRecords[0];
    // The second word of a record is its size including the 8 byte head, here 8 + 8 + 4 + 4 = 24.
    // The filler counts towards the record but is cut from the fields' bytes, as the 6 and 1 byte
    // results below show.
    EXPECT_EQ(get32(bytes, record + 4), 8u + 8 + 4 + 4);  // 6 + 2 filler, 1 + 3 filler, 4
    Parsed p = parse(bytes);
    ASSERT_TRUE(p.ok) << p.error;
    const IgbObject* obj = p.file->objectAt(o);
    ASSERT_EQ(obj->fields.size(), 3u);
    EXPECT_EQ(obj->fields[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(obj->fields[1].bytes, (std::vector<uint8_t>{9}));
    EXPECT_EQ(obj->fields[2].uintValue(), 0xFFFFFFFEu);
    // Generated names for a class the schema does not know.
    EXPECT_EQ(obj->fields[0].meta->name, "ord2_igCharArrayMetaField");
    EXPECT_EQ(obj->fields[2].meta->name, "ord4_igIntMetaField");
}

TEST(IgbLayoutRules, ReferenceFieldsBecomeSingleReferencesOrLists) {
    IgbBuilder b;
    // Type and size together decide the form. An array type gives a list even at 4 bytes, and a
    // plain reference type gives one when it is 8 bytes wide; the other 4 byte fields fill
    // refIndex. Where a list is made, refIndex stays -1, so a caller must check both.
    b.defineClass({"zbRefs",
                   "igObject",
                   {{"pair", "igObjectRefMetaField", 8},
                    {"array", "igObjectRefArrayMetaField", 4},
                    {"single", "igRawRefMetaField", 4},
                    {"generic", "igRefMetaField", 4},
                    {"none", "igMemoryRefMetaField", 4},
                    {"list", "igObjectRefArrayMetaField", 8}}});
    const int o = b.object("zbRefs", {{"pair", igbRefs({0, -7})},
                                      {"array", igbRefs({-3})},
                                      {"single", igbRef(0)},
                                      {"generic", igbRef(0)},
                                      {"none", igbUInt(0xFFFFFFFE)},
                                      {"list", igbRefs({0, 1})}});
    b.memory({1, 2, 3, 4});  // slot 1, for the list's second word
    Parsed p = parseOk(b);
    const IgbObject* obj = p.file->objectAt(o);
    EXPECT_EQ(obj->fields[0].refIndex, -1);
    // Negative words mean no reference and are all turned into -1: -7 and -3 here, and 0xFFFFFFFE,
    // which is -2, in the field called none.
    EXPECT_EQ(obj->fields[0].refs, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(obj->fields[1].refIndex, -1);
    EXPECT_EQ(obj->fields[1].refs, (std::vector<int32_t>{-1}));
    EXPECT_EQ(obj->fields[2].refIndex, 0);
    EXPECT_EQ(obj->fields[3].refIndex, 0);
    EXPECT_EQ(obj->fields[4].refIndex, -1);
    EXPECT_TRUE(obj->fields[4].refs.empty());
    EXPECT_EQ(obj->fields[5].refs, (std::vector<int32_t>{0, 1}));
}

// Blocks of 5 and 4 bytes lie at offsets 0 and 8; the buffer's size word may
// run up to three bytes past the last block.
TEST(IgbLayoutRules, MemoryBufferSizeAndAlignment) {
    IgbFileImage image = [] {
        IgbBuilder b;
        b.memory({1, 2, 3, 4, 5});
        b.memory({6, 7, 8, 9});
        return b.image();
    }();
    // Extra bytes after the buffer, so that sizes 13 to 16 still lie inside the file. Without them
    // those sizes could also run past the end, and the test would not isolate the rule about
    // filler.
    image.trailing = std::vector<uint8_t>(8, 0xEE);
    struct Case {
        uint32_t size;
        std::string error;
    };
    for (const Case& c : {Case{12, ""}, Case{13, ""}, Case{15, ""}, Case{16, "memory buffer: unread bytes"},
                          Case{11, "memory buffer overrun"}, Case{0, "memory buffer overrun"}}) {
        // Header word 6 is the size of the memory buffer, the same word that the next test patches
        // at byte 24. The last block ends at 8 + 4 = 12, so 11 cuts into it, 13 to 15 leave at
        // most three filler bytes, and 16 leaves four, which counts as unread data.
        image.headerOverride[6] = c.size;
        IgbLayout layout;
        Parsed p = parse(igbSerialize(image, &layout));
        EXPECT_EQ(p.error, c.error) << "size " << c.size;
        if (!p.ok) continue;
        EXPECT_EQ(p.file->memoryBlocks[0]->fileOffset, layout.memoryBuffer);
        EXPECT_EQ(p.file->memoryBlocks[1]->fileOffset, layout.memoryBuffer + 8);
        EXPECT_EQ(p.file->memoryBlocks[1]->data, (std::vector<uint8_t>{6, 7, 8, 9}));
        // What the buffer does not claim is reported as trailing: size 12 leaves 8 bytes, 13
        // leaves 7 and 15 leaves 5.
        EXPECT_EQ(p.file->trailingBytes, 8 + 12 - c.size);
    }
}

TEST(IgbLayoutRules, LastBlockMayEndTheFileUnpadded) {
    IgbFileImage image = [] {
        IgbBuilder b;
        b.memory({1, 2, 3, 4, 5});
        return b.image();
    }();
    std::vector<uint8_t> bytes = igbSerialize(image);
    bytes.resize(bytes.size() - 3);  // the file ends right after the block
    // The size word must shrink with the file. It would otherwise still claim the three filler
    // bytes that were just cut off.
    set32(bytes, 24, 5);
    Parsed p = parse(bytes);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.file->memoryBlocks[0]->data.size(), 5u);
    // Six is within the allowed filler after a 5 byte block, but the file has no sixth byte. The
    // filler rule therefore does not excuse a size that runs past the end.
    set32(bytes, 24, 6);
    EXPECT_EQ(parse(bytes).error, "memory buffer past end of file");
}

TEST(IgbLayoutRules, MemoryBlocksOfReferenceTypesHoldSlots) {
    IgbBuilder b;
    b.object("igNode");
    // The reference type makes these words slots: 0 and 2 exist, and -5 becomes -1. The plain
    // block holds 99, which would be out of range as a slot but is accepted because its type is
    // not a reference.
    const int refs = b.memory(igbIntBytes({0, -5, 2}), {"igMemoryRefArrayMetaField", "", true});
    const int odd = b.memory({0, 0, 0, 0, 0, 0}, {"igObjectRefMetaField", "", true});  // not whole words
    const int plain = b.memory(igbIntBytes({99}), {"igIntMetaField", "", true});
    Parsed p = parseOk(b);
    EXPECT_EQ(p.file->memoryAt(refs)->refs, (std::vector<int32_t>{0, -1, 2}));
    EXPECT_TRUE(p.file->memoryAt(odd)->refs.empty());
    EXPECT_TRUE(p.file->memoryAt(plain)->refs.empty());
}

TEST(IgbLayoutRules, MemoryEntryTypeAndAlignmentOutOfRangeReadEmpty) {
    IgbBuilder b;
    const int m = b.memory({1, 2, 3, 4}, {"igIntMetaField", "igAlign4", true});
    IgbFileImage image = b.image();
    // Goes from slot to directory entry through the index buffer. The type and alignment belong to
    // the entry and not to the block, so a change here affects each slot that shares the entry.
    IgbRecord& entry = image.entries[image.indexBuffer[m]];
    // Values are stored by position, and valueIndex finds the position of a named field. Index 40
    // lies past the type list and -1 before the alignment list; both give an empty name and the
    // parse still succeeds, unlike a bad class or string index.
    entry.values[b.valueIndex("igMemoryDirEntry", "_memTypeIndex")] = igbInt(40).bytes;
    entry.values[b.valueIndex("igMemoryDirEntry", "_alignmentTypeIndex")] = igbInt(-1).bytes;
    Parsed p = parse(igbSerialize(image));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.file->memoryAt(m)->typeName, "");
    EXPECT_EQ(p.file->memoryAt(m)->alignmentName, "");
}

// ---------------------------------------------------------------------------
// Every message, each from one damage to a small valid file.

namespace {

// Slots: 0 memory (5 bytes), 1 igGeometry "mesh", 2 ref block, 3 igNodeList, 4 igGroup.
IgbBuilder baseBuilder() {
    // The error cases depend on these positions. Slot 5 is the first one that does not exist;
    // objects 0, 1 and 2 are igGeometry, igNodeList and igGroup; the two memory blocks hold 5 and
    // 4 bytes, so the memory buffer is 8 + 4 = 12 bytes long. Adding an item means going through
    // the cases again.
    IgbBuilder b;
    b.memory({1, 2, 3, 4, 5});
    const int geo = b.object("igGeometry", {{"_name", igbString("mesh")}});
    const int list = b.list("igNodeList", {geo});
    const int root = b.object("igGroup", {{"_childList", igbRef(list)}});
    b.setInfoListPlace(root);
    return b;
}

// Working copy for one error case. reserialize() does not pass the layout on, so layout keeps the
// undamaged offsets even after image has changed, and expected messages can be built from them.
// The builder is held by reference and must outlive the Damage.
struct Damage {
    IgbFileImage image;
    IgbLayout layout;                   // of the undamaged image
    std::vector<uint8_t> bytes;         // of the undamaged image
    const IgbBuilder& builder;
    std::vector<uint8_t> reserialize() { return igbSerialize(image); }
};

// The damage function may alter the Damage it gets and returns the bytes to parse. The expected
// function runs afterwards on the same object, so it sees the altered image and bytes together
// with the original layout.
struct ErrorCase {
    const char* name;
    std::function<std::vector<uint8_t>(Damage&)> damage;
    std::function<std::string(const Damage&)> expected;
};

std::function<std::string(const Damage&)> is(std::string text) {
    return [text](const Damage&) { return text; };
}

// For damage that must reach the reader as one wrong value: serializing again recomputes the
// surrounding sizes, so the file does not fail earlier on a section that no longer fits.
std::vector<uint8_t> withImage(Damage& d, const std::function<void(IgbFileImage&)>& change) {
    change(d.image);
    return d.reserialize();
}

// Offsets used below: the header is 48 bytes of little-endian words, with section sizes at 0
// (entries), 8 (classes), 16 (objects), 24 (memory) and 32 (field types), and the magic at 40. The
// string table follows at 48 with its size, the string count at 52, the first length at 56 and the
// first text at 60. Alignment, external directory, pool name and index sections begin with their
// own size.
const std::vector<ErrorCase>& errorCases() {
    static const std::vector<ErrorCase> cases = {
        {"file_too_small", [](Damage& d) { return std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 47); },
         is("file too small")},
        {"big_endian_magic",
         [](Damage& d) {
             // Stored in little-endian order this gives the bytes 00 00 FA DA. The reader has a
             // message of its own for it, apart from the one for an unknown magic.
             set32(d.bytes, 40, 0xDAFA0000);
             return d.bytes;
         },
         is("big-endian IGB not supported")},
        {"big_endian_magic_in_a_bare_header",
         [](Damage& d) {
             set32(d.bytes, 40, 0xDAFA0000);
             // Exactly the 48 byte header and nothing behind it. The magic has to be judged before
             // a section is read, or the message would be about missing data.
             return std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 48);
         },
         is("big-endian IGB not supported")},
        {"bad_magic", [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.headerOverride[10] = 0xABC0; }); },
         is("bad magic 0xabc0")},
        {"version_9", [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.version = 9; }); },
         is("unsupported version 9")},
        {"version_3", [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.version = 3; }); },
         is("IGB version < 4 not supported")},
        {"string_without_zero",
         [](Damage& d) {
             // The text starts at 60, so its closing zero is at 64 (0x40). The message gives the
             // position just behind the string, 0x41.
             d.bytes[48 + 12 + 4] = 'X';  // "mesh\0", the first string
             return d.bytes;
         },
         is("string not NUL terminated at 0x41")},
        {"string_table_size",
         [](Damage& d) {
             set32(d.bytes, 48, get32(d.bytes, 48) + 4);
             return d.bytes;
         },
         [](const Damage& d) {
             // In these messages "at" is where reading the content really ended, and "expected" is
             // the section's start plus its stored size. Raising the size by 4 moves just the
             // second number.
             return "string table: section end mismatch (at " + hex(d.layout.metaFieldTypes) + ", expected " +
                    hex(d.layout.metaFieldTypes + 4) + ")";
         }},
        {"metafield_type_list_size",
         [](Damage& d) {
             set32(d.bytes, 32, get32(d.bytes, 32) - 1);
             return d.bytes;
         },
         [](const Damage& d) {
             return "metafield type list: section end mismatch (at " + hex(d.layout.alignments) + ", expected " +
                    hex(d.layout.alignments - 1) + ")";
         }},
        {"alignment_list_size",
         [](Damage& d) {
             set32(d.bytes, d.layout.alignments, 16);
             return d.bytes;
         },
         [](const Damage& d) {
             return "alignment list: section end mismatch (at " + hex(d.layout.metaObjects) + ", expected " +
                    hex(d.layout.alignments + 16) + ")";
         }},
        {"metafield_type_index",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.classes[1].fields[0].typeIndex = 77; }); },
         is("metafield type index out of range")},
        {"parent_out_of_range",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.classes[2].parentIndex = 1000; }); },
         is("metaobject parent out of range")},
        {"parent_loop_to_itself",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.classes[0].parentIndex = 0; }); },
         is("metaobject parent loop")},
        {"parent_loop_through_children",
         [](Damage& d) {
             // igGeometry descends from class 0, so making it the parent of class 0 closes a ring
             // over several classes. A check that compares a class with its direct parent would
             // miss this one.
             return withImage(d, [](IgbFileImage& i) { i.classes[0].parentIndex = i.classIndex("igGeometry"); });
         },
         is("metaobject parent loop")},
        {"metaobject_list_size",
         [](Damage& d) {
             set32(d.bytes, 8, get32(d.bytes, 8) + 4);
             return d.bytes;
         },
         [](const Damage& d) {
             return "metaobject list: section end mismatch (at " + hex(d.layout.entryBuffer) + ", expected " +
                    hex(d.layout.entryBuffer + 4) + ")";
         }},
        {"external_directory_list_size",
         [](Damage& d) {
             d.image.flags |= kIgbFlagExternalDirectories;
             d.image.externalDirectories = {"dir"};
             // A layout of its own is needed because this image has a section which the undamaged
             // one lacks.
             IgbLayout layout;
             auto bytes = igbSerialize(d.image, &layout);
             set32(bytes, layout.externalDirectories, get32(bytes, layout.externalDirectories) - 4);
             return bytes;
         },
         [](const Damage& d) {
             // The sections before the list are unchanged, so the undamaged layout still gives its
             // start. The list with the single name "dir" takes 20 bytes, and the patched size
             // says 16.
             const uint64_t start = d.layout.externalDirectories;
             return "external directory list: section end mismatch (at " + hex(start + 20) + ", expected " +
                    hex(start + 16) + ")";
         }},
        {"memory_pool_name_without_zero",
         [](Damage& d) {
             d.image.flags |= kIgbFlagMemoryPoolNames;
             d.image.memoryPoolNames = {"pool"};
             IgbLayout layout;
             auto bytes = igbSerialize(d.image, &layout);
             // Keeps the two leading words and then writes "po" as the last bytes of the file.
             // Pool names have no stored length and end at a zero, so the reader must stop at the
             // end of the file; the message names the start of the string.
             bytes.resize(layout.memoryPoolNames + 8);
             bytes.push_back('p');
             bytes.push_back('o');
             return bytes;
         },
         [](const Damage& d) { return "unterminated string at " + hex(d.layout.memoryPoolNames + 8); }},
        {"memory_pool_names_size",
         [](Damage& d) {
             d.image.flags |= kIgbFlagMemoryPoolNames;
             d.image.memoryPoolNames = {"pool"};
             IgbLayout layout;
             auto bytes = igbSerialize(d.image, &layout);
             set32(bytes, layout.memoryPoolNames, 100);
             return bytes;
         },
         [](const Damage& d) {
             // Two leading words and "pool" with its zero make 8 + 5 = 13 bytes, against the
             // stored size of 100.
             const uint64_t start = d.layout.memoryPoolNames;
             return "memory pool names: section end mismatch (at " + hex(start + 13) + ", expected " +
                    hex(start + 100) + ")";
         }},
        {"entries_not_shared",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.flags &= ~kIgbFlagSharedEntries; }); },
         is("non-shared directory entries (flag bit 29 clear) not supported")},
        {"entry_buffer_size",
         [](Damage& d) {
             set32(d.bytes, 0, get32(d.bytes, 0) + 8);
             return d.bytes;
         },
         [](const Damage& d) {
             return "entry buffer: section end mismatch (at " + hex(d.layout.indexBuffer) + ", expected " +
                    hex(d.layout.indexBuffer + 8) + ")";
         }},
        {"index_buffer_size_below_8",
         [](Damage& d) {
             // The stored size includes the section's own 8 byte head, so a smaller value is
             // invalid in itself. A size of exactly 8 is well formed but describes no slots, which
             // the next case catches by the count.
             set32(d.bytes, d.layout.indexBuffer, 7);
             return d.bytes;
         },
         is("index buffer size")},
        {"index_buffer_size_8_holds_no_entry",
         [](Damage& d) {
             set32(d.bytes, d.layout.indexBuffer, 8);
             return d.bytes;
         },
         is("index count mismatch")},
        {"index_buffer_odd_size",
         [](Damage& d) {
             // Indices are two bytes wide: five slots give 8 + 10 = 18, and 19 still holds five
             // whole ones. The count therefore matches and the leftover byte shows up as a section
             // mismatch.
             set32(d.bytes, d.layout.indexBuffer, get32(d.bytes, d.layout.indexBuffer) + 1);
             return d.bytes;
         },
         [](const Damage& d) {
             return "index buffer: section end mismatch (at " + hex(d.layout.infoListPlace) + ", expected " +
                    hex(d.layout.infoListPlace + 1) + ")";
         }},
        {"index_count", [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.indexCountOverride = 4; }); },
         is("index count mismatch")},
        {"index_entry_out_of_range",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.indexBuffer[0] = 99; }); },
         is("index entry out of range")},
        {"index_entry_one_past_the_last",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.indexBuffer[0] = uint16_t(i.entries.size()); }); },
         is("index entry out of range")},
        {"object_entry_class_index",
         [](Damage& d) {
             // indexBuffer[1] leads to the entry of slot 1, the igGeometry object. The damage sits
             // in the directory; the object record keeps its correct class.
             const int at = d.builder.valueIndex("igObjectDirEntry", "_typeMetaIndex");
             return withImage(d, [at](IgbFileImage& i) { i.entries[i.indexBuffer[1]].values[at] = igbInt(500).bytes; });
         },
         is("object entry class index out of range")},
        {"object_entry_unknown_class_name",
         [](Damage& d) {
             const int index = d.builder.valueIndex("igObjectDirEntry", "_typeMetaIndex");
             const int name = d.builder.valueIndex("igObjectDirEntry", "_typeMetaName");
             return withImage(d, [=](IgbFileImage& i) {
                 IgbRecord& e = i.entries[i.indexBuffer[1]];
                 // The index must be -1 for the name to be used. The name's string index is valid,
                 // so the failure comes from the class lookup and not from the string table.
                 e.values[index] = igbInt(-1).bytes;
                 i.strings.push_back("igNoSuchClass");
                 e.values[name] = igbInt(int32_t(i.strings.size() - 1)).bytes;
             });
         },
         is("object entry with unknown class")},
        {"unsupported_entry_class",
         [](Damage& d) {
             return withImage(d, [](IgbFileImage& i) {
                 i.classes.push_back({"igOddEntry", 0, 2, {}, 0, 0, std::nullopt});
                 i.entries.push_back({uint32_t(i.classes.size() - 1), {}, std::nullopt});
                 i.indexBuffer[0] = uint16_t(i.entries.size() - 1);
             });
         },
         is("unsupported directory entry class igOddEntry")},
        {"entry_record_class_index",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.entries[0].metaIndex = 9999; }); },
         [](const Damage& d) { return "record at " + hex(d.layout.entryBuffer) + ": metaobject index out of range"; }},
        {"entry_record_class_index_one_past_the_last",
         [](Damage& d) {
             // Tests the exact boundary: an index equal to the number of classes must be refused
             // as well. The 9999 case alone would pass with a comparison that is off by one.
             return withImage(d, [](IgbFileImage& i) { i.entries[0].metaIndex = uint32_t(i.classes.size()); });
         },
         [](const Damage& d) { return "record at " + hex(d.layout.entryBuffer) + ": metaobject index out of range"; }},
        {"object_record_class_index",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.objects[0].metaIndex = 9999; }); },
         [](const Damage& d) {
             return "record at " + hex(d.layout.objectRecords[0]) + ": metaobject index out of range";
         }},
        {"object_record_other_class",
         [](Damage& d) {
             // igGeometry derives from igGroup, so the two classes are related. The record and its
             // directory entry must still name the same class.
             return withImage(d, [](IgbFileImage& i) { i.objects[0].metaIndex = uint32_t(i.classIndex("igGroup")); });
         },
         [](const Damage& d) {
             return "record at " + hex(d.layout.objectRecords[0]) + ": class igGroup but directory says igGeometry";
         }},
        {"string_index_out_of_range",
         [](Damage& d) {
             const int at = d.builder.valueIndex("igGeometry", "_name");
             return withImage(d, [at](IgbFileImage& i) { i.objects[0].values[at] = igbInt(2).bytes; });
         },
         is("string index out of range")},
        {"string_index_one_past_the_last",
         [](Damage& d) {
             const int at = d.builder.valueIndex("igGeometry", "_name");
             return withImage(d, [at](IgbFileImage& i) {
                 i.objects[0].values[at] = igbInt(static_cast<int32_t>(i.strings.size())).bytes;
             });
         },
         is("string index out of range")},
        {"string_index_zero_without_strings",
         [](Damage& d) {
             const int at = d.builder.valueIndex("igGeometry", "_name");
             return withImage(d, [at](IgbFileImage& i) {
                 // With an empty table even index 0 is past the end, though 0 is usually valid.
                 i.strings.clear();
                 i.objects[0].values[at] = igbInt(0).bytes;
             });
         },
         is("string index out of range")},
        {"record_size",
         [](Damage& d) {
             // igNodeList: three fields of 4 bytes, a fourth claimed.
             return withImage(d, [](IgbFileImage& i) { i.objects[1].sizeOverride = 8 + 4 * 3 + 4; });
         },
         [](const Damage& d) {
             return "record at " + hex(d.layout.objectRecords[1]) +
                    " (igNodeList): fields end does not match record size";
         }},
        {"object_buffer_size",
         [](Damage& d) {
             set32(d.bytes, 16, get32(d.bytes, 16) + 4);
             return d.bytes;
         },
         [](const Damage& d) {
             return "object buffer: section end mismatch (at " + hex(d.layout.memoryBuffer) + ", expected " +
                    hex(d.layout.memoryBuffer + 4) + ")";
         }},
        {"memory_buffer_overrun",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.headerOverride[6] = 11; }); },
         is("memory buffer overrun")},
        {"memory_buffer_unread",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.headerOverride[6] = 16; }); },
         is("memory buffer: unread bytes")},
        {"memory_buffer_past_end",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.headerOverride[6] = 13; }); },
         is("memory buffer past end of file")},
        {"memory_block_past_end",
         [](Damage& d) { return std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + d.layout.memoryBuffer + 3); },
         [](const Damage& d) { return "truncated: need 5 bytes at " + hex(d.layout.memoryBuffer); }},
        {"memory_reference_out_of_range",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.memoryBlocks[1] = igbIntBytes({5}); }); },
         is("reference to slot out of range")},
        {"object_reference_out_of_range",
         [](Damage& d) {
             const int at = d.builder.valueIndex("igGroup", "_childList");
             // objects[2] is the igGroup, and 5 is one past the last slot. The value is checked
             // while the file is parsed, so references read later are either -1 or an existing
             // slot.
             return withImage(d, [at](IgbFileImage& i) { i.objects[2].values[at] = igbInt(5).bytes; });
         },
         is("reference to slot out of range")},
        {"info_list_place_out_of_range",
         [](Damage& d) { return withImage(d, [](IgbFileImage& i) { i.infoListPlace = 5; }); },
         is("info list place out of range")},
        {"truncated_record",
         [](Damage& d) { return std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + d.layout.objectBuffer + 6); },
         [](const Damage& d) { return "truncated: need 4 bytes at " + hex(d.layout.objectBuffer + 4); }},
    };
    return cases;
}

}  // namespace

TEST(IgbErrors, EachDamageGivesItsMessage) {
    const IgbBuilder builder = baseBuilder();
    {
        // The undamaged file has to parse first; otherwise a case could fail for a reason
        // unrelated to its damage.
        Parsed ok = parse(builder.bytes());
        ASSERT_TRUE(ok.ok) << ok.error;
    }
    for (const ErrorCase& c : errorCases()) {
        // Built anew for each case, since a damage function may change the image and the bytes.
        // The next line fills the bytes and the layout, which the damage functions need.
        Damage d{builder.image(), {}, {}, builder};
        d.bytes = igbSerialize(d.image, &d.layout);
        std::vector<uint8_t> damaged = c.damage(d);
        Parsed p = parse(damaged);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.error, c.expected(d)) << c.name;
    }
}

TEST(IgbErrors, NoErrorTextWanted) {
    auto file = makeIgbFile();
    EXPECT_FALSE(file->parse(std::vector<uint8_t>(10, 0)));
}

// Counts far beyond the file fail on the bytes they would need, before anything
// is allocated for them.
TEST(IgbErrors, HostileCountsFailBeforeAllocating) {
    const IgbBuilder builder = baseBuilder();
    IgbLayout layout;
    const std::vector<uint8_t> good = igbSerialize(builder.image(), &layout);
    struct Case {
        const char* name;
        uint64_t offset;
    };
    // Offsets of counts and lengths inside the undamaged file. The first three are header words,
    // the next two lie in the string table at 48, and the others are found through the layout.
    const Case cases[] = {
        {"entry_count", 4},
        {"metaobject_count", 12},
        {"metafield_type_count", 36},
        {"string_count", 52},
        {"first_string_length", 56},
        {"alignment_count", layout.alignments + 8},
        {"first_class_field_count", layout.metaObjects + 12},
        {"first_class_name_length", layout.metaObjects},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        set32(bytes, c.offset, 0xFFFFFFF0);
        Parsed p = parse(bytes);
        EXPECT_FALSE(p.ok) << c.name;
        // The amount and the position differ from count to count, so just the start of the message
        // is compared. It shows that the failure is about missing bytes and not a failed
        // allocation or a later check.
        EXPECT_EQ(p.error.rfind("truncated: need ", 0), 0u) << c.name << ": " << p.error;
    }

    // A memory block claiming nearly 4 GB.
    IgbFileImage image = builder.image();
    // The size belongs to the directory entry, so it can claim far more than the block that is
    // written. Slot 0 has an entry apart from the list's block, because the two differ in type and
    // size.
    image.entries[image.indexBuffer[0]].values[builder.valueIndex("igMemoryDirEntry", "_memSize")] =
        igbUInt(0xFFFFFFF0).bytes;
    Parsed p = parse(igbSerialize(image, &layout));
    // 0xFFFFFFF0 is 4294967280. The end of the block must be computed in 64 bits: in 32 bits,
    // adding this size equals subtracting 16, and the end would appear to lie inside the file.
    EXPECT_EQ(p.error, "truncated: need 4294967280 bytes at " + hex(layout.memoryBuffer));
}

TEST(IgbErrors, ClassChainsHaveALimitedDepth) {
    // One chain below and one above the limit. The condition further down just tells these two
    // apart; it does not fix the exact depth at which the reader gives up.
    for (int extra : {60, 66}) {
        IgbBuilder b;
        std::string parent = "igObject";
        for (int i = 0; i < extra; ++i) {
            const std::string name = "zbLevel" + std::to_string(i);
            b.defineClass({name, parent, {}});
            parent = name;
        }
        // The object uses the deepest class, so its whole chain of parents has to be resolved.
        b.object(parent);
        Parsed p = parse(b.bytes());
        EXPECT_EQ(p.error, extra <= 64 ? "" : "metaobject parent chain too deep") << extra;
    }
}

TEST(IgbErrors, ZeroSizedFieldsCannotMultiplyBeyondTheFile) {
    IgbBuilder b;
    b.defineClass({"zbWide", "igObject", {{"f", "igIntMetaField"}}});
    // 100 objects times 2000 fields make the 200000. A field of size 0 uses no record bytes, so
    // checks against the remaining bytes would not stop the growth; the reader needs a separate
    // limit on the number of fields.
    for (int i = 0; i < 100; ++i) b.object("zbWide");
    IgbFileImage image = b.image();
    // 2000 descriptions of size 0: 12 KB of class list asks for 200000 fields.
    IgbClassRecord& wide = image.classes[image.classIndex("zbWide")];
    wide.fields.assign(2000, wide.fields[0]);
    for (IgbFieldDescription& f : wide.fields) f.size = 0;
    // One empty value per description, as the two are matched by position. The records stay tiny
    // while the number of fields grows.
    for (IgbRecord& r : image.objects) r.values.assign(2000, {});
    Parsed p = parse(igbSerialize(image));
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find(": more fields than the file has bytes"), std::string::npos) << p.error;
}

// Every prefix and many single-byte changes of a valid file parse or fail with a
// message; none may crash, hang or throw out of the reader.
TEST(IgbErrors, CutAndFlippedFilesFailCleanly) {
    // The file combines pool names, a memory block with filler, objects, a list, a matrix and an
    // external entry, so the cuts and changes below reach many parts of the reader.
    IgbBuilder b(8);
    b.addMemoryPoolName("pool");
    b.memory({1, 2, 3});
    const int geo = b.object("igGeometry", {{"_name", igbString("g")}});
    const int list = b.list("igNodeList", {geo});
    b.object("igTransform", {{"_childList", igbRef(list)}, {"_m", igbMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})}});
    b.externalDir("dir", "entry", 2);
    const std::vector<uint8_t> good = b.bytes();
    // Stops one byte short of the full length, as the whole file is valid. The last block holds
    // one 4 byte reference and has no filler behind it, so even the shortest cut removes real
    // data.
    for (size_t n = 0; n < good.size(); ++n) {
        Parsed p = parse(std::vector<uint8_t>(good.begin(), good.begin() + n));
        EXPECT_FALSE(p.ok) << "cut at " << n;
        EXPECT_FALSE(p.error.empty());
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // Zero, all bits, the top bit and the lowest bit drive sizes, counts and indices to small,
        // huge or negative values, depending on which byte of the word is hit.
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
            std::vector<uint8_t> bytes = good;
            bytes[i] = value;
            Parsed p = parse(bytes);
            // Success is allowed here: the new value may equal the old one or fall into plain data
            // such as the matrix. What must hold is that a refused file comes with a message.
            if (!p.ok) {
                EXPECT_FALSE(p.error.empty()) << "byte " << i;
            }
        }
    }
}
