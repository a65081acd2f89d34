// PROPERTIES.SET: the common properties with their value rules, the tables
// they are resolved against, the geometry keys of each kind, and the
// refusals, each of which leaves the drawing as it was.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../../src/cmd/hatch_patfile_list.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/properties/props.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::near;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Arc;
using zendral_model::Attrib;
using zendral_model::Circle;
using zendral_model::Color;
using zendral_model::Dimension;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::Insert;
using zendral_model::Line;
using zendral_model::Lineweight;
using zendral_model::LwPolyline;
using zendral_model::MText;
using zendral_model::Text;
using zendral_model::Transparency;

constexpr double kSetPi = 3.141592653589793;

// Wraps `properties.set` so that each test states only handles, arguments and the expected
// outcome. `ok` and `refused` both go through `change`, and `refused` also proves that nothing
// moved.
struct SetSheet : Sheet {
    SetSheet() {
        // The command never loads a linetype by itself, so the one the tests assign has to be in
        // the table beforehand.
        setup().linetypes.push_back(
            zendral_model::Linetype::simple("DASHED", "Dashed", {0.5, -0.25}));
    }
    // properties.set on the handles with the other keys of `args`.
    zendral_engine::EngineResult<zendral_engine::JsonValue> change(std::vector<Handle> handles,
                                                                   json args) {
        json list = json::array();
        for (Handle h : handles) list.push_back(h.hex());
        // `args` is the helper's own copy, so adding the handles leaves the caller's json as it
        // was.
        args["handles"] = list;
        return s.execute("properties.set", args);
    }
    void ok(std::vector<Handle> handles, json args) {
        auto r = change(handles, args);
        ASSERT_TRUE(r.ok()) << args.dump() << ": " << error_text(r);
        // `changed` counts the targets given, including those whose kind ignores the key: a line
        // told to be annotative is still counted.
        EXPECT_EQ(r->get(), (json{{"changed", handles.size()}}));
    }
    // The call fails with this message and the drawing stays the same one.
    void refused(std::vector<Handle> handles, json args, const std::string& message) {
        const auto before = s.docs[s.current].drawing;
        auto r = change(handles, args);
        // The prefix is added here, so callers pass only the rest of the message. Errors about the
        // `handles` argument itself come without this prefix and are tested through `execute`
        // directly.
        EXPECT_EQ(error_text(r), "invalid parameters for `properties.set`: " + message)
            << args.dump();
        EXPECT_EQ(s.docs[s.current].drawing, before) << args.dump();
    }
    // Looks the entity up anew on each call, so a check after a change reads the new state.
    const zendral_model::Common& common(Handle h) const { return get(h)->common; }
};

// The insertion point is fixed at (1, 1), which the expected positions in the tests build on. The
// alignment point is left unset unless a test passes one.
EntityKind set_text_kind(zendral_model::HAlign h = zendral_model::HAlign::left,
                         std::optional<zendral_model::Vec3> align = std::nullopt) {
    Text t;
    t.insert = {1, 1, 0};
    t.alignPt = align;
    t.halign = h;
    t.height = 2.5;
    t.value = "A";
    return EntityKind{std::move(t)};
}

// Pattern lines and a gradient are both filled in, so that a test can see which of them a change
// of pattern drops.
EntityKind set_hatch_kind(std::string pattern) {
    Hatch h;
    h.pattern = std::move(pattern);
    h.patternLines = {zendral_model::PatternLine{45.0, {0, 0}, {0, 0.125}, {}}};
    h.gradient = zendral_model::Gradient{"LINEAR", Color::Index{1}, Color::Index{5}, 0.0, false};
    zendral_model::HatchLoop loop;
    loop.vertices = {PolyVertex{{0, 0}, 0, 0, 0}, PolyVertex{{4, 0}, 0, 0, 0},
                     PolyVertex{{4, 4}, 0, 0, 0}};
    loop.outer = true;
    h.loops = {loop};
    return EntityKind{std::move(h)};
}

// Only the insertion point varies. The height of 1 makes a scale factor readable directly from the
// new height.
Attrib set_attrib_at(Vec2 p) {
    Attrib a;
    a.tag = "NO";
    a.text.insert = {p.x, p.y, 0};
    a.text.height = 1.0;
    a.text.value = "7";
    return a;
}

TEST(PropsSetCommon, ColourValues) {
    struct Case {
        json value;
        Color expected;
    };
    // Colours come as index numbers, names or an "r,g,b" text. 0 and 256 are the indices for
    // ByBlock and ByLayer, and −1 also means ByLayer.
    const std::vector<Case> cases = {
        {0, Color::ByBlock{}},
        {256, Color::ByLayer{}},
        {-1, Color::ByLayer{}},
        {7, Color::Index{7}},
        {"red", Color::Index{1}},
        {"ByBlock", Color::ByBlock{}},
        {"255,0,0", Color::True{{255, 0, 0}}},
    };
    SetSheet t;
    const Handle h = t.line({0, 0}, {1, 0});
    for (const Case& c : cases) {
        t.ok({h}, {{"color", c.value}});
        EXPECT_EQ(t.common(h).color, c.expected) << c.value.dump();
    }
    // 7.0 is refused although it is whole, because a JSON number written with a fraction is not an
    // integer. 40000 lies outside the indices, and null and true are not read as numbers.
    for (json bad : {json(7.5), json(7.0), json(40000), json(nullptr), json("mauve"), json(true)})
        t.refused({h}, {{"color", bad}}, "bad colour");
}

TEST(PropsSetCommon, TransparencyValues) {
    struct Case {
        json value;
        Transparency expected;
    };
    // Percent signs and spaces around the number are dropped, even two signs, and the keywords
    // ignore case. A fraction is rounded, so 89.5 becomes 90.
    const std::vector<Case> cases = {
        {"45 %", Transparency::of_percent(45)}, {"45%%", Transparency::of_percent(45)},
        {89.5, Transparency::of_percent(90)},   {0, Transparency::of_percent(0)},
        {"BYLAYER", Transparency::by_layer()},  {" byblock ", Transparency::by_block()},
        {" 12 ", Transparency::of_percent(12)},
    };
    SetSheet t;
    const Handle h = t.line({0, 0}, {1, 0});
    for (const Case& c : cases) {
        t.ok({h}, {{"transparency", c.value}});
        EXPECT_EQ(t.common(h).transparency, c.expected) << c.value.dump();
    }
    // The range is checked before rounding.
    for (json bad : {json(90.4), json(-1), json(nullptr), json(true), json("half"), json("%")})
        t.refused({h}, {{"transparency", bad}},
                  "transparency must be ByLayer, ByBlock or a percentage from 0 to 90");
}

TEST(PropsSetCommon, LineweightLinetypeScaleAndVisibility) {
    SetSheet t;
    const Handle h = t.line({0, 0}, {1, 0});
    // Several properties may go in one call. The weight is read without a space before the unit
    // and stored in hundredths of a millimetre, 0.25 as 25.
    t.ok({h}, {{"lineweight", "0.25mm"}, {"ltscale", 2}, {"visible", false}});
    EXPECT_EQ(t.common(h).lineweight, Lineweight::of_mm100(25));
    EXPECT_EQ(t.common(h).ltscale, 2.0);
    EXPECT_FALSE(t.common(h).visible);
    t.ok({h}, {{"lineweight", "ByBlock"}});
    EXPECT_EQ(t.common(h).lineweight, Lineweight::by_block());

    t.refused({h}, {{"lineweight", "thick"}}, "bad lineweight");
    // A linetype scale that is not above 0 is refused rather than skipped.
    t.refused({h}, {{"ltscale", 0}}, "`ltscale` must be a number greater than 0");
    t.refused({h}, {{"ltscale", -2}}, "`ltscale` must be a number greater than 0");
    // A text is not converted to a number here, although the header variables read for the
    // defaults do accept one.
    t.refused({h}, {{"ltscale", "2"}}, "`ltscale` must be a number greater than 0");
    t.refused({h}, {{"visible", 1}}, "`visible` must be true or false");
    t.refused({h}, {{"annotative", "yes"}}, "`annotative` must be true or false");
    // The value set at the start must have outlived the refusals above.
    EXPECT_EQ(t.common(h).ltscale, 2.0);
}

TEST(PropsSetCommon, LinetypesResolveAgainstTheTable) {
    SetSheet t;
    const Handle h = t.line({0, 0}, {1, 0});
    t.ok({h}, {{"linetype", "bylayer"}});
    EXPECT_EQ(t.common(h).linetype, "bylayer"); // kept as typed
    t.ok({h}, {{"linetype", "dashed"}});
    EXPECT_EQ(t.common(h).linetype, "DASHED"); // the table's spelling
    // The colour is valid by itself, but one bad key refuses the whole call. The check at the end
    // of the test shows that it was not applied.
    t.refused({h}, {{"linetype", "HIDDEN"}, {"color", 1}}, "linetype `HIDDEN` is not loaded");
    t.refused({h}, {{"linetype", 3}}, "`linetype` must be a text");
    EXPECT_EQ(t.common(h).color, Color{Color::ByLayer{}});
}

TEST(PropsSetCommon, LayersAreCreatedWhenMissing) {
    SetSheet t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle b = t.line({0, 1}, {1, 1});
    const std::size_t layers = t.drawing().layers.size();
    // Both targets name the same missing layer, which must be made once and not once per target.
    t.ok({a, b}, {{"layer", " Doors "}}); // trimmed like every new layer name
    EXPECT_EQ(t.common(a).layer, "Doors");
    EXPECT_EQ(t.common(b).layer, "Doors");
    ASSERT_NE(t.drawing().layer("Doors"), nullptr);
    EXPECT_EQ(t.drawing().layers.size(), layers + 1);

    // Layer names are matched without regard to case, so "New" finds "NEW". The count goes up by
    // two in all: "Doors" from the command and "NEW" from this line.
    t.setup().ensure_layer("NEW");
    t.ok({a}, {{"layer", "New"}});
    EXPECT_EQ(t.common(a).layer, "New"); // the text as given, no second layer
    EXPECT_EQ(t.drawing().layers.size(), layers + 2);

    t.refused({a}, {{"layer", "a|b"}}, "invalid layer name");
    // Trimming leaves nothing of this name, and an empty name is refused instead of being read as
    // "no change".
    t.refused({a}, {{"layer", "  "}}, "invalid layer name");
    t.refused({a}, {{"layer", "bad\nname"}}, "invalid layer name");
    t.refused({a}, {{"layer", 5}}, "`layer` must be a text");
    EXPECT_EQ(t.drawing().layers.size(), layers + 2);
}

TEST(PropsSetCommon, AnnotativeUsesTheCurrentScale) {
    SetSheet t;
    // The command takes the scale to assign from this variable; the call itself only says true or
    // false.
    t.set("CANNOSCALE", zendral_model::HVal::Str{"1:2"});
    const Handle text = t.add(set_text_kind());
    const Handle line = t.line({0, 0}, {1, 0});
    t.ok({text, line}, {{"annotative", true}});
    ASSERT_EQ(t.common(text).annoScales.size(), 1u);
    EXPECT_EQ(t.common(text).annoScales[0].name, "1:2");
    EXPECT_TRUE(t.common(line).annoScales.empty()); // a line cannot be annotative
    // Switching off clears the whole list, and an empty list is what makes the text not
    // annotative.
    t.ok({text}, {{"annotative", false}});
    EXPECT_TRUE(t.common(text).annoScales.empty());
}

// Each call holds several bad values, and the message tells which check came first. The order
// matters to callers, who see only that one message.
TEST(PropsSetCommon, ChecksRunInOrderAndNothingChangesOnRefusal) {
    SetSheet t;
    const Handle h = t.line({0, 0}, {1, 0});
    // colour before transparency before lineweight before the tables.
    t.refused({h}, {{"color", "no"}, {"transparency", 99}, {"lineweight", "x"}}, "bad colour");
    t.refused({h}, {{"transparency", 99}, {"lineweight", "x"}, {"linetype", "NOPE"}},
              "transparency must be ByLayer, ByBlock or a percentage from 0 to 90");
    t.refused({h}, {{"lineweight", "x"}, {"linetype", "NOPE"}}, "bad lineweight");
    t.refused({h}, {{"linetype", "NOPE"}, {"dimStyle", "NOPE"}}, "linetype `NOPE` is not loaded");
    // A dimension style that does not exist: the new layer is not made either.
    t.refused({h}, {{"layer", "Fresh"}, {"dimStyle", "Nope"}}, "dimension style `Nope` not found");
    // The layer may only be created after every value has passed, or a refused call would leave an
    // empty layer behind.
    EXPECT_EQ(t.drawing().layer("Fresh"), nullptr);
}

TEST(PropsSetTargets, NoTargetsOrAMissingOneChangeNothing) {
    SetSheet t;
    // Here there are neither handles nor a selection. Unlike the query, which then answers with
    // defaults, a change needs a target.
    EXPECT_EQ(error_text(t.s.execute("properties.set", {{"color", 1}})),
              "invalid parameters for `properties.set`: nothing selected");
    EXPECT_EQ(error_text(t.s.execute("properties.set", {{"handles", json::array()}})),
              "invalid parameters for `properties.set`: nothing selected");
    EXPECT_EQ(error_text(t.s.execute("properties.set", {{"handles", 3.5}})),
              "`handles` must be an array of object handles, got 3.5");

    // The runner itself checks every target before the first change.
    const Handle a = t.line({0, 0}, {1, 0});
    const auto before = t.s.docs[t.s.current].drawing;
    // Calling the runner directly skips what the session does around a command, so this shows that
    // the runner by itself leaves the drawing alone. The first target is valid; changing targets
    // one by one would already have coloured it.
    auto r = zendral_engine::cmd::props::run_set(
        t.s, {{"handles", {a.hex(), "FFFFF"}}, {"color", 3}, {"layer", "Fresh"}});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.common(a).color, Color{Color::ByLayer{}});
    EXPECT_EQ(t.drawing().layer("Fresh"), nullptr);
    // The same with a geometry key, whose targets are all looked at first.
    const Handle c = t.add(EntityKind{Circle{{0, 0, 0}, 1.0}});
    r = zendral_engine::cmd::props::run_set(t.s, {{"handles", {c.hex(), "FFFFF"}}, {"radius", 4}});
    // The message gives the handle in decimal: hex FFFFF is 1048575.
    EXPECT_EQ(error_text(r), "no such entity Handle(1048575)");
    EXPECT_EQ(t.kind<Circle>(c)->radius, 1.0);
}

TEST(PropsSetTargets, TargetsInPaperSpaceChangeToo) {
    SetSheet t;
    const zendral_model::Space paper = zendral_model::Space::paper("Layout1");
    const Handle line = t.add(zendral_engine::edit_test::line_kind({0, 0}, {1, 0}), paper);
    const Handle circle = t.add(EntityKind{Circle{{0, 0, 0}, 1.0}}, paper);
    t.ok({line, circle}, {{"color", 4}});
    // The radius applies to the circle alone, while the colour reaches both. A kind that has no
    // use for one key still takes the others.
    t.ok({line, circle}, {{"radius", 3}, {"color", 5}});
    EXPECT_EQ(t.common(line).color, Color{Color::Index{5}});
    EXPECT_EQ(t.common(circle).color, Color{Color::Index{5}});
    EXPECT_EQ(t.kind<Circle>(circle)->radius, 3.0);
    // The line's end stays where it was, so the radius did not touch its geometry.
    EXPECT_EQ(t.kind<Line>(line)->b.x, 1.0);
}

TEST(PropsSetTargets, AnArgumentThatIsNoObjectOnlyCountsTheSelection) {
    SetSheet t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle b = t.line({0, 1}, {1, 1});
    const Handle c = t.add(EntityKind{Circle{{0, 0, 0}, 1.0}});
    t.s.set_selection({a, b, c});
    const auto before = t.s.docs[t.s.current].drawing;
    // A null argument asks for no change, so the three selected entities are counted and nothing
    // more happens. No undo step may appear, or the user would have to undo a change that never
    // took place.
    auto r = t.s.execute("properties.set", nullptr);
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"changed", 3}}));
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
}

TEST(PropsSetTargets, OneUndoStepForTheWholeChange) {
    SetSheet t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle b = t.line({0, 1}, {1, 1});
    t.ok({a, b}, {{"color", 2}});
    // Two entities changed, yet there is one step, so a single undo has to bring both colours
    // back.
    ASSERT_EQ(t.s.docs[t.s.current].undo.size(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Set Properties");
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.common(a).color, Color{Color::ByLayer{}});
    EXPECT_EQ(t.common(b).color, Color{Color::ByLayer{}});
}

TEST(PropsSetGeometry, KeysOfOtherKindsAreLeftAlone) {
    SetSheet t;
    const Handle line = t.line({0, 0}, {3, 4});
    const Handle circle = t.add(EntityKind{Circle{{0, 0, 0}, 1.0}});
    const auto before = t.s.docs[t.s.current].drawing;
    // `radius` means nothing to a line, `closed` nothing to a circle.
    t.ok({line}, {{"radius", -4}, {"closed", "yes"}});
    t.ok({circle}, {{"closed", true}, {"length", -1}});
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(PropsSetGeometry, CircleSizesTheLastGivenWins) {
    SetSheet t;
    const Handle h = t.add(EntityKind{Circle{{0, 0, 0}, 5.0}});
    // The area wins over the radius: √(π/π) = 1.
    t.ok({h}, {{"radius", 2}, {"area", kSetPi}});
    EXPECT_NEAR(t.kind<Circle>(h)->radius, 1.0, 1e-12);
    // The diameter wins although it is written first: 6 / 2 = 3, not 9. A json object sorts its
    // keys, so the command cannot see the order in the call; the precedence between the size keys
    // is its own.
    t.ok({h}, {{"diameter", 6}, {"radius", 9}});
    EXPECT_EQ(t.kind<Circle>(h)->radius, 3.0);
    // The centre is independent of the size, so both take effect: 2π / 2π = 1 for the radius, and
    // the new point.
    t.ok({h}, {{"circumference", 2 * kSetPi}, {"center", {4, 5}}});
    EXPECT_NEAR(t.kind<Circle>(h)->radius, 1.0, 1e-12);
    EXPECT_TRUE(near(t.kind<Circle>(h)->center.xy(), {4, 5}));
    t.refused({h}, {{"radius", -2}}, "`radius` must be a number greater than 0");
    t.refused({h}, {{"area", 0}}, "`area` must be a number greater than 0");
    t.refused({h}, {{"center", "here"}}, "`center` must be a point ([x, y])");
}

TEST(PropsSetGeometry, LineEndsLengthAndAngle) {
    struct Case {
        const char* what;
        json args;
        Vec2 start;
        Vec2 end;
    };
    // The line from (0, 0) to (3, 4) has length 5 and direction (0.6, 0.8), so length 10 ends at
    // (6, 8). Ends are set before length and angle: with the start at (3, 0) the line points
    // straight up to (3, 4), and length 2 then gives (3, 2). The "@0,0" ends at the origin and not
    // at the new start (1, 1).
    const std::vector<Case> cases = {
        {"length from the start", {{"length", 10}}, {0, 0}, {6, 8}},
        {"angle keeps the length", {{"angle", 90}}, {0, 0}, {0, 5}},
        {"both", {{"length", 2}, {"angle", 180}}, {0, 0}, {-2, 0}},
        {"start, then the length along the new direction",
         {{"start", {3, 0}}, {"length", 2}},
         {3, 0},
         {3, 2}},
        {"ends as typed points", {{"start", "1,1"}, {"end", "@0,0"}}, {1, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from the original line, since its expected ends are worked out from
        // that length and direction.
        SetSheet t;
        const Handle h = t.line({0, 0}, {3, 4});
        t.ok({h}, c.args);
        const auto [a, b] = t.ends(h);
        EXPECT_TRUE(near(a, c.start)) << c.what;
        EXPECT_TRUE(near(b, c.end, 1e-12)) << c.what;
    }
    SetSheet t;
    const Handle h = t.line({0, 0}, {3, 4});
    const std::string length_message = "`length` must be a number greater than 0 and below 1e15";
    t.refused({h}, {{"length", -1}}, length_message);
    // The upper limit is itself excluded, so exactly 1e15 is refused.
    t.refused({h}, {{"length", 1e15}}, length_message);
    t.refused({h}, {{"angle", "north"}}, "`angle` must be a number");
}

TEST(PropsSetGeometry, ArcAnglesAreNormalised) {
    SetSheet t;
    const Handle h = t.add(EntityKind{Arc{{0, 0, 0}, 1.0, 0.0, kSetPi}});
    // Angles come in degrees and are stored in radians within one turn: −90 becomes 270°, and 720,
    // two whole turns, becomes 0.
    t.ok({h}, {{"startAngle", -90}, {"endAngle", 720}, {"radius", 3}});
    EXPECT_NEAR(t.kind<Arc>(h)->start, 3 * kSetPi / 2, 1e-12);
    EXPECT_EQ(t.kind<Arc>(h)->end, 0.0);
    EXPECT_EQ(t.kind<Arc>(h)->radius, 3.0);
}

TEST(PropsSetGeometry, PolylineWidthAndClosed) {
    SetSheet t;
    LwPolyline pl;
    pl.vertices = {PolyVertex{{0, 0}, 0, 0, 0}, PolyVertex{{1, 0}, 0, 0, 0}};
    const Handle h = t.add(EntityKind{pl});
    t.ok({h}, {{"width", 0.5}, {"closed", true}});
    EXPECT_EQ(t.kind<LwPolyline>(h)->const_width, 0.5);
    EXPECT_TRUE(t.kind<LwPolyline>(h)->closed);
    // Zero is the lowest width allowed, where sizes such as a radius must be above it.
    t.ok({h}, {{"width", 0}});
    EXPECT_EQ(t.kind<LwPolyline>(h)->const_width, 0.0);
    t.refused({h}, {{"width", -0.1}}, "`width` must be a number of 0 or more");
    // 1 is not accepted in place of true.
    t.refused({h}, {{"closed", 1}}, "`closed` must be true or false");
}

TEST(PropsSetGeometry, TextAndMultilineText) {
    SetSheet t;
    const Handle text = t.add(set_text_kind());
    MText m;
    m.height = 2.5;
    m.contents = "old";
    const Handle mtext = t.add(EntityKind{m});
    // One call serves both kinds, and each picks its own keys: `widthFactor` belongs to the text,
    // `width` to the multiline text. Height, rotation and contents are shared.
    t.ok({text, mtext},
         {{"text", "a\nb"}, {"height", 5}, {"rotation", 90}, {"widthFactor", 0.8}, {"width", 40}});
    const Text* tx = t.kind<Text>(text);
    EXPECT_EQ(tx->value, "a\nb");
    EXPECT_EQ(tx->height, 5.0);
    EXPECT_NEAR(tx->rotation, kSetPi / 2, 1e-12);
    EXPECT_EQ(tx->widthFactor, 0.8);
    const MText* mt = t.kind<MText>(mtext);
    // A line break becomes the code \P in multiline text, while the plain text above keeps the raw
    // newline.
    EXPECT_EQ(mt->contents, "a\\Pb");
    EXPECT_EQ(mt->height, 5.0);
    EXPECT_EQ(mt->width, 40.0);
    EXPECT_NEAR(mt->rotation, kSetPi / 2, 1e-12);
    // Heights are checked for both kinds; a text is refused when it is no text.
    t.refused({text, mtext}, {{"height", 0}}, "`height` must be a number greater than 0");
    // A number is refused here, not turned into "12".
    t.refused({mtext}, {{"text", 12}}, "`text` must be a text");
}

TEST(PropsSetGeometry, TextPositionMovesTheReferencePoint) {
    using zendral_model::HAlign;
    SetSheet t;
    // Centred text is placed by its alignment point; both points move.
    const Handle centred = t.add(set_text_kind(HAlign::center, zendral_model::Vec3{5, 0, 0}));
    // The move is measured from the alignment point: (10, 0) − (5, 0) = (5, 0). The insertion
    // point goes along from (1, 1) to (6, 1), which keeps the distance between the two.
    t.ok({centred}, {{"position", {10, 0}}});
    EXPECT_TRUE(near(t.kind<Text>(centred)->insert.xy(), {6, 1}));
    EXPECT_TRUE(near(t.kind<Text>(centred)->alignPt->xy(), {10, 0}));
    // Left-aligned and fitted text are placed by the insertion point.
    const Handle left = t.add(set_text_kind(HAlign::left, zendral_model::Vec3{5, 0, 0}));
    const Handle fit = t.add(set_text_kind(HAlign::fit, zendral_model::Vec3{5, 0, 0}));
    // Here the move is measured from the insertion point: (10, 0) − (1, 1) = (9, −1). The
    // alignment point follows from (5, 0) to (14, −1), even for left-aligned text, which is not
    // placed by it.
    t.ok({left, fit}, {{"position", {10, 0}}});
    for (Handle h : {left, fit}) {
        EXPECT_TRUE(near(t.kind<Text>(h)->insert.xy(), {10, 0}));
        EXPECT_TRUE(near(t.kind<Text>(h)->alignPt->xy(), {14, -1}));
    }
}

TEST(PropsSetGeometry, BlockReferenceScaleAndRotationCarryTheAttributes) {
    SetSheet t;
    Insert ins;
    ins.block = "TAG";
    ins.insert = {10, 0, 0};
    ins.scale = {2, 2, 2};
    ins.attribs = {set_attrib_at({12, 0})};
    const Handle h = t.add(EntityKind{ins});
    // The attributes are scaled by new over old, 4 / 2 = 2, about the insertion point (10, 0). So
    // the attribute goes from (12, 0) to (14, 0) and its height from 1 to 2.
    t.ok({h}, {{"scale", 4}});
    const Insert* after = t.kind<Insert>(h);
    EXPECT_EQ(after->scale, (zendral_model::Vec3{4, 4, 4}));
    EXPECT_TRUE(near(after->attribs[0].text.insert.xy(), {14, 0}));
    EXPECT_EQ(after->attribs[0].text.height, 2.0);

    // A mirrored scale is set on the reference alone.
    t.ok({h}, {{"scale", -1}});
    EXPECT_EQ(t.kind<Insert>(h)->scale, (zendral_model::Vec3{-1, -1, -1}));
    // The attribute stays where the scale of 4 put it; neither the mirroring nor the smaller size
    // is passed on.
    EXPECT_TRUE(near(t.kind<Insert>(h)->attribs[0].text.insert.xy(), {14, 0}));

    // The quarter turn about (10, 0) takes the attribute from 4 to the right of that point to 4
    // above it, and its own rotation grows by the same angle.
    t.ok({h}, {{"rotation", 90}});
    const Insert* turned = t.kind<Insert>(h);
    EXPECT_NEAR(turned->rotation, kSetPi / 2, 1e-12);
    EXPECT_TRUE(near(turned->attribs[0].text.insert.xy(), {10, 4}, 1e-12));
    EXPECT_NEAR(turned->attribs[0].text.rotation, kSetPi / 2, 1e-12);
    // Turning back by a negative angle keeps the attribute's angle in [0, 2π).
    t.ok({h}, {{"rotation", -90}});
    // Going from 90° to −90° turns by −180°, which would leave the attribute at −90°, stored as
    // 270°. The reference itself keeps −90° as given.
    EXPECT_NEAR(t.kind<Insert>(h)->attribs[0].text.rotation, 3 * kSetPi / 2, 1e-12);
    EXPECT_NEAR(t.kind<Insert>(h)->rotation, -kSetPi / 2, 1e-12);

    t.refused({h}, {{"scale", 0}}, "`scale` must be a number other than 0");
}

TEST(PropsSetGeometry, DimensionTextAndStyleDropTheDrawnBlock) {
    SetSheet t;
    Dimension d;
    d.style = "Standard";
    d.block = "*D3";
    const Handle h = t.add(EntityKind{d});
    // The style is found without regard to case and stored in the table's spelling, as linetypes
    // are.
    t.ok({h}, {{"dimStyle", "iso-25"}});
    EXPECT_EQ(t.kind<Dimension>(h)->style, "ISO-25");
    EXPECT_TRUE(t.kind<Dimension>(h)->block.has_value()); // drawn again

    // The block name is set directly, outside the command, so that the second half starts from a
    // known block again.
    ASSERT_TRUE(t.setup()
                    .modify_entity(
                        h, [](zendral_model::Entity& e) { e.kind.get<Dimension>()->block = "*D4"; })
                    .ok());
    t.ok({h}, {{"textOverride", "<> TYP"}});
    // The override is stored with its `<>`, the mark for the measured value, and not with a number
    // put in its place.
    EXPECT_EQ(t.kind<Dimension>(h)->text, "<> TYP");
    EXPECT_TRUE(t.kind<Dimension>(h)->block.has_value()); // drawn again
}

TEST(PropsSetGeometry, HatchPatterns) {
    SetSheet t;
    const Handle h = t.add(set_hatch_kind("ANSI31"));
    // The name is matched without regard to case and stored in capitals. The old lines go, since
    // they belonged to ANSI31.
    t.ok({h}, {{"pattern", "solid"}});
    EXPECT_EQ(t.kind<Hatch>(h)->pattern, "SOLID");
    EXPECT_TRUE(t.kind<Hatch>(h)->solid);
    EXPECT_TRUE(t.kind<Hatch>(h)->gradient.has_value()); // a solid fill keeps its gradient
    EXPECT_TRUE(t.kind<Hatch>(h)->patternLines.empty()); // built-in: drawn from the library

    t.ok({h}, {{"pattern", "net"}});
    EXPECT_EQ(t.kind<Hatch>(h)->pattern, "NET");
    EXPECT_FALSE(t.kind<Hatch>(h)->solid);
    // Going from solid to a line pattern drops the gradient, which the solid fill before it had
    // kept.
    EXPECT_FALSE(t.kind<Hatch>(h)->gradient.has_value());

    // The same name in another case keeps the lines the hatch has.
    const Handle other = t.add(set_hatch_kind("ANSI31"));
    // This is a copy, so it still holds the old lines when the hatch is compared with it after the
    // change.
    const auto lines = t.kind<Hatch>(other)->patternLines;
    t.ok({other}, {{"pattern", "ansi31"}, {"scale", 2}, {"angle", 45}});
    EXPECT_EQ(t.kind<Hatch>(other)->pattern, "ANSI31");
    EXPECT_EQ(t.kind<Hatch>(other)->patternLines, lines);
    // Scale and angle are stored beside the pattern lines, which the check above found unchanged;
    // 45° is kept as π/4.
    EXPECT_EQ(t.kind<Hatch>(other)->scale, 2.0);
    EXPECT_NEAR(t.kind<Hatch>(other)->angle, kSetPi / 4, 1e-12);

    t.refused({h}, {{"pattern", "nosuch"}}, "unknown hatch pattern `nosuch`");
    t.refused({h}, {{"scale", -1}}, "`scale` must be a number greater than 0");
}

TEST(PropsSetGeometry, HatchTakesTheLinesOfALoadedPattern) {
    namespace patfile = zendral_engine::cmd::hatch::patfile;
    const zendral_model::PatternLine stripe{30.0, {0, 0}, {0, 0.5}, {0.25, -0.25}};
    {
        // The list of loaded patterns is shared and has its own mutex. The inner block ends the
        // lock before the command runs.
        std::lock_guard lock(patfile::detail::list_mutex());
        patfile::detail::list().push_back({"STRIPES", "Test stripes", {stripe}});
    }
    SetSheet t;
    const Handle h = t.add(set_hatch_kind("ANSI31"));
    t.ok({h}, {{"pattern", "Stripes"}});
    EXPECT_EQ(t.kind<Hatch>(h)->pattern, "STRIPES");
    // The hatch gets the lines themselves, unlike a built-in pattern, whose list stays empty. It
    // can thus be drawn after the loaded list is cleared.
    EXPECT_EQ(t.kind<Hatch>(h)->patternLines, std::vector<zendral_model::PatternLine>{stripe});
    // The list does not belong to the sheet and would outlive it, so it is emptied to keep other
    // tests from finding STRIPES. The checks above are EXPECTs, which don't end the test, so a
    // failed one still gets here.
    patfile::clear();
}

TEST(PropsSetGeometry, AValueIsCheckedForEveryKindThatUsesItsKey) {
    SetSheet t;
    Insert ins;
    ins.block = "TAG";
    const Handle insert = t.add(EntityKind{ins});
    const Handle hatch = t.add(set_hatch_kind("ANSI31"));
    // −2 suits a block reference (a mirrored scale) but not a hatch.
    t.refused({insert, hatch}, {{"scale", -2}}, "`scale` must be a number greater than 0");
    // The same value passes once the hatch is no longer among the targets, so it is the targeted
    // kinds and not the key alone that decide the range.
    t.ok({insert}, {{"scale", -2}});
    EXPECT_EQ(t.kind<Insert>(insert)->scale.x, -2.0);
}

} // namespace
