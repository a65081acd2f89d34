// AREA of one closed polyline of 100,000 vertices, every tenth piece an arc:
// run as the command with the polyline's handle (Session::execute, the
// lookup, the bulged area and the length together), and the corner polygon
// of the same size given as points. The figure asked for is the command on
// the polyline, under 5 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/inquiry/measure.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using zendral_geom::Vec2;

constexpr std::size_t kVertices = 100'000;

// The corners of a wavy ring around the origin.
std::vector<Vec2> ring() {
    std::vector<Vec2> out;
    out.reserve(kVertices);
    for (std::size_t i = 0; i < kVertices; ++i) {
        const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / kVertices;
        const double r = 1000.0 + 5.0 * std::sin(64.0 * t);
        out.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return out;
}

struct Setup {
    Session session = Session::empty();
    nlohmann::json args;
};

Setup polyline_drawing() {
    zendral_model::LwPolyline pl;
    pl.closed = true;
    for (Vec2 p : ring()) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    for (std::size_t i = 0; i < kVertices; i += 10) pl.vertices[i].bulge = 0.1;
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    auto h = d.add(zendral_model::Space::model(), zendral_model::Common{},
                   zendral_model::EntityKind{std::move(pl)});
    if (!h) std::abort();
    Setup s;
    s.session.open_drawing(std::move(d), "Drawing1", std::nullopt);
    s.args = {{"handle", h->hex()}};
    return s;
}

void BM_AreaOfPolyline(benchmark::State& state) {
    Setup s = polyline_drawing();
    for (auto _ : state) {
        auto r = s.session.execute("area", s.args);
        if (!r.ok()) std::abort();
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_AreaOfPolyline)->Unit(benchmark::kMillisecond);

// The measure alone, without the command's checks around it.
void BM_ObjectArea(benchmark::State& state) {
    Setup s = polyline_drawing();
    const auto h = zendral_model::Handle::parse_hex(s.args["handle"].get<std::string>());
    if (!h) std::abort();
    for (auto _ : state) {
        auto r = zendral_engine::cmd::inquiry::object_area(s.session, *h);
        if (!r.ok()) std::abort();
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_ObjectArea)->Unit(benchmark::kMillisecond);

void BM_AreaOfCorners(benchmark::State& state) {
    const std::vector<Vec2> corners = ring();
    for (auto _ : state) {
        const auto m = zendral_engine::cmd::inquiry::area_of(corners);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_AreaOfCorners)->Unit(benchmark::kMillisecond);

} // namespace
