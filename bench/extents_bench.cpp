// Extents of a space full of references to one large block: the block's box
// is measured once per call, so the cost is one pass over the block plus a
// few operations per reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "zendral_model/extents.hpp"

namespace {

using namespace zendral_model;

constexpr int kBlockEntities = 10000;
constexpr int kReferences = 10000;

// Model space holds `refs` rotated references, on a 100-wide grid, to one
// block of `entities` lines.
Drawing references_to_one_block(int entities, int refs) {
    Drawing d = Drawing::new_metric();
    auto block = std::make_shared<Block>(Block::make("Part"));
    for (int i = 0; i < entities; ++i) {
        const double x = i % 100, y = i / 100;
        block->entities.push(Entity{Handle{static_cast<std::uint64_t>(1'000'000 + i)}, Common{},
                                    EntityKind{Line{{x, y, 0}, {x + 0.5, y + 0.75, 0}}}});
    }
    d.blocks["Part"] = std::move(block);
    for (int i = 0; i < refs; ++i) {
        Insert ins;
        ins.block = "Part";
        ins.insert = {200.0 * (i % 100), 200.0 * (i / 100), 0};
        ins.rotation = 0.01 * i;
        (void)d.add(Space::model(), Common{}, EntityKind{std::move(ins)});
    }
    return d;
}

void BM_SpaceExtentsOfReferences(benchmark::State& state) {
    const Drawing d = references_to_one_block(kBlockEntities, kReferences);
    for (auto _ : state) benchmark::DoNotOptimize(d.extents(Space::model()));
    state.SetItemsProcessed(state.iterations() * kReferences);
}
BENCHMARK(BM_SpaceExtentsOfReferences)->Unit(benchmark::kMillisecond);

// The same references boxed one at a time, each call with its own cache: the
// block is measured again for every reference. Kept small; it shows what the
// shared cache of a space saves.
void BM_EntityBoundsOfEachReference(benchmark::State& state) {
    const int refs = 100;
    const Drawing d = references_to_one_block(kBlockEntities, refs);
    for (auto _ : state) {
        zendral_geom::Bounds2 box;
        for (const EntityPtr& e : d.model.iter()) box.merge(extents::entity_bounds(d, *e, 0));
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * refs);
}
BENCHMARK(BM_EntityBoundsOfEachReference)->Unit(benchmark::kMillisecond);

} // namespace
