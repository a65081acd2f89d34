// Spline-fit old-style polylines (two- and three-dimensional) and a smoothed
// polygon mesh, as another program writes them: each holds the vertices its
// fit made, which are drawn, and the frame control vertices they were fitted
// to. Both lists are read, and every save in every release writes both back,
// so that the independent reader finds the same heads and the same vertices
// with the same flags as in the file read. A frame moves with its polyline;
// once the drawn vertices change without it, it no longer belongs and the
// save writes a plain polyline.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "../tool_check.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_io {
namespace {

using zendral_geom::PolyVertex;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::LwPolyline;
using zendral_model::Polyline3d;
using zendral_model::PolyMesh;

constexpr const char* kFixture = "spline_fit_polylines.dxf";
const std::filesystem::path kKindsScript = zendral_test::data_dir() / "dxf_mesh_kinds.py";

constexpr Handle kPlane{0x2A};
constexpr Handle kSpace{0x2B};
constexpr Handle kMesh{0x2C};

const Entity* entity_of(const Drawing& d, Handle h) {
    const auto* e = d.entity(h);
    if (e == nullptr) ADD_FAILURE() << "no entity " << h.hex();
    return e ? e->get() : nullptr;
}

template <class K>
const K* kind_of(const Drawing& d, Handle h) {
    const Entity* e = entity_of(d, h);
    const K* k = e ? e->kind.get<K>() : nullptr;
    if (e != nullptr && k == nullptr) ADD_FAILURE() << h.hex() << " is a " << e->kind.tag();
    return k;
}

TEST(DxfSplineFrame, ReadWithTheFitDrawnAndTheFrameKept) {
    const Drawing d = test::fixture_drawing(kFixture);
    EXPECT_EQ(d.model.size(), 3u);
    EXPECT_TRUE(d.dropped_records.empty());

    const auto* plane = kind_of<LwPolyline>(d, kPlane);
    ASSERT_NE(plane, nullptr);
    EXPECT_TRUE(plane->heavy);
    EXPECT_EQ(plane->vertices.size(), 9u);
    EXPECT_TRUE(plane->framed());
    EXPECT_EQ(plane->frame, (std::vector<PolyVertex>{PolyVertex::make({0, 0}),
                                                     PolyVertex::make({10, 20}),
                                                     PolyVertex::make({20, -10}),
                                                     PolyVertex::make({30, 10})}));
    EXPECT_EQ(plane->curve_type, 6);
    // Drawn through the fitted vertices: the curve runs from (0, 0) to
    // (30, 10), well below the frame's top corner (10, 20) and above its
    // bottom one (20, -10).
    const auto box = zendral_model::extents::entity_bounds(d, *entity_of(d, kPlane), 0);
    EXPECT_NEAR(box.max.y, 10.0, 1e-9);
    EXPECT_NEAR(box.min.y, 0.0, 1e-9);

    const auto* space = kind_of<Polyline3d>(d, kSpace);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->points.size(), 7u);
    EXPECT_TRUE(space->framed());
    EXPECT_EQ(space->frame, (std::vector<Vec3>{{40, 0, 0}, {50, 20, 5}, {60, 0, 10}}));
    EXPECT_EQ(space->curve_type, 5);
    EXPECT_EQ(space->points.front(), (Vec3{40, 0, 0}));

    const auto* mesh = kind_of<PolyMesh>(d, kMesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices.size(), 16u);
    EXPECT_EQ(mesh->m, 4u);
    EXPECT_EQ(mesh->n, 4u);
    EXPECT_TRUE(mesh->framed());
    ASSERT_EQ(mesh->frame.size(), 9u);
    EXPECT_EQ(mesh->frame_m, 3u);
    EXPECT_EQ(mesh->frame_n, 3u);
    EXPECT_EQ(mesh->frame[4], (Vec3{10, 40, 8}));
    EXPECT_EQ(mesh->smooth_type, 6);
}

// The same entity of two drawings holds the same payload.
void expect_same(const Drawing& got, const Drawing& want, Handle h) {
    const Entity* a = entity_of(got, h);
    const Entity* b = entity_of(want, h);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->kind, b->kind) << h.hex();
}

TEST(DxfSplineFrame, EverySaveWritesTheFitAndTheFrame) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    const Drawing d = test::fixture_drawing(kFixture);
    ASSERT_EQ(d.model.size(), 3u);
    // What the independent reader finds in the file read.
    const auto original = test::reader_array(kKindsScript, zendral_test::data_dir() / kFixture);
    ASSERT_TRUE(original);
    ASSERT_EQ(original->size(), 3u) << original->dump();
    EXPECT_EQ(original->at(0).at("flags"), 4);
    EXPECT_EQ(original->at(1).at("flags"), 12);
    EXPECT_EQ(original->at(2).at("flags"), 20);

    static const test::ScratchDir dir("zendral-spline-frame");
    test::ReaderChecks theirs_of{kKindsScript};
    for (const test::SaveRelease& r : test::kSaveReleases) {
        for (const bool binary : {false, true}) {
            const std::string label = std::string(r.name) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(label);
            const auto bytes = write_with(d, "frames.dxf", SaveAs{binary, r.version});
            ASSERT_TRUE(bytes) << bytes.error().display();
            const auto path = dir.path / (std::string(r.name) + (binary ? "b" : "a") + ".dxf");
            test::write_bytes(path, *bytes);

            const auto back = test::read_file(path);
            ASSERT_TRUE(back);
            for (const Handle h : {kPlane, kSpace, kMesh}) expect_same(*back, d, h);

            theirs_of.add(label, path, [&original](const nlohmann::json& theirs) {
                ASSERT_EQ(theirs.size(), 3u) << theirs.dump();
                for (std::size_t i = 0; i < 3; ++i) {
                    SCOPED_TRACE(i);
                    for (const char* key :
                         {"mode", "flags", "vertices", "m", "n", "curveType", "vertexFlags"})
                        EXPECT_EQ(theirs.at(i).at(key), original->at(i).at(key)) << key;
                }
            });
        }
    }
    theirs_of.run();
}

// An edit of the drawn vertices leaves the frame behind; a move takes it
// along. What the save writes of each, by the independent reader: the head
// flags and the vertex flags.
struct FrameEdit {
    const char* what;
    std::function<void(zendral_model::EntityKind&)> edit;
    bool framed;
    int flags;
    std::vector<int> vertex_flags;
};

TEST(DxfSplineFrame, AFrameGoesOnlyWithTheVerticesItBelongsTo) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    const std::vector<int> fitted = {8, 8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16};
    const std::vector<FrameEdit> edits = {
        {"moved",
         [](zendral_model::EntityKind& k) { k.transform(zendral_geom::Mat3::translate({5, 7})); },
         true, 4, fitted},
        {"turned and mirrored",
         [](zendral_model::EntityKind& k) {
             k.transform(zendral_geom::Mat3::rotate_about({3, 1}, 0.7));
             k.transform(zendral_geom::Mat3::mirror({0, 0}, {1, 1}));
         },
         true, 4, fitted},
        {"a fitted vertex dragged",
         [](zendral_model::EntityKind& k) { k.get<LwPolyline>()->vertices[3].p.y += 1.0; },
         false, 0, std::vector<int>(9, 0)},
    };
    const Drawing read = test::fixture_drawing(kFixture);
    static const test::ScratchDir dir("zendral-spline-frame-edit");
    test::ReaderChecks theirs_of{kKindsScript};
    for (const FrameEdit& f : edits) {
        SCOPED_TRACE(f.what);
        Drawing d = read;
        ASSERT_TRUE(d.modify_entity(kPlane, [&](Entity& e) { f.edit(e.kind); }));
        const auto* edited = kind_of<LwPolyline>(d, kPlane);
        ASSERT_NE(edited, nullptr);
        ASSERT_EQ(edited->framed(), f.framed);
        if (f.framed) {
            // The frame moved as the vertices did: its first corner is
            // still the curve's start.
            EXPECT_NEAR(edited->frame.front().p.dist(edited->vertices.front().p), 0.0, 1e-9);
        }

        const auto bytes = write_with(d, "frames.dxf", SaveAs{});
        ASSERT_TRUE(bytes) << bytes.error().display();
        const auto path = dir.path / (std::to_string(&f - edits.data()) + ".dxf");
        test::write_bytes(path, *bytes);
        const auto back = test::read_file(path);
        ASSERT_TRUE(back);
        const auto* again = kind_of<LwPolyline>(*back, kPlane);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->vertices, edited->vertices);
        EXPECT_EQ(again->framed(), f.framed);
        if (f.framed) {
            EXPECT_EQ(again->frame, edited->frame);
        } else {
            EXPECT_TRUE(again->frame.empty());
        }
        theirs_of.add(f.what, path, [f](const nlohmann::json& theirs) {
            ASSERT_EQ(theirs.size(), 3u) << theirs.dump();
            EXPECT_EQ(theirs.at(0).at("flags"), f.flags);
            EXPECT_EQ(theirs.at(0).at("vertexFlags"), f.vertex_flags);
        });
    }
    theirs_of.run();
}

} // namespace
} // namespace zendral_io
