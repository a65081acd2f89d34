// The hatches of the sample drawings, read from their DXF files, draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/hatch.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

using zendral_model::Drawing;
using zendral_model::Entity;

// Every hatch of the drawing: model space, layouts, then block definitions.
std::vector<const Entity*> hatches_of(const Drawing& d) {
    // The pointers borrow from the stores inside the drawing, so the list is good only while that
    // drawing lives and its entities stay put.
    std::vector<const Entity*> out;
    const auto collect = [&](const zendral_model::EntityStore& store) {
        for (const auto& e : store) {
            if (e->kind.get<zendral_model::Hatch>()) out.push_back(e.get());
        }
    };
    collect(d.model);
    for (const zendral_model::Layout& l : d.layouts) collect(l.entities);
    // A hatch inside a block counts once here, from its definition, however many references place
    // the block.
    for (const auto& [name, block] : d.blocks) collect(block->entities);
    return out;
}

// Each hatch is drawn twice over: alone through the hatch drawer, then, if it lies in model space
// and is visible, as part of the whole space.
TEST(DxfHatchDraw, SampleHatchesDrawSomething) {
    const std::filesystem::path dir = test::corpus_dir();
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    std::size_t files = 0;
    std::size_t hatches = 0;
    std::size_t shown = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::filesystem::path& path = entry.path();
        // The extension is matched with its case, so "A.DXF" is passed over, and "hostile" shuts
        // out only files directly in a folder of that name.
        if (path.extension() != ".dxf" || path.parent_path().filename() == "hostile") continue;
        SCOPED_TRACE(path.string());
        const std::optional<Drawing> d = test::read_file(path);
        if (!d) continue;
        ++files;
        for (const Entity* e : hatches_of(*d)) {
            ++hatches;
            const zendral_model::Hatch& h = *e->kind.get<zendral_model::Hatch>();
            // A new builder for each hatch keeps the list to its own primitives; a shared one
            // would let an earlier hatch hide one that draws nothing.
            zendral_render::Builder b;
            const zendral_render::Ctx ctx = zendral_render::Ctx::top(*d, e->handle);
            zendral_render::hatch::draw(b, ctx, *e, h, zendral_render::Ink{}, 0.0f, 0.001);
            EXPECT_FALSE(b.list.prims.empty())
                << "hatch " << e->handle.value << " pattern " << h.pattern << " loops "
                << h.loops.size() << " scale " << h.scale;
            EXPECT_FALSE(b.list.bounds.is_empty()) << "hatch " << e->handle.value;
        }
        // The whole model space, hatches among the rest: every visible hatch
        // shows with its own primitives.
        const zendral_render::DisplayList all = zendral_render::build_space(
            *d, zendral_model::Space::model(), zendral_render::Options{}, false);
        // Only model space is walked, since the list was built for that space alone.
        for (const auto& e : d->model) {
            if (!e->kind.get<zendral_model::Hatch>()) continue;
            const zendral_render::Resolved r = zendral_render::resolve_common(
                zendral_render::Ctx::top(*d, e->handle), e->common, false);
            if (!r.visible) continue;
            ++shown;
            // Matching by handle is what ties ink to this hatch; other entities alone would make
            // the list non-empty.
            EXPECT_TRUE(std::any_of(
                all.prims.begin(), all.prims.end(),
                [&](const zendral_render::DPrim& p) { return p.handle == e->handle.value; }))
                << "hatch " << e->handle.value << " in model space";
        }
    }
    // These floors stop the test passing on an empty or unreadable corpus, where the loops would
    // check nothing: 10 files read still fail, 11 pass.
    EXPECT_GT(files, 10u);
    EXPECT_GT(hatches, 50u);
    EXPECT_GT(shown, 50u);
}

} // namespace
} // namespace zendral_io
