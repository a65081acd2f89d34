// The preview of a dynamic grip drag on a reference whose block holds 2,000
// entities: each cursor move evaluates the drag afresh on a copy of the
// drawing, builds the block variant and places its entities. The time per
// iteration is the cost of one cursor move; it must stay under a frame
// (16 ms).
//
// The reference is the point-parameter block of the sample corpus, with
// lines added to the block it shows and to the selection of the block's move
// action, so that every cursor move displaces all of them; the hot grip is
// its position square.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/dynblock_grips.hpp"

namespace {

using zendral_engine::Session;
using zendral_geom::Vec2;
using zendral_model::Handle;

constexpr std::size_t kEntities = 2000;

std::string corpus_bytes(const std::string& name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    const std::filesystem::path path =
        std::filesystem::path(dir ? dir : "/work/shared/corpus") / "dynamic-blocks" / name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Adds the handles to the selection of the drawing's move action: handle
// groups after the ones it has, and their count raised to match.
void move_them_too(zendral_model::Drawing& drawing, const std::vector<Handle>& added) {
    zendral_model::Foreign& foreign = zendral_model::make_mut(drawing.foreign);
    for (zendral_model::ForeignObject& o : foreign.objects) {
        if (o.kind != "BLOCKMOVEACTION") continue;
        auto count = std::find_if(o.tags.begin(), o.tags.end(), [](const auto& t) { return t.code == 71; });
        if (count == o.tags.end()) std::abort();
        const std::size_t had = std::stoul(count->value);
        count->value = std::to_string(had + added.size());
        auto after = count + 1;
        for (std::size_t k = 0; k < had; ++k) {
            if (after == o.tags.end() || after->code != 330) std::abort();
            ++after;
        }
        std::vector<zendral_model::RawTag> groups;
        for (Handle h : added) groups.push_back({330, h.hex()});
        o.tags.insert(after, groups.begin(), groups.end());
        return;
    }
    std::abort();
}

// A session at the grip prompt of the first point grip of the first dynamic
// reference in model space, its block filled up to kEntities entities.
Session dyngrip_edit() {
    auto read = zendral_io::dxf_read::read(corpus_bytes("BLOCKPOINTPARAMETER.dxf"));
    if (!read) std::abort();
    zendral_model::Drawing drawing = std::move(read.value());
    for (const zendral_model::EntityPtr& e : drawing.model) {
        const auto* ins = e->kind.get<zendral_model::Insert>();
        if (!ins) continue;
        for (const auto& g : zendral_model::dynblock::grips::grips(drawing, e->handle)) {
            if (g.shape != zendral_model::dynblock::GripShape::Point) continue;
            const auto* shown = drawing.block(ins->block);
            if (!shown) std::abort();
            auto filled = std::make_shared<zendral_model::Block>(**shown);
            std::vector<Handle> added;
            for (std::size_t i = filled->entities.size(); i < kEntities; ++i) {
                const double a = static_cast<double>(i) * 0.003;
                const zendral_model::Line l{{0.0, 0.0, 0.0}, {std::cos(a), std::sin(a), 0.0}};
                added.push_back(Handle{drawing.next_handle++});
                filled->entities.push(zendral_model::Entity{added.back(), {}, zendral_model::EntityKind{l}});
            }
            drawing.blocks[filled->name] = std::move(filled);
            move_them_too(drawing, added);
            const Handle ref = e->handle;
            Session s = Session::empty();
            s.open_drawing(std::move(drawing), "bench", std::nullopt);
            if (!s.start_dyn_grip(ref, g.node, g.part).ok() || !s.running) std::abort();
            return s;
        }
    }
    std::abort();
}

// The cursor of the i-th move: circling near the origin.
Vec2 cursor(std::size_t i) {
    const double a = static_cast<double>(i % 360) * 0.0174533;
    return {2.0 + std::cos(a), 1.0 + std::sin(a)};
}

void BM_DynGripPreview(benchmark::State& state) {
    const Session s = dyngrip_edit();
    // The added lines follow the cursor: two cursors place the last one
    // apart.
    const auto last_line = [&](Vec2 c) { return *s.preview(c).at(kEntities - 1).kind.get<zendral_model::Line>(); };
    if (last_line(cursor(0)).a == last_line(cursor(90)).a) std::abort();
    std::size_t i = 0;
    for (auto _ : state) {
        auto shown = s.preview(cursor(i++));
        // Every entity of the block, and the band from the grip.
        if (shown.size() != kEntities + 1) std::abort();
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_DynGripPreview)->Unit(benchmark::kMillisecond);

} // namespace
