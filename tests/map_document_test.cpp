#include "map/MapDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace mapanalyzer {
namespace {

std::string nestedObjects(int depth)
{
    std::string xml = "<Configuration><Container title=\"R\">";
    for (int i = 0; i < depth; ++i)
        xml += "<Object id=\"a\">";
    for (int i = 0; i < depth; ++i)
        xml += "</Object>";
    return xml + "</Container></Configuration>";
}

// Saving indents by depth; a deep map must not grow quadratically, but every element still
// gets a line of its own (the line-based repairs rely on it).
TEST(MapDocumentSave, DeepNestingKeepsOneElementPerLineWithoutQuadraticGrowth)
{
    struct Case {
        int depth;
        bool indented;
    };
    for (const Case c : {Case{10, true}, Case{20000, false}}) {
        MapDocument document;
        document.loadBytes(QByteArray::fromStdString(nestedObjects(c.depth)));
        const QByteArray saved = document.serialize();
        EXPECT_EQ(saved.count('\n'), 2 * c.depth + 3) << c.depth; // the innermost object is one empty element
        EXPECT_EQ(saved.contains("\n  <Container"), c.indented) << c.depth;
        EXPECT_LT(saved.size(), 40 * (c.depth + 10)) << c.depth;
    }
}

} // namespace
} // namespace mapanalyzer
