// QSELECT and QSELECT.INFO: the name key, the operators, the readings of
// values and their comparison, the type filter, the property list and the
// value of one property, and the two commands with their modes and errors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::qselect_test {

using nlohmann::json;
using zendral_geom::PolyVertex;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using Handles = std::vector<Handle>;
namespace qs = cmd::qselect;

// The centre's y is fixed at 2, which is what the property test reads back as "center-y".
EntityKind qs_circle(double r, double x = 0) {
    return EntityKind{zendral_model::Circle{{x, 2, 0}, r}};
}
// Sides of 4 and 3, and when closed a third one back to the start, which is at least 5 long. The
// closed shape is thus at least 12 long, and the length filter in the tests, above 11, relies on
// that.
EntityKind qs_polyline(bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = {PolyVertex{{0, 0}, 0, 0, 0}, PolyVertex{{4, 0}, 0, 0, 0},
                   PolyVertex{{4, 3}, 0.5, 0, 0}};
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}
// An entity of a kind the model does not know, carrying just its DXF type name.
EntityKind qs_proxy(std::string type) {
    zendral_model::Unknown u;
    u.dxf_type = std::move(type);
    return EntityKind{std::move(u)};
}

// `norm` gives the key by which property names are compared, so "Line Type", "line_type" and
// "LINETYPE" are one name. Separators go wherever they stand, tabs and no-break spaces included,
// and letters outside ASCII are lowered too. A name made up of separators gives the same empty key
// as an empty name.
TEST(QselectNorm, DropsSpacesDashesUnderscoresAndCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Line Type", "linetype"},
        {"line_type", "linetype"},
        {"center-x", "centerx"},
        {"CENTERX", "centerx"},
        {" Center\tX ", "centerx"},
        {"Center\u00A0X", "centerx"},
        {"ÄREA", "ärea"},
        {"", ""},
        {"-_ -", ""},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(qs::norm(name), key) << name;
}

// Outer spaces and case do not matter, but inner spaces do: "not equal" is known, and with two
// spaces it is not. Empty text is no operator here. That a missing operator means equal is decided
// by the command, not by this function.
TEST(QselectOperator, AcceptedSpellings) {
    using qs::Op;
    const std::pair<const char*, std::optional<Op>> cases[] = {
        {"=", Op::Equal},
        {"==", Op::Equal},
        {"EQ", Op::Equal},
        {"equals", Op::Equal},
        {"!=", Op::NotEqual},
        {"<>", Op::NotEqual},
        {"ne", Op::NotEqual},
        {"NotEqual", Op::NotEqual},
        {"not equal", Op::NotEqual},
        {">", Op::Greater},
        {" GT ", Op::Greater},
        {"greater", Op::Greater},
        {"greater than", Op::Greater},
        {"<", Op::Less},
        {"lt", Op::Less},
        {"less", Op::Less},
        {"less than", Op::Less},
        {"*", Op::Wildcard},
        {"like", Op::Wildcard},
        {"wildcard", Op::Wildcard},
        {"Wildcard Match", Op::Wildcard},
        {"=>", std::nullopt},
        {"", std::nullopt},
        {"not  equal", std::nullopt},
    };
    for (const auto& [text, op] : cases) EXPECT_EQ(qs::parse_operator(text), op) << text;
}

TEST(QselectValues, NumbersAndTexts) {
    // Text may carry a foot mark, which multiplies by 12: " 2' " reads as 24. "inf" is refused
    // although C++ number parsing would take it, and true and false count as 1 and 0.
    const std::pair<json, std::optional<double>> numbers[] = {
        {"5", 5.0},
        {" 2' ", 24.0},
        {"1e3", 1000.0},
        {"-0.5", -0.5},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"", std::nullopt},
        {2.5, 2.5},
        {7, 7.0},
        {true, 1.0},
        {false, 0.0},
        {nullptr, std::nullopt},
        {json::array(), std::nullopt},
    };
    for (const auto& [value, number] : numbers) EXPECT_EQ(qs::as_num(value), number) << value;

    // Booleans become the words shown to the user, which is why a filter on `visible` is written
    // with yes or no. Null gives the text "null", not an empty one.
    const std::pair<json, const char*> texts[] = {
        {true, "Yes"}, {false, "No"}, {"x y", "x y"}, {1.5, "1.5"}, {3, "3"}, {nullptr, "null"},
    };
    for (const auto& [value, text] : texts) EXPECT_EQ(qs::as_text(value), text) << value;
}

TEST(QselectCompare, NumbersTextsColoursAndWildcards) {
    using qs::Op;
    // The two sides are not interchangeable: `value` is what the entity has and `wanted` what the
    // user gave. The type of `value` decides how they are compared.
    struct Case {
        json value;
        Op op;
        json wanted;
        bool result;
    };
    // Numbers are equal within a small tolerance: a difference of 1e-10 passes and one of 1e-5
    // does not. With the number 5 on the entity's side, the text "10" is read as a number, so 5 is
    // less. With the text "10" on that side, "9" stays text and "10" sorts before it. Index colour
    // 1 is Red, but the true colour 255,0,0 is a different colour.
    const Case cases[] = {
        // Numeric when the entity's value is a number and both read as numbers.
        {1.0000000001, Op::Equal, "1", true},
        {1.00001, Op::Equal, 1, false},
        {5, Op::NotEqual, 5.0000000001, false},
        {5, Op::Greater, 3, true},
        {5, Op::Less, "10", true},
        {5, Op::Equal, "abc", false}, // "5" against "abc" as texts
        // A text property is never compared as a number.
        {"1", Op::Equal, 1.0, false},
        {"1", Op::Equal, "1", true},
        {"10", Op::Greater, "9", false}, // "10" < "9" as texts
        // Texts: the wanted value is trimmed, case folded.
        {"abc", Op::Equal, " ABC ", true},
        {" abc", Op::Equal, "abc", false},
        {"abc", Op::NotEqual, "ABC", false},
        {true, Op::Equal, "yes", true},
        {"b", Op::Greater, "A", true},
        {"abc", Op::Greater, "ab", true},
        {"Ä", Op::Less, "b", false}, // lowered, then by bytes
        // Colours named in any of their spellings.
        {"Red", Op::Equal, "red", true},
        {"Red", Op::Equal, 1, true},
        {"Red", Op::Equal, "1", true},
        {"Red", Op::Equal, "255,0,0", false},
        {"255,0,0", Op::Equal, "#FF0000", true},
        {"ByLayer", Op::NotEqual, "256", false},
        // Wildcards always on texts.
        {"A1", Op::Wildcard, "A*", true},
        {"abc", Op::Wildcard, " a* ", true},
        {"BA", Op::Wildcard, "A*", false},
        {12.5, Op::Wildcard, "12*", true},
        {true, Op::Wildcard, "Y*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qs::compare(c.value, c.op, c.wanted), c.result)
            << c.value << " " << static_cast<int>(c.op) << " " << c.wanted;
}

// A filter matches the display name or the DXF name as a whole, so "Circl" finds nothing.
// "Polyline" is the one name here shared by two kinds; "3D Polyline" and "LWPOLYLINE" tell them
// apart.
TEST(QselectTypeFilter, DisplayAndDxfNames) {
    struct Case {
        EntityKind kind;
        std::optional<std::string_view> filter;
        bool result;
    };
    const EntityKind circle = qs_circle(1);
    const EntityKind lw{zendral_model::LwPolyline{}};
    const EntityKind p3{zendral_model::Polyline3d{}};
    const EntityKind ins{zendral_model::Insert{}};
    // No filter, an empty one, "*", "ALL" and "Multiple" all let every type through. An unknown
    // entity answers to its own DXF name and also to "Proxy".
    const Case cases[] = {
        {circle, std::nullopt, true},
        {circle, "", true},
        {circle, " * ", true},
        {circle, "ALL", true},
        {circle, "Multiple", true},
        {circle, " circle ", true},
        {circle, "CIRCLE", true},
        {circle, "Circl", false},
        {circle, "Arc", false},
        {ins, "Block Reference", true},
        {ins, "INSERT", true},
        {ins, "insert", true},
        {lw, "Polyline", true},
        {p3, "polyline", true},
        {lw, "LWPOLYLINE", true},
        {p3, "LWPOLYLINE", false},
        {p3, "3D Polyline", true},
        {lw, "3D Polyline", false},
        {qs_proxy("ACAD_PROXY_ENTITY"), "acad_proxy_entity", true},
        {qs_proxy("ACAD_PROXY_ENTITY"), "Proxy", true},
        {qs_proxy("ACAD_PROXY_ENTITY"), "OTHER", false},
    };
    // The optional is printed through `value_or`, since a case without a filter has no text to
    // show.
    for (const Case& c : cases)
        EXPECT_EQ(qs::type_matches(c.kind, c.filter), c.result)
            << c.kind.type_name() << " / " << c.filter.value_or("(none)");
}

TEST(QselectProperties, ACircleInListOrder) {
    Drawing d = Drawing::bare();
    Common c;
    c.layer = "Walls";
    c.color = Color::Index{1};
    const Handle h = *d.add(Space::model(), c, qs_circle(2.5, 10));
    // `entity` gives a result that holds a pointer, hence the two stars.
    const qs::Properties list = qs::properties(d, **d.entity(h));
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p.first);
    // The complete list is compared, so a property that is added, dropped or moved fails here. The
    // order is visible to users, as QSELECT.INFO gives the names in the order in which it meets
    // them.
    EXPECT_EQ(names, (std::vector<std::string>{"type", "layer", "color", "linetype", "lineweight",
                                               "ltscale", "handle", "visible", "area",
                                               "circumference", "diameter", "transparency",
                                               "centerX", "centerY", "centerZ", "radius"}));
    // `property` normalises the name it is given and returns a pointer to the value in `list`, or
    // null. The list has to outlive what is read through it.
    EXPECT_EQ(*qs::property(list, "Type"), "Circle");
    EXPECT_EQ(*qs::property(list, "layer"), "Walls");
    // The colour was set as index 1 and is listed by its name.
    EXPECT_EQ(*qs::property(list, "COLOR"), "Red");
    EXPECT_EQ(*qs::property(list, "handle"), h.hex());
    EXPECT_EQ(*qs::property(list, "Center X"), 10.0);
    EXPECT_EQ(*qs::property(list, "center-y"), 2.0);
    EXPECT_EQ(*qs::property(list, "radius"), 2.5);
    // The diameter is worked out from the radius, 2 * 2.5, so it is compared with a tolerance for
    // rounding.
    EXPECT_DOUBLE_EQ(qs::property(list, "diameter")->get<double>(), 5.0);
    // These three are not offered as properties, and asking for them gives null and not an error.
    EXPECT_EQ(qs::property(list, "bounds"), nullptr);
    EXPECT_EQ(qs::property(list, "geometry"), nullptr);
    EXPECT_EQ(qs::property(list, "annotativeScales"), nullptr);
}

// Quick select reads one property, and QSELECT.INFO the names, without the
// whole record; they must give what the list gives, for every kind and every
// name, and nothing where the list has nothing.
TEST(QselectProperties, OnePropertyIsWhatTheListHolds) {
    Drawing d = Drawing::bare();
    zendral_model::Text text;
    // Quotes, a backslash, a letter outside ASCII and a tab all need care when written as JSON, so
    // a value that was escaped and not restored would differ from the one in the list.
    text.value = "Say \"hi\" \\ to the Tür\t";
    text.style = "Standard";
    zendral_model::MText mtext;
    // A value that reads like a member must not pass for one.
    mtext.contents = "Two\\Plines {\"radius\":5,[\"value\":1}";
    zendral_model::Attrib attdef;
    attdef.tag = "TAG";
    zendral_model::Insert ins;
    // No such block exists in the drawing, so the properties must also come out when the reference
    // leads nowhere.
    ins.block = "NOSUCH";
    zendral_model::Hatch hatch;
    hatch.pattern = "ANSI31";
    zendral_model::Image image;
    image.name = "photo";
    // Many kinds are left at their default values, which also covers empty vertex lists and empty
    // texts. The infinite circle gives numbers for which JSON has no notation.
    const std::vector<EntityKind> kinds = {
        edit_test::line_kind({1, 2}, {4, 6}),
        EntityKind{zendral_model::Point{}},
        qs_circle(3),
        qs_circle(std::numeric_limits<double>::infinity()),
        EntityKind{zendral_model::Arc{{0, 0, 0}, 2, 0.5, 2.0}},
        EntityKind{zendral_model::Ellipse{}},
        qs_polyline(true),
        qs_polyline(false),
        EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {1, 1, 1}}, false}},
        EntityKind{zendral_geom::Spline{}},
        EntityKind{zendral_model::Helix{}},
        EntityKind{zendral_model::Ray{}},
        EntityKind{zendral_model::XLine{}},
        EntityKind{text},
        EntityKind{mtext},
        EntityKind{attdef},
        EntityKind{ins},
        EntityKind{zendral_model::Dimension{}},
        EntityKind{zendral_model::MLine{}},
        EntityKind{zendral_model::Leader{}},
        EntityKind{zendral_model::MLeader{}},
        EntityKind{hatch},
        EntityKind{zendral_model::Solid{}},
        EntityKind{zendral_model::Trace{}},
        EntityKind{zendral_model::Face3d{}},
        EntityKind{zendral_model::Region{}},
        EntityKind{zendral_model::Viewport{}},
        EntityKind{image},
        EntityKind{zendral_model::Wipeout{}},
        EntityKind{zendral_model::Table{}},
        EntityKind{zendral_model::Tolerance{}},
        EntityKind{zendral_model::PolyMesh{{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}}, {{1, 2, -3, 0}}}},
        qs_proxy("ACAD_PROXY_ENTITY"),
    };
    // Three sets of common data go with every kind: the defaults, one with an annotation scale,
    // and one with unusual values.
    Common annotative;
    annotative.annoScales = std::vector<zendral_model::AnnoScale>{d.current_anno_scale()};
    Common odd;
    // NaN does not equal itself, so the comparison of the two lists below could not hold if this
    // were kept in them as a number.
    odd.ltscale = std::numeric_limits<double>::quiet_NaN();
    odd.transparency = zendral_model::Transparency::of_percent(40);
    odd.visible = false;
    std::size_t checked = 0;
    for (const Common& common : {Common{}, annotative, odd}) {
        for (const EntityKind& kind : kinds) {
            // Each combination is a new entity in the same drawing. The handle is used to fetch it
            // back, so the properties are read from the stored entity and not from `kind`.
            const Handle h = *d.add(Space::model(), common, kind);
            const Entity& e = **d.entity(h);
            SCOPED_TRACE(std::string(e.kind.type_name()) + " ltscale " +
                         std::to_string(common.ltscale));
            const qs::Properties list = qs::properties(d, e);
            // Compares the names, the values and the order in one go.
            EXPECT_EQ(qs::quick_properties(d, e), list);
            for (const auto& [name, value] : list) {
                // `property_value` expects a name that has already been through `norm`, unlike
                // `property`, which does that itself. The names in the `absent` list below are
                // written in that form for the same reason.
                const std::optional<json> one = qs::property_value(d, e, qs::norm(name));
                ASSERT_TRUE(one) << name;
                EXPECT_EQ(*one, value) << name;
                ++checked;
            }
            // Some of these exist for some kinds, such as `radius` for a circle, so a name is
            // checked only where the list does not have it. For a line, `radius` must then give
            // nothing.
            for (const char* absent :
                 {"nosuch", "ltscale", "annotative", "length", "radius", "centerx", "value"}) {
                if (!qs::property(list, absent)) {
                    EXPECT_FALSE(qs::property_value(d, e, absent)) << absent;
                }
            }
        }
    }
    // Guards against a test that passes because the lists are empty: it asks for more than eight
    // checked properties per entity on average.
    EXPECT_GT(checked, kinds.size() * 3 * 8);
}

// A model space to select in: three circles on layers A, abc and BA, a red
// line on A1, two polylines, text on layer "1", a hidden circle and an
// invisible line; one line on Layout1.
struct QsSheet : edit_test::Sheet {
    // The initialisers run in the order of declaration, and each adds its entity at once. That
    // fixes the order in the drawing, which `all()` and the expected selections repeat, so moving
    // a member changes the results.
    Handle c3 = add(qs_circle(3), Space::model(), "A");
    Handle c5 = add(qs_circle(5, 20), Space::model(), "abc");
    Handle c7 = add(qs_circle(7), Space::model(), "BA");
    // This line is 10 long and stays below the length filter of 11 that picks the closed polyline.
    Handle red = add(edit_test::line_kind({0, 0}, {10, 0}), Space::model(), "A1", Color::Index{1});
    Handle lw = add(qs_polyline(true));
    Handle p3 = add(EntityKind{zendral_model::Polyline3d{}});
    Handle txt = add(EntityKind{zendral_model::Text{}}, Space::model(), "1");
    // The radius lies within the tolerance of 1, so a filter on "1" must find this circle.
    Handle hidden_circle = add(qs_circle(1.0000000001));
    Handle invisible = add(edit_test::line_kind({0, 5}, {1, 5}));
    // Lies in a layout, so it is missing from `all()` and appears once the layout is made current.
    Handle paper = line({0, 0}, {1, 1}, Space::paper("Layout1"));

    // Two different ways of not being seen: `hidden` is a set of handles kept outside the entity,
    // while `visible` is a flag of the entity itself. The filter "visible is no" therefore finds
    // the line and not the circle.
    QsSheet() {
        setup().hidden.insert(hidden_circle);
        EXPECT_TRUE(setup().modify_entity(invisible, [](Entity& e) { e.common.visible = false; }));
    }
    Handles all() const { return {c3, c5, c7, red, lw, p3, txt, hidden_circle, invisible}; }
    EngineResult<JsonValue> q(const json& args) { return s.execute("qselect", args); }
    // Runs the command and returns the selection it left in the session, after checking that the
    // reply's number and message agree with it. If the command fails, that is recorded and the old
    // selection is returned.
    Handles selected(const json& args) {
        auto r = q(args);
        EXPECT_TRUE(r.ok()) << args.dump() << ": " << edit_test::error_text(r);
        if (r.ok()) {
            EXPECT_EQ(r->get()["selected"], s.selection().size());
            EXPECT_EQ(r->get()["message"],
                      std::to_string(s.selection().size()) + " item(s) selected");
        }
        return s.selection();
    }
};

TEST(Qselect, FiltersOnTypeLayerColourAndProperty) {
    QsSheet t;
    struct Case {
        const char* what;
        json args;
        Handles expected;
    };
    // The expected handles are in drawing order. "Above 5" leaves out the circle of radius 5
    // itself. The layer pattern "A*" also takes "abc", as case is folded, but not "BA". The layer
    // filter "a" takes just the layer A, since without a wildcard the whole name must match.
    const Case cases[] = {
        {"no arguments: every object, hidden and invisible too", json::object(), t.all()},
        {"null arguments", nullptr, t.all()},
        {"type by display name", {{"type", "Circle"}}, {t.c3, t.c5, t.c7, t.hidden_circle}},
        {"'multiple' is every type", {{"type", "multiple"}}, t.all()},
        {"'ALL' is every type", {{"type", "ALL"}}, t.all()},
        {"'Polyline' is both polylines", {{"type", "Polyline"}}, {t.lw, t.p3}},
        {"an unknown type selects nothing", {{"type", "Nothing"}}, {}},
        {"radius above 5",
         {{"type", "Circle"}, {"property", "radius"}, {"operator", ">"}, {"value", 5}},
         {t.c7}},
        {"' GT ' is greater",
         {{"property", "radius"}, {"operator", " GT "}, {"value", "4"}},
         {t.c5, t.c7}},
        {"'1' equals 1.0000000001", {{"property", "radius"}, {"value", "1"}}, {t.hidden_circle}},
        {"Center X", {{"property", "Center X"}, {"value", 20}}, {t.c5}},
        {"center-x", {{"property", "center-x"}, {"value", 20}}, {t.c5}},
        {"CENTERX", {{"property", "CENTERX"}, {"value", 20}}, {t.c5}},
        {"wildcard without a value: whoever has the property",
         {{"property", "radius"}, {"operator", "*"}},
         {t.c3, t.c5, t.c7, t.hidden_circle}},
        {"layer names by wildcard",
         {{"property", "layer"}, {"operator", "like"}, {"value", "A*"}},
         {t.c3, t.c5, t.red}},
        {"a layer name is never a number", {{"property", "layer"}, {"value", 1.0}}, {}},
        {"a layer name as text", {{"property", "layer"}, {"value", "1"}}, {t.txt}},
        {"the layer filter ignores case", {{"layer", "a"}}, {t.c3}},
        {"colour 'red'", {{"color", "red"}}, {t.red}},
        {"colour 'Red'", {{"color", "Red"}}, {t.red}},
        {"colour 1", {{"color", 1}}, {t.red}},
        {"colour '1'", {{"color", "1"}}, {t.red}},
        {"colour '255,0,0' is a true colour", {{"color", "255,0,0"}}, {}},
        {"object type", {{"property", "Object Type"}, {"value", "3d polyline"}}, {t.p3}},
        {"a property nobody has", {{"property", "nosuch"}, {"value", 1}}, {}},
        {"length of the closed polyline",
         {{"property", "length"}, {"operator", ">"}, {"value", 11}},
         {t.lw}},
        {"visible is Yes or No", {{"property", "visible"}, {"value", "no"}}, {t.invisible}},
        {"unknown keys are ignored", {{"colour", "red"}, {"type", "Text"}}, {t.txt}},
        {"a type that is not text counts as absent", {{"type", 5}}, t.all()},
        {"an operator that is not text is equal",
         {{"property", "radius"}, {"operator", 5}, {"value", 3}},
         {t.c3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sheet is shared by all cases, so what the case before selected is cleared first.
        t.s.set_selection({});
        EXPECT_EQ(t.selected(c.args), c.expected);
    }
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty()); // never an undo step
}

TEST(Qselect, ModesAndApplyTo) {
    QsSheet t;
    // Of the circles, just `c7` with its radius of 7 meets this.
    const json bigger = {
        {"type", "Circle"}, {"property", "radius"}, {"operator", ">"}, {"value", 5}};
    json args = bigger;
    // Exclude turns the property condition round but keeps the type filter.
    args["mode"] = "exclude";
    // The circles of radius 5 or less; other kinds are in neither list.
    EXPECT_EQ(t.selected(args), (Handles{t.c3, t.c5, t.hidden_circle}));

    // `c7` is selected already and also matches, 7 being less than 7.5. Append must not list it
    // twice: the old selection stays in front in its own order and the new handles follow in
    // drawing order.
    t.s.set_selection({t.red, t.c7});
    args = {{"type", "Circle"},
            {"property", "radius"},
            {"operator", "<"},
            {"value", 7.5},
            {"mode", "Append"}};
    EXPECT_EQ(t.selected(args), (Handles{t.red, t.c7, t.c3, t.c5, t.hidden_circle}));

    args = bigger;
    // "include" is accepted as another word for the default mode: the five handles from before are
    // replaced, not added to.
    args["mode"] = "include";
    EXPECT_EQ(t.selected(args), (Handles{t.c7}));

    // Within the selection.
    t.s.set_selection({t.c5, t.red, t.c7});
    // The result keeps the order of the selection. The mark of the type filter is again free of
    // case.
    EXPECT_EQ(t.selected({{"type", "circle"}, {"applyTo", "Selection"}}), (Handles{t.c5, t.c7}));
    t.s.set_selection({t.c5, t.red});
    // The layer belongs to the condition that exclude turns round, unlike the type. The red line
    // on A1 drops out, and the circle on another layer stays.
    EXPECT_EQ(t.selected({{"applyTo", "current"}, {"mode", "exclude"}, {"layer", "A1"}}),
              (Handles{t.c5}));
    t.s.set_selection({});
    // An empty selection gives an empty result and does not fall back to the whole drawing.
    EXPECT_TRUE(t.selected({{"applyTo", "selection"}}).empty());
    // "se" is too short to name the selection: the drawing it is.
    EXPECT_EQ(t.selected({{"applyTo", "se"}}), t.all());

    // `candidates` gives the handles before any filter, hidden and invisible ones included.
    EXPECT_EQ(qs::candidates(t.s, json::object()).value(), t.all());
    t.s.set_selection({t.c5, Handle{0xFFFF}});
    // "sel" is long enough to mean the selection. Its handles are passed on as they are, even
    // 0xFFFF, which has no entity, so whoever uses the list must cope with a failed lookup.
    EXPECT_EQ(qs::candidates(t.s, {{"applyTo", "sel"}}).value(), (Handles{t.c5, Handle{0xFFFF}}));

    // In a layout.
    t.s.docs[t.s.current].layout = "Layout1";
    // The current layout decides which space is searched, so the model entities drop out here.
    EXPECT_EQ(t.selected(json::object()), (Handles{t.paper}));
    // A layout name that does not exist gives an empty selection, not an error.
    t.s.docs[t.s.current].layout = "Nowhere";
    EXPECT_TRUE(t.selected(json::object()).empty());
}

TEST(Qselect, RefusalsLeaveTheSelection) {
    struct Case {
        json args;
        std::string error;
    };
    // An operator is trimmed for reading but quoted as it was typed. A mode is lowered, also in
    // the message, but not trimmed, so " new" is refused. The value may be left out for the
    // wildcard operator, but not for equal, whether that is given or the default.
    const Case cases[] = {
        {{{"operator", " => "}},
         "invalid parameters for `qselect`: unknown operator ` => ` (use =, !=, >, <, *)"},
        {{{"property", "radius"}},
         "invalid parameters for `qselect`: `value` is required with `property`"},
        {{{"property", "radius"}, {"operator", "="}},
         "invalid parameters for `qselect`: `value` is required with `property`"},
        {{{"mode", " new"}},
         "invalid parameters for `qselect`: unknown mode ` new` (use new, append or exclude)"},
        {{{"mode", "REPLACE"}},
         "invalid parameters for `qselect`: unknown mode `replace` (use new, append or exclude)"},
        // The operator is read before the mode.
        {{{"operator", "?"}, {"mode", "x"}},
         "invalid parameters for `qselect`: unknown operator `?` (use =, !=, >, <, *)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // A new sheet for every case, with one circle selected, so a command that clears or
        // changes the selection before it fails is noticed.
        QsSheet t;
        t.s.set_selection({t.c3});
        auto r = t.q(c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(t.s.selection(), (Handles{t.c3}));
    }
    Session none = Session::empty();
    EXPECT_EQ(qs::candidates(none, json::object()).error().text(), "no active document");
    // Applied to the selection, `candidates` needs no document and gives an empty list.
    // `run_qselect` below still refuses the same arguments, so it must check for a document
    // itself.
    EXPECT_TRUE(qs::candidates(none, {{"applyTo", "selection"}}).value().empty());
    EXPECT_EQ(qs::run_qselect(none, json::object()).error().text(), "no active document");
    EXPECT_EQ(qs::run_qselect(none, {{"applyTo", "selection"}}).error().text(),
              "no active document");
    EXPECT_EQ(qs::run_info(none, json::object()).error().text(), "no active document");
    // Through `execute` the command is stopped before it runs, by the check whether it is
    // available, so the text differs from the one the function gives when called directly.
    EXPECT_EQ(none.execute("qselect", json::object()).error().text(),
              "command `qselect` is not available right now: no drawing open");
}

TEST(QselectInfo, TypesPropertiesAndOperators) {
    QsSheet t;
    // With this face the model space holds ten entities: the nine of `all()` and this one. The
    // line on Layout1 is not counted.
    t.add(EntityKind{zendral_model::Face3d{}});
    auto r = t.s.execute("qselect.info", json::object());
    ASSERT_TRUE(r.ok()) << edit_test::error_text(r);
    // This reference and `names` lead into the result held by `r`. They must not be used once `r`
    // is assigned again further down.
    const json& info = r->get();
    EXPECT_EQ(info["count"], 10);
    // Sorted by display name, not by count or drawing order. The hidden circle makes four circles
    // and the invisible line makes two lines; the counts add up to the ten above.
    EXPECT_EQ(info["types"], json::parse(R"([
        {"count": 1, "type": "3D Face"}, {"count": 1, "type": "3D Polyline"},
        {"count": 4, "type": "Circle"}, {"count": 2, "type": "Line"},
        {"count": 1, "type": "Polyline"}, {"count": 1, "type": "Text"}])"));
    EXPECT_EQ(info["operators"], json::parse(R"(["=", "!=", ">", "<", "*"])"));
    const json& names = info["properties"];
    // The handle is in each entity's property list but is left out of the names offered here.
    EXPECT_EQ(std::count(names.begin(), names.end(), "handle"), 0);
    // Names are merged over all objects: `layer` belongs to every one of them and must still
    // appear once.
    for (const char* name : {"type", "layer", "radius", "centerX", "length", "value"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_EQ(names[0], "type"); // the first object's list comes first

    // Only the chosen type offers its properties; every type is still counted.
    r = t.s.execute("qselect.info", {{"type", "CIRCLE"}});
    ASSERT_TRUE(r.ok());
    const json& circles = r->get()["properties"];
    EXPECT_EQ(std::count(circles.begin(), circles.end(), "radius"), 1);
    // `length` comes from the lines and polylines, so it must vanish when circles are chosen.
    EXPECT_EQ(std::count(circles.begin(), circles.end(), "length"), 0);
    EXPECT_EQ(r->get()["types"].size(), 6u);

    // The selection's handles count even when their objects are gone.
    t.s.set_selection({t.c3, Handle{0xFFFF}});
    r = t.s.execute("qselect.info", {{"applyTo", "selected"}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->get()["count"], 2);
    // The missing object has no type to report, so the counts here add up to 1 while `count` says
    // 2.
    EXPECT_EQ(r->get()["types"], json::parse(R"([{"count": 1, "type": "Circle"}])"));
}

} // namespace zendral_engine::qselect_test
