// Saving DXF files: the 100,000-line drawing and the 50,000-entity drawing of
// mixed kinds that the open benchmark reads, each read once before timing, and
// a drawing of 20,000 block definitions with one SHAPE (a proxy entity put
// back after writing) and one IMAGE in model space; and the mixed drawing
// again with kept data of a file read from another program.
// One iteration is one whole save: the writer's group list and the ASCII (or
// binary) bytes of the file. The target is to save at least as fast as the
// same file opens (bench_dxf_open_bench).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dxf_gen.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

namespace gen = zendral_bench::dxf_gen;
using zendral_dxf::Version;

const zendral_model::Drawing& lines_drawing() {
    static const auto d = *zendral_io::dxf_read::read(gen::lines(100'000));
    return d;
}

const zendral_model::Drawing& mixed_drawing() {
    static const auto d = *zendral_io::dxf_read::read(gen::mixed(50'000));
    return d;
}

// 20,000 blocks of one line each, a SHAPE kept as a proxy entity and an
// IMAGE: the pass that puts proxy entities back must not search the whole
// file once per block.
const zendral_model::Drawing& many_blocks_drawing() {
    static const auto d = [] {
        using namespace zendral_model;
        Drawing out = *zendral_io::dxf_read::read(gen::lines(10));
        std::uint64_t next = 0x100000;
        for (int i = 0; i < 20'000; ++i) {
            const std::string name = "PART_" + std::to_string(i);
            Block block = Block::make(name);
            Line line;
            line.b = {1.0, static_cast<double>(i), 0.0};
            block.entities.push(Entity{Handle{next++}, Common{}, EntityKind{line}});
            out.blocks[name] = std::make_shared<const Block>(std::move(block));
        }
        out.model.push(Entity{Handle{next++}, Common{},
                              EntityKind{Unknown{"SHAPE",
                                                 {{100, "AcDbEntity"},
                                                  {8, "0"},
                                                  {100, "AcDbShape"},
                                                  {10, "5.0"},
                                                  {20, "5.0"},
                                                  {30, "0.0"},
                                                  {40, "1.0"},
                                                  {2, "BOX"}}}}});
        Image image;
        image.path = "photo.png";
        image.name = "photo";
        image.size = {640.0, 480.0};
        out.model.push(Entity{Handle{next++}, Common{}, EntityKind{image}});
        return out;
    }();
    return d;
}

// The mixed drawing with what a file read from another program leaves kept:
// a dictionary of 1,000 records under the root dictionary, an extension
// dictionary, reactors and another application's extended data on every 50th
// entity, and kept groups of a layer. Every written group passes through the
// step that puts them back.
const zendral_model::Drawing& mixed_kept_drawing() {
    static const auto d = [] {
        using namespace zendral_model;
        Drawing out = mixed_drawing();
        Foreign f;
        f.handle_identities[Handle{0xC}] = {"NOD", ""};
        std::uint64_t next = 0x7000000;
        const Handle dict{next++};
        std::vector<RawTag> entries{{5, dict.hex()}, {330, "C"}, {100, "AcDbDictionary"}};
        for (int i = 0; i < 1000; ++i) {
            const Handle h{next++};
            entries.push_back({3, "R" + std::to_string(i)});
            entries.push_back({350, h.hex()});
            f.objects.push_back(ForeignObject{
                "XRECORD",
                {{5, h.hex()}, {330, dict.hex()}, {100, "AcDbXrecord"}, {1, "kept"}},
                h});
        }
        f.objects.insert(f.objects.begin(), ForeignObject{"DICTIONARY", entries, dict});
        f.root_entries.emplace_back("OTHER_APP_DATA", dict);
        std::size_t k = 0;
        std::vector<Handle> tagged;
        for (const EntityPtr& e : out.model)
            if (k++ % 50 == 0) tagged.push_back(e->handle);
        for (const Handle e : tagged) {
            const Handle x{next++};
            f.objects.push_back(ForeignObject{"DICTIONARY", {{5, x.hex()}, {330, e.hex()}}, x});
            f.by_handle[e].xdictionary = x;
            f.by_handle[e].reactors = {dict};
            (void)out.modify_entity(e, [](Entity& ent) {
                ent.common.xdata = {{1001, "OtherApp"}, {1000, "kept"}, {1070, "1"}};
            });
        }
        f.by_name[{"LAYER", "0"}].groups = {{348, "0"}, {91, "1"}};
        out.foreign = std::make_shared<Foreign>(std::move(f));
        return out;
    }();
    return d;
}

void save(benchmark::State& state, const zendral_model::Drawing& d, bool binary) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto tags = zendral_io::dxf_write::tags_for(d, Version::R2018, Version::R2018);
        const std::string out = binary ? zendral_dxf::write_binary(tags, true)
                                       : zendral_dxf::write_ascii_as(tags, true);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_DxfSaveLines(benchmark::State& state) {
    save(state, lines_drawing(), false);
}
BENCHMARK(BM_DxfSaveLines)->Unit(benchmark::kMillisecond);

void BM_DxfSaveMixed(benchmark::State& state) {
    save(state, mixed_drawing(), false);
}
BENCHMARK(BM_DxfSaveMixed)->Unit(benchmark::kMillisecond);

void BM_DxfSaveMixedBinary(benchmark::State& state) {
    save(state, mixed_drawing(), true);
}
BENCHMARK(BM_DxfSaveMixedBinary)->Unit(benchmark::kMillisecond);

void BM_DxfSaveMixedKept(benchmark::State& state) {
    save(state, mixed_kept_drawing(), false);
}
BENCHMARK(BM_DxfSaveMixedKept)->Unit(benchmark::kMillisecond);

void BM_DxfSaveManyBlocksShapeImage(benchmark::State& state) {
    save(state, many_blocks_drawing(), false);
}
BENCHMARK(BM_DxfSaveManyBlocksShapeImage)->Unit(benchmark::kMillisecond);

} // namespace
