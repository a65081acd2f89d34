// The display list of a drawing of 10,000 dimensions of mixed kinds, none with
// a block, so that every one is laid out from its definition: the whole
// model-space build (in parallel, as the canvas builds it) and the same
// entities built one after another on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;

constexpr int kDimensions = 10'000;

// Dimension i sits in cell (i mod 100, i / 100) of a 100 by 100 grid of
// 40-unit cells; its kind cycles through linear, aligned, rotated, ordinate
// (X and Y), radius, diameter, jogged radius, angular from two lines,
// angular by three points and arc length.
Dimension mixed_dimension(int i) {
    const double x = 40.0 * (i % 100), y = 40.0 * (i / 100);
    const Vec3 o{x, y, 0};
    const double len = 10.0 + (i % 7);
    Dimension d;
    d.style = "Standard";
    switch (i % 11) {
    case 0:
        d.kind = DimKind{DimKind::Linear{0.0}};
        d.p13 = o;
        d.p14 = o + Vec3{len, 3, 0};
        d.defpt = o + Vec3{len, 8, 0};
        break;
    case 1:
        d.kind = DimKind{DimKind::Aligned{}};
        d.p13 = o;
        d.p14 = o + Vec3{len, 5, 0};
        d.defpt = d.p14 + Vec3{-2, 6, 0};
        break;
    case 2:
        d.kind = DimKind{DimKind::Linear{0.5}};
        d.p13 = o;
        d.p14 = o + Vec3{len, 2, 0};
        d.defpt = d.p14 + Vec3{-3, 7, 0};
        break;
    case 3:
    case 4:
        d.kind = DimKind{DimKind::Ordinate{i % 11 == 3}};
        d.defpt = o;
        d.p13 = o + Vec3{len, 6, 0};
        d.p14 = d.p13 + Vec3{4, 9, 0};
        break;
    case 5:
        d.kind = DimKind{DimKind::Radius{}};
        d.defpt = o + Vec3{15, 15, 0};
        d.p15 = d.defpt + Vec3{std::cos(0.3 * i), std::sin(0.3 * i), 0} * len;
        break;
    case 6: {
        d.kind = DimKind{DimKind::Diameter{}};
        const Vec3 c = o + Vec3{15, 15, 0};
        const Vec3 u = Vec3{std::cos(0.2 * i), std::sin(0.2 * i), 0} * len;
        d.defpt = c - u;
        d.p15 = c + u;
        break;
    }
    case 7:
        d.kind = DimKind{DimKind::Radius{}};
        d.defpt = o + Vec3{-30, -30, 0};
        d.p15 = d.defpt + Vec3{std::cos(0.8), std::sin(0.8), 0} * 50.0;
        d.marks.jogged = JoggedRadius{o + Vec3{5, 4, 0}, o + Vec3{10, 9, 0}};
        break;
    case 8:
        d.kind = DimKind{DimKind::Angular{}};
        d.p13 = o;
        d.p14 = o + Vec3{20, 0, 0};
        d.defpt = o;
        d.p15 = o + Vec3{12, 12, 0};
        d.p16 = o + Vec3{14, 6, 0};
        break;
    case 9:
        d.kind = DimKind{DimKind::Angular3P{}};
        d.p15 = o + Vec3{15, 2, 0};
        d.p13 = d.p15 + Vec3{12, 3, 0};
        d.p14 = d.p15 + Vec3{-10, 8, 0};
        d.defpt = d.p15 + Vec3{1, 14, 0};
        break;
    default:
        d.kind = DimKind{DimKind::ArcLength{}};
        d.p15 = o;
        d.p13 = o + Vec3{len, 0, 0};
        d.p14 = o + Vec3{0, len, 0};
        d.defpt = o + Vec3{len, len, 0} * 0.9;
        break;
    }
    return d;
}

Drawing dimension_drawing() {
    Drawing d = Drawing::new_metric();
    DimStyle iso = DimStyle::iso25();
    iso.name = "Standard";
    d.dim_styles.front() = iso;
    for (int i = 0; i < kDimensions; ++i)
        if (!d.add(Space::model(), Common{}, EntityKind{Boxed<Dimension>(mixed_dimension(i))}).ok())
            std::abort();
    return d;
}

zendral_render::Options options() {
    zendral_render::Options o;
    o.tolerance = 0.01;
    return o;
}

void BM_BuildSpaceOfTenThousandDimensions(benchmark::State& state) {
    const Drawing d = dimension_drawing();
    const zendral_render::Options o = options();
    std::size_t prims = 0;
    for (auto _ : state) {
        zendral_render::DisplayList l = zendral_render::build_space(d, Space::model(), o, false);
        prims = l.prims.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["prims"] = static_cast<double>(prims);
}
BENCHMARK(BM_BuildSpaceOfTenThousandDimensions)->Unit(benchmark::kMillisecond);

void BM_BuildTenThousandDimensionsOnOneThread(benchmark::State& state) {
    const Drawing d = dimension_drawing();
    const zendral_render::Options o = options();
    for (auto _ : state) {
        zendral_render::DisplayList l = zendral_render::build_entities(d, d.model, o);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_BuildTenThousandDimensionsOnOneThread)->Unit(benchmark::kMillisecond);

} // namespace
