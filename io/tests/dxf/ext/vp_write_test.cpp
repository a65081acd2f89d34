// The extended-data lists of viewports (frozen layers, layer colours) and of
// array blocks, checked as the groups they write and read back through the
// readers of the same lists.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/ext/write.hpp"
#include "dxf_test_util.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io {
namespace {

using zendral_color::Color;
using zendral_color::Rgb;
using zendral_dxf::Tag;
using zendral_dxf::test::S;
using Tags = std::vector<Tag>;

// The groups as a record carries them: 1001 ZENDRAL and the list.
Tags as_record(const Tags& list) {
    Tags out{S(0, "VIEWPORT"), S(1001, "ZENDRAL")};
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

TEST(DxfExtViewportWrite, FrozenLayers) {
    const std::vector<std::string> names{"Walls", "", "Doors ", "Ünter"};
    const Tags tags = dxf_ext::frozen_xdata(names);
    EXPECT_EQ(tags, (Tags{S(1000, "VPFROZEN"), S(1002, "{"), S(1000, "Walls"), S(1000, ""),
                            S(1000, "Doors "), S(1000, "Ünter"), S(1002, "}")}));
    EXPECT_EQ(dxf_ext::frozen_xdata({}), (Tags{S(1000, "VPFROZEN"), S(1002, "{"), S(1002, "}")}));

    // The list reads back name for name.
    const Tags body = dxf_ext::xdata_list(dxf_ext::xdata(as_record(tags), "ZENDRAL"), "VPFROZEN");
    std::vector<std::string> back;
    for (const Tag& t : body) back.push_back(t.str());
    EXPECT_EQ(back, names);
}

TEST(DxfExtViewportWrite, LayerColours) {
    const std::vector<std::pair<std::string, Color>> colors{
        {"Walls", Color::Index{1}},
        {"Glass", Color::True{Rgb{255, 128, 0}}},
        {"Hidden", Color::ByBlock{}},
        {"Grid", Color::Index{8}},
    };
    const Tags tags = dxf_ext::layer_colors_xdata(colors);
    EXPECT_EQ(tags,
              (Tags{S(1000, "VPCOLORS"), S(1002, "{"), S(1000, "Walls"), S(1000, "Red"),
                      S(1000, "Glass"), S(1000, "255,128,0"), S(1000, "Hidden"), S(1000, "ByBlock"),
                      S(1000, "Grid"), S(1000, "Color 8"), S(1002, "}")}));
    EXPECT_EQ(dxf_ext::read_layer_colors(as_record(tags)), colors);
    EXPECT_EQ(dxf_ext::layer_colors_xdata({}),
              (Tags{S(1000, "VPCOLORS"), S(1002, "{"), S(1002, "}")}));
}

zendral_model::ArrayParams rect_array(std::string source) {
    zendral_model::ArrayParams p;
    p.source = std::move(source);
    zendral_model::RectArray r;
    r.cols = 3;
    r.rows = 2;
    r.col_spacing = 10.0;
    r.row_spacing = 5.5;
    p.kind = r;
    return p;
}

// The texts of the 1000 groups between the braces of an ARRAY list.
std::vector<std::string> array_pieces(const Tags& tags) {
    std::vector<std::string> out;
    EXPECT_GE(tags.size(), 3u);
    EXPECT_EQ(tags.front(), S(1000, "ARRAY"));
    EXPECT_EQ(tags[1], S(1002, "{"));
    EXPECT_EQ(tags.back(), S(1002, "}"));
    for (std::size_t k = 2; k + 1 < tags.size(); ++k) {
        EXPECT_EQ(tags[k].code, 1000);
        out.push_back(tags[k].str());
    }
    return out;
}

// What a piece weighs: 1 per ASCII character, 7 per other character of the
// basic plane, 14 beyond it.
int piece_cost(const std::string& piece) {
    int cost = 0;
    std::size_t pos = 0;
    while (pos < piece.size()) {
        const char32_t c = zendral_base::utf8::decode(piece, pos);
        cost += c < 0x80 ? 1 : c <= 0xFFFF ? 7 : 14;
    }
    return cost;
}

TEST(DxfExtArrayWrite, PiecesJoinToTheJsonAndReadBack) {
    struct Case {
        const char* label;
        zendral_model::ArrayParams params;
        std::size_t min_pieces;
    };
    zendral_model::ArrayParams polar;
    polar.source = "Chair";
    zendral_model::PolarArray pa;
    pa.center = {1.0, 2.0};
    pa.items = 6;
    pa.fill = 360.0;
    pa.rotate = true;
    polar.kind = pa;
    polar.levels = 2;
    polar.level_spacing = 3.0;
    polar.replaced = {{1, 0, 0, "Table"}, {2, 0, 1, "Lamp"}};

    std::string accents;
    for (int k = 0; k < 60; ++k) accents += "é";
    const Case cases[] = {
        {"short, one piece", rect_array("Bolt"), 1},
        {"polar with replaced items", polar, 1},
        // 60 characters of 7 each already weigh 420: two pieces at least,
        // where the length alone would fit one.
        {"non-ASCII source", rect_array(accents), 2},
        {"beyond the basic plane", rect_array("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"), 2},
        {"long ASCII source", rect_array(std::string(500, 'b')), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Tags tags = dxf_ext::array_xdata(c.params);
        const std::vector<std::string> pieces = array_pieces(tags);
        EXPECT_GE(pieces.size(), c.min_pieces);
        std::string joined;
        for (const std::string& p : pieces) {
            EXPECT_FALSE(p.empty());
            EXPECT_LE(piece_cost(p), 240);
            joined += p;
        }
        std::string json;
        zendral_model::append_json(json, c.params);
        EXPECT_EQ(joined, json);
        EXPECT_EQ(dxf_ext::read_array(as_record(tags)), c.params);
    }
}

TEST(DxfExtArrayWrite, DoubledBackslashesBecomeEscapes) {
    // The source name holds one backslash, which the JSON text doubles; the
    // stored text never holds two backslashes in a row and reads back the
    // same name.
    zendral_model::ArrayParams p = rect_array("Xref\\Bolt \"M8\"");
    const Tags tags = dxf_ext::array_xdata(p);
    std::string joined;
    for (const std::string& piece : array_pieces(tags)) joined += piece;
    EXPECT_EQ(joined.find("\\\\"), std::string::npos);
    EXPECT_NE(joined.find("Xref\\u005cBolt \\\"M8\\\""), std::string::npos);
    EXPECT_EQ(dxf_ext::read_array(as_record(tags)), p);
}

} // namespace
} // namespace zendral_io
