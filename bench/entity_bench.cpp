// Kind-independent entity operations over a drawing-sized mix of entities:
// primitives feed extents, selection, snapping and the renderer on every
// rebuild; transforms run for every moved, copied or pasted entity.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "zendral_model/entity_json.hpp"
#include "zendral_model/entity_ops.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Mat3;

constexpr std::size_t kEntities = 100000;

// One entity of the kind for slot i of the mix, placed by i so that no two
// are alike.
EntityKind make(std::size_t slot, std::size_t i) {
    const double x = static_cast<double>(i % 1000) * 10.0;
    const double y = static_cast<double>(i / 1000) * 10.0;
    switch (slot) {
    case 0:
        return {Line{{x, y, 0}, {x + 5, y + 3, 0}}};
    case 1: {
        LwPolyline p;
        for (int k = 0; k < 8; ++k) {
            p.vertices.push_back({{x + k, y + (k % 2)}, k % 3 == 0 ? 0.4 : 0.0, 0.0, 0.0});
        }
        p.closed = i % 2 == 0;
        return {p};
    }
    case 2:
        return {Arc{{x, y, 0}, 2.0, 0.3, 2.5}};
    case 3:
        return {Circle{{x, y, 0}, 1.5}};
    case 4: {
        Text t;
        t.insert = {x, y, 0};
        t.height = 2.5;
        t.value = "LABEL";
        return {t};
    }
    case 5: {
        Insert ins;
        ins.block = "DOOR";
        ins.insert = {x, y, 0};
        Attrib a;
        a.text.insert = {x + 1, y, 0};
        a.text.value = "D1";
        ins.attribs = {a};
        return {ins};
    }
    case 6: {
        MText m;
        m.insert = {x, y, 0};
        m.height = 2.5;
        m.width = 40;
        m.contents = "First line\\PSecond line";
        return {m};
    }
    case 7: {
        Dimension d;
        d.kind.v = DimKind::Linear{0.0};
        d.p13 = {x, y, 0};
        d.p14 = {x + 8, y, 0};
        d.defpt = {x + 8, y + 3, 0};
        d.textMid = {x + 4, y + 3, 0};
        return {d};
    }
    case 8: {
        Hatch h;
        h.pattern = "ANSI31";
        h.loops = {HatchLoop{{{{x, y}, 0, 0, 0},
                              {{x + 4, y}, 0, 0, 0},
                              {{x + 4, y + 4}, 0.5, 0, 0},
                              {{x, y + 4}, 0, 0, 0}},
                             true,
                             {}}};
        return {h};
    }
    case 9: {
        zendral_geom::Spline s;
        s.degree = 3;
        s.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        s.control = {{x, y}, {x + 1, y + 2}, {x + 3, y + 2}, {x + 4, y}, {x + 6, y + 1}};
        return {s};
    }
    case 10:
        return {Ellipse{{x, y, 0}, {3, 1, 0}, 0.5, 0.0, 3.0}};
    default:
        return {Leader{{{x, y, 0}, {x + 2, y + 2, 0}, {x + 4, y + 2, 0}}, true, false, "Standard"}};
    }
}

// A drawing's mix, in hundredths: mostly lines and polylines, then arcs,
// circles and annotation, a few hatches, splines, ellipses and leaders.
std::vector<EntityKind> drawing() {
    static const int weights[] = {40, 15, 10, 8, 8, 5, 4, 3, 2, 2, 2, 1};
    std::vector<std::size_t> slots;
    for (std::size_t s = 0; s < std::size(weights); ++s) slots.insert(slots.end(), weights[s], s);
    std::vector<EntityKind> out;
    out.reserve(kEntities);
    for (std::size_t i = 0; i < kEntities; ++i) out.push_back(make(slots[i % slots.size()], i));
    return out;
}

void BM_Prims100k(benchmark::State& state) {
    const std::vector<EntityKind> all = drawing();
    std::size_t prims = 0;
    for (auto _ : state) {
        prims = 0;
        for (const EntityKind& k : all) {
            const Prims p = k.prims();
            prims += p.size();
            benchmark::DoNotOptimize(p.data());
        }
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_Prims100k)->Unit(benchmark::kMillisecond);

void BM_Transform100k(benchmark::State& state) {
    std::vector<EntityKind> all = drawing();
    // A mirror in a slanted line takes every rule's mirror path and turns
    // angles; it keeps sizes, so repeated runs stay bounded.
    const Mat3 m = Mat3::mirror({0, 0}, {1, 2});
    for (auto _ : state) {
        for (EntityKind& k : all) k.transform(m);
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_Transform100k)->Unit(benchmark::kMillisecond);

void BM_Grips100k(benchmark::State& state) {
    const std::vector<EntityKind> all = drawing();
    for (auto _ : state) {
        for (const EntityKind& k : all) {
            const std::vector<Vec2> g = k.grips();
            benchmark::DoNotOptimize(g.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_Grips100k)->Unit(benchmark::kMillisecond);

// The compact JSON text of every entity's kind, as listings, comparison and
// duplicate removal write it; one buffer reused for all of them.
void BM_EntityJson100k(benchmark::State& state) {
    const std::vector<EntityKind> all = drawing();
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const EntityKind& k : all) {
            out.clear();
            append_json(out, k);
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntities));
}
BENCHMARK(BM_EntityJson100k)->Unit(benchmark::kMillisecond);

} // namespace
