// COUNT over a drawing of one million entities: 900,000 lines and 100,000
// block references of fifty blocks, each of which holds three references of
// a bolt block, run through Session::execute as the command line runs it;
// also the one-block form, which collects the handles of its holders.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using namespace zendral_model;

constexpr std::uint64_t kReferences = 100'000;
constexpr std::uint64_t kBlocks = 50;
constexpr std::uint64_t kBoltsPerBlock = 3;

EntityKind reference(std::string block, double x, double y) {
    Insert ins;
    ins.block = std::move(block);
    ins.insert = {x, y, 0};
    return EntityKind{std::move(ins)};
}

Drawing drawing() {
    Drawing d = Drawing::bare();
    auto bolt = std::make_shared<Block>(Block::make("BOLT"));
    bolt->entities.push(Entity{Handle{d.next_handle++}, {}, EntityKind{Circle{{0, 0, 0}, 0.1}}});
    d.blocks["BOLT"] = std::move(bolt);
    for (std::uint64_t b = 0; b < kBlocks; ++b) {
        const std::string name = "PART" + std::to_string(b);
        auto def = std::make_shared<Block>(Block::make(name));
        def->entities.push(
            Entity{Handle{d.next_handle++}, {}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}});
        for (std::uint64_t i = 0; i < kBoltsPerBlock; ++i)
            def->entities.push(
                Entity{Handle{d.next_handle++}, {}, reference("BOLT", static_cast<double>(i), 0)});
        d.blocks[name] = std::move(def);
    }
    // Every tenth entity is a reference, the blocks in turn.
    for (std::uint64_t i = 0; i < zendral_bench::kMillion; ++i) {
        const double x = static_cast<double>(i % 1000);
        const double y = static_cast<double>(i / 1000);
        EntityKind kind = i % 10 == 0 ? reference("PART" + std::to_string((i / 10) % kBlocks), x, y)
                                      : EntityKind{Line{{x, y, 0}, {x + 1, y + 1, 0}}};
        if (!d.add(Space::model(), Common{}, std::move(kind)).ok()) std::abort();
    }
    return d;
}

Session& session() {
    static Session s = [] {
        Session out = Session::empty();
        out.open_drawing(drawing(), "Drawing1", std::nullopt);
        return out;
    }();
    return s;
}

void BM_CountTotals(benchmark::State& state) {
    Session& s = session();
    const std::uint64_t expected = kReferences * (1 + kBoltsPerBlock);
    for (auto _ : state) {
        auto r = s.execute("count", nlohmann::json::object());
        if (!r.ok() || r->get().at("total") != expected) std::abort();
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * zendral_bench::kMillion));
}
BENCHMARK(BM_CountTotals)->Unit(benchmark::kMillisecond);

void BM_CountOneBlock(benchmark::State& state) {
    Session& s = session();
    for (auto _ : state) {
        auto r = s.execute("count", {{"block", "bolt"}});
        if (!r.ok() || r->get().at("handles").size() != kReferences) std::abort();
    }
}
BENCHMARK(BM_CountOneBlock)->Unit(benchmark::kMillisecond);

void BM_CountLikeLines(benchmark::State& state) {
    // 900,000 lines of one shape: every one is keyed and kept up to the cap.
    Session& s = session();
    const Handle first_line{(*s.state())->drawing->model.handles()[1]};
    for (auto _ : state) {
        auto r = s.execute("count", {{"object", first_line.hex()}});
        if (!r.ok() || r->get().at("count") != 100'000) std::abort();
    }
}
BENCHMARK(BM_CountLikeLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CountLikeNone(benchmark::State& state) {
    // A line of its own shape: all 900,000 lines are keyed, none kept.
    Session& s = session();
    static const Handle odd = [&s] {
        auto h =
            (*s.doc_mut())->add(Space::model(), Common{}, EntityKind{Line{{0, 0, 0}, {0, 7, 0}}});
        if (!h.ok()) std::abort();
        return *h;
    }();
    for (auto _ : state) {
        auto r = s.execute("count", {{"object", odd.hex()}});
        if (!r.ok() || r->get().at("count") != 1) std::abort();
    }
}
BENCHMARK(BM_CountLikeNone)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
