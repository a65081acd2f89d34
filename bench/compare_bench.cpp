// Drawing comparison of two 200,000-entity drawings: one a copy of the other
// with a few hundred objects moved, recoloured, added and erased. Measures
// COMPARE as the command runs it (signing both drawings, pairing, the change
// areas and the result), and the signing alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;

// Entities in model space of each drawing; the blocks' own 200 lines come on top of this.
constexpr std::uint64_t kCount = 200'000;

// Lines, circles, texts and block references to ten blocks of 20 lines
// each, on 16 layers.
Drawing big() {
    Drawing d = Drawing::bare();
    for (int b = 0; b < 10; ++b) {
        auto block = std::make_shared<Block>();
        block->name = "PART" + std::to_string(b);
        for (int i = 0; i < 20; ++i) {
            Entity e;
            // Block entities draw on the drawing's own handle counter, so they use up 200 handles
            // before model space is filled. edited() relies on that order and that number.
            e.handle = Handle{d.next_handle++};
            e.kind = EntityKind{Line{{0.0, static_cast<double>(i), 0.0}, {1.0 + b, i + 0.5, 0.0}}};
            block->entities.push(std::move(e));
        }
        d.blocks[block->name] = std::move(block);
    }
    for (std::uint64_t i = 0; i < kCount; ++i) {
        // Lays the objects on a grid 1000 wide with a spacing of 3, so i = 1234 lands at x = 702,
        // y = 3, and the 200,000 objects fill 200 rows.
        const double x = static_cast<double>(i % 1000) * 3.0;
        const double y = static_cast<double>(i / 1000) * 3.0;
        Common c;
        c.layer = "L" + std::to_string(i % 16);
        EntityKind kind;
        switch (i % 8) {
        case 0: {
            Text t;
            t.insert = {x, y, 0.0};
            t.height = 0.5;
            t.value = "T" + std::to_string(i);
            kind = EntityKind{Boxed<Text>{t}};
            break;
        }
        case 1:
            kind = EntityKind{Circle{{x, y, 0.0}, 1.0}};
            break;
        case 2: {
            Insert ins;
            ins.block = "PART" + std::to_string(i % 10);
            ins.insert = {x, y, 0.0};
            kind = EntityKind{Boxed<Insert>{ins}};
            break;
        }
        // Remainders 3 to 7 end here, so five in eight objects, 125,000, are lines, with 25,000
        // each of texts, circles and references.
        default:
            kind = EntityKind{Line{{x, y, 0.0}, {x + 2.0, y + 1.0, 0.0}}};
            break;
        }
        if (!d.add(Space::model(), std::move(c), std::move(kind)).ok()) std::abort();
    }
    return d;
}

// The copy with 100 lines moved, 100 recoloured, 100 erased and 100 added.
Drawing edited(const Drawing& source) {
    Drawing d = source;
    // Model entity i has handle first + i, as the ten blocks of 20 lines took the handles from 256
    // to 455.
    const std::uint64_t first = 256 + 10 * 20; // after the blocks' entities
    for (std::uint64_t k = 0; k < 100; ++k) {
        // The stride of 1600 is a multiple of 8, so i % 8 stays 3, 4 or 5 and each edit hits a
        // line. For k = 1 the moved one is i = 1603, handle 2059. The largest index used, 158,405,
        // is still below kCount.
        const Handle moved{first + 3 + 8 * k * 200};
        const Handle coloured{first + 4 + 8 * k * 200};
        const Handle erased{first + 5 + 8 * k * 200};
        (void)d.modify_entity(moved, [](Entity& e) {
            if (auto* l = e.kind.get<Line>()) l->b.x += 0.5;
        });
        (void)d.modify_entity(coloured,
                              [](Entity& e) { e.common.color = zendral_color::Color::Index{1}; });
        d.remove_entity(erased);
        // The new circles sit at y = -10, below the grid, which starts at y = 0.
        if (!d.add(Space::model(), Common{},
                   EntityKind{Circle{{static_cast<double>(k), -10.0, 0.0}, 0.5}})
                 .ok())
            std::abort();
    }
    return d;
}

// Built once, on the first call, and shared by both benchmarks, so neither times the building of
// the drawings.
zendral_engine::Session& pair_session() {
    static zendral_engine::Session s = [] {
        zendral_engine::Session s;
        Drawing a = big();
        // The edited drawing has to be copied from `a` before `a` is moved into the session; as a
        // copy it keeps the handles of the untouched objects.
        Drawing b = edited(a);
        s.open_drawing(std::move(a), "a.dxf", std::nullopt);
        s.open_drawing(std::move(b), "b.dxf", std::nullopt);
        s.current = 0;
        return s;
    }();
    return s;
}

void BM_Compare200k(benchmark::State& state) {
    zendral_engine::Session& s = pair_session();
    const nlohmann::json args = {{"document", 1}};
    for (auto _ : state) {
        auto r = zendral_engine::cmd::file::compare::run_compare(s, args);
        if (!r) std::abort();
        benchmark::DoNotOptimize(r);
    }
    // Checks the result the last run left in the session: 100 moved and 100 recoloured lines make
    // 200 changed. An edit in edited() that missed its line would show up here, since the results
    // of modify_entity are dropped there.
    const auto& c = *s.comparison;
    if (c.changed.size() != 200 || c.added.size() != 100 || c.removed.size() != 100) std::abort();
    state.counters["changed"] = static_cast<double>(c.changed.size());
    state.counters["regions"] = static_cast<double>(c.regions.size());
    // Counts both drawings, since a comparison signs the two; BM_Sign200k signs one and counts
    // kCount.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kCount));
}
BENCHMARK(BM_Compare200k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sign200k(benchmark::State& state) {
    zendral_engine::Session& s = pair_session();
    for (auto _ : state) {
        bool truncated = false;
        auto objs = zendral_engine::cmd::file::compare::objects(*s.docs[0].drawing, std::nullopt,
                                                                truncated);
        benchmark::DoNotOptimize(objs);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_Sign200k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
