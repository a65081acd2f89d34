// Recalculating a 100 × 100 table in which every cell is a formula over its
// neighbours, as every table edit ends: each run evaluates all 10,000
// formulas from scratch in dependency order. Once with each cell reading the
// cells left of and above it (the dependencies follow the cell order), once
// reading the cells right of and below it (they run against it), and once
// through TABLE.RECALC with its copy, lookup and undo step.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/tables/formula.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/table_style.hpp"

namespace {

namespace formula = zendral_engine::formula;
using zendral_model::Table;
using zendral_model::TableCell;

constexpr std::size_t kSide = 100;

// Every cell the average of its two earlier (or later) neighbours plus one;
// the corner cell where both chains start is a plain number.
Table neighbour_table(bool forward) {
    Table t;
    t.rowHeights.assign(kSide, 0.5);
    t.colWidths.assign(kSide, 2.0);
    t.cells.assign(kSide, std::vector<TableCell>(kSide));
    for (std::size_t r = 0; r < kSide; ++r) {
        for (std::size_t c = 0; c < kSide; ++c) {
            const bool first_row = forward ? r == 0 : r + 1 == kSide;
            const bool first_col = forward ? c == 0 : c + 1 == kSide;
            const std::size_t nr = forward ? r - 1 : r + 1;
            const std::size_t nc = forward ? c - 1 : c + 1;
            TableCell& cell = t.cells[r][c];
            if (first_row && first_col) {
                cell.text = "1";
                continue;
            }
            std::string f = "=round(avg(";
            if (!first_row) f += formula::cell_name(nr, c);
            if (!first_row && !first_col) f += ", ";
            if (!first_col) f += formula::cell_name(r, nc);
            f += ") + 1, 2)";
            cell.formula = f;
        }
    }
    return t;
}

void recalc_table(benchmark::State& state, bool forward) {
    Table t = neighbour_table(forward);
    const zendral_model::TableStyle style;
    formula::recalc(t, style);
    // The far corner holds the longest chain: 2 × 99 steps of +1.
    const TableCell& last = forward ? t.cells[kSide - 1][kSide - 1] : t.cells[0][0];
    if (last.text != "199") {
        state.SkipWithError(("unexpected result " + last.text).c_str());
        return;
    }
    for (auto _ : state) {
        const bool changed = formula::recalc(t, style);
        benchmark::DoNotOptimize(changed);
    }
    state.counters["formulas"] = static_cast<double>(kSide * kSide - 1);
}

void BM_RecalcNeighboursInOrder(benchmark::State& state) {
    recalc_table(state, true);
}
BENCHMARK(BM_RecalcNeighboursInOrder)->Unit(benchmark::kMillisecond);

void BM_RecalcNeighboursAgainstOrder(benchmark::State& state) {
    recalc_table(state, false);
}
BENCHMARK(BM_RecalcNeighboursAgainstOrder)->Unit(benchmark::kMillisecond);

void BM_TableRecalcCommand(benchmark::State& state) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.new_drawing(false);
    auto d = s.doc_mut();
    if (!d) {
        state.SkipWithError("no drawing");
        return;
    }
    auto added =
        (*d)->add(zendral_model::Space::model(), zendral_model::Common{},
                  zendral_model::EntityKind{zendral_model::Boxed<Table>(neighbour_table(true))});
    if (!added) {
        state.SkipWithError("table not added");
        return;
    }
    const nlohmann::json args = {{"handle", added->hex()}};
    for (auto _ : state) {
        const auto r = s.execute("table.recalc", args);
        if (!r.ok()) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
    }
}
BENCHMARK(BM_TableRecalcCommand)->Unit(benchmark::kMillisecond);

} // namespace
