// The entity-section walker: a run of records in, pending entities out.

#include <array>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dxf/read/walker.hpp"
#include "../../io_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_io {
namespace {

using dxf_read::parse_entities;
using dxf_read::PendingEntity;
using dxf_read::Rx;
using test::Groups;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::LwPolyline;
using zendral_model::Polyline3d;
using zendral_model::PolyMesh;

// The records of an ENTITIES section with the given body.
std::vector<zendral_dxf::Section> records(const Groups& body) {
    Groups file = test::section("ENTITIES", body);
    // The end marker completes the text so that it goes through the real tokenizer, and the walker
    // gets values just as a file would give them.
    file.emplace_back(0, "EOF");
    auto tags = zendral_dxf::parse_ascii_with_limit(test::dxf_text(file), 1'000'000);
    if (!tags) {
        // A fatal assertion would need a void function, so the failure is recorded and an empty
        // list returned. The calling test goes on and may then fail on its counts too.
        ADD_FAILURE() << "fixture does not tokenize";
        return {};
    }
    return zendral_dxf::records(zendral_dxf::sections(*tags).at(0).tags);
}

// Runs the walker once and keeps all it touched: the entities, the count of unread records, and
// the drawing whose handle counter it moves on.
struct Walk {
    Drawing d = Drawing::bare();
    Rx rx;
    std::uint64_t unread = 0;
    std::vector<PendingEntity> out;

    explicit Walk(const Groups& body) {
        const auto recs = records(body);
        out = parse_entities(recs, d, rx, unread);
    }
};

// Carries no width groups, so that the default widths of the polyline head apply unless a test
// adds some.
Groups vertex(double x, double y, double z = 0.0, int flags = 0, double bulge = 0.0) {
    return {{0, "VERTEX"},
            {8, "0"},
            {10, std::to_string(x)},
            {20, std::to_string(y)},
            {30, std::to_string(z)},
            {42, std::to_string(bulge)},
            {70, std::to_string(flags)}};
}

// Flag 128 without 64 marks a face record. Corners are vertex numbers counted from 1, a minus sign
// hides the edge that starts there, and 0 leaves the corner unused.
Groups face(int a, int b, int c, int d) {
    return {{0, "VERTEX"},
            {8, "0"},
            {10, "0"},
            {20, "0"},
            {30, "0"},
            {70, "128"},
            {71, std::to_string(a)},
            {72, std::to_string(b)},
            {73, std::to_string(c)},
            {74, std::to_string(d)}};
}

TEST(DxfWalker, AttributesAfterABlockReferenceAreGathered) {
    const Groups attrib = {{0, "ATTRIB"}, {8, "0"}, {10, "1"}, {20, "2"}, {1, "v"}, {2, "TAG"}};
    // Group 66 = 1 tells the walker to take the attributes that follow, up to the SEQEND. The line
    // after it shows that normal reading resumes there.
    const Walk with = Walk(test::join({{{0, "INSERT"}, {5, "A0"}, {66, "1"}, {2, "B"}},
                                       attrib,
                                       attrib,
                                       {{0, "SEQEND"}, {5, "A3"}},
                                       {{0, "LINE"}, {5, "A4"}}}));
    // The reference and the line; attributes and their end marker are part
    // of the reference.
    ASSERT_EQ(with.out.size(), 2u);
    EXPECT_EQ(with.out[0].entity.handle, Handle{0xA0});
    EXPECT_EQ(with.out[1].entity.handle, Handle{0xA4});
    EXPECT_EQ(with.unread, 0u);

    // Without 66 = 1 nothing is gathered: the attributes are strays.
    const Walk without =
        Walk(test::join({{{0, "INSERT"}, {2, "B"}}, attrib, attrib, {{0, "SEQEND"}}}));
    // The two strays are the attributes. The SEQEND that follows them is passed over without being
    // counted.
    EXPECT_EQ(without.out.size(), 1u);
    EXPECT_EQ(without.unread, 2u);
}

TEST(DxfWalker, AttributePropertiesAreThoseThatDifferFromTheReference) {
    using zendral_dxf::Tag;
    using zendral_dxf::Value;
    auto s = [](int code, const char* text) { return Tag{code, Value{Value::Str{text}}}; };

    // "walls" and "Walls" are the same layer, so the attribute has nothing of its own to record.
    const std::vector<Tag> same_layer = {s(8, "walls"), s(2, "T"), s(1, "x")};
    const auto a = dxf_read::attrib_record(same_layer, "Walls");
    EXPECT_TRUE(a.props.is_default());
    EXPECT_EQ(a.tag, "T");
    EXPECT_EQ(a.text.value, "x");
    EXPECT_FALSE(a.constant);
    EXPECT_TRUE(a.prompt.empty());

    // Each of these properties differs from what the attribute would take from the reference, so
    // each one is kept.
    const std::vector<Tag> own = {s(8, "Notes"), s(6, "DASHED"), s(62, "3"),
                                  s(370, "25"),  s(2, "T"),      s(70, "1")};
    const auto b = dxf_read::attrib_record(own, "Walls");
    EXPECT_EQ(b.props.layer, "Notes");
    EXPECT_EQ(b.props.linetype, "DASHED");
    EXPECT_EQ(b.props.color, zendral_model::Color(zendral_model::Color::Index{3}));
    EXPECT_EQ(b.props.lineweight, zendral_model::Lineweight::of_mm100(25));
    // Bit 1 of group 70 hides the attribute.
    EXPECT_TRUE(b.invisible);
}

TEST(DxfWalker, PolylineWithVerticesBecomesOneLightweightPolyline) {
    // Bit 1 of group 70 closes the polyline, and group 30 of the head is the elevation of the
    // whole outline.
    const Groups head = {{0, "POLYLINE"}, {5, "50"},   {8, "P"},    {66, "1"},
                         {70, "1"},       {30, "2.5"}, {40, "0.5"}, {41, "0.25"}};
    const Walk w = Walk(
        test::join({head, vertex(1, 2, 0, 0, 0.5), vertex(3, 4), vertex(5, 6), {{0, "SEQEND"}}}));
    ASSERT_EQ(w.out.size(), 1u);
    EXPECT_EQ(w.unread, 0u);
    const auto* lw = w.out[0].entity.kind.get<LwPolyline>();
    ASSERT_NE(lw, nullptr);
    ASSERT_EQ(lw->vertices.size(), 3u);
    EXPECT_EQ(lw->vertices[0].p, (zendral_geom::Vec2{1, 2}));
    EXPECT_EQ(lw->vertices[0].bulge, 0.5);
    EXPECT_EQ(lw->vertices[2].p, (zendral_geom::Vec2{5, 6}));
    EXPECT_TRUE(lw->closed);
    EXPECT_EQ(lw->elevation, 2.5);
    EXPECT_TRUE(lw->heavy);
    // The head's 40 and 41 are the default widths of vertices that give none.
    EXPECT_EQ(lw->const_width, 0.0);
    for (const auto& v : lw->vertices) {
        EXPECT_EQ(v.start_width, 0.5);
        EXPECT_EQ(v.end_width, 0.25);
    }
    EXPECT_EQ(w.out[0].entity.common.layer, "P");
    EXPECT_EQ(w.out[0].entity.handle, Handle{0x50});

    // Seen from below: x and bulge change sign.
    const Walk below = Walk(test::join(
        {{{0, "POLYLINE"}, {230, "-1"}}, vertex(1, 2, 0, 0, 0.5), vertex(3, 4), {{0, "SEQEND"}}}));
    // The pointer leads into below, which therefore has to outlive it. This head has no group 66,
    // and its vertices are gathered all the same, unlike the attributes of an INSERT.
    const auto* m = below.out.at(0).entity.kind.get<LwPolyline>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertices[0].p, (zendral_geom::Vec2{-1, 2}));
    EXPECT_EQ(m->vertices[0].bulge, -0.5);
    EXPECT_EQ(m->vertices[1].p, (zendral_geom::Vec2{-3, 4}));
}

// One width shared by all vertices is stored once as the constant width, and the vertices then
// hold 0. As soon as start and end differ, or a vertex has its own widths, the constant is 0 and
// each vertex holds its values.
TEST(DxfWalker, PolylineDefaultWidthsGoToVerticesWithoutTheirOwn) {
    struct Case {
        const char* what;
        Groups head_widths;
        Groups own; // the second vertex's own widths
        double const_width;
        std::array<double, 4> widths; // start and end of the first two vertices
    };
    // In the third case the second vertex gives 0 and 3. Its 0 is a width of its own and is not
    // replaced by the default of 1, while the first vertex takes 1 and 1. A default that is not a
    // number counts as none.
    const Case cases[] = {
        {"one default width all along", {{40, "1.5"}, {41, "1.5"}}, {}, 1.5, {0, 0, 0, 0}},
        {"tapering defaults", {{40, "1"}, {41, "2"}}, {}, 0.0, {1, 2, 1, 2}},
        {"a vertex with its own",
         {{40, "1"}, {41, "1"}},
         {{40, "0"}, {41, "3"}},
         0.0,
         {1, 1, 0, 3}},
        {"only a start default", {{40, "1"}}, {}, 0.0, {1, 0, 1, 0}},
        {"no number", {{40, "nan"}, {41, "nan"}}, {}, 0.0, {0, 0, 0, 0}},
        {"none", {}, {}, 0.0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, as all cases share the same checks.
        SCOPED_TRACE(c.what);
        Groups second = vertex(3, 4);
        // The vertex helper writes no 40 or 41, so the widths added here are the only ones in the
        // record.
        second.insert(second.end(), c.own.begin(), c.own.end());
        const Walk w = Walk(test::join(
            {{{0, "POLYLINE"}, {66, "1"}}, c.head_widths, vertex(1, 2), second, {{0, "SEQEND"}}}));
        const auto* lw = w.out.at(0).entity.kind.get<LwPolyline>();
        ASSERT_NE(lw, nullptr);
        EXPECT_EQ(lw->const_width, c.const_width);
        EXPECT_EQ((std::array{lw->vertices[0].start_width, lw->vertices[0].end_width,
                              lw->vertices[1].start_width, lw->vertices[1].end_width}),
                  c.widths);
    }
}

// Group 70 = 9 is 8 + 1, three-dimensional and closed. Each point keeps its own z, where a flat
// polyline has one elevation.
TEST(DxfWalker, ThreeDimensionalPolyline) {
    const Walk w = Walk(test::join(
        {{{0, "POLYLINE"}, {70, "9"}}, vertex(1, 2, 3, 32), vertex(4, 5, 6, 32), {{0, "SEQEND"}}}));
    ASSERT_EQ(w.out.size(), 1u);
    const auto* p = w.out[0].entity.kind.get<Polyline3d>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->closed);
    EXPECT_EQ(p->points, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
}

TEST(DxfWalker, PolyfaceMeshIsOneEntity) {
    // Flag 64 on the head makes this a polyface mesh, whose vertex list holds positions first and
    // then faces.
    const Groups head = {{0, "POLYLINE"}, {5, "60"}, {8, "M"}, {70, "64"}};
    // 192 is 128 + 64 and marks a position. The faces carry 128 alone, which is how the two kinds
    // of VERTEX are told apart.
    const Groups verts = test::join(
        {vertex(0, 0, 0, 192), vertex(1, 0, 0, 192), vertex(1, 1, 2, 192), vertex(0, 1, 2, 192)});
    const Walk w =
        Walk(test::join({head, verts, face(1, 2, -3, 0), face(-1, 3, 4, 0), {{0, "SEQEND"}}}));
    ASSERT_EQ(w.out.size(), 1u);
    EXPECT_EQ(w.unread, 0u);
    const auto* mesh = w.out[0].entity.kind.get<PolyMesh>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->polyface());
    EXPECT_EQ(mesh->vertices, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 2}, {0, 1, 2}}));
    // The face records as they came, hidden-edge signs included.
    using Face = std::array<std::int32_t, 4>;
    // The signs must survive: -3 still means vertex 3, with the edge from it hidden.
    EXPECT_EQ(mesh->faces, (std::vector<Face>{{1, 2, -3, 0}, {-1, 3, 4, 0}}));
    EXPECT_EQ(w.out[0].entity.handle, Handle{0x60});
    EXPECT_EQ(w.out[0].entity.common.layer, "M");

    // A face that names a fifth vertex of four, or has one corner, is
    // dropped; one of two corners is an edge of the mesh and stays; a mesh
    // left with no face is one unread record.
    const Walk some = Walk(test::join({head, verts, face(1, 2, 5, 0), face(1, 2, 3, 4),
                                       face(1, -2, 0, 0), {{0, "SEQEND"}}}));
    // Of the three faces the first is dropped because it names vertex 5. In the pair (1, -2) the
    // sign does not stop -2 from counting as a corner.
    ASSERT_EQ(some.out.size(), 1u);
    EXPECT_EQ(some.out[0].entity.kind.get<PolyMesh>()->faces,
              (std::vector<Face>{{1, 2, 3, 4}, {1, -2, 0, 0}}));
    const Walk none =
        Walk(test::join({head, verts, face(1, 2, 5, 0), face(0, -2, 0, 0), {{0, "SEQEND"}}}));
    // Here one face names vertex 5 and the other has a single corner. The mesh and its pieces
    // together count as one unread record, not as seven.
    EXPECT_TRUE(none.out.empty());
    EXPECT_EQ(none.unread, 1u);
}

TEST(DxfWalker, PolygonMeshIsOneEntityWithItsGrid) {
    // Builds a grid of 3 rows by 4 columns. Groups 71 and 72 give its size, 73 and 74 the
    // smoothing densities and 75 the smoothing type.
    auto mesh = [](const char* flags) {
        Groups g = {{0, "POLYLINE"}, {5, "70"}, {8, "M"},  {70, flags}, {71, "3"},
                    {72, "4"},       {73, "6"}, {74, "8"}, {75, "5"}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                // The column runs fastest and is the x of the point, while the row gives both y
                // and z, so a swapped order would show in the coordinates.
                const Groups v = vertex(j, i, i, 64);
                g.insert(g.end(), v.begin(), v.end());
            }
        g.emplace_back(0, "SEQEND");
        return g;
    };
    const Walk open = Walk(mesh("16"));
    ASSERT_EQ(open.out.size(), 1u);
    EXPECT_EQ(open.out[0].entity.handle, Handle{0x70});
    const auto* m = open.out[0].entity.kind.get<PolyMesh>();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->polyface());
    EXPECT_EQ(m->m, 3u);
    EXPECT_EQ(m->n, 4u);
    EXPECT_FALSE(m->closed_m);
    EXPECT_FALSE(m->closed_n);
    EXPECT_EQ(m->smooth_m, 6);
    EXPECT_EQ(m->smooth_n, 8);
    EXPECT_EQ(m->smooth_type, 5);
    ASSERT_EQ(m->vertices.size(), 12u);
    // Index 5 is row 1, column 1, since 1 * 4 + 1 = 5. That is the point (1, 1, 1).
    EXPECT_EQ(m->vertices[5], (Vec3{1, 1, 1}));
    EXPECT_TRUE(m->faces.empty());

    // 49 is 16 + 32 + 1: a polygon mesh that is closed in both directions.
    const Walk closed = Walk(mesh("49"));
    const auto* c = closed.out.at(0).entity.kind.get<PolyMesh>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->closed_m);
    EXPECT_TRUE(c->closed_n);
}

TEST(DxfWalker, HandlesAreKeptRaisedAndMadeUnique) {
    // Handles are compared by value, so "2A0" and "2a0" collide. The first record keeps the
    // handle, and the counter moves past it before new ones are given out.
    Walk w = Walk({{0, "LINE"}, {5, "2A0"}, {0, "LINE"}, {5, "2a0"}, {0, "LINE"}});
    ASSERT_EQ(w.out.size(), 3u);
    EXPECT_EQ(w.out[0].entity.handle, Handle{0x2A0});
    // The record without a handle took the counter's value first; the
    // repeated handle then got the next one.
    EXPECT_EQ(w.out[2].entity.handle, Handle{0x2A1});
    EXPECT_EQ(w.out[1].entity.handle, Handle{0x2A2});
    // The counter ends beyond every handle in use: 2A0 came from the file, 2A1 and 2A2 were given
    // out, and 2A3 is next.
    EXPECT_EQ(w.d.next_handle, 0x2A3u);
}

TEST(DxfWalker, StrayPiecesAndUnreadRecords) {
    // The INSERT announces attributes, but the section ends before any come or a SEQEND closes
    // them. The reference is still kept.
    const Walk w = Walk({{0, "SEQEND"},
                         {0, "VERTEX"},
                         {0, "ATTRIB"},
                         {0, "POLYLINE"},
                         {70, "64"}, // a mesh without faces, at the end of the section
                         {0, "INSERT"},
                         {66, "1"}});
    // Only the reference: stray vertex and attribute and the empty mesh are
    // counted, the stray end marker is not.
    ASSERT_EQ(w.out.size(), 1u);
    EXPECT_EQ(w.unread, 3u);
}

TEST(DxfWalker, OwnerPaperSpaceAndPlotStyle) {
    // Walk is not used here because the plot style names must be in rx before the walk begins.
    Drawing d = Drawing::bare();
    Rx rx;
    // The keys are handles in upper case, so the record's " 1f " has to be trimmed and raised to
    // find this entry.
    rx.plot_style_names["1F"] = "Thick";
    std::uint64_t unread = 0;
    const auto recs = records({{0, "LINE"},
                               {102, "{ACAD_REACTORS"},
                               {330, "AA"},
                               {102, "}"},
                               {330, "1B"},
                               {100, "AcDbEntity"},
                               {67, "1"},
                               {390, " 1f "},
                               {100, "AcDbLine"},
                               {0, "LINE"},
                               {390, "1F"}, // outside the entity subclass
                               {67, "0"},
                               {1001, "APP"},
                               {330, "CC"}});
    const auto out = parse_entities(recs, d, rx, unread);
    ASSERT_EQ(out.size(), 2u);
    // The 330 inside the braced 102 group belongs to the reactors. Only the one after the closing
    // brace names the owner.
    EXPECT_EQ(out[0].owner, "1B");
    EXPECT_TRUE(out[0].paper);
    EXPECT_EQ(out[0].entity.common.plotStyle, "Thick");
    // The 330 of the second line comes after 1001 and is extended data, so the line has no owner.
    EXPECT_EQ(out[1].owner, std::nullopt);
    EXPECT_FALSE(out[1].paper);
    // Group 390 counts only within the AcDbEntity part. The second line never opens that part, so
    // the style stays "ByLayer" although its handle is known.
    EXPECT_EQ(out[1].entity.common.plotStyle, "ByLayer");
}

} // namespace
} // namespace zendral_io
