// The Properties palette's frame: what a selection gives (filter label, kind
// groups, common values), which bands and row sets each state draws, the
// header row's commands, the rows' recorded edits run once after the rows,
// and the model reused until the document or the selection changes.
#include "zendral_ui/palettes/properties.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::palettes {

// GoogleTest finds PrintTo through the namespace of its argument, so these two stand in the
// palettes' namespace. Inside the unnamed namespace below, that lookup would miss them and
// failures would print raw bytes.
void PrintTo(const NumberRow& r, std::ostream* os) {
    *os << "{" << r.label << ", " << r.key << ", " << r.text << "}";
}
// The order is that of the braces in the expected values below: colour, layer, linetype, linetype
// scale, lineweight, transparency.
void PrintTo(const CommonValues& c, std::ostream* os) {
    *os << "{" << c.color << ", " << c.layer << ", " << c.linetype << ", " << c.ltscale << ", "
        << c.lineweight << ", " << c.transparency << "}";
}

namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_color::Color;
using zendral_engine::Session;
using zendral_model::Circle;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Point;
using zendral_model::Space;

// Horizontal 3 and vertical 4 give a length of exactly 5.0000 and an angle of 53.1301, the numbers
// that the row tests expect.
EntityKind line_kind() {
    return EntityKind{Line{{0, 0, 0}, {3, 4, 0}}};
}
EntityKind circle_kind(double x = 1, double y = 2) {
    return EntityKind{Circle{{x, y, 0}, 1.5}};
}

// The other properties stay at their defaults, which the palette shows as layer "0", linetype
// scale 1.0000 and ByLayer for the rest.
Common with_color(Color c) {
    Common common;
    common.color = c;
    return common;
}

// An application with one drawing and the palette's commands recording
// their calls.
struct Palette {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    // Tests put their own functions in here to watch or to make edits. The frame reads the member
    // as it draws, so a set changed after construction is used from the next frame on.
    RowSets rows;

    Palette() {
        // The recorded calls are shared between fixtures, so those of an earlier test have to go
        // before this one counts its own.
        calls().clear();
        app.session.new_drawing(false);
        auto& extra = app.session.extra_commands;
        // These record a call and then run the command, so a test can check both what was sent and
        // what it did to the session.
        extra.push_back(recording<"select">());
        extra.push_back(recording<"setvar">());
        extra.push_back(recording<"properties.set">());
        extra.push_back(recording<"blocks.reference.set">());
        extra.push_back(recording<"color">());
        toolkit.content = [this] { properties_section(app, rows); };
    }

    Drawing& drawing() { return **app.session.doc_mut(); }
    // Puts the object straight into the drawing, without a command and without an undo step, and
    // returns its handle for the selection.
    Handle add(EntityKind kind, Common common = {}, Space space = Space::model()) {
        auto h = drawing().add(space, std::move(common), std::move(kind));
        EXPECT_TRUE(h);
        return *h;
    }
    // Handles go in as given. Tests use this to select handles that name no object.
    void select(std::vector<Handle> handles) { app.session.set_selection(std::move(handles)); }
    // The first combo listed is the selection filter, as it stands above the rows. The result is
    // empty when no combo is drawn, as happens without a drawing.
    std::string filter() const {
        for (const control::Widget& w : control::widgets())
            if (std::string_view(w.role) == "combo") return w.label;
        return "";
    }
};

// --- What a selection gives ---

TEST(PaletteModel, KindGroupsFollowTheFirstOccurrenceOfEachKind) {
    Drawing d = Drawing::bare();
    const Handle l1 = *d.add(Space::model(), {}, line_kind());
    const Handle c1 = *d.add(Space::model(), {}, circle_kind());
    const Handle c2 = *d.add(Space::model(), {}, circle_kind());
    const Handle paper = *d.add(Space::paper("Layout1"), {}, EntityKind{Point{}});
    // No object has this handle. It stands for a selected object that is gone from the drawing.
    const Handle stale{0x9999};
    struct Case {
        std::vector<Handle> selection;
        std::string label;
        std::vector<KindGroup> groups;
    };
    // For {c1, l1, c2} the circle comes first, so its group leads and takes c2 as well, ahead of
    // the line. Several kinds read "All (n)", one kind its name, with a count from two objects on.
    // Only found objects count: a stale handle and a line read "Line". An object in a layout is
    // found like one in model space.
    const std::vector<Case> cases = {
        {{}, "No selection", {}},
        {{l1}, "Line", {{"Line", {l1.hex()}}}},
        {{c1, c2}, "Circle (2)", {{"Circle", {c1.hex(), c2.hex()}}}},
        {{c1, l1, c2}, "All (3)", {{"Circle", {c1.hex(), c2.hex()}}, {"Line", {l1.hex()}}}},
        {{stale}, "No selection", {}},
        {{stale, l1}, "Line", {{"Line", {l1.hex()}}}},
        {{paper, l1}, "All (2)", {{"Point", {paper.hex()}}, {"Line", {l1.hex()}}}},
    };
    for (const Case& c : cases) {
        const PaletteModel m = palette_model(d, c.selection);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(filter_label(m.groups, m.found), c.label);
        EXPECT_EQ(m.groups, c.groups);
        // Every handle is sent, stale ones too.
        ASSERT_EQ(m.handles.size(), c.selection.size());
        for (std::size_t i = 0; i < c.selection.size(); ++i)
            EXPECT_EQ(m.handles[i], c.selection[i].hex());
    }
    // Handles are sent as capital hexadecimal digits without a prefix or leading zeros: 42 is 2A.
    EXPECT_EQ(Handle{42}.hex(), "2A");
}

// A selection large enough to be looked up on several threads gives what
// the walk of one handle after another gives: handles, groups and the first
// object in selection order, stale handles sent but not counted.
TEST(PaletteModel, ALargeSelectionKeepsItsOrder) {
    Drawing d = Drawing::bare();
    std::vector<Handle> selection;
    std::vector<std::string> lines;
    std::vector<std::string> circles;
    for (int i = 0; i < 30'000; ++i) {
        // Of three objects in a row, the second is a circle: 20,000 lines and 10,000 circles in
        // total. Lines have colour 1 and circles 2, so the shared colour must come out as
        // "*VARIES*".
        const bool line = i % 3 != 1;
        selection.push_back(*d.add(Space::model(),
                                   with_color(Color::Index{std::uint8_t(line ? 1 : 2)}),
                                   line ? line_kind() : circle_kind()));
        (line ? lines : circles).push_back(selection.back().hex());
    }
    // The newest first, so that the order is not the drawing's, and two
    // stale handles, one of them in front.
    std::reverse(selection.begin(), selection.end());
    // The expected lists are turned round together with the selection, since a group holds its
    // handles in selection order.
    std::reverse(lines.begin(), lines.end());
    std::reverse(circles.begin(), circles.end());
    const Handle stale{0xFFFFFF0};
    // Placed well inside the selection, where dropping it or counting it would shift the results
    // of whatever part of the work meets it.
    selection.insert(selection.begin() + 12'345, stale);

    PaletteModel m = palette_model(d, selection);
    // Has to hold before the loop below reads `m.handles` by index. Asserting inside that loop
    // stops at the first wrong handle instead of reporting thousands.
    ASSERT_EQ(m.handles.size(), selection.size());
    for (std::size_t i = 0; i < selection.size(); ++i)
        ASSERT_EQ(m.handles[i], selection[i].hex()) << i;
    // The newest is object 29,999: a line.
    EXPECT_EQ(m.groups, (std::vector<KindGroup>{{"Line", lines}, {"Circle", circles}}));
    // One less than the number of handles sent, as the stale one names no object.
    EXPECT_EQ(m.found, 30'000u);
    ASSERT_TRUE(m.first);
    EXPECT_EQ(m.first->handle, selection.front());
    EXPECT_EQ(m.common.color, "*VARIES*");
    EXPECT_EQ(m.common.layer, "0");

    // Now the selection starts with a handle that names nothing. The first object is not searched
    // for further on, so `first` stays empty, while the found count is the same as before.
    selection.insert(selection.begin(), stale);
    m = palette_model(d, selection);
    EXPECT_FALSE(m.first) << "a stale first handle names no object";
    EXPECT_EQ(m.handles.front(), stale.hex());
    EXPECT_EQ(m.found, 30'000u);
}

// A selection large enough to be worked out on several cores, in the
// drawing's order or not, with objects in paper space and stale handles
// among it: the shared texts are those of each row over the selection, and
// the kind groups hold the found handles in selection order.
TEST(PaletteModel, ALargeSelectionInAnyOrderGivesEachRowsText) {
    Drawing d = Drawing::bare();
    std::vector<Handle> in_order;
    for (int i = 0; i < 20'000; ++i) {
        Common c = with_color(Color::Index{1});
        // A difference this far along must still be seen: a result taken from the first part of
        // the selection alone would say layer "0".
        if (i == 17'001) c.layer = "Walls"; // one object late in the selection differs
        if (i == 9'000) c.ltscale = -0.0;
        in_order.push_back(*d.add(Space::model(), c, i % 7 == 3 ? circle_kind() : line_kind()));
    }
    const Handle paper = *d.add(Space::paper("Layout1"), with_color(Color::Index{1}), line_kind());
    std::vector<Handle> with_paper = in_order;
    // The layout's object goes in at 5,000 and the stale handle at 6,000, so both interrupt a run
    // of handles that otherwise follow the drawing's order.
    with_paper.insert(with_paper.begin() + 5'000, paper);
    with_paper.insert(with_paper.begin() + 6'000, Handle{0xFFFFFF0});
    std::vector<Handle> shuffled = with_paper;
    // Turns the middle round and leaves 100 handles at either end, so one selection runs both with
    // and against the drawing's order.
    std::reverse(shuffled.begin() + 100, shuffled.end() - 100);
    std::vector<Handle> stale_first = in_order;
    stale_first.insert(stale_first.begin(), Handle{0xFFFFFF1});

    const std::vector<Handle>* selections[] = {&in_order, &with_paper, &shuffled, &stale_first};
    for (const std::vector<Handle>* selection : selections) {
        const PaletteModel m = palette_model(d, *selection);
        // A stale first handle names no object, and the rows show no values.
        const bool front = d.entity(selection->front()) != nullptr;
        EXPECT_EQ(m.first.has_value(), front);
        if (front) {
            // `common_value` gives one row's text over the whole selection. The model, which works
            // out its six texts together, must agree with it on each of them.
            EXPECT_EQ(m.common, (CommonValues{common_value(*selection, d, color_text),
                                              common_value(*selection, d, layer_text),
                                              common_value(*selection, d, linetype_text),
                                              common_value(*selection, d, ltscale_text),
                                              common_value(*selection, d, lineweight_text),
                                              common_value(*selection, d, transparency_text)}));
        }
        // Builds the expected groups by the plainest method, one handle after another, so the
        // large-selection result is held against an independent one.
        std::vector<KindGroup> groups;
        std::size_t found = 0;
        for (const Handle h : *selection) {
            const zendral_model::EntityPtr* e = d.entity(h);
            if (e == nullptr) continue;
            ++found;
            const std::string kind = (*e)->kind.type_name();
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const KindGroup& k) { return k.kind == kind; });
            // `insert` returns the place of the new group, so `g` is valid even if the vector had
            // to move its contents.
            if (g == groups.end()) g = groups.insert(groups.end(), KindGroup{kind, {}});
            g->handles.push_back(h.hex());
        }
        EXPECT_EQ(m.groups, groups);
        EXPECT_EQ(m.found, found);
    }
    // The drawn-order selection holds one object on "Walls" and one with another linetype scale,
    // so those two vary, while colour 1 is shared and reads "Red".
    const PaletteModel m = palette_model(d, in_order);
    EXPECT_EQ(m.common.layer, "*VARIES*");
    EXPECT_EQ(m.common.ltscale, "*VARIES*");
    EXPECT_EQ(m.common.color, "Red");
}

TEST(PaletteModel, CommonValuesAreSharedTextsOrVaries) {
    Drawing d = Drawing::bare();
    Common red = with_color(Color::Index{1});
    red.layer = "Walls";
    // This and the 1.00002 below differ as numbers, but both print as 1.0000. Values are compared
    // by the text shown, so the row gives 1.0000 and not "*VARIES*".
    red.ltscale = 1.00001;
    // The weight is in hundredths of a millimetre: 25 shows as "0.25 mm".
    red.lineweight = zendral_model::Lineweight::of_mm100(25);
    red.transparency = zendral_model::Transparency::of_percent(35);
    Common blue = red;
    blue.color = Color::Index{5};
    blue.ltscale = 1.00002;
    const Handle r = *d.add(Space::model(), red, line_kind());
    const Handle b = *d.add(Space::model(), blue, circle_kind());
    const Handle stale{0x7777};

    // The stale handle between the two objects has no values and so must not make the texts vary.
    const PaletteModel both = palette_model(d, {r, stale, b});
    EXPECT_EQ(both.common,
              (CommonValues{"*VARIES*", "Walls", "ByLayer", "1.0000", "0.25 mm", "35"}));
    const PaletteModel one = palette_model(d, {b});
    EXPECT_EQ(one.common.color, "Blue");
    ASSERT_TRUE(one.first);
    EXPECT_EQ(one.first->handle, b);
    // With no object found there is no shared text to show, and the function answers "*VARIES*",
    // not an empty text.
    EXPECT_EQ(common_value({stale}, d, color_text), "*VARIES*");

    EXPECT_EQ(four_decimals(1.0), "1.0000");
    EXPECT_EQ(four_decimals(2.71828), "2.7183");
}

// The model's shared texts are those each General row's own text gives over
// the selection, whatever the objects hold.
TEST(PaletteModel, CommonValuesAgreeWithEachRowsText) {
    const auto scaled = [](double ltscale) {
        Common c;
        c.ltscale = ltscale;
        return c;
    };
    Common walls;
    walls.layer = "Walls";
    Common teal = with_color(Color::True{{0, 128, 128}});
    teal.lineweight = zendral_model::Lineweight::of_mm100(25);
    struct Case {
        const char* what;
        std::vector<Common> objects;
        CommonValues common;
    };
    // Zero and minus zero are the reverse of the rounding case above: they are equal as numbers
    // but print with and without a sign, so the row varies. The last case puts the different
    // object at the end, where stopping early would miss it.
    const std::vector<Case> cases = {
        {"one object", {walls}, {"ByLayer", "Walls", "ByLayer", "1.0000", "ByLayer", "ByLayer"}},
        {"equal true colours and weights",
         {teal, teal, teal},
         {"0,128,128", "0", "ByLayer", "1.0000", "0.25 mm", "ByLayer"}},
        // Equal as numbers, yet they print differently.
        {"zero and minus zero",
         {scaled(0.0), scaled(-0.0)},
         {"ByLayer", "0", "ByLayer", "*VARIES*", "ByLayer", "ByLayer"}},
        {"the last object differs",
         {Common{}, Common{}, walls},
         {"ByLayer", "*VARIES*", "ByLayer", "1.0000", "ByLayer", "ByLayer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::bare();
        std::vector<Handle> selection;
        for (const Common& common : c.objects) {
            selection.push_back(*d.add(Space::model(), common, line_kind()));
            // One follows each object, the last one included, so skipping has to work between
            // objects and at the end of the selection.
            selection.push_back(Handle{0xFFFF}); // stale handles are skipped
        }
        const CommonValues m = palette_model(d, selection).common;
        EXPECT_EQ(m, c.common);
        // Pairs each text of the model with the function of its own row, so a pair of fields
        // swapped in the model would show here.
        const std::pair<std::string, ObjectText> rows[] = {
            {m.color, color_text},           {m.layer, layer_text},
            {m.linetype, linetype_text},     {m.ltscale, ltscale_text},
            {m.lineweight, lineweight_text}, {m.transparency, transparency_text},
        };
        for (const auto& [shown, text] : rows) EXPECT_EQ(shown, common_value(selection, d, text));
    }
}

TEST(PaletteModel, UnitPairDefaultsWhenMissingOrNotAnInteger) {
    zendral_model::Header h;
    // Neither variable is set yet, so both parts take their defaults: unit format 2 and precision
    // 4.
    EXPECT_EQ(unit_pair(h), (UnitPair{2, 4}));
    h.set("LUNITS", zendral_model::HVal::Int{4});
    // A text is no number, so the precision falls back to 4, while the unit format set above is
    // kept: the two are judged separately.
    h.set("LUPREC", zendral_model::HVal::Str{"x"});
    EXPECT_EQ(unit_pair(h), (UnitPair{4, 4}));
    // A real with a whole value is accepted as that integer.
    h.set("LUPREC", zendral_model::HVal::Real{2.0});
    EXPECT_EQ(unit_pair(h), (UnitPair{4, 2}));
}

TEST(PaletteModel, CircleCentreKeysBecomeOneCentre) {
    const Circle c{{1, 2, 0}, 1};
    struct Case {
        json in;
        json out;
    };
    // The centre is (1,2). Typing 5 for x gives [5,2], typing 7 for y gives [1,7]. The key `cx` or
    // `cy` goes away, and a radius passes through untouched.
    const Case cases[] = {
        {{{"handles", {"2A"}}, {"cx", 5.0}}, {{"handles", {"2A"}}, {"center", {5.0, 2.0}}}},
        {{{"handles", {"2A"}}, {"cy", 7.0}}, {{"handles", {"2A"}}, {"center", {1.0, 7.0}}}},
        {{{"handles", {"2A"}}, {"radius", 3.0}}, {{"handles", {"2A"}}, {"radius", 3.0}}},
    };
    for (const Case& k : cases) {
        // A copy, because the rewrite changes its argument in place and the failure message still
        // needs the input.
        json args = k.in;
        rewrite_circle_center(args, c);
        EXPECT_EQ(args, k.out) << k.in.dump();
    }
    json args = {{"cy", 7.0}};
    // JSON has no infinity, so the coordinate taken from the circle becomes null, while the typed
    // 7 is kept.
    rewrite_circle_center(args, Circle{{std::numeric_limits<double>::infinity(), 2, 0}, 1});
    EXPECT_EQ(args, (json{{"center", {nullptr, 7.0}}}));
}

TEST(PaletteModel, NumberRowsShowTheirKindsValues) {
    constexpr double kPi = 3.14159265358979323846;
    // The angles lie outside 0 to 360 degrees on purpose. They are shown without being brought
    // into range: -90.0000, and 7 radians as 401.0705.
    zendral_model::Arc arc{{0, 0, 0}, 2, -kPi / 2, 7.0};
    zendral_model::Text text;
    text.height = 2.5;
    text.rotation = kPi / 2;
    text.widthFactor = 0.8;
    zendral_model::MText mtext;
    mtext.height = 3;
    mtext.width = 40;
    zendral_model::Insert insert;
    insert.rotation = kPi / 4;
    insert.scale = {2, 3, 1};
    zendral_model::Hatch hatch;
    hatch.scale = 0.5;
    hatch.angle = kPi / 6;
    struct Case {
        const char* what;
        EntityKind kind;
        UnitPair units;
        std::vector<NumberRow> rows;
    };
    // The precision {2, 2} shortens lengths but leaves angles at four decimals. In feet and inches
    // a radius of 18.5 is 1'-6 1/2" and the circumference, 116.24, is rounded to the quarter inch
    // as 9'-8 1/4". The area is not a length and stays a decimal number. A line of no length has
    // no direction and shows angle 0.
    const std::vector<Case> cases = {
        {"a line", line_kind(), {}, {{"Length", "length", "5.0000"}, {"Angle", "angle", "53.1301"}}},
        {"a line to the left",
         EntityKind{Line{{1, 1, 0}, {0, 1, 0}}},
         {2, 2},
         {{"Length", "length", "1.00"}, {"Angle", "angle", "180.0000"}}},
        {"a line downwards",
         EntityKind{Line{{0, 0, 0}, {0, -1, 0}}},
         {},
         {{"Length", "length", "1.0000"}, {"Angle", "angle", "270.0000"}}},
        {"a line of no length", EntityKind{Line{}}, {}, {{"Length", "length", "0.0000"}, {"Angle", "angle", "0.0000"}}},
        {"a circle",
         circle_kind(1, 2),
         {},
         {{"Center X", "cx", "1.0000"},
          {"Center Y", "cy", "2.0000"},
          {"Radius", "radius", "1.5000"},
          {"Diameter", "diameter", "3.0000"},
          {"Circumference", "circumference", "9.4248"},
          {"Area", "area", "7.0686"}}},
        {"a circle in feet and inches",
         EntityKind{Circle{{0, 0, 0}, 18.5}},
         {4, 2},
         {{"Center X", "cx", "0'-0\""},
          {"Center Y", "cy", "0'-0\""},
          {"Radius", "radius", "1'-6 1/2\""},
          {"Diameter", "diameter", "3'-1\""},
          {"Circumference", "circumference", "9'-8 1/4\""},
          {"Area", "area", "1075.2101"}}},
        {"an arc, angles as stored",
         EntityKind{arc},
         {},
         {{"Radius", "radius", "2.0000"},
          {"Start angle", "startAngle", "-90.0000"},
          {"End angle", "endAngle", "401.0705"}}},
        {"a polyline", EntityKind{zendral_model::LwPolyline{{}, false, 0.25}}, {}, {{"Global width", "width", "0.2500"}}},
        {"a text",
         EntityKind{zendral_model::Boxed<zendral_model::Text>(text)},
         {},
         {{"Height", "height", "2.5000"},
          {"Rotation", "rotation", "90.0000"},
          {"Width factor", "widthFactor", "0.8000"}}},
        {"a multiline text",
         EntityKind{zendral_model::Boxed<zendral_model::MText>(mtext)},
         {},
         {{"Text height", "height", "3.0000"}, {"Defined width", "width", "40.0000"}}},
        {"a block reference",
         EntityKind{zendral_model::Boxed<zendral_model::Insert>(insert)},
         {},
         {{"Rotation", "rotation", "45.0000"}, {"Scale", "scale", "2.0000"}}},
        {"a hatch",
         EntityKind{zendral_model::Boxed<zendral_model::Hatch>(hatch)},
         {},
         {{"Scale", "scale", "0.5000"}, {"Angle", "angle", "30.0000"}}},
        {"a point", EntityKind{Point{}}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(number_rows(c.kind, c.units), c.rows) << c.what;
}

// --- Frames ---

TEST(PropertiesPalette, WithoutADrawingOnlyTheTitleAndTabsAreDrawn) {
    Palette p;
    // Takes away the document that the fixture opened, which leaves the application running
    // without a drawing.
    p.app.session.docs.clear();
    bool drew_rows = false;
    // One function serves for both row sets, so the flag tells whether either of them was called.
    p.rows.current = p.rows.general = [&](RowFrame&) { drew_rows = true; };
    p.toolkit.frames(2);
    EXPECT_TRUE(p.toolkit.widget("My"));
    EXPECT_FALSE(p.toolkit.widget("Select Objects"));
    EXPECT_EQ(p.filter(), "");
    EXPECT_FALSE(drew_rows);
    // With no drawing there must be no model held either, so nothing of a closed document can be
    // shown.
    EXPECT_EQ(held_palette(), nullptr);
}

TEST(PropertiesPalette, EachStateDrawsItsBandsAndRowSet) {
    struct Case {
        const char* what;
        // Index 3 is the handle that names no object. Put first, it gives the filter label "Line"
        // for the object found behind it, but neither General nor Geometry.
        std::vector<int> picks; // indexes into the drawing's objects
        std::string filter;
        std::vector<std::string> bands;
        std::string rows; // the row sets drawn, in order
    };
    const std::vector<Case> cases = {
        {"nothing", {}, "No selection", {"Properties"}, "current"},
        {"one line", {0}, "Line", {"Properties", "General", "Geometry"}, "general geometry"},
        {"two lines", {0, 1}, "Line (2)", {"Properties", "General"}, "general"},
        {"a point", {2}, "Point", {"Properties", "General", "Geometry"}, "general geometry"},
        {"a stale first handle", {3, 0}, "Line", {"Properties"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Palette p;
        const std::vector<Handle> objects = {p.add(line_kind()), p.add(line_kind()),
                                             p.add(EntityKind{Point{}}), Handle{0xFFFF}};
        std::vector<Handle> selection;
        for (int i : c.picks) selection.push_back(objects[static_cast<std::size_t>(i)]);
        p.select(selection);
        std::string drawn;
        // Makes a function that adds its name to `drawn`, with a space between names, so the text
        // gives both which sets ran and in which order.
        const auto note = [&](const char* name) {
            return [&drawn, name](RowFrame&) { drawn += drawn.empty() ? name : std::string(" ") + name; };
        };
        p.rows = {note("current"), note("general"), note("geometry")};
        // Just one frame: a second would add the same names to `drawn` again.
        p.toolkit.frame();
        EXPECT_EQ(p.filter(), c.filter);
        EXPECT_EQ(p.toolkit.labels("heading"), c.bands);
        EXPECT_EQ(drawn, c.rows);
        EXPECT_TRUE(p.toolkit.widget("Select Objects"));
        EXPECT_TRUE(p.toolkit.widget("Quick Select"));
    }
}

TEST(PropertiesPalette, WithNothingSelectedTheFilterOpensNothing) {
    Palette p;
    p.toolkit.frame();
    p.toolkit.click("No selection");
    p.toolkit.frame();
    // The entries of an open filter list are recorded as buttons, so a list opened by the click
    // would raise this number above three.
    EXPECT_TRUE(p.toolkit.labels("button").size() == 3u) << "only the three header buttons";
    EXPECT_TRUE(calls().empty());
}

TEST(PropertiesPalette, ChoosingAKindSelectsItAndTheSameFrameShowsIt) {
    Palette p;
    // The circles are selected on either side of the line, so the list must join them in one
    // entry, placed first.
    const Handle c1 = p.add(circle_kind());
    const Handle line = p.add(line_kind());
    const Handle c2 = p.add(circle_kind());
    p.select({c1, line, c2});
    std::vector<std::vector<std::string>> seen;
    bool geometry = false;
    p.rows.general = [&](RowFrame& f) { seen.push_back(f.model.handles); };
    p.rows.geometry = [&](RowFrame&) { geometry = true; };
    p.toolkit.frame();
    EXPECT_EQ(p.filter(), "All (3)");

    p.toolkit.open("All (3)");
    const std::vector<std::string> entries = {"Circle (2)", "Line (1)"};
    std::vector<std::string> listed;
    // The header's tools are buttons too, so just the two expected entries are picked out, in the
    // order drawn.
    for (const std::string& l : p.toolkit.labels("button"))
        if (l == entries[0] || l == entries[1]) listed.push_back(l);
    EXPECT_EQ(listed, entries);

    seen.clear();
    const auto entry = p.toolkit.widget("Line (1)");
    ASSERT_TRUE(entry);
    ImGuiIO& io = ImGui::GetIO();
    // The press and the release are made by hand, one frame each, so that the frame of the release
    // can be looked at alone. The point lies just inside the entry's left edge, at half its
    // height.
    io.MousePos = ImVec2(entry->rect[0] + 4, entry->rect[1] + entry->rect[3] / 2);
    io.MouseDown[0] = true;
    p.toolkit.frame();
    io.MouseDown[0] = false;
    // Drops what the frame of the press drew, so `seen` holds nothing but the frame that follows.
    seen.clear();
    p.toolkit.frame(); // the release: the entry is chosen
    ASSERT_EQ(calls_of("select").size(), 1u);
    EXPECT_EQ(calls_of("select")[0].args, (json{{"handles", {line.hex()}}}));
    EXPECT_EQ(p.app.session.selection(), std::vector<Handle>{line});
    ASSERT_EQ(seen.size(), 1u);
    // The choice has to take effect before the rows are drawn. Otherwise this frame would still
    // show the three handles of the old selection.
    EXPECT_EQ(seen[0], std::vector<std::string>{line.hex()}) << "rows of the same frame";
    // Geometry rows need a single selected object, so they can have been drawn only after the
    // choice left the line alone.
    EXPECT_TRUE(geometry);
    p.toolkit.frame();
    EXPECT_EQ(p.filter(), "Line");
    EXPECT_FALSE(p.toolkit.widget("Line (1)")) << "the list closed";
}

TEST(PropertiesPalette, TheFilterListOpensAndClosesOnClicks) {
    Palette p;
    p.select({p.add(line_kind())});
    p.toolkit.frame();
    p.toolkit.open("Line");
    EXPECT_TRUE(p.toolkit.widget("Line (1)"));
    p.toolkit.frames(3);
    EXPECT_TRUE(p.toolkit.widget("Line (1)")) << "stays open across frames";
    // Clicking the filter itself again closes the list without choosing a kind, so no `select` is
    // sent.
    p.toolkit.click("Line");
    EXPECT_FALSE(p.toolkit.widget("Line (1)"));
    EXPECT_TRUE(calls().empty());
}

TEST(PropertiesPalette, ThePickaddToggleSetsTheOtherValue) {
    Palette p;
    // The button's name tells the current state, so it changes with each toggle and has to be
    // looked up under the other text afterwards.
    const char* on = "Toggle PICKADD (on: picks add to the selection)";
    const char* off = "Toggle PICKADD (off: each pick replaces the selection)";
    p.app.session.settings.pickadd = true;
    p.toolkit.frame();
    ASSERT_TRUE(p.toolkit.widget(on));
    EXPECT_EQ(p.toolkit.widget(on)->selected, std::optional<bool>(true));
    p.toolkit.click(on);
    ASSERT_EQ(calls_of("setvar").size(), 1u);
    EXPECT_EQ(calls_of("setvar")[0].args, (json{{"name", "PICKADD"}, {"value", 0}}));
    // Needed besides the comparison above, because the JSON library takes 0 and 0.0 as equal, and
    // the variable must be sent as an integer.
    EXPECT_TRUE(calls_of("setvar")[0].args["value"].is_number_integer());
    EXPECT_FALSE(p.app.session.settings.pickadd);
    p.toolkit.frame();
    ASSERT_TRUE(p.toolkit.widget(off));
    EXPECT_EQ(p.toolkit.widget(off)->selected, std::optional<bool>(false));
    p.toolkit.click(off);
    EXPECT_EQ(calls_of("setvar").back().args, (json{{"name", "PICKADD"}, {"value", 1}}));
}

TEST(PropertiesPalette, TheSelectionToolsStartTheirCommands) {
    Palette p;
    p.toolkit.frame();
    p.toolkit.click("Quick Select");
    EXPECT_EQ(p.app.ui_state.dialog, std::optional<std::string>("qselect"));
    p.toolkit.click("Select Objects");
    // The tool starts a command that waits for input, so it is still running after the click. Its
    // prompt shows that it is the one that asks for objects.
    ASSERT_TRUE(p.app.session.running);
    EXPECT_NE(p.app.session.prompt_text().find("Select objects"), std::string::npos)
        << p.app.session.prompt_text();
}

TEST(PropertiesPalette, TheMyTabFollowsTheStoredFlagAndChangesNothing) {
    for (bool all : {true, false}) {
        Palette p;
        p.app.ui_state.propertiesAll = all;
        p.select({p.add(line_kind())});
        int general = 0;
        p.rows.general = [&](RowFrame&) { ++general; };
        p.toolkit.frame();
        ASSERT_TRUE(p.toolkit.widget("My"));
        // "My" is the counterpart of the stored flag: it is marked as chosen when `propertiesAll`
        // is false.
        EXPECT_EQ(p.toolkit.widget("My")->selected, std::optional<bool>(!all));
        p.toolkit.click("My");
        EXPECT_EQ(p.app.ui_state.propertiesAll, all);
        // One frame from `frame()` and two from the click. The General rows are drawn in each of
        // them, whichever tab is marked.
        EXPECT_EQ(general, 3);
        EXPECT_TRUE(calls().empty());
    }
}

// --- The rows' edits ---

TEST(PropertiesPalette, ACurrentRowEditRunsOnceAfterTheRows) {
    Palette p;
    // The function sets its edit again in each frame, so the single call expected below belongs to
    // a single frame.
    p.rows.current = [](RowFrame& f) {
        f.pending.command = Command{"color", zendral_base::JsonBox(json{{"color", 3}})};
        // A later row of the same frame replaces the earlier edit.
        f.pending.command = Command{"color", zendral_base::JsonBox(json{{"color", 5}})};
    };
    p.toolkit.frame();
    // Both edits were written to the same place and it is read after the rows have been drawn, so
    // the first, colour 3, is not sent.
    ASSERT_EQ(calls_of("color").size(), 1u);
    EXPECT_EQ(calls_of("color")[0].args, (json{{"color", 5}}));
    // The command ran for real. The 0 given here is what would come back if the variable were
    // missing.
    EXPECT_EQ(p.drawing().header.i64("CECOLOR", 0), 5);
}

TEST(PropertiesPalette, SelectionEditsRunAsOnePropertiesSetThenTheCustomSet) {
    Palette p;
    const Handle line = p.add(line_kind());
    const Handle circle = p.add(circle_kind());
    p.select({line, circle});
    // Rows are drawn in each frame, so an edit has to be guarded to be made once. Otherwise each
    // further frame would send it again.
    bool once = true;
    p.rows.general = [&](RowFrame& f) {
        if (!once) return;
        once = false;
        json args = {{"handles", f.model.handles}, {"color", "Red"}};
        f.pending.arguments = zendral_base::JsonBox(args);
        f.pending.custom = zendral_base::JsonBox(json{{"handle", "2A"}, {"name", "Width"}, {"value", "12"}});
    };
    // Taken after the objects are in place, so the difference below is due to the edit alone.
    const std::uint64_t before = p.app.session.docs[0].revision;
    p.toolkit.frame();
    ASSERT_EQ(calls().size(), 2u);
    // The order matters: the common properties go first, as one call for both objects, and the
    // block's own value follows.
    EXPECT_EQ(calls()[0].command, "properties.set");
    EXPECT_EQ(calls()[0].args, (json{{"handles", {line.hex(), circle.hex()}}, {"color", "Red"}}));
    EXPECT_EQ(calls()[1].command, "blocks.reference.set");
    const Drawing& d = *p.app.session.docs[0].drawing;
    EXPECT_EQ((*d.entity(line))->common.color, Color(Color::Index{1}));
    EXPECT_EQ((*d.entity(circle))->common.color, Color(Color::Index{1}));
    // Two objects are recoloured by one command, so the revision goes up by one and one undo takes
    // both back.
    EXPECT_EQ(p.app.session.docs[0].revision, before + 1) << "one change";
    EXPECT_EQ(p.app.session.docs[0].undo.size(), 1u) << "one undo step";
}

TEST(PropertiesPalette, AFailedEditLeavesTheDrawingAndSaysWhy) {
    Palette p;
    const Handle line = p.add(line_kind(), with_color(Color::Index{3}));
    p.select({line});
    bool once = true;
    p.rows.general = [&](RowFrame& f) {
        // `exchange` gives the old value and stores false, so the edit is made in the first frame
        // and in no later one.
        if (std::exchange(once, false))
            f.pending.arguments =
                zendral_base::JsonBox(json{{"handles", f.model.handles}, {"color", "no such colour"}});
    };
    const auto drawing = p.app.session.docs[0].drawing;
    // The second frame shows that a failed edit is dropped and not tried again.
    p.toolkit.frames(2);
    ASSERT_EQ(calls_of("properties.set").size(), 1u);
    EXPECT_EQ(p.app.session.docs[0].drawing, drawing);
    ASSERT_FALSE(p.app.session.history.empty());
    EXPECT_NE(p.app.session.history.back().find("bad colour"), std::string::npos)
        << p.app.session.history.back();
}

TEST(PropertiesPalette, ACircleCentreEditSendsTheWholeCentre) {
    Palette p;
    const Handle circle = p.add(circle_kind(1, 2));
    p.select({circle});
    // Stands for the typed value and is emptied once it has been handed over, which keeps the edit
    // to one frame.
    std::optional<double> typed_y = 7.0;
    p.rows.geometry = [&](RowFrame& f) {
        if (!typed_y) return;
        // Just `cy` is given here, as a single row would do. The palette adds the stored x before
        // sending, so the command receives [1,7].
        f.pending.arguments =
            zendral_base::JsonBox(json{{"handles", f.model.handles}, {"cy", *typed_y}});
        typed_y.reset();
    };
    p.toolkit.frame();
    ASSERT_EQ(calls_of("properties.set").size(), 1u);
    EXPECT_EQ(calls_of("properties.set")[0].args,
              (json{{"handles", {circle.hex()}}, {"center", {1.0, 7.0}}}));
    const auto* c = (*p.app.session.docs[0].drawing->entity(circle))->kind.get<Circle>();
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->center.x, 1.0);
    EXPECT_DOUBLE_EQ(c->center.y, 7.0);
}

TEST(PropertiesPalette, ABadNumberIsReportedAndNothingSent) {
    Palette p;
    p.select({p.add(line_kind())});
    bool once = true;
    p.rows.general = [&](RowFrame& f) {
        // A row reports a text it could not read here instead of giving arguments. The message
        // shows it without the surrounding spaces, as "12x".
        if (std::exchange(once, false)) f.pending.bad_text = "  12x ";
    };
    p.toolkit.frame();
    EXPECT_TRUE(calls().empty());
    ASSERT_FALSE(p.app.session.history.empty());
    EXPECT_EQ(p.app.session.history.back(), "Not a number or distance: 12x");
}

// --- Reuse ---

TEST(PropertiesPalette, TheModelIsWorkedOutOncePerDocumentStateAndSelection) {
    Palette p;
    const Handle line = p.add(line_kind(), with_color(Color::Index{3}));
    const Handle circle = p.add(circle_kind());
    p.select({line});
    std::string shown;
    bool recolour = false;
    p.rows.general = [&](RowFrame& f) {
        shown = f.model.common.color;
        if (std::exchange(recolour, false))
            f.pending.arguments =
                zendral_base::JsonBox(json{{"handles", f.model.handles}, {"color", 4}});
    };
    p.toolkit.frames(5);
    ASSERT_NE(held_palette(), nullptr);
    // Five frames and one build: the model is made in the first and reused while document,
    // revision and selection stay the same.
    EXPECT_EQ(held_palette()->builds, 1u);
    EXPECT_EQ(shown, "Green");

    // A command that changes the drawing: a new revision, worked out again.
    recolour = true;
    // The first frame sends the new colour, which makes a new revision. The following ones show
    // the rebuilt model, and they build it just once.
    p.toolkit.frames(3);
    EXPECT_EQ(held_palette()->builds, 2u);
    EXPECT_EQ(shown, "Cyan");

    // A new selection.
    p.select({line, circle});
    p.toolkit.frames(3);
    EXPECT_EQ(held_palette()->builds, 3u);
    EXPECT_EQ(shown, "*VARIES*");

    // Another document.
    p.app.session.new_drawing(false);
    p.toolkit.frames(2);
    EXPECT_EQ(held_palette()->builds, 4u);
    // The new drawing is the second document and becomes the current one, so the held model has to
    // name it and not the first.
    EXPECT_EQ(held_palette()->doc, p.app.session.docs[1].id);
}

// A selection at least as large as the palette's bound is worked out off the
// frame: until the work ends the palette shows how many are selected and no
// rows; then the model of the newest selection and drawing, never one
// asked for before a change.
TEST(PropertiesPalette, ALargeSelectionIsWorkedOutOffTheFrameAndShownWhenReady) {
    // Lowers the bound to 20 objects for this test and sets it to 100,000 when the test is left,
    // also by a failed assertion. It is declared before the palette and so outlives it.
    struct Bound {
        Bound() { work_out_off_thread_from(20); }
        ~Bound() { work_out_off_thread_from(100'000); }
    } bound;
    Palette p;
    std::vector<Handle> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(p.add(line_kind(), with_color(Color::Index{3})));
    const Handle circle = p.add(circle_kind());
    std::size_t rows_drawn = 0;
    std::string shown;
    p.rows.general = [&](RowFrame& f) {
        ++rows_drawn;
        shown = f.model.common.color;
    };
    // Leaves out `first` and the number of hashes. The latter depends on the frames drawn, and a
    // model worked out directly has had none.
    const auto same_model = [](const PaletteModel& a, const PaletteModel& b) {
        return a.handles == b.handles && a.groups == b.groups && a.found == b.found &&
               a.common == b.common && a.ltscale_key.text == b.ltscale_key.text;
    };
    const auto front = [&]() -> const Drawing& {
        return *p.app.session.docs[p.app.session.current].drawing;
    };
    // Frames until the palette holds `builds` models, with a deadline far
    // beyond what the work takes on a loaded machine.
    const auto frames_until_built = [&](std::uint64_t builds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The count is read only if a model is held. It can rise in between frames only through
        // drawing, so the loop has to keep drawing until the work has been taken over.
        while (held_palette() == nullptr || held_palette()->builds < builds) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "waited 60 s for the palette's model number " << builds;
            p.toolkit.frames(1);
        }
        p.toolkit.frames(1); // the frame after the model arrived draws its rows
    };

    // Below the bound: worked out in the frame itself.
    p.select({lines[0], circle});
    p.toolkit.frames(1);
    ASSERT_NE(held_palette(), nullptr);
    EXPECT_EQ(held_palette()->builds, 1u);
    EXPECT_EQ(p.filter(), "All (2)");
    EXPECT_EQ(shown, "*VARIES*");

    // At the bound: the frame shows the count and no rows.
    p.select(lines);
    // Reset, because the small selection above has already drawn rows.
    rows_drawn = 0;
    p.toolkit.frames(1);
    // The kinds are not known yet, so the label is "All" with the number of selected handles. Once
    // the work is done it becomes "Line (40)".
    EXPECT_EQ(p.filter(), "All (40)");
    EXPECT_EQ(held_palette()->builds, 1u) << "nothing worked out in the frame";
    EXPECT_EQ(rows_drawn, 0u);
    frames_until_built(2);
    EXPECT_EQ(p.filter(), "Line (40)");
    EXPECT_EQ(shown, "Green");
    EXPECT_TRUE(same_model(held_palette()->model, palette_model(front(), lines)));

    // A change while the work runs: the model shown is the newest state's.
    std::vector<Handle> more = lines;
    more.push_back(circle);
    p.select(more);
    // This frame asks for a model of the 41 objects while the circle still has its default colour.
    // The change below makes that request out of date.
    p.toolkit.frames(1);
    ASSERT_TRUE(p.drawing().modify_entity(circle, [](zendral_model::Entity& e) {
        e.common.color = Color::Index{3};
    }));
    // The object was changed directly and not by a command, so the session has to be told. The new
    // revision is what lets the palette notice.
    p.app.session.touch();
    frames_until_built(3);
    const zendral_engine::DocState& doc = p.app.session.docs[p.app.session.current];
    // If the outdated result had been taken as the third model, it would carry the earlier
    // revision. The colour tells them apart too: it would read "*VARIES*" instead of "Green".
    EXPECT_EQ(held_palette()->revision, doc.revision);
    EXPECT_EQ(held_palette()->selection, more);
    EXPECT_TRUE(same_model(held_palette()->model, palette_model(front(), more)));
    EXPECT_EQ(p.filter(), "All (41)");
    EXPECT_EQ(shown, "Green");
}

// The frames between two changes do no work over the whole selection: the
// Linetype scale field's id text is made with the model and hashed once.
TEST(PropertiesPalette, FramesWithAnUnchangedSelectionDoNotWalkIt) {
    Palette p;
    std::vector<Handle> lines;
    for (int i = 0; i < 50; ++i) lines.push_back(p.add(line_kind()));
    p.select(lines);
    p.toolkit.frames(6);
    ASSERT_NE(held_palette(), nullptr);
    EXPECT_EQ(held_palette()->builds, 1u);
    // The id text is "lts" followed by a colon and the handle of each selected object, so its
    // length grows with the selection. That is why it must not be built again in each frame.
    std::string expected = "lts";
    for (Handle h : lines) expected += ":" + h.hex();
    EXPECT_EQ(held_palette()->model.ltscale_key.text, expected);
    // The field was drawn in six frames, yet its text was hashed once: the result is kept with the
    // model.
    EXPECT_EQ(held_palette()->model.ltscale_key.hashes, 1u);

    // A change of the drawing (a new revision): one build, one hash.
    p.app.session.touch();
    p.toolkit.frames(4);
    EXPECT_EQ(held_palette()->builds, 2u);
    EXPECT_EQ(held_palette()->model.ltscale_key.hashes, 1u);

    // A change of the selection, likewise.
    lines.pop_back();
    p.select(lines);
    p.toolkit.frames(4);
    EXPECT_EQ(held_palette()->builds, 3u);
    EXPECT_EQ(held_palette()->model.ltscale_key.hashes, 1u);
    std::string shorter = "lts";
    for (Handle h : lines) shorter += ":" + h.hex();
    EXPECT_EQ(held_palette()->model.ltscale_key.text, shorter);
}

} // namespace
} // namespace zendral_ui::palettes
