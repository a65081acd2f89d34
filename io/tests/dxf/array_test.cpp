// Associative arrays read from a whole file: the parameters that a block
// record's ZENDRAL ARRAY list carries stay with the array block only when the
// block holds one reference per item, and then take the block names the file
// uses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../io_test_util.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_model::ArrayParams;
using zendral_model::Drawing;

// A 3 x 2 grid of the source block, whose item (1, 1) uses another block. The
// names are the ones of the file the parameters were written with; the file
// read here numbers its anonymous blocks differently.
const std::vector<std::string> kArrayJson = {
    R"({"source":"*U1","kind":{"type":"rect","cols":3,"rows":2,"colSpacing":10.0,)",
    R"("rowSpacing":5.0,"axisAngle":0.0,"rowElevation":0.0},"levels":1,"levelSpacing":0.0,)"
    R"("replaced":[{"i":1,"j":1,"level":0,"block":"*U9"}]})",
};

// The block record of the array block, with the parameters' JSON cut into
// pieces in its ARRAY list, and one of a plain block.
Groups tables() {
    Groups g = {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},
                {2, "*u3"},   {1001, "ZENDRAL"},   {1000, "ARRAY"},     {1002, "{"}};
    for (const auto& piece : kArrayJson) g.emplace_back(1000, piece);
    g.insert(g.end(), {{1002, "}"},
                       {0, "BLOCK_RECORD"},
                       {5, "20"},
                       {2, "*U4"},
                       {0, "BLOCK_RECORD"},
                       {5, "21"},
                       {2, "Nut"},
                       {0, "ENDTAB"}});
    return section("TABLES", g);
}

Groups insert(const std::string& handle, const std::string& block, double x, double y) {
    return {{0, "INSERT"},           {5, handle}, {8, "0"}, {2, block}, {10, std::to_string(x)},
            {20, std::to_string(y)}, {30, "0"}};
}

// The array block *U3 holding the given references, the source block *U4 and
// the replacement block Nut, and a reference to the array in model space.
Groups file_with(const std::vector<Groups>& references) {
    Groups blocks = {{0, "BLOCK"},  {2, "*U4"},    {70, "1"},    {0, "LINE"},   {5, "A0"}, {8, "0"},
                     {0, "ENDBLK"}, {0, "BLOCK"},  {2, "Nut"},   {0, "CIRCLE"}, {5, "A1"}, {8, "0"},
                     {40, "1"},     {0, "ENDBLK"}, {0, "BLOCK"}, {2, "*U3"},    {70, "1"}};
    for (const auto& r : references) blocks.insert(blocks.end(), r.begin(), r.end());
    blocks.emplace_back(0, "ENDBLK");
    return join(
        {tables(), section("BLOCKS", blocks), section("ENTITIES", insert("B0", "*U3", 100, 100))});
}

TEST(DxfArray, ParametersStayWithTheBlockAndTakeItsNames) {
    const Drawing d = read_groups(file_with({
        insert("C1", "*u4", 0, 0),
        insert("C2", "*U4", 10, 0),
        insert("C3", "*u4", 20, 0),
        insert("C4", "*U4", 0, 5),
        insert("C5", "NUT", 10, 5),
        insert("C6", "*u4", 20, 5),
    }));
    const auto& array_block = *d.blocks.at("*U3");
    ASSERT_EQ(array_block.entities.size(), 6u);
    ASSERT_TRUE(array_block.array);
    const ArrayParams& a = *array_block.array;
    // The source name as the first reference spells it, the replaced item's
    // name as its own reference spells it; everything else as stored.
    EXPECT_EQ(a.source, "*u4");
    EXPECT_EQ(a.replaced, (std::vector<zendral_model::ReplacedItem>{{1, 1, 0, "NUT"}}));
    EXPECT_EQ(a.kind, (zendral_model::ArrayKind{zendral_model::RectArray{3, 2, 10.0, 5.0, 0.0, 0.0}}));
    EXPECT_EQ(a.levels, 1u);
    EXPECT_FALSE(a.source_edit);
    // Other blocks carry no parameters.
    EXPECT_FALSE(d.blocks.at("*U4")->array);
}

TEST(DxfArray, ParametersThatDoNotMatchTheBlockAreDropped) {
    const struct {
        const char* what;
        std::vector<Groups> references;
    } cases[] = {
        {"one reference missing",
         {insert("C1", "*U4", 0, 0), insert("C2", "*U4", 10, 0), insert("C3", "*U4", 20, 0),
          insert("C4", "*U4", 0, 5), insert("C5", "Nut", 10, 5)}},
        {"two different source blocks",
         {insert("C1", "*U4", 0, 0), insert("C2", "*U4", 10, 0), insert("C3", "Nut", 20, 0),
          insert("C4", "*U4", 0, 5), insert("C5", "Nut", 10, 5), insert("C6", "*U4", 20, 5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing d = read_groups(file_with(c.references));
        const auto& array_block = *d.blocks.at("*U3");
        // The block itself is read as it is, only without the parameters.
        EXPECT_EQ(array_block.entities.size(), c.references.size());
        EXPECT_FALSE(array_block.array);
    }
}

} // namespace
} // namespace zendral_io
