// Objects whose extrusion is not +Z, from a small file of known world
// coordinates: their grips and object snaps lie where they are drawn, grip
// edits and STRETCH move the drawn points within their plane, the plane
// edits (OFFSET, TRIM, EXTEND, FILLET, EXPLODE) work on the reversed plane's
// drawn geometry and keep its extrusion, and refuse a tilted plane they
// cannot edit in the XY plane, leaving the drawing as it was.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../error_text.hpp"
#include "../../file_test_io.hpp"
#include "../../independent_audit.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/entity_plane.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_engine::tests::error_text;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Entity;
using zendral_model::Handle;

const Vec3 kTiltedNormal{0.0, -0.6, 0.8};
const Vec3 kDownNormal{0.0, 0.0, -1.0};

// The fixture's objects, in file order. Seen from above (world x and y):
//   reversed circle  centre (20, 10), radius 5
//   reversed arc     centre (40, 10), radius 5, from (40, 15) to (35, 10)
//   reversed polyline (60, 0) (70, 0) (70, 10)
//   tilted circle    centre (10, 5): an ellipse 5 across and 4 up
//   tilted polyline  (30, -3) (50, -3) (50, 5), at elevation 5
//   tilted arc       centre (80, 5), from (85, 5) to (80, 9)
//   reversed multiline text, tilted linear dimension
enum TiltedItem : std::size_t {
    kDownCircle,
    kDownArc,
    kDownPolyline,
    kTiltCircle,
    kTiltPolyline,
    kTiltArc,
    kDownText,
    kTiltDimension,
    kTiltedItems
};

struct TiltedDrawing {
    Harness h;
    Session& s = h.session();
    std::vector<Handle> items;

    TiltedDrawing() {
        std::ifstream in(file_test::io_data("extrusion_edits.dxf"), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        auto d = zendral_io::dxf_read::read(bytes.str());
        EXPECT_TRUE(d.ok());
        if (!d.ok()) return;
        for (const zendral_model::EntityPtr& e : d->model) items.push_back(e->handle);
        EXPECT_EQ(items.size(), std::size_t{kTiltedItems});
        s.docs[s.current].drawing = std::make_shared<const zendral_model::Drawing>(std::move(*d));
    }
    const zendral_model::Drawing& drawing() const { return *s.docs[s.current].drawing; }
    const Entity& entity(Handle h) const { return **drawing().entity(h); }
    const Entity& item(TiltedItem k) const { return entity(items.at(k)); }
    Handle line(Vec2 a, Vec2 b) {
        auto added =
            make_mut(s.docs[s.current].drawing)
                .add(zendral_model::Space::model(), zendral_model::Common{},
                     zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
        EXPECT_TRUE(added);
        return *added;
    }
    json run(const char* name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": " << error_text(r);
        return r.ok() ? r->get() : json();
    }
};

bool tilted_near(Vec2 a, Vec2 b, double tol = 1e-9) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

bool tilted_near3(Vec3 a, Vec3 b, double tol = 1e-9) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
           std::fabs(a.z - b.z) <= tol;
}

std::string tilted_show(Vec2 p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

void tilted_expect_grips(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                         const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_TRUE(tilted_near(got[k], want[k], 1e-6))
            << what << " grip " << k << ": " << tilted_show(got[k]) << " for "
            << tilted_show(want[k]);
}

TEST(TiltedEdits, GripsLieWhereTheObjectsAreDrawn) {
    TiltedDrawing f;
    const double c45 = 5.0 * std::sqrt(0.5);
    struct Case {
        TiltedItem item;
        std::vector<Vec2> grips;
    };
    const std::vector<Case> cases = {
        {kDownCircle, {{20, 10}, {25, 10}, {20, 15}, {15, 10}, {20, 5}}},
        {kDownArc, {{40, 15}, {40 - c45, 10 + c45}, {35, 10}, {40, 10}}},
        {kDownPolyline, {{60, 0}, {65, 0}, {70, 0}, {70, 5}, {70, 10}}},
        // The tilted plane's y is seen shortened by 0.8.
        {kTiltCircle, {{10, 5}, {15, 5}, {10, 9}, {5, 5}, {10, 1}}},
        {kTiltPolyline, {{30, -3}, {40, -3}, {50, -3}, {50, 1}, {50, 5}}},
        {kTiltArc, {{85, 5}, {80 + c45, 5 + 0.8 * c45}, {80, 9}, {80, 5}}},
    };
    for (const Case& c : cases) {
        auto grips = f.s.grips_of(f.items[c.item]);
        ASSERT_TRUE(grips.ok());
        tilted_expect_grips(*grips, c.grips, "item " + std::to_string(c.item));
    }
}

TEST(TiltedEdits, GripStretchMovesTheDrawnPointWithinThePlane) {
    struct Case {
        TiltedItem item;
        std::size_t grip;
        Vec2 to;
        std::vector<Vec2> after; // the drawn grips after the drag
    };
    const std::vector<Case> cases = {
        // A vertex drawn at (50, 5) dragged to (55, 7): held at (55, 12.5).
        {kTiltPolyline, 4, {55, 7}, {{30, -3}, {40, -3}, {50, -3}, {52.5, 2}, {55, 7}}},
        // The top quadrant dragged up by 2: the radius in the plane is 7.5.
        {kTiltCircle, 2, {10, 11}, {{10, 5}, {17.5, 5}, {10, 11}, {2.5, 5}, {10, -1}}},
        // The centre moves the whole arc.
        {kTiltArc,
         3,
         {82, 6},
         {{87, 6}, {82 + 5 * std::sqrt(0.5), 6 + 4 * std::sqrt(0.5)}, {82, 10}, {82, 6}}},
        {kDownCircle, 1, {27, 10}, {{20, 10}, {27, 10}, {20, 17}, {13, 10}, {20, 3}}},
    };
    for (const Case& c : cases) {
        TiltedDrawing f;
        const Vec3 normal = f.item(c.item).common.extrusion;
        f.run("grip.stretch",
              {{"handle", f.items[c.item].hex()}, {"index", c.grip}, {"to", {c.to.x, c.to.y}}});
        const Entity& e = f.item(c.item);
        EXPECT_EQ(e.common.extrusion, normal) << c.item;
        tilted_expect_grips(zendral_model::drawn_grips(e), c.after,
                            "item " + std::to_string(c.item));
    }
    // The polyline keeps its elevation: the dragged vertex is held at y 12.5.
    TiltedDrawing f;
    f.run("grip.stretch",
          {{"handle", f.items[kTiltPolyline].hex()}, {"index", 4}, {"to", {55, 7}}});
    const auto* pl = f.item(kTiltPolyline).kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(pl);
    EXPECT_DOUBLE_EQ(pl->elevation, 5.0);
    EXPECT_TRUE(tilted_near(pl->vertices[2].p, {55, 12.5}));
}

TEST(TiltedEdits, ObjectSnapsFindTheDrawnPoints) {
    namespace snap = zendral_engine::snap;
    TiltedDrawing f;
    const double c45 = 5.0 * std::sqrt(0.5);
    struct Case {
        std::uint32_t mode;
        Vec2 cursor;
        Vec2 want;
        const char* what;
        double tol = 1e-6;
    };
    const std::vector<Case> cases = {
        {snap::kCenter, {10.3, 5.2}, {10, 5}, "tilted circle, centre"},
        {snap::kQuadrant, {10.2, 8.8}, {10, 9}, "tilted circle, top"},
        {snap::kQuadrant, {14.8, 5.1}, {15, 5}, "tilted circle, right"},
        {snap::kEndpoint, {50.2, 4.8}, {50, 5}, "tilted polyline, end"},
        {snap::kMidpoint, {40.2, -2.9}, {40, -3}, "tilted polyline, midpoint"},
        {snap::kEndpoint, {80.1, 8.9}, {80, 9}, "tilted arc, end"},
        {snap::kCenter, {80.2, 5.1}, {80, 5}, "tilted arc, centre"},
        // The nearest point of an ellipse is taken on its outline drawn to a
        // thousandth of its size.
        {snap::kNearest, {10.0, 9.3}, {10, 9}, "tilted circle, nearest", 1e-2},
        {snap::kEndpoint, {35.1, 10.1}, {35, 10}, "reversed arc, end"},
        {snap::kMidpoint, {36.6, 13.4}, {40 - c45, 10 + c45}, "reversed arc, midpoint"},
        {snap::kQuadrant, {25.1, 10.0}, {25, 10}, "reversed circle, quadrant"},
        {snap::kEndpoint, {70.1, 9.9}, {70, 10}, "reversed polyline, end"},
    };
    for (const Case& c : cases) {
        const auto hit = snap::osnap(f.drawing(), zendral_model::Space::model(), c.mode,
                                     std::nullopt, false, c.cursor.x, c.cursor.y, 0.5);
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->kind, c.mode) << c.what;
        EXPECT_TRUE(tilted_near(hit->point, c.want, c.tol))
            << c.what << ": " << tilted_show(hit->point);
    }
}

// The independent reader's view of the planar objects of a saved drawing, in
// world coordinates (the io test script), or null where it is not installed.
json tilted_world_view(const zendral_model::Drawing& d, const std::filesystem::path& dir) {
    const auto tags = zendral_io::dxf_write::tags_for(d, zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    const std::string bytes = zendral_dxf::write_ascii_as(tags, true);
    auto back = zendral_io::dxf_read::read(bytes);
    EXPECT_TRUE(back.ok());
    if (back.ok()) {
        // Our reader reads back every object with its plane.
        std::vector<const Entity*> was, now;
        for (const zendral_model::EntityPtr& e : d.model) was.push_back(e.get());
        for (const zendral_model::EntityPtr& e : back->model) now.push_back(e.get());
        EXPECT_EQ(now.size(), was.size());
        for (std::size_t k = 0; k < std::min(was.size(), now.size()); ++k) {
            EXPECT_EQ(now[k]->common.extrusion, was[k]->common.extrusion) << k;
            EXPECT_EQ(now[k]->kind.id(), was[k]->kind.id()) << k;
        }
    }
    std::filesystem::create_directories(dir);
    const auto path = dir / "edited.dxf";
    std::ofstream(path, std::ios::binary) << bytes;
    if (!zendral_io::test::independent_reader_present()) return nullptr;
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    const auto run = zendral_io::test::run_dxf_audit(root / "io/tests/data/dxf_plane_points.py",
                                                     {path.string()});
    EXPECT_TRUE(run && run->status == 0) << (run ? run->output : "the reader did not run");
    if (!run || run->status != 0) return nullptr;
    return json::parse(run->output, nullptr, false);
}

// The objects of the independent view of one type, in file order.
std::vector<json> tilted_of_type(const json& view, const std::string& type) {
    std::vector<json> out;
    if (!view.is_array()) return out;
    for (const json& e : view)
        if (e.value("type", "") == type) out.push_back(e);
    return out;
}

bool tilted_near_json(const json& p, Vec3 want) {
    return p.is_array() && p.size() == 3 &&
           tilted_near3({p[0].get<double>(), p[1].get<double>(), p[2].get<double>()}, want, 1e-6);
}

TEST(TiltedEdits, ReversedObjectsAreEditedWhereTheyAreDrawnAndKeepTheirPlane) {
    TiltedDrawing f;
    const Handle cut = f.line({37, 0}, {37, 20});
    const Handle reach = f.line({60, 15}, {80, 15});

    // OFFSET: the circle drawn about (20, 10) grows to radius 7 about it.
    const json offset = f.run(
        "offset", {{"handle", f.items[kDownCircle].hex()}, {"distance", 2}, {"side", {30, 10}}});
    const Handle ring = *Handle::parse_hex(offset.value("handle", ""));
    EXPECT_EQ(f.entity(ring).common.extrusion, kDownNormal);
    tilted_expect_grips(zendral_model::drawn_grips(f.entity(ring)),
                        {{20, 10}, {27, 10}, {20, 17}, {13, 10}, {20, 3}}, "offset circle");

    // TRIM: the arc cut at the line x = 37, where it is drawn at (37, 14);
    // the part towards (35, 10) goes.
    const json trimmed = f.run(
        "trim",
        {{"handle", f.items[kDownArc].hex()}, {"edges", {cut.hex()}}, {"pick", {35.3, 11.8}}});
    ASSERT_EQ(trimmed["handles"].size(), 1u);
    const Handle arc = *Handle::parse_hex(trimmed["handles"][0].get<std::string>());
    EXPECT_EQ(f.entity(arc).common.extrusion, kDownNormal);
    const std::vector<Vec2> arc_grips = zendral_model::drawn_grips(f.entity(arc));
    ASSERT_EQ(arc_grips.size(), 4u);
    EXPECT_TRUE(tilted_near(arc_grips[0], {40, 15}, 1e-9)) << tilted_show(arc_grips[0]);
    EXPECT_TRUE(tilted_near(arc_grips[2], {37, 14}, 1e-9)) << tilted_show(arc_grips[2]);

    // EXTEND: the polyline's end drawn at (70, 10) runs on to the line y = 15.
    const Handle pl = f.items[kDownPolyline];
    f.run("extend", {{"handle", pl.hex()}, {"edges", {reach.hex()}}, {"pick", {70, 9}}});
    // FILLET: its corner drawn at (70, 0) rounded with radius 2.
    f.run("fillet",
          {{"h1", pl.hex()}, {"h2", pl.hex()}, {"p1", {65, 0}}, {"p2", {70, 5}}, {"radius", 2}});
    // STRETCH: its end moved up by 5.
    f.run("stretch", {{"window", {{69, 14}, {71, 16}}}, {"delta", {0, 5}}});
    EXPECT_EQ(f.entity(pl).common.extrusion, kDownNormal);
    const auto* poly = f.entity(pl).kind.get<zendral_model::LwPolyline>();
    ASSERT_TRUE(poly);
    const std::vector<Vec2> corners{{60, 0}, {68, 0}, {70, 2}, {70, 20}};
    ASSERT_EQ(poly->vertices.size(), corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k)
        EXPECT_TRUE(tilted_near(poly->vertices[k].p, corners[k], 1e-9))
            << k << " " << tilted_show(poly->vertices[k].p);

    // What the independent reader sees of the edited objects, in world
    // coordinates, before EXPLODE takes the polyline apart.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_tilted_edits_" + std::to_string(::getpid()));
    const json view = tilted_world_view(f.drawing(), dir);
    if (!view.is_null()) {
        const std::vector<json> circles = tilted_of_type(view, "CIRCLE");
        ASSERT_EQ(circles.size(), 3u) << view.dump();
        EXPECT_TRUE(tilted_near_json(circles[2]["center"], {20, 10, 0})) << circles[2].dump();
        EXPECT_TRUE(tilted_near_json(circles[2]["extrusion"], kDownNormal));
        EXPECT_DOUBLE_EQ(circles[2]["radius"].get<double>(), 7.0);
        const std::vector<json> arcs = tilted_of_type(view, "ARC");
        ASSERT_EQ(arcs.size(), 2u) << view.dump();
        // Seen from below the arc runs from (37, 14) to (40, 15).
        const json& down = arcs[1];
        EXPECT_TRUE(tilted_near_json(down["extrusion"], kDownNormal)) << down.dump();
        EXPECT_TRUE(tilted_near_json(down["start"], {37, 14, 0})) << down.dump();
        EXPECT_TRUE(tilted_near_json(down["end"], {40, 15, 0})) << down.dump();
        const std::vector<json> polylines = tilted_of_type(view, "LWPOLYLINE");
        ASSERT_EQ(polylines.size(), 2u) << view.dump();
        const json& points = polylines[0]["points"];
        ASSERT_EQ(points.size(), 4u) << polylines[0].dump();
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(tilted_near_json(points[k], {corners[k].x, corners[k].y, 0}))
                << polylines[0].dump();
    }
    std::filesystem::remove_all(dir);

    // EXPLODE: two lines and the corner's arc, drawn where the polyline was.
    const json pieces = f.run("explode", {{"handles", {pl.hex()}}});
    ASSERT_EQ(pieces["handles"].size(), 3u);
    const Entity& corner = f.entity(*Handle::parse_hex(pieces["handles"][1].get<std::string>()));
    ASSERT_TRUE(corner.kind.get<zendral_model::Arc>());
    EXPECT_EQ(corner.common.extrusion, kDownNormal);
    const std::vector<Vec2> ends = zendral_model::drawn_grips(corner);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_TRUE(tilted_near(ends[3], {68, 2}, 1e-9)) << tilted_show(ends[3]);
    EXPECT_TRUE((tilted_near(ends[0], {68, 0}, 1e-9) && tilted_near(ends[2], {70, 2}, 1e-9)) ||
                (tilted_near(ends[0], {70, 2}, 1e-9) && tilted_near(ends[2], {68, 0}, 1e-9)))
        << tilted_show(ends[0]) << " " << tilted_show(ends[2]);
}

TEST(TiltedEdits, TiltedObjectsStretchAndExplodeWithinTheirPlane) {
    TiltedDrawing f;
    // STRETCH: the vertex drawn at (50, 5) moves up by 4 within the plane.
    f.run("stretch", {{"window", {{49, 4}, {51, 6}}}, {"delta", {0, 4}}});
    const Entity& pl = f.item(kTiltPolyline);
    EXPECT_EQ(pl.common.extrusion, kTiltedNormal);
    tilted_expect_grips(zendral_model::drawn_grips(pl),
                        {{30, -3}, {40, -3}, {50, -3}, {50, 3}, {50, 9}}, "stretched polyline");

    // EXPLODE: its lines hold the world points of the plane, at elevation 5.
    const json pieces = f.run("explode", {{"handles", {f.items[kTiltPolyline].hex()}}});
    ASSERT_EQ(pieces["handles"].size(), 2u);
    const std::vector<std::pair<Vec3, Vec3>> lines = {{{30, -3, 4}, {50, -3, 4}},
                                                      {{50, -3, 4}, {50, 9, 13}}};
    for (std::size_t k = 0; k < 2; ++k) {
        const Entity& e = f.entity(*Handle::parse_hex(pieces["handles"][k].get<std::string>()));
        const auto* l = e.kind.get<zendral_model::Line>();
        ASSERT_TRUE(l) << k;
        EXPECT_TRUE(tilted_near3(l->a, lines[k].first, 1e-9)) << k;
        EXPECT_TRUE(tilted_near3(l->b, lines[k].second, 1e-9)) << k;
    }

    // A tilted circle cuts a line where it is drawn: the ellipse crosses
    // y = 5 at x = 5 and 15.
    const Handle across = f.line({0, 5}, {20, 5});
    const json trimmed = f.run(
        "trim",
        {{"handle", across.hex()}, {"edges", {f.items[kTiltCircle].hex()}}, {"pick", {10, 5}}});
    ASSERT_EQ(trimmed["handles"].size(), 2u);
    std::vector<double> cuts;
    for (const json& h : trimmed["handles"]) {
        const auto* l =
            f.entity(*Handle::parse_hex(h.get<std::string>())).kind.get<zendral_model::Line>();
        ASSERT_TRUE(l);
        cuts.push_back(std::fabs(l->a.x - 10.0) < std::fabs(l->b.x - 10.0) ? l->a.x : l->b.x);
    }
    std::sort(cuts.begin(), cuts.end());
    EXPECT_NEAR(cuts[0], 5.0, 1e-3);
    EXPECT_NEAR(cuts[1], 15.0, 1e-3);
}

TEST(TiltedEdits, PlaneEditsOfTiltedObjectsAreRefusedAndChangeNothing) {
    struct Case {
        const char* command;
        std::function<json(TiltedDrawing&)> args;
    };
    const std::vector<Case> cases = {
        {"offset",
         [](TiltedDrawing& f) {
             return json{
                 {"handle", f.items[kTiltCircle].hex()}, {"distance", 1}, {"side", {20, 5}}};
         }},
        {"trim",
         [](TiltedDrawing& f) {
             const Handle edge = f.line({80, 0}, {80, 20});
             return json{
                 {"handle", f.items[kTiltArc].hex()}, {"edges", {edge.hex()}}, {"pick", {84, 6}}};
         }},
        {"extend",
         [](TiltedDrawing& f) {
             const Handle edge = f.line({20, -10}, {20, 10});
             return json{{"handle", f.items[kTiltPolyline].hex()},
                         {"edges", {edge.hex()}},
                         {"pick", {31, -3}}};
         }},
        {"fillet",
         [](TiltedDrawing& f) {
             const Handle other = f.line({0, 20}, {20, 20});
             return json{{"h1", f.items[kTiltCircle].hex()},
                         {"h2", other.hex()},
                         {"p1", {10, 9}},
                         {"p2", {10, 20}},
                         {"radius", 1}};
         }},
        {"fillet",
         [](TiltedDrawing& f) {
             const Handle pl = f.items[kTiltPolyline];
             return json{{"h1", pl.hex()},
                         {"h2", pl.hex()},
                         {"p1", {40, -3}},
                         {"p2", {50, 1}},
                         {"radius", 1}};
         }},
        {"explode",
         [](TiltedDrawing& f) {
             return json{{"handles", {f.items[kTiltDimension].hex()}}};
         }},
    };
    for (const Case& c : cases) {
        TiltedDrawing f;
        const json args = c.args(f);
        const auto before = f.s.docs[f.s.current].drawing;
        const auto r = f.s.execute(c.command, args);
        EXPECT_NE(error_text(r).find("tilted plane"), std::string::npos)
            << c.command << ": " << error_text(r);
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << c.command;
    }
}

TEST(TiltedEdits, TypedOffsetRefusesATiltedPickAndAsksAgain) {
    TiltedDrawing f;
    (void)f.h.echoed();
    for (const char* line : {"offset", "1", "10,9"}) ASSERT_TRUE(f.h.type(line).ok()) << line;
    const std::vector<std::string> said = f.h.echoed();
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "The object lies in a tilted plane (its extrusion is not along the Z "
                        "axis) and cannot be edited in the XY plane."),
              said.end());
    EXPECT_EQ(f.h.prompt(), "OFFSET Select object to offset or [Exit/Undo] <Exit>:");
    // The next pick, on the reversed circle, is offset.
    for (const char* line : {"25,10", "30,10"}) ASSERT_TRUE(f.h.type(line).ok()) << line;
    EXPECT_EQ(f.drawing().model.size(), std::size_t{kTiltedItems} + 1);
}

} // namespace
