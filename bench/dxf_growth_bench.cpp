// Work that should grow in step with its input, each measured over 1,000,
// 10,000 and 100,000 items so that the figures show the growth: ten times
// the input should cost about ten times the time.
//
// - One hatch of n loops, n - 1 square islands in an outer square (normal
//   style, where every loop is filled by parity; the reader takes at most
//   100,000 loops of a hatch): read from DXF, its outline primitives
//   and box, its fill polygons, its display list, and its save; and the fill
//   polygons of those islands and of n squares nested one in the next under
//   the outer style, where the nesting decides which loops are kept.
// - A drawing of n layouts, each with one line in its paper space: read
//   from DXF and saved.
// - A drawing of n short lines on a grid in model space: saved as ASCII
//   DXF, exported as PNG (at the size of a PNG export) and as PDF; and the drawing of n
//   lines up to 70 units long scattered over 10,000 by 10,000 that the open
//   benchmark reads, exported as PNG and PDF (its lines are several pixels
//   long, where those of the grid are under one).
//
// Every drawing is built once, outside the timing; the DXF bytes read are
// those of our own writer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "dxf_gen.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_render/hatch.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;
using zendral_dxf::Version;
using zendral_geom::Vec2;

std::string dxf_of(const Drawing& d) {
    return zendral_dxf::write_ascii_as(
        zendral_io::dxf_write::tags_for(d, Version::R2018, Version::R2018), true);
}

// Islands of side 1 on a grid of pitch 2, inside one outer square around
// them all.
HatchLoop square(Vec2 at, double side, bool outer) {
    HatchLoop loop;
    loop.outer = outer;
    for (const Vec2 p : {at, at + Vec2{side, 0}, at + Vec2{side, side}, at + Vec2{0, side}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return loop;
}

// The sizes each growth is measured over: 1k, 10k and 100k, and 1M for the
// cheap per-entity steps of a drawing of lines (with wall time, which the
// exporters' threads make the fair figure).
void up_to_100k(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
}
void up_to_1m(benchmark::internal::Benchmark* b) {
    up_to_100k(b);
    b->Arg(1'000'000)->UseRealTime();
}

using MakeDrawing = const Drawing& (*)(std::size_t);

const Drawing& islands_drawing(std::size_t n) {
    static std::map<std::size_t, Drawing> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    Drawing d = Drawing::new_metric();
    Hatch h;
    h.pattern = "ANSI31";
    h.style = 0;
    std::size_t columns = 1;
    while (columns * columns < n) ++columns;
    const double span = 2.0 * static_cast<double>(columns) + 1.0;
    h.loops.push_back(square({0, 0}, span, true));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vec2 at{1.0 + 2.0 * static_cast<double>(i % columns),
                      1.0 + 2.0 * static_cast<double>(i / columns)};
        h.loops.push_back(square(at, 1.0, false));
    }
    if (!d.add(Space::model(), Common{}, EntityKind{std::move(h)}).ok()) std::abort();
    return made.emplace(n, std::move(d)).first->second;
}

const std::string& islands_file(std::size_t n) {
    static std::map<std::size_t, std::string> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    return made.emplace(n, dxf_of(islands_drawing(n))).first->second;
}

const Hatch& the_hatch(const Drawing& d) {
    for (const EntityPtr& e : d.model)
        if (const auto* h = std::get_if<Boxed<Hatch>>(&e->kind.v)) return **h;
    std::abort();
}

void BM_HatchIslandsRead(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string& bytes = islands_file(n);
    {
        auto r = zendral_io::dxf_read::read(bytes);
        if (!r || the_hatch(*r).loops.size() != n) {
            state.SkipWithError("the hatch's loops do not read back");
            return;
        }
    }
    for (auto _ : state) {
        auto r = zendral_io::dxf_read::read(bytes);
        if (!r) std::abort();
        benchmark::DoNotOptimize(r);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["loops"] = static_cast<double>(n);
}
BENCHMARK(BM_HatchIslandsRead)->Apply(up_to_100k);

void BM_HatchIslandsOutline(benchmark::State& state) {
    const Drawing& d = islands_drawing(static_cast<std::size_t>(state.range(0)));
    const EntityKind kind{the_hatch(d)};
    std::size_t made = 0;
    for (auto _ : state) {
        auto p = kind.prims();
        made = p.size();
        benchmark::DoNotOptimize(p);
    }
    // The list's size shows whether it still fits the processor's caches.
    state.counters["prims"] = static_cast<double>(made);
    state.counters["list_bytes"] = static_cast<double>(made * sizeof(Prim));
}
BENCHMARK(BM_HatchIslandsOutline)->Apply(up_to_100k);

void measure_fill_loops(benchmark::State& state, const Hatch& h) {
    std::size_t kept = 0;
    for (auto _ : state) {
        auto p = zendral_render::hatch::fill_loops(h, 0.01);
        kept = p.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["loops"] = static_cast<double>(kept);
}

void BM_HatchIslandsFillLoops(benchmark::State& state) {
    measure_fill_loops(state, the_hatch(islands_drawing(static_cast<std::size_t>(state.range(0)))));
}
BENCHMARK(BM_HatchIslandsFillLoops)->Apply(up_to_100k);

// The same islands under the outer style, and n squares each inside the one
// before (every box holds the probes of all the loops within it): the fill
// polygons after the nesting of the loops is decided.
const Hatch& concentric_hatch(std::size_t n) {
    static std::map<std::size_t, Hatch> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    Hatch h;
    h.pattern = "ANSI31";
    for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i);
        h.loops.push_back(square({k, k}, 2.0 * static_cast<double>(n - i), i == 0));
    }
    return made.emplace(n, std::move(h)).first->second;
}

void BM_HatchNesting(benchmark::State& state, bool concentric) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Hatch h = concentric ? concentric_hatch(n) : the_hatch(islands_drawing(n));
    h.style = 1;
    measure_fill_loops(state, h);
}
BENCHMARK_CAPTURE(BM_HatchNesting, islands, false)->Apply(up_to_100k);
BENCHMARK_CAPTURE(BM_HatchNesting, concentric, true)->Apply(up_to_100k);

// The display list of the space, pattern and all, as a full view draws it.
void BM_HatchIslandsDraw(benchmark::State& state) {
    const Drawing& d = islands_drawing(static_cast<std::size_t>(state.range(0)));
    zendral_render::Options o;
    o.tolerance = 0.01;
    for (auto _ : state) {
        auto l = zendral_render::build_space(d, Space::model(), o, false);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_HatchIslandsDraw)->Apply(up_to_100k);


// n layouts after the bare drawing's two, one line in each paper space.
const Drawing& layouts_drawing(std::size_t n) {
    static std::map<std::size_t, Drawing> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    Drawing d = Drawing::new_metric();
    std::uint64_t next = d.next_handle;
    for (std::size_t i = 0; i < n; ++i) {
        Layout l = Layout::make("Sheet " + std::to_string(i), static_cast<std::uint32_t>(i + 3));
        Line line;
        line.a = {0.0, static_cast<double>(i), 0.0};
        line.b = {10.0, static_cast<double>(i), 0.0};
        l.entities.push(Entity{Handle{next++}, Common{}, EntityKind{line}});
        d.layouts.push_back(std::move(l));
    }
    d.next_handle = next;
    return made.emplace(n, std::move(d)).first->second;
}

const std::string& layouts_file(std::size_t n) {
    static std::map<std::size_t, std::string> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    return made.emplace(n, dxf_of(layouts_drawing(n))).first->second;
}

void BM_LayoutsRead(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string& bytes = layouts_file(n);
    {
        auto r = zendral_io::dxf_read::read(bytes);
        if (!r || r->layouts.size() != n + 2) {
            state.SkipWithError("the layouts do not read back");
            return;
        }
    }
    for (auto _ : state) {
        auto r = zendral_io::dxf_read::read(bytes);
        benchmark::DoNotOptimize(r);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LayoutsRead)->Apply(up_to_100k);


// n short lines on a grid 1000 wide, on eight layers.
const Drawing& lines_drawing(std::size_t n) {
    static std::map<std::size_t, Drawing> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    Drawing d = Drawing::new_metric();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000) * 4.0;
        const double y = static_cast<double>(i / 1000) * 4.0;
        Common c;
        c.layer = "L" + std::to_string(i % 8);
        if (!d.add(Space::model(), std::move(c), EntityKind{Line{{x, y, 0}, {x + 3, y + 1, 0}}})
                 .ok())
            std::abort();
    }
    return made.emplace(n, std::move(d)).first->second;
}

// The DXF save of each generated drawing, as the program's save makes the
// file's bytes.
void BM_Save(benchmark::State& state, MakeDrawing make) {
    const Drawing& d = make(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = zendral_io::dxf_write::file_bytes(d, Version::R2018, false);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_Save, hatch_islands, &islands_drawing)->Apply(up_to_100k);
BENCHMARK_CAPTURE(BM_Save, layouts, &layouts_drawing)->Apply(up_to_100k);
BENCHMARK_CAPTURE(BM_Save, lines, &lines_drawing)->Apply(up_to_1m);

// The same lines saved once and read back, as a drawing opened from its file
// is: it carries what the reader kept of the file (handles, the records it
// does not model), which the save puts back.
const Drawing& read_lines_drawing(std::size_t n) {
    static std::map<std::size_t, Drawing> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    auto d = zendral_io::dxf_read::read(dxf_of(lines_drawing(n)));
    if (!d) std::abort();
    return made.emplace(n, std::move(*d)).first->second;
}

// The save of the lines read from their file, beside the save of the lines
// made in memory.
void BM_SaveRead(benchmark::State& state, MakeDrawing make) {
    BM_Save(state, make);
}
BENCHMARK_CAPTURE(BM_SaveRead, lines, &read_lines_drawing)->Apply(up_to_1m);

// The file of another program (owner handles, its own objects) read: the
// lines scattered over 10,000 by 10,000 that the open benchmark reads.
const Drawing& scattered_drawing(std::size_t n) {
    static std::map<std::size_t, Drawing> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    auto d = zendral_io::dxf_read::read(zendral_bench::dxf_gen::lines(n));
    if (!d) std::abort();
    return made.emplace(n, std::move(*d)).first->second;
}
BENCHMARK_CAPTURE(BM_SaveRead, generated_lines, &scattered_drawing)->Apply(up_to_1m);

// That file with one object of the other program's in its root dictionary
// (an extended record the reader keeps as read): the save then finds the
// written entities, what kept objects may hang under, by their handles.
const Drawing& kept_object_drawing(std::size_t n) {
    static std::map<std::size_t, Drawing> made;
    if (auto it = made.find(n); it != made.end()) return it->second;
    std::string text = zendral_bench::dxf_gen::lines(n);
    const std::string entry = "350\r\n1A\r\n";
    const std::size_t root = text.find(entry);
    const std::size_t end = text.rfind("  0\r\nENDSEC\r\n");
    if (root == std::string::npos || end == std::string::npos || end < root) std::abort();
    text.insert(end, "  0\r\nXRECORD\r\n  5\r\n30\r\n330\r\nC\r\n100\r\nAcDbXrecord\r\n"
                     "  1\r\nkept\r\n");
    text.insert(root + entry.size(), "  3\r\nKEPT_NOTES\r\n350\r\n30\r\n");
    auto d = zendral_io::dxf_read::read(text);
    if (!d || d->foreign->objects.empty()) std::abort();
    return made.emplace(n, std::move(*d)).first->second;
}
BENCHMARK_CAPTURE(BM_SaveRead, kept_object_lines, &kept_object_drawing)->Apply(up_to_1m);


// PNG and PDF of a drawing of lines on a grid and of scattered lines.

void BM_Png(benchmark::State& state, MakeDrawing make) {
    const Drawing& d = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto png = zendral_io::png_framed(d, Space::model(), zendral_io::kPngWidth,
                                          zendral_io::kPngHeight, std::nullopt);
        if (!png) std::abort();
        benchmark::DoNotOptimize(png->data());
    }
}

void BM_Pdf(benchmark::State& state, MakeDrawing make) {
    const Drawing& d = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto pdf = zendral_io::pdf::pdf_sheets(d, {Space::model()}, zendral_io::pdf::PdfOptions{});
        if (!pdf) std::abort();
        benchmark::DoNotOptimize(pdf);
    }
}

BENCHMARK_CAPTURE(BM_Png, lines, &lines_drawing)->Apply(up_to_1m);
BENCHMARK_CAPTURE(BM_Pdf, lines, &lines_drawing)->Apply(up_to_1m);
BENCHMARK_CAPTURE(BM_Png, scattered, &scattered_drawing)->Apply(up_to_1m);
BENCHMARK_CAPTURE(BM_Pdf, scattered, &scattered_drawing)->Apply(up_to_1m);

} // namespace
