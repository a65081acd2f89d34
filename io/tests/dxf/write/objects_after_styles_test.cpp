// The OBJECTS section after the table styles: plot-style names, application
// data, the scale list, associativity objects and layouts, as exact group
// lists, and read back through the reader's own OBJECTS scan.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dxf/read/objects.hpp"
#include "dxf/read/resolve.hpp"
#include "dxf/write/prepare.hpp"
#include "dxf/write/sections.hpp"
#include "../write_test_util.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {
// Named as well: the test sources may be compiled together.
namespace write_objects_tail_test {

using dxf_write::AssocObj;
using dxf_write::Ctx;
using dxf_write::OsnapRef;
using dxf_write::Prep;
using dxf_write::W;
using test::kInf;
using test::kNan;
using test::show;
using zendral_model::AnnoScale;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Layout;
using zendral_model::PageSetup;
using zendral_model::PaperView;
using zendral_dxf::Tag;
using zendral_dxf::Value;

using Record = std::vector<std::string>;

// The written groups cut into records at each code 0 group.
std::vector<Record> records(const std::vector<Tag>& tags) {
    std::vector<Record> out;
    for (const Tag& t : tags) {
        // The check for an empty list opens a record even when the first group is not a code 0,
        // since back() on an empty vector would be undefined.
        if (t.code == 0 || out.empty()) out.emplace_back();
        out.back().push_back(show(t));
    }
    return out;
}

// "TYPE handle" of each record.
std::vector<std::string> outline(const std::vector<Record>& recs) {
    std::vector<std::string> out;
    // Cuts the four characters of "0 s " and "5 s " off the first two groups, so the handle has to
    // be the second group of a record. One with fewer than two groups makes at() throw.
    for (const Record& r : recs) out.push_back(r.at(0).substr(4) + " " + r.at(1).substr(4));
    return out;
}

// The value text of the n-th group with this code (counting from 0).
std::string value_of(const Record& r, int code, int nth = 0) {
    const std::string prefix = std::to_string(code) + " ";
    for (const std::string& g : r) {
        // The match is tied to the start of the text and includes the space, so 40 matches neither
        // 140 nor 4. The countdown runs only on a match. Two more characters skip the type letter
        // and its space: "40 r 7" gives "7".
        if (g.rfind(prefix, 0) == 0 && nth-- == 0) return g.substr(prefix.size() + 2);
    }
    // A marker text, so that an absent group can be told from one written with an empty value,
    // such as the 301 groups of an associativity object.
    return "<none>";
}

// A drawing and what preparation would leave for the tail: two plot-style
// names, two application records, two scales and the model layout with one
// paper layout "Sheet". No associative dimension and no image.
struct Fixture {
    Drawing d = Drawing::bare();
    Prep prep;
    Ctx ctx;
    W w = W::starting_at(0);

    Fixture() {
        d.layouts.clear();
        d.layouts.push_back(Layout::make("Sheet", 3));
        // Preparation gets the address of the drawing, so later changes to it, as made by
        // set_layouts, reach the writer.
        prep.committed.emplace(&d);
        prep.root_dictionary = "C";
        prep.plot_style_dictionary = "1F";
        // The order matters: the handle of the first name, 20, is also expected as the
        // dictionary's default entry in group 340.
        prep.plot_style_names = {{"Normal", "20"}, {"Thin", "21"}};
        prep.app_data = {{"22", "ZENDRAL_HANDSEED", {"100"}},
                         {"23", "ZENDRAL_ANNOTATION", {"ab", "cd"}}};
        prep.scale_dictionary = "24";
        prep.scales = {{AnnoScale::make("1:1", 1, 1), "25"}, {AnnoScale::make("1:2", 1, 2), "26"}};
        prep.layout_dictionary = "40";
        prep.model_layout = "41";
        prep.model_space = "1E";
        // Holds the block name, the handle written as the layout's last 330 group, and the index
        // into the drawing's layouts. The handle list below runs parallel to this one, entry for
        // entry.
        prep.layouts = {{"*Paper_Space", "1D", 0}};
        prep.layout_handles = {"42"};
    }

    // Replaces the paper layouts by these, in this order.
    void set_layouts(std::vector<Layout> layouts) {
        d.layouts = std::move(layouts);
        // Both lists are emptied and refilled together, because the same position in each has to
        // describe the same layout.
        prep.layouts.clear();
        prep.layout_handles.clear();
        for (std::size_t i = 0; i < d.layouts.size(); ++i) {
            // The first block has no number and the count starts at the second: "*Paper_Space",
            // "*Paper_Space0", "*Paper_Space1". The second layout thus gets "*Paper_Space0", block
            // record 51 and layout handle 61.
            const std::string block =
                "*Paper_Space" + (i == 0 ? std::string() : std::to_string(i - 1));
            prep.layouts.push_back({block, Handle{0x50 + i}.hex(), i});
            prep.layout_handles.push_back(Handle{0x60 + i}.hex());
        }
    }

    std::vector<Record> write() {
        // Writes into the fixture's own writer, whose groups are not cleared here. Tests that
        // count records or address them by position therefore call this once per fixture.
        dxf_write::write_objects_tail(w, ctx, prep);
        return write_objects_tail_test::records(w.tags); // not zendral_dxf::records, found by ADL
    }

    // The LAYOUT record of the paper layout of this name.
    Record layout(const std::string& name) {
        for (const Record& r : write()) {
            // A LAYOUT record has two groups of code 1: the first belongs to the plot settings and
            // is empty for the model layout, the second is the layout's name. Hence the search for
            // occurrence 1.
            if (r.at(0) == "0 s LAYOUT" && value_of(r, 1, 1) == name) return r;
        }
        ADD_FAILURE() << "no LAYOUT " << name;
        return {};
    }
};

// An associativity object with the given handles.
AssocObj assoc(std::string dict, std::string dimassoc, std::vector<OsnapRef> refs,
               std::uint64_t bits) {
    // The bits end up in group 90 and say which definition points the references belong to; the
    // references are written in the order given.
    return AssocObj{std::move(dict), std::move(dimassoc), std::move(refs), bits};
}

TEST(DxfWriteObjectsTail, RecordsComeInSectionOrder) {
    Fixture f;
    // Inserted with the higher handle first, so the expected order cannot come from the order of
    // insertion. Each object gives two records, its DICTIONARY and then its DIMASSOC.
    f.ctx.assoc_objects.emplace(Handle{0x1A}, assoc("30", "31", {}, 0));
    f.ctx.assoc_objects.emplace(Handle{0xF}, assoc("32", "33", {}, 0));
    const std::vector<std::string> want{"ACDBDICTIONARYWDFLT 1F", "ACDBPLACEHOLDER 20",
                                        "ACDBPLACEHOLDER 21", "XRECORD 22", "XRECORD 23",
                                        "DICTIONARY 24", "SCALE 25", "SCALE 26",
                                        // Handle F before 1A: numeric order, not text order.
                                        "DICTIONARY 32", "DIMASSOC 33", "DICTIONARY 30",
                                        "DIMASSOC 31", "DICTIONARY 40", "LAYOUT 41", "LAYOUT 42"};
    EXPECT_EQ(outline(f.write()), want);
    // The section stays open for what follows.
    EXPECT_NE(f.w.tags.back().str(), "ENDSEC");
}

TEST(DxfWriteObjectsTail, WithoutAssociativityTheLayoutsFollowTheScales) {
    Fixture f;
    const auto out = outline(f.write());
    // Seven records come before the second scale: the plot-style dictionary, two placeholders, two
    // application records, the scale dictionary and the first scale. The slice starts at that
    // second scale so that its neighbour is checked as well.
    const std::vector<std::string> tail(out.begin() + 7, out.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"SCALE 26", "DICTIONARY 40", "LAYOUT 41", "LAYOUT 42"}));
}

TEST(DxfWriteObjectsTail, PlotStyleNamesAndApplicationRecords) {
    Fixture f;
    const auto recs = f.write();
    // Each owner is named twice, inside the reactors group and again as the plain 330 after it. An
    // application record writes one group 1 per string, so "ab" and "cd" stay apart.
    const std::vector<Record> want{
        {"0 s ACDBDICTIONARYWDFLT", "5 s 1F", "102 s {ACAD_REACTORS", "330 s C", "102 s }",
         "330 s C", "100 s AcDbDictionary", "281 i 1", "3 s Normal", "350 s 20", "3 s Thin",
         "350 s 21", "100 s AcDbDictionaryWithDefault", "340 s 20"},
        {"0 s ACDBPLACEHOLDER", "5 s 20", "102 s {ACAD_REACTORS", "330 s 1F", "102 s }",
         "330 s 1F"},
        {"0 s ACDBPLACEHOLDER", "5 s 21", "102 s {ACAD_REACTORS", "330 s 1F", "102 s }",
         "330 s 1F"},
        {"0 s XRECORD", "5 s 22", "102 s {ACAD_REACTORS", "330 s C", "102 s }", "330 s C",
         "100 s AcDbXrecord", "280 i 1", "1 s 100"},
        {"0 s XRECORD", "5 s 23", "102 s {ACAD_REACTORS", "330 s C", "102 s }", "330 s C",
         "100 s AcDbXrecord", "280 i 1", "1 s ab", "1 s cd"},
    };
    EXPECT_EQ(std::vector<Record>(recs.begin(), recs.begin() + 5), want);
}

TEST(DxfWriteObjectsTail, ScaleListNamesEntriesByPosition) {
    Fixture f;
    // Adds a third scale to check two things at once: the key S2 comes from its position and not
    // from the name "Odd", and the unit flag 290 is 1 even though the unit itself is written as 0.
    f.prep.scales.push_back({AnnoScale::make("Odd", kNan, 1), "27"});
    const auto recs = f.write();
    const std::vector<Record> want{
        {"0 s DICTIONARY", "5 s 24", "102 s {ACAD_REACTORS", "330 s C", "102 s }", "330 s C",
         "100 s AcDbDictionary", "281 i 1", "3 s S0", "350 s 25", "3 s S1", "350 s 26", "3 s S2",
         "350 s 27"},
        {"0 s SCALE", "5 s 25", "102 s {ACAD_REACTORS", "330 s 24", "102 s }", "330 s 24",
         "100 s AcDbScale", "70 i 0", "300 s 1:1", "140 r 1", "141 r 1", "290 i 1"},
        {"0 s SCALE", "5 s 26", "102 s {ACAD_REACTORS", "330 s 24", "102 s }", "330 s 24",
         "100 s AcDbScale", "70 i 0", "300 s 1:2", "140 r 1", "141 r 2", "290 i 0"},
        // A unit that is not finite is written as 0.
        {"0 s SCALE", "5 s 27", "102 s {ACAD_REACTORS", "330 s 24", "102 s }", "330 s 24",
         "100 s AcDbScale", "70 i 0", "300 s Odd", "140 r 0", "141 r 1", "290 i 1"},
    };
    EXPECT_EQ(std::vector<Record>(recs.begin() + 5, recs.begin() + 9), want);
}

TEST(DxfWriteObjectsTail, UnitScaleFlag) {
    struct Case {
        double paper, drawing;
        std::string flag;
    };
    // The flag is 0 only for a usable ratio that is clearly not 1: 1 to 2, 2 to 1 and the 1e-8
    // case. The tolerance lies between 1e-12 and 1e-8. Zero, negative and not finite ratios give
    // 1.
    const Case cases[] = {
        {1, 1, "1"},          {10, 10, "1"},      {1, 1 + 1e-12, "1"}, {1, 2, "0"},
        {2, 1, "0"},          {0, 5, "1"},        {2, -2, "1"},        {kNan, 1, "1"},
        {1, kInf, "1"},       {1, 1 + 1e-8, "0"}, // beyond the relative tolerance
        {1e300, 1e-300, "1"},                     // the ratio underflows to 0
        {1e-300, 1e300, "1"},                     // the ratio overflows to infinity
    };
    for (const Case& c : cases) {
        Fixture f;
        f.prep.scales = {{AnnoScale::make("s", c.paper, c.drawing), "25"}};
        const auto recs = f.write();
        // With a single scale in the list, record 6 is that scale; the five plot-style and
        // application records and the scale dictionary come before it.
        EXPECT_EQ(value_of(recs.at(6), 290), c.flag) << c.paper << " " << c.drawing;
    }
}

TEST(DxfWriteObjectsTail, LongScaleNamesAreCutAtACharacterBoundary) {
    const std::string e_acute = "\xC3\xA9";  // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    struct Case {
        std::string name, want;
    };
    // The limit is 255 bytes, not characters, and the result may be shorter to keep a UTF-8
    // character whole. The euro case has 253 + 3 = 256 bytes, one too many, and loses all three
    // bytes of the sign.
    const Case cases[] = {
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'a'), std::string(255, 'a')},
        // Byte 256 is the second byte of é: the cut moves before it.
        {std::string(254, 'a') + e_acute + "b", std::string(254, 'a')},
        // Bytes 255 and 256 are inside the euro sign.
        {std::string(253, 'a') + euro, std::string(253, 'a')},
        // The character ends exactly at byte 255.
        {std::string(253, 'a') + e_acute + "b", std::string(253, 'a') + e_acute},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.prep.scales = {{AnnoScale::make(c.name, 1, 1), "25"}};
        // The message gives the length of the name, as several hundred equal letters would not
        // help to tell the cases apart.
        EXPECT_EQ(value_of(f.write().at(6), 300), c.want) << c.name.size();
    }
}

TEST(DxfWriteObjectsTail, DimassocRecords) {
    Fixture f;
    OsnapRef intersection;
    // A second object adds the groups 332, 74, 92 and 302 before the closing 75. The other
    // reference has none, and its list goes from the point straight to 75.
    intersection.other = Handle{0xAB};
    intersection.snap_type = 6;
    intersection.entity = Handle{0x2C};
    // The y value that is not a number is expected as 0 in group 20, while x and z keep their
    // values. The infinite parameter of the second reference is likewise written as 0 in group 40.
    intersection.point = {1.5, kNan, -2};
    OsnapRef nearest;
    nearest.snap_type = 10;
    nearest.entity = Handle{0x2D};
    nearest.parameter = kInf;
    nearest.point = {4, 5, 6};
    // The key is the handle of the dimension. It is expected as owner and reactor of the
    // DICTIONARY and once more as the 330 inside the DIMASSOC, which is how the object refers back
    // to its dimension.
    f.ctx.assoc_objects.emplace(Handle{0x1A}, assoc("30", "31", {intersection, nearest}, 3));
    const auto recs = f.write();
    const std::vector<Record> want{
        {"0 s DICTIONARY", "5 s 30", "102 s {ACAD_REACTORS", "330 s 1A", "102 s }", "330 s 1A",
         "100 s AcDbDictionary", "280 i 1", "281 i 1", "3 s ACAD_DIMASSOC", "360 s 31"},
        {"0 s DIMASSOC",
         "5 s 31",
         "102 s {ACAD_REACTORS",
         "330 s 30",
         "102 s }",
         "330 s 30",
         "100 s AcDbDimAssoc",
         "330 s 1A",
         "90 i 3",
         "70 i 0",
         "71 i 0",
         "1 s AcDbOsnapPointRef",
         "72 i 6",
         "331 s 2C",
         "73 i 0",
         "91 i 0",
         "301 s ",
         "40 r 0",
         "10 r 1.5",
         "20 r 0",
         "30 r -2",
         "332 s AB",
         "74 i 0",
         "92 i 0",
         "302 s ",
         "75 i 0",
         "1 s AcDbOsnapPointRef",
         "72 i 10",
         "331 s 2D",
         "73 i 0",
         "91 i 0",
         "301 s ",
         "40 r 0",
         "10 r 4",
         "20 r 5",
         "30 r 6",
         "75 i 0"},
    };
    // Records 8 and 9 directly follow the second scale, where the layout dictionary would begin if
    // there were no associativity object.
    EXPECT_EQ(std::vector<Record>(recs.begin() + 8, recs.begin() + 10), want);
}

TEST(DxfWriteObjectsTail, LayoutDictionaryAndModelLayout) {
    Fixture f;
    const auto recs = f.write();
    // Unlike the earlier dictionaries, these two records have no reactors group. The sizes are
    // millimetres of the 8.5 by 11 inch sheet, 8.5 * 25.4 = 215.9 and 11 * 25.4 = 279.4. Values
    // like 6.3499999999999996 are 6.35 shown with 17 digits.
    const std::vector<Record> want{
        {"0 s DICTIONARY", "5 s 40", "330 s C", "100 s AcDbDictionary", "281 i 1", "3 s Model",
         "350 s 41", "3 s Sheet", "350 s 42"},
        {"0 s LAYOUT",
         "5 s 41",
         "330 s 40",
         "100 s AcDbPlotSettings",
         "1 s ",
         "2 s none_device",
         "4 s ANSI_A_(8.50_x_11.00_Inches)",
         "6 s ",
         "40 r 6.3499999999999996",
         "41 r 6.3499999999999996",
         "42 r 6.3499999999999996",
         "43 r 6.3499999999999996",
         "44 r 215.90000000000001",
         "45 r 279.39999999999998",
         "46 r 0",
         "47 r 0",
         "48 r 0",
         "49 r 0",
         "140 r 0",
         "141 r 0",
         "142 r 1",
         "143 r 1",
         "70 i 688",
         "72 i 0",
         "73 i 1",
         "74 i 1",
         "7 s ",
         "75 i 0",
         "147 r 1",
         "148 r 0",
         "149 r 0",
         "100 s AcDbLayout",
         "1 s Model",
         "70 i 1",
         "71 i 0",
         "10 r 0",
         "20 r 0",
         "11 r 12",
         "21 r 9",
         "12 r 0",
         "22 r 0",
         "32 r 0",
         "14 r 0",
         "24 r 0",
         "34 r 0",
         "15 r 0",
         "25 r 0",
         "35 r 0",
         "146 r 0",
         "13 r 0",
         "23 r 0",
         "33 r 0",
         "16 r 1",
         "26 r 0",
         "36 r 0",
         "17 r 0",
         "27 r 1",
         "37 r 0",
         "76 i 0",
         "330 s 1E"},
    };
    EXPECT_EQ(std::vector<Record>(recs.begin() + 8, recs.begin() + 10), want);
}

TEST(DxfWriteObjectsTail, PaperLayoutPlotSettings) {
    struct Case {
        const char* what;
        // A plain function pointer is enough here, because the lambdas in the table capture
        // nothing.
        void (*change)(PageSetup&);
        // 2, 70, 73, 74, 75, 142 = 147
        std::string device, flags, landscape, type, standard, scale;
    };
    // A scale that is zero, negative or not finite falls back to 1. The plot area has to match
    // exactly, so "Extents" and " window" give the type of a plain layout, 5. The device name is
    // trimmed, and "none" in any case counts as no device, but only as the whole name: "Nonesuch
    // Plotter" is kept.
    const Case cases[] = {
        {"default", [](PageSetup&) {}, "none_device", "688", "1", "5", "16", "1"},
        {"scale 0", [](PageSetup& p) { p.scale = 0; }, "none_device", "688", "1", "5", "16", "1"},
        {"scale -2", [](PageSetup& p) { p.scale = -2; }, "none_device", "688", "1", "5", "16", "1"},
        {"scale inf", [](PageSetup& p) { p.scale = kInf; }, "none_device", "688", "1", "5", "16",
         "1"},
        {"scale nan", [](PageSetup& p) { p.scale = kNan; }, "none_device", "688", "1", "5", "16",
         "1"},
        {"scale 2", [](PageSetup& p) { p.scale = 2; }, "none_device", "672", "1", "5", "16", "2"},
        {"fit", [](PageSetup& p) { p.scale = 2, p.scaleToFit = true; }, "none_device", "688", "1",
         "5", "0", "2"},
        {"flags",
         [](PageSetup& p) {
             // From the default 688, switching lineweights off takes away 128 and a scale other
             // than 1 takes away 16, while centring and showing plot styles add 4 and 2: 688 - 128
             // - 16 + 4 + 2 = 550. In the "fit" case the 16 stays although the scale is 2.
             p.scale = 0.5, p.lineweights = false, p.center = true, p.showPlotStyles = true;
             p.plotTransparency = true;
         },
         "none_device", "550", "1", "5", "16", "0.5"},
        {"portrait", [](PageSetup& p) { p.landscape = false; }, "none_device", "688", "0", "5",
         "16", "1"},
        {"display", [](PageSetup& p) { p.plotArea = "display"; }, "none_device", "688", "1", "0",
         "16", "1"},
        {"extents", [](PageSetup& p) { p.plotArea = "extents"; }, "none_device", "688", "1", "1",
         "16", "1"},
        {"limits", [](PageSetup& p) { p.plotArea = "limits"; }, "none_device", "688", "1", "2",
         "16", "1"},
        {"window", [](PageSetup& p) { p.plotArea = "window"; }, "none_device", "688", "1", "4",
         "16", "1"},
        {"Extents", [](PageSetup& p) { p.plotArea = "Extents"; }, "none_device", "688", "1", "5",
         "16", "1"},
        {" window", [](PageSetup& p) { p.plotArea = " window"; }, "none_device", "688", "1", "5",
         "16", "1"},
        {"NONE", [](PageSetup& p) { p.device = "  NONE \t"; }, "none_device", "688", "1", "5", "16",
         "1"},
        {"empty device", [](PageSetup& p) { p.device = ""; }, "none_device", "688", "1", "5", "16",
         "1"},
        {"Nonesuch", [](PageSetup& p) { p.device = " Nonesuch Plotter "; }, "Nonesuch Plotter",
         "688", "1", "5", "16", "1"},
    };
    for (const Case& c : cases) {
        Fixture f;
        Layout sheet = Layout::make("Sheet", 2);
        // Has to happen before set_layouts, which is handed a copy of this layout.
        c.change(sheet.page);
        f.set_layouts({sheet});
        const Record r = f.layout("Sheet");
        EXPECT_EQ(value_of(r, 2), c.device) << c.what;
        // Reads the first group 70, the plot flags. The layout part of the record has another
        // group 70 further on, which is not looked at here.
        EXPECT_EQ(value_of(r, 70), c.flags) << c.what;
        EXPECT_EQ(value_of(r, 73), c.landscape) << c.what;
        EXPECT_EQ(value_of(r, 74), c.type) << c.what;
        EXPECT_EQ(value_of(r, 75), c.standard) << c.what;
        EXPECT_EQ(value_of(r, 142), c.scale) << c.what;
        // The scale is written twice, in 142 and in 147, and the two must agree even after a
        // fallback to 1.
        EXPECT_EQ(value_of(r, 147), c.scale) << c.what;
    }
}

TEST(DxfWriteObjectsTail, PaperLayoutOwnGroups) {
    Fixture f;
    Layout a = Layout::make("A", 0);
    a.page.paper = "ISO A3 (420.00 x 297.00 MM)";
    a.page.plotStyleTable = "Mono.ctb";
    a.page.marginsMm = {1, 2, 3, 4};
    a.page.widthMm = 297;
    a.page.heightMm = 420;
    Layout b = Layout::make("B", 1);
    f.set_layouts({a, b});
    const Record ra = f.layout("A");
    const Record rb = f.layout("B");
    // The spaces of the paper name are written as underscores; the other characters stay as they
    // are.
    EXPECT_EQ(value_of(ra, 4), "ISO_A3_(420.00_x_297.00_MM)");
    EXPECT_EQ(value_of(ra, 7), "Mono.ctb");
    EXPECT_EQ((std::vector<std::string>{value_of(ra, 40), value_of(ra, 41), value_of(ra, 42),
                                        value_of(ra, 43), value_of(ra, 44), value_of(ra, 45)}),
              (std::vector<std::string>{"1", "2", "3", "4", "297", "420"}));
    // Tab 0 is the model layout's: a paper layout there is written at 1, the
    // same as B.
    EXPECT_EQ(value_of(ra, 71), "1");
    EXPECT_EQ(value_of(rb, 71), "1");
    EXPECT_EQ(ra.back(), "330 s 50");
    EXPECT_EQ(rb.back(), "330 s 51");
    EXPECT_EQ(value_of(ra, 5), "60");
    // The first 330 is the owner, the layout dictionary, whereas the last group of the record is
    // the 330 of the layout's block record. That is why the checks above use back() instead of a
    // search by code.
    EXPECT_EQ(value_of(ra, 330), "40");
}

TEST(DxfWriteObjectsTail, PaperViewExtendedData) {
    Fixture f;
    Layout sheet = Layout::make("Sheet", 1);
    sheet.paperView = PaperView{{4.5, -3}, 7.25};
    f.set_layouts({sheet});
    const Record r = f.layout("Sheet");
    // Nine groups: the last one of the layout proper and the eight of the extended data. Including
    // the 330 shows that the data follows it with nothing in between. The centre has only x and y,
    // so z is written as 0.
    const Record tail(r.end() - 9, r.end());
    EXPECT_EQ(tail, (Record{"330 s 50", "1001 s ZENDRAL", "1000 s PSVIEW", "1002 s {", "1010 r 4.5",
                            "1020 r -3", "1030 r 0", "1040 r 7.25", "1002 s }"}));
}

TEST(DxfWriteObjectsTail, PaperViewThatIsNotFiniteIsLeftOut) {
    for (const PaperView& view :
         {PaperView{{0, 0}, kNan}, PaperView{{kInf, 0}, 1}, PaperView{{0, kNan}, 1}}) {
        Fixture f;
        Layout sheet = Layout::make("Sheet", 1);
        sheet.paperView = view;
        f.set_layouts({sheet});
        EXPECT_EQ(f.layout("Sheet").back(), "330 s 50");
    }
}

TEST(DxfWriteObjectsTail, NoPaperLayoutsLeavesTheModelLayoutAlone) {
    Fixture f;
    f.set_layouts({});
    const auto recs = f.write();
    // Eight records up to the last scale, then the dictionary and the model layout. An assertion
    // is needed because the lines below index the records without a bounds check.
    ASSERT_EQ(recs.size(), 10u);
    EXPECT_EQ(recs[8], (Record{"0 s DICTIONARY", "5 s 40", "330 s C", "100 s AcDbDictionary",
                               "281 i 1", "3 s Model", "350 s 41"}));
    EXPECT_EQ(recs[9].at(0), "0 s LAYOUT");
}

// ---- read back through the reader's OBJECTS scan ----------------------

struct ReadBack {
    // The reader's scan fills these two separately: the page setups arrive as layout records,
    // while paper views, scales and associations land in the objects.
    dxf_read::Objects objects;
    std::vector<dxf_read::LayoutRecord> layouts;
};

ReadBack read_back(const std::vector<Tag>& tags) {
    ReadBack out;
    // Takes the bare groups of the tail, without a section header or an ENDSEC around them.
    dxf_read::objects_section(tags, out.objects, out.layouts);
    return out;
}

TEST(DxfWriteObjectsTail, LayoutsReadBackWithTheirPageSetups) {
    Fixture f;
    Layout a = Layout::make("Plan", 1);
    a.page.device = "DWF6 ePlot.pc3";
    a.page.paper = "ISO A1 (594.00 x 841.00 MM)";
    a.page.widthMm = 594;
    a.page.heightMm = 841;
    a.page.marginsMm = {5, 6, 7, 8};
    a.page.landscape = false;
    a.page.plotArea = "window";
    a.page.scaleToFit = false;
    // A scale neither 1 nor fitted has to survive the trip as it is. The second layout covers the
    // other side: fitted, but with its scale of 4 still read back.
    a.page.scale = 0.02;
    a.page.plotStyleTable = "monochrome.ctb";
    a.page.center = true;
    a.page.lineweights = false;
    a.page.showPlotStyles = true;
    a.paperView = PaperView{{120.5, 80.25}, 300};
    Layout b = Layout::make("Details", 2);
    b.page.plotArea = "limits";
    b.page.scaleToFit = true;
    b.page.scale = 4;
    f.set_layouts({a, b});
    // The writer is called directly because the reader needs the groups themselves, not the texts
    // that the fixture's write() makes of them.
    dxf_write::write_objects_tail(f.w, f.ctx, f.prep);

    const ReadBack back = read_back(f.w.tags);
    ASSERT_EQ(back.layouts.size(), 3u);
    PageSetup model;
    // The model layout is written with plot type 1 and standard scale 0, which the reader turns
    // into "extents" and scale to fit. The other fields keep their defaults.
    model.plotArea = "extents";
    model.scaleToFit = true;
    // Each record gives the paper units the drawing's MEASUREMENT chooses
    // for a page setup without its own: inches, in a drawing without it.
    for (PageSetup* page : {&model, &a.page, &b.page}) page->paperUnits = 0;
    EXPECT_EQ(back.layouts[0].name, "Model");
    EXPECT_EQ(back.layouts[0].tab_order, 0u);
    EXPECT_EQ(back.layouts[0].block_record, "1E");
    EXPECT_EQ(back.layouts[0].page, model);
    EXPECT_EQ(back.layouts[1].name, "Plan");
    EXPECT_EQ(back.layouts[1].tab_order, 1u);
    EXPECT_EQ(back.layouts[1].block_record, "50");
    EXPECT_EQ(back.layouts[1].page, a.page);
    EXPECT_EQ(back.layouts[2].name, "Details");
    EXPECT_EQ(back.layouts[2].tab_order, 2u);
    EXPECT_EQ(back.layouts[2].block_record, "51");
    EXPECT_EQ(back.layouts[2].page, b.page);

    // Only the first layout was given a view, so exactly one comes back. It is tied to its layout
    // by name and not by handle.
    ASSERT_EQ(back.objects.paper_views.size(), 1u);
    EXPECT_EQ(back.objects.paper_views[0].layout, "Plan");
    EXPECT_EQ(back.objects.paper_views[0].cx, 120.5);
    EXPECT_EQ(back.objects.paper_views[0].cy, 80.25);
    EXPECT_EQ(back.objects.paper_views[0].height, 300);
}

TEST(DxfWriteObjectsTail, ScalesReadBack) {
    Fixture f;
    f.prep.scales = {{AnnoScale::make("1:1", 1, 1), "25"},
                     {AnnoScale::make("1:50", 1, 50), "26"},
                     {AnnoScale::make("1/4\" = 1'-0\"", 0.25, 12), "27"},
                     {AnnoScale::make("10:1", 10, 1), "28"}};
    dxf_write::write_objects_tail(f.w, f.ctx, f.prep);
    std::vector<AnnoScale> want;
    // The names must come from the SCALE records, since the dictionary keys are only S0, S1 and so
    // on. The handle, the second member of each pair, is not part of what is read back.
    for (const auto& s : f.prep.scales) want.push_back(s.first);
    EXPECT_EQ(read_back(f.w.tags).objects.scales, want);
}

TEST(DxfWriteObjectsTail, DimassocReadsBackAsAssociations) {
    // A drawing apart from the fixture's own. It supplies real handles for the objects and later
    // takes the associations when they are resolved.
    Drawing d = Drawing::bare();
    const auto line = d.add(zendral_model::Space::model(), {},
                            zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}});
    const auto circle = d.add(zendral_model::Space::model(), {},
                              zendral_model::EntityKind{zendral_model::Circle{{20, 0, 0}, 5}});
    zendral_model::Dimension dim;
    dim.kind = zendral_model::DimKind{zendral_model::DimKind::Aligned{}};
    const auto dim_handle =
        d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{std::move(dim)});
    // The handles are dereferenced below, so the test has to stop here if one of the entities
    // could not be added.
    ASSERT_TRUE(line && circle && dim_handle);

    Fixture f;
    OsnapRef end;
    end.snap_type = 1; // endpoint, nearer the line's end
    end.entity = *line;
    // Lies on the line's second point, which makes the endpoint snap read back as End.
    end.point = {10, 0, 0};
    OsnapRef quadrant;
    quadrant.snap_type = 5;
    quadrant.entity = *circle;
    // Straight above the centre (20, 0) at the radius 5, so the direction (0, 5) gives the angle
    // pi / 2.
    quadrant.point = {20, 5, 0};
    // Bits 3 announce two references, which are assigned in order: the first to p13 and the second
    // to p14.
    f.ctx.assoc_objects.emplace(*dim_handle, assoc("30", "31", {end, quadrant}, 3));
    dxf_write::write_objects_tail(f.w, f.ctx, f.prep);

    const ReadBack back = read_back(f.w.tags);
    ASSERT_EQ(back.objects.dim_assocs.size(), 1u);
    // Second step of reading: the scan has only collected the records, and this call looks up
    // their handles in the drawing and stores the result in the dimension. It must run before the
    // dimension is examined.
    dxf_read::dim_assocs(back.objects, d);
    const auto* got = (*d.entity(*dim_handle))->kind.get<zendral_model::Dimension>();
    ASSERT_NE(got, nullptr);
    const std::vector<zendral_model::DimAssoc> want{
        {"p13", *line, {zendral_model::AssocSnap::End{}}},
        {"p14", *circle, {zendral_model::AssocSnap::OnCircle{zendral_geom::kPi / 2}}}};
    EXPECT_EQ(got->assoc, want);
}

TEST(DxfWriteObjectsTail, DimassocOfP14AloneReadsBackAsP14) {
    Drawing d = Drawing::bare();
    const auto line = d.add(zendral_model::Space::model(), {},
                            zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}});
    zendral_model::Dimension dim;
    dim.kind = zendral_model::DimKind{zendral_model::DimKind::Linear{0.0}};
    const auto dim_handle =
        d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{std::move(dim)});
    ASSERT_TRUE(line && dim_handle);

    Fixture f;
    OsnapRef mid;
    mid.snap_type = 2;
    mid.entity = *line;
    mid.point = {5, 0, 0};
    // With bits 2 the only reference belongs to p14, although it is first in the list. A reader
    // that went by position alone would assign it to p13.
    f.ctx.assoc_objects.emplace(*dim_handle, assoc("30", "31", {mid}, 2));
    const auto recs = f.write();
    // Record 9 is the DIMASSOC, after its DICTIONARY at 8. Checking group 90 here separates an
    // error in writing the bits from one in reading them.
    EXPECT_EQ(value_of(recs.at(9), 90), "2");

    const ReadBack back = read_back(f.w.tags);
    dxf_read::dim_assocs(back.objects, d);
    const auto* got = (*d.entity(*dim_handle))->kind.get<zendral_model::Dimension>();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->assoc, (std::vector<zendral_model::DimAssoc>{
                              {"p14", *line, {zendral_model::AssocSnap::Mid{}}}}));
}

} // namespace write_objects_tail_test
} // namespace
} // namespace zendral_io
