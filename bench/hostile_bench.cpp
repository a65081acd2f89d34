// The hostile drawings: small files whose block references fan out over many
// levels, nest into cycles or form huge arrays, or lie far from the origin.
// Each file is timed for the steps that stand between opening it and its
// first picture: reading, the extents of model space (zoom to extents),
// building model space's display list, and painting that list to a
// 1600 × 1000 PNG; the far drawings (SVG too) also for the canvas's first
// frame after the zoom, with the grid, the isometric grid and a tracking
// path. Cycles of two blocks with fan-out 5 and 50 ("Cycle/") are generated
// and timed through every walk over block content: drawing, plotting,
// extents, object snap, a pick and a crossing window, and an explode with
// the drawing after it. Every step should stay well under a second whatever
// the block structure or the coordinates.
//
// Below them, drawings too large for the corpus, generated in memory (see
// "extreme drawings").
//
// The folder is ZENDRAL_HOSTILE_DIR when set, else the shared corpus.
//
// Beside them, extremes that outside tools and crashes make: the queries of
// the control channel on one polyline of a million vertices (the bounded
// reply against the whole record it used to be), a save into a folder
// crowded with files, which first deletes what killed runs left there, and
// long scripts: 10,000 to 100,000 lines that each draw a circle, typed or
// with JSON arguments, fed to a session from start to end, whose time per
// line must not grow with the length of the script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/alloc_count.hpp"
#include "support/hostile_files.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_io/svg_read.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace {

namespace fs = std::filesystem;
using zendral_model::Drawing;
using zendral_model::Space;
namespace raster = zendral_render::raster;

using bench_support::hostile_dir;
using bench_support::slurp;

std::optional<Drawing> open(const std::string& bytes) {
    auto r = zendral_io::dxf_read::read(bytes);
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::optional<Drawing> open_file(const fs::path& file) {
    if (file.extension() != ".svg") return open(slurp(file));
    auto r = zendral_io::svg_read::read(slurp(file));
    if (!r) return std::nullopt;
    return std::move(*r);
}

void BM_Read(benchmark::State& state, const fs::path& file) {
    const std::string bytes = slurp(file);
    for (auto _ : state) {
        auto d = open(bytes);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(&*d);
    }
}

void BM_Extents(benchmark::State& state, const fs::path& file) {
    const auto d = open(slurp(file));
    if (!d) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        const auto box = d->extents(Space::model());
        benchmark::DoNotOptimize(box);
    }
}

void BM_BuildSpace(benchmark::State& state, const fs::path& file) {
    const auto d = open(slurp(file));
    if (!d) {
        state.SkipWithError("read failed");
        return;
    }
    std::size_t prims = 0;
    std::size_t vertices = 0;
    std::uint64_t units = 0;
    for (auto _ : state) {
        const zendral_render::DisplayList l =
            zendral_render::build_space(*d, Space::model(), {}, false);
        prims = l.prims.size();
        vertices = l.points.size() + l.tris.size();
        units = l.inserts;
        benchmark::DoNotOptimize(l.prims.data());
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["units"] = static_cast<double>(units);
}

// Open, zoom to extents, build and paint: what the first frame costs.
void BM_FirstPicture(benchmark::State& state, const fs::path& file) {
    const std::string bytes = slurp(file);
    for (auto _ : state) {
        const auto d = open(bytes);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        zendral_geom::Bounds2 box = d->extents(Space::model());
        if (box.is_empty()) box = {{0, 0}, {1, 1}};
        const zendral_render::DisplayList l =
            zendral_render::build_space(*d, Space::model(), {}, false);
        const raster::View view = raster::View::fit(box, 1600, 1000, 0.05);
        const auto png = raster::render_png(l, view, {1.0f, 0.0f, {33, 40, 48}, true});
        if (!png) {
            state.SkipWithError("no picture");
            return;
        }
        benchmark::DoNotOptimize(png->data());
    }
}

// --- The canvas's first frame of a far drawing ---

namespace canvas = zendral_ui::canvas;
using zendral_engine::Session;

// Open, zoom to extents, and the canvas's figures of that view: its display
// list painted, the grid (rectangular, then isometric) and a polar tracking
// path with its circle through the far point.
void BM_FarFrame(benchmark::State& state, const fs::path& file) {
    std::size_t shapes = 0;
    for (auto _ : state) {
        std::optional<Drawing> d = open_file(file);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        Session s = Session::empty();
        s.canvas_size = {1600, 1000};
        s.open_drawing(std::move(*d), "far", std::nullopt);
        s.settings.gridmode = true;
        if (!s.execute("zoom", nlohmann::json{{"mode", "extents"}})) {
            state.SkipWithError("zoom failed");
            return;
        }
        const canvas::ViewMap view =
            canvas::ViewMap::of_view(canvas::Rect{0, 0, 1600, 1000}, s.docs[s.current].view());
        canvas::CanvasState c;
        canvas::keep_list(c, s, std::vector<std::pair<zendral_geom::Bounds2, double>>{
                                    {view.visible(), 1.0 / view.scale}});
        canvas::Shapes out;
        if (c.main_list)
            canvas::draw_list(out, view, *c.main_list, {33, 40, 48}, false,
                              canvas::prim_boxes(*c.main_list));
        for (bool iso : {false, true}) {
            s.settings.isodraft = iso;
            canvas::draw_grid(out, s, view, zendral_ui::theme::dark_tokens());
        }
        namespace tracking = zendral_engine::snap::tracking;
        tracking::Track track;
        track.point = view.center;
        track.paths.push_back({{tracking::PathShape::Line{view.center, {1, 0}}}, "Polar", view.center});
        tracking::PathShape::Circle around;
        around.centre = view.center;
        around.radius = 0.5 * view.rect.height() / view.scale;
        track.paths.push_back({{around}, "Extension", view.center});
        canvas::draw_tracking(out, view, {}, track, zendral_ui::theme::dark_tokens(), nullptr);
        shapes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["shapes"] = static_cast<double>(shapes);
}

// --- Cycles of blocks with fan-out ---

// Block C0 holds `fanout` references to C1 (0.37 apart from x = 2), C1 a
// circle and a reference back to C0; model space one reference to C0, `top`.
struct CycleDrawing {
    Session s = Session::empty();
    zendral_model::Handle top;
};

CycleDrawing cycle_drawing(int fanout) {
    CycleDrawing out;
    Session& s = out.s;
    zendral_engine::select::install(s.aids);
    s.canvas_size = {1600, 1000};
    s.new_drawing(false);
    Drawing& d = **s.doc_mut();
    const auto block = [&](const std::string& name, std::vector<zendral_model::EntityKind> kinds) {
        auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        for (auto& k : kinds) {
            zendral_model::Entity e;
            e.handle = zendral_model::Handle{d.next_handle++};
            e.kind = std::move(k);
            b->entities.push(std::move(e));
        }
        d.blocks[name] = std::move(b);
    };
    const auto ref = [](const std::string& name, double x) {
        zendral_model::Insert ins;
        ins.block = name;
        ins.insert = {x, 0, 0};
        return zendral_model::EntityKind{ins};
    };
    std::vector<zendral_model::EntityKind> refs;
    for (int i = 0; i < fanout; ++i) refs.push_back(ref("C1", 2.0 + 0.37 * i));
    block("C0", std::move(refs));
    block("C1", {zendral_model::EntityKind{zendral_model::Circle{{0, 0, 0}, 1.0}}, ref("C0", 2.0)});
    out.top = s.add_entity(ref("C0", 0.0)).value();
    return out;
}

enum class Walk { Draw, Plot, Extents, Snap, Pick, Crossing, Explode };

void BM_Cycle(benchmark::State& state, int fanout, Walk walk) {
    CycleDrawing cycle = cycle_drawing(fanout);
    const Session& s = cycle.s;
    std::size_t count = 0;
    for (auto _ : state) {
        const Drawing& d = *s.docs[s.current].drawing;
        switch (walk) {
        case Walk::Draw:
        case Walk::Plot:
            count = zendral_render::build_space(d, Space::model(), {}, walk == Walk::Plot).prims.size();
            break;
        case Walk::Extents: {
            const auto box = d.extents(Space::model());
            benchmark::DoNotOptimize(box);
            break;
        }
        case Walk::Snap: {
            const auto hit = zendral_engine::snap::osnap(d, Space::model(),
                                                         zendral_engine::snap::kCenter, std::nullopt,
                                                         false, 3.0, 0.0, 2.0);
            count = hit ? 1 : 0;
            break;
        }
        case Walk::Pick:
            count = zendral_engine::select::pick(d, Space::model(), 3.0, 0.0, 2.0) ? 1 : 0;
            break;
        case Walk::Crossing:
            count = zendral_engine::select::select_window(d, Space::model(), {{2.5, -0.5}, {3.5, 0.5}},
                                                          true)
                        .size();
            break;
        case Walk::Explode: {
            state.PauseTiming();
            CycleDrawing fresh = cycle_drawing(fanout);
            state.ResumeTiming();
            if (!fresh.s.execute("explode", nlohmann::json{{"handles", {fresh.top.hex()}}})) {
                state.SkipWithError("explode failed");
                return;
            }
            count = zendral_render::build_space(*fresh.s.docs[fresh.s.current].drawing,
                                                Space::model(), {}, false)
                        .prims.size();
            break;
        }
        }
    }
    state.counters["count"] = static_cast<double>(count);
}

const bool registered = [] {
    std::vector<fs::path> files;
    std::error_code ec;
    std::vector<fs::path> far;
    for (const auto& ent : fs::directory_iterator(hostile_dir(), ec)) {
        if (ent.path().extension() == ".dxf") files.push_back(ent.path());
        if (ent.path().filename().string().starts_with("far_")) far.push_back(ent.path());
    }
    std::sort(files.begin(), files.end());
    std::sort(far.begin(), far.end());
    for (const fs::path& f : far) {
        benchmark::RegisterBenchmark(("FarFrame/" + f.filename().string()).c_str(), BM_FarFrame, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    const std::pair<const char*, Walk> walks[] = {
        {"Draw", Walk::Draw},   {"Plot", Walk::Plot},         {"Extents", Walk::Extents},
        {"Snap", Walk::Snap},   {"Pick", Walk::Pick},         {"Crossing", Walk::Crossing},
        {"Explode", Walk::Explode}};
    for (int fanout : {5, 50}) {
        for (const auto& [name, walk] : walks) {
            benchmark::RegisterBenchmark(
                ("Cycle/" + std::string(name) + "/fanout" + std::to_string(fanout)).c_str(), BM_Cycle,
                fanout, walk)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const fs::path& f : files) {
        const std::string name = f.stem().string();
        benchmark::RegisterBenchmark(("Read/" + name).c_str(), BM_Read, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Extents/" + name).c_str(), BM_Extents, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BuildSpace/" + name).c_str(), BM_BuildSpace, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("FirstPicture/" + name).c_str(), BM_FirstPicture, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

// ------------------------------------------------ extreme drawings, generated
//
// Drawings too large for the corpus, made here: a single-line text and a
// one-word multiline text of 5 MiB, each in the stroke font of a new
// drawing's standard style and in an outline font, a table of 1,000 ×
// 1,000 cells, and hatches of 10,000, 30,000 and 100,000 boundary loops (a
// square with a square inside it per cell of a slightly irregular grid,
// ANSI31 pattern, outer island style). Each is timed through what a user
// meets: opening its DXF, the first frame (zoom to extents and the display
// list the canvas builds for it), a zoom into the middle at 32 times, saving
// it as DXF, exporting it as PDF and plotting it as PNG and SVG fitted to the
// page. `peak_bytes` is the most memory live at once during the step, above
// what was live before it.

namespace extreme {

using namespace zendral_model;

constexpr std::size_t kTextBytes = 5u << 20; // 5 MiB

// Words and blanks, cut to `bytes`.
std::string words(std::size_t bytes) {
    static const char* const kWords[] = {"Lorem", "ipsum", "dolor", "sit", "amet", "42", "7.5"};
    std::string s;
    s.reserve(bytes + 16);
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        if (i) s += ' ';
        s += kWords[(i * 5) % std::size(kWords)];
    }
    s.resize(bytes);
    return s;
}

// One word of letters, no blank anywhere.
std::string one_word(std::size_t bytes) {
    std::string s(bytes, 'x');
    for (std::size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// A drawing whose style "LONG" uses the font.
Drawing with_style(const char* font) {
    Drawing d = Drawing::new_metric();
    TextStyle style;
    style.name = "LONG";
    style.font = font;
    d.text_styles.push_back(style);
    return d;
}

Drawing long_text(const char* font) {
    Drawing d = with_style(font);
    Text t;
    t.height = 2.5;
    t.style = "LONG";
    t.value = words(kTextBytes);
    if (!d.add(Space::model(), Common{}, EntityKind{std::move(t)}).ok()) std::abort();
    return d;
}

Drawing one_word_mtext(const char* font) {
    Drawing d = with_style(font);
    MText m;
    m.height = 2.5;
    m.width = 100.0;
    m.style = "LONG";
    m.contents = one_word(kTextBytes);
    if (!d.add(Space::model(), Common{}, EntityKind{std::move(m)}).ok()) std::abort();
    return d;
}

Drawing big_table(std::size_t rows, std::size_t cols) {
    Drawing d = Drawing::new_metric();
    Table t;
    t.colWidths.assign(cols, 2.5);
    t.rowHeights.assign(rows, 0.42);
    t.cells.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        t.cells[r].resize(cols);
        for (std::size_t c = 0; c < cols; ++c)
            t.cells[r][c].text = std::to_string((r * 7 + c) % 1000);
    }
    if (!d.add(Space::model(), Common{}, EntityKind{std::move(t)}).ok()) std::abort();
    return d;
}

HatchLoop square(double x, double y, double side) {
    HatchLoop l;
    for (zendral_geom::Vec2 p :
         {zendral_geom::Vec2{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}})
        l.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return l;
}

Drawing many_loops(std::size_t loops) {
    Drawing d = Drawing::new_metric();
    Hatch h;
    h.pattern = "ANSI31";
    h.style = 1;
    const auto per_row =
        static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(loops) / 2.0)));
    for (std::size_t i = 0; h.loops.size() < loops; ++i) {
        // A little irregular, as drawn loops are: no two rows share heights.
        const double x =
            static_cast<double>(i % per_row) * 12.0 + static_cast<double>(i % 7) * 0.01;
        const double y =
            static_cast<double>(i / per_row) * 12.0 + static_cast<double>(i % 13) * 0.01;
        h.loops.push_back(square(x, y, 10.0));
        if (h.loops.size() < loops) h.loops.push_back(square(x + 3.0, y + 3.0, 4.0));
    }
    if (!d.add(Space::model(), Common{}, EntityKind{std::move(h)}).ok()) std::abort();
    return d;
}

struct Case {
    const char* name;
    Drawing (*make)();
};

const Case kCases[] = {
    {"text_5mib", [] { return long_text("Zendral Stroke"); }},
    {"text_5mib_outline", [] { return long_text("DejaVu Sans"); }},
    {"mtext_one_word_5mib", [] { return one_word_mtext("Zendral Stroke"); }},
    {"mtext_one_word_5mib_outline", [] { return one_word_mtext("DejaVu Sans"); }},
    {"table_1000x1000", [] { return big_table(1000, 1000); }},
    {"hatch_loops_10000", [] { return many_loops(10'000); }},
    {"hatch_loops_30000", [] { return many_loops(30'000); }},
    {"hatch_loops_100000", [] { return many_loops(100'000); }},
};

// The drawing and its DXF, made once per case.
struct Made {
    Drawing drawing;
    std::string dxf;
};

const Made& made(const Case& c) {
    static std::map<std::string, std::unique_ptr<Made>> cache;
    std::unique_ptr<Made>& slot = cache[c.name];
    if (!slot) {
        slot = std::make_unique<Made>();
        slot->drawing = c.make();
        auto bytes = zendral_io::write_with(slot->drawing, "extreme.dxf", {});
        if (bytes) slot->dxf = std::move(*bytes);
    }
    return *slot;
}

// The options the canvas builds its list with for a view of `visible` that
// is `pixels` high on the screen.
zendral_render::Options canvas_options(const zendral_geom::Bounds2& visible, double pixels) {
    const double per_point = std::max(visible.height(), visible.width() / 1.6) / pixels;
    const double level = std::floor(std::log2(std::max(per_point, 1e-300)));
    const double grow = std::max(visible.width(), visible.height()) / 2.0;
    zendral_render::Options o;
    o.window = zendral_geom::Bounds2{visible.min - zendral_geom::Vec2{grow, grow},
                                     visible.max + zendral_geom::Vec2{grow, grow}};
    o.tolerance = 0.5 * std::exp2(level);
    o.min_pattern = 2.0 * std::exp2(level);
    o.text = true;
    o.fill = true;
    return o;
}

// The extents, a little grown so that a flat drawing still has an area.
zendral_geom::Bounds2 view_of(const Drawing& d) {
    zendral_geom::Bounds2 box = d.extents(Space::model());
    if (box.is_empty()) box = {{0, 0}, {1, 1}};
    return box;
}

void report(benchmark::State& state, std::size_t peak) {
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_Open(benchmark::State& state, const Case* c) {
    const Made& m = made(*c);
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        auto d = zendral_io::read(m.dxf, "extreme.dxf");
        peak = std::max(peak, alloc_count::peak() - before);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(&*d);
    }
    report(state, peak);
    state.counters["file_bytes"] = static_cast<double>(m.dxf.size());
}

void build_view(benchmark::State& state, const Case* c, double zoom) {
    const Made& m = made(*c);
    std::size_t peak = 0;
    std::size_t prims = 0;
    std::size_t vertices = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        zendral_geom::Bounds2 visible = view_of(m.drawing);
        if (zoom != 1.0) {
            const zendral_geom::Vec2 mid = (visible.min + visible.max) * 0.5;
            const zendral_geom::Vec2 half{visible.width() / (2.0 * zoom),
                                          visible.height() / (2.0 * zoom)};
            visible = {mid - half, mid + half};
        }
        const zendral_render::DisplayList l = zendral_render::build_space(
            m.drawing, Space::model(), canvas_options(visible, 1000.0), false);
        peak = std::max(peak, alloc_count::peak() - before);
        prims = l.prims.size();
        vertices = l.points.size() + l.tris.size();
        benchmark::DoNotOptimize(l.prims.data());
    }
    report(state, peak);
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_FirstFrame(benchmark::State& state, const Case* c) {
    build_view(state, c, 1.0);
}

void BM_Zoom(benchmark::State& state, const Case* c) {
    build_view(state, c, 32.0);
}

// The bytes `write` makes of the case's drawing, timed with the most memory
// live meanwhile.
template <class Write>
void output(benchmark::State& state, const Case* c, const Write& write) {
    const Made& m = made(*c);
    std::size_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        auto out = write(m.drawing);
        peak = std::max(peak, alloc_count::peak() - before);
        if (!out) {
            state.SkipWithError(out.error().display().c_str());
            return;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    report(state, peak);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_Save(benchmark::State& state, const Case* c) {
    output(state, c, [](const Drawing& d) { return zendral_io::write_with(d, "drawing.dxf", {}); });
}

void BM_Pdf(benchmark::State& state, const Case* c) {
    output(state, c,
           [](const Drawing& d) { return zendral_io::write_framed(d, "plot.pdf", std::nullopt); });
}

// The plotter's PNG and SVG of model space, fitted to the page.
void BM_PlotPng(benchmark::State& state, const Case* c) {
    output(state, c, [](const Drawing& d) {
        return zendral_io::plotter::png(d, Space::model(), nlohmann::json::object());
    });
}

void BM_PlotSvg(benchmark::State& state, const Case* c) {
    output(state, c, [](const Drawing& d) {
        return zendral_io::plotter::svg(d, Space::model(), nlohmann::json::object());
    });
}

const bool registered = [] {
    for (const Case& c : kCases) {
        const std::string n = c.name;
        using Step = void (*)(benchmark::State&, const Case*);
        const std::pair<const char*, Step> steps[] = {{"Open/", BM_Open},
                                                      {"FirstFrame/", BM_FirstFrame},
                                                      {"Zoom/", BM_Zoom},
                                                      {"Save/", BM_Save},
                                                      {"Pdf/", BM_Pdf},
                                                      {"PlotPng/", BM_PlotPng},
                                                      {"PlotSvg/", BM_PlotSvg}};
        for (const auto& [step, fn] : steps) {
            benchmark::RegisterBenchmark((std::string(step) + n).c_str(), fn, &c)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
    }
    return true;
}();

} // namespace extreme

// --- Control-channel queries of one huge polyline ---

zendral_engine::Session session_with_polyline(std::size_t vertices) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.open_drawing(Drawing::bare(), "Huge", std::nullopt);
    zendral_model::LwPolyline pl;
    pl.vertices.reserve(vertices);
    for (std::size_t i = 0; i < vertices; ++i)
        pl.vertices.push_back(zendral_geom::PolyVertex::make({double(i), double(i % 7)}));
    (void)(*s.doc_mut())->add(Space::model(), {}, zendral_model::EntityKind{std::move(pl)});
    return s;
}

// drawing.inspect (or `entities`) with its default limit, and the reply
// line the channel writes; `entities_off` measures the rest of the snapshot.
void BM_QueryHugePolyline(benchmark::State& state, const char* command, bool entities_off) {
    zendral_engine::Session s = session_with_polyline(static_cast<std::size_t>(state.range(0)));
    const nlohmann::json args =
        entities_off ? nlohmann::json{{"entities", false}} : nlohmann::json::object();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = s.execute(command, args);
        if (!r.ok()) {
            state.SkipWithError("query failed");
            return;
        }
        bytes = r->get().dump().size();
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_QueryHugePolyline, inspect, "drawing.inspect", false)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryHugePolyline, inspect_without_entities, "drawing.inspect", true)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryHugePolyline, entities, "entities", false)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The whole record of the polyline, as the queries answered before their
// limit counted the vertices.
void BM_WholeSummaryHugePolyline(benchmark::State& state) {
    zendral_engine::Session s = session_with_polyline(static_cast<std::size_t>(state.range(0)));
    const zendral_model::Entity& e = **(*s.state())->drawing->model.begin();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = zendral_engine::cmd::inquiry::entity_summary(e).dump().size();
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeSummaryHugePolyline)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// --- A save into a crowded folder ---

// Replacing one file in a folder of `range(0)` other files, a few of them
// temporary files of ended and running processes: the sweep that comes with
// every save reads the whole folder.
void BM_SaveIntoACrowdedFolder(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "zendral-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    for (long i = 0; i < state.range(0); ++i)
        std::ofstream(dir / ("plan-" + std::to_string(i) + ".dxf")) << "x";
    std::ofstream(dir / ("plan-0.dxf.zendral-tmp." + zendral_base::disk::process_tag() +
                         ".a1b2c3d4"))
        << "live";
    const std::string target = (dir / "plan.dxf").string();
    const std::string bytes(64 * 1024, 'x');
    for (auto _ : state) {
        auto saved = zendral_base::disk::replace_file(target, bytes);
        if (!saved) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_SaveIntoACrowdedFolder)->Arg(10)->Arg(10'000)->Unit(benchmark::kMillisecond);

// --- Long scripts ---

// A script of `lines` circles, each a typed command line or a line with JSON
// arguments.
std::string circle_script(std::int64_t lines, bool json) {
    std::string text;
    for (std::int64_t i = 0; i < lines; ++i) {
        const std::string x = std::to_string(i % 1000);
        const std::string y = std::to_string(i / 1000);
        if (json)
            text += "circle {\"center\": [" + x + ", " + y + "], \"radius\": 0.4}\n";
        else
            text += "circle " + x + "," + y + " 0.4\n";
    }
    return text;
}

void BM_Script(benchmark::State& state, bool json) {
    const std::string text = circle_script(state.range(0), json);
    for (auto _ : state) {
        // Only the feeding is timed, not making and dropping the session.
        state.PauseTiming();
        auto session = std::make_unique<zendral_engine::Session>(zendral_engine::Session::empty());
        session->new_drawing(true);
        state.ResumeTiming();
        if (auto fed = session->script(text); !fed) {
            state.SkipWithError(fed.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(session->docs.front().drawing.get());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_Script, typed, false)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Script, json, true)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
