// Ties to polyline vertices through the commands that add or remove
// vertices, or replace the polyline: CHAMFER and FILLET (one corner, every
// corner, a polyline with a line), BREAK, TRIM, JOIN, EXPLODE, STRETCH and
// the grip options that add or remove a vertex. A 100 x 50 rectangle carries
// four associative linear dimensions, one on each edge; after the command
// each dimension must still measure its edge and name the vertex its point
// lies on, or have let go of a point whose vertex is gone. Associative
// hatches bounded by the polyline must stay on it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/dim_layout.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_geom::PolyVertex;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::Hatch;
using zendral_model::LwPolyline;

// A tie as the tests name it: the dimension point, the entity by its role
// in the case ("R" the rectangle, "U" the open polyline, "L" the line, "N0",
// "N1" … the handles the command returned) and the snap.
struct Tie {
    std::string point;
    std::string on;
    AssocSnap snap;
};

AssocSnap vx(std::uint64_t i) {
    return AssocSnap{AssocSnap::Vertex{i}};
}
const AssocSnap kLineStart{AssocSnap::Start{}};
const AssocSnap kLineEnd{AssocSnap::End{}};

// What one dimension must be after the command.
struct DimWant {
    double measures;
    std::vector<Tie> ties;
};

// The 100 x 50 outline with a dimension on each edge: bottom, right, top and
// left, each from the first corner of its edge to the second going round
// counter-clockwise from (0,0).
struct TieSheet : Sheet {
    std::map<std::string, Handle> roles;
    std::vector<Handle> dims;

    json run(const std::string& name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << ": " << error_text(r);
        return r.ok() ? r->get() : json();
    }
    Handle handle_of(const json& result) {
        return *zendral_model::Handle::parse_hex(result.at("handle").get<std::string>());
    }

    // The rectangle as RECTANG draws it.
    void rectangle() {
        roles["R"] = handle_of(run("rectang", {{"p1", {0, 0}}, {"p2", {100, 50}}}));
    }
    // The same outline open at the top: three sides as one polyline from
    // (0,50) down and round to (100,50), and the top as a line back.
    void open_with_line() {
        LwPolyline u;
        for (Vec2 p : {Vec2{0, 50}, Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 50}})
            u.vertices.push_back(PolyVertex::make(p));
        roles["U"] = add(EntityKind{std::move(u)});
        roles["L"] = line({100, 50}, {0, 50});
    }
    void dimension_edges() {
        const std::vector<std::pair<Vec2, Vec2>> edges = {
            {{0, 0}, {100, 0}}, {{100, 0}, {100, 50}}, {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}}};
        const std::vector<Vec2> at = {{50, -10}, {110, 25}, {50, 60}, {-10, 25}};
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const Vec2 a = edges[i].first, b = edges[i].second;
            dims.push_back(handle_of(
                run("dimlinear",
                    {{"p1", {a.x, a.y}}, {"p2", {b.x, b.y}}, {"at", {at[i].x, at[i].y}}})));
        }
    }
    const Dimension& dim(std::size_t i) const { return *kind<Dimension>(dims[i]); }
    double measures(std::size_t i) const {
        return zendral_render::dim::dimension_in(drawing(), dim(i)).measurement;
    }
    std::vector<DimAssoc> ties(const std::vector<Tie>& want) const {
        std::vector<DimAssoc> out;
        for (const Tie& t : want) out.push_back({t.point, roles.at(t.on), t.snap});
        return out;
    }
    std::string name_of(Handle h) const {
        for (const auto& [role, handle] : roles)
            if (handle == h) return role;
        return h.hex();
    }
    std::string describe(const std::vector<DimAssoc>& ties) const {
        std::string out;
        for (const DimAssoc& a : ties) {
            out += a.point + "->" + name_of(a.handle) + ":";
            if (const auto* v = std::get_if<AssocSnap::Vertex>(&a.snap.v)) {
                out += "v" + std::to_string(v->index);
            } else if (std::holds_alternative<AssocSnap::Start>(a.snap.v)) {
                out += "start";
            } else if (std::holds_alternative<AssocSnap::End>(a.snap.v)) {
                out += "end";
            } else {
                out += "snap" + std::to_string(a.snap.v.index());
            }
            out += " ";
        }
        return out;
    }
    // The handles a command returned take the roles N0, N1, …
    void name_results(const json& result) {
        std::vector<std::string> hexes;
        if (result.contains("handle") && result["handle"].is_string())
            hexes.push_back(result["handle"].get<std::string>());
        if (result.contains("handles"))
            for (const json& h : result["handles"]) hexes.push_back(h.get<std::string>());
        // A command that answers with the entity it changed names no new one.
        std::size_t next = 0;
        for (const std::string& hex : hexes) {
            const Handle h = *zendral_model::Handle::parse_hex(hex);
            if (name_of(h) == h.hex()) roles["N" + std::to_string(next++)] = h;
        }
    }
    // Each tie lands where its dimension point is.
    void expect_ties_resolve(const std::string& what) const {
        for (std::size_t i = 0; i < dims.size(); ++i) {
            for (const DimAssoc& a : dim(i).assoc) {
                const auto at = zendral_engine::assoc::snap_point(drawing(), a);
                ASSERT_TRUE(at.has_value()) << what << ": dimension " << i << " " << a.point;
                EXPECT_TRUE(near(*at, dim(i).point(a.point)->xy(), 1e-9))
                    << what << ": dimension " << i << " " << a.point;
            }
        }
    }
};

// "@R", "@U", "@L" in the arguments stand for those entities' handles.
json with_handles(json args, const TieSheet& sheet) {
    if (args.is_string()) {
        const std::string text = args.get<std::string>();
        if (text.size() > 1 && text[0] == '@') return sheet.roles.at(text.substr(1)).hex();
        return args;
    }
    if (args.is_array() || args.is_object())
        for (json& v : args) v = with_handles(v, sheet);
    return args;
}

enum class Outline { Rectangle, OpenWithLine };

struct TiesCase {
    const char* what;
    Outline outline;
    const char* command;
    json args;
    std::vector<DimWant> dims; // bottom, right, top, left
    bool cutter = false;       // a line "C" across the middle, from (50,-20) to (50,70)
};

const std::vector<DimWant> kRectangleTies = {
    {100, {{"p13", "R", vx(0)}, {"p14", "R", vx(1)}}},
    {50, {{"p13", "R", vx(1)}, {"p14", "R", vx(2)}}},
    {100, {{"p13", "R", vx(2)}, {"p14", "R", vx(3)}}},
    {50, {{"p13", "R", vx(3)}, {"p14", "R", vx(0)}}},
};

// The corner at (100,0) replaced by two vertices: what followed it moves up
// by one, and the two points on the corner let go.
const std::vector<DimWant> kCornerOneCut = {
    {100, {{"p13", "R", vx(0)}}},
    {50, {{"p14", "R", vx(3)}}},
    {100, {{"p13", "R", vx(3)}, {"p14", "R", vx(4)}}},
    {50, {{"p13", "R", vx(4)}, {"p14", "R", vx(0)}}},
};

// On the open outline, the polyline's (0,50) wins over the line's end and
// the line's start over the polyline's (100,50).
const std::vector<DimWant> kOpenTies = {
    {100, {{"p13", "U", vx(1)}, {"p14", "U", vx(2)}}},
    {50, {{"p13", "U", vx(2)}, {"p14", "L", kLineStart}}},
    {100, {{"p13", "L", kLineStart}, {"p14", "U", vx(0)}}},
    {50, {{"p13", "U", vx(0)}, {"p14", "U", vx(1)}}},
};

TEST(PolylineTies, FixturesTieEachEdgeToItsVertices) {
    for (const Outline outline : {Outline::Rectangle, Outline::OpenWithLine}) {
        TieSheet f;
        outline == Outline::Rectangle ? f.rectangle() : f.open_with_line();
        f.dimension_edges();
        const auto& want = outline == Outline::Rectangle ? kRectangleTies : kOpenTies;
        if (outline == Outline::Rectangle) {
            const auto& v = f.kind<LwPolyline>(f.roles["R"])->vertices;
            ASSERT_EQ(v.size(), 4u);
            EXPECT_TRUE(near(v[1].p, {100, 0}));
            EXPECT_TRUE(near(v[3].p, {0, 50}));
        }
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.measures(i), want[i].measures, 1e-9);
            EXPECT_EQ(f.describe(f.dim(i).assoc), f.describe(f.ties(want[i].ties)));
        }
    }
}

TEST(PolylineTies, DimensionsKeepTheirVerticesThroughEveryVertexChange) {
    const std::vector<TiesCase> cases = {
        {"chamfer the corner at (100,0)",
         Outline::Rectangle,
         "chamfer",
         {{"h1", "@R"}, {"h2", "@R"}, {"p1", {50, 0}}, {"p2", {100, 25}}, {"d1", 5}, {"d2", 5}},
         kCornerOneCut},
        {"fillet the corner at (100,0)",
         Outline::Rectangle,
         "fillet",
         {{"h1", "@R"}, {"h2", "@R"}, {"p1", {50, 0}}, {"p2", {100, 25}}, {"radius", 5}},
         kCornerOneCut},
        {"chamfer the corner at (0,0), where the closing side meets the first: the polyline "
         "then starts at (0,50)",
         Outline::Rectangle,
         "chamfer",
         {{"h1", "@R"}, {"h2", "@R"}, {"p1", {0, 25}}, {"p2", {50, 0}}, {"d1", 5}, {"d2", 5}},
         {
             {100, {{"p14", "R", vx(3)}}},
             {50, {{"p13", "R", vx(3)}, {"p14", "R", vx(4)}}},
             {100, {{"p13", "R", vx(4)}, {"p14", "R", vx(0)}}},
             {50, {{"p13", "R", vx(0)}}},
         }},
        {"chamfer every corner: every corner is gone",
         Outline::Rectangle,
         "chamfer",
         {{"polyline", true}, {"handle", "@R"}, {"d1", 5}, {"d2", 5}},
         {{100, {}}, {50, {}}, {100, {}}, {50, {}}}},
        {"grip option: remove the vertex at (100,0)",
         Outline::Rectangle,
         "grip.option",
         {{"handle", "@R"}, {"index", 2}, {"option", "removeVertex"}},
         {
             {100, {{"p13", "R", vx(0)}}},
             {50, {{"p14", "R", vx(1)}}},
             {100, {{"p13", "R", vx(1)}, {"p14", "R", vx(2)}}},
             {50, {{"p13", "R", vx(2)}, {"p14", "R", vx(0)}}},
         }},
        {"grip option: add a vertex on the bottom edge",
         Outline::Rectangle,
         "grip.option",
         {{"handle", "@R"}, {"index", 1}, {"option", "addVertex"}, {"to", {50, -10}}},
         {
             {100, {{"p13", "R", vx(0)}, {"p14", "R", vx(2)}}},
             {50, {{"p13", "R", vx(2)}, {"p14", "R", vx(3)}}},
             {100, {{"p13", "R", vx(3)}, {"p14", "R", vx(4)}}},
             {50, {{"p13", "R", vx(4)}, {"p14", "R", vx(0)}}},
         }},
        {"stretch the right edge by 20: the vertices keep their numbers",
         Outline::Rectangle,
         "stretch",
         {{"window", {{95, -5}, {105, 55}}}, {"delta", {20, 0}}},
         {{120, kRectangleTies[0].ties},
          {50, kRectangleTies[1].ties},
          {120, kRectangleTies[2].ties},
          {50, kRectangleTies[3].ties}}},
        {"chamfer the polyline's first side with the line: the polyline takes the line in, "
         "its corner at (0,50) goes, and the line's kept end becomes its first vertex",
         Outline::OpenWithLine,
         "chamfer",
         {{"h1", "@U"}, {"h2", "@L"}, {"p1", {0, 25}}, {"p2", {50, 50}}, {"d1", 5}, {"d2", 5}},
         {
             {100, {{"p13", "U", vx(3)}, {"p14", "U", vx(4)}}},
             {50, {{"p13", "U", vx(4)}, {"p14", "U", vx(0)}}},
             {100, {{"p13", "U", vx(0)}}},
             {50, {{"p14", "U", vx(3)}}},
         }},
        {"break at (50,0): the two pieces share the vertices",
         Outline::OpenWithLine,
         "breakatpoint",
         {{"handle", "@U"}, {"at", {50, 0}}},
         {
             {100, {{"p13", "N0", vx(1)}, {"p14", "N1", vx(1)}}},
             {50, {{"p13", "N1", vx(1)}, {"p14", "L", kLineStart}}},
             {100, {{"p13", "L", kLineStart}, {"p14", "N0", vx(0)}}},
             {50, {{"p13", "N0", vx(0)}, {"p14", "N0", vx(1)}}},
         }},
        {"break from (50,0) to (100,25): the corner at (100,0) is taken out",
         Outline::OpenWithLine,
         "break",
         {{"handle", "@U"}, {"p1", {50, 0}}, {"p2", {100, 25}}},
         {
             {100, {{"p13", "N0", vx(1)}}},
             {50, {{"p14", "L", kLineStart}}},
             {100, {{"p13", "L", kLineStart}, {"p14", "N0", vx(0)}}},
             {50, {{"p13", "N0", vx(0)}, {"p14", "N0", vx(1)}}},
         }},
        {"trim the right half away at a line across the middle: what is left starts at the "
         "cut on the top edge",
         Outline::Rectangle,
         "trim",
         {{"handle", "@R"}, {"pick", {75, 0}}, {"edges", {"@C"}}},
         {
             {100, {{"p13", "N0", vx(2)}}},
             {50, {}},
             {100, {{"p14", "N0", vx(1)}}},
             {50, {{"p13", "N0", vx(1)}, {"p14", "N0", vx(2)}}},
         },
         true},
        {"explode the rectangle: each vertex is an end of its lines",
         Outline::Rectangle,
         "explode",
         {{"handles", {"@R"}}},
         {
             {100, {{"p13", "N0", kLineStart}, {"p14", "N0", kLineEnd}}},
             {50, {{"p13", "N0", kLineEnd}, {"p14", "N1", kLineEnd}}},
             {100, {{"p13", "N1", kLineEnd}, {"p14", "N2", kLineEnd}}},
             {50, {{"p13", "N2", kLineEnd}, {"p14", "N0", kLineStart}}},
         }},
        {"join the polyline and the line into one closed polyline",
         Outline::OpenWithLine,
         "join",
         {{"handles", {"@U", "@L"}}},
         {
             {100, {{"p13", "N0", vx(1)}, {"p14", "N0", vx(2)}}},
             {50, {{"p13", "N0", vx(2)}, {"p14", "N0", vx(3)}}},
             {100, {{"p13", "N0", vx(3)}, {"p14", "N0", vx(0)}}},
             {50, {{"p13", "N0", vx(0)}, {"p14", "N0", vx(1)}}},
         }},
    };
    for (const TiesCase& c : cases) {
        TieSheet f;
        c.outline == Outline::Rectangle ? f.rectangle() : f.open_with_line();
        f.dimension_edges();
        if (c.cutter) f.roles["C"] = f.line({50, -20}, {50, 70});
        f.name_results(f.run(c.command, with_handles(c.args, f)));
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.measures(i), c.dims[i].measures, 1e-9) << c.what << ", dimension " << i;
            EXPECT_EQ(f.describe(f.dim(i).assoc), f.describe(f.ties(c.dims[i].ties)))
                << c.what << ", dimension " << i;
            EXPECT_EQ(f.dim(i).assoc, f.ties(c.dims[i].ties)) << c.what << ", dimension " << i;
        }
        f.expect_ties_resolve(c.what);
        // One undo puts the ties back with the geometry.
        ASSERT_TRUE(f.s.undo().ok()) << c.what;
        const auto& before = c.outline == Outline::Rectangle ? kRectangleTies : kOpenTies;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(f.describe(f.dim(i).assoc), f.describe(f.ties(before[i].ties)))
                << c.what << ", undone " << i;
    }
}

TEST(PolylineTies, LaterChangesMoveTheDimensionsFromTheirNewVertices) {
    // After the chamfer, the right edge's upper vertex is number 3; moving it
    // must carry the top and right dimensions, not whatever is number 2 now.
    TieSheet f;
    f.rectangle();
    f.dimension_edges();
    f.run(
        "chamfer",
        with_handles(
            {{"h1", "@R"}, {"h2", "@R"}, {"p1", {50, 0}}, {"p2", {100, 25}}, {"d1", 5}, {"d2", 5}},
            f));
    f.run("grip.stretch", {{"handles", {f.roles["R"].hex()}}, {"index", 6}, {"to", {100, 70}}});
    EXPECT_TRUE(near(f.kind<LwPolyline>(f.roles["R"])->vertices[3].p, {100, 70}));
    EXPECT_NEAR(f.measures(1), 70, 1e-9);  // right: from (100,0), untied now, to (100,70)
    EXPECT_NEAR(f.measures(2), 100, 1e-9); // top: (100,70) to (0,50), measured across
    EXPECT_TRUE(near(f.dim(2).p13.xy(), {100, 70}));
    EXPECT_TRUE(near(f.dim(2).p14.xy(), {0, 50}));
    f.expect_ties_resolve("after the grip stretch");
}

TEST(PolylineTies, DetachedPointsStayDetached) {
    // A dimension point the user moved off its vertex is no longer tied to
    // it: renumbering the vertices must not tie it again.
    TieSheet f;
    f.open_with_line();
    f.dimension_edges();
    ASSERT_TRUE(f.setup().modify_entity(f.dims[0], [](zendral_model::Entity& e) {
        e.kind.get<Dimension>()->p14 = {90, 0, 0};
    }));
    const json joined = f.run("join", with_handles({{"handles", {"@U", "@L"}}}, f));
    f.name_results(joined);
    EXPECT_EQ(f.describe(f.dim(0).assoc), f.describe(f.ties({{"p13", "N0", vx(1)}})));
    EXPECT_TRUE(near(f.dim(0).p14.xy(), {90, 0}));
}

// --- hatches ---

struct HatchCase {
    const char* what;
    const char* command;
    json args;
    bool associative;                 // after the command
    std::vector<std::string> sources; // roles, in order
    std::optional<std::string> message;
};

TEST(PolylineTies, AssociativeHatchesStayOnTheOutlineThatReplacedTheirObjects) {
    const std::vector<HatchCase> cases = {
        {"join the two objects: the hatch is bounded by the new polyline",
         "join",
         {{"handles", {"@U", "@L"}}},
         true,
         {"N0"},
         std::nullopt},
        {"break the polyline at a point: the pieces still close the area",
         "breakatpoint",
         {{"handle", "@U"}, {"at", {50, 0}}},
         true,
         {"N0", "N1", "L"},
         std::nullopt},
        {"break a gap into the polyline: the area opens",
         "break",
         {{"handle", "@U"}, {"p1", {50, 0}}, {"p2", {100, 25}}},
         false,
         {},
         "its boundary no longer encloses an area; the hatch is no longer associative."},
    };
    for (const HatchCase& c : cases) {
        TieSheet f;
        f.open_with_line();
        const Handle hatch = f.handle_of(
            f.run("hatch", {{"points", {{50, 25}}}, {"pattern", "ANSI31"}, {"associative", true}}));
        ASSERT_TRUE(f.kind<Hatch>(hatch)->associative) << c.what;
        (void)f.h.echoed();
        f.name_results(f.run(c.command, with_handles(c.args, f)));
        const Hatch& h = *f.kind<Hatch>(hatch);
        EXPECT_EQ(h.associative, c.associative) << c.what;
        std::vector<Handle> want;
        for (const std::string& role : c.sources) want.push_back(f.roles.at(role));
        ASSERT_EQ(h.loops.size(), 1u) << c.what;
        EXPECT_EQ(h.loops[0].sources, want) << c.what;
        // The loop is the same 100 x 50 outline.
        const zendral_geom::Bounds2 b = zendral_geom::Polyline{h.loops[0].vertices, true}.bounds();
        EXPECT_TRUE(near(b.min, {0, 0}, 1e-6) && near(b.max, {100, 50}, 1e-6)) << c.what;
        const std::vector<std::string> said = f.h.echoed();
        const bool told =
            c.message && std::any_of(said.begin(), said.end(), [&](const std::string& l) {
                return l == "Hatch " + hatch.hex() + ": " + *c.message;
            });
        EXPECT_EQ(told, c.message.has_value()) << c.what;
    }
}

TEST(PolylineTies, AssociativeHatchFollowsAChamferedRectangle) {
    TieSheet f;
    f.rectangle();
    const Handle hatch =
        f.handle_of(f.run("hatch", {{"handles", {f.roles["R"].hex()}}, {"associative", true}}));
    f.run(
        "chamfer",
        with_handles(
            {{"h1", "@R"}, {"h2", "@R"}, {"p1", {50, 0}}, {"p2", {100, 25}}, {"d1", 5}, {"d2", 5}},
            f));
    const Hatch& h = *f.kind<Hatch>(hatch);
    EXPECT_TRUE(h.associative);
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_EQ(h.loops[0].sources, std::vector<Handle>{f.roles["R"]});
    EXPECT_EQ(h.loops[0].vertices, f.kind<LwPolyline>(f.roles["R"])->vertices);
}

} // namespace
