// The canvas mesh built on every core: the same bytes as one pass over the
// whole list, for drawings of every kind the canvas meshes, every level of
// simplification and pieces of any size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui::gpu {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

// Fills drawings from integer loops, turns them into display lists with build_space and meshes
// those lists both with build_mesh and with build_mesh_parallel, whose buffers must match. The
// pmesh_ fillers use no random source, so a failing case can be run again as it was. Both builders
// must get the same list, background, lineweight flag, origin and detail, since these shape the
// bytes; only the piece size may differ. Two further tests check that the drawings put the joining
// of pieces to work, and that the default piece size still gives the one-pass result.
Common pmesh_on(const char* layer, Color color = Color::ByLayer{}, int lw_mm100 = -1) {
    Common c;
    c.layer = layer;
    c.color = color;
    // A negative weight leaves the lineweight as Common sets it, while 0 is a real weight and is
    // stored.
    if (lw_mm100 >= 0) c.lineweight = zendral_model::Lineweight::of_mm100(lw_mm100);
    return c;
}

Color pmesh_aci(int i) {
    return Color::Index{static_cast<std::uint8_t>(i)};
}

EntityKind pmesh_line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

zendral_model::LwPolyline pmesh_poly(std::vector<Vec2> pts, bool closed) {
    zendral_model::LwPolyline p;
    for (const Vec2 v : pts) p.vertices.push_back(zendral_geom::PolyVertex::make(v));
    p.closed = closed;
    return p;
}

// A square loop with its lower left corner at the given point; the corners run anticlockwise and
// the first is not repeated at the end.
zendral_model::HatchLoop pmesh_square(Vec2 at, double side) {
    zendral_model::HatchLoop loop;
    loop.outer = true;
    for (const Vec2 c : {Vec2{0, 0}, Vec2{side, 0}, Vec2{side, side}, Vec2{0, side}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(at + c));
    return loop;
}

// Being void lets this helper use ASSERT_TRUE. A refused entity fails the test but returns from
// this helper only, so the filler that called it carries on.
void pmesh_add(Drawing& d, Common c, EntityKind k) {
    ASSERT_TRUE(d.add(Space::model(), std::move(c), std::move(k)));
}

// Lines of every size: most far below a point at the coarser specks, in
// three colours, so that pieces draw specks in the same cells.
void pmesh_lines(Drawing& d) {
    for (int i = 0; i < 3000; ++i) {
        const double x = (i * 37 % 1000) * 0.1;
        const double y = (i * 53 % 700) * 0.1;
        // Nine lines in ten measure 0.02 to 0.10 across, on both sides of the 0.05 speck and far
        // below the 1.0 one; every tenth is 25 across and stays a line.
        const double len = i % 10 == 0 ? 25.0 : 0.02 * (1 + i % 5);
        pmesh_add(d, pmesh_on("0", pmesh_aci(1 + i % 3)), pmesh_line({x, y}, {x + len, y + len / 2}));
    }
}

// Polylines long and short, open and closed, some of them wide.
void pmesh_polylines(Drawing& d) {
    for (int i = 0; i < 800; ++i) {
        const double x = (i % 40) * 2.5;
        // Integer division gives the row, so 800 polylines fill 20 rows of 40; dividing as doubles
        // would slant the rows.
        const double y = (i / 40) * 2.5;
        std::vector<Vec2> pts;
        // Two to ten vertices in a zigzag, at most 0.45 wide and 0.3 high: smaller than the coarse
        // speck, with segments of about 0.3 that are longer than the fine one.
        for (int k = 0; k < 2 + i % 9; ++k) pts.push_back({x + 0.05 * k, y + 0.3 * (k % 2)});
        zendral_model::LwPolyline p = pmesh_poly(pts, i % 3 == 0);
        // The tests on 3, 5 and 7 share no factor, so closing, lineweight and width meet in every
        // combination; polyline 105 has all three.
        if (i % 7 == 0) p.const_width = 0.2;
        pmesh_add(d, pmesh_on("0", pmesh_aci(1 + i % 4), i % 5 == 0 ? 50 : -1), EntityKind{p});
    }
}

void pmesh_texts(Drawing& d) {
    for (int i = 0; i < 300; ++i) {
        zendral_model::Text t;
        t.insert = {(i % 20) * 6.0, (i / 20) * 3.0, 0.0};
        // Every fourth text is far smaller than the finest speck, the others are larger than the
        // coarsest.
        t.height = i % 4 == 0 ? 0.01 : 1.5;
        t.value = "Plan " + std::to_string(i);
        pmesh_add(d, pmesh_on("0", pmesh_aci(2 + i % 2)), EntityKind{t});
    }
}

void pmesh_hatches(Drawing& d) {
    for (int i = 0; i < 200; ++i) {
        zendral_model::Hatch h;
        const bool solid = i % 2 == 0;
        h.solid = solid;
        h.pattern = solid ? "SOLID" : "ANSI31";
        h.scale = 0.05;
        // Size goes by threes and fill by twos, so solid and patterned hatches both come tiny and
        // large: hatch 0 is solid and tiny, 3 patterned and tiny, 2 solid and large.
        h.loops.push_back(pmesh_square({(i % 20) * 3.0, (i / 20) * 3.0}, i % 3 == 0 ? 0.01 : 2.0));
        pmesh_add(d, pmesh_on("0", pmesh_aci(1 + i % 6)), EntityKind{h});
    }
}

void pmesh_blocks(Drawing& d) {
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
    const EntityKind parts[] = {pmesh_line({0, 0}, {1, 0}), pmesh_line({0, 0}, {0, 1}),
                                EntityKind{zendral_model::Circle{{0.5, 0.5, 0.0}, 0.4}}};
    for (const EntityKind& k : parts) {
        zendral_model::Entity e;
        // These entities go straight into the block and not through Drawing::add, so their handles
        // are drawn from the drawing's own counter here.
        e.handle = zendral_model::Handle{d.next_handle++};
        e.kind = k;
        block->entities.push(std::move(e));
    }
    d.blocks["Door"] = std::move(block);
    for (int i = 0; i < 600; ++i) {
        zendral_model::Insert ins;
        ins.block = "Door";
        ins.insert = {(i % 30) * 1.5, (i / 30) * 1.5, 0.0};
        // At 0.005 the door's unit lines shrink to 0.005, a tenth of the fine speck, while the
        // other inserts keep their full size.
        const double s = i % 4 == 0 ? 0.005 : 1.0;
        ins.scale = {s, s, 1.0};
        ins.rotation = 0.1 * i;
        pmesh_add(d, pmesh_on("0", pmesh_aci(1 + i % 5)), EntityKind{ins});
    }
}

// Layers of their own colours and weights, tiny lines on both sides of
// masks (so that the cuts count specks some pieces leave out), points,
// construction lines and rays.
void pmesh_mixed(Drawing& d) {
    for (const char* name : {"Walls", "Doors", "Hidden"}) d.layers.push_back(zendral_model::Layer::make(name));
    d.layer_mut("Walls")->color = Color::Index{1};
    // The mesh takes 3.78 points to a millimetre and draws strokes over one point as quads: 0.70
    // mm gives 2.646 points, so lines with this weight move from the line buffer to the quads when
    // lineweights are shown.
    d.layer_mut("Walls")->lineweight = zendral_model::Lineweight::of_mm100(70);
    d.layer_mut("Doors")->color = Color::Index{5};
    d.layer_mut("Hidden")->on = false;
    const char* layers[] = {"0", "Walls", "Doors", "Hidden"};
    for (int i = 0; i < 2000; ++i) {
        // 4 and 25 share no factor, so every kind in the switch lands on every layer, the one
        // switched off included: 20 of each pair over the 2000 entities.
        const char* layer = layers[i % 4];
        const double x = (i * 17 % 400) * 0.05;
        const double y = (i * 29 % 300) * 0.05;
        switch (i % 25) {
        case 0:
            pmesh_add(d, pmesh_on(layer),
                      EntityKind{zendral_model::Wipeout{{{x, y}, {x + 1, y}, {x + 1, y + 1}}}});
            break;
        case 1:
            pmesh_add(d, pmesh_on(layer), EntityKind{zendral_model::Point{{x, y, 0.0}, 0.0}});
            break;
        case 2:
            pmesh_add(d, pmesh_on(layer),
                      EntityKind{zendral_model::XLine{{{x, y, 0}, {1, 1, 0}}}});
            break;
        case 3:
            pmesh_add(d, pmesh_on(layer), EntityKind{zendral_model::Ray{{{x, y, 0}, {0, 1, 0}}}});
            break;
        case 4:
            pmesh_add(d, pmesh_on(layer, Color::Index{3}),
                      EntityKind{pmesh_poly({{x, y}, {x + 3, y}, {x + 3, y + 2}}, true)});
            break;
        default:
            pmesh_add(d, pmesh_on(layer, i % 3 == 0 ? Color{Color::ByLayer{}} : pmesh_aci(1 + i % 7)),
                      pmesh_line({x, y}, {x + 0.01, y + 0.015}));
            break;
        }
    }
}

// A filler with the name that a failure message shows for it.
struct PmeshDrawing {
    const char* name;
    std::function<void(Drawing&)> fill;
};

// Runs 6 drawings, 2 lineweight settings, 5 details, 2 backgrounds and 4 piece sizes, 480
// comparisons in all. The one-pass mesh is built once for each set of four piece sizes.
TEST(GpuMeshParallel, IsTheWholeListsMeshByteForByte) {
    const PmeshDrawing drawings[] = {
        {"lines", pmesh_lines},   {"polylines", pmesh_polylines}, {"texts", pmesh_texts},
        {"hatches", pmesh_hatches}, {"blocks", pmesh_blocks},   {"mixed layers and colours", pmesh_mixed},
    };
    struct Detail {
        const char* name;
        MeshDetail detail;
    };
    // A speck of 0 turns simplification off, so the plain window case tests culling alone.
    const auto detail = [](double speck, std::optional<Bounds2> window) {
        MeshDetail d;
        d.speck = speck;
        d.window = window;
        return d;
    };
    const Detail details[] = {
        {"exact", {}},
        {"fine specks", detail(0.05, std::nullopt)},
        {"coarse specks", detail(1.0, std::nullopt)},
        {"window", detail(0.0, Bounds2{{5, 5}, {30, 20}})},
        {"specks in a window", detail(0.5, Bounds2{{2, 1}, {60, 40}})},
    };
    // Masks are filled with the background and foreground-coloured primitives contrast with it, so
    // a piece meshed with the wrong background would show in the bytes.
    const std::array<std::uint8_t, 3> backgrounds[] = {{34, 40, 47}, {255, 255, 255}};
    for (const PmeshDrawing& p : drawings) {
        SCOPED_TRACE(p.name);
        Drawing d = Drawing::new_metric();
        p.fill(d);
        for (const bool lineweights : {false, true}) {
            zendral_render::Options opts;
            opts.tolerance = 0.01;
            opts.text = true;
            opts.fill = true;
            opts.lineweights = lineweights;
            const zendral_render::DisplayList list =
                zendral_render::build_space(d, Space::model(), opts, false);
            // More than 100 primitives means that even pieces of 64 cut the list at least once.
            ASSERT_GT(list.prims.size(), 100u);
            // Coordinates are stored relative to this point, so one origin has to serve both
            // builders.
            const Vec2 origin = mesh_origin(list.bounds, {10, 10}, 20.0);
            for (const Detail& dt : details) {
                for (const auto& background : backgrounds) {
                    const MeshData whole =
                        build_mesh(list, background, lineweights, origin, dt.detail);
                    // The largest size cuts the list in two pieces, the
                    // first two thirds of it: the program's own piece size
                    // is larger than these lists, which it would mesh as
                    // one piece on the calling thread.
                    const std::size_t largest = list.prims.size() * 2 / 3;
                    ASSERT_LT(largest, list.prims.size());
                    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                                    largest}) {
                        SCOPED_TRACE(std::string(dt.name) + (lineweights ? ", lineweights" : "") +
                                     ", pieces of " + std::to_string(piece));
                        const MeshData side = build_mesh_parallel(list, background, lineweights,
                                                                  origin, dt.detail, piece);
                        ASSERT_EQ(side.lines, whole.lines);
                        ASSERT_EQ(side.fills, whole.fills);
                        ASSERT_EQ(side.quads, whole.quads);
                        // A cut holds the counts of fill vertices, line vertices and quads that
                        // come before it in the whole mesh, so a piece's own counts must be
                        // shifted by what earlier pieces put out.
                        ASSERT_EQ(side.cuts, whole.cuts);
                        EXPECT_FALSE(side.uploaded);
                    }
                }
            }
        }
    }
}

// The cases above mean something only where pieces draw specks in the same
// cells and masks cut between them: the lines and the mixed drawing do.
TEST(GpuMeshParallel, PiecesMeetInSpeckCellsAndAtMasks) {
    Drawing d = Drawing::new_metric();
    pmesh_mixed(d);
    const zendral_render::DisplayList list =
        zendral_render::build_space(d, Space::model(), zendral_render::Options{}, false);
    MeshDetail coarse;
    coarse.speck = 1.0;
    const Vec2 origin = mesh_origin(list.bounds, {10, 10}, 20.0);
    const MeshData whole = build_mesh(list, {0, 0, 0}, false, origin, coarse);
    // Also guards the call to back() at the end, which needs at least one cut.
    ASSERT_FALSE(whole.cuts.empty());
    // Meshing each half alone gives more specks than the whole list has.
    zendral_render::DisplayList first = list;
    // Only the primitives are halved. The points stay whole, because a primitive finds its own by
    // position in the shared point list.
    first.prims.resize(list.prims.size() / 2);
    zendral_render::DisplayList second = list;
    // Both halves split at the same rounded-down index, so an odd count loses or repeats no
    // primitive.
    second.prims.erase(second.prims.begin(), second.prims.begin() + list.prims.size() / 2);
    const std::size_t halves = build_mesh(first, {0, 0, 0}, false, origin, coarse).quads.size() +
                               build_mesh(second, {0, 0, 0}, false, origin, coarse).quads.size();
    // A cell and colour reached from both halves yields a speck in each when they are meshed
    // apart, but one in the whole list. The two sums differ only if such cells exist.
    EXPECT_GT(halves, whole.quads.size());
    // With no quads before the last cut, a wrong quad count in the cuts could pass unnoticed.
    EXPECT_GT(whole.cuts.back().quads, 0u);
}

// A list under two pieces of the program's own size is still cut, one piece
// a worker, and the mesh is the same bytes as one pass gives.
TEST(GpuMeshParallel, AListOfAFewPiecesIsCutForEveryWorkerAsOnePass) {
    Drawing d = Drawing::new_metric();
    // The four rounds add the same lines at the same places, so later rounds fall into speck cells
    // that the first has already filled.
    for (int i = 0; i < 4; ++i) pmesh_lines(d); // 12,000 lines, specks among them
    const zendral_render::DisplayList list =
        zendral_render::build_space(d, Space::model(), zendral_render::Options{}, false);
    // These two checks tie the list's size to the constants: if either changes so that the list no
    // longer lies between them, the test stops here and does not pass on a case it was not meant
    // for.
    ASSERT_GT(list.prims.size(), 2 * kMinMeshPiece);
    ASSERT_LT(list.prims.size(), kMeshPiece);
    MeshDetail coarse;
    coarse.speck = 1.0;
    const Vec2 origin = mesh_origin(list.bounds, {10, 10}, 20.0);
    const MeshData whole = build_mesh(list, {0, 0, 0}, false, origin, coarse);
    // No piece size is given, so the default decides how the list is cut.
    const MeshData side = build_mesh_parallel(list, {0, 0, 0}, false, origin, coarse);
    EXPECT_EQ(side.lines, whole.lines);
    EXPECT_EQ(side.fills, whole.fills);
    EXPECT_EQ(side.quads, whole.quads);
    EXPECT_EQ(side.cuts, whole.cuts);
}

} // namespace
} // namespace zendral_ui::gpu
