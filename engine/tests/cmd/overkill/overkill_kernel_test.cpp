// Duplicate removal on small drawings: exact duplicates and the properties
// that keep objects apart, collinear lines, arcs and circles of one circle,
// polyline vertices, and what never takes part (locked layers, associated
// objects, other spaces, unusable geometry). Then the rounding of numbers.
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/overkill/overkill.hpp"

namespace zendral_engine::cmd::overkill {
// How a failed comparison shows the counts.
void PrintTo(const OverkillReport& r, std::ostream* os) {
    *os << "{duplicates " << r.duplicates << ", overlapping " << r.overlapping << ", segments "
        << r.segments << "}";
}
} // namespace zendral_engine::cmd::overkill

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::cmd::overkill::Opts;
using zendral_engine::cmd::overkill::overkill;
using zendral_engine::cmd::overkill::OverkillReport;
using zendral_engine::cmd::overkill::quantize;
using zendral_geom::PolyVertex;
using zendral_model::Arc;
using zendral_model::Circle;
using zendral_model::LwPolyline;
namespace ok = zendral_engine::cmd::overkill;

// The cases give angles in degrees, while the model's arcs hold radians: 180 becomes pi.
double deg(double d) { return d * std::numbers::pi / 180.0; }

EntityKind seg(Vec2 a, Vec2 b) { return line_kind(a, b); }
// Runs counterclockwise from start to end about the origin, so an end smaller than the start
// crosses zero: arc(270, 90) is a half turn. The default radius equals that of circle(), which
// puts both on one circle unless a case says otherwise.
EntityKind arc(double start_deg, double end_deg, double r = 5.0) {
    return EntityKind{Arc{{0, 0, 0}, r, deg(start_deg), deg(end_deg)}};
}
EntityKind circle(double r = 5.0, Vec2 c = {0, 0}) {
    return EntityKind{Circle{{c.x, c.y, 0}, r}};
}
// Every vertex gets zero bulge and zero widths; cases that need others set them on the result.
EntityKind pline(std::vector<Vec2> points, bool closed = false) {
    LwPolyline p;
    for (Vec2 q : points) p.vertices.push_back(PolyVertex{q, 0.0, 0.0, 0.0});
    p.closed = closed;
    return EntityKind{std::move(p)};
}

struct Obj {
    EntityKind kind;
    std::string layer = "0";
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. What they
// leave alone keeps its default, and a case names just the options it is about.
Opts with(void (*set)(Opts&)) {
    Opts o;
    set(o);
    return o;
}

// One drawing: the objects in drawing order, the options, the counts, and
// what each object is afterwards (none: deleted).
struct OverkillCase {
    const char* what;
    std::vector<Obj> objs;
    Opts opts;
    OverkillReport want;
    // One entry for each object, in the order of objs. An entry is the full expected form, since a
    // survivor may have grown or even changed kind.
    std::vector<std::optional<EntityKind>> after;
};

// Builds a fresh sheet, runs over the whole current space with the case's options, then checks the
// counts and each object by its handle. The order of objs becomes the drawing order, which decides
// which of several equal objects survives.
void check(const OverkillCase& c) {
    SCOPED_TRACE(c.what);
    Sheet t;
    std::vector<Handle> handles;
    for (const Obj& o : c.objs) handles.push_back(t.add(o.kind, Space::model(), o.layer));
    auto report = overkill(t.s, std::nullopt, c.opts);
    // Being in a helper, a failed ASSERT leaves this function and not the test, so the remaining
    // cases still run.
    ASSERT_TRUE(report.ok()) << report.error().text();
    EXPECT_EQ(*report, c.want);
    // Guards the indexing of c.after below against a case with a missing or extra entry.
    ASSERT_EQ(c.after.size(), handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const zendral_model::Entity* e = t.get(handles[i]);
        if (!c.after[i]) {
            EXPECT_EQ(e, nullptr) << "object " << i << " should be deleted";
            continue;
        }
        ASSERT_NE(e, nullptr) << "object " << i << " should stay";
        // Checks the form as well as the presence, since a merge rewrites the survivor under its
        // old handle.
        EXPECT_TRUE(kinds_near(e->kind, *c.after[i])) << "object " << i;
    }
}

// Reads as "deleted" in the tables: an empty optional in the place where the expected form would
// stand.
const std::optional<EntityKind> gone;

TEST(OverkillKernel, ExactDuplicatesAndTheirProperties) {
    const EntityKind l = seg({0, 0}, {10, 0});
    const EntityKind c = circle(2, {30, 0});
    const EntityKind text = EntityKind{zendral_model::Text{}};
    // Coordinates are compared as whole steps of the tolerance. With a step of 1e-6, 10 + 1e-8 is
    // 10000000.01 steps and rounds to 10000000, the same as 10. The points at -1e-8 and 1e-8 both
    // round to 0 and must meet in one zero, whatever the sign they came from.
    const OverkillCase cases[] = {
        {"the later of two equal lines goes", {{l}, {l}}, {}, {1, 0, 0}, {l, gone}},
        {"three equal circles leave the first", {{c}, {c}, {c}}, {}, {2, 0, 0}, {c, gone, gone}},
        {"kinds without a key of their own compare by their whole form",
         {{text}, {text}, {l}},
         {},
         {1, 0, 0},
         {text, gone, l}},
        {"lines on two layers both stay", {{l, "0"}, {l, "Walls"}}, {}, {0, 0, 0}, {l, l}},
        {"with the layer ignored one goes",
         {{l, "0"}, {l, "Walls"}},
         with([](Opts& o) { o.ignore[ok::kLayer] = true; }),
         {1, 0, 0},
         {l, gone}},
        {"numbers closer than the tolerance are one number",
         {{seg({0, 0}, {10, 0})}, {seg({0, 0}, {10 + 1e-8, 1e-8})}},
         {},
         {1, 0, 0},
         {l, gone}},
        {"a point rounded to zero from either side is one point",
         {{EntityKind{zendral_model::Point{{-1e-8, 0, 0}, 0}}},
          {EntityKind{zendral_model::Point{{1e-8, 0, 0}, 0}}}},
         {},
         {1, 0, 0},
         {EntityKind{zendral_model::Point{{-1e-8, 0, 0}, 0}}, gone}},
        {"a line and a point are never duplicates",
         {{EntityKind{zendral_model::Point{{0, 0, 0}, 0}}}, {seg({0, 0}, {0, 0})}},
         {},
         {0, 0, 0},
         {EntityKind{zendral_model::Point{{0, 0, 0}, 0}}, seg({0, 0}, {0, 0})}},
    };
    for (const OverkillCase& k : cases) check(k);
}

TEST(OverkillKernel, PropertiesDifferOnlyInWhatIsCompared) {
    // Each property in turn: two equal lines that differ in it alone stay
    // apart while it is compared and are duplicates once it is ignored.
    using zendral_model::Common;
    // Gives property p a value other than its default. A property added to the table without a
    // case here would leave both lines equal, and its run with the property compared would then
    // fail by finding a duplicate.
    const auto set = [](std::size_t p, Common& c) {
        switch (p) {
        case ok::kColor: c.color = zendral_model::Color::Index{1}; break;
        case ok::kLayer: c.layer = "Walls"; break;
        case ok::kLinetype: c.linetype = "Dashed"; break;
        case ok::kLtscale: c.ltscale = 2.0; break;
        case ok::kLineweight: c.lineweight = zendral_model::Lineweight::of_mm100(50); break;
        case ok::kThickness: c.thickness = 3.0; break;
        case ok::kTransparency: c.transparency = zendral_model::Transparency::of_percent(40); break;
        case ok::kPlotStyle: c.plotStyle = std::string("Heavy"); break;
        }
    };
    for (std::size_t p = 0; p < ok::kPropertyCount; ++p) {
        for (bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(ok::kProperties[p].name) + (ignored ? " ignored" : ""));
            Sheet t;
            // The layer case puts a line on "Walls", so that layer is set up before any line is
            // added.
            t.setup().ensure_layer("Walls");
            Common other;
            set(p, other);
            const Handle a = t.add(seg({0, 0}, {10, 0}));
            auto b = t.setup().add(Space::model(), other, seg({0, 0}, {10, 0}));
            ASSERT_TRUE(b);
            Opts opts;
            opts.ignore[p] = ignored;
            // Every other property ignored too: only this one can keep them apart.
            Opts all_but = opts;
            // Leaves p as the one property whose flag varies between the two runs, so the outcome
            // can be put down to it alone.
            for (std::size_t q = 0; q < ok::kPropertyCount; ++q)
                if (q != p) all_but.ignore[q] = true;
            auto report = overkill(t.s, std::nullopt, all_but);
            ASSERT_TRUE(report.ok());
            EXPECT_EQ(report->duplicates, ignored ? 1u : 0u);
            EXPECT_NE(t.get(a), nullptr);
            // Where the property is compared, the second line must survive the line merging as
            // well: it covers the same range as the first, and would go there if the step
            // overlooked the property.
            EXPECT_EQ(t.get(*b) == nullptr, ignored);
        }
    }
}

TEST(OverkillKernel, PropertiesSeenLongAgoOrCarryingDataStillCount) {
    // A duplicate whose properties were last seen many objects before, and
    // equal lines that differ only in their extended data.
    Sheet t;
    const Handle first = t.add(seg({0, 0}, {10, 0}), Space::model(), "L0");
    // All these lines have the same geometry and differ in layer, so thirteen sets of properties
    // lie on one spot. The last line must be matched with the first one across the twelve in
    // between.
    for (int i = 1; i <= 12; ++i) t.add(seg({0, 0}, {10, 0}), Space::model(), "L" + std::to_string(i));
    const Handle again = t.add(seg({0, 0}, {10, 0}), Space::model(), "L0");
    zendral_model::Common tagged;
    tagged.xdata = std::vector<zendral_model::RawTag>{{1000, "A"}};
    zendral_model::Common other_tag;
    other_tag.xdata = std::vector<zendral_model::RawTag>{{1000, "B"}};
    auto a = t.setup().add(Space::model(), tagged, seg({0, 5}, {10, 5}));
    auto b = t.setup().add(Space::model(), other_tag, seg({0, 5}, {10, 5}));
    auto c = t.setup().add(Space::model(), tagged, seg({0, 5}, {10, 5}));
    ASSERT_TRUE(a && b && c);
    auto report = overkill(t.s, std::nullopt, Opts{});
    ASSERT_TRUE(report.ok());
    // The two are the second line on L0 and the third tagged line, which repeats tag "A". The zero
    // for overlapping matters too: lines that differ in extended data may not be merged either.
    EXPECT_EQ(*report, (OverkillReport{2, 0, 0}));
    EXPECT_NE(t.get(first), nullptr);
    EXPECT_EQ(t.get(again), nullptr);
    EXPECT_NE(t.get(*a), nullptr);
    EXPECT_NE(t.get(*b), nullptr);
    EXPECT_EQ(t.get(*c), nullptr);
}

TEST(OverkillKernel, CollinearLines) {
    const Opts partial_off = with([](Opts& o) { o.partialOverlap = false; });
    const Opts end_to_end = with([](Opts& o) { o.endToEnd = true; });
    const Opts exact = with([](Opts& o) { o.tolerance = 0.0; });
    // Switches off both kinds of joining. What is left is containment, a line lying wholly within
    // another, which no option turns off.
    const Opts nothing_else = with([](Opts& o) {
        o.partialOverlap = false;
        o.endToEnd = false;
    });
    // The next double above 10. At tolerance 0 nothing rounds the difference away, so the lines
    // are no duplicates, yet they still count as overlapping and the survivor ends at this value.
    const double ten_up = std::nextafter(10.0, 20.0);
    // A line at 170 degrees and its reverse at -10 differ by exactly half a turn. They lie on one
    // infinite line and must be grouped together, though their directions fall on either side of
    // zero.
    const Vec2 far170{10 * std::cos(deg(170)), 10 * std::sin(deg(170))};
    // A reversed line has its ends swapped, so it counts as overlapping and not as a duplicate. In
    // a containment the longer line survives even if drawn later: 3 to 4 goes, 0 to 10 stays. In a
    // partial overlap the first grows and keeps its direction: 10 to 0 joined with 5 to 15 becomes
    // 15 to 0. A gap starts a new survivor: 0 to 4 and 2 to 6 give 0 to 6, while 8 to 12 and 11 to
    // 14 give 8 to 14.
    const OverkillCase cases[] = {
        {"a line drawn the other way lies within the first",
         {{seg({0, 0}, {10, 0})}, {seg({10, 0}, {0, 0})}},
         {},
         {0, 1, 0},
         {seg({0, 0}, {10, 0}), gone}},
        {"at 170 degrees and its reverse at -10 degrees",
         {{seg({0, 0}, far170)}, {seg(far170, {0, 0})}},
         {},
         {0, 1, 0},
         {seg({0, 0}, far170), gone}},
        {"with tolerance 0 a last-digit difference is no duplicate, but overlaps",
         {{seg({0, 0}, {10, 0})}, {seg({0, 0}, {ten_up, 0})}},
         exact,
         {0, 1, 0},
         {seg({0, 0}, {ten_up, 0}), gone}},
        {"a partial overlap grows the first",
         {{seg({0, 0}, {10, 0})}, {seg({5, 0}, {15, 0})}},
         {},
         {0, 1, 0},
         {seg({0, 0}, {15, 0}), gone}},
        {"without partial overlaps both stay",
         {{seg({0, 0}, {10, 0})}, {seg({5, 0}, {15, 0})}},
         partial_off,
         {0, 0, 0},
         {seg({0, 0}, {10, 0}), seg({5, 0}, {15, 0})}},
        {"lines that meet end to end stay by default",
         {{seg({0, 0}, {10, 0})}, {seg({10, 0}, {20, 0})}},
         {},
         {0, 0, 0},
         {seg({0, 0}, {10, 0}), seg({10, 0}, {20, 0})}},
        {"and become one line end to end",
         {{seg({0, 0}, {10, 0})}, {seg({10, 0}, {20, 0})}},
         end_to_end,
         {0, 1, 0},
         {seg({0, 0}, {20, 0}), gone}},
        {"a short line inside a long one goes whatever the options",
         {{seg({3, 0}, {4, 0})}, {seg({0, 0}, {10, 0})}},
         nothing_else,
         {0, 1, 0},
         {gone, seg({0, 0}, {10, 0})}},
        {"a survivor drawn right to left stays so",
         {{seg({10, 0}, {0, 0})}, {seg({5, 0}, {15, 0})}},
         {},
         {0, 1, 0},
         {seg({15, 0}, {0, 0}), gone}},
        {"a chain of overlaps on a slant becomes one line",
         {{seg({0, 0}, {3, 3})}, {seg({2, 2}, {5, 5})}, {seg({4, 4}, {6, 6})}},
         {},
         {0, 2, 0},
         {seg({0, 0}, {6, 6}), gone, gone}},
        {"parallel lines apart and lines at an angle are left alone",
         {{seg({0, 0}, {10, 0})}, {seg({0, 1}, {10, 1})}, {seg({0, 0}, {10, 0.5})}},
         {},
         {0, 0, 0},
         {seg({0, 0}, {10, 0}), seg({0, 1}, {10, 1}), seg({0, 0}, {10, 0.5})}},
        {"a gap keeps two survivors on one line",
         {{seg({0, 0}, {4, 0})}, {seg({2, 0}, {6, 0})}, {seg({8, 0}, {12, 0})},
          {seg({11, 0}, {14, 0})}},
         {},
         {0, 2, 0},
         {seg({0, 0}, {6, 0}), gone, seg({8, 0}, {14, 0}), gone}},
        {"lines on two layers never merge",
         {{seg({0, 0}, {10, 0}), "0"}, {seg({5, 0}, {15, 0}), "Walls"}},
         {},
         {0, 0, 0},
         {seg({0, 0}, {10, 0}), seg({5, 0}, {15, 0})}},
    };
    for (const OverkillCase& k : cases) check(k);
}

TEST(OverkillKernel, LinesOffThePlaneOrUnusableAreLeftOutWithoutError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const EntityKind tilted{zendral_model::Line{{0, 0, 0}, {10, 0, 1}}};
    // Lies exactly on the tilted line, at z = 0.2 for x = 2 and 0.4 for x = 4, so it would be
    // swallowed if tilted lines were merged among themselves.
    const EntityKind tilted_inner{zendral_model::Line{{2, 0, 0.2}, {4, 0, 0.4}}};
    const EntityKind broken{zendral_model::Line{{nan, 0, 0}, {5, 0, 0}}};
    const EntityKind dot = seg({3, 0}, {3, 0});
    // Parallel to the plane and above the plain line: seen from above the two coincide, so the
    // height has to keep them apart.
    const EntityKind raised{zendral_model::Line{{2, 0, 5}, {4, 0, 5}}};
    // Left out of the line step, each stays although a plain line on the
    // plane covers it (the zero-length one lies on it, the others above it
    // or beside it in z).
    check({"lines not parallel to the plane, without length or raised",
           {{tilted}, {tilted_inner}, {dot}, {raised}, {seg({0, 0}, {10, 0})}},
           {},
           {0, 0, 0},
           {tilted, tilted_inner, dot, raised, seg({0, 0}, {10, 0})}});
    // NaN is not equal to itself, so these lines are judged by the counts and by which handles
    // remain, not by comparing coordinates.
    Sheet t;
    const Handle bad = t.add(broken);
    const Handle twin = t.add(broken);
    // A sound line on the same axis, there as a partner the broken ones could wrongly be merged
    // with.
    t.add(seg({0, 0}, {10, 0}));
    auto report = overkill(t.s, std::nullopt, Opts{});
    ASSERT_TRUE(report.ok());
    // A NaN is written as null: the two broken lines are alike, but neither
    // takes part in merging.
    EXPECT_EQ(*report, (OverkillReport{1, 0, 0}));
    EXPECT_NE(t.get(bad), nullptr);
    EXPECT_EQ(t.get(twin), nullptr);
}

TEST(OverkillKernel, CirclesAndArcsOfOneCircle) {
    const Opts end_to_end = with([](Opts& o) { o.endToEnd = true; });
    const Opts exact = with([](Opts& o) { o.tolerance = 0.0; });
    // Equal start and end must be read as a full turn. Read as a sweep of zero, the arc would be
    // empty and could not swallow the one from 120 to 170.
    const EntityKind whole = arc(57.29577951308232, 57.29577951308232); // start = end = 1 rad
    // Arcs are joined around the turn, not just along 0 to 360. The arc from 180 to 10 ends at
    // 370, so with 0 to 200 the whole turn is covered and the survivor changes from an arc to a
    // circle under its own handle. Two half circles merely touch, at 180 and at 0, and need the
    // end-to-end option. At tolerance 0 the radii 5 and 5 + 1e-12 are not rounded together, yet a
    // circle on an equal circle is reported as a duplicate and not as an overlap.
    const OverkillCase cases[] = {
        {"a circle swallows an arc on it",
         {{arc(10, 50)}, {circle()}},
         {},
         {0, 1, 0},
         {gone, circle()}},
        {"a circle under an equal circle is a duplicate",
         {{circle(5)}, {circle(5 + 1e-12)}},
         exact,
         {1, 0, 0},
         {circle(5), gone}},
        {"arcs that overlap become one",
         {{arc(0, 90)}, {arc(60, 180)}},
         {},
         {0, 1, 0},
         {arc(0, 180), gone}},
        {"arcs meeting at zero stay by default",
         {{arc(270, 360)}, {arc(0, 90)}},
         {},
         {0, 0, 0},
         {arc(270, 360), arc(0, 90)}},
        {"and join across zero end to end",
         {{arc(270, 360)}, {arc(0, 90)}},
         end_to_end,
         {0, 1, 0},
         {arc(270, 90), gone}},
        {"arcs that close the turn become a circle",
         {{arc(0, 200)}, {arc(180, 10)}},
         {},
         {0, 1, 0},
         {circle(), gone}},
        {"two half circles stay by default",
         {{arc(0, 180)}, {arc(180, 360)}},
         {},
         {0, 0, 0},
         {arc(0, 180), arc(180, 360)}},
        {"and become a circle end to end",
         {{arc(0, 180)}, {arc(180, 360)}},
         end_to_end,
         {0, 1, 0},
         {circle(), gone}},
        {"an arc whose ends coincide is a full turn and keeps its angles",
         {{whole}, {arc(120, 170)}},
         {},
         {0, 1, 0},
         {whole, gone}},
        {"arcs of circles with other radii or centres are left alone",
         {{arc(0, 90)}, {arc(60, 180, 6)}, {circle(5, {1, 0})}},
         {},
         {0, 0, 0},
         {arc(0, 90), arc(60, 180, 6), circle(5, {1, 0})}},
    };
    for (const OverkillCase& k : cases) check(k);
}

TEST(OverkillKernel, CirclesTooFarOrTooSmallForTheKeyAreLeftAlone) {
    // In steps of 1e-6 a centre at 1e20 is 1e26 steps out, and a radius of 1e-7 is a tenth of a
    // step and rounds to zero. Each arc lies on the circle before it, so at ordinary size it would
    // be swallowed.
    const EntityKind far1 = EntityKind{Circle{{1e20, 0, 0}, 5}};
    const EntityKind far_arc = EntityKind{Arc{{1e20, 0, 0}, 5, 0, 1}};
    const EntityKind tiny = EntityKind{Circle{{0, 0, 0}, 1e-7}};
    const EntityKind tiny_arc = EntityKind{Arc{{0, 0, 0}, 1e-7, 0, 1}};
    check({"left out, with no error",
           {{far1}, {far_arc}, {tiny}, {tiny_arc}},
           {},
           {0, 0, 0},
           {far1, far_arc, tiny, tiny_arc}});
}

TEST(OverkillKernel, PolylineVertices) {
    const Opts no_plines = with([](Opts& o) { o.plines = false; });
    // Copies the polyline out of the temporary entity within this statement, so that it can be
    // changed afterwards.
    LwPolyline bulged = *pline({{0, 0}, {5, 0}, {10, 0}}).get<LwPolyline>();
    // A bulge belongs to the segment that leaves its vertex, so the arc runs from (0, 0) to (5, 0)
    // and dropping (5, 0) would change the shape.
    bulged.vertices[0].bulge = 0.5;
    LwPolyline wide = *pline({{0, 0}, {5, 0}, {10, 0}}).get<LwPolyline>();
    wide.vertices[1].start_width = 1.0;
    LwPolyline merged_ends = *pline({{0, 0}, {5, 0}, {5, 0}, {5, 5}}).get<LwPolyline>();
    // Vertices 1 and 2 coincide at (5, 0), so the segment between them has no length. The bulge
    // and width set on vertex 2 describe the visible segment to (5, 5), and they must move to the
    // vertex that is kept or that segment would turn straight and thin.
    merged_ends.vertices[2].bulge = 0.25;
    merged_ends.vertices[2].end_width = 2.0;
    LwPolyline merged_want = *pline({{0, 0}, {5, 0}, {5, 5}}).get<LwPolyline>();
    merged_want.vertices[1].bulge = 0.25;
    merged_want.vertices[1].end_width = 2.0;
    // The third count is the number of vertices removed. For a closed polyline the last vertex is
    // also compared with the first. An open one keeps at least 2 vertices and a closed one 3, so
    // four copies of one point lose 2 and not 3, and a flat closed triangle is left as it is.
    // Lying on one line is not enough for removal: from (0, 0) to (10, 0) and back to (5, 0) the
    // middle vertex is a real end of the drawn shape.
    const OverkillCase cases[] = {
        {"a closed polyline whose last vertex repeats the first loses it",
         {{pline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true)}},
         {},
         {0, 0, 1},
         {pline({{0, 0}, {10, 0}, {10, 10}}, true)}},
        {"three coincident vertices in a row leave one",
         {{pline({{0, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 5}})}},
         {},
         {0, 0, 2},
         {pline({{0, 0}, {5, 0}, {5, 5}})}},
        {"the vertex kept takes the segment of the one dropped",
         {{EntityKind{merged_ends}}},
         {},
         {0, 0, 1},
         {EntityKind{merged_want}}},
        {"a middle vertex on a straight run goes",
         {{pline({{0, 0}, {5, 0}, {10, 0}})}},
         {},
         {0, 0, 1},
         {pline({{0, 0}, {10, 0}})}},
        {"a run of collinear vertices leaves its ends",
         {{pline({{0, 0}, {2, 2}, {4, 4}, {6, 6}, {6, 10}})}},
         {},
         {0, 0, 2},
         {pline({{0, 0}, {6, 6}, {6, 10}})}},
        {"a vertex that turns back is no straight run",
         {{pline({{0, 0}, {10, 0}, {5, 0}})}},
         {},
         {0, 0, 0},
         {pline({{0, 0}, {10, 0}, {5, 0}})}},
        {"a bulge or a width keeps the middle vertex",
         {{EntityKind{bulged}}, {EntityKind{wide}}},
         {},
         {0, 0, 0},
         {EntityKind{bulged}, EntityKind{wide}}},
        {"an open pair and a closed triangle are never reduced",
         {{pline({{0, 0}, {0, 0}})}, {pline({{0, 0}, {5, 0}, {10, 0}}, true)}},
         {},
         {0, 0, 0},
         {pline({{0, 0}, {0, 0}}), pline({{0, 0}, {5, 0}, {10, 0}}, true)}},
        {"reduction stops at the least count",
         {{pline({{0, 0}, {0, 0}, {0, 0}, {0, 0}})}},
         {},
         {0, 0, 2},
         {pline({{0, 0}, {0, 0}})}},
        {"with plines off nothing is reduced",
         {{pline({{0, 0}, {5, 0}, {10, 0}})}},
         no_plines,
         {0, 0, 0},
         {pline({{0, 0}, {5, 0}, {10, 0}})}},
    };
    for (const OverkillCase& k : cases) check(k);
}

TEST(OverkillKernel, ALongRunOfRepeatedVerticesIsReducedInOnePass) {
    // A hostile polyline: a hundred thousand copies of one vertex between two
    // others. One vertex of the run is left, and nothing else changes.
    std::vector<Vec2> points{{-1, 0}};
    // The neighbours (-1, 0) and (0, 1) make the repeated point a corner, so the last copy cannot
    // also go as part of a straight run: 100002 vertices become 3. Erasing the copies one by one
    // from a vector would move the whole tail each time, billions of moves in all.
    points.insert(points.end(), 100000, Vec2{0, 0});
    points.push_back({0, 1});
    check({"the run becomes one vertex", {{pline(points)}}, {}, {0, 0, 99999},
           {pline({{-1, 0}, {0, 0}, {0, 1}})}});
}

TEST(OverkillKernel, LockedLayersAreNeverTouchedOrUsed) {
    Sheet t;
    t.lock("Frozen");
    const Handle a = t.add(seg({0, 0}, {10, 0}), Space::model(), "Frozen");
    const Handle b = t.add(seg({0, 0}, {10, 0}), Space::model(), "Frozen");
    // With the layer ignored the open one would be the later duplicate of a,
    // and it would lie within b: the locked lines are no survivors.
    const Handle c = t.add(seg({0, 0}, {10, 0}), Space::model(), "frozen-not");
    // The layer name differs from the locked one in case alone, and it must count as locked.
    // Otherwise this line, from 2 to 4, would go as lying within the open line c from 0 to 10.
    const Handle d = t.add(seg({2, 0}, {4, 0}), Space::model(), "FROZEN");
    Opts opts;
    // Without this the differing layers alone would keep c apart from the locked lines, and the
    // test would prove little about the lock.
    opts.ignore[ok::kLayer] = true;
    auto report = overkill(t.s, std::nullopt, opts);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(*report, (OverkillReport{0, 0, 0}));
    for (Handle h : {a, b, c, d}) EXPECT_NE(t.get(h), nullptr) << h.hex();
}

TEST(OverkillKernel, AssociatedObjectsAreKept) {
    // The dimension that holds the associations stands in a layout: objects
    // are found associated whatever space their dimension is in.
    struct AssocCase {
        const char* what;
        // Indices into the three equal lines, in drawing order.
        std::vector<std::size_t> attached; // of the three equal lines
        bool associativity;
        // Counts for the three equal lines only; what happens to the line inside them is added in
        // the loop.
        OverkillReport want;
        std::vector<bool> stays;
    };
    const AssocCase cases[] = {
        {"the earlier duplicate goes when a later one is attached", {1}, true, {2, 0, 0},
         {false, true, false}},
        {"two attached duplicates both stay", {0, 1}, true, {1, 0, 0}, {true, true, false}},
        {"with associativity off the attachment does not count", {1}, false, {2, 0, 0},
         {true, false, false}},
    };
    for (const AssocCase& k : cases) {
        SCOPED_TRACE(k.what);
        Sheet t;
        std::vector<Handle> lines;
        for (int i = 0; i < 3; ++i) lines.push_back(t.add(seg({0, 0}, {10, 0})));
        // An attached line is also never merged: this one lies within them.
        const Handle inner = t.add(seg({2, 0}, {4, 0}));
        zendral_model::Dimension dim;
        for (std::size_t i : k.attached) dim.assoc.push_back({"defpt", lines[i], {}});
        // This line is attached in every case, so whether it survives depends on the option alone.
        dim.assoc.push_back({"p13", inner, {}});
        t.add(EntityKind{std::move(dim)}, Space::paper("Layout1"));
        Opts opts;
        opts.associativity = k.associativity;
        auto report = overkill(t.s, std::nullopt, opts);
        ASSERT_TRUE(report.ok());
        OverkillReport want = k.want;
        // With the option off, the line from 2 to 4 is free to go and lies within the surviving
        // line from 0 to 10, hence one overlap.
        if (!k.associativity) want.overlapping = 1; // inner goes too
        EXPECT_EQ(*report, want);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t.get(lines[i]) != nullptr, k.stays[i]) << i;
        EXPECT_EQ(t.get(inner) != nullptr, k.associativity);
    }
}

TEST(OverkillKernel, OnlyTheCurrentSpaceAndTheGivenObjects) {
    Sheet t;
    const Handle m1 = t.add(seg({0, 0}, {10, 0}));
    const Handle m2 = t.add(seg({0, 0}, {10, 0}));
    const Handle m3 = t.add(seg({0, 0}, {10, 0}));
    const Handle p1 = t.add(seg({0, 0}, {10, 0}), Space::paper("Layout1"));
    const Handle p2 = t.add(seg({0, 0}, {10, 0}), Space::paper("Layout1"));
    // Held to show later that a run without work leaves this very drawing in place.
    const auto before = t.s.docs[t.s.current].drawing;

    // A given but empty list looks at nothing and writes nothing.
    auto none = overkill(t.s, std::vector<Handle>{}, Opts{});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, (OverkillReport{}));
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // Only the listed objects; a handle of another space is not found.
    auto listed = overkill(t.s, std::vector<Handle>{m3, m2, p1}, Opts{});
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(*listed, (OverkillReport{1, 0, 0}));
    EXPECT_NE(t.get(m1), nullptr);
    EXPECT_NE(t.get(m2), nullptr);
    EXPECT_EQ(t.get(m3), nullptr);

    // In a layout only its objects are looked at.
    t.s.docs[t.s.current].layout = "Layout1";
    auto paper = overkill(t.s, std::nullopt, Opts{});
    ASSERT_TRUE(paper.ok());
    EXPECT_EQ(*paper, (OverkillReport{1, 0, 0}));
    EXPECT_NE(t.get(p1), nullptr);
    EXPECT_EQ(t.get(p2), nullptr);
    EXPECT_NE(t.get(m1), nullptr);
    EXPECT_NE(t.get(m2), nullptr);
}

TEST(OverkillKernel, NothingToDoWritesNothingAndNoDrawingFails) {
    Sheet t;
    t.add(seg({0, 0}, {10, 0}));
    t.add(circle());
    const auto before = t.s.docs[t.s.current].drawing;
    auto report = overkill(t.s, std::nullopt, Opts{});
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(*report, (OverkillReport{}));
    // The same drawing object, not a rebuilt equal one, so a run that finds nothing leaves no
    // trace.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // A session without any document must give an error result, not counts of zero that would look
    // like a successful run.
    zendral_engine::Session empty;
    auto failed = overkill(empty, std::nullopt, Opts{});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), "no active document");
}

TEST(OverkillKernel, ReferenceEditingLimitsTheObjectsToTheWorkingSet) {
    Sheet t;
    const Handle a = t.add(seg({0, 0}, {10, 0}));
    const Handle b = t.add(seg({0, 0}, {10, 0}));
    const Handle c = t.add(circle());
    const Handle d = t.add(circle());
    zendral_model::RefEdit edit;
    // The circles are in the working set and the two lines are not. Both pairs are duplicates, so
    // the single deletion shows that the set limits what is looked at.
    edit.working.push_back({std::nullopt, c});
    edit.working.push_back({std::nullopt, d});
    t.setup().refedit = edit;
    auto report = overkill(t.s, std::nullopt, Opts{});
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(*report, (OverkillReport{1, 0, 0}));
    EXPECT_NE(t.get(a), nullptr);
    EXPECT_NE(t.get(b), nullptr);
    EXPECT_NE(t.get(c), nullptr);
    EXPECT_EQ(t.get(d), nullptr);
}

TEST(OverkillKernel, IgnoredNamesFollowTheTableOrder) {
    Opts o;
    EXPECT_TRUE(o.ignored_names().empty());
    // Set in the reverse of the expected order, so the names cannot simply follow the order in
    // which they were switched on.
    o.ignore[ok::kLinetype] = true;
    o.ignore[ok::kColor] = true;
    EXPECT_EQ(o.ignored_names(), (std::vector<std::string>{"Color", "LType"}));
    o.ignore.fill(true);
    EXPECT_EQ(o.ignored_names(),
              (std::vector<std::string>{"Color", "LAyer", "LType", "LTScale", "LWeight",
                                        "THickness", "TRansparency", "PLotstyle"}));
}

TEST(OverkillQuantize, RoundsEveryNumberAndNothingElse) {
    using nlohmann::json;
    // A value, the size of a step, and the value expected after rounding; in and want may be any
    // json, nested ones included.
    struct Q {
        json in;
        double step;
        json want;
    };
    // A number is replaced by its count of steps, not by the nearest multiple: 7 in steps of 2 is
    // 3.5 and becomes 4.0, not 8. Two numbers therefore match when their counts are equal, as 0.26
    // and 0.74 in steps of 0.5, which are 0.52 and 1.48 and both become 1.0. 1e300 / 1e-12 would
    // be 1e312, past the largest double of about 1.8e308, so null takes its place. Lists and
    // objects are walked through, and strings, booleans and nulls stay.
    const Q cases[] = {
        {1.4e-6, 1e-6, 1.0},
        {2.5, 1.0, 3.0},                 // halves away from zero
        {-2.5, 1.0, -3.0},
        {7, 2.0, 4.0},                   // integers become reals
        {json(std::uint64_t{5}), 1.0, 5.0},
        {-1e-9, 1e-6, 0.0},              // never a negative zero
        {1e300, 1e-12, nullptr},         // beyond the reals: null
        {"1.5", 1.0, "1.5"},
        {true, 1.0, true},
        {nullptr, 1.0, nullptr},
        {json{{"a", {0.26, "x", {{"b", 0.74}}}}, {"c", false}}, 0.5,
         json{{"a", {1.0, "x", {{"b", 1.0}}}}, {"c", false}}},
    };
    for (const Q& q : cases) {
        // The rounding works in place, so it is given a copy and the case's own input is left for
        // the failure message.
        json v = q.in;
        quantize(v, q.step);
        EXPECT_EQ(v, q.want) << q.in.dump();
        // The comparison above cannot see the sign, since -0.0 == 0.0 holds, so it is tested
        // separately. It matters wherever values are written out as text, where "-0.0" and "0.0"
        // differ.
        if (v.is_number_float()) {
            EXPECT_FALSE(std::signbit(v.get<double>()) && v == 0.0);
        }
    }
}

} // namespace
