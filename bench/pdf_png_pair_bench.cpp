// The PNG and the PDF of the same drawing, as `app.save` writes them to a
// .png path (2400 x 1600) and a .pdf path (one sheet of model space): lines
// over a 10,000-unit field at 10,000, 100,000 and 1,000,000, the mixed
// drawing (lines, polylines, circles, arcs, texts, hatches, blocks) and lines
// between two random points of the field (each crossing most bands of rows of
// the picture) at the same sizes, and 10,000 ANSI31 hatches, each filling a
// 100-unit square of a 100 by 100 grid. Each drawing is made once; the
// figures are the writing alone, wall-clock, since both outputs draw on
// worker threads.
//
// The PNG's two halves are also timed apart, on the display list and view
// `write_framed` paints (checked against its bytes): the painting of the
// bands alone, with the strokes it hands Cairo and the processor time of all
// its threads, and the encoding of the finished picture alone on one thread,
// which is the least the PNG can take while its bytes stay the same.
//
// The floor beside them: the same lines of the same list, in the same colours
// and width, painted by plain Cairo on one thread into one image surface and
// encoded by libdeflate on one thread at its fastest level (the one nearest
// the fast run-length coding the PNG writer uses), rows filtered as ours are.
// It is timed with each line stroked on its own in list order, as ours are,
// and with all the lines of a colour stroked as one path; its picture's
// largest difference from ours, in levels of 255, is reported beside it.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dxf_gen.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_bench::pdf_png_pair {
namespace {

using zendral_model::Drawing;

// As `write_framed` paints a PNG.
const zendral_render::raster::RasterOptions kPngStyle{1.0f, 0.0f, {33, 40, 48}, true};

enum class Kind { Lines, Mixed, LongLines, Hatches };

const Drawing& drawing_of(Kind kind, std::size_t count) {
    static std::map<std::pair<Kind, std::size_t>, Drawing> made;
    const auto key = std::pair{kind, count};
    auto it = made.find(key);
    if (it == made.end() && kind == Kind::LongLines) {
        Drawing d = Drawing::new_metric();
        zendral_bench::dxf_gen::detail::Rng rng;
        for (std::size_t i = 0; i < count; ++i) {
            const zendral_model::Line l{{rng.in(0, 10000), rng.in(0, 10000), 0},
                                        {rng.in(0, 10000), rng.in(0, 10000), 0}};
            if (!d.add(zendral_model::Space::model(), zendral_model::Common{},
                       zendral_model::EntityKind{l})
                     .ok())
                std::abort();
        }
        it = made.emplace(key, std::move(d)).first;
    }
    if (it == made.end() && kind == Kind::Hatches) {
        Drawing d = Drawing::new_metric();
        for (std::size_t i = 0; i < count; ++i) {
            const zendral_geom::Vec2 at{110.0 * static_cast<double>(i % 100),
                                        110.0 * static_cast<double>(i / 100)};
            zendral_model::HatchLoop loop;
            loop.outer = true;
            for (const zendral_geom::Vec2 p :
                 {at, at + zendral_geom::Vec2{100, 0}, at + zendral_geom::Vec2{100, 100},
                  at + zendral_geom::Vec2{0, 100}})
                loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
            zendral_model::Hatch h;
            h.pattern = "ANSI31";
            h.loops.push_back(std::move(loop));
            if (!d.add(zendral_model::Space::model(), zendral_model::Common{},
                       zendral_model::EntityKind{std::move(h)})
                     .ok())
                std::abort();
        }
        it = made.emplace(key, std::move(d)).first;
    }
    if (it == made.end()) {
        const std::string text = kind == Kind::Lines ? zendral_bench::dxf_gen::lines(count)
                                                     : zendral_bench::dxf_gen::mixed(count);
        auto d = zendral_io::dxf_read::read(text);
        if (!d) std::abort();
        it = made.emplace(key, std::move(*d)).first;
    }
    return it->second;
}

void write_as(benchmark::State& state, Kind kind, const char* path) {
    const Drawing& d = drawing_of(kind, static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = zendral_io::write_framed(d, path, std::nullopt);
        if (!out) {
            state.SkipWithError(out.error().display().c_str());
            return;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PngOfLines(benchmark::State& state) {
    write_as(state, Kind::Lines, "lines.png");
}
void BM_PdfOfLines(benchmark::State& state) {
    write_as(state, Kind::Lines, "lines.pdf");
}
void BM_PngOfLongLines(benchmark::State& state) {
    write_as(state, Kind::LongLines, "long.png");
}
void BM_PdfOfLongLines(benchmark::State& state) {
    write_as(state, Kind::LongLines, "long.pdf");
}
void BM_PngOfMixed(benchmark::State& state) {
    write_as(state, Kind::Mixed, "mixed.png");
}
void BM_PdfOfMixed(benchmark::State& state) {
    write_as(state, Kind::Mixed, "mixed.pdf");
}
void BM_PngOfHatches(benchmark::State& state) {
    write_as(state, Kind::Hatches, "hatches.png");
}
void BM_PdfOfHatches(benchmark::State& state) {
    write_as(state, Kind::Hatches, "hatches.pdf");
}

namespace raster = zendral_render::raster;

// The list and view of the drawing's PNG, framed as `write_framed` frames it;
// none when painting them does not give the bytes it writes.
const zendral_render::Picture* picture_of(Kind kind, std::size_t count) {
    static std::map<std::pair<Kind, std::size_t>, std::optional<zendral_render::Picture>> made;
    const auto key = std::pair{kind, count};
    auto it = made.find(key);
    if (it == made.end()) {
        const Drawing& d = drawing_of(kind, count);
        zendral_render::Options options;
        options.lineweights = false;
        options.transparency = true;
        const auto fit = [](const zendral_geom::Bounds2& drawn) {
            const double scale =
                0.95 * std::min(zendral_io::kPngWidth / std::max(drawn.width(), 1e-9),
                                zendral_io::kPngHeight / std::max(drawn.height(), 1e-9));
            return raster::View{drawn.center(), scale, zendral_io::kPngWidth,
                                zendral_io::kPngHeight};
        };
        zendral_render::Picture p =
            zendral_render::build_fitted_picture(d, zendral_model::Space::model(), options, fit);
        const auto written = zendral_io::write_framed(d, "check.png", std::nullopt);
        const auto painted = raster::render_png(p.list, p.view, kPngStyle);
        const bool same =
            written && painted && std::string(painted->begin(), painted->end()) == *written;
        it = made.emplace(key, same ? std::optional(std::move(p)) : std::nullopt).first;
    }
    return it->second ? &*it->second : nullptr;
}

void paint_of(benchmark::State& state, Kind kind) {
    const zendral_render::Picture* p = picture_of(kind, static_cast<std::size_t>(state.range(0)));
    if (!p) {
        state.SkipWithError("the list painted here is not the one write_framed paints");
        return;
    }
    const raster::detail::PaintCounts before = raster::detail::paint_counts();
    const std::clock_t cpu = std::clock();
    for (auto _ : state) {
        auto img = raster::render(p->list, p->view, kPngStyle);
        if (!img) {
            state.SkipWithError("no image");
            return;
        }
        benchmark::DoNotOptimize(img->rgba.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] =
        static_cast<double>(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / n;
    state.counters["strokes"] =
        static_cast<double>(raster::detail::paint_counts().strokes - before.strokes) / n;
}

void encode_of(benchmark::State& state, Kind kind) {
    const zendral_render::Picture* p = picture_of(kind, static_cast<std::size_t>(state.range(0)));
    const std::optional<raster::Image> img =
        p ? raster::render(p->list, p->view, kPngStyle) : std::nullopt;
    if (!img) {
        state.SkipWithError("the list painted here is not the one write_framed paints");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = raster::detail::encode(*img);
        if (!png) {
            state.SkipWithError("not encoded");
            return;
        }
        bytes = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PaintOfLines(benchmark::State& state) {
    paint_of(state, Kind::Lines);
}
void BM_PaintOfLongLines(benchmark::State& state) {
    paint_of(state, Kind::LongLines);
}
void BM_EncodeOfLines(benchmark::State& state) {
    encode_of(state, Kind::Lines);
}
void BM_EncodeOfLongLines(benchmark::State& state) {
    encode_of(state, Kind::LongLines);
}

// The floor's lines: the two-point polylines of the list, in list order, in
// pixels of the image, with the colour each is painted in.
struct FloorLine {
    double x0, y0, x1, y1;
    double r, g, b;
};

std::vector<FloorLine> floor_lines(const zendral_render::Picture& p) {
    const raster::View& v = p.view;
    const auto px = [&](zendral_geom::Vec2 q) {
        return std::pair{v.width / 2.0 + (q.x - v.center.x) * v.scale,
                         v.height / 2.0 - (q.y - v.center.y) * v.scale};
    };
    // Foreground primitives take the ink that stands out of the dark background.
    std::vector<FloorLine> out;
    for (const zendral_render::DPrim& d : p.list.prims) {
        if (d.kind != zendral_render::kPolyline || d.count != 2) continue;
        const auto [x0, y0] = px(p.list.points[d.first]);
        const auto [x1, y1] = px(p.list.points[d.first + 1]);
        out.push_back({x0, y0, x1, y1, d.fg ? 1.0 : d.rgb[0] / 255.0, d.fg ? 1.0 : d.rgb[1] / 255.0,
                       d.fg ? 1.0 : d.rgb[2] / 255.0});
    }
    return out;
}

// Cairo's native words as the RGBA rows of a PNG, each filtered against its
// left neighbour, then deflated in one piece and framed as the file.
std::vector<std::uint8_t> floor_png(cairo_surface_t* s, libdeflate_compressor* z) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const std::size_t row = std::size_t(w) * 4 + 1;
    // Buffers the work overwrites whole are not cleared first.
    const std::size_t size = row * h;
    const auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(row);
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = data + std::size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            std::uint32_t word;
            std::memcpy(&word, src + 4 * x, 4);
            // Opaque native words B G R A become R G B A.
            word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
            std::memcpy(rgba.get() + 4 * x, &word, 4);
        }
        std::uint8_t* dst = filtered.get() + row * y;
        dst[0] = 1;
        std::memcpy(dst + 1, rgba.get(), 4);
        for (std::size_t i = 4; i < std::size_t(w) * 4; ++i)
            dst[1 + i] = static_cast<std::uint8_t>(rgba[i] - rgba[i - 4]);
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(z, size);
    const auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    const std::size_t packed_size =
        libdeflate_zlib_compress(z, filtered.get(), size, packed.get(), bound);

    std::vector<std::uint8_t> out(8 + 25 + 12 + packed_size + 12);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v >> 24);
        out[at + 1] = static_cast<std::uint8_t>(v >> 16);
        out[at + 2] = static_cast<std::uint8_t>(v >> 8);
        out[at + 3] = static_cast<std::uint8_t>(v);
    };
    const auto chunk = [&](std::size_t at, const char* type, std::size_t len) {
        put(at, static_cast<std::uint32_t>(len));
        std::memcpy(out.data() + at + 4, type, 4);
        put(at + 8 + len,
            static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + at + 4, len + 4)));
        return at + 12 + len;
    };
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::memcpy(out.data(), signature, 8);
    put(16, static_cast<std::uint32_t>(w));
    put(20, static_cast<std::uint32_t>(h));
    const std::uint8_t rest[5] = {8, 6, 0, 0, 0};
    std::memcpy(out.data() + 24, rest, 5);
    std::size_t at = chunk(8, "IHDR", 13);
    std::memcpy(out.data() + at + 8, packed.get(), packed_size);
    at = chunk(at, "IDAT", packed_size);
    chunk(at, "IEND", 0);
    return out;
}

struct FloorGuard {
    cairo_surface_t* s;
    cairo_t* cr;
    ~FloorGuard() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
};

// The floor's picture: the background, then the lines stroked one by one in
// list order, or all the lines of one colour as one path.
void floor_paint(cairo_t* cr, const std::vector<FloorLine>& lines, bool by_colour) {
    cairo_set_source_rgb(cr, 33 / 255.0, 40 / 255.0, 48 / 255.0);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (!by_colour) {
        const FloorLine* last = nullptr;
        for (const FloorLine& l : lines) {
            if (!last || l.r != last->r || l.g != last->g || l.b != last->b)
                cairo_set_source_rgb(cr, l.r, l.g, l.b);
            last = &l;
            cairo_move_to(cr, l.x0, l.y0);
            cairo_line_to(cr, l.x1, l.y1);
            cairo_stroke(cr);
        }
        return;
    }
    std::map<std::tuple<double, double, double>, std::vector<const FloorLine*>> colours;
    for (const FloorLine& l : lines) colours[{l.r, l.g, l.b}].push_back(&l);
    for (const auto& [rgb, of] : colours) {
        cairo_set_source_rgb(cr, std::get<0>(rgb), std::get<1>(rgb), std::get<2>(rgb));
        for (const FloorLine* l : of) {
            cairo_move_to(cr, l->x0, l->y0);
            cairo_line_to(cr, l->x1, l->y1);
        }
        cairo_stroke(cr);
    }
}

void floor_of(benchmark::State& state, Kind kind, bool by_colour) {
    const zendral_render::Picture* p = picture_of(kind, static_cast<std::size_t>(state.range(0)));
    if (!p) {
        state.SkipWithError("the list painted here is not the one write_framed paints");
        return;
    }
    const std::vector<FloorLine> lines = floor_lines(*p);
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> z(
        libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    std::size_t bytes = 0;
    int differs = 0;
    double paint_s = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FloorGuard g{cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                static_cast<int>(p->view.width),
                                                static_cast<int>(p->view.height)),
                     nullptr};
        g.cr = cairo_create(g.s);
        floor_paint(g.cr, lines, by_colour);
        cairo_surface_flush(g.s);
        paint_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::vector<std::uint8_t> png = floor_png(g.s, z.get());
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["paint_ms"] = paint_s * 1000.0 / static_cast<double>(state.iterations());
    // How far the floor's picture is from ours, painted once more untimed.
    FloorGuard g{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(p->view.width),
                                            static_cast<int>(p->view.height)),
                 nullptr};
    g.cr = cairo_create(g.s);
    floor_paint(g.cr, lines, by_colour);
    cairo_surface_flush(g.s);
    const std::optional<raster::Image> ours = raster::render(p->list, p->view, kPngStyle);
    if (ours) {
        const unsigned char* data = cairo_image_surface_get_data(g.s);
        const int stride = cairo_image_surface_get_stride(g.s);
        for (std::uint32_t y = 0; y < ours->height; ++y)
            for (std::uint32_t x = 0; x < ours->width; ++x) {
                std::uint32_t word;
                std::memcpy(&word, data + std::size_t(y) * stride + 4 * x, 4);
                const std::uint8_t* o = ours->rgba.data() + (std::size_t(y) * ours->width + x) * 4;
                for (int c = 0; c < 3; ++c)
                    differs =
                        std::max(differs, std::abs(int((word >> (16 - 8 * c)) & 0xFF) - o[c]));
            }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["max_diff"] = differs;
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_FloorOfLines(benchmark::State& state) {
    floor_of(state, Kind::Lines, false);
}
void BM_FloorOfLinesByColour(benchmark::State& state) {
    floor_of(state, Kind::Lines, true);
}
void BM_FloorOfLongLines(benchmark::State& state) {
    floor_of(state, Kind::LongLines, false);
}
void BM_FloorOfLongLinesByColour(benchmark::State& state) {
    floor_of(state, Kind::LongLines, true);
}

// Each size of line drawing, in wall-clock milliseconds: the bands are
// painted on several threads.
void line_sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PngOfLines)->Apply(line_sizes);
BENCHMARK(BM_PdfOfLines)->Apply(line_sizes);
BENCHMARK(BM_PngOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_PdfOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_PaintOfLines)->Apply(line_sizes);
BENCHMARK(BM_EncodeOfLines)->Apply(line_sizes);
BENCHMARK(BM_PaintOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_EncodeOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_FloorOfLines)->Apply(line_sizes);
BENCHMARK(BM_FloorOfLinesByColour)->Apply(line_sizes);
BENCHMARK(BM_FloorOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_FloorOfLongLinesByColour)->Apply(line_sizes);
BENCHMARK(BM_PngOfMixed)->Apply(line_sizes);
BENCHMARK(BM_PdfOfMixed)->Apply(line_sizes);
BENCHMARK(BM_PngOfHatches)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfOfHatches)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zendral_bench::pdf_png_pair
