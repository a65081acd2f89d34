// HATCHEDIT: the JSON runner (pattern, scale, angle, gradient, style and
// origin changes, untying and tying loops, recreated boundaries, separation,
// argument errors and a run that fails part way) and the typed command
// (hatches taken or picked, the option menu and each option's questions).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"

namespace hatch_edit_tests {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Circle;
using zendral_model::Color;
using zendral_model::EntityKind;
using zendral_model::Gradient;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_model::LwPolyline;
using zendral_model::PatternLine;

using zendral_geom::kPi;

// A counter-clockwise square with its lower-left corner at (x, y).
std::vector<PolyVertex> square(double x, double y, double side) {
    // Vertices run lower left, lower right, upper right, upper left, so index 1 is the lower-right
    // corner. square(2, 2, 4) covers x and y from 2 to 6, which is where the origin tests get
    // their corners and centre.
    return {PolyVertex::make({x, y}), PolyVertex::make({x + side, y}),
            PolyVertex::make({x + side, y + side}), PolyVertex::make({x, y + side})};
}

// With the defaults this gives an outer loop tied to nothing. Islands pass false, and tests of
// associativity pass the handles of the source objects.
HatchLoop loop_of(std::vector<PolyVertex> vertices, bool outer = true,
                  std::vector<Handle> sources = {}) {
    return HatchLoop{std::move(vertices), outer, std::move(sources)};
}

// Only the name and loops are set, so the other fields keep the model's defaults, and the tests
// rely on two of them: scale 1.0 and not associative. A test that needs pattern lines, a style or
// an angle sets it on the result.
Hatch pattern_hatch(std::vector<HatchLoop> loops, std::string pattern = "ANSI31") {
    Hatch h;
    h.pattern = std::move(pattern);
    h.loops = std::move(loops);
    return h;
}

// Each gradient field but the angle differs from the default that the runner starts from (LINEAR,
// colours 5 and 7, centred). A test can therefore tell a value kept from the hatch from one filled
// in by default.
Hatch gradient_hatch(std::vector<HatchLoop> loops) {
    Hatch h = pattern_hatch(std::move(loops), "SOLID");
    h.solid = true;
    h.gradient = Gradient{"CURVED", Color::Index{1}, Color::Index{3}, 0.5, false};
    return h;
}

// The closed flag matters: these polylines stand as boundary objects, and loops are tied to closed
// objects of the same shape.
EntityKind closed_polyline(std::vector<PolyVertex> vertices) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

// Keeps the order of the handles, so result messages can be matched to hatches by index.
std::vector<std::string> hex_of(const std::vector<Handle>& handles) {
    std::vector<std::string> out;
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// A line definition carried by the hatch itself. Tests put it on a hatch to see whether an edit
// keeps the hatch's own lines or clears them.
const PatternLine kOwnLine{30.0, {0.0, 0.0}, {0.0, 0.5}, {0.25, -0.25}};

// A drawing with hatches in it and short ways to edit and read them.
struct HatchSheet : Sheet {
    Handle hatch(Hatch h) { return add(EntityKind{std::move(h)}); }
    // A handle that is not a hatch records a test failure and yields an empty hatch, so the
    // caller's checks go on without reading through a null pointer. Copy the result when the value
    // from before an edit is needed for comparison.
    const Hatch& payload(Handle h) {
        const Hatch* found = kind<Hatch>(h);
        EXPECT_NE(found, nullptr) << h.hex();
        // Static because the method returns a reference, which must outlive the call.
        static const Hatch none;
        return found ? *found : none;
    }
    // Runs the command by name through the session, and returns the raw result so that tests of
    // errors can read the message.
    zendral_engine::EngineResult<zendral_engine::JsonValue> edit(json args) {
        return s.execute("hatchedit", args);
    }
    // The run's result; a failure fails the test.
    json ok(json args) {
        auto r = edit(std::move(args));
        EXPECT_TRUE(r.ok()) << error_text(r);
        return r.ok() ? r.value().get() : json();
    }
    // The document's current drawing pointer. Taken before and after a run, it shows that a
    // refused edit left the very same drawing in place, which is stricter than comparing contents.
    zendral_engine::DrawingPtr now() const { return s.docs[s.current].drawing; }
};

// The text put before argument errors found by the command itself. Errors from resolving `handles`
// and the missing-document error come without it, so those are compared directly.
std::string invalid(const std::string& message) {
    return "invalid parameters for `hatchedit`: " + message;
}

// --- The runner: properties ---

TEST(HatchEditRun, PatternNamesAreTrimmedUpperCasedAndResolved) {
    HatchSheet t;
    Hatch with_lines = pattern_hatch({loop_of(square(0, 0, 4))}, "CUSTOM");
    with_lines.patternLines = {kOwnLine};
    const Handle a = t.hatch(with_lines);
    const Handle g = t.hatch(gradient_hatch({loop_of(square(10, 0, 4))}));

    // `changed` counts edited hatches, while `handles` lists newly created objects. A plain
    // property edit creates none, so that list is empty.
    const json r = t.ok({{"handles", {a.hex()}}, {"pattern", "  ansi31 "}});
    EXPECT_EQ(r, (json{{"changed", 1}, {"handles", json::array()}, {"messages", json::array()}}));
    EXPECT_EQ(t.payload(a).pattern, "ANSI31");
    EXPECT_FALSE(t.payload(a).solid);
    EXPECT_TRUE(t.payload(a).patternLines.empty()); // drawn from the library by name

    // SOLID sets the solid flag and drops the gradient, where a line pattern clears the flag.
    t.ok({{"handles", {g.hex()}}, {"pattern", "solid"}});
    EXPECT_EQ(t.payload(g).pattern, "SOLID");
    EXPECT_TRUE(t.payload(g).solid);
    EXPECT_FALSE(t.payload(g).gradient.has_value());

    // Blank names ask for nothing.
    const Hatch before = t.payload(a);
    t.ok({{"handles", {a.hex()}}, {"pattern", "   "}});
    EXPECT_EQ(t.payload(a), before);
}

TEST(HatchEditRun, LoadedPatternsTravelWithTheHatch) {
    HatchSheet t;
    // Loaded patterns are reached through free functions without a session, so they outlast a
    // single sheet. Clearing first and last keeps BRICK2 and any earlier patterns from leaking
    // between tests.
    zendral_engine::cmd::hatch::patfile::clear();
    zendral_engine::cmd::hatch::patfile::load(
        "*Brick2, Bricks\n0, 0,0, 0,.5\n90, 0,0, 0,1, .5,-.5\n");
    const Handle a = t.hatch(pattern_hatch({loop_of(square(0, 0, 4))}));

    t.ok({{"handles", {a.hex()}}, {"pattern", "brick2"}});
    EXPECT_EQ(t.payload(a).pattern, "BRICK2");
    // Unlike ANSI31, which is left without lines and drawn by name, a loaded pattern has its lines
    // copied into the hatch. The text defines two lines after its header, hence the size of 2.
    EXPECT_EQ(t.payload(a).patternLines, zendral_engine::cmd::hatch::patfile::lines_for("BRICK2"));
    EXPECT_EQ(t.payload(a).patternLines.size(), 2u);
    zendral_engine::cmd::hatch::patfile::clear();
}

TEST(HatchEditRun, AnUnknownNameIsKeptOnlyByHatchesThatCarryIt) {
    HatchSheet t;
    Hatch odd = pattern_hatch({loop_of(square(0, 0, 4))}, "ODD");
    odd.patternLines = {kOwnLine};
    const Handle a = t.hatch(odd);
    const Handle b = t.hatch(pattern_hatch({loop_of(square(10, 0, 4))}));

    // ODD is in neither the library nor the loaded patterns, but this hatch already has that name.
    // Naming it again keeps its own lines and lets the other changes in the same run go through.
    t.ok({{"handles", {a.hex()}}, {"pattern", "odd"}, {"scale", 3}});
    EXPECT_EQ(t.payload(a).pattern, "ODD");
    EXPECT_EQ(t.payload(a).patternLines, std::vector<PatternLine>{kOwnLine});
    EXPECT_EQ(t.payload(a).scale, 3.0);

    const auto before = t.now();
    // The first hatch alone would be accepted, but the second does not carry ODD. One such hatch
    // refuses the whole run, and the drawing stays the same object.
    auto r = t.edit({{"handles", {a.hex(), b.hex()}}, {"pattern", "odd"}});
    EXPECT_EQ(error_text(r), invalid("unknown pattern ODD"));
    EXPECT_EQ(t.now(), before);
}

TEST(HatchEditRun, ScaleAngleStyleAndOrigin) {
    HatchSheet t;
    const Handle a =
        t.hatch(pattern_hatch({loop_of(square(2, 2, 4)), loop_of(square(3, 3, 1), false)}));

    // Angles come in as degrees and are stored in radians, so 90 becomes pi / 2. The style word is
    // trimmed and its case ignored; the stored numbers are 0 for normal, 1 for outer and 2 for
    // ignore.
    t.ok({{"handles", {a.hex()}}, {"scale", 2.5}, {"angle", 90}, {"style", " Outer "}});
    EXPECT_EQ(t.payload(a).scale, 2.5);
    EXPECT_NEAR(t.payload(a).angle, kPi / 2, 1e-15);
    EXPECT_EQ(t.payload(a).style, 1);

    struct Case {
        json args;
        Vec2 origin;
    };
    // The cases run in order on one hatch, and the last depends on the one before: an unreadable
    // origin leaves (7, 1) in place. When both keys are given, `originMode` wins. The outer loop
    // covers 2 to 6 on both axes, so its centre is (4, 4) and its top left (2, 6).
    const Case cases[] = {
        {{{"origin", {5, 5}}}, {5, 5}},
        {{{"originMode", "center"}}, {4, 4}},
        {{{"origin", {5, 5}}, {"originMode", "center"}}, {4, 4}},
        {{{"origin", "7,1"}, {"originMode", "top left"}}, {2, 6}},
        {{{"origin", "7,1"}}, {7, 1}},
        {{{"origin", "somewhere"}}, {7, 1}}, // not a point: passed over
    };
    for (const Case& c : cases) {
        json args = c.args;
        args["handles"] = {a.hex()};
        t.ok(args);
        EXPECT_EQ(t.payload(a).origin, c.origin) << c.args.dump();
    }
}

// --- The runner: gradients ---

TEST(HatchEditRun, GradientChangesStartFromTheHatchOrTheDefault) {
    HatchSheet t;
    Hatch lined = pattern_hatch({loop_of(square(0, 0, 4))}, "CUSTOM");
    lined.patternLines = {kOwnLine};
    const Handle p = t.hatch(lined);
    const Handle g = t.hatch(gradient_hatch({loop_of(square(10, 0, 4))}));
    const Handle s = t.hatch(gradient_hatch({loop_of(square(20, 0, 4))}));

    // An empty object is still a request for a gradient. This hatch has none, so the default fills
    // every field, and the hatch turns SOLID and loses its pattern lines.
    t.ok({{"handles", {p.hex()}}, {"gradient", json::object()}});
    EXPECT_EQ(t.payload(p).gradient,
              (Gradient{"LINEAR", Color::Index{5}, Color::Index{7}, 0.0, true}));
    EXPECT_EQ(t.payload(p).pattern, "SOLID");
    EXPECT_TRUE(t.payload(p).solid);
    EXPECT_TRUE(t.payload(p).patternLines.empty());

    // Only the angle is given, so name, colours and centring stay as the hatch had them, and 90
    // degrees becomes pi / 2.
    t.ok({{"handles", {g.hex()}}, {"gradient", {{"angle", 90}}}});
    EXPECT_EQ(t.payload(g).gradient,
              (Gradient{"CURVED", Color::Index{1}, Color::Index{3}, kPi / 2, false}));

    // SOLID drops the old gradient first, so the new one starts from the default.
    t.ok({{"handles", {s.hex()}}, {"pattern", "SOLID"}, {"gradient", {{"color1", "red"}}}});
    EXPECT_EQ(t.payload(s).gradient,
              (Gradient{"LINEAR", Color::Index{1}, Color::Index{7}, 0.0, true}));

    t.ok({{"handles", {s.hex()}},
          {"gradient", {{"name", " invCurved "}, {"color2", "255,128,0"}, {"centered", false}}}});
    // The name is trimmed and upper-cased before it is looked up, as pattern names are.
    EXPECT_EQ(t.payload(s).gradient->name, "INVCURVED");
    EXPECT_EQ(t.payload(s).gradient->color2, *Color::parse("255,128,0"));
    EXPECT_FALSE(t.payload(s).gradient->centered);
}

// --- The runner: argument errors ---

TEST(HatchEditRun, BadArgumentsChangeNothing) {
    HatchSheet t;
    const Handle a = t.hatch(pattern_hatch({loop_of(square(0, 0, 4))}));
    const Handle line = t.line({0, 0}, {1, 1});
    const Handle circle = t.add(EntityKind{Circle{{0, 0, 0}, 2}});

    const std::string names = "LINEAR, CYLINDER, CURVED, SPHERICAL, HEMISPHERICAL, INVLINEAR, "
                              "INVCYLINDER, INVCURVED, INVSPHERICAL, INVHEMISPHERICAL";
    // Each entry gives arguments and the full message expected. The entry with a bad scale and a
    // bad angle fixes the order of checks: the scale is reported first. `pattern` with `gradient`
    // is refused for a line pattern such as ANSI31, though SOLID may be combined with a gradient.
    const std::pair<json, std::string> cases[] = {
        {{{"scale", 0}}, invalid("`scale` must be positive")},
        {{{"scale", -1}, {"angle", "45"}}, invalid("`scale` must be positive")},
        {{{"angle", "45"}}, invalid("`angle` must be a number of degrees")},
        {{{"handles", {line.hex(), circle.hex()}}}, invalid("select one or more hatches")},
        {{{"style", "sideways"}}, invalid("`style` is \"normal\", \"outer\" or \"ignore\"")},
        {{{"originMode", "middle"}}, invalid("unknown `originMode`")},
        {{{"recreate", "Region"}},
         invalid("region boundaries are not available yet; use \"polyline\"")},
        {{{"recreate", "circle"}}, invalid("`recreate` is \"polyline\"")},
        {{{"recreate", 1}}, invalid("`recreate` is \"polyline\"")},
        {{{"gradient", json::array()}},
         invalid("`gradient` is an object {name?, color1?, color2?, angle?, centered?}")},
        {{{"gradient", {{"name", 3}}}}, invalid("unknown gradient `name`; use one of " + names)},
        {{{"gradient", {{"name", "rainbow"}}}},
         invalid("unknown gradient `name`; use one of " + names)},
        {{{"gradient", {{"angle", "right"}}}}, invalid("`gradient.angle` is a number of degrees")},
        {{{"gradient", {{"centered", 1}}}}, invalid("`gradient.centered` is true or false")},
        {{{"gradient", {{"color2", 5}}}},
         invalid("`gradient.color2` is a colour such as \"5\", \"red\" or \"255,128,0\"")},
        {{{"gradient", {{"color1", "mauve"}}}},
         invalid("`gradient.color1` is a colour such as \"5\", \"red\" or \"255,128,0\"")},
        {{{"pattern", "ANSI31"}, {"gradient", json::object()}},
         invalid("give `pattern` or `gradient`, not both")},
        {{{"pattern", "nosuch"}}, invalid("unknown pattern NOSUCH")},
        {{{"boundary", "2A"}}, invalid("`boundary` is an array of object handles")},
    };
    for (const auto& [given, message] : cases) {
        json args = given;
        // Entries without handles are aimed at the valid hatch, so the error can only come from
        // the argument under test. The entry that names a line and a circle keeps its own list.
        if (!args.contains("handles")) args["handles"] = {a.hex()};
        const auto before = t.now();
        auto r = t.edit(args);
        EXPECT_EQ(error_text(r), message) << given.dump();
        EXPECT_EQ(t.now(), before) << given.dump();
    }

    // The targets' own errors pass through unchanged.
    auto r = t.edit({{"handles", "2A"}});
    EXPECT_EQ(error_text(r).rfind("`handles` must be an array of object handles, got ", 0), 0u)
        << error_text(r);

    // Nothing selected: no target at all.
    EXPECT_EQ(error_text(t.edit(json::object())), invalid("select one or more hatches"));

    // The arguments lack a target too, so this also shows that the document is checked before the
    // arguments are.
    Session empty = Session::empty();
    EXPECT_EQ(error_text(zendral_engine::cmd::hatch::edit::run_hatchedit(empty, json::object())),
              "no active document");
}

TEST(HatchEditRun, TargetsAreTheSelectedHatchesFoundInAnySpace) {
    HatchSheet t;
    const Handle a = t.hatch(pattern_hatch({loop_of(square(0, 0, 4))}));
    const Handle line = t.line({0, 0}, {1, 1});
    // front() on an empty list is undefined, so the test stops here if the drawing has no layout.
    ASSERT_FALSE(t.drawing().layouts.empty());
    const Handle paper = t.add(EntityKind{pattern_hatch({loop_of(square(0, 0, 4))})},
                               zendral_model::Space::paper(t.drawing().layouts.front().name));
    // No `handles` are passed below, so the selection supplies the targets. The line in it is
    // skipped without an error, and the hatch on the layout counts although it is not in model
    // space.
    t.s.set_selection({line, a, paper});

    const json r = t.ok({{"scale", 4}});
    EXPECT_EQ(r["changed"], 2);
    EXPECT_EQ(t.payload(a).scale, 4.0);
    EXPECT_EQ(t.payload(paper).scale, 4.0);
}

// --- The runner: associativity and boundaries ---

TEST(HatchEditRun, UntyingEmptiesEverySourceList) {
    HatchSheet t;
    Hatch tied = pattern_hatch({loop_of(square(0, 0, 4), true, {Handle{0x99}}),
                                loop_of(square(1, 1, 1), false, {Handle{0x9A}})});
    tied.associative = true;
    const Handle a = t.hatch(tied);

    // A value of the wrong type is ignored here rather than refused, unlike a bad `scale` or
    // `angle`.
    t.ok({{"handles", {a.hex()}}, {"associative", "no"}}); // not a boolean: nothing
    EXPECT_EQ(t.payload(a), tied);

    t.ok({{"handles", {a.hex()}}, {"associative", false}});
    EXPECT_FALSE(t.payload(a).associative);
    for (const HatchLoop& l : t.payload(a).loops) EXPECT_TRUE(l.sources.empty());
}

TEST(HatchEditRun, RecreatedBoundariesAreClosedPolylinesOfTheLoops) {
    HatchSheet t;
    // The bulge and the width sit on different vertices, so comparing whole vertex lists shows
    // that curves and widths are carried into the new polylines, not just positions.
    std::vector<PolyVertex> rounded = square(10, 0, 4);
    rounded[1].bulge = 0.5;
    rounded[2].start_width = 0.1;
    const Handle one = t.hatch(pattern_hatch({loop_of(square(0, 0, 4))}));
    const Handle two = t.hatch(pattern_hatch({loop_of(rounded), loop_of(square(11, 1, 1), false)}));
    // New boundary objects go on the current layer.
    t.set("CLAYER", zendral_model::HVal::Str{"Edges"});

    const json r = t.ok({{"handles", {one.hex(), two.hex()}}, {"recreate", "POLYLINE"}});
    EXPECT_EQ(r["changed"], 2);
    EXPECT_EQ(r["messages"], json::array());
    ASSERT_EQ(r["handles"].size(), 3u);
    // Handles come back in hatch order, then loop order: the single loop of the first hatch, then
    // the outer and inner loops of the second, three in all.
    const std::vector<std::vector<PolyVertex>> expected = {square(0, 0, 4), rounded,
                                                           square(11, 1, 1)};
    for (std::size_t i = 0; i < 3; ++i) {
        const Handle made = *Handle::parse_hex(r["handles"][i].get<std::string>());
        EXPECT_EQ(t.kind<LwPolyline>(made) ? t.kind<LwPolyline>(made)->vertices
                                           : std::vector<PolyVertex>{},
                  expected[i]);
        EXPECT_TRUE(t.kind<LwPolyline>(made) && t.kind<LwPolyline>(made)->closed);
        EXPECT_EQ(t.get(made)->common.layer, "Edges");
    }
    // Not asked to associate: the hatches keep their (empty) sources.
    EXPECT_TRUE(t.payload(two).loops[0].sources.empty());
    EXPECT_FALSE(t.payload(two).associative);

    // true means the same; "associate" alone does nothing.
    EXPECT_EQ(t.ok({{"handles", {one.hex()}}, {"recreate", true}})["handles"].size(), 1u);
    // Counted after the run above has added its polyline, so any difference would come from the
    // next run.
    const std::size_t count = t.count();
    t.ok({{"handles", {one.hex()}}, {"associate", true}});
    EXPECT_EQ(t.count(), count);
    EXPECT_FALSE(t.payload(one).associative);
}

TEST(HatchEditRun, RecreatedBoundariesCanBeTiedToTheirLoops) {
    HatchSheet t;
    const Handle a =
        t.hatch(pattern_hatch({loop_of(square(0, 0, 9)), loop_of(square(1, 1, 1), false),
                               loop_of(square(5, 5, 1), false)}));
    // A hatch without loops creates no polyline and has no loop left untied, so it is still marked
    // associative.
    const Handle empty = t.hatch(pattern_hatch({}));

    const json r =
        t.ok({{"handles", {a.hex(), empty.hex()}}, {"recreate", "polyline"}, {"associate", true}});
    ASSERT_EQ(r["handles"].size(), 3u);
    const Hatch& h = t.payload(a);
    EXPECT_TRUE(h.associative);
    // Each loop is tied to exactly the polyline made from it, so loop i has the i-th returned
    // handle as its one source.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(h.loops[i].sources,
                  std::vector<Handle>{*Handle::parse_hex(r["handles"][i].get<std::string>())});
    EXPECT_TRUE(t.payload(empty).associative);
}

TEST(HatchEditRun, AFailurePartWayPutsEveryHatchBack) {
    HatchSheet t;
    const Handle first = t.hatch(pattern_hatch({}));
    const Handle second = t.hatch(pattern_hatch({loop_of(square(0, 0, 4))}));
    // The current space names a layout that is gone: the first polyline
    // cannot be added, after the first hatch was already written back.
    t.s.docs[t.s.current].layout = "Gone";
    const auto before = t.now();

    // Called directly instead of through the session's execute, so it is the run itself that must
    // restore the drawing.
    auto r = zendral_engine::cmd::hatch::edit::run_hatchedit(
        t.s, {{"handles", {first.hex(), second.hex()}}, {"scale", 7}, {"recreate", true}});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(t.now(), before);
    // The first hatch had already been given scale 7; it is back at the default 1.
    EXPECT_EQ(t.payload(first).scale, 1.0);
}

TEST(HatchEditRun, TyingLinksLoopsToClosedObjectsOfTheSameShape) {
    HatchSheet t;
    const Handle outline = t.add(closed_polyline(square(0, 0, 4)));
    const Handle a =
        t.hatch(pattern_hatch({loop_of(square(0, 0, 4)), loop_of(square(1, 1, 1), false)}));
    t.h.echoed();

    // Only the outer loop has an object: the hatch stays as it was.
    const json r = t.ok({{"handles", {a.hex()}}, {"associative", true}});
    const std::string message =
        "Hatch " + a.hex() + ": no boundary object found for 1 loop(s); it stays non-associative.";
    EXPECT_EQ(r["messages"], json::array({message}));
    EXPECT_TRUE(t.said(message));
    EXPECT_FALSE(t.payload(a).associative);
    EXPECT_TRUE(t.payload(a).loops[0].sources.empty());

    const Handle island = t.add(closed_polyline(square(1, 1, 1)));
    // With an object for each loop the tie succeeds, each loop finding the one of its own shape.
    // Other changes in the same run are applied as well.
    const json linked = t.ok({{"handles", {a.hex()}}, {"associative", true}, {"scale", 2}});
    EXPECT_EQ(linked["messages"], json::array());
    EXPECT_TRUE(t.payload(a).associative);
    EXPECT_EQ(t.payload(a).loops[0].sources, std::vector<Handle>{outline});
    EXPECT_EQ(t.payload(a).loops[1].sources, std::vector<Handle>{island});
    EXPECT_EQ(t.payload(a).scale, 2.0);

    // An empty boundary list offers nothing to tie to.
    const json none =
        t.ok({{"handles", {a.hex()}}, {"associative", true}, {"boundary", {"zz", 5}}});
    // Neither "zz" nor 5 is a usable handle, so no candidates remain. Both loops already have
    // sources, yet giving `boundary` asks for a new search, which is why both are counted as
    // missing. The old sources are kept when it finds nothing.
    EXPECT_EQ(none["messages"],
              json::array({"Hatch " + a.hex() +
                           ": no boundary object found for 2 loop(s); it stays non-associative."}));
    EXPECT_EQ(t.payload(a).loops[0].sources, std::vector<Handle>{outline});
}

TEST(HatchEditRun, HatchesWhoseLoopsAllHaveSourcesAreMarkedWithoutASearch) {
    HatchSheet t;
    const Handle a = t.hatch(pattern_hatch({loop_of(square(0, 0, 4), true, {Handle{0x77}})}));
    // No `boundary` is given and no loop lacks a source, so the flag is simply set and the
    // existing handle stays.
    const json r = t.ok({{"handles", {a.hex()}}, {"associative", true}});
    EXPECT_EQ(r["messages"], json::array());
    EXPECT_TRUE(t.payload(a).associative);
    EXPECT_EQ(t.payload(a).loops[0].sources, std::vector<Handle>{Handle{0x77}});
}

TEST(HatchEditRun, OneRunSearchesAtMostTheBudgetOfLoops) {
    HatchSheet t;
    const Handle outline = t.add(closed_polyline(square(0, 0, 4)));
    std::vector<Handle> hatches;
    // Each hatch has one loop, so loops and hatches count alike: 2003 loops against a budget of
    // 2000 leaves the last three, at indexes 2000 to 2002, unsearched.
    for (int i = 0; i < 2003; ++i)
        hatches.push_back(t.hatch(pattern_hatch({loop_of(square(0, 0, 4))})));

    const json r =
        t.ok({{"handles", hex_of(hatches)}, {"associative", true}, {"boundary", {outline.hex()}}});
    ASSERT_EQ(r["messages"].size(), 3u);
    // A loop past the budget is reported just like one without a match, although the outline would
    // fit it.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r["messages"][i], "Hatch " + hatches[2000 + i].hex() +
                                        ": no boundary object found for 1 loop(s); it stays "
                                        "non-associative.");
    }
    // Index 1999 is the last loop within the budget. One object may serve as the source of many
    // hatches.
    EXPECT_EQ(t.payload(hatches[1999]).loops[0].sources, std::vector<Handle>{outline});
    EXPECT_TRUE(t.payload(hatches[2000]).loops[0].sources.empty());
}

TEST(HatchEditRun, SeparatingGivesTheNewHatches) {
    HatchSheet t;
    const Handle a = t.hatch(pattern_hatch({loop_of(square(0, 0, 4)), loop_of(square(10, 0, 4))}));
    const json r = t.ok({{"handles", {a.hex()}}, {"separate", true}, {"scale", 3}});
    // Two separate outer loops make two hatches: the original keeps one loop and its handle, and
    // only the new hatch is returned.
    ASSERT_EQ(r["handles"].size(), 1u);
    const Handle split = *Handle::parse_hex(r["handles"][0].get<std::string>());
    EXPECT_EQ(t.payload(a).loops.size(), 1u);
    EXPECT_EQ(t.payload(split).loops.size(), 1u);
    // The split-off hatch is made from the edited one.
    EXPECT_EQ(t.payload(split).scale, 3.0);
}

// --- The typed command ---

struct TypedHatchEdit : HatchSheet {
    // Built after the HatchSheet base, so the sheet is ready when this adds its hatch. It has an
    // outer loop from 0 to 4 and an island from 1 to 2.
    Handle a = hatch(pattern_hatch({loop_of(square(0, 0, 4)), loop_of(square(1, 1, 1), false)}));

    // Preselecting the hatch makes the command skip its request for hatches and open at the menu.
    void start() {
        s.set_selection({a});
        type({"hatchedit"});
        h.echoed();
    }
    std::string prompt() const { return h.prompt(); }
};

// Capitals mark what must be typed: B for the boundary, H to separate, but AS for associating.
constexpr const char* kMenu = "HATCHEDIT Enter a hatch option or [Disassociate/Style/Properties/"
                              "recreate Boundary/ASsociate/separate Hatches/Origin]:";

TEST(HatchEditTyped, StartsWithTheSelectedHatchesOrAsksForThem) {
    TypedHatchEdit t;
    const Handle line = t.line({0, 0}, {5, 5});
    // The line in the selection is ignored, and one hatch is enough to go straight to the menu.
    t.s.set_selection({line, t.a});
    t.type({"hatchedit"});
    EXPECT_EQ(t.prompt(), kMenu);
    t.type({"s", "o"});
    EXPECT_EQ(t.payload(t.a).style, 1);
    EXPECT_EQ(t.prompt(), "Command:");

    t.s.set_selection({});
    t.type({"he"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Select hatch object:");
    t.h.echoed();
    // A pick without a hatch does not end the command; it says so and asks again. A mixed pick is
    // accepted for the hatch in it.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line}}}).ok());
    EXPECT_TRUE(t.said("No hatch selected."));
    EXPECT_EQ(t.prompt(), "HATCHEDIT Select hatch object:");
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line, t.a}}}).ok());
    EXPECT_EQ(t.prompt(), kMenu);
    t.type({""}); // Enter at the menu ends without a change
    EXPECT_EQ(t.prompt(), "Command:");

    t.type({"hatchedit", ""}); // Enter while asking for hatches ends too
    EXPECT_EQ(t.prompt(), "Command:");
}

TEST(HatchEditTyped, TheMenuTakesOnlyItsOptions) {
    TypedHatchEdit t;
    t.start();
    // ASsociate has two capitals, so a single A matches no option, and the menu is shown again.
    t.type({"A"});
    EXPECT_TRUE(t.said("Choose one of the options."));
    EXPECT_EQ(t.prompt(), kMenu);
    t.type({"AS"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Select boundary objects (Enter finds them):");
}

TEST(HatchEditTyped, PropertiesAskPatternScaleAndAngle) {
    TypedHatchEdit t;
    Hatch scaled = pattern_hatch({loop_of(square(20, 0, 4))});
    scaled.scale = 2.5;
    scaled.angle = kPi / 4;
    const Handle b = t.hatch(scaled);
    t.s.set_selection({b});
    t.type({"hatchedit", "p"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Enter a pattern name <ANSI31>:");
    // The prompt carries the current pattern name as data only while the name is asked for; it is
    // empty again at the scale question.
    EXPECT_EQ(t.s.current_prompt()->pattern, std::optional<std::string>("ANSI31"));
    t.h.echoed();
    t.type({"brickx"});
    EXPECT_TRUE(t.said("Unknown pattern BRICKX."));
    EXPECT_EQ(t.prompt(), "HATCHEDIT Enter a pattern name <ANSI31>:");
    t.type({"ansi37"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Specify a scale for the hatch pattern <2.5000>:");
    EXPECT_EQ(t.s.current_prompt()->pattern, std::nullopt);
    // Zero, negative and non-numeric answers all repeat the question with the same default, so
    // they never reach the runner.
    for (const char* bad : {"0", "-1", "abc"}) {
        t.type({bad});
        EXPECT_EQ(t.prompt(), "HATCHEDIT Specify a scale for the hatch pattern <2.5000>:") << bad;
    }
    t.type({"2"});
    // The stored pi / 4 is shown as 45, and the 30 typed next is stored as pi / 6.
    EXPECT_EQ(t.prompt(), "HATCHEDIT Specify an angle for the hatch pattern <45>:");
    t.type({"30"});
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_EQ(t.payload(b).pattern, "ANSI37");
    EXPECT_EQ(t.payload(b).scale, 2.0);
    EXPECT_NEAR(t.payload(b).angle, kPi / 6, 1e-12);

    // Clockwise angles are sent negated.
    t.set("ANGDIR", zendral_model::HVal::Int{1});
    // The two Enters keep the pattern and the scale. With ANGDIR at 1, the typed 45 reaches the
    // runner as -45 degrees.
    t.type({"hatchedit", "p", "", "", "45"});
    EXPECT_NEAR(t.payload(b).angle, -kPi / 4, 1e-12);
    EXPECT_EQ(t.payload(b).pattern, "ANSI37");
}

TEST(HatchEditTyped, PropertiesWithEveryAnswerTakenLeaveTheHatch) {
    TypedHatchEdit t;
    const Hatch before = t.payload(t.a);
    t.start();
    // One Enter for each of pattern, scale and angle takes the values shown, and the hatch must
    // compare equal in every field.
    t.type({"p", "", "", ""});
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_EQ(t.payload(t.a), before);
}

TEST(HatchEditTyped, OriginTakesAPointOrACorner) {
    TypedHatchEdit t;
    t.start();
    t.type({"o"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Specify the pattern origin or [Bottom left/bottom Right/Top "
                          "left/top riGht/Center/Use current] <Use current>:");
    t.type({"3,4"});
    EXPECT_EQ(t.payload(t.a).origin, (Vec2{3, 4}));
    // The selection survives the previous run, so the command opens at its menu again. The centre
    // of the 0 to 4 outer loop is (2, 2).
    t.type({"hatchedit", "o", "c"});
    EXPECT_EQ(t.payload(t.a).origin, (Vec2{2, 2}));
    // R is bottom Right, here (4, 0); top riGht answers to G instead.
    t.type({"hatchedit", "o", "r"});
    EXPECT_EQ(t.payload(t.a).origin, (Vec2{4, 0}));
    // Enter takes "Use current", which leaves the (4, 0) set just before.
    t.type({"hatchedit", "o", ""});
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_EQ(t.payload(t.a).origin, (Vec2{4, 0}));
}

TEST(HatchEditTyped, RecreateBoundaryAddsAPolylinePerLoop) {
    TypedHatchEdit t;
    t.start();
    t.type({"b"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Type of boundary object or [Polyline] <Polyline>:");
    t.type({""});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Associate the hatch with the new boundary? [Yes/No] <No>:");
    t.type({""});
    EXPECT_TRUE(t.said("2 object(s) created."));
    EXPECT_FALSE(t.payload(t.a).associative);

    // The polylines of the first run are still in the drawing with the same shapes. Each loop must
    // nevertheless end with one source, because it is tied to the polyline made for it rather than
    // to whatever matches.
    t.type({"hatchedit", "b", "", "y"});
    EXPECT_TRUE(t.said("2 object(s) created."));
    EXPECT_TRUE(t.payload(t.a).associative);
    EXPECT_EQ(t.payload(t.a).loops[0].sources.size(), 1u);
}

TEST(HatchEditTyped, DisassociateAndStyle) {
    TypedHatchEdit t;
    Hatch tied = pattern_hatch({loop_of(square(0, 0, 4), true, {Handle{0x55}})});
    tied.associative = true;
    tied.style = 2;
    const Handle b = t.hatch(tied);
    t.s.set_selection({b});
    t.type({"hatchedit", "d"});
    EXPECT_FALSE(t.payload(b).associative);
    EXPECT_TRUE(t.payload(b).loops[0].sources.empty());

    t.s.set_selection({b});
    t.type({"hatchedit", "s"});
    // The default offered comes from the hatch: style 2 is Ignore. A wrong word repeats the
    // question.
    EXPECT_EQ(t.prompt(), "HATCHEDIT Island detection style or [Ignore/Outer/Normal] <Ignore>:");
    t.type({"sideways"});
    EXPECT_EQ(t.prompt(), "HATCHEDIT Island detection style or [Ignore/Outer/Normal] <Ignore>:");
    t.type({"n"});
    EXPECT_EQ(t.payload(b).style, 0);
}

TEST(HatchEditTyped, AssociateTiesToPickedObjectsOrFindsThem) {
    TypedHatchEdit t;
    const Handle outline = t.add(closed_polyline(square(0, 0, 4)));
    const Handle island = t.add(closed_polyline(square(1, 1, 1)));
    t.start();
    t.type({"as"});
    // Both objects are offered for both loops; the island loop must still get only the island.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{outline, island}}}).ok());
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_TRUE(t.payload(t.a).associative);
    EXPECT_EQ(t.payload(t.a).loops[1].sources, std::vector<Handle>{island});

    t.type({"hatchedit", "d"});
    EXPECT_FALSE(t.payload(t.a).associative);
    // The step before emptied the sources, so Enter here has to search the drawing and cannot just
    // set the flag on loops that are already tied.
    t.type({"hatchedit", "as", ""});
    EXPECT_TRUE(t.payload(t.a).associative);
    EXPECT_EQ(t.payload(t.a).loops[0].sources, std::vector<Handle>{outline});
}

TEST(HatchEditTyped, SeparateHatchesCountsTheNewOnes) {
    TypedHatchEdit t;
    const Handle two =
        t.hatch(pattern_hatch({loop_of(square(20, 0, 4)), loop_of(square(30, 0, 4))}));
    t.s.set_selection({two});
    t.type({"hatchedit"});
    t.h.echoed();
    t.type({"h"});
    // Counts the hatch split off, not the original, so two loops give one new object.
    EXPECT_TRUE(t.said("1 object(s) created."));
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_EQ(t.payload(two).loops.size(), 1u);
}

TEST(HatchEditTyped, ARunThatFailsIsReportedAndChangesNothing) {
    TypedHatchEdit t;
    t.start();
    t.s.docs[t.s.current].layout = "Gone";
    const auto before = t.now();
    // A failed run must also leave nothing to undo, so the number of undo steps is compared as
    // well as the drawing.
    const std::size_t undo_steps = t.s.docs[t.s.current].undo.size();
    t.type({"b", "", ""});
    const std::vector<std::string> echoed = t.h.echoed();
    // Guards the index below: size() is unsigned, and subtracting 2 from a shorter list would wrap
    // round. The error text comes first and the cancel mark last.
    ASSERT_GE(echoed.size(), 2u);
    EXPECT_EQ(echoed.back(), "*Cancel*");
    EXPECT_NE(echoed[echoed.size() - 2].find("Gone"), std::string::npos)
        << echoed[echoed.size() - 2];
    EXPECT_EQ(t.now(), before);
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), undo_steps);
}

} // namespace hatch_edit_tests
