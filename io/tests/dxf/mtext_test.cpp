// Multiline text records: contents, placement, columns, and the caret and
// column groups written back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/mtext.hpp"
#include "entity_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using dxf_read::mtext_from;
using dxf_read::mtext_dxf::column_tags;
using dxf_read::mtext_dxf::decode_contents;
using dxf_read::mtext_dxf::encode_contents;
using dxf_read::mtext_dxf::read_columns;
using zendral_model::MText;
using zendral_model::MTextColumns;
using zendral_model::MTextColumnType;
using zendral_geom::kPi;
using zendral_geom::Vec3;

// The multiline text every field of which took its default.
MText default_mtext() {
    MText m;
    // An empty record must read as exactly this value, so height 0.2 and style "Standard" are the
    // reader's fallbacks when 40 and 7 are absent. Changing either here shifts the expected result
    // of each test that starts from this helper.
    m.height = 0.2;
    m.style = "Standard";
    return m;
}

// Gutter, flow direction, automatic height and the height list keep their member defaults, so a
// test sets just the ones its groups change. Since whole layouts are compared, a field the reader
// fills unexpectedly shows up as a mismatch.
MTextColumns columns(MTextColumnType type, std::uint16_t count, double height) {
    MTextColumns c;
    c.type = type;
    c.count = count;
    c.height = height;
    return c;
}

TEST(DxfMText, FieldsThroughTheDispatch) {
    // 42, 43 and 72 carry conspicuous values that have no counterpart in the expected text below.
    // The comparison covers the whole struct, so it would fail if one of them reached a field such
    // as width or attach.
    const MText m = payload<MText>(
        "MTEXT", {g(8, "Notes"), g(10, 1.0), g(20, 2.0), g(30, 3.0), g(40, 0.35), g(41, 12.5),
                  g(71, 5), g(7, "Romans"), g(3, "Line one^J"), g(1, "Line two"), g(44, 1.5),
                  g(73, 2), g(50, 90.0), g(42, 99.0), g(43, 98.0), g(72, 5), g(90, 1)});
    MText want = default_mtext();
    want.insert = {1, 2, 3};
    want.height = 0.35;
    want.width = 12.5;
    want.attach = 5;
    want.style = "Romans";
    // The 3 group comes first and the 1 group is appended to it; the caret pair at the end of the
    // first chunk then becomes a newline.
    want.contents = "Line one\nLine two";
    want.lineSpacing = 1.5;
    want.lineSpacingExact = true;
    want.rotation = 90 * kDeg;
    // A non-zero 90 is enough to create a fill. No colour or scale group is given, so everything
    // but the flags stays at the member defaults.
    want.fill = zendral_model::MTextFill{};
    want.fill->flags = 1;
    EXPECT_EQ(m, want);

    EXPECT_EQ(payload<MText>("MTEXT", {}), default_mtext());
}

TEST(DxfMText, SingleFieldRules) {
    // Each row gives the groups and the one change they make to the default text. An empty change
    // means the input must end up at the default, as with width -4, which becomes 0. In the first
    // row the 3 groups are gathered in order as "AB" and "D", the first 1 adds "C", and the second
    // 1 ("E") is dropped, giving "ABDC" even though "C" stands before "D" in the record.
    const struct {
        const char* what;
        Groups groups;
        void (*change)(MText&);
    } cases[] = {
        {"3 groups first, then the first 1",
         {g(3, "AB"), g(1, "C"), g(3, "D"), g(1, "E")},
         [](MText& m) { m.contents = "ABDC"; }},
        {"3 groups without a 1", {g(3, "A"), g(3, "B")}, [](MText& m) { m.contents = "AB"; }},
        {"caret escapes", {g(1, "a^Ib^ c^Md^")}, [](MText& m) { m.contents = "a\tb^c^Md^"; }},
        {"height 0 is 1e-9", {g(40, 0.0)}, [](MText& m) { m.height = 1e-9; }},
        {"negative height is 1e-9", {g(40, -2.0)}, [](MText& m) { m.height = 1e-9; }},
        {"negative width is 0", {g(41, -4.0)}, [](MText& m) { (void)m; }},
        {"width that does not read is 0", {g(41, "wide")}, [](MText& m) { (void)m; }},
        {"attach 0 is 1", {g(71, 0)}, [](MText& m) { m.attach = 1; }},
        {"attach 12 is 9", {g(71, 12)}, [](MText& m) { m.attach = 9; }},
        {"attach -3 is 1", {g(71, -3)}, [](MText& m) { m.attach = 1; }},
        {"direction wins over the angle",
         {g(11, 0.0), g(21, 1.0), g(50, 30.0)},
         [](MText& m) { m.rotation = kPi / 2; }},
        {"a downward direction is brought into [0, 2pi)",
         {g(11, 0.0), g(21, -1.0)},
         [](MText& m) { m.rotation = 1.5 * kPi; }},
        {"zero direction falls back to the angle",
         {g(11, 0.0), g(21, 0.0), g(50, 30.0)},
         [](MText& m) { m.rotation = 30 * kDeg; }},
        {"11 without 21 falls back to the angle",
         {g(11, 1.0), g(50, 30.0)},
         [](MText& m) { m.rotation = 30 * kDeg; }},
        {"the angle is not reduced", {g(50, 400.0)}, [](MText& m) { m.rotation = 400 * kDeg; }},
        {"line spacing is not clamped", {g(44, -0.5)}, [](MText& m) { m.lineSpacing = -0.5; }},
        {"at-least spacing", {g(73, 1)}, [](MText& m) { (void)m; }},
        {"unknown spacing style counts as at-least", {g(73, 3)}, [](MText& m) { (void)m; }},
        {"empty style kept", {g(7, "")}, [](MText& m) { m.style = ""; }},
    };
    for (const auto& c : cases) {
        MText want = default_mtext();
        c.change(want);
        const MText got = mtext_from(c.groups, 1.0);
        EXPECT_EQ(got.contents, want.contents) << c.what;
        EXPECT_DOUBLE_EQ(got.rotation, want.rotation) << c.what;
        // The rotation has just been compared with a tolerance of a few units in the last place.
        // Copying the read value over keeps the exact comparison of the whole struct from failing
        // on rounding, while still checking the remaining fields.
        want.rotation = got.rotation;
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST(DxfMText, DownwardExtrusionMirrorsRotationAndAttachment) {
    // Attachment points run in rows of three, and the mirror swaps the outer two of a row and
    // leaves the middle one: 4 becomes 6, 5 stays, 6 becomes 4. The row itself does not change.
    const struct {
        int attach;
        int want;
    } swaps[] = {{1, 3}, {2, 2}, {3, 1}, {4, 6}, {5, 5}, {6, 4}, {7, 9}, {8, 8}, {9, 7}};
    for (const auto& s : swaps) {
        const MText m = mtext_from(Groups{g(71, s.attach), g(10, 5.0), g(20, 1.0)}, -1.0);
        EXPECT_EQ(m.attach, s.want) << s.attach;
        EXPECT_DOUBLE_EQ(m.rotation, kPi) << s.attach;
        EXPECT_EQ(m.insert, (Vec3{5, 1, 0})) << "the insertion point is not converted";
    }
    // Half a turn on from 270 degrees wraps round to 90.
    EXPECT_DOUBLE_EQ(mtext_from(Groups{g(50, 270.0)}, -1.0).rotation, kPi / 2);

    // Through the dispatch the extrusion comes from the record's own 230.
    const MText m = payload<MText>("MTEXT", {g(71, 1), g(210, 0.0), g(220, 0.0), g(230, -1.0)});
    // No angle is given here, so the half turn alone makes the rotation pi, just as when -1.0 is
    // passed in directly.
    EXPECT_EQ(m.attach, 3);
    EXPECT_DOUBLE_EQ(m.rotation, kPi);
}

TEST(DxfMText, ColumnsAndTheWidthTheyGive) {
    // Static: the first column height, the heights themselves not kept.
    {
        // The meaning of a 50 depends on its position: the 45 before the 75 is the angle, the 2
        // and 7 after it are column heights. Being static, the layout takes the first height, 2,
        // and leaves its height list empty; the count is the 3 from 76, not the two heights
        // present.
        const MText m = mtext_from(Groups{g(41, 0.0), g(50, 45.0), g(75, 1), g(76, 3), g(78, 1),
                                          g(79, 0), g(48, 5.0), g(49, 0.5), g(50, 2.0), g(50, 7.0)},
                                   1.0);
        MTextColumns want = columns(MTextColumnType::static_, 3, 2.0);
        want.gutter = 0.5;
        want.flowReversed = true;
        EXPECT_EQ(m.columns, want);
        EXPECT_EQ(m.width, 5.0) << "41 = 0 takes the column width";
        EXPECT_DOUBLE_EQ(m.rotation, 45 * kDeg) << "only the 50 before the 75 is the angle";
    }
    // Dynamic without automatic height: each column its own height, the
    // tallest the height of all; the count from the heights.
    {
        const MText m = mtext_from(
            Groups{g(41, 8.0), g(75, 2), g(79, 0), g(48, 5.0), g(50, 2.0), g(50, 7.0)}, 1.0);
        // With no 76 in the record, the two heights give a count of 2, and the larger one, 7,
        // becomes the common height although it comes second.
        MTextColumns want = columns(MTextColumnType::dynamic, 2, 7.0);
        want.heights = {2.0, 7.0};
        EXPECT_EQ(m.columns, want);
        EXPECT_EQ(m.width, 8.0) << "a positive 41 wins over the column width";
        EXPECT_EQ(m.rotation, 0.0) << "a column height is no rotation";
    }
    // Dynamic with automatic height falls back to the defined height (46)
    // when the first column height is not above 0.
    {
        const MText m = mtext_from(
            Groups{g(46, 3.5), g(75, 2), g(79, 1), g(76, 2), g(50, 0.0), g(50, 9.0)}, 1.0);
        // The first height is 0, so 3.5 from the 46 is used. The later 9 is not taken in its
        // place, and no height list is kept when the height is automatic.
        MTextColumns want = columns(MTextColumnType::dynamic, 2, 3.5);
        want.autoHeight = true;
        EXPECT_EQ(m.columns, want);
    }
}

TEST(DxfMText, ColumnEdgeCases) {
    // The count lies between 1 and 1000: 2000 is cut to 1000, 0 is raised to 1, and a layout with
    // neither a 76 nor heights counts as one column. Only 75 = 1 or 75 = 2 makes a layout at all,
    // and the embedded marker ends the search for column groups, so a 75 behind it is not found.
    const struct {
        const char* what;
        Groups groups;
        std::optional<MTextColumns> want;
        double width;
    } cases[] = {
        {"no 75", {g(76, 3), g(48, 5.0)}, std::nullopt, 0.0},
        {"75 = 3 is no layout", {g(75, 3), g(76, 3)}, std::nullopt, 0.0},
        {"75 = 0 is no layout", {g(75, 0)}, std::nullopt, 0.0},
        {"75 after the embedded marker", {g(101, "Embedded Object"), g(75, 1)}, std::nullopt, 0.0},
        {"count clamped to 1000",
         {g(75, 2), g(79, 0), g(76, 2000)},
         columns(MTextColumnType::dynamic, 1000, 0.0),
         0.0},
        {"count 0 is 1", {g(75, 1), g(76, 0)}, columns(MTextColumnType::static_, 1, 0.0), 0.0},
        {"no 76 and no heights is 1", {g(75, 1)}, columns(MTextColumnType::static_, 1, 0.0), 0.0},
        {"negative values are 0",
         {g(75, 1), g(76, 2), g(48, -3.0), g(49, -1.0), g(50, -4.0), g(46, -2.0)},
         columns(MTextColumnType::static_, 2, 0.0),
         0.0},
        {"the defined height may come before the 75",
         {g(46, 6.0), g(75, 1), g(76, 2)},
         columns(MTextColumnType::static_, 2, 6.0),
         0.0},
        {"groups after the embedded marker are not column groups",
         {g(75, 1), g(76, 2), g(101, "Embedded Object"), g(48, 4.0), g(50, 3.0), g(46, 2.0)},
         columns(MTextColumnType::static_, 2, 0.0),
         0.0},
        {"column width from 48",
         {g(75, 1), g(48, 4.25)},
         columns(MTextColumnType::static_, 1, 0.0),
         4.25},
    };
    for (const auto& c : cases) {
        const dxf_read::mtext_dxf::ColumnRead r = read_columns(c.groups);
        EXPECT_EQ(r.columns, c.want) << c.what;
        // Width is compared only where a layout is expected. In the rows without one the 0.0 is
        // never looked at, which matters for the first row, where a 48 of 5.0 is present.
        if (c.want) {
            EXPECT_EQ(r.width, c.width) << c.what;
        }
    }

    // At most 1000 column heights are collected.
    Groups many = {g(75, 2), g(79, 0)};
    // The 1005th height is the only one that differs. Were it read, the tallest height, and with
    // it the layout's height, would be 99 instead of 1.
    for (int k = 0; k < 1005; ++k) many.push_back(g(50, k == 1004 ? 99.0 : 1.0));
    // The dereference needs the 75 at the front of the list, without which there is no layout. The
    // result is copied out, so it outlives the temporary it came from.
    const MTextColumns c = *read_columns(many).columns;
    EXPECT_EQ(c.heights.size(), 1000u);
    EXPECT_EQ(c.count, 1000);
    EXPECT_EQ(c.height, 1.0) << "a height past the thousandth is not seen";
}

TEST(DxfMText, EmbeddedTextOfAnAttribute) {
    // The tail after an attribute's 101 marker: its own groups read as a
    // record of their own.
    const MText m = mtext_from(
        Groups{g(10, 1.0), g(20, 1.0), g(40, 0.5), g(41, 3.0), g(71, 7), g(1, "Unit^J3")}, 1.0);
    // The list starts behind the 101 and does not contain it, so these groups are read like those
    // of an ordinary record, with the usual meanings of 40, 41 and 71.
    EXPECT_EQ(m.contents, "Unit\n3");
    EXPECT_EQ(m.attach, 7);
    EXPECT_EQ(m.width, 3.0);
    EXPECT_EQ(m.columns, std::nullopt);
}

TEST(DxfMTextContents, DecodeAndEncode) {
    const struct {
        const char* raw;
        const char* decoded;
    } decodes[] = {
        {"plain", "plain"}, {"x^Jy", "x\ny"},
        {"a^Ib", "a\tb"},   {"^ ", "^"},
        {"^M", "^M"},       {"^j^i", "^j^i"},
        {"end^", "end^"},   {"^^J", "^\n"},
        {"^ J", "^J"},      {"\\P^J\\A1;", "\\P\n\\A1;"},
    };
    for (const auto& d : decodes) EXPECT_EQ(decode_contents(d.raw), d.decoded) << d.raw;

    // A literal caret is written with a space after it, so that what follows it cannot be taken
    // for an escape: "2^3" becomes "2^ 3". A carriage return is dropped and its line feed written,
    // so a CR LF pair gives one break. The row with control characters passes an explicit length
    // of 7 because its text holds a zero byte, and its literal is split so that the letters c and
    // d are not absorbed into the hex escapes before them.
    const struct {
        std::string text;
        std::string encoded;
    } encodes[] = {
        {"plain \\P text", "plain \\P text"},
        {"a\r\nb", "a^Jb"},
        {"tab\there", "tab^Ihere"},
        {"2^3", "2^ 3"},
        {std::string("a\0b\x1b"
                     "c\x7f"
                     "d",
                     7),
         "abcd"},
        {"x\xc2\x85y\xc2\xa0z", "xy\xc2\xa0z"}, // U+0085 dropped, U+00A0 kept
        {"\xe6\x96\x87^", "\xe6\x96\x87^ "},
        {"bad \xff byte\n", "bad \xff byte^J"},
    };
    for (const auto& e : encodes) {
        // Text that is not valid UTF-8 is no error: the stray 0xFF byte comes out as it went in,
        // and the newline after it is still escaped.
        EXPECT_EQ(encode_contents(e.text), e.encoded) << e.text;
    }

    // Encoding then decoding gives the text back, less the dropped characters.
    for (const std::string text : {"a\tb\nc^d", "^^ ^J^I", "^", "line\n\n^ end"})
        EXPECT_EQ(decode_contents(encode_contents(text)), text) << text;
}

TEST(DxfMTextColumns, ColumnTags) {
    MText m = default_mtext();
    // A text without columns writes no column groups at all, not even a 75 of 0.
    EXPECT_TRUE(column_tags(m).empty());

    m.width = 6.0;
    m.columns = columns(MTextColumnType::static_, 3, 4.0);
    m.columns->gutter = 0.25;
    // The 48 takes the width of the text, as the layout has no width of its own. A static layout
    // writes its one height once per column, here three times 4.0. The order is part of the check,
    // since the lists are compared element by element.
    EXPECT_EQ(column_tags(m), (Groups{g(75, 1), g(76, 3), g(78, 0), g(79, 0), g(48, 6.0),
                                      g(49, 0.25), g(50, 4.0), g(50, 4.0), g(50, 4.0)}));

    // Dynamic without automatic height writes its own heights.
    m.columns = columns(MTextColumnType::dynamic, 5, 7.0);
    // The stored count of 5 disagrees with the two heights on purpose: the list wins, and 76 is
    // written as 2. The common height of 7 is not written separately.
    m.columns->heights = {2.0, 7.0};
    m.columns->flowReversed = true;
    EXPECT_EQ(column_tags(m), (Groups{g(75, 2), g(76, 2), g(78, 1), g(79, 0), g(48, 6.0),
                                      g(49, 0.0), g(50, 2.0), g(50, 7.0)}));

    // ... and no height at all when it has none; the count is still 1.
    m.columns->heights.clear();
    // A width that is not finite is written as 0, so the 48 is still present and holds a readable
    // number.
    m.width = std::numeric_limits<double>::infinity();
    EXPECT_EQ(column_tags(m),
              (Groups{g(75, 2), g(76, 1), g(78, 1), g(79, 0), g(48, 0.0), g(49, 0.0)}));

    // With automatic height the count and the single height are written.
    m.columns->autoHeight = true;
    // A count of 0 is raised to 1 and a height that is not a number is written as 0, so unusable
    // model values still give a complete set of groups.
    m.columns->count = 0;
    m.columns->height = std::nan("");
    m.width = 1.0;
    EXPECT_EQ(column_tags(m),
              (Groups{g(75, 2), g(76, 1), g(78, 1), g(79, 1), g(48, 1.0), g(49, 0.0), g(50, 0.0)}));
}

TEST(DxfMTextColumns, WrittenColumnsReadBack) {
    // Each layout already agrees with what the reader derives: the second has three heights, a
    // count of 3 and the tallest, 9, as its common height. A layout breaking that rule, such as a
    // common height of 5 with these heights, would come back different.
    const MTextColumns layouts[] = {
        columns(MTextColumnType::static_, 3, 4.0),
        [] {
            MTextColumns c = columns(MTextColumnType::dynamic, 3, 9.0);
            c.heights = {3.0, 9.0, 1.5};
            c.gutter = 0.75;
            c.flowReversed = true;
            return c;
        }(),
        [] {
            MTextColumns c = columns(MTextColumnType::dynamic, 2, 5.0);
            c.autoHeight = true;
            return c;
        }(),
    };
    for (const MTextColumns& layout : layouts) {
        MText m = default_mtext();
        m.width = 6.0;
        m.contents = "one^two\tthree\nfour";
        m.rotation = 0.5;
        m.attach = 8;
        m.columns = layout;

        // The angle has to stand before the column groups, because a 50 after the 75 is read as a
        // column height. Appending the column groups last keeps that order.
        Groups record = {g(10, 0.0),
                         g(20, 0.0),
                         g(30, 0.0),
                         g(40, 0.2),
                         g(41, 6.0),
                         g(71, 8),
                         g(1, encode_contents(m.contents).c_str()),
                         g(7, "Standard"),
                         g(50, 0.5 / kDeg)};
        const Groups cols = column_tags(m);
        record.insert(record.end(), cols.begin(), cols.end());

        const MText back = mtext_from(record, 1.0);
        EXPECT_DOUBLE_EQ(back.rotation, m.rotation);
        // The angle went out in degrees and came back in radians, which can change its last bits.
        // After the tolerant check above, the read value is taken over so the rest can be compared
        // exactly.
        m.rotation = back.rotation;
        EXPECT_EQ(back, m);
    }
}

// The "ACAD" extended data of a column set's first record: the settings as
// (1070 code, value) pairs, the follow-on records, the defined height.
Groups column_xdata(int type, int count, bool auto_height, std::vector<double> heights,
                    std::vector<const char*> linked, std::optional<double> defined) {
    // Each setting is a 1070 holding the code, followed by the value in a group of its own kind:
    // 1070 for whole numbers, 1040 for reals. Column width 20 and gutter 5 are fixed here, and the
    // tests below expect those two numbers.
    Groups x{g(1001, "ACAD"), g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN"),
             g(1070, 75),     g(1070, type),
             g(1070, 79),     g(1070, auto_height ? 1 : 0)};
    // A count of 0 leaves the setting out altogether, which is how a test asks for the count to be
    // worked out from the linked records.
    if (count > 0) x.insert(x.end(), {g(1070, 76), g(1070, count)});
    x.insert(x.end(),
             {g(1070, 78), g(1070, 0), g(1070, 48), g(1040, 20.0), g(1070, 49), g(1040, 5.0)});
    if (!heights.empty()) {
        // The heights are preceded by how many there are and are then plain 1040 values, with no
        // code in front of each one.
        x.insert(x.end(), {g(1070, 50), g(1070, static_cast<int>(heights.size()))});
        for (const double h : heights) x.push_back(g(1040, h));
    }
    x.push_back(g(1000, "ACAD_MTEXT_COLUMN_INFO_END"));
    if (!linked.empty()) {
        // The number after 47 counts the first record as well as those linked from it, so two
        // handles are announced as 3.
        x.insert(x.end(), {g(1000, "ACAD_MTEXT_COLUMNS_BEGIN"), g(1070, 47),
                           g(1070, static_cast<int>(linked.size()) + 1)});
        for (const char* h : linked) x.push_back(g(1005, h));
        x.push_back(g(1000, "ACAD_MTEXT_COLUMNS_END"));
    }
    if (defined) {
        x.insert(x.end(), {g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN"), g(1070, 46),
                           g(1040, *defined), g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END")});
    }
    return x;
}

// The record of a 2018 column set: its embedded object after the text.
Groups embedded_set(int type, int heights_count, bool auto_height, double total_width,
                    std::vector<double> heights) {
    // The same codes mean different things on either side of the 101. Before it, 41 and 46 belong
    // to the text; behind it, 71 is the column type rather than the attachment, 44 the column
    // width, 45 the gutter, and each 46 one column height.
    Groups x{g(41, 62.0),
             g(46, 10.0),
             g(1, "text"),
             g(101, "Embedded Object"),
             g(70, 1),
             g(40, 62.0),
             g(41, 10.0),
             g(42, total_width),
             g(43, 10.0),
             g(71, type),
             g(72, heights_count),
             g(44, 20.0),
             g(45, 5.0),
             g(73, auto_height ? 1 : 0),
             g(74, 0)};
    for (const double h : heights) x.push_back(g(46, h));
    return x;
}

TEST(DxfMTextColumnSets, SettingsOfBothForms) {
    using dxf_read::mtext_dxf::column_set;
    struct Case {
        const char* what;
        Groups groups;
        std::optional<MTextColumns> want; // none: no set
        std::vector<std::string> linked;
    };
    // The gutter is set to 5 to match what both group builders write, so a row states only the
    // count, height, automatic flag and height list.
    auto dynamic = [](std::uint16_t count, double height, bool autoh, std::vector<double> hs) {
        MTextColumns c = columns(MTextColumnType::dynamic, count, height);
        c.gutter = 5.0;
        c.autoHeight = autoh;
        c.heights = std::move(hs);
        return c;
    };
    MTextColumns fixed = columns(MTextColumnType::static_, 3, 10.0);
    fixed.gutter = 5.0;
    // Where no count is given it is derived. Two linked records and the first one make 3. For the
    // embedded form with automatic height, a total width of 70 holds three columns of 20 and two
    // gutters of 5: (70 + 5) / (20 + 5) = 3. A last height of 0 stays in the list, and the tallest
    // height is the common one. Fewer than two columns, or type 0, gives no set.
    const Case cases[] = {
        {"static, linked",
         column_xdata(1, 3, false, {}, {"1B4", "1B5"}, 10.0),
         fixed,
         {"1B4", "1B5"}},
        {"count from the links when 76 is missing",
         column_xdata(1, 0, false, {}, {"A", "B"}, 10.0),
         fixed,
         {"A", "B"}},
        {"dynamic, automatic height",
         column_xdata(2, 3, true, {}, {"A", "B"}, 8.0),
         dynamic(3, 8.0, true, {}),
         {"A", "B"}},
        {"dynamic, own heights",
         column_xdata(2, 3, false, {7.0, 6.0, 0.0}, {"A", "B"}, std::nullopt),
         dynamic(3, 7.0, false, {7.0, 6.0, 0.0}),
         {"A", "B"}},
        {"one column is no set",
         column_xdata(2, 1, false, {0.0}, {}, std::nullopt),
         std::nullopt,
         {}},
        {"type 0 is no set", column_xdata(0, 3, false, {}, {"A", "B"}, 10.0), std::nullopt, {}},
        {"static, embedded", embedded_set(1, 3, false, 70.0, {}), fixed, {}},
        {"dynamic, embedded, own heights",
         embedded_set(2, 3, false, 70.0, {9.0, 4.0, 0.0}),
         dynamic(3, 9.0, false, {9.0, 4.0, 0.0}),
         {}},
        {"dynamic, embedded, automatic: the count from the total width",
         embedded_set(2, 0, true, 70.0, {}),
         dynamic(3, 10.0, true, {}),
         {}},
        {"one embedded column is no set", embedded_set(2, 1, false, 20.0, {0.0}), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto set = column_set(c.groups);
        // This must stop the test on a mismatch, because the lines below dereference both
        // optionals. Rows that expect no set end at the next line.
        ASSERT_EQ(set.has_value(), c.want.has_value());
        if (!set) continue;
        EXPECT_EQ(set->columns, *c.want);
        EXPECT_DOUBLE_EQ(set->width, 20.0);
        EXPECT_EQ(set->linked, c.linked);
        // Through the record reader, the column width is the text's width.
        const MText m = mtext_from(concat(Groups{g(41, 62.0), g(1, "x")}, c.groups), 1.0);
        EXPECT_EQ(m.columns, *c.want);
        // The leading 41 of 62 is positive and still gives way to the set's column width. This
        // differs from the record's plain column groups, where a positive 41 wins over the 48.
        EXPECT_DOUBLE_EQ(m.width, 20.0);
    }
}

TEST(DxfMTextColumnSets, BrokenExtendedDataStaysBounded) {
    using dxf_read::mtext_dxf::column_set;
    // A height count far beyond the heights given, sections that never
    // close, and values of the wrong kinds: read as far as they go.
    const Groups broken{g(1001, "ACAD"),   g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN"),
                        g(1070, 75),       g(1070, 1),
                        g(1070, 76),       g(1070, 60000),
                        g(1070, 50),       g(1070, 30000),
                        g(1040, 4.0),      g(1000, "ACAD_MTEXT_COLUMNS_BEGIN"),
                        g(1005, "nothex"), g(1070, 47)};
    const auto set = column_set(broken);
    ASSERT_TRUE(set);
    // The 60000 is cut to the same limit of 1000 that applies to plain column groups, and the
    // 30000 announced heights do not make the reader run past the single one given.
    EXPECT_EQ(set->columns.count, 1000);
    EXPECT_TRUE(set->linked.empty()) << "the open settings section runs to the end";
    // The section opens but holds no type or count, so there is nothing to build a set from.
    EXPECT_FALSE(column_set(Groups{g(1001, "ACAD"), g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN")}));
    // Type 1 and count 5 would describe a set if the marker followed a text's own groups. With the
    // marker as the very first group there is no text in front of it, and no set is reported.
    EXPECT_FALSE(column_set(Groups{g(101, "Embedded Object"), g(71, 1), g(72, 5)}))
        << "an embedded object that is the whole list";
}

TEST(DxfMTextColumnSets, KeptExtendedDataLosesOnlyTheSet) {
    using dxf_read::mtext_dxf::xdata_kept_outside_columns;
    Groups block = column_xdata(1, 3, false, {}, {"A", "B"}, 10.0);
    // One foreign group goes in right behind the application name and another after the last
    // section, so the set is enclosed by data that must survive.
    block.insert(block.begin() + 1, g(1000, "OTHER_DATA"));
    block.push_back(g(1070, 42));
    const auto kept = xdata_kept_outside_columns(block);
    ASSERT_TRUE(kept);
    // The result lists positions in the block, not the groups themselves. The name, the foreign
    // string and the final 1070 remain, while the settings, the links and the defined height are
    // all left out.
    EXPECT_EQ(*kept, (std::vector<std::size_t>{0, 1, block.size() - 1}));
    // A single column stays as the file gave it.
    EXPECT_FALSE(xdata_kept_outside_columns(column_xdata(2, 1, false, {0.0}, {}, std::nullopt)));
    // No value means there is no set to take out, which a caller must tell apart from a list of
    // positions to keep.
    EXPECT_FALSE(xdata_kept_outside_columns(Groups{}));
}

TEST(DxfMTextFill, ReadAndWritten) {
    using dxf_read::mtext_dxf::fill_tags;
    using dxf_read::mtext_dxf::read_fill;
    using zendral_model::Color;
    using zendral_model::MTextFill;
    struct Case {
        const char* what;
        Groups groups;
        std::optional<MTextFill> want;
    };
    // Transparency is optional so that a given 0 stays distinct from none given: the palette row
    // has a 441 of 0 and expects a stored 0, not an empty value.
    auto fill = [](std::uint32_t flags, Color c, double scale, std::string name = {},
                   std::optional<std::int64_t> transparency = std::nullopt) {
        MTextFill f;
        f.flags = flags;
        f.color = c;
        f.scale = scale;
        f.colorName = std::move(name);
        f.transparency = transparency;
        return f;
    };
    // Flags of 0 mean no fill, even with a colour present. A true colour in 421 beats the palette
    // number in 63 and is split into bytes, 0xFF8000 giving FF, 80 and 00. In 63, 256 means by
    // layer and 0 by block. A scale that is missing or negative becomes 1.5.
    const Case cases[] = {
        {"none", Groups{g(1, "x")}, std::nullopt},
        {"flags 0", Groups{g(90, 0), g(63, 5)}, std::nullopt},
        {"palette colour with frame", Groups{g(90, 17), g(63, 5), g(45, 1.25), g(441, 0)},
         fill(17, Color::Index{5}, 1.25, {}, 0)},
        {"true colour wins, with its book name",
         Groups{g(90, 1), g(63, 30), g(421, 0xFF8000), g(431, "BOOK$ORANGE"), g(45, 1.0)},
         fill(1, Color::True{{0xFF, 0x80, 0x00}}, 1.0, "BOOK$ORANGE")},
        {"window colour, no scale given", Groups{g(90, 2), g(63, 256)},
         fill(2, Color::ByLayer{}, 1.5)},
        {"by block, a bad scale", Groups{g(90, 1), g(63, 0), g(45, -3.0)},
         fill(1, Color::ByBlock{}, 1.5)},
        {"groups after an embedded object are not the text's",
         Groups{g(101, "Embedded Object"), g(90, 1)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_fill(c.groups), c.want);
        MText m = default_mtext();
        m.fill = c.want;
        // Rows without a fill take part too: writing such a text must not produce groups that read
        // back as a fill.
        EXPECT_EQ(read_fill(fill_tags(m)), c.want) << "written groups read back";
    }
}

} // namespace
} // namespace zendral_io::entity_test
