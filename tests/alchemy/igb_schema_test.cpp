/*
 * Tests for the class schema table and for what parsing an IGB file does with it. The first tests
 * query the table directly by class name. The rest build a small file image in memory, serialize
 * it, parse it back, and check the field names and schema types each class ended up with. Field
 * ordinals start at 2 and run on through the parent chain, so many expected names depend on how
 * many fields the ancestors hold. The fixture tests then read one object's values through typed
 * getters, using those generated names, and the last test walks the parent chain.
 */
#include "alchemy/igb_file.h"
#include "alchemy/igb_schema.h"
#include "fixtures/igb_writer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

namespace {

// Serializes and reparses, so tests see what the parser makes of the bytes and not the builder's
// own data. The check is EXPECT because ASSERT returns void and cannot be used in a function with
// a result; after a failed parse the file is still returned and the caller carries on.
std::unique_ptr<IgbFile> parseImage(const IgbFileImage& image) {
    auto file = makeIgbFile();
    std::string error;
    EXPECT_TRUE(file->parse(igbSerialize(image), &error)) << error;
    return file;
}

std::vector<std::string> fieldNames(const IgbMetaObject& cls) {
    std::vector<std::string> names;
    for (const IgbMetaField& f : cls.fields) names.push_back(f.name);
    return names;
}

// The pointer belongs to the file, so the file must outlive it. The match is exact, and null means
// the file has no such class.
const IgbMetaObject* findClass(const IgbFile& file, std::string_view name) {
    for (const auto& m : file.metaObjects)
        if (m->name == name) return m.get();
    return nullptr;
}

}  // namespace

TEST(IgbSchema, TableHoldsEveryClassSortedByName) {
    const auto rows = igbSchemaClasses();
    // A fatal check, since front() and back() below need a non-empty table.
    ASSERT_EQ(rows.size(), 672u);
    // Strictly less, so this rules out duplicate names as well as bad order.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0) << rows[i].name;
    // An underscore sorts before a lowercase letter in strcmp order, which puts this name ahead of
    // the ig names.
    EXPECT_STREQ(rows.front().name, "__internalNonRefCountedObjectList");
    EXPECT_STREQ(rows.back().name, "igXboxCapabilityManager");

    size_t withFields = 0;
    for (const IgbSchemaClass& row : rows) {
        // Compares addresses: the lookup must return the row in the table itself, not a copy of
        // it.
        EXPECT_EQ(igbSchemaFind(row.name), &row);
        if (!row.fields.empty()) ++withFields;
    }
    // The other 611 rows carry no fields of their own.
    EXPECT_EQ(withFields, 61u);
    // One letter short, one letter extra, wrong case and empty: a lookup matches the whole name or
    // gives null.
    EXPECT_EQ(igbSchemaFind("igNod"), nullptr);
    EXPECT_EQ(igbSchemaFind("igNodeX"), nullptr);
    EXPECT_EQ(igbSchemaFind("ignode"), nullptr);
    EXPECT_EQ(igbSchemaFind(""), nullptr);
}

TEST(IgbSchema, RowsListTheirOwnFieldsInOrdinalOrder) {
    struct Expected {
        const char* cls;
        const char* parent;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // Rows list own fields only. igTransform has four here, although the parse test below finds
    // ten once its ancestors' fields are counted. A row may also have a parent and no fields, or
    // neither.
    const Expected rows[] = {
        {"igObject", nullptr, {}},
        {"igNamedObject", "igObject", {{"_name", "igStringMetaField"}}},
        {"igTransform",
         "igGroup",
         {{"_m", "igMatrix44fMetaField"},
          {"_target", "igIntMetaField"},
          {"_mvm", "igObjectRefMetaField"},
          {"_transformInput", "igObjectRefMetaField"}}},
        {"igDataList",
         "igObject",
         {{"_count", "igIntMetaField"}, {"_capacity", "igIntMetaField"}, {"_data", "igMemoryRefMetaField"}}},
        {"igVertexArray1_1",
         "igVertexArray",
         {{"_vertexFormat", "igStructMetaField"},
          {"_blendWeights", "igMemoryRefMetaField"},
          {"_blendIndices", "igMemoryRefMetaField"},
          {"_blendIndex", "igUnsignedIntMetaField"},
          {"_pointSpriteSize", "igMemoryRefMetaField"},
          {"_memPool", "igObjectRefMetaField"}}},
        {"igVisualAttribute", "igAttr", {}},
        {"igNodeList", nullptr, {}},
    };
    for (const Expected& e : rows) {
        const IgbSchemaClass* row = igbSchemaFind(e.cls);
        ASSERT_NE(row, nullptr) << e.cls;
        if (e.parent) {
            EXPECT_STREQ(row->parent, e.parent) << e.cls;
        } else {
            EXPECT_EQ(row->parent, nullptr) << e.cls;
        }
        // Fatal, so the loop below cannot index past the end of a shorter row.
        ASSERT_EQ(row->fields.size(), e.fields.size()) << e.cls;
        for (size_t i = 0; i < e.fields.size(); ++i) {
            // The expected side is a std::string, so this compares text and not pointers.
            EXPECT_EQ(row->fields[i].name, e.fields[i].first) << e.cls;
            EXPECT_EQ(row->fields[i].typeName, e.fields[i].second) << e.cls;
        }
    }
    EXPECT_EQ(igbSchemaFind("igImage")->fields.size(), 21u);
    EXPECT_EQ(igbSchemaFind("igActor")->fields.size(), 13u);
    EXPECT_STREQ(igbSchemaFind("igImage")->fields[20].name, "_pNameString");
}

// ---------------------------------------------------------------------------
// Naming a file's fields.

TEST(IgbApplySchema, InheritedOrdinalsTakeTheAncestorsNames) {
    IgbBuilder b;
    b.object("igTransform");
    auto file = parseImage(b.image());
    const IgbMetaObject* cls = findClass(*file, "igTransform");
    ASSERT_NE(cls, nullptr);
    // Ancestors come first: _name from igNamedObject at ordinal 2, igNode's four fields at 3 to 6,
    // _childList at 7, then igTransform's own at 8 to 11.
    EXPECT_EQ(fieldNames(*cls), (std::vector<std::string>{"_name", "_bound", "_parentList", "_flags", "_handle",
                                                          "_childList", "_m", "_target", "_mvm",
                                                          "_transformInput"}));
    // The fields vector starts at index 0 but ordinals start at 2, so index and ordinal differ by
    // two here.
    EXPECT_EQ(cls->fields[0].ordinal, 2);
    EXPECT_EQ(cls->fields[0].schemaType, "igStringMetaField");
    EXPECT_EQ(cls->fields[6].schemaType, "igMatrix44fMetaField");
    // Slots count from ordinal 0, so one field at ordinal 2 gives 3 slots.
    EXPECT_EQ(findClass(*file, "igNamedObject")->slotCount, 3u);
}

TEST(IgbApplySchema, UnknownClassesAndFieldsGetGeneratedNames) {
    IgbBuilder b;
    // The names a, b and ref serve the builder only; after parsing, these fields are called ord,
    // the ordinal, an underscore and the file's type name.
    b.defineClass({"zbCustom", "igNamedObject", {{"a", "igIntMetaField"}, {"b", "igIntMetaField"},
                                                 {"ref", "igObjectRefMetaField"}}});
    b.object("zbCustom");
    auto file = parseImage(b.image());
    const IgbMetaObject* cls = findClass(*file, "zbCustom");
    EXPECT_EQ(fieldNames(*cls),
              (std::vector<std::string>{"_name", "ord3_igIntMetaField", "ord4_igIntMetaField",
                                        "ord5_igObjectRefMetaField"}));
    // A generated name goes with an empty schemaType, which tells it apart from a name taken from
    // the schema.
    EXPECT_EQ(cls->fields[3].schemaType, "");
}

TEST(IgbApplySchema, SlotCountMismatchDropsOnlyThatClassesNames) {
    IgbBuilder b;
    b.object("igNode");
    IgbFileImage image = b.image();
    // igNode with one ordinal more than its schema row: its own four fields and
    // the extra one are unnamed, the inherited _name stays.
    IgbClassRecord& node = image.classes[image.classIndex("igNode")];
    // The count goes up first because the new ordinal is derived from it: 7 slots become 8, and
    // the added field takes ordinal 7.
    node.slotCount += 1;
    node.fields.push_back({uint16_t(image.typeIndex("igIntMetaField")), uint16_t(node.slotCount - 1), 4});
    // Gives the object four bytes for the added field, in step with the size of 4 declared above.
    image.objects[0].values.push_back({0, 0, 0, 0});
    auto file = parseImage(image);
    EXPECT_EQ(fieldNames(*findClass(*file, "igNode")),
              (std::vector<std::string>{"_name", "ord3_igObjectRefMetaField", "ord4_igObjectRefMetaField",
                                        "ord5_igIntMetaField", "ord6_igIntMetaField", "ord7_igIntMetaField"}));
}

TEST(IgbApplySchema, NamedObjectNamesOrdinalTwoOnlyWhenItsSlotCountFits) {
    for (uint32_t namedSlots : {3u, 4u}) {
        IgbBuilder b;
        b.object("igNamedObject");
        IgbFileImage image = b.image();
        // Only the count changes; no field is added. With 4 slots the class no longer fits its
        // row, so even the field at ordinal 2 loses its schema name.
        image.classes[image.classIndex("igNamedObject")].slotCount = namedSlots;
        auto file = parseImage(image);
        EXPECT_EQ(findClass(*file, "igNamedObject")->fields[0].name,
                  namedSlots == 3 ? "_name" : "ord2_igStringMetaField");
    }
}

TEST(IgbApplySchema, RepeatedNamesTakeTheirOrdinal) {
    // igSkeletonBoneInfo placed under igNode: both rows name a _flags field.
    IgbBuilder b;
    b.defineClass({"igSkeletonBoneInfo",
                   "igNode",
                   {{"_parentIdx", "igIntMetaField"}, {"_bmIdx", "igIntMetaField"}, {"_flags", "igIntMetaField"}}});
    b.object("igSkeletonBoneInfo");
    auto file = parseImage(b.image());
    const IgbMetaObject* cls = findClass(*file, "igSkeletonBoneInfo");
    // igNode's _flags sits at ordinal 5 and keeps the plain name. The later one, at ordinal 9,
    // gets its ordinal as a suffix, so both can be looked up by name.
    EXPECT_EQ(fieldNames(*cls), (std::vector<std::string>{"_name", "_bound", "_parentList", "_flags", "_handle",
                                                          "_parentIdx", "_bmIdx", "_flags_9"}));
}

// ---------------------------------------------------------------------------
// Typed getters.

class IgbGetters : public testing::Test {
protected:
    void SetUp() override {
        IgbBuilder b;
        // Field order matters: _name takes ordinal 2, so these run from 3 (empty) to 13 (one), and
        // the tests spell those numbers out. Inserting a field shifts every later name. The third
        // value is the size in bytes, chosen to cover widths the getters treat differently.
        b.defineClass({"zbValues",
                       "igNamedObject",
                       {{"empty", "igIntMetaField", 0},
                        {"byte", "igCharMetaField", 1},
                        {"half", "igShortMetaField", 2},
                        {"three", "igIntMetaField", 3},
                        {"word", "igIntMetaField", 4},
                        {"wide", "igLongMetaField", 8},
                        {"ten", "igIntArrayMetaField", 10},
                        {"twelve", "igIntArrayMetaField", 12},
                        {"real", "igFloatMetaField", 4},
                        {"list", "igObjectRefMetaField", 8},
                        {"one", "igObjectRefMetaField", 4}}});
        obj = b.object("zbValues", {{"_name", igbString("thing")},
                                    {"byte", igbByte(0x80)},
                                    {"half", igbShort(-1)},
                                    {"three", igbBytes({1, 2, 3})},
                                    {"word", igbUInt(0x80000000)},
                                    {"wide", igbLong(-5000000000LL)},
                                    {"ten", igbBytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0})},
                                    {"twelve", igbBytes(igbIntBytes({7, -8, 9}))},
                                    {"real", igbFloat(2.5f)},
                                    {"list", igbRefs({0, 0})},
                                    {"one", igbRef(0)}});
        auto image = b.image();
        file = makeIgbFile();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use o
        // without a null check.
        ASSERT_TRUE(file->parse(igbSerialize(image), &error)) << error;
        o = file->objectAt(obj);
        ASSERT_NE(o, nullptr);
    }
    // Generated names: the class is not in the schema.
    static std::string name(int ordinal, const char* type) { return "ord" + std::to_string(ordinal) + "_" + type; }

    // Held for the whole test because o points to an object obtained from it.
    std::unique_ptr<IgbFile> file;
    int obj = 0;
    const IgbObject* o = nullptr;
};

TEST_F(IgbGetters, IntegersFollowTheSizeRules) {
    // The default of 9 is for missing fields only. A field that exists but has no bytes reads as
    // 0.
    EXPECT_EQ(o->getInt(name(3, "igIntMetaField"), 9), 0);  // 0 bytes
    // The byte 0x80 is sign-extended by getInt to -128 and zero-extended by getUInt to 128.
    EXPECT_EQ(o->getInt(name(4, "igCharMetaField"), 9), -128);
    EXPECT_EQ(o->getUInt(name(4, "igCharMetaField"), 9), 128u);
    EXPECT_EQ(o->getInt(name(5, "igShortMetaField"), 9), -1);
    EXPECT_EQ(o->getUInt(name(5, "igShortMetaField"), 9), 65535u);
    // Three bytes is not a supported integer width, so the result is 0 and not a partial value.
    EXPECT_EQ(o->getInt(name(6, "igIntMetaField"), 9), 0);  // 3 bytes
    EXPECT_EQ(o->getUInt(name(6, "igIntMetaField"), 9), 0u);
    EXPECT_EQ(o->getInt(name(7, "igIntMetaField"), 9), INT32_MIN);
    EXPECT_EQ(o->getUInt(name(7, "igIntMetaField"), 9), 0x80000000u);
    EXPECT_EQ(o->getInt("missing", 9), 9);
    EXPECT_EQ(o->getUInt("missing", 9), 9u);
    EXPECT_EQ(o->getInt("ORD7_igIntMetaField", 9), 9);  // names compare exactly
}

TEST_F(IgbGetters, SixtyFourBitValues) {
    // This value does not fit in 32 bits, so it shows that all eight bytes are read.
    EXPECT_EQ(o->getInt64(name(8, "igLongMetaField"), 1), -5000000000LL);
    // Narrower fields are sign-extended: the word 0x80000000 comes out negative, not as
    // 2147483648.
    EXPECT_EQ(o->getInt64(name(7, "igIntMetaField"), 1), -2147483648LL);
    EXPECT_EQ(o->getInt64(name(5, "igShortMetaField"), 1), -1);
    EXPECT_EQ(o->getInt64(name(4, "igCharMetaField"), 1), -128);
    EXPECT_EQ(o->getInt64(name(6, "igIntMetaField"), 1), 0);
    EXPECT_EQ(o->getInt64(name(3, "igIntMetaField"), 1), 0);
    EXPECT_EQ(o->getInt64("missing", 77), 77);
}

TEST_F(IgbGetters, FloatsAndBools) {
    EXPECT_EQ(o->getFloat(name(11, "igFloatMetaField"), 1.0f), 2.5f);
    // A two-byte field exists but cannot hold a float, so the result is 0 and not the default.
    EXPECT_EQ(o->getFloat(name(5, "igShortMetaField"), 1.0f), 0.0f);
    EXPECT_EQ(o->getFloat("missing", 1.5f), 1.5f);
    EXPECT_FALSE(o->getBool(name(3, "igIntMetaField"), true));  // empty
    EXPECT_TRUE(o->getBool(name(4, "igCharMetaField"), false));
    // The word 0x80000000 is stored low byte first as 00 00 00 80. Only the first byte counts, so
    // a nonzero word can still read as false.
    EXPECT_FALSE(o->getBool(name(7, "igIntMetaField"), true));  // first byte 0
    EXPECT_TRUE(o->getBool("missing", true));
}

TEST_F(IgbGetters, WordArrays) {
    int32_t out[3] = {-1, -1, -1};
    EXPECT_FALSE(o->getInts(name(9, "igIntArrayMetaField"), out, 3));  // two whole words in ten bytes
    // A request for more words than the field holds fails and leaves the first element at -1.
    EXPECT_EQ(out[0], -1);
    // Asking for fewer words than are present is fine; the two spare bytes at the end are ignored.
    EXPECT_TRUE(o->getInts(name(9, "igIntArrayMetaField"), out, 2));
    EXPECT_EQ(out[1], 2);
    EXPECT_TRUE(o->getInts(name(10, "igIntArrayMetaField"), out, 3));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], -8);
    EXPECT_EQ(out[2], 9);
    // A missing field fails even when zero words are asked for.
    EXPECT_FALSE(o->getInts("missing", out, 0));
}

TEST_F(IgbGetters, StringsAndReferences) {
    EXPECT_EQ(o->getString("_name"), "thing");
    // A field of another type gives an empty string, the same result as a missing one.
    EXPECT_EQ(o->getString(name(7, "igIntMetaField")), "");
    EXPECT_EQ(o->getString("missing"), "");
    // Index 0 is a valid reference, which is why -1 stands for none.
    EXPECT_EQ(o->getRef(name(13, "igObjectRefMetaField")), 0);
    EXPECT_EQ(o->getRef(name(12, "igObjectRefMetaField")), -1);  // a list, not a single reference
    EXPECT_EQ(o->findField(name(12, "igObjectRefMetaField"))->refs, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(o->getRef("missing"), -1);
    EXPECT_EQ(o->findField("_nam"), nullptr);
}

TEST(IgbClassIsA, WalksTheFilesParents) {
    IgbBuilder b;
    b.object("igTransform");
    auto file = parseImage(b.image());
    const IgbMetaObject* transform = findClass(*file, "igTransform");
    // A class counts as its own kind; the walk starts at the class itself and then moves up
    // through its parents.
    EXPECT_TRUE(igbClassIsA(transform, "igTransform"));
    EXPECT_TRUE(igbClassIsA(transform, "igGroup"));
    EXPECT_TRUE(igbClassIsA(transform, "igNode"));
    EXPECT_FALSE(igbClassIsA(transform, "igAttrSet"));
    // Extending a real ancestor's name must not match, so names are compared whole.
    EXPECT_FALSE(igbClassIsA(transform, "igGroupX"));
}
