// The writing side of tables and table styles: the cell-type groups of a
// TABLESTYLE object, and the JSON documents a table and a table style carry in
// extended data, cut into pieces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dxf/table.hpp"
#include "dxf_test_util.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color.hpp"
#include "zendral_model/table_break.hpp"

namespace zendral_io {
namespace {

using dxf_table::cell_styles_xdata;
using dxf_table::cell_type_tags;
using dxf_table::chunks;
using dxf_table::table_xdata;
using zendral_color::Color;
using zendral_color::Rgb;
using zendral_model::CellStyle;
using zendral_model::Lineweight;
using zendral_model::Table;
using zendral_model::TableCell;
using zendral_model::TableStyle;
using zendral_dxf::Tag;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using Tags = std::vector<Tag>;
using Texts = std::vector<std::string>;

// The pieces after the marker joined back into one text; fails the test when
// the first text is not the marker.
std::string joined(const Texts& texts, const std::string& marker) {
    EXPECT_FALSE(texts.empty());
    if (texts.empty()) return {};
    EXPECT_EQ(texts.front(), marker);
    std::string out;
    for (std::size_t k = 1; k < texts.size(); ++k) out += texts[k];
    return out;
}

// ---- pieces ---------------------------------------------------------------

std::vector<std::size_t> sizes(const Texts& pieces) {
    std::vector<std::size_t> out;
    for (const std::string& p : pieces) out.push_back(p.size());
    return out;
}

std::string repeat(const std::string& unit, std::size_t n) {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) out += unit;
    return out;
}

TEST(DxfTableChunks, CutAtTheByteLimitNeverInsideACharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::size_t> sizes;
    };
    const std::string e_acute = "\xC3\xA9";      // two bytes
    const std::string euro = "\xE2\x82\xAC";     // three bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes
    const Case cases[] = {
        {"empty", "", {}},
        {"one byte", "x", {1}},
        {"exactly the limit", std::string(250, 'a'), {250}},
        {"one past the limit", std::string(251, 'a'), {250, 1}},
        {"600 ASCII characters", std::string(600, 'a'), {250, 250, 100}},
        {"two-byte characters fill 250 bytes", repeat(e_acute, 300), {250, 250, 100}},
        {"a three-byte character after 249 bytes", std::string(249, 'a') + euro, {249, 3}},
        {"a three-byte character after 247 bytes", std::string(247, 'a') + euro + "b", {250, 1}},
        {"a four-byte character after 248 bytes", std::string(248, 'a') + clef, {248, 4}},
        // A byte that starts no character is a character of its own.
        {"malformed bytes", std::string(249, 'a') + "\xFF\xFE", {250, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Texts pieces = chunks(c.text);
        EXPECT_EQ(sizes(pieces), c.sizes);
        std::string back;
        for (const std::string& p : pieces) back += p;
        EXPECT_EQ(back, c.text);
        if (zendral_base::utf8::is_valid(c.text)) {
            for (const std::string& p : pieces) EXPECT_TRUE(zendral_base::utf8::is_valid(p));
        }
    }
}

// ---- cell types ------------------------------------------------------------

TEST(DxfTableCellType, BuiltInDataStyle) {
    const Tags want{
        S(7, "Standard"), R(140, 0.18), I(170, 4),  I(62, 0),   I(63, 7),   I(283, 0),
        I(274, -2),       I(275, -2),   I(276, -2), I(277, -2), I(278, -2), I(279, -2),
        I(284, 1),        I(285, 1),    I(286, 1),  I(287, 1),  I(288, 1),  I(289, 1),
        I(64, 0),         I(65, 0),     I(66, 0),   I(67, 0),   I(68, 0),   I(69, 0),
    };
    EXPECT_EQ(cell_type_tags({}, CellStyle{}, "Standard"), want);
}

TEST(DxfTableCellType, EveryValueInItsGroup) {
    CellStyle s;
    s.textStyle = "Ignored"; // the caller decides the name
    s.textHeight = 0.35;
    s.align = 9;
    s.textColor = Color::Index{3};
    s.fill = Color::True{Rgb{255, 0, 0}};
    s.borders.top = {true, Color::ByLayer{}, Lineweight::by_layer()};
    s.borders.insideH = {false, Color::ByBlock{}, Lineweight::by_block()};
    s.borders.bottom = {true, Color::Index{5}, Lineweight::default_weight()};
    s.borders.left = {false, Color::Index{250}, Lineweight::of_mm100(50)};
    s.borders.insideV = {true, Color::True{Rgb{0, 0, 255}}, Lineweight::of_mm100(211)};
    s.borders.right = {false, Color::Index{1}, Lineweight::of_mm100(300)};
    const Tags want{
        S(7, "Arial Text"), R(140, 0.35), I(170, 9),  I(62, 3),   I(63, 1),    I(283, 1),
        I(274, -1),         I(275, -2),   I(276, -3), I(277, 50), I(278, 211), I(279, 211),
        I(284, 1),          I(285, 0),    I(286, 1),  I(287, 0),  I(288, 1),   I(289, 0),
        I(64, 256),         I(65, 0),     I(66, 5),   I(67, 250), I(68, 5),    I(69, 1),
    };
    EXPECT_EQ(cell_type_tags({}, s, "Arial Text"), want);
}

TEST(DxfTableCellType, OutOfRangeValuesAreBroughtIntoRange) {
    struct Case {
        const char* what;
        double height;
        unsigned align;
        Tag height_group;
        Tag align_group;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"alignment 0 is top left", 0.2, 0, R(140, 0.2), I(170, 1)},
        {"alignment above 9 is 9", 0.2, 12, R(140, 0.2), I(170, 9)},
        {"alignment 1 unchanged", 0.2, 1, R(140, 0.2), I(170, 1)},
        {"height not a number", nan, 5, R(140, 0.0), I(170, 5)},
        {"height infinite", -inf, 5, R(140, 0.0), I(170, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellStyle s;
        s.textHeight = c.height;
        s.align = static_cast<std::uint8_t>(c.align);
        const Tags got = cell_type_tags({}, s, "Standard");
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[1], c.height_group);
        EXPECT_EQ(got[2], c.align_group);
    }
}

TEST(DxfTableCellType, FillColourWithoutFillIsSevenAndTrueColoursTakeTheNearestIndex) {
    struct Case {
        const char* what;
        std::optional<Color> fill;
        Color text;
        std::int64_t fill_index;
        std::int64_t fill_flag;
        std::int64_t text_index;
    };
    const Case cases[] = {
        {"no fill", std::nullopt, Color::ByLayer{}, 7, 0, 256},
        {"index fill", Color{Color::Index{30}}, Color::Index{2}, 30, 1, 2},
        {"true colours", Color{Color::True{Rgb{0, 255, 0}}}, Color::True{Rgb{254, 254, 0}}, 3, 1,
         2},
        {"by block fill", Color{Color::ByBlock{}}, Color::ByBlock{}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellStyle s;
        s.fill = c.fill;
        s.textColor = c.text;
        const Tags got = cell_type_tags({}, s, "Standard");
        EXPECT_EQ(got[3], I(62, c.text_index));
        EXPECT_EQ(got[4], I(63, c.fill_index));
        EXPECT_EQ(got[5], I(283, c.fill_flag));
    }
}

// ---- custom cell styles -------------------------------------------------------

TEST(DxfTableCellStyles, NoCustomStylesNoData) {
    EXPECT_TRUE(cell_styles_xdata(TableStyle{}).empty());
}

TEST(DxfTableCellStyles, DocumentHoldsEveryCustomStyleInOrderAndReadsBack) {
    TableStyle t;
    CellStyle total;
    total.name = "Total";
    total.textStyle = "Bold \"Caps\"";
    total.fill = Color::Index{8};
    total.format = zendral_model::CellFormat::decimal;
    total.precision = 3;
    CellStyle title = *t.base_cell_style("Title");
    title.textColor = Color::True{Rgb{10, 20, 30}};
    title.borders.bottom.lineweight = Lineweight::of_mm100(35);
    t.cellStyles = {total, title};

    const Texts texts = cell_styles_xdata(t);
    const std::string json = joined(texts, "CELLSTYLES");
    EXPECT_EQ(
        json.rfind("{\"v\":1,\"styles\":[{\"name\":\"Total\",\"textStyle\":\"Bold \\\"Caps\\\"\"",
                   0),
        0u)
        << json;
    for (std::size_t k = 1; k < texts.size(); ++k) EXPECT_LE(texts[k].size(), 250u);

    const auto doc = zendral_base::parse_json(json);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->size(), 2u);
    EXPECT_EQ(doc->at("v"), 1);
    const nlohmann::json& styles = doc->at("styles");
    ASSERT_EQ(styles.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto back = zendral_model::cell_style_from_json(styles[k]);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, t.cellStyles[k]);
    }
}

TEST(DxfTableCellStyles, ManyStylesAreCutIntoSeveralPieces) {
    TableStyle t;
    for (int k = 0; k < 6; ++k) {
        CellStyle s;
        s.name = "Stil \xC3\xBC" + std::to_string(k); // a two-byte character in every name
        t.cellStyles.push_back(s);
    }
    const Texts texts = cell_styles_xdata(t);
    ASSERT_GT(texts.size(), 3u);
    for (std::size_t k = 1; k < texts.size(); ++k) {
        EXPECT_LE(texts[k].size(), 250u);
        EXPECT_TRUE(zendral_base::utf8::is_valid(texts[k]));
    }
    for (std::size_t k = 1; k + 1 < texts.size(); ++k) EXPECT_GE(texts[k].size(), 249u);
    const auto doc = zendral_base::parse_json(joined(texts, "CELLSTYLES"));
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->at("styles").size(), 6u);
    EXPECT_EQ(doc->at("styles")[5].at("name"), "Stil \xC3\xBC"
                                               "5");
}

// ---- table extras ----------------------------------------------------------

Table grid(std::size_t rows, std::size_t cols) {
    Table t;
    t.rowHeights.assign(rows, 0.27);
    t.colWidths.assign(cols, 2.5);
    t.cells.assign(rows, std::vector<TableCell>(cols));
    return t;
}

TEST(DxfTableExtras, NothingToStoreWritesNoMarker) {
    Table t = grid(2, 2);
    t.cells[0][0].text = "only text";
    t.cells[1][1].merged = std::pair{1u, 1u};
    t.cells[1][0].textHeight = 0.5;
    EXPECT_TRUE(table_xdata(t).empty());
    EXPECT_TRUE(table_xdata(Table{}).empty());
}

TEST(DxfTableExtras, RowsAndCellsInDocumentOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        // (row, column, style, formula)
        std::vector<std::tuple<std::size_t, std::size_t, std::string, std::optional<std::string>>>
            cells;
        std::string json;
    };
    const Case cases[] = {
        {"row styles only", {"Title", "Data"}, {}, R"j({"v":1,"rows":["Title","Data"]})j"},
        {"a style without formula gives null",
         {},
         {{1, 0, "Total", std::nullopt}},
         R"j({"v":1,"cells":[[1,0,"Total",null]]})j"},
        {"a formula without style gives an empty style",
         {},
         {{2, 1, "", "=Sum(A1:A2)"}},
         R"j({"v":1,"cells":[[2,1,"","=Sum(A1:A2)"]]})j"},
        {"cells walked row by row",
         {"Header"},
         {{2, 0, "c", std::nullopt}, {0, 1, "a", "=\"q\""}, {1, 0, "b", std::nullopt}},
         R"j({"v":1,"rows":["Header"],"cells":[[0,1,"a","=\"q\""],[1,0,"b",null],[2,0,"c",null]]})j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t = grid(3, 2);
        t.rowStyles = c.rows;
        for (const auto& [r, col, style, formula] : c.cells) {
            t.cells[r][col].style = style;
            t.cells[r][col].formula = formula;
        }
        EXPECT_EQ(table_xdata(t), (Texts{"TABLEX", c.json}));
    }
}

TEST(DxfTableExtras, BreaksAndLinkReadBackAsTheyWere) {
    Table t = grid(1, 1);
    zendral_model::TableBreak b;
    b.enabled = true;
    b.direction = zendral_model::BreakDirection::down;
    b.repeatBottom = true;
    b.height = 12.5;
    b.heights = {3.0, 4.25};
    b.offsets = {{1.0, -2.0}};
    t.breaks = b;
    t.dataLink = zendral_model::DataLink{"C:\\data\\sheet.csv", 2};

    const auto doc = zendral_base::parse_json(joined(table_xdata(t), "TABLEX"));
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->size(), 3u); // v, breaks, link: no rows, no cells
    EXPECT_EQ(doc->at("v"), 1);
    const auto breaks = zendral_model::table_break_from_json(doc->at("breaks"));
    ASSERT_TRUE(breaks) << breaks.error();
    EXPECT_EQ(*breaks, std::optional(b));
    const auto link = zendral_model::data_link_from_json(doc->at("link"));
    ASSERT_TRUE(link) << link.error();
    EXPECT_EQ(*link, t.dataLink);

    // Only a link: the document still has no breaks key.
    t.breaks.reset();
    const auto only_link = zendral_base::parse_json(joined(table_xdata(t), "TABLEX"));
    ASSERT_TRUE(only_link);
    EXPECT_FALSE(only_link->contains("breaks"));
    EXPECT_TRUE(only_link->contains("link"));
}

TEST(DxfTableExtras, LongDocumentIsCutIntoPiecesThatJoinBack) {
    Table t = grid(40, 3);
    for (std::size_t r = 0; r < 40; ++r) {
        t.rowStyles.push_back("Zeile \xE2\x82\xAC" + std::to_string(r));
        t.cells[r][2].formula = "=A" + std::to_string(r + 1) + "*B" + std::to_string(r + 1);
    }
    const Texts texts = table_xdata(t);
    ASSERT_GT(texts.size(), 4u);
    for (std::size_t k = 1; k < texts.size(); ++k) {
        EXPECT_LE(texts[k].size(), 250u);
        EXPECT_TRUE(zendral_base::utf8::is_valid(texts[k]));
    }
    const auto doc = zendral_base::parse_json(joined(texts, "TABLEX"));
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->at("rows").size(), 40u);
    EXPECT_EQ(doc->at("rows")[39], "Zeile \xE2\x82\xAC"
                                   "39");
    ASSERT_EQ(doc->at("cells").size(), 40u);
    EXPECT_EQ(doc->at("cells")[39], nlohmann::json::parse(R"([39,2,"","=A40*B40"])"));
}

} // namespace
} // namespace zendral_io
