// The parametric overlay's share of a grip drag in a drawing of 1,000
// constraints: a chain of 125 rectangles, each held by four coincident
// corners, horizontal top and bottom, a vertical side and an aligned length
// on its bottom, the rectangles joined at a corner. Each move of a drag
// makes a new drawing revision, so the overlay asks constraints.inspect and
// constraints.dof again and lays bars and labels out once; every other
// frame only lays them out for the view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_constraints/bar.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_ui/parametric/parametric_annotation.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace {

namespace zm = zendral_model;
namespace pm = zendral_ui::parametric;
using zm::ConstraintType;
using zm::Handle;
using zm::SubKind;

constexpr int kRectangles = 125;

zm::GeomRef at(Handle h, SubKind k) {
    return {h, {k, 0}};
}

zm::Drawing chain() {
    zm::Drawing d = zm::Drawing::new_metric();
    std::uint32_t next = 1;
    const auto line = [&](double ax, double ay, double bx, double by) {
        return *d.add(zm::Space::model(), zm::Common{}, {zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    };
    const auto constrain = [&](zm::ConstraintKind kind, std::vector<zm::GeomRef> refs,
                               std::string name = {}, std::string expr = {}) {
        d.constraints.push_back({next++, kind, std::move(refs), std::move(name), std::move(expr)});
    };
    Handle previous{};
    for (int i = 0; i < kRectangles; ++i) {
        const double x = 3.0 * i;
        const Handle bottom = line(x, 0, x + 2, 0);
        const Handle right = line(x + 2, 0, x + 2, 1);
        const Handle top = line(x + 2, 1, x, 1);
        const Handle left = line(x, 1, x, 0);
        constrain({ConstraintType::coincident}, {at(bottom, SubKind::end), at(right, SubKind::start)});
        constrain({ConstraintType::coincident}, {at(right, SubKind::end), at(top, SubKind::start)});
        constrain({ConstraintType::coincident}, {at(top, SubKind::end), at(left, SubKind::start)});
        constrain({ConstraintType::coincident}, {at(left, SubKind::end), at(bottom, SubKind::start)});
        constrain({ConstraintType::horizontal}, {at(bottom, SubKind::whole)});
        constrain({ConstraintType::horizontal}, {at(top, SubKind::whole)});
        if (i > 0) {
            constrain({ConstraintType::horizontal},
                      {at(previous, SubKind::end), at(bottom, SubKind::start)});
        } else {
            constrain({ConstraintType::vertical}, {at(left, SubKind::whole)});
        }
        constrain({ConstraintType::distance, zm::DistAxis::aligned}, {at(bottom, SubKind::whole)},
                  "d" + std::to_string(i + 1), "2");
        previous = bottom;
    }
    if (d.constraints.size() != 1000) std::abort();
    return d;
}

// The whole chain on a canvas of 1600 × 900 points.
pm::ViewMap whole_view() {
    return pm::ViewMap{{0, 0, 1600, 900}, {187.0, 0.5}, 1600.0 / 380.0};
}

const pm::TextMeasure kMeasure = [](std::string_view t, float size) {
    return zendral_geom::Vec2{0.55 * size * static_cast<double>(t.size()), size * 1.2};
};

// What one frame lays out and paints from the cached records.
std::size_t layout(const zm::Drawing& d, const pm::Cache& cache, const pm::ViewMap& view) {
    pm::Shapes shapes;
    for (const pm::Annotation& a : pm::annotations(d, cache.glyphs, view, kMeasure)) {
        pm::paint_annotation(shapes, a, {34, 40, 47, 255});
    }
    const zm::ParametricSettings& s = d.parametric.settings;
    const pm::Grouping g = pm::group(cache.glyphs, s);
    const std::vector<pm::PlacedBar> placed = pm::place_bars(g.bars, cache.dof, view);
    pm::paint_bars(shapes, g.coincident, g.bars, placed, view, pm::bar_fade(s.barTransparency), {});
    pm::paint_overall(shapes, cache.dof, s, view.rect, {34, 40, 47, 255}, kMeasure);
    return shapes.size();
}

void BM_OverlayFrameFromCachedRecords(benchmark::State& state) {
    const zm::Drawing d = chain();
    pm::Cache cache;
    cache.glyphs = *pm::glyphs_from_json(zendral_constraints::to_json(zendral_constraints::glyphs(d)));
    const pm::ViewMap view = whole_view();
    std::size_t shapes = 0;
    for (auto _ : state) {
        shapes = layout(d, cache, view);
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
    state.counters["records"] = static_cast<double>(cache.glyphs.size());
}
BENCHMARK(BM_OverlayFrameFromCachedRecords)->Unit(benchmark::kMillisecond);

// One move of a drag as the overlay sees it: a new revision, both queries
// run through the session and read back, then the frame's layout.
void BM_OverlayAfterADragMove(benchmark::State& state) {
    zendral_engine::Session session = zendral_engine::Session::empty();
    session.open_drawing(chain(), "chain.dxf", std::nullopt);
    const pm::ViewMap view = whole_view();
    pm::Cache cache;
    for (auto _ : state) {
        session.touch();
        if (!pm::refresh(cache, session)) state.SkipWithError("the cache was not refilled");
        benchmark::DoNotOptimize(layout(*session.docs[session.current].drawing, cache, view));
    }
    state.counters["records"] = static_cast<double>(cache.glyphs.size());
    state.counters["objects"] = static_cast<double>(cache.dof.objects.size());
}
BENCHMARK(BM_OverlayAfterADragMove)->Unit(benchmark::kMillisecond);

// The two queries alone, without the overlay reading their answers.
void BM_InspectAndDofQueries(benchmark::State& state) {
    zendral_engine::Session session = zendral_engine::Session::empty();
    session.open_drawing(chain(), "chain.dxf", std::nullopt);
    for (auto _ : state) {
        auto inspected = session.execute("constraints.inspect", nlohmann::json::object());
        auto dof = session.execute("constraints.dof", nlohmann::json{{"handles", nlohmann::json::array()}});
        if (!inspected || !dof) state.SkipWithError("a query failed");
        benchmark::DoNotOptimize(inspected);
        benchmark::DoNotOptimize(dof);
    }
}
BENCHMARK(BM_InspectAndDofQueries)->Unit(benchmark::kMillisecond);

} // namespace
