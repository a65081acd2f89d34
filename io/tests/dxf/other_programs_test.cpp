// Records and drawings as other programs write them: each file opens as it
// was meant and is drawn so, every save of it says the same to the
// independent reader, opens again as the original did and is the same when
// saved once more.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "save_round_trip.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Entity;

// One file another program wrote, what the program must make of it on
// opening (the original and every save alike), and what the independent
// reader must find in every save (its listing of the model space,
// data/dxf_entity_attribs.py).
struct ForeignCase {
    std::string name;
    std::function<std::string()> file;
    std::function<void(const Drawing&)> opened;
    std::function<void(const json& entities)> listed;
};

const Entity* entity_of(const Drawing& d, std::uint64_t handle) {
    for (const zendral_model::EntityPtr& e : d.model)
        if (e->handle.value == handle) return e.get();
    ADD_FAILURE() << "no entity " << std::hex << handle;
    return nullptr;
}

template <class Kind>
const Kind* kind_of(const Drawing& d, std::uint64_t handle) {
    const Entity* e = entity_of(d, handle);
    const Kind* k = e ? e->kind.get<Kind>() : nullptr;
    if (e && !k) ADD_FAILURE() << "entity " << std::hex << handle << " is of another kind";
    return k;
}

// The independent reader's listing of the entity with the handle (its
// "handle" as the file writes it); null, with a failure, when it lists none.
json listed(const json& entities, const std::string& handle) {
    for (const json& e : entities)
        if (e.value("handle", "") == handle) return e;
    ADD_FAILURE() << "the independent reader lists no " << handle;
    return json();
}

std::string hostile(const char* name) {
    return test::file_bytes(test::corpus_dir() / "hostile" / name);
}

double distance(const json& a, const json& b) {
    return std::hypot(a[0].get<double>() - b[0].get<double>(),
                      a[1].get<double>() - b[1].get<double>());
}

// A spline on a plane seen from below and one on a tilted plane, and a
// multiline seen from below, with their normals (210).
std::string file_with_normals() {
    using test::Groups;
    const auto spline = [](const char* handle, const char* nx, const char* nz, double y) {
        Groups g = {{0, "SPLINE"}, {5, handle},   {100, "AcDbEntity"}, {8, "0"},
                    {100, "AcDbSpline"}, {210, nx}, {220, "0.0"}, {230, nz},
                    {70, "8"},     {71, "2"},     {72, "6"},      {73, "3"},
                    {74, "0"}};
        for (const char* k : {"0.0", "0.0", "0.0", "1.0", "1.0", "1.0"}) g.emplace_back(40, k);
        for (const double x : {0.0, 5.0, 10.0}) {
            g.emplace_back(10, std::to_string(x));
            g.emplace_back(20, std::to_string(y + (x == 5.0 ? 4.0 : 0.0)));
            g.emplace_back(30, "0.0");
        }
        return g;
    };
    Groups mline = {{0, "MLINE"},  {5, "C2"},     {100, "AcDbEntity"}, {8, "0"},
                    {100, "AcDbMline"}, {2, "STANDARD"}, {40, "1.0"}, {70, "0"},
                    {71, "1"},     {72, "2"},     {73, "2"},      {10, "0.0"},
                    {20, "20.0"},  {30, "0.0"},   {210, "0.0"},   {220, "0.0"},
                    {230, "-1.0"}};
    for (const double x : {0.0, 10.0}) {
        const Groups vertex = {{11, std::to_string(x)}, {21, "20.0"}, {31, "0.0"},
                               {12, "1.0"},   {22, "0.0"},  {32, "0.0"},
                               {13, "0.0"},   {23, "1.0"},  {33, "0.0"},
                               {74, "2"},     {41, "0.5"},  {41, "0.0"}, {75, "0"},
                               {74, "2"},     {41, "-0.5"}, {41, "0.0"}, {75, "0"}};
        mline.insert(mline.end(), vertex.begin(), vertex.end());
    }
    Groups body = spline("C0", "0.0", "-1.0", 0.0);
    const Groups tilted = spline("C1", "0.6", "0.8", 10.0);
    body.insert(body.end(), tilted.begin(), tilted.end());
    body.insert(body.end(), mline.begin(), mline.end());
    return test::dxf_text(test::join({test::section("ENTITIES", body), {{0, "EOF"}}}));
}

// The box of what the renderer draws for one entity.
zendral_geom::Bounds2 drawn_box(const Drawing& d, const Entity& e) {
    return zendral_render::build_entities(d, e, {}).bounds;
}

// The points the renderer draws for one entity, in drawing order.
std::vector<zendral_geom::Vec2> drawn_points(const Drawing& d, const Entity& e) {
    return zendral_render::build_entities(d, e, {}).points;
}

// A spline whose knot and control-point tolerances (42, 43) are not the
// writer's own.
std::string spline_with_tolerances() {
    using test::Groups;
    Groups body = {{0, "SPLINE"},     {5, "C0"},     {100, "AcDbEntity"}, {8, "0"},
                   {100, "AcDbSpline"}, {70, "8"},   {71, "3"},          {72, "8"},
                   {73, "4"},         {74, "0"},     {42, "1e-07"},      {43, "1e-07"}};
    for (const char* k : {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "1.0"})
        body.emplace_back(40, k);
    for (const auto& [x, y] : {std::pair{"0.0", "0.0"}, std::pair{"3.0", "4.0"},
                               std::pair{"6.0", "4.0"}, std::pair{"9.0", "0.0"}}) {
        body.emplace_back(10, x);
        body.emplace_back(20, y);
        body.emplace_back(30, "0.0");
    }
    return test::dxf_text(test::join({test::section("ENTITIES", body), {{0, "EOF"}}}));
}

std::vector<ForeignCase> cases() {
    std::vector<ForeignCase> out;

    // 40 is the top radius; the start point's distance from the axis the
    // base one. A cone to a point is still a curve, not a point.
    out.push_back(
        {.name = "HelixRadii",
         .file = [] { return hostile("helix_cone.dxf"); },
         .opened =
             [](const Drawing& d) {
                 struct Want {
                     std::uint64_t handle;
                     double top;
                 };
                 for (const Want w : {Want{0x2F, 0.0}, Want{0x30, 20.0}}) {
                     const auto* h = kind_of<zendral_model::Helix>(d, w.handle);
                     if (!h) continue;
                     EXPECT_DOUBLE_EQ(h->baseRadius, 20.0) << std::hex << w.handle;
                     EXPECT_DOUBLE_EQ(h->topRadius, w.top) << std::hex << w.handle;
                     EXPECT_DOUBLE_EQ(h->height, 20.0) << std::hex << w.handle;
                 }
             },
         .listed =
             [](const json& entities) {
                 for (const auto& [handle, top] : {std::pair{"2F", 0.0}, std::pair{"30", 20.0}}) {
                     const json e = listed(entities, handle);
                     if (e.is_null()) continue;
                     const json& a = e["attribs"];
                     EXPECT_DOUBLE_EQ(a["radius"].get<double>(), top) << handle;
                     EXPECT_NEAR(distance(a["start_point"], a["axis_base_point"]), 20.0, 1e-9)
                         << handle;
                     // A cubic curve of the spiral, not one control point.
                     EXPECT_GE(e["control"].get<int>(), 4) << handle;
                 }
             }});

    // The linetype scale after the kind's own subclass marker counts as in
    // the entity part.
    out.push_back({.name = "LinetypeScaleAfterTheSubclassMarker",
                   .file = [] { return hostile("ltscale_after_subclass.dxf"); },
                   .opened =
                       [](const Drawing& d) {
                           for (const std::uint64_t h : {0x8Au, 0x8Bu}) {
                               const Entity* e = entity_of(d, h);
                               if (!e) continue;
                               EXPECT_EQ(e->common.linetype, "DASHED") << std::hex << h;
                               EXPECT_DOUBLE_EQ(e->common.ltscale, 0.05) << std::hex << h;
                           }
                       },
                   .listed =
                       [](const json& entities) {
                           for (const char* h : {"8A", "8B"}) {
                               const json e = listed(entities, h);
                               if (e.is_null()) continue;
                               EXPECT_DOUBLE_EQ(e["attribs"].value("ltscale", 1.0), 0.05) << h;
                           }
                       }});

    // The normals of splines and multilines stay as read.
    out.push_back(
        {.name = "SplineAndMultilineNormals",
         .file = file_with_normals,
         .opened =
             [](const Drawing& d) {
                 const std::pair<std::uint64_t, zendral_geom::Vec3> want[] = {
                     {0xC0, {0, 0, -1}}, {0xC1, {0.6, 0, 0.8}}, {0xC2, {0, 0, -1}}};
                 for (const auto& [h, normal] : want) {
                     if (const Entity* e = entity_of(d, h)) {
                         EXPECT_EQ(e->common.extrusion, normal) << std::hex << h;
                     }
                 }
             },
         .listed =
             [](const json& entities) {
                 const std::pair<const char*, std::vector<double>> want[] = {
                     {"C0", {0, 0, -1}}, {"C1", {0.6, 0, 0.8}}, {"C2", {0, 0, -1}}};
                 for (const auto& [h, normal] : want) {
                     const json e = listed(entities, h);
                     if (e.is_null()) continue;
                     ASSERT_TRUE(e["attribs"].contains("extrusion")) << h;
                     EXPECT_EQ(e["attribs"]["extrusion"].get<std::vector<double>>(), normal) << h;
                 }
             }});

    // A span 1e-7 wide holds a spike 44 units high: the extents reach it.
    out.push_back({.name = "SplineSpikeInANarrowKnotSpan",
                   .file = [] { return hostile("spline_narrow_span.dxf"); },
                   .opened =
                       [](const Drawing& d) {
                           const Entity* e = entity_of(d, 0x2F);
                           if (!e) return;
                           const zendral_geom::Bounds2 box = zendral_model::extents::entity_bounds(d, *e, 0);
                           EXPECT_GT(box.max.y, 40.0);
                       },
                   .listed =
                       [](const json& entities) {
                           const json e = listed(entities, "2F");
                           if (e.is_null()) return;
                           EXPECT_EQ(e["knots"].get<int>(), 12);
                           EXPECT_EQ(e["control"].get<int>(), 8);
                       }});


    // Two equal linear dimensions at y = 20; the second's block was drawn
    // 750 higher and is placed back by its offset (group 12). Both are drawn
    // where the first is, and every save keeps the offset.
    out.push_back(
        {.name = "DimensionBlockPlacedByItsOffset",
         .file = [] { return hostile("dimension_block_offset_group12.dxf"); },
         .opened =
             [](const Drawing& d) {
                 std::vector<const Entity*> dims;
                 for (const zendral_model::EntityPtr& e : d.model)
                     if (e->kind.get<zendral_model::Dimension>()) dims.push_back(e.get());
                 ASSERT_EQ(dims.size(), 2u);
                 const Entity* moved = entity_of(d, 0x9A);
                 ASSERT_NE(moved, nullptr);
                 const auto* dim = moved->kind.get<zendral_model::Dimension>();
                 ASSERT_NE(dim, nullptr);
                 ASSERT_TRUE(dim->block);
                 ASSERT_TRUE(dim->blockOffset);
                 EXPECT_EQ(*dim->blockOffset, (zendral_geom::Vec3{0.0, -750.0, 0.0}));
                 const zendral_geom::Bounds2 first = drawn_box(d, *dims[0]);
                 const zendral_geom::Bounds2 second = drawn_box(d, *dims[1]);
                 ASSERT_TRUE(first.is_valid());
                 ASSERT_TRUE(second.is_valid());
                 for (const zendral_geom::Bounds2& box : {first, second}) {
                     EXPECT_LT(box.max.y, 30.0);
                     EXPECT_GT(box.max.y, 15.0);
                 }
                 EXPECT_NEAR(first.min.x, second.min.x, 1e-6);
                 EXPECT_NEAR(first.max.x, second.max.x, 1e-6);
                 EXPECT_NEAR(first.min.y, second.min.y, 1e-6);
                 EXPECT_NEAR(first.max.y, second.max.y, 1e-6);
             },
         .listed =
             [](const json& entities) {
                 const json e = listed(entities, "9A");
                 if (e.is_null()) return;
                 ASSERT_TRUE(e["attribs"].contains("insert"));
                 EXPECT_EQ(e["attribs"]["insert"].get<std::vector<double>>(),
                           (std::vector<double>{0.0, -750.0, 0.0}));
             }});

    // A circle of radius 10 as a spline whose four quarters lie on spans
    // one unit wide, followed by a tail on a span 1600 wide: drawn round,
    // no chord coming inside by more than the drawing tolerance.
    out.push_back(
        {.name = "SplineCircleOnUnevenSpans",
         .file = [] { return hostile("spline_circle_uneven_spans.dxf"); },
         .opened =
             [](const Drawing& d) {
                 const Entity* e = entity_of(d, 0x2F);
                 if (!e) return;
                 const std::vector<zendral_geom::Vec2> pts = drawn_points(d, *e);
                 ASSERT_GT(pts.size(), 2u);
                 const auto on_circle = [](zendral_geom::Vec2 p) {
                     return std::hypot(p.x, p.y) <= 10.0 + 1e-3;
                 };
                 double dip = 0.0;
                 std::size_t chords = 0;
                 for (std::size_t i = 1; i < pts.size(); ++i) {
                     if (!on_circle(pts[i - 1]) || !on_circle(pts[i])) continue;
                     const zendral_geom::Vec2 m = (pts[i - 1] + pts[i]) * 0.5;
                     dip = std::max(dip, 10.0 - std::hypot(m.x, m.y));
                     ++chords;
                 }
                 EXPECT_GT(chords, 8u);
                 // The cubic quarters themselves stray by 0.003.
                 EXPECT_LT(dip, 0.01);
             },
         .listed =
             [](const json& entities) {
                 const json e = listed(entities, "2F");
                 if (e.is_null()) return;
                 EXPECT_EQ(e["knots"].get<int>(), 20);
                 EXPECT_EQ(e["control"].get<int>(), 16);
             }});

    // A whole file whose end-of-file line is "EOF " opens with nothing said
    // and nothing left out.
    out.push_back({.name = "EndOfFileWithATrailingBlank",
                   .file = [] { return hostile("eof_with_trailing_blank.dxf"); },
                   .opened =
                       [](const Drawing& d) {
                           EXPECT_TRUE(d.notes.empty()) << ::testing::PrintToString(d.notes);
                           EXPECT_TRUE(d.dropped_records.empty())
                               << ::testing::PrintToString(d.dropped_records);
                           EXPECT_FALSE(d.model.empty());
                       },
                   .listed = [](const json& entities) { EXPECT_FALSE(entities.empty()); }});

    // The tolerances a spline was made to are saved as read.
    out.push_back({.name = "SplineTolerancesAsRead",
                   .file = spline_with_tolerances,
                   .opened =
                       [](const Drawing& d) {
                           const Entity* e = entity_of(d, 0xC0);
                           const auto* s = e ? e->kind.get<zendral_geom::Spline>() : nullptr;
                           ASSERT_NE(s, nullptr);
                           EXPECT_EQ(s->knot_tolerance, 1e-7);
                           EXPECT_EQ(s->control_tolerance, 1e-7);
                       },
                   .listed =
                       [](const json& entities) {
                           const json e = listed(entities, "C0");
                           if (e.is_null()) return;
                           const json& a = e["attribs"];
                           EXPECT_EQ(a.value("knot_tolerance", 0.0), 1e-7);
                           EXPECT_EQ(a.value("control_point_tolerance", 0.0), 1e-7);
                       }});
    return out;
}

class ForeignRecords : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignRecords, OpenAsMeantAndSaveSo) {
    const ForeignCase& c = GetParam();
    const std::string bytes = c.file();
    if (bytes.empty()) GTEST_SKIP() << "the sample drawings are missing";
    const std::optional<Drawing> original = test::open_bytes(bytes, "the original");
    ASSERT_TRUE(original);
    {
        SCOPED_TRACE("the original");
        c.opened(*original);
    }

    // Each save opens as the original did and, saved again, is the same.
    const std::vector<test::Saved> saves =
        test::saved_twice(*original, test::every_save_way(), "foreign-" + c.name);
    std::vector<std::string> files;
    for (const test::Saved& s : saves) {
        SCOPED_TRACE(s.way.name());
        c.opened(s.opened);
        files.push_back(s.file);
    }

    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const auto found =
        test::reader_arrays(zendral_test::data_dir() / "dxf_entity_attribs.py", files);
    for (std::size_t k = 0; k < saves.size(); ++k) {
        SCOPED_TRACE(saves[k].way.name());
        if (found[k]) c.listed(*found[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignRecords, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ForeignCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace zendral_io
