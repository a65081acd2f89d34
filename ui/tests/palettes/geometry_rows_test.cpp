// The Geometry rows of one selected object: which rows each kind shows, in
// order, with their texts; what a committed edit, a tick, a picked style or
// pattern sends and what the engine then makes of it; typed coordinates that
// do not read; and selections that show no Geometry rows.
#include "zendral_ui/palettes/geometry_rows.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "palettes/patterns.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/palettes/properties.hpp"

namespace zendral_ui::palettes {
namespace geometry_rows_test {
namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_engine::Session;
using zendral_model::Boxed;
using zendral_model::Circle;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::PolyVertex;
using zendral_model::Space;
using E = GeometryEditor;

// Angles in the model are in radians, so the fixtures below build theirs as fractions of this: kPi
// / 6 in a hatch reads 30.0000 in its row.
constexpr double kPi = 3.14159265358979323846;

// What a row shows: its label, its text and how it is edited.
struct Shown {
    std::string label;
    std::string text;
    E editor;
    // The defaulted comparison takes label, text and editor together, so a row with the right text
    // but the wrong way of editing it fails the layout test.
    friend bool operator==(const Shown&, const Shown&) = default;
    // GoogleTest prints the rows of a failed comparison through this operator. The editor appears
    // as its integer value.
    friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
        return os << "{" << s.label << ", " << s.text << ", " << static_cast<int>(s.editor) << "}";
    }
};

// Copies out the three compared parts in the order given. Nothing is sorted or dropped, so a
// misplaced or extra row shows up as a difference between the two lists.
std::vector<Shown> shown(const std::vector<GeometryRow>& rows) {
    std::vector<Shown> out;
    for (const GeometryRow& r : rows) out.push_back({r.label, r.text, r.editor});
    return out;
}

// The same bulge goes on each vertex, the last one included. On a closed polyline that last bulge
// bends the closing side. A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half
// circle: (0,0) and (2,0), closed, make a full circle of radius 1, with length 6.2832 and area
// 3.1416.
EntityKind polyline(std::vector<zendral_geom::Vec2> points, bool closed, double bulge = 0.0) {
    LwPolyline p;
    for (const auto& at : points) p.vertices.push_back({at, bulge, 0.0, 0.0});
    p.closed = closed;
    return EntityKind{p};
}

// Besides the contents the values are fixed, and the layout cases rely on them: height 2.5000, a
// rotation of kPi / 2 shown as 90.0000 degrees, and width factor 0.8000.
EntityKind text_kind(std::string value) {
    zendral_model::Text t;
    t.value = std::move(value);
    t.height = 2.5;
    t.rotation = kPi / 2;
    t.widthFactor = 0.8;
    return EntityKind{Boxed<zendral_model::Text>(t)};
}

EntityKind mtext_kind(std::string contents) {
    zendral_model::MText t;
    t.contents = std::move(contents);
    t.height = 3;
    t.width = 40;
    return EntityKind{Boxed<zendral_model::MText>(t)};
}

// The position differs on each axis, so mixed-up rows would be noticed. The scale differs too: x
// is 2 and y is 3, and the single Scale row is expected to read 2.0000, the x factor.
EntityKind insert_kind() {
    zendral_model::Insert i;
    i.block = "*U12";
    i.insert = {1.5, -2, 3};
    i.rotation = kPi / 4;
    i.scale = {2, 3, 1};
    return EntityKind{Boxed<zendral_model::Insert>(i)};
}

// With the default empty override the dimension carries no text of its own. The edit test passes
// "<> max" instead, since it needs something to delete.
EntityKind dimension_kind(std::string style, std::string override_text = "") {
    zendral_model::Dimension d;
    d.style = std::move(style);
    d.text = std::move(override_text);
    return EntityKind{Boxed<zendral_model::Dimension>(d)};
}

EntityKind hatch_kind(std::string pattern) {
    zendral_model::Hatch h;
    h.pattern = std::move(pattern);
    h.scale = 0.5;
    h.angle = kPi / 6;
    return EntityKind{Boxed<zendral_model::Hatch>(h)};
}

// --- What each kind shows ---

TEST(GeometryLayout, EachKindShowsItsRowsInOrder) {
    struct Case {
        const char* what;
        EntityKind kind;
        // First the unit format, then the precision. The default gives four decimals and {2, 2}
        // two; {4, 2} gives feet and inches to the quarter inch, so 1.5 reads 0'-1 1/2".
        UnitPair units;
        // When set, this name replaces the stored block name in the Name row: the same reference
        // shows "Door" instead of "*U12".
        std::optional<std::string> dynamic_block;
        std::vector<Shown> rows;
    };
    // The first line runs from (1,2) to (4,6): deltas 3 and 4, length 5, angle 53.1301. Its ends
    // also differ in z, which must not count, or the length would be 7.0711. The second line has
    // deltas -2 and -3, so its angle lies in the third quarter, 180 + 56.3099 = 236.3099. It keeps
    // four decimals although lengths there have two. The clockwise square checks that the sign of
    // the area is dropped, and its length 8 includes the closing side.
    const std::vector<Case> cases = {
        {"a line",
         EntityKind{Line{{1, 2, 5}, {4, 6, 0}}},
         {},
         std::nullopt,
         {{"Start X", "1.0000", E::Coordinate},
          {"Start Y", "2.0000", E::Coordinate},
          {"End X", "4.0000", E::Coordinate},
          {"End Y", "6.0000", E::Coordinate},
          {"Delta X", "3.0000", E::ReadOnly},
          {"Delta Y", "4.0000", E::ReadOnly},
          {"Length", "5.0000", E::Number},
          {"Angle", "53.1301", E::Number}}},
        {"a line to the lower left, two decimals",
         EntityKind{Line{{3, 3, 0}, {1, 0, 0}}},
         {2, 2},
         std::nullopt,
         {{"Start X", "3.00", E::Coordinate},
          {"Start Y", "3.00", E::Coordinate},
          {"End X", "1.00", E::Coordinate},
          {"End Y", "0.00", E::Coordinate},
          {"Delta X", "-2.00", E::ReadOnly},
          {"Delta Y", "-3.00", E::ReadOnly},
          {"Length", "3.61", E::Number},
          {"Angle", "236.3099", E::Number}}},
        {"a circle",
         EntityKind{Circle{{1, 2, 0}, 1.5}},
         {},
         std::nullopt,
         {{"Center X", "1.0000", E::Number},
          {"Center Y", "2.0000", E::Number},
          {"Radius", "1.5000", E::Number},
          {"Diameter", "3.0000", E::Number},
          {"Circumference", "9.4248", E::Number},
          {"Area", "7.0686", E::Number}}},
        {"an arc",
         EntityKind{zendral_model::Arc{{0, 0, 0}, 2, 0, kPi}},
         {},
         std::nullopt,
         {{"Radius", "2.0000", E::Number},
          {"Start angle", "0.0000", E::Number},
          {"End angle", "180.0000", E::Number}}},
        {"an open polyline: no area",
         polyline({{0, 0}, {3, 0}, {3, 4}}, false),
         {},
         std::nullopt,
         {{"Global width", "0.0000", E::Number},
          {"Length", "7.0000", E::ReadOnly},
          {"Closed", "No", E::Closed}}},
        {"a clockwise square: the closing side counts, the area is positive",
         polyline({{0, 0}, {0, 2}, {2, 2}, {2, 0}}, true),
         {},
         std::nullopt,
         {{"Global width", "0.0000", E::Number},
          {"Length", "8.0000", E::ReadOnly},
          {"Area", "4.0000", E::ReadOnly},
          {"Closed", "Yes", E::Closed}}},
        {"a closed polyline of two half circles",
         polyline({{0, 0}, {2, 0}}, true, 1.0),
         {},
         std::nullopt,
         {{"Global width", "0.0000", E::Number},
          {"Length", "6.2832", E::ReadOnly},
          {"Area", "3.1416", E::ReadOnly},
          {"Closed", "Yes", E::Closed}}},
        {"a text",
         text_kind("Hello"),
         {},
         std::nullopt,
         {{"Contents", "Hello", E::Text},
          {"Height", "2.5000", E::Number},
          {"Rotation", "90.0000", E::Number},
          {"Width factor", "0.8000", E::Number}}},
        {"a multiline text keeps its codes",
         mtext_kind("{\\fArial;One}\\PTwo"),
         {},
         std::nullopt,
         {{"Contents", "{\\fArial;One}\\PTwo", E::Text},
          {"Text height", "3.0000", E::Number},
          {"Defined width", "40.0000", E::Number}}},
        {"a block reference",
         insert_kind(),
         {},
         std::nullopt,
         {{"Name", "*U12", E::ReadOnly},
          {"Position X", "1.5000", E::ReadOnly},
          {"Position Y", "-2.0000", E::ReadOnly},
          {"Position Z", "3.0000", E::ReadOnly},
          {"Rotation", "45.0000", E::Number},
          {"Scale", "2.0000", E::Number}}},
        {"a dynamic block reference shows its definition's name",
         insert_kind(),
         {4, 2},
         "Door",
         {{"Name", "Door", E::ReadOnly},
          {"Position X", "0'-1 1/2\"", E::ReadOnly},
          {"Position Y", "-0'-2\"", E::ReadOnly},
          {"Position Z", "0'-3\"", E::ReadOnly},
          {"Rotation", "45.0000", E::Number},
          {"Scale", "2.0000", E::Number}}},
        {"a dimension",
         dimension_kind("ByBlock", "<> max"),
         {},
         std::nullopt,
         {{"Text override", "<> max", E::Text}, {"Dim style", "ByBlock", E::DimStyle}}},
        {"a hatch",
         hatch_kind("ANSI31"),
         {},
         std::nullopt,
         {{"Pattern", "ANSI31", E::Pattern},
          {"Scale", "0.5000", E::Number},
          {"Angle", "30.0000", E::Number}}},
        {"a point", EntityKind{zendral_model::Point{}}, {}, std::nullopt, {}},
        {"an ellipse", EntityKind{zendral_model::Ellipse{}}, {}, std::nullopt, {}},
    };
    // Whole lists are compared, so order and number of rows count as well as texts. The point and
    // the ellipse expect an empty list. A failed case is named by its `what` and the loop goes on
    // to the next.
    for (const Case& c : cases)
        EXPECT_EQ(shown(geometry_layout(c.kind, c.units, c.dynamic_block)), c.rows) << c.what;
}

// --- The palette, drawn ---

// The palette with its own rows over a drawing with the dimension styles
// "ByBlock" and "Arch"; `properties.set` records its calls and runs.
struct Palette {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    RowSets rows;

    Palette() {
        // The list of recorded calls is shared between fixtures. Without clearing it, calls from
        // an earlier test or loop pass would be counted in this one.
        calls().clear();
        // A document has to exist before the styles are added below, because `drawing()`
        // dereferences the current one.
        app.session.new_drawing(false);
        app.session.extra_commands.push_back(recording<"properties.set">());
        app.session.extra_commands.push_back(recording<"blocks.reference.set">());
        // These come after the "Standard" style that a new drawing already holds, which is why the
        // menu test expects three names. "ByBlock" is here an ordinary style name and must be sent
        // and stored as it stands.
        for (const char* name : {"ByBlock", "Arch"}) {
            zendral_model::DimStyle style;
            style.name = name;
            drawing().dim_styles.push_back(style);
        }
        // The toolkit runs this for each frame it draws. It holds the fixture's address, so a
        // Palette has to stay where it was built and not be copied or moved.
        toolkit.content = [this] {
            properties_section(app, rows);
            // A neutral target outside the palette's rows: clicking it takes the focus from a
            // field, which is the second way to commit an edit.
            ImGui::Button("elsewhere");
            // Lists the button to the control channel so that tests can click it by name. It has
            // to follow the button directly, since it records the item drawn last.
            control::record_last_item("elsewhere", "button", std::nullopt);
        };
    }

    // Changes made through this go straight into the drawing and are not recorded as command
    // calls. Neither dereference is checked, so a document must be open.
    Drawing& drawing() { return **app.session.doc_mut(); }
    // Reads from the first document, the one the constructor made. The handle must name an
    // existing object, because the result is dereferenced without a check.
    const zendral_model::Entity& entity(Handle h) const {
        return **app.session.docs[0].drawing->entity(h);
    }
    template <class T>
    const T& payload(Handle h) const {
        // Gives null when the object is of another kind, so T has to be the type that the test put
        // into the drawing.
        const T* p = entity(h).kind.get<T>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // One object, selected, and the frame that shows it.
    Handle show(EntityKind kind) {
        // The object is added directly and not by a command, so the calls recorded later come from
        // the test's own edit.
        auto h = drawing().add(Space::model(), {}, std::move(kind));
        EXPECT_TRUE(h);
        // Has to come before the frame: the palette draws its rows from the selection it finds
        // while drawing.
        app.session.set_selection({*h});
        toolkit.frame();
        return *h;
    }
    // The labels of the rows under the "Geometry" band, in the order drawn.
    std::vector<std::string> geometry_labels() const {
        std::vector<std::string> out;
        // Tells whether the walk is currently below the Geometry heading. Each heading sets it
        // anew, so rows of General, or of a band that follows Geometry, are left out.
        bool under = false;
        for (const control::Widget& w : control::widgets()) {
            if (std::string_view(w.role) == "heading") {
                under = w.label == "Geometry";
                continue;
            }
            // The extra button is drawn after the palette, with no heading in between, so it would
            // otherwise count as the last Geometry row.
            if (under && w.label != "elsewhere") out.push_back(w.label);
        }
        return out;
    }
    // Replaces the text of the field under `label` and presses Return; an
    // empty text deletes what was there.
    void type_into(std::string_view label, std::string_view text) {
        // The new text only takes the place of the old one in the field here. Return then commits
        // it, and that is when the palette sends the edit.
        toolkit.select_all_and_type(label, text);
        toolkit.press_enter();
    }
    std::vector<json> sent() const {
        std::vector<json> out;
        for (const auto& c : calls_of("properties.set")) out.push_back(c.args);
        return out;
    }
};

TEST(GeometryRows, ThePaletteDrawsEachKindsRowsInOrder) {
    const std::vector<EntityKind> kinds = {
        EntityKind{Line{{1, 2, 5}, {4, 6, 0}}},
        EntityKind{Circle{{1, 2, 0}, 1.5}},
        polyline({{0, 0}, {3, 0}, {3, 4}}, false),
        polyline({{0, 0}, {3, 0}, {3, 4}}, true),
        text_kind("Hello"),
        mtext_kind("One\\PTwo"),
        insert_kind(),
        dimension_kind("Arch"),
        hatch_kind("ANSI31"),
        EntityKind{zendral_model::Point{}},
    };
    // A fresh palette for each kind keeps the selection, the open fields and the recorded calls of
    // one kind out of the next.
    for (const EntityKind& kind : kinds) {
        SCOPED_TRACE(kind.type_name());
        Palette p;
        p.show(kind);
        std::vector<std::string> expected;
        // The expected labels come from `geometry_layout` itself, so this checks that the palette
        // draws that layout in full and in order. What the layout should contain is checked in the
        // layout test above. The point has no rows, and both lists are then empty.
        for (const GeometryRow& r : geometry_layout(kind, {}, std::nullopt))
            expected.push_back(r.label);
        EXPECT_EQ(p.geometry_labels(), expected);
        EXPECT_FALSE(p.toolkit.widget("Custom")) << "no dynamic-block rows";
        EXPECT_TRUE(calls().empty()) << "drawing sends nothing";
    }
}

TEST(GeometryRows, TwoSelectedObjectsShowNoGeometry) {
    Palette p;
    const Handle a = *p.drawing().add(Space::model(), {}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}});
    const Handle b = *p.drawing().add(Space::model(), {}, EntityKind{Line{{0, 0, 0}, {0, 1, 0}}});
    // `show` selects a single object, so the two lines are added and selected by hand here.
    p.app.session.set_selection({a, b});
    p.toolkit.frame();
    // Shows that the palette was drawn for this selection, so the missing Geometry band below is
    // not just the result of an empty frame.
    EXPECT_TRUE(p.toolkit.widget("General"));
    EXPECT_FALSE(p.toolkit.widget("Geometry"));
    EXPECT_FALSE(p.toolkit.widget("Start X"));
}

// --- Committed edits ---

TEST(GeometryRows, ACommittedEditSendsItsKeyAndTheEngineAppliesIt) {
    struct Case {
        const char* what;
        EntityKind kind;
        const char* row;
        const char* typed;
        // The one key that the edit should send, with its value in the command's units. The
        // handles are filled in by the loop, since they are known only once the object is in the
        // drawing.
        json args; // besides `handles`
        std::function<void(const Palette&, Handle)> check;
    };
    // A coordinate row sends a whole point: typing 4 into Start X of a line from (1,2,5) sends
    // start [4,2], with y taken from the object. Distances may be typed in feet, so 1' is sent as
    // 12.
    const std::vector<Case> cases = {
        {"Start X keeps y, and the engine keeps z",
         EntityKind{Line{{1, 2, 5}, {4, 6, 0}}},
         "Start X",
         "4",
         {{"start", {4.0, 2.0}}},
         [](const Palette& p, Handle h) {
             // The command was given two numbers, yet z is still 5: the engine fills in the part
             // that was not sent.
             EXPECT_EQ(p.payload<Line>(h).a, (zendral_geom::Vec3{4, 2, 5}));
         }},
        {"Start Y in feet and inches",
         EntityKind{Line{{1, 2, 5}, {4, 6, 0}}},
         "Start Y",
         "1'",
         {{"start", {1.0, 12.0}}},
         [](const Palette& p, Handle h) { EXPECT_DOUBLE_EQ(p.payload<Line>(h).a.y, 12.0); }},
        {"End X",
         EntityKind{Line{{1, 2, 5}, {4, 6, 0}}},
         "End X",
         "-3",
         {{"end", {-3.0, 6.0}}},
         [](const Palette& p, Handle h) {
             EXPECT_EQ(p.payload<Line>(h).b, (zendral_geom::Vec3{-3, 6, 0}));
         }},
        {"End Y",
         EntityKind{Line{{1, 2, 5}, {4, 6, 0}}},
         "End Y",
         "0.5",
         {{"end", {4.0, 0.5}}},
         [](const Palette& p, Handle h) { EXPECT_DOUBLE_EQ(p.payload<Line>(h).b.y, 0.5); }},
        {"a line's length moves its end",
         EntityKind{Line{{0, 0, 0}, {3, 4, 0}}},
         "Length",
         "10",
         {{"length", 10.0}},
         [](const Palette& p, Handle h) {
             // The start stays at the origin and the direction (3,4)/5 is kept, so length 10 puts
             // the end at (6,8). The tolerance allows for rounding in that scaling.
             EXPECT_NEAR(p.payload<Line>(h).b.x, 6.0, 1e-9);
             EXPECT_NEAR(p.payload<Line>(h).b.y, 8.0, 1e-9);
         }},
        {"a circle's centre x becomes the whole centre",
         EntityKind{Circle{{1, 2, 0}, 1.5}},
         "Center X",
         "5",
         {{"center", {5.0, 2.0}}},
         [](const Palette& p, Handle h) {
             EXPECT_DOUBLE_EQ(p.payload<Circle>(h).center.x, 5.0);
             EXPECT_DOUBLE_EQ(p.payload<Circle>(h).center.y, 2.0);
         }},
        {"a text's contents",
         text_kind("Hello"),
         "Contents",
         "Bye",
         {{"text", "Bye"}},
         [](const Palette& p, Handle h) {
             EXPECT_EQ(p.payload<zendral_model::Text>(h).value, "Bye");
         }},
        {"multiline contents go with their codes as typed",
         mtext_kind("One\\PTwo"),
         "Contents",
         "{\\LOne}\\PThree",
         {{"text", "{\\LOne}\\PThree"}},
         [](const Palette& p, Handle h) {
             // The doubled backslashes are C++ spelling for single ones. The codes must arrive
             // unchanged, neither stripped nor escaped once more.
             EXPECT_EQ(p.payload<zendral_model::MText>(h).contents, "{\\LOne}\\PThree");
         }},
        {"an emptied text override",
         dimension_kind("Arch", "<> max"),
         "Text override",
         "",
         {{"textOverride", ""}},
         [](const Palette& p, Handle h) {
             // Deleting the text is an edit like another: an empty string is sent and stored, not
             // taken for "nothing typed".
             EXPECT_EQ(p.payload<zendral_model::Dimension>(h).text, "");
         }},
        {"a hatch's angle in degrees",
         hatch_kind("ANSI31"),
         "Angle",
         "45",
         {{"angle", 45.0}},
         [](const Palette& p, Handle h) {
             // The command takes degrees and the model holds radians, so 45 is stored as kPi / 4.
             EXPECT_NEAR(p.payload<zendral_model::Hatch>(h).angle, kPi / 4, 1e-12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Palette p;
        const Handle h = p.show(c.kind);
        p.type_into(c.row, c.typed);
        json expected = c.args;
        expected["handles"] = {h.hex()};
        // Comparing the whole list also proves that the edit was sent once, although typing and
        // committing take several frames.
        EXPECT_EQ(p.sent(), std::vector<json>{expected});
        c.check(p, h);
        // One typed value is one undo step. Adding the object in `show` leaves none, as it
        // bypasses the commands.
        EXPECT_EQ(p.app.session.docs[0].undo.size(), 1u);
    }
}

TEST(GeometryRows, ACoordinateThatDoesNotReadSendsNothing) {
    // The second text begins with a readable number. It must be refused as a whole and not be read
    // as 4.
    for (const char* typed : {"abc", "4 x"}) {
        SCOPED_TRACE(typed);
        Palette p;
        p.show(EntityKind{Line{{1, 2, 5}, {4, 6, 0}}});
        // Kept to compare with after the edit: a refused text must leave the document with the
        // same drawing.
        const auto drawing = p.app.session.docs[0].drawing;
        p.type_into("Start X", typed);
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(p.app.session.docs[0].drawing, drawing);
        // Stops the case here if nothing was reported, since `back()` on an empty history is
        // undefined.
        ASSERT_FALSE(p.app.session.history.empty());
        EXPECT_EQ(p.app.session.history.back(), std::string("Not a number or distance: ") + typed);
    }
}

TEST(GeometryRows, CommittingUnchangedContentsSendsNothing) {
    Palette p;
    p.show(mtext_kind("One\\PTwo"));
    // First way to commit: enter the field and press Return without typing.
    p.toolkit.click("Contents");
    p.toolkit.press_enter();
    // Second way: enter the field again and leave it by clicking elsewhere. The contents are
    // unchanged in both cases, so no command may run and no empty undo step can arise.
    p.toolkit.click("Contents");
    p.toolkit.click("elsewhere");
    EXPECT_TRUE(calls().empty());
}

// --- The closed flag ---

TEST(GeometryRows, TickingClosedSendsTheNewFlag) {
    struct Case {
        bool closed;
        std::vector<std::string> labels_after; // the rows the next frame shows
    };
    // The Area row depends on the flag: ticking an open polyline adds it, unticking a closed one
    // takes it away.
    const Case cases[] = {
        {false, {"Global width", "Length", "Area", "Closed"}},
        {true, {"Global width", "Length", "Closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closed ? "closed" : "open");
        Palette p;
        const Handle h = p.show(polyline({{0, 0}, {3, 0}, {3, 4}}, c.closed));
        // Read before the click, so its `selected` is the state that the box showed for the
        // original polyline.
        const auto box = p.toolkit.widget("Closed");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->selected, c.closed);
        p.toolkit.click("Closed");
        // The flag sent is the new value and not a request to toggle. The outer parentheses are
        // needed because the macro would otherwise split the braced list at its commas.
        EXPECT_EQ(p.sent(), (std::vector<json>{{{"handles", {h.hex()}}, {"closed", !c.closed}}}));
        EXPECT_EQ(p.payload<LwPolyline>(h).closed, !c.closed);
        // Draws the palette once more from the changed polyline, so that the list of rows reflects
        // the new flag.
        p.toolkit.frame();
        EXPECT_EQ(p.geometry_labels(), c.labels_after);
    }
}

// --- Menus ---

TEST(GeometryRows, DimStylePickSendsTheStoredName) {
    struct Case {
        const char* style;
        const char* picked;
    };
    // The last case picks a style that the fixture did not add but the new drawing brought along.
    const Case cases[] = {{"ByBlock", "Arch"}, {"Arch", "ByBlock"}, {"Arch", "Standard"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " to " + c.picked);
        Palette p;
        const Handle h = p.show(dimension_kind(c.style));
        p.toolkit.open("Dim style");
        // Read while the menu is open, because the pick below closes it and its entries are then
        // no longer listed.
        const std::vector<std::string> listed = p.toolkit.labels("menuitem");
        EXPECT_EQ(listed, (std::vector<std::string>{"Standard", "ByBlock", "Arch"}))
            << "the drawing's styles in table order";
        p.toolkit.click(c.picked);
        EXPECT_EQ(p.sent(), (std::vector<json>{{{"handles", {h.hex()}}, {"dimStyle", c.picked}}}));
        EXPECT_EQ(p.payload<zendral_model::Dimension>(h).style, c.picked);
    }
}

TEST(GeometryRows, PatternMenuListsTheKnownPatternsAndSendsThePick) {
    Palette p;
    // Stored in small letters on purpose: the menu must still mark its entry ANSI31 as the current
    // one.
    const Handle h = p.show(hatch_kind("ansi31"));
    p.toolkit.open("Pattern");
    // The swatches must match the engine's list in content and order, so that a pattern known to
    // the engine can be picked here.
    EXPECT_EQ(p.toolkit.labels("swatch"), zendral_engine::cmd::hatch::patfile::names());
    EXPECT_EQ(patterns::names(), zendral_engine::cmd::hatch::patfile::names());
    const auto current = p.toolkit.widget("ANSI31");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->selected, true) << "the current pattern, letter case aside";
    EXPECT_EQ(p.toolkit.widget("ANSI37")->selected, false);

    p.toolkit.click("ANSI37");
    EXPECT_EQ(p.sent(), (std::vector<json>{{{"handles", {h.hex()}}, {"pattern", "ANSI37"}}}));
    EXPECT_EQ(p.payload<zendral_model::Hatch>(h).pattern, "ANSI37");
    // The pick closes the menu, and one more frame lets the list of widgets be drawn without its
    // swatches.
    p.toolkit.frame();
    EXPECT_FALSE(p.toolkit.widget("ANSI37")) << "the menu closed";
}

TEST(GeometryRows, PatternMenuIsAScrollAreaOfFixedWidth) {
    // Enough loaded patterns that the swatches cannot all fit.
    std::string many;
    // Adds 60 patterns in the text form of a pattern file: a name line that starts with an
    // asterisk, then one line family.
    for (int i = 0; i < 60; ++i) many += "*Extra" + std::to_string(i) + "\n0,0,0,0,1\n";
    // The loaded patterns belong to the process and not to a session, so they have to be removed
    // again at the end of the test.
    zendral_engine::cmd::hatch::patfile::load(many);
    Palette p;
    p.show(hatch_kind("SOLID"));
    p.toolkit.open("Pattern");
    const auto first = p.toolkit.widget("SOLID");
    ASSERT_TRUE(first);
    // `rect` holds x, y, width and height, so this bounds the width of one swatch by that of the
    // menu.
    EXPECT_LE(first->rect[2], patterns::kMenuWidth);
    const auto names = patterns::names();
    ASSERT_FALSE(names.empty());
    // Read before the patterns are cleared, and checked only after that, so the clearing does not
    // depend on how the check turns out.
    const bool last_visible = p.toolkit.widget(names.back())->visible;
    zendral_engine::cmd::hatch::patfile::clear();
    EXPECT_FALSE(last_visible) << "the last entries scroll";
}

} // namespace
} // namespace geometry_rows_test
} // namespace zendral_ui::palettes
