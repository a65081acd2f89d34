// Display lists of a large model space: one million mixed entities (lines,
// circles, arcs, closed polylines, references to a small block, points),
// drawn one after another and by the parallel chunked build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

constexpr std::uint64_t kEntities = 1'000'000;

// Built once: a 1000 x 1000 grid of entities, six kinds in turn. The block
// holds a line, a circle and a short polyline.
const Drawing& mixed_model() {
    static const Drawing d = [] {
        Drawing d = Drawing::bare();
        auto blk = std::make_shared<Block>(Block::make("PART"));
        blk->entities.push(Entity{Handle{0x10}, {}, EntityKind{Line{{0, 0, 0}, {2, 0, 0}}}});
        blk->entities.push(Entity{Handle{0x11}, {}, EntityKind{Circle{{1, 1, 0}, 0.5}}});
        LwPolyline part;
        for (Vec2 p : {Vec2{0, 0}, Vec2{2, 0}, Vec2{2, 2}, Vec2{0, 2}})
            part.vertices.push_back(PolyVertex::make(p));
        part.closed = true;
        blk->entities.push(Entity{Handle{0x12}, {}, EntityKind{part}});
        d.blocks["PART"] = std::move(blk);

        for (std::uint64_t i = 0; i < kEntities; ++i) {
            const double x = static_cast<double>(i % 1000) * 4.0;
            const double y = static_cast<double>(i / 1000) * 4.0;
            Common c;
            c.color = Color::Index{static_cast<std::uint8_t>(1 + i % 250)};
            EntityKind kind;
            switch (i % 6) {
            case 0:
                kind = EntityKind{Line{{x, y, 0}, {x + 3, y + 1, 0}}};
                break;
            case 1:
                kind = EntityKind{Circle{{x + 1.5, y + 1.5, 0}, 1.5}};
                break;
            case 2:
                kind = EntityKind{Arc{{x + 1.5, y + 1.5, 0}, 1.2, 0.3, 2.8}};
                break;
            case 3: {
                LwPolyline pl;
                for (Vec2 p : {Vec2{x, y}, Vec2{x + 3, y}, Vec2{x + 3, y + 2}, Vec2{x, y + 3}})
                    pl.vertices.push_back(PolyVertex::make(p));
                pl.closed = true;
                kind = EntityKind{pl};
                break;
            }
            case 4: {
                Insert ins;
                ins.block = "PART";
                ins.insert = {x, y, 0};
                ins.rotation = 0.25 * static_cast<double>(i % 4);
                kind = EntityKind{ins};
                break;
            }
            default:
                kind = EntityKind{Point{{x + 2, y + 2, 0}, 0.0}};
                break;
            }
            if (!d.add(Space::model(), c, std::move(kind)).ok()) std::abort();
        }
        return d;
    }();
    return d;
}

zendral_render::Options options() {
    zendral_render::Options o;
    o.tolerance = 0.01; // a canvas at a modest zoom
    return o;
}

void report(benchmark::State& state, const zendral_render::DisplayList& l) {
    state.counters["prims"] = static_cast<double>(l.prims.size());
    state.counters["points"] = static_cast<double>(l.points.size());
}

// The space build, parallel for a model space of this size.
void BM_BuildSpaceParallel(benchmark::State& state) {
    const Drawing& d = mixed_model();
    const zendral_render::Options o = options();
    zendral_render::DisplayList l;
    for (auto _ : state) {
        l = zendral_render::build_space(d, Space::model(), o, false);
        benchmark::DoNotOptimize(l.prims.data());
    }
    report(state, l);
}
BENCHMARK(BM_BuildSpaceParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same entities drawn one after another on the calling thread.
void BM_BuildSpaceSequential(benchmark::State& state) {
    const Drawing& d = mixed_model();
    const zendral_render::Options o = options();
    std::vector<const Entity*> es;
    es.reserve(d.model.size());
    for (const auto& e : d.model.iter()) es.push_back(e.get());
    zendral_render::DisplayList l;
    for (auto _ : state) {
        zendral_render::Builder b(o);
        zendral_render::detail::draw_in_order(b, d, es, nullptr, nullptr);
        l = std::move(b.list);
        benchmark::DoNotOptimize(l.prims.data());
    }
    report(state, l);
}
BENCHMARK(BM_BuildSpaceSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
