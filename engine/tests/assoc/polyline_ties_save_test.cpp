// Dimensions tied to the vertices of a lightweight polyline go with what is
// done to it: a move of the polyline carries every tied point with its
// vertex and keeps every tie, whether the ties were read from another
// program's DIMASSOC records or made by the program's own dimension
// commands. A save through the program's own command writes each tie back
// as a DIMASSOC record that names the polyline and the vertex; the program
// and the independent reader find them so in the file, and the file saved
// again holds the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../corpus_files.hpp"
#include "../file_test_io.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_layout.hpp"

namespace {
namespace polyline_ties {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::test::census_script;
using zendral_engine::test::corpus_file;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::LwPolyline;

// A dimension point tied to a vertex of the polyline.
struct VertexTie {
    const char* point;
    std::uint64_t vertex;
};

struct TiedDimension {
    Handle handle;
    std::vector<VertexTie> ties; // in the order the dimension lists them
};

// A drawing whose dimensions are tied to the vertices of one polyline.
struct Tied {
    Handle polyline;
    std::vector<TiedDimension> dimensions;
    Handle measured; // a dimension tied by both points, and what it measures
    double length = 0.0;
    std::uint64_t stretched = 0; // a vertex that a window of `reach` about it alone holds
    double reach = 0.0;
};

struct Sample {
    const char* name;
    std::function<std::optional<Tied>(Session&)> open;
};

// The public drawing's polyline 74DF and the five dimensions its DIMASSOC
// records tie to it, each reference naming a segment of the polyline (73 =
// 2, its number in 91) and the segment's end or, with osnap 13, its start.
std::optional<Tied> hostile(Session& s) {
    const std::filesystem::path path = corpus_file("hostile/polyline_ties_lost_on_move.dxf");
    if (!std::filesystem::exists(path)) return std::nullopt;
    auto r = s.execute("open", {{"path", path.string()}});
    EXPECT_TRUE(r.ok()) << r.error().text();
    if (!r.ok()) return std::nullopt;
    return Tied{Handle{0x74DF},
                {{Handle{0x74E0}, {{"p13", 6}, {"p14", 5}}},
                 {Handle{0x74FC}, {{"p14", 4}}},
                 {Handle{0x7518}, {{"p14", 9}}},
                 {Handle{0x755C}, {{"p13", 0}, {"p14", 9}}},
                 {Handle{0x759C}, {{"p14", 7}}}},
                Handle{0x74E0},
                4.0,
                6,
                0.05};
}

// The handle a command's result names.
Handle handle_of(Session& s, const char* command, const json& args) {
    auto r = s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << ": " << (r.ok() ? std::string() : r.error().text());
    if (!r.ok()) return Handle{};
    return Handle::parse_hex(r->get()["handle"].get<std::string>()).value_or(Handle{});
}

// A closed polyline of six vertices and four dimensions that the dimension
// command tied to its vertices itself: one by both points, three by one.
std::optional<Tied> made(Session& s) {
    const Handle pl = handle_of(
        s, "pline",
        {{"vertices", {{0, 0}, {40, 0}, {40, 10}, {25, 10}, {25, 20}, {0, 20}}}, {"closed", true}});
    const auto linear = [&](Vec2 a, Vec2 b, Vec2 at) {
        return handle_of(s, "dimlinear",
                         {{"p1", {a.x, a.y}}, {"p2", {b.x, b.y}}, {"at", {at.x, at.y}}});
    };
    const Handle both = linear({0, 0}, {40, 0}, {20, -8});
    return Tied{pl,
                {{both, {{"p13", 0}, {"p14", 1}}},
                 {linear({40, 10}, {55, 10}, {48, 14}), {{"p13", 2}}},
                 {linear({-12, 20}, {0, 20}, {-6, 25}), {{"p14", 5}}},
                 {linear({25, 20}, {25, 30}, {30, 25}), {{"p13", 4}}}},
                both,
                40.0,
                1,
                1.0};
}

const Sample kSamples[] = {{"read", hostile}, {"made", made}};

const LwPolyline& polyline_in(const Drawing& d, Handle h) {
    static const LwPolyline none;
    const auto* e = d.entity(h);
    const LwPolyline* pl = e ? (*e)->kind.get<LwPolyline>() : nullptr;
    EXPECT_NE(pl, nullptr) << "no polyline " << h.hex();
    return pl ? *pl : none;
}

const Dimension& dimension_in(const Drawing& d, Handle h) {
    static const Dimension none;
    const auto* e = d.entity(h);
    const Dimension* dim = e ? (*e)->kind.get<Dimension>() : nullptr;
    EXPECT_NE(dim, nullptr) << "no dimension " << h.hex();
    return dim ? *dim : none;
}

Vec2 vertex_in(const Drawing& d, Handle pl, std::uint64_t i) {
    const LwPolyline& p = polyline_in(d, pl);
    EXPECT_LT(i, p.vertices.size());
    return i < p.vertices.size() ? p.vertices[i].p : Vec2{};
}

// The ties as the program holds them: each point to its vertex.
std::vector<DimAssoc> ties_of(const Tied& t, const TiedDimension& dim) {
    std::vector<DimAssoc> out;
    for (const VertexTie& tie : dim.ties)
        out.push_back(DimAssoc{tie.point, t.polyline, AssocSnap{AssocSnap::Vertex{tie.vertex}}});
    return out;
}

bool near(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y) <= 1e-9 * (1 + std::hypot(b.x, b.y));
}

// Every dimension keeps all its ties, and each tied point lies at its vertex.
void tied_at_vertices(const Drawing& d, const Tied& t, const std::string& what) {
    for (const TiedDimension& dim : t.dimensions) {
        SCOPED_TRACE(what + ", dimension " + dim.handle.hex());
        const Dimension& now = dimension_in(d, dim.handle);
        EXPECT_EQ(now.assoc, ties_of(t, dim));
        for (const VertexTie& tie : dim.ties) {
            const Vec2 at = now.point(tie.point)->xy();
            const Vec2 v = vertex_in(d, t.polyline, tie.vertex);
            EXPECT_TRUE(near(at, v)) << tie.point << " at (" << at.x << ", " << at.y << "), vertex "
                                     << tie.vertex << " at (" << v.x << ", " << v.y << ")";
        }
    }
}

// The polyline and the dimensions are as they were in `start`.
void as_in(const Drawing& d, const Drawing& start, const Tied& t, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(polyline_in(d, t.polyline), polyline_in(start, t.polyline));
    for (const TiedDimension& dim : t.dimensions)
        EXPECT_EQ(dimension_in(d, dim.handle), dimension_in(start, dim.handle)) << dim.handle.hex();
}

// The program opens the file with the polyline and every dimension's ties
// and definition points as `saved` holds them (the text goes where the
// dimension, drawn again, places it).
void opens_as(const Drawing& opened, const Drawing& saved, const Tied& t, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(polyline_in(opened, t.polyline).vertices, polyline_in(saved, t.polyline).vertices);
    for (const TiedDimension& dim : t.dimensions) {
        SCOPED_TRACE("dimension " + dim.handle.hex());
        const Dimension& a = dimension_in(opened, dim.handle);
        const Dimension& b = dimension_in(saved, dim.handle);
        EXPECT_EQ(a.assoc, b.assoc);
        for (const char* p : {"defpt", "p13", "p14"}) EXPECT_EQ(*a.point(p), *b.point(p)) << p;
    }
}

// The independent reader lists one DIMASSOC for each dimension, tied through
// its extension dictionary, whose references name the polyline and the vertex
// as the segment that ends there (the first vertex as the first segment's
// start), at the point that the dimension in `d` has there.
void listed_with_vertices(const json& census, const Drawing& d, const Tied& t) {
    EXPECT_EQ(zendral_io::test::census_count(census, "records", "DIMASSOC"),
              static_cast<std::int64_t>(t.dimensions.size()));
    for (const char* key : {"DIMASSOC 330", "DIMASSOC 331", "LWPOLYLINE 330", "DIMENSION 360"})
        EXPECT_EQ(zendral_io::test::census_count(census, "dangling", key), 0) << key;
    for (const TiedDimension& dim : t.dimensions) {
        SCOPED_TRACE("dimension " + dim.handle.hex());
        const json& all = census["dimassocs"];
        ASSERT_TRUE(all.contains(dim.handle.hex()));
        ASSERT_EQ(all[dim.handle.hex()].size(), 1u);
        const json& listed = all[dim.handle.hex()][0];
        EXPECT_TRUE(listed["listed"].get<bool>());
        std::int64_t flags = 0;
        for (const VertexTie& tie : dim.ties) flags |= std::string(tie.point) == "p13" ? 1 : 2;
        EXPECT_EQ(listed["flags"], flags);
        ASSERT_EQ(listed["refs"].size(), dim.ties.size());
        for (std::size_t k = 0; k < dim.ties.size(); ++k) {
            const VertexTie& tie = dim.ties[k];
            const json& ref = listed["refs"][k];
            SCOPED_TRACE(std::string("the reference of ") + tie.point);
            const bool first = tie.vertex == 0;
            EXPECT_EQ(ref["object"], t.polyline.hex());
            EXPECT_EQ(ref["subentity"], 2);
            EXPECT_EQ(ref["marker"], first ? 1 : static_cast<std::int64_t>(tie.vertex));
            EXPECT_EQ(ref["osnap"], first ? 13 : 1);
            EXPECT_EQ(ref["parameter"], first ? 0.0 : 1.0);
            const Vec2 p = dimension_in(d, dim.handle).point(tie.point)->xy();
            EXPECT_EQ(ref["point"][0], p.x);
            EXPECT_EQ(ref["point"][1], p.y);
        }
    }
}

// The parts of a census that speak of the ties: the records of the kinds a
// tie joins and every pointer from or to one of them.
json tie_part(const json& census) {
    json out = json::object();
    for (const char* kind : {"DIMASSOC", "DIMENSION", "LWPOLYLINE", "DICTIONARY"})
        out["records"][kind] = zendral_io::test::census_count(census, "records", kind);
    for (const auto& [key, n] : census["pointers"].items()) {
        for (const char* kind : {"DIMASSOC", "DIMENSION", "LWPOLYLINE"})
            if (key.find(kind) != std::string::npos) out["pointers"][key] = n;
    }
    out["dimassocs"] = census["dimassocs"];
    return out;
}

// The sample opened in a session of its own, with the file hooks installed
// and a folder for its saves.
class PolylineTies : public ::testing::TestWithParam<Sample> {
  protected:
    void SetUp() override {
        tied = GetParam().open(s);
        if (!tied) GTEST_SKIP() << "no corpus";
        start = h.drawing();
    }
    file_test::Routed io;
    file_test::TempDir dir;
    Harness h;
    Session& s = h.session();
    std::optional<Tied> tied;
    Drawing start = Drawing::bare();
};

// Moving the polyline by (10, 5) carries each tied point with its vertex, the
// untied extension point of a dimension tied by one point stays, and every
// tie remains; undo puts all back. Saved in two releases, ASCII and binary,
// each file opens with those ties and points and says so to the independent
// reader, and saved once more it holds the same.
TEST_P(PolylineTies, AMovedPolylineTakesItsTiesIntoTheFile) {
    const Tied& t = *tied;
    tied_at_vertices(start, t, "as opened");

    auto moved_by = s.execute("move", {{"handles", {t.polyline.hex()}}, {"delta", {10, 5}}});
    ASSERT_TRUE(moved_by.ok()) << moved_by.error().text();
    const Drawing moved = h.drawing();
    tied_at_vertices(moved, t, "moved");
    for (const TiedDimension& dim : t.dimensions) {
        SCOPED_TRACE("dimension " + dim.handle.hex());
        const Dimension& was = dimension_in(start, dim.handle);
        const Dimension& now = dimension_in(moved, dim.handle);
        for (const char* p : {"p13", "p14"}) {
            bool point_tied = false;
            for (const VertexTie& tie : dim.ties)
                point_tied = point_tied || std::string(tie.point) == p;
            const Vec2 want = was.point(p)->xy() + (point_tied ? Vec2{10, 5} : Vec2{0, 0});
            EXPECT_TRUE(near(now.point(p)->xy(), want))
                << p << (point_tied ? " followed" : " stayed");
        }
    }
    EXPECT_NEAR(
        zendral_render::dim::dimension_in(moved, dimension_in(moved, t.measured)).measurement,
        t.length, 1e-9);

    ASSERT_TRUE(s.undo().ok());
    as_in(h.drawing(), start, t, "undone");
    ASSERT_TRUE(s.redo().ok());
    as_in(h.drawing(), moved, t, "done again");

    // Each way saved by the program's own command, opened, and saved again.
    std::vector<std::string> files;
    for (const auto& [version, binary] : {std::pair{"2018", false}, std::pair{"2000", true}}) {
        const std::string first = dir.file(std::string("moved_") + version + ".dxf");
        const std::string again = dir.file(std::string("moved_") + version + "_again.dxf");
        auto saved =
            s.execute("saveas", {{"path", first}, {"version", version}, {"binary", binary}});
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        Harness reopened;
        auto r = reopened.session().execute("open", {{"path", first}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        opens_as(reopened.drawing(), moved, t, first);
        EXPECT_NEAR(zendral_render::dim::dimension_in(reopened.drawing(),
                                                      dimension_in(reopened.drawing(), t.measured))
                        .measurement,
                    t.length, 1e-9);
        r = reopened.session().execute("saveas",
                                       {{"path", again}, {"version", version}, {"binary", binary}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        Harness twice;
        r = twice.session().execute("open", {{"path", again}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        opens_as(twice.drawing(), moved, t, again);
        as_in(twice.drawing(), reopened.drawing(), t, again + " as " + first);
        files.push_back(first);
        files.push_back(again);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> census = zendral_io::test::census_of(files, census_script());
    ASSERT_EQ(census.size(), files.size());
    for (std::size_t k = 0; k < census.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!census[k].is_object()) continue; // the census failure was reported
        listed_with_vertices(census[k], moved, t);
        if (k % 2 == 0 || !census[k - 1].is_object()) continue;
        EXPECT_EQ(tie_part(census[k]), tie_part(census[k - 1]));
        for (const char* part : {"records", "pointers", "nulls", "dangling"})
            EXPECT_EQ(census[k][part], census[k - 1][part]) << part;
    }
}

// What a drafter does to a tied polyline, or around it: each edit keeps every
// tie, a tied point stays at its vertex whenever the polyline changed, and
// undo brings back the drawing as it was; the save after each edit writes
// every tie.
TEST_P(PolylineTies, EditsOfTheDrawingKeepEveryTie) {
    const Tied& t = *tied;
    const Vec2 base = vertex_in(start, t.polyline, 0);
    const Vec2 corner = vertex_in(start, t.polyline, t.stretched);
    json dimensions = json::array();
    for (const TiedDimension& dim : t.dimensions) dimensions.push_back(dim.handle.hex());
    json everything = dimensions;
    everything.push_back(t.polyline.hex());
    const json polyline = json::array({t.polyline.hex()});

    struct Edit {
        const char* what;
        const char* command;
        json args;
        bool polyline_changed; // else the dimensions moved by (10, 5) alone
    };
    const std::vector<Edit> edits = {
        {"move everything", "move", {{"handles", everything}, {"delta", {10, 5}}}, true},
        {"move only the dimensions", "move", {{"handles", dimensions}, {"delta", {10, 5}}}, false},
        {"stretch one vertex",
         "stretch",
         {{"handles", polyline},
          {"window",
           {{corner.x - t.reach, corner.y - t.reach}, {corner.x + t.reach, corner.y + t.reach}}},
          {"delta", {0, -2}}},
         true},
        {"rotate",
         "rotate",
         {{"handles", polyline}, {"base", {base.x, base.y}}, {"angle", 30}},
         true},
        {"scale",
         "scale",
         {{"handles", polyline}, {"base", {base.x, base.y}}, {"factor", 2}},
         true},
    };
    std::vector<std::string> files;
    std::vector<Drawing> edited;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        auto r = s.execute(e.command, e.args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        const Drawing now = h.drawing();
        if (e.polyline_changed) {
            EXPECT_NE(polyline_in(now, t.polyline), polyline_in(start, t.polyline));
            tied_at_vertices(now, t, e.what);
        } else {
            EXPECT_EQ(polyline_in(now, t.polyline), polyline_in(start, t.polyline));
            for (const TiedDimension& dim : t.dimensions) {
                const Dimension& was = dimension_in(start, dim.handle);
                const Dimension& is = dimension_in(now, dim.handle);
                EXPECT_EQ(is.assoc, ties_of(t, dim)) << dim.handle.hex();
                for (const char* p : {"defpt", "text", "p13", "p14"})
                    EXPECT_TRUE(near(is.point(p)->xy(), was.point(p)->xy() + Vec2{10, 5}))
                        << dim.handle.hex() << " " << p;
            }
        }
        if (std::string(e.what) == "move everything") {
            for (const TiedDimension& dim : t.dimensions)
                for (const char* p : {"defpt", "text", "p13", "p14"})
                    EXPECT_TRUE(near(dimension_in(now, dim.handle).point(p)->xy(),
                                     dimension_in(start, dim.handle).point(p)->xy() + Vec2{10, 5}))
                        << dim.handle.hex() << " " << p;
        }
        const std::string file =
            dir.file(std::string(e.command) + std::to_string(files.size()) + ".dxf");
        auto saved = s.execute("saveas", {{"path", file}, {"version", "2018"}});
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        files.push_back(file);
        edited.push_back(now);
        ASSERT_TRUE(s.undo().ok());
        as_in(h.drawing(), start, t, std::string(e.what) + ", undone");
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> census = zendral_io::test::census_of(files, census_script());
    ASSERT_EQ(census.size(), files.size());
    for (std::size_t k = 0; k < census.size(); ++k) {
        SCOPED_TRACE(edits[k].what);
        if (census[k].is_object()) listed_with_vertices(census[k], edited[k], t);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, PolylineTies, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             return std::string(info.param.name);
                         });

} // namespace polyline_ties
} // namespace
