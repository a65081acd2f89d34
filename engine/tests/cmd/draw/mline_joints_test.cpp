// MLEDIT's pair tools: crosses, tees and the corner joint, each checked
// against geometry worked out by hand. The bands are justified on their
// centre lines at scale 1, so a two-element band of offsets ±0.5 along
// (0, 0)-(10, 0) has its element lines at y = 0.5 (element 0) and y = -0.5
// (element 1), and one along (5, -5)-(5, 5) at x = 4.5 (element 0, left of
// the direction of travel) and x = 5.5 (element 1).
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/mline.hpp"
#include "mline_fixture.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

// A named namespace: the unity build joins these tests with others.
namespace mline_joint_tests {

using nlohmann::json;
using zendral_engine::mline_fixture::add;
using zendral_engine::mline_fixture::band;
using zendral_engine::mline_fixture::points_of;
using zendral_engine::mline_fixture::read;
using zendral_engine::mline_fixture::same_cuts;
using zendral_engine::mline_fixture::same_points;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::MLine;
using zendral_model::MLineCut;
namespace fx = zendral_engine::draw_fixture;
namespace ml = zendral_engine::cmd::mline;

const std::vector<double> kThree = {1.0, 0.0, -1.0};

struct Pair {
    Harness h{false};

    // Runs the tool through JSON. A failure must leave the drawing as it was.
    void run(const std::string& tool, Handle first, Vec2 p1, Handle second, Vec2 p2,
             const std::string& error = "") {
        const auto before = fx::model(h.session());
        const json args = {{"tool", tool},
                           {"first", first.hex()},
                           {"p1", {p1.x, p1.y}},
                           {"second", second.hex()},
                           {"p2", {p2.x, p2.y}}};
        auto r = h.session().execute("mledit", args);
        if (error.empty()) {
            EXPECT_TRUE(r.ok()) << args.dump() << ": " << r.error().text();
            return;
        }
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), error) << args.dump();
        EXPECT_EQ(fx::model(h.session()), before) << args.dump();
    }
    Handle add(const MLine& m) { return zendral_engine::mline_fixture::add(h.session(), m); }
    MLine get(Handle handle) const { return read(h.session(), handle); }
    bool exists(Handle handle) const { return h.drawing().entity(handle) != nullptr; }
};

bool no_cuts(const MLine& m) {
    for (const auto& v : m.vertices)
        if (!v.cuts.empty()) return false;
    return true;
}

// --- Geometry helpers ---

TEST(MlineJoints, MeetOuterAndTrim) {
    // Along A from its first point to B's infinite line, signed.
    EXPECT_DOUBLE_EQ(*ml::meet({0, 0.5}, {10, 0.5}, {4.5, -5}, {4.5, 5}), 4.5);
    EXPECT_DOUBLE_EQ(*ml::meet({10, 0}, {0, 0}, {12, -1}, {12, 1}), -2.0);
    EXPECT_EQ(ml::meet({0, 0}, {10, 0}, {0, 1}, {5, 1}), std::nullopt);
    EXPECT_EQ(ml::meet({0, 0}, {0, 0}, {0, 1}, {5, 2}), std::nullopt);

    using Outer = std::optional<std::array<std::size_t, 2>>;
    EXPECT_EQ(ml::outer({}), Outer{});
    EXPECT_EQ(ml::outer({3}), (Outer{{0, 0}}));
    EXPECT_EQ(ml::outer({1, 0, -1}), (Outer{{0, 2}}));
    // Equal offsets: the last of the largest, the first of the smallest.
    EXPECT_EQ(ml::outer({2, 2, -1, -1}), (Outer{{1, 2}}));

    MLine open = band({{0, 0}, {10, 0}, {10, 10}});
    open.vertices[1].cuts = {{0, 1, 2}};
    const auto start = ml::trim_at(open, 1, true, 4);
    ASSERT_TRUE(start);
    EXPECT_TRUE(same_points(points_of(*start), {{0, 0}, {10, 0}, {10, 4}}));
    EXPECT_TRUE(start->vertices[1].cuts.empty());
    EXPECT_TRUE(start->noEndCaps);
    EXPECT_FALSE(start->noStartCaps);
    const auto end = ml::trim_at(open, 0, false, 4);
    ASSERT_TRUE(end);
    EXPECT_TRUE(same_points(points_of(*end), {{4, 0}, {10, 0}, {10, 10}}));
    EXPECT_TRUE(same_cuts(end->vertices[1].cuts, {{0, 1, 2}}));
    EXPECT_TRUE(end->noStartCaps);
    EXPECT_EQ(ml::trim_at(open, 2, true, 1), std::nullopt);
    EXPECT_EQ(ml::trim_at(open, 0, true, std::nan("")), std::nullopt);
}

// --- Crosses ---

TEST(MlineJoints, ClosedCrossCutsEveryElementOfTheFirst) {
    Pair p;
    // Picked on the second segment: the breaks go on vertex 1.
    const Handle first = p.add(band({{-10, 0}, {0, 0}, {10, 0}}));
    const Handle second = p.add(band({{5, -5}, {5, 5}}));
    p.run("cc", first, {2, 0}, second, {5, 3});
    const MLine a = p.get(first);
    EXPECT_TRUE(a.vertices[0].cuts.empty());
    // Each break is as long as the second is wide: x from 4.5 to 5.5.
    EXPECT_TRUE(same_cuts(a.vertices[1].cuts, {{0, 4.5, 5.5}, {1, 4.5, 5.5}}));
    EXPECT_TRUE(no_cuts(p.get(second)));
}

TEST(MlineJoints, OpenCrossAlsoCutsTheOuterElementsOfTheSecond) {
    Pair p;
    const Handle first = p.add(band({{0, 0}, {10, 0}}));
    // Three elements at x = 4, 5 and 6.
    const Handle second = p.add(band({{5, -5}, {5, 5}}, false, kThree));
    p.run("OC", first, {2, 0}, second, {5, 3});
    EXPECT_TRUE(same_cuts(p.get(first).vertices[0].cuts, {{0, 4, 6}, {1, 4, 6}}));
    // The middle element stays whole; the outer ones open where y runs from
    // -0.5 to 0.5, that is 4.5 to 5.5 from their start at y = -5.
    EXPECT_TRUE(same_cuts(p.get(second).vertices[0].cuts, {{0, 4.5, 5.5}, {2, 4.5, 5.5}}));
}

TEST(MlineJoints, MergedCrossCutsOnlyOuterElements) {
    Pair p;
    // Three elements at y = 1, 0 and -1.
    const Handle first = p.add(band({{0, 0}, {10, 0}}, false, kThree));
    const Handle second = p.add(band({{5, -5}, {5, 5}}));
    p.run("mc", first, {2, 0}, second, {5, 3});
    EXPECT_TRUE(same_cuts(p.get(first).vertices[0].cuts, {{0, 4.5, 5.5}, {2, 4.5, 5.5}}));
    EXPECT_TRUE(same_cuts(p.get(second).vertices[0].cuts, {{0, 4, 6}, {1, 4, 6}}));
}

TEST(MlineJoints, CrossesAtAnAngle) {
    Pair p;
    // The second runs at 45°: its element lines are x − y = 5 ± 0.5·√2.
    const Handle first = p.add(band({{0, 0}, {10, 0}}));
    const Handle second = p.add(band({{0, -5}, {10, 5}}));
    p.run("cc", first, {1, 0}, second, {7, 2});
    const double r = 0.5 * std::sqrt(2.0);
    // Element 0 (y = 0.5) meets them at x = 5.5 ± r, element 1 at 4.5 ± r.
    EXPECT_TRUE(
        same_cuts(p.get(first).vertices[0].cuts, {{0, 5.5 - r, 5.5 + r}, {1, 4.5 - r, 4.5 + r}}));
}

TEST(MlineJoints, CrossesStopAtAThousandBreaks) {
    Pair p;
    MLine full = band({{0, 0}, {10, 0}});
    full.vertices[0].cuts.assign(1000, MLineCut{0, 0.1, 0.2});
    const Handle first = p.add(full);
    const Handle second = p.add(band({{5, -5}, {5, 5}}));
    p.run("oc", first, {2, 0}, second, {5, 3});
    EXPECT_EQ(p.get(first).vertices[0].cuts.size(), 1000u);
    EXPECT_EQ(p.get(second).vertices[0].cuts.size(), 2u);
}

// --- Tees ---

struct TeeCase {
    std::string tool;
    std::vector<Vec2> bar;
    Vec2 pick;                  // on the stem (0, 0)-(10, 0)
    std::vector<Vec2> stem;     // the stem afterwards
    bool no_start, no_end;      // its cap flags
    std::vector<MLineCut> cuts; // of the bar's vertex 0
};

TEST(MlineJoints, TeesStopAtTheFacingElementOfTheBar) {
    const std::vector<Vec2> up = {{5, -5}, {5, 5}};
    const std::vector<Vec2> down = {{5, 5}, {5, -5}};
    const std::vector<TeeCase> cases = {
        // Picked before the bar: the start is kept up to x = 4.5.
        {"ct", up, {2, 0}, {{0, 0}, {4.5, 0}}, false, true, {}},
        // Picked beyond it: the end is kept from x = 5.5.
        {"ct", up, {8, 0}, {{5.5, 0}, {10, 0}}, true, false, {}},
        // The open tee also opens the facing element between y = -0.5 and
        // 0.5: along the element from y = -5 that is 4.5 to 5.5.
        {"ot", up, {2, 0}, {{0, 0}, {4.5, 0}}, false, true, {{0, 4.5, 5.5}}},
        {"ot", up, {8, 0}, {{5.5, 0}, {10, 0}}, true, false, {{1, 4.5, 5.5}}},
        // A bar running down has element 0 at x = 5.5 and element 1 at 4.5;
        // measured from y = 5 the opening again runs from 4.5 to 5.5.
        {"ot", down, {2, 0}, {{0, 0}, {4.5, 0}}, false, true, {{1, 4.5, 5.5}}},
        {"ot", down, {8, 0}, {{5.5, 0}, {10, 0}}, true, false, {{0, 4.5, 5.5}}},
    };
    for (const TeeCase& c : cases) {
        Pair p;
        const Handle stem = p.add(band({{0, 0}, {10, 0}}));
        const Handle bar = p.add(band(c.bar));
        const std::string what =
            c.tool + " at " + std::to_string(c.pick.x) + (c.bar[0].y < 0 ? " up" : " down");
        p.run(c.tool, stem, c.pick, bar, {5, 3});
        const MLine s = p.get(stem);
        EXPECT_TRUE(same_points(points_of(s), c.stem)) << what;
        EXPECT_EQ(s.noStartCaps, c.no_start) << what;
        EXPECT_EQ(s.noEndCaps, c.no_end) << what;
        EXPECT_FALSE(s.closed) << what;
        const MLine b = p.get(bar);
        EXPECT_TRUE(same_points(points_of(b), c.bar)) << what;
        EXPECT_TRUE(same_cuts(b.vertices[0].cuts, c.cuts)) << what;
    }
}

TEST(MlineJoints, TeeOnAThreeElementBarUsesItsOuterElements) {
    Pair p;
    const Handle stem = p.add(band({{0, 2}, {0, 0}, {10, 0}}));
    const Handle bar = p.add(band({{5, -5}, {5, 5}}, false, kThree)); // x = 4, 5, 6
    p.run("ot", stem, {2, 0}, bar, {5, 3});
    const MLine s = p.get(stem);
    EXPECT_TRUE(same_points(points_of(s), {{0, 2}, {0, 0}, {4, 0}}));
    EXPECT_TRUE(s.noEndCaps);
    EXPECT_TRUE(same_cuts(p.get(bar).vertices[0].cuts, {{0, 4.5, 5.5}}));
}

TEST(MlineJoints, TeeOpensAClosedStem) {
    Pair p;
    MLine square = band({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    square.vertices[0].cuts = {{0, 1, 2}};
    square.vertices[2].cuts = {{1, 3, 4}};
    const Handle stem = p.add(square);
    const Handle bar = p.add(band({{5, -5}, {5, 5}}));
    p.run("ct", stem, {2, 0}, bar, {5, -3});
    const MLine s = p.get(stem);
    // From the trim point round to vertex 0 and back to the trim point.
    EXPECT_TRUE(
        same_points(points_of(s), {{4.5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {4.5, 0}}));
    EXPECT_FALSE(s.closed);
    EXPECT_TRUE(s.noStartCaps);
    EXPECT_TRUE(s.noEndCaps);
    EXPECT_TRUE(s.vertices[4].cuts.empty()); // the copy of vertex 0
    EXPECT_TRUE(same_cuts(s.vertices[2].cuts, {{1, 3, 4}}));
}

TEST(MlineJoints, TeeRefusals) {
    Pair p;
    const Handle stem = p.add(band({{0, 0}, {10, 0}}));
    const Handle parallel = p.add(band({{0, 5}, {10, 5}}));
    p.run("ct", stem, {2, 0}, parallel, {5, 5}, "The multilines are parallel.");
    p.run("ot", stem, {2, 0}, parallel, {5, 5}, "The multilines are parallel.");
    MLine bare = band({{5, -5}, {5, 5}});
    bare.def.elements.clear();
    const Handle no_elements = p.add(bare);
    p.run("ct", stem, {2, 0}, no_elements, {5, 3}, "*Invalid selection*");
    p.run("mt", stem, {2, 0}, no_elements, {5, 3}, "Merged tee is not available yet.");
}

// --- Corner joints ---

TEST(MlineJoints, CornerJointMergesMatchingMultilines) {
    Pair p;
    MLine first_band = band({{0, 10}, {0, 0}, {10, 0}});
    first_band.vertices[1].cuts = {{0, 1, 2}}; // on the segment that is cut short
    const Handle first = p.add(first_band);
    const Handle second = p.add(band({{5, -5}, {5, 5}}));
    p.run("cj", first, {2, 0}, second, {5, 3});
    // The first keeps its start up to x = 5, the second its end from y = 0:
    // one multiline remains under the first handle.
    const MLine m = p.get(first);
    EXPECT_TRUE(same_points(points_of(m), {{0, 10}, {0, 0}, {5, 0}, {5, 5}}));
    EXPECT_TRUE(no_cuts(m));
    EXPECT_FALSE(m.noStartCaps);
    EXPECT_FALSE(m.noEndCaps);
    EXPECT_FALSE(p.exists(second));
}

TEST(MlineJoints, CornerJointLedByThePieceThatKeptItsStart) {
    Pair p;
    const Handle first = p.add(band({{0, 0}, {10, 0}}));
    const Handle second = p.add(band({{5, -5}, {5, 5}}));
    // The first keeps its end from x = 5, the second its start up to y = 0.
    p.run("cj", first, {8, 0}, second, {5, -3});
    const MLine m = p.get(first);
    EXPECT_TRUE(same_points(points_of(m), {{5, -5}, {5, 0}, {10, 0}}));
    EXPECT_FALSE(m.noStartCaps);
    EXPECT_FALSE(m.noEndCaps);
    EXPECT_FALSE(p.exists(second));
}

TEST(MlineJoints, CornerJointKeepsBothWhenTheyDiffer) {
    struct Case {
        std::string what;
        double second_scale;
        Vec2 p2;
        std::vector<Vec2> second;
        bool second_no_start, second_no_end;
    };
    const std::vector<Case> cases = {
        {"other scale", 2.0, {5, 3}, {{5, 0}, {5, 5}}, true, false},
        // Both kept their starts.
        {"both starts", 1.0, {5, -3}, {{5, -5}, {5, 0}}, false, true},
    };
    for (const Case& c : cases) {
        Pair p;
        const Handle first = p.add(band({{0, 0}, {10, 0}}));
        MLine b = band({{5, -5}, {5, 5}});
        b.scale = c.second_scale;
        const Handle second = p.add(b);
        p.run("cj", first, {2, 0}, second, c.p2);
        const MLine a = p.get(first);
        EXPECT_TRUE(same_points(points_of(a), {{0, 0}, {5, 0}})) << c.what;
        EXPECT_TRUE(a.noEndCaps) << c.what;
        ASSERT_TRUE(p.exists(second)) << c.what;
        const MLine s = p.get(second);
        EXPECT_TRUE(same_points(points_of(s), c.second)) << c.what;
        EXPECT_EQ(s.noStartCaps, c.second_no_start) << c.what;
        EXPECT_EQ(s.noEndCaps, c.second_no_end) << c.what;
        EXPECT_EQ(s.scale, c.second_scale) << c.what;
    }
}

TEST(MlineJoints, CornerJointRefusals) {
    Pair p;
    const Handle open = p.add(band({{0, 0}, {10, 0}}));
    const Handle closed = p.add(band({{5, -5}, {15, -5}, {15, 5}, {5, 5}}, true));
    const Handle parallel = p.add(band({{0, 3}, {10, 3}}));
    p.run("cj", open, {2, 0}, closed, {5, 0}, "Corner joints need open multilines.");
    // Parallel segments are found before the closed one.
    p.run("cj", open, {2, 0}, closed, {10, -5}, "The multilines are parallel.");
    p.run("cj", open, {2, 0}, parallel, {2, 3}, "The multilines are parallel.");

    // A merge beyond 20000 vertices.
    std::vector<Vec2> long_run;
    for (int i = 0; i <= 15000; ++i) long_run.push_back({static_cast<double>(i - 15000), 0});
    long_run.push_back({10, 0});
    std::vector<Vec2> tall = {{5, -5}};
    for (int i = 0; i <= 5000; ++i) tall.push_back({5, 5.0 + i});
    const Handle a = p.add(band(long_run));
    const Handle b = p.add(band(tall));
    p.run("cj", a, {2, 0}, b, {5, 3}, "Too many vertices.");
}

// --- Saved and read back ---

TEST(MlineJoints, EditsSurviveADxfRoundTrip) {
    Pair p;
    const Handle stem = p.add(band({{0, 0}, {10, 0}}));
    const Handle bar = p.add(band({{5, -5}, {5, 5}}));
    p.run("ot", stem, {2, 0}, bar, {5, 3});
    const auto tags = zendral_io::dxf_write::tags_for(p.h.drawing(), zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    auto back = zendral_io::dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(back.ok());
    std::vector<MLine> read_back;
    for (const zendral_model::EntityPtr& e : back->model)
        if (const MLine* m = e->kind.get<MLine>()) read_back.push_back(*m);
    ASSERT_EQ(read_back.size(), 2u);
    EXPECT_TRUE(same_points(points_of(read_back[0]), {{0, 0}, {4.5, 0}}));
    EXPECT_TRUE(read_back[0].noEndCaps);
    EXPECT_FALSE(read_back[0].noStartCaps);
    EXPECT_TRUE(same_cuts(read_back[1].vertices[0].cuts, {{0, 4.5, 5.5}}));
}

// --- Common refusals ---

TEST(MlineJoints, EveryPairToolChecksItsMultilines) {
    Pair p;
    const Handle a = p.add(band({{0, 0}, {10, 0}}));
    const Handle b = p.add(band({{5, -5}, {5, 5}}));
    MLine dot = band({{1, 1}, {2, 2}});
    dot.vertices.pop_back();
    const Handle single = p.add(dot);
    const Handle line = fx::add(p.h.session(), fx::line(0, 9, 10, 9));
    for (const char* tool : {"cc", "oc", "mc", "ct", "ot", "mt", "cj"}) {
        p.run(tool, a, {2, 0}, a, {8, 0}, "Select two different multilines.");
        p.run(tool, a, {2, 0}, line, {5, 9}, "Select a multiline.");
        p.run(tool, line, {5, 9}, a, {2, 0}, "Select a multiline.");
        p.run(tool, single, {1, 1}, b, {5, 3}, "The first multiline has no segments.");
        p.run(tool, a, {2, 0}, single, {1, 1}, "The second multiline has no segments.");
    }
}

} // namespace mline_joint_tests
