// OVERKILL on a million lines of which one in ten repeats or overlaps
// another: run as the command (Session::execute, with its undo snapshot),
// and on a million parallel lines in rows, where every line falls into one
// run of directions and the grouping by offset does all the work. The
// figure asked for is the command on the million lines, under 2 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using zendral_model::EntityKind;
using zendral_model::Line;

constexpr std::size_t kLines = 1'000'000;
constexpr std::size_t kRepeats = kLines / 20;  // exact copies
constexpr std::size_t kOverlaps = kLines / 20; // copies moved along their line

struct Setup {
    Session session = Session::empty();
    zendral_engine::DrawingPtr untouched;
    std::uint64_t duplicates = 0;
    std::uint64_t overlapping = 0;
};

Setup open(std::vector<Line> lines, std::uint64_t duplicates, std::uint64_t overlapping) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.model.reserve(lines.size());
    for (const Line& l : lines)
        if (!d.add(zendral_model::Space::model(), zendral_model::Common{}, EntityKind{l}))
            std::abort();
    Setup s;
    s.session.open_drawing(std::move(d), "Drawing1", std::nullopt);
    s.untouched = s.session.docs[s.session.current].drawing;
    s.duplicates = duplicates;
    s.overlapping = overlapping;
    return s;
}

// Lines of length 1 to 10 in every direction over a square of 10,000, then
// exact copies of the first ones and copies of the next ones moved along
// themselves by a third of their length, the copies shuffled among them.
Setup scattered() {
    std::mt19937_64 rng(1234);
    std::uniform_real_distribution<double> at(0.0, 10000.0);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    std::uniform_real_distribution<double> size(1.0, 10.0);
    std::vector<Line> lines;
    lines.reserve(kLines);
    const std::size_t distinct = kLines - kRepeats - kOverlaps;
    for (std::size_t i = 0; i < distinct; ++i) {
        const double x = at(rng), y = at(rng), a = turn(rng), r = size(rng);
        lines.push_back(Line{{x, y, 0}, {x + r * std::cos(a), y + r * std::sin(a), 0}});
    }
    for (std::size_t i = 0; i < kRepeats; ++i) lines.push_back(lines[i]);
    for (std::size_t i = 0; i < kOverlaps; ++i) {
        const Line& l = lines[kRepeats + i];
        const zendral_model::Vec3 shift{(l.b.x - l.a.x) / 3, (l.b.y - l.a.y) / 3, 0};
        lines.push_back(Line{l.a + shift, l.b + shift});
    }
    std::shuffle(lines.begin() + static_cast<std::ptrdiff_t>(distinct / 2), lines.end(), rng);
    return open(std::move(lines), kRepeats, kOverlaps);
}

// A hundred thousand rows of ten horizontal lines, each row the same line
// and its repeats and overlaps: every line is parallel to every other.
Setup parallel_rows() {
    std::vector<Line> lines;
    lines.reserve(kLines);
    const std::size_t rows = kLines / 10;
    for (std::size_t r = 0; r < rows; ++r) {
        const double y = static_cast<double>(r) * 0.5;
        // Eight lines apart on the row, one repeat and one overlap.
        for (int k = 0; k < 8; ++k) {
            const double x = k * 20.0;
            lines.push_back(Line{{x, y, 0}, {x + 10.0, y, 0}});
        }
        lines.push_back(Line{{0, y, 0}, {10, y, 0}});
        lines.push_back(Line{{25, y, 0}, {35, y, 0}});
    }
    return open(std::move(lines), rows, rows);
}

void run(benchmark::State& state, Setup& s) {
    for (auto _ : state) {
        state.PauseTiming();
        s.session.docs[s.session.current].drawing = s.untouched;
        s.session.docs[s.session.current].undo.clear();
        state.ResumeTiming();
        auto r = s.session.execute("overkill", nlohmann::json::object());
        if (!r.ok() || r->get().at("duplicates") != s.duplicates ||
            r->get().at("overlapping") != s.overlapping)
            std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

void BM_OverkillScatteredLines(benchmark::State& state) {
    Setup s = scattered();
    run(state, s);
}
BENCHMARK(BM_OverkillScatteredLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OverkillParallelRows(benchmark::State& state) {
    Setup s = parallel_rows();
    run(state, s);
}
BENCHMARK(BM_OverkillParallelRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
