#include "alchemy/igb_file.h"
#include "fixtures/igb_writer.h"

#include <gtest/gtest.h>

using namespace zimbrel::alchemy;
using namespace zimbrel::test;

TEST(IgbFile, Smoke) {
    IgbBuilder b;
    int child = b.object("igGeometry", {{"_name", igbString("body")}});
    int list = b.list("igNodeList", {child});
    b.object("igTransform", {{"_childList", igbRef(list)}, {"_flags", igbInt(7)}});
    auto file = makeIgbFile();
    std::string error;
    ASSERT_TRUE(file->parse(b.bytes(), &error)) << error;
    auto nodes = file->objectsOfClass("igNode");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->getString("_name"), "body");
    EXPECT_EQ(nodes[1]->getInt("_flags", -5), 7);
    auto kids = file->refList(file->objectAt(nodes[1]->getRef("_childList")));
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0], nodes[0]);
}
