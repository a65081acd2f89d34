// Entities whose extrusion is not +Z, from small files of known world
// coordinates: what is read (the reversed plane in world coordinates, tilted
// planes in object coordinates, both with their extrusion; old-style
// polylines with their default widths), what is drawn (the PNG export at
// known places), and what is written (read back by our reader, and by the
// independent one in world coordinates, with the same kinds and counts).
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dxf_audit_run.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "../tool_check.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;
using zendral_geom::Bounds2;
using zendral_geom::kPi;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::KindId;

const Vec3 kTilt{0.0, -0.6, 0.8};
const Vec3 kDown{0.0, 0.0, -1.0};

std::string fixture(const char* name) {
    std::ifstream in(zendral_test::data_dir() / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Drawing read_fixture(const char* name) {
    auto d = read(fixture(name), name);
    EXPECT_TRUE(d) << (d ? "" : d.error().display());
    return d ? std::move(*d) : Drawing::new_metric();
}

// The model-space entities in file order.
std::vector<Entity> model(const Drawing& d) {
    std::vector<Entity> out;
    for (const auto& e : d.model) out.push_back(*e);
    return out;
}

bool near(Vec3 a, Vec3 b, double tol = 1e-9) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
           std::fabs(a.z - b.z) <= tol;
}

TEST(DxfExtrusion, ReadKeepsEveryPlane) {
    const std::vector<Entity> es = model(read_fixture("extrusion_planes.dxf"));
    ASSERT_EQ(es.size(), 11u);

    // Tilted: object coordinates as the file gives them, with the normal.
    const auto* circle = es[0].kind.get<zendral_model::Circle>();
    ASSERT_TRUE(circle);
    EXPECT_EQ(es[0].common.extrusion, kTilt);
    EXPECT_TRUE(near(circle->center, {10.0, 10.0, 5.0}));
    EXPECT_DOUBLE_EQ(circle->radius, 5.0);

    const auto* tilted = es[1].kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(tilted);
    EXPECT_TRUE(tilted->heavy);
    EXPECT_TRUE(tilted->closed);
    EXPECT_EQ(es[1].common.extrusion, kTilt);
    EXPECT_DOUBLE_EQ(tilted->elevation, 5.0);
    ASSERT_EQ(tilted->vertices.size(), 4u);
    EXPECT_EQ(tilted->vertices[2].p, (Vec2{50.0, 10.0}));

    // Reversed: world coordinates, the normal kept; the vertices without
    // widths of their own take the polyline's defaults.
    const auto* reversed = es[2].kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(reversed);
    EXPECT_TRUE(reversed->heavy);
    EXPECT_EQ(es[2].common.extrusion, kDown);
    ASSERT_EQ(reversed->vertices.size(), 3u);
    const std::array<std::array<double, 4>, 3> vertices{
        {{-10.0, 20.0, 2.0, 0.5}, {-20.0, 20.0, 0.0, 0.0}, {-20.0, 30.0, 2.0, 0.5}}};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& v = reversed->vertices[k];
        EXPECT_EQ((std::array{v.p.x, v.p.y, v.start_width, v.end_width}), vertices[k]) << k;
    }
    EXPECT_EQ(reversed->const_width, 0.0);

    const auto* arc = es[3].kind.get<zendral_model::Arc>();
    ASSERT_TRUE(arc);
    EXPECT_EQ(es[3].common.extrusion, kDown);
    EXPECT_TRUE(near(arc->center, {-5.0, -40.0, 0.0}));
    EXPECT_NEAR(arc->start, kPi / 2, 1e-12);
    EXPECT_NEAR(arc->end, kPi, 1e-12);

    const auto* text = es[4].kind.get<zendral_model::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(es[4].common.extrusion, kDown);
    EXPECT_TRUE(near(text->insert, {-10.0, -60.0, 0.0}));
    EXPECT_EQ(text->halign, zendral_model::HAlign::right);

    const auto* down_ref = es[5].kind.get<zendral_model::Insert>();
    ASSERT_TRUE(down_ref);
    EXPECT_TRUE(near(down_ref->insert, {-10.0, -80.0, 0.0}));
    EXPECT_EQ(down_ref->scale.x, -1.0);

    const auto* tilted_ref = es[6].kind.get<zendral_model::Insert>();
    ASSERT_TRUE(tilted_ref);
    EXPECT_EQ(es[6].common.extrusion, kTilt);
    EXPECT_TRUE(near(tilted_ref->insert, {60.0, 0.0, 0.0}));
    EXPECT_NEAR(tilted_ref->rotation, kPi / 2, 1e-12);

    const auto* tilted_text = es[7].kind.get<zendral_model::Text>();
    ASSERT_TRUE(tilted_text);
    EXPECT_EQ(es[7].common.extrusion, kTilt);
    EXPECT_TRUE(near(tilted_text->insert, {0.0, 30.0, 0.0}));

    // Reversed hatches: the boundary in world coordinates, the pattern of
    // 30 degrees turned to 150.
    for (const std::size_t k : {8u, 9u}) {
        const auto* hatch = es[k].kind.get<zendral_model::Hatch>();
        ASSERT_TRUE(hatch) << k;
        EXPECT_EQ(es[k].common.extrusion, kDown) << k;
        ASSERT_EQ(hatch->loops.size(), 1u) << k;
        ASSERT_EQ(hatch->loops[0].vertices.size(), 4u) << k;
        const double y = k == 8 ? -30.0 : -50.0;
        EXPECT_EQ(hatch->loops[0].vertices[0].p, (Vec2{-25.0, y})) << k;
        EXPECT_EQ(hatch->loops[0].vertices[2].p, (Vec2{-35.0, y + 10.0})) << k;
    }
    const auto* patterned = es[9].kind.get<zendral_model::Hatch>();
    ASSERT_TRUE(patterned);
    EXPECT_FALSE(patterned->solid);
    EXPECT_NEAR(patterned->angle, kPi * 5.0 / 6.0, 1e-12);

    // A tilted multiline text, whose record is in world coordinates, is held
    // in its plane's: the world direction (0, 0.8, 0.6) is the plane's y axis.
    const auto* mtext = es[10].kind.get<zendral_model::MText>();
    ASSERT_TRUE(mtext);
    EXPECT_EQ(es[10].common.extrusion, kTilt);
    EXPECT_TRUE(near(mtext->insert, {40.0, 15.0, 0.0}));
    EXPECT_NEAR(mtext->rotation, kPi / 2, 1e-12);
}

constexpr std::array<std::uint8_t, 3> kBackground{33, 40, 48};

// The window of the picture, at 5 pixels a unit.
const Bounds2 kWindow{{-40.0, -90.0}, {70.0, 40.0}};
constexpr double kPixelsPerUnit = 5.0;

// Whether the picture has ink within one pixel of the world point.
bool inked(const zendral_render::raster::Image& png, Vec2 p) {
    const double px = (p.x - kWindow.min.x) * kPixelsPerUnit;
    const double py = (kWindow.max.y - p.y) * kPixelsPerUnit;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const long x = std::lround(px) + dx;
            const long y = std::lround(py) + dy;
            if (x < 0 || y < 0 || x >= long(png.width) || y >= long(png.height)) continue;
            const std::size_t i = (std::size_t(y) * png.width + std::size_t(x)) * 4;
            if (std::array{png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]} != kBackground)
                return true;
        }
    }
    return false;
}

TEST(DxfExtrusion, DrawnThroughTheirPlanes) {
    const Drawing d = read_fixture("extrusion_planes.dxf");
    const auto bytes = png_framed(d, zendral_model::Space::model(), 550, 650, kWindow);
    ASSERT_TRUE(bytes) << bytes.error().display();
    const auto png = test::decode_png(*bytes);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 550u);

    struct Spot {
        Vec2 p;
        bool ink;
        const char* what;
    };
    const Spot spots[] = {
        // The tilted circle of radius 5 about world (10, 5) is an ellipse with
        // half axes 5 across and 4 up; drawn flat it would reach (10, 10).
        {{10.0, 9.0}, true, "tilted circle, top"},
        {{15.0, 5.0}, true, "tilted circle, right"},
        {{10.0, 1.0}, true, "tilted circle, bottom"},
        {{10.0, 10.0}, false, "tilted circle drawn flat"},
        // The tilted polyline's corners are world (30,-3) to (50,5); at its
        // object coordinates it would run from y 0 to 10.
        {{40.0, -3.0}, true, "tilted polyline, bottom edge"},
        {{40.0, 5.0}, true, "tilted polyline, top edge"},
        {{40.0, 0.0}, false, "tilted polyline at object coordinates"},
        {{40.0, 10.0}, false, "tilted polyline at object coordinates, top"},
        // The reversed polyline from world (-10, 20) over (-20, 20) to (-20, 30).
        {{-15.0, 20.0}, true, "reversed polyline"},
        {{15.0, 20.0}, false, "reversed polyline at object coordinates"},
        // The reversed arc about (-5, -40) from 90 to 180 degrees.
        {{-5.0 - 3.0 * std::sqrt(0.5), -40.0 + 3.0 * std::sqrt(0.5)}, true, "reversed arc"},
        {{-5.0 + 3.0 * std::sqrt(0.5), -40.0 + 3.0 * std::sqrt(0.5)}, false, "arc not mirrored"},
        // The block's line: reversed from (-10, -80) to (-30, -80); tilted and
        // turned from (60, 0) to (60, 16), where flat it would reach (60, 20).
        {{-20.0, -80.0}, true, "reversed reference"},
        {{0.0, -80.0}, false, "reversed reference not mirrored"},
        {{60.0, 8.0}, true, "tilted reference"},
        {{60.0, 15.0}, true, "tilted reference, near its end"},
        {{60.0, 18.5}, false, "tilted reference drawn flat"},
        // The reversed solid hatch fills world x -35 to -25; at its object
        // coordinates it would fill x 25 to 35.
        {{-30.0, -25.0}, true, "reversed hatch"},
        {{30.0, -25.0}, false, "reversed hatch not mirrored"},
        // The tilted multiline text's fill runs 20 along the plane's y axis
        // from world (40, 12), 16 seen from above; flat it would reach 32.
        {{38.0, 20.0}, true, "tilted multiline text"},
        {{38.0, 30.5}, false, "tilted multiline text drawn flat"},
    };
    for (const Spot& s : spots) EXPECT_EQ(inked(*png, s.p), s.ink) << s.what;
}

// Writes the drawing, reads it back with our reader and with the
// independent one (which must audit it clean); the independent reader's
// view of the planar entities, or null.
nlohmann::json saved(const Drawing& d, Version release, bool binary, Drawing& back) {
    const auto bytes = write_with(d, "planes.dxf", SaveAs{binary, release});
    if (!bytes) {
        ADD_FAILURE() << bytes.error().display();
        return nullptr;
    }
    auto ours = read(*bytes, "planes.dxf");
    if (!ours) {
        ADD_FAILURE() << ours.error().display();
        return nullptr;
    }
    back = std::move(*ours);
    if (!test::independent_reader_present()) return nullptr;
    static const test::ScratchDir dir("zendral-extrusion");
    const auto file = dir.write(std::string("planes-") + (binary ? "b" : "a") + ".dxf", *bytes);
    const auto run =
        test::run_dxf_audit(zendral_test::data_dir() / "dxf_plane_points.py", {file.string()});
    if (!run || run->status != 0) {
        ADD_FAILURE() << (run ? run->output : std::string("the reader did not run"));
        return nullptr;
    }
    return nlohmann::json::parse(run->output, nullptr, false);
}

nlohmann::json xyz(double x, double y, double z) {
    return nlohmann::json::array({x, y, z});
}

bool near_json(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!near_json(a[k], b[k])) return false;
        return true;
    }
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-6;
    return a == b;
}

TEST(DxfExtrusion, WrittenWithTheirPlanesAndKinds) {
    const Drawing d = read_fixture("extrusion_planes.dxf");
    // What the independent reader must find, in world coordinates.
    const nlohmann::json expected = nlohmann::json::array({
        {{"type", "CIRCLE"},
         {"extrusion", xyz(0, -0.6, 0.8)},
         {"center", xyz(10, 5, 10)},
         {"radius", 5.0}},
        {{"type", "POLYLINE"},
         {"extrusion", xyz(0, -0.6, 0.8)},
         {"mode", "AcDb2dPolyline"},
         {"points", {xyz(30, -3, 4), xyz(50, -3, 4), xyz(50, 5, 10), xyz(30, 5, 10)}},
         {"widths", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
        {{"type", "POLYLINE"},
         {"extrusion", xyz(0, 0, -1)},
         {"mode", "AcDb2dPolyline"},
         {"points", {xyz(-10, 20, 0), xyz(-20, 20, 0), xyz(-20, 30, 0)}},
         {"widths", {{2, 0.5}, {0, 0}, {2, 0.5}}}},
        {{"type", "ARC"},
         {"extrusion", xyz(0, 0, -1)},
         {"center", xyz(-5, -40, 0)},
         {"radius", 3.0},
         {"start", xyz(-8, -40, 0)},
         {"end", xyz(-5, -37, 0)}},
        {{"type", "TEXT"}, {"extrusion", xyz(0, 0, -1)}, {"insert", xyz(-10, -60, 0)}},
        {{"type", "INSERT"}, {"extrusion", xyz(0, 0, -1)}, {"insert", xyz(-10, -80, 0)}},
        {{"type", "INSERT"}, {"extrusion", xyz(0, -0.6, 0.8)}, {"insert", xyz(60, 0, 0)}},
        {{"type", "TEXT"}, {"extrusion", xyz(0, -0.6, 0.8)}, {"insert", xyz(0, 24, 18)}},
        {{"type", "HATCH"},
         {"extrusion", xyz(0, 0, -1)},
         {"points", {xyz(-25, -30, 0), xyz(-35, -30, 0), xyz(-35, -20, 0), xyz(-25, -20, 0)}}},
        {{"type", "HATCH"},
         {"extrusion", xyz(0, 0, -1)},
         {"points", {xyz(-25, -50, 0), xyz(-35, -50, 0), xyz(-35, -40, 0), xyz(-25, -40, 0)}}},
        {{"type", "MTEXT"},
         {"extrusion", xyz(0, -0.6, 0.8)},
         {"insert", xyz(40, 12, 9)},
         {"direction", xyz(0, 0.8, 0.6)}},
    });
    for (const Version release : {Version::R2000, Version::R2018}) {
        for (const bool binary : {false, true}) {
            const std::string what = std::string(binary ? "binary " : "ASCII ") +
                                     (release == Version::R2000 ? "2000" : "2018");
            Drawing back = Drawing::new_metric();
            const nlohmann::json got = saved(d, release, binary, back);
            // Our reader reads back what it read first (but for the text's
            // background fill, which release 2000 does not have).
            std::vector<Entity> was = model(d);
            const std::vector<Entity> now = model(back);
            if (release == Version::R2000)
                for (Entity& e : was)
                    if (auto* m = e.kind.get<zendral_model::MText>()) m->fill.reset();
            ASSERT_EQ(now.size(), was.size()) << what;
            for (std::size_t k = 0; k < was.size(); ++k) {
                EXPECT_EQ(now[k].common.extrusion, was[k].common.extrusion) << what << " " << k;
                EXPECT_EQ(now[k].kind, was[k].kind) << what << " " << k;
            }
            if (got.is_null()) continue; // no independent reader here
            ASSERT_EQ(got.size(), expected.size()) << what << "\n" << got.dump();
            for (std::size_t k = 0; k < expected.size(); ++k)
                EXPECT_TRUE(near_json(got[k], expected[k]))
                    << what << " entity " << k << "\n got " << got[k].dump() << "\n expected "
                    << expected[k].dump();
        }
    }
}

TEST(DxfExtrusion, MadeInATiltedPlaneAndSavedSo) {
    // A polyline made in a tilted plane (not read from an old-style record)
    // goes out as LWPOLYLINE with its normal and elevation; a line, in world
    // coordinates, keeps its extrusion as the direction of its thickness.
    Drawing d = Drawing::new_metric();
    zendral_model::LwPolyline pl;
    pl.vertices = {zendral_geom::PolyVertex::make({30.0, -50.0}),
                   zendral_geom::PolyVertex::make({50.0, -50.0})};
    pl.elevation = 5.0;
    zendral_model::Common c;
    c.extrusion = kTilt;
    c.thickness = 2.0;
    d.model.push(Entity{zendral_model::Handle{0x40}, c, zendral_model::EntityKind{pl}});
    d.model.push(Entity{zendral_model::Handle{0x41}, c,
                        zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}});
    Drawing back = Drawing::new_metric();
    const nlohmann::json got = saved(d, Version::R2018, false, back);
    const std::vector<Entity> was = model(d);
    const std::vector<Entity> now = model(back);
    ASSERT_EQ(now.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(now[k].kind, was[k].kind) << k;
        EXPECT_EQ(now[k].common.extrusion, kTilt) << k;
        EXPECT_EQ(now[k].common.thickness, 2.0) << k;
    }
    if (got.is_null()) return;
    const nlohmann::json expected = nlohmann::json::array({
        {{"type", "LWPOLYLINE"},
         {"extrusion", xyz(0, -0.6, 0.8)},
         {"points", {xyz(30, -43, -26), xyz(50, -43, -26)}}},
    });
    EXPECT_TRUE(near_json(got, expected)) << got.dump();
}

} // namespace
} // namespace zendral_io

namespace zendral_io {
namespace {

const Vec3 kSideTilt{0.6, 0.0, 0.8};

// The reversed multiline text and the tilted dimension of the edit fixture.
struct PlaneAnnotations {
    Entity text;
    Entity dim;
};

std::optional<PlaneAnnotations> plane_annotations(const Drawing& d) {
    std::optional<Entity> text, dim;
    for (const auto& e : d.model) {
        if (e->kind.get<zendral_model::MText>()) text = *e;
        if (e->kind.get<zendral_model::Dimension>()) dim = *e;
    }
    if (!text || !dim) return std::nullopt;
    return PlaneAnnotations{*text, *dim};
}

TEST(DxfExtrusion, TiltedDimensionIsHeldInItsPlane) {
    const Drawing d = read_fixture("extrusion_edits.dxf");
    const auto found = plane_annotations(d);
    ASSERT_TRUE(found);
    // The world definition points (48, 20, -36), (40, 0, -30), (40, 20, -30)
    // in the plane of (0.6, 0, 0.8), whose x axis is world y.
    EXPECT_EQ(found->dim.common.extrusion, kSideTilt);
    const auto& dim = *found->dim.kind.get<zendral_model::Dimension>();
    EXPECT_TRUE(near(dim.defpt, {20, -60, 0}, 1e-9));
    EXPECT_TRUE(near(dim.p13, {0, -50, 0}, 1e-9));
    EXPECT_TRUE(near(dim.p14, {20, -50, 0}, 1e-9));

    // Seen from above the measured line runs up world x = 48; drawn flat
    // with its world points, it would be a dimension of nothing along x.
    const auto bytes = png_framed(d, zendral_model::Space::model(), 550, 650, kWindow);
    ASSERT_TRUE(bytes) << bytes.error().display();
    const auto png = test::decode_png(*bytes);
    ASSERT_TRUE(png);
    struct Spot {
        Vec2 p;
        bool ink;
        const char* what;
    };
    const Spot spots[] = {
        {{48.0, 5.0}, true, "dimension line"},
        {{48.0, 15.0}, true, "dimension line, upper half"},
        {{44.0, 0.0}, true, "first extension line"},
        {{44.0, 20.0}, true, "second extension line"},
        {{40.0, 10.0}, false, "extension line drawn flat"},
    };
    for (const Spot& s : spots) EXPECT_EQ(inked(*png, s.p), s.ink) << s.what;
}

TEST(DxfExtrusion, ReversedTextAndTiltedDimensionWrittenWithTheirPlanes) {
    const Drawing d = read_fixture("extrusion_edits.dxf");
    const auto was = plane_annotations(d);
    ASSERT_TRUE(was);
    // Seen from below the text runs the other way round: 30 degrees in its
    // plane is 210 seen from above, attached at its right.
    const auto& text = *was->text.kind.get<zendral_model::MText>();
    EXPECT_EQ(was->text.common.extrusion, kDown);
    EXPECT_NEAR(text.rotation, kPi * 7.0 / 6.0, 1e-12);
    EXPECT_EQ(text.attach, 3);

    for (const Version release : {Version::R2000, Version::R2018}) {
        for (const bool binary : {false, true}) {
            const std::string what = std::string(binary ? "binary " : "ASCII ") +
                                     (release == Version::R2000 ? "2000" : "2018");
            Drawing back = Drawing::new_metric();
            const nlohmann::json got = saved(d, release, binary, back);
            const auto now = plane_annotations(back);
            ASSERT_TRUE(now) << what;
            EXPECT_EQ(now->text.common.extrusion, kDown) << what;
            const auto& again = *now->text.kind.get<zendral_model::MText>();
            EXPECT_NEAR(again.rotation, text.rotation, 1e-12) << what;
            EXPECT_EQ(again.attach, text.attach) << what;
            EXPECT_TRUE(near(again.insert, text.insert)) << what;
            EXPECT_EQ(again.contents, text.contents) << what;

            EXPECT_EQ(now->dim.common.extrusion, kSideTilt) << what;
            const auto& dim = *was->dim.kind.get<zendral_model::Dimension>();
            const auto& dim_again = *now->dim.kind.get<zendral_model::Dimension>();
            EXPECT_TRUE(near(dim_again.defpt, dim.defpt, 1e-9)) << what;
            EXPECT_TRUE(near(dim_again.p13, dim.p13, 1e-9)) << what;
            EXPECT_TRUE(near(dim_again.p14, dim.p14, 1e-9)) << what;
            EXPECT_EQ(dim_again.kind, dim.kind) << what;

            if (got.is_null()) continue; // no independent reader here
            std::optional<nlohmann::json> mtext, dimension;
            for (const auto& item : got) {
                if (item["type"] == "MTEXT") mtext = item;
                if (item["type"] == "DIMENSION") dimension = item;
            }
            ASSERT_TRUE(mtext && dimension) << what << "\n" << got.dump();
            EXPECT_TRUE(near_json((*mtext)["extrusion"], xyz(0, 0, -1))) << what;
            EXPECT_TRUE(near_json((*mtext)["insert"], xyz(0, -20, 0))) << what;
            // The definition points in world coordinates, the length measured
            // in the plane, and a block that draws it there.
            EXPECT_TRUE(near_json((*dimension)["extrusion"], xyz(0.6, 0, 0.8))) << what;
            EXPECT_TRUE(near_json((*dimension)["points"],
                                  {xyz(48, 20, -36), xyz(40, 0, -30), xyz(40, 20, -30)}))
                << what << " " << dimension->dump();
            EXPECT_NEAR((*dimension)["measurement"].get<double>(), 20.0, 1e-9) << what;
            EXPECT_GT((*dimension)["block"].get<int>(), 0) << what;
        }
    }
}

} // namespace
} // namespace zendral_io
