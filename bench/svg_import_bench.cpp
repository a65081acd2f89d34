// SVG import of a 10 MB document as drawing programs write them: layer
// groups with transforms, paths mixing lines, cubics and arcs, polylines,
// lines, circles and rectangles. The target is under one second per import.
// A second benchmark times the gzip-compressed form of the same document.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <string>

#include "zendral_io/svg_read.hpp"
#include "zendral_model/drawing.hpp"

namespace {

// A lower bound on the text: the loop stops after the element that reaches it, and the closing
// tags come on top.
constexpr std::size_t kTargetBytes = 10'000'000;

std::string svg_bench_document() {
    std::string s;
    // The spare 4096 bytes take the last element and the closing tags, so the string does not grow
    // again while it is filled.
    s.reserve(kTargetBytes + 4096);
    s += "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"1000mm\" "
         "height=\"1000mm\" viewBox=\"0 0 1000 1000\">\n";
    int layer = 0;
    std::size_t i = 0;
    while (s.size() < kTargetBytes) {
        // A new layer group starts every 5000 elements. At i = 5000 the open group is closed and
        // "Layer 1" begins with translate(53,3) rotate(6); at i = 0 there is nothing to close yet.
        if (i % 5000 == 0) {
            if (i) s += "</g>\n";
            s += "<g inkscape:groupmode=\"layer\" inkscape:label=\"Layer " +
                 std::to_string(layer++) + "\" transform=\"translate(" + std::to_string(i % 97) +
                 ",3) rotate(" + std::to_string(i % 11) + ")\">\n";
        }
        // Coordinates are joined from integers, which keeps the decimals short and the text the
        // same on every run: i = 1234 gives x = 237.4 and y = 710.25.
        const std::string x = std::to_string(i % 997) + "." + std::to_string(i % 10);
        const std::string y = std::to_string((i * 7) % 991) + ".25";
        // 5000 is a multiple of 5, so each full layer opens with a path and holds 1000 elements of
        // each kind.
        switch (i % 5) {
        case 0:
            s += "<path d=\"M" + x + " " + y + " l 10.5 0 c 3 4 5 6 7.25 -2.5 s 4 4 8 0 "
                 "a 5 5 0 0 1 10 0 h -12.75 v 8.5 z\" style=\"fill:none;stroke:#000\"/>\n";
            break;
        case 1:
            s += "<polyline points=\"" + x + "," + y + " 12.5,40.25 13.75,42 18.5,44.125 "
                 "20,51.5 27.25,52 31,60.75 33.5,61\" fill=\"none\" stroke=\"black\"/>\n";
            break;
        case 2:
            // The second end swaps x and y. Here x ends in .2 or .7 and y in .25, so the line
            // never has zero length.
            s += "<line x1=\"" + x + "\" y1=\"" + y + "\" x2=\"" + y + "\" y2=\"" + x +
                 "\" stroke=\"#123456\" stroke-width=\"0.35\"/>\n";
            break;
        case 3:
            s += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"4.5\" fill=\"none\" "
                 "stroke=\"red\"/>\n";
            break;
        default:
            s += "<rect x=\"" + x + "\" y=\"" + y + "\" width=\"20.5\" height=\"10.25\" "
                 "fill=\"none\" stroke=\"blue\"/>\n";
            break;
        }
        ++i;
    }
    // The last group is still open when the loop ends.
    s += "</g>\n</svg>\n";
    return s;
}

// Built on the first call and then shared by both benchmarks and the compressor. Callers get the
// reference before their timed loop starts.
const std::string& svg_bench_plain() {
    static const std::string doc = svg_bench_document();
    return doc;
}

const std::string& svg_bench_gzip() {
    static const std::string gz = [] {
        const std::string& text = svg_bench_plain();
        z_stream z{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound needs the initialised stream. A buffer of at least that size lets a single
        // Z_FINISH call write the whole stream.
        std::string out(deflateBound(&z, text.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        // Cuts the unused tail, leaving only the bytes deflate wrote.
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }();
    return gz;
}

void svg_bench_import(benchmark::State& state, const std::string& bytes) {
    std::size_t entities = 0;
    for (auto _ : state) {
        auto r = zendral_io::svg_read::read(bytes);
        if (!r) {
            state.SkipWithError(r.error().display().c_str());
            return;
        }
        // Read before the result is moved from below.
        entities = r->model.size();
        // The drawing is moved into a local that dies at the closing brace, so freeing its
        // entities stays off the clock.
        state.PauseTiming();
        { auto freed = std::move(*r); }
        state.ResumeTiming();
    }
    // Throughput counts the uncompressed size in both benchmarks, so their rates compare;
    // file_bytes reports the size actually passed to the reader.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(svg_bench_plain().size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["entities"] = static_cast<double>(entities);
}

void BM_SvgImport10MB(benchmark::State& state) {
    svg_bench_import(state, svg_bench_plain());
}
BENCHMARK(BM_SvgImport10MB)->Unit(benchmark::kMillisecond);

void BM_SvgzImport10MB(benchmark::State& state) {
    svg_bench_import(state, svg_bench_gzip());
}
BENCHMARK(BM_SvgzImport10MB)->Unit(benchmark::kMillisecond);

} // namespace
