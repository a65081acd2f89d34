#include <algorithm>
#include <cmath>
#include <limits>

#include "zendral_doc/drawing.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {

namespace {

// Arrays larger than this in either direction are cut to it.
constexpr std::uint32_t kMaxArray = 10'000;

std::uint32_t array_count(std::uint32_t n) {
    return std::clamp<std::uint32_t>(n, 1, kMaxArray);
}

// Spends one unit of the build's block-expansion budget; false once the budget
// is exhausted. Workers of a parallel build share one counter.
bool spend(Builder& b) {
    std::uint64_t& own = b.list.inserts;
    if (own != std::numeric_limits<std::uint64_t>::max()) ++own;
    if (b.shared_inserts) {
        return b.shared_inserts->fetch_add(1, std::memory_order_relaxed) < kInsertBudget;
    }
    return own <= kInsertBudget;
}

} // namespace

void insert(Builder& b, const Ctx& ctx, const Entity& e, const zendral_doc::Insert& ins,
            const Ink& /*ink*/) {
    if (ctx.depth >= kMaxDepth) return;
    const std::shared_ptr<const zendral_doc::Block>* found = ctx.drawing->block(ins.block);
    if (!found) return;
    const zendral_doc::Block& block = **found;

    const std::uint32_t cols = array_count(ins.cols);
    const std::uint32_t rows = array_count(ins.rows);
    const Mat3 place = ins.transform(block.base.xy());
    const double c = std::cos(ins.rotation);
    const double s = std::sin(ins.rotation);

    for (std::uint32_t j = 0; j < rows; ++j) {
        for (std::uint32_t i = 0; i < cols; ++i) {
            if (!spend(b)) return;
            // Array offsets turn with the reference but are not scaled.
            const double ox = i * ins.colSpacing;
            const double oy = j * ins.rowSpacing;
            const Mat3 local =
                Mat3::translate({c * ox - s * oy, s * ox + c * oy}).then_before(place);

            Ctx nested = sub_ctx(ctx, e, local);
            nested.inherited_style = b.named;
            nested.inherited_transparency = b.transparency;
            for (const zendral_doc::EntityPtr& inner : block.entities) {
                // Attribute definitions are templates; only their attributes show.
                if (inner->kind.id() == zendral_doc::KindId::AttDef) continue;
                if (!spend(b)) return;
                entity(b, nested, *inner);
            }
        }
    }
}

} // namespace zendral_render
