#include <algorithm>
#include <cmath>
#include <limits>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/text.hpp"

namespace zendral_render {

namespace {

// Arrays larger than this in either direction are cut to it.
constexpr std::uint32_t kMaxArray = 10'000;
constexpr std::uint8_t kMaxTransparency = 90;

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

// The block's definition of an attribute: the first one whose tag matches,
// ASCII case ignored.
const Entity* definition_of(const zendral_model::Block* block, std::string_view tag) {
    if (!block) return nullptr;
    for (const zendral_model::EntityPtr& inner : block->entities) {
        const auto* def = inner->kind.get<zendral_model::Attrib>();
        if (def && zendral_base::utf8::ascii_iequal(def->tag, tag)) return inner.get();
    }
    return nullptr;
}

// ATTMODE: 0 none, 2 all, anything else (absent or unreadable too) the
// visible ones.
std::int64_t attmode(const Drawing& d) {
    const zendral_model::HVal* v = d.header.get("ATTMODE");
    const std::optional<std::int64_t> n = v ? v->as_i64() : std::nullopt;
    return n.value_or(1);
}

// The attributes' text, in the coordinates of the space the reference lives
// in (their positions are stored already placed).
void attributes(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
                const Ink& ink, std::uint8_t ref_transparency, const zendral_model::Block* block) {
    if (!b.opts.text) return;
    const std::int64_t mode = attmode(*ctx.drawing);
    if (mode == 0) return;
    const std::uint8_t saved = b.transparency;
    const Resolved own = resolve_common(ctx, e.common, b.plot);
    for (const zendral_model::Attrib& a : ins.attribs) {
        if (a.invisible && mode != 2) continue;
        const std::optional<zendral_model::MText> multiline = a.multiline_text();
        std::optional<zendral_fonts::Shaped> run;
        if (!multiline) run = place_text_entity(*ctx.drawing, a.text, a.text.value);

        Ink attr_ink = ink;
        std::uint8_t transparency = ref_transparency;
        float width = own.width;
        const Entity* def = definition_of(block, a.tag);
        if (def || !a.props.is_default()) {
            Common base;
            if (def) {
                base = def->common;
            } else {
                base.color = Color::ByBlock{};
                base.linetype = "ByBlock";
                base.lineweight = Lineweight::by_block();
                base.transparency = zendral_model::Transparency::by_block();
            }
            const Common c = a.props.over(base);
            const Ctx through = sub_ctx(ctx, e, Mat3::identity());
            const Resolved r = resolve_common(through, c, b.plot);
            if (!r.visible) continue;
            attr_ink = r.ink;
            width = r.width;
            transparency = 0;
            if (b.opts.transparency) {
                switch (c.transparency.kind) {
                case zendral_model::Transparency::Kind::ByLayer:
                    transparency = r.layer_transparency;
                    break;
                case zendral_model::Transparency::Kind::ByBlock:
                    transparency = ref_transparency;
                    break;
                case zendral_model::Transparency::Kind::Percent:
                    transparency = c.transparency.percent;
                    break;
                }
                transparency = std::min<std::uint8_t>(transparency, kMaxTransparency);
            }
        }
        b.transparency = transparency;
        if (!b.opts.lineweights) width = 0.0f;
        if (multiline)
            mtext(b, ctx, *multiline, attr_ink, width);
        else
            b.shaped(ctx, attr_ink, *run, width);
    }
    b.transparency = saved;
}

// The block's instances, until the budget runs out.
void instances(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
               const zendral_model::Block& block) {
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
            for (const zendral_model::EntityPtr& inner : block.entities) {
                // Attribute definitions are templates; only their attributes show.
                if (inner->kind.id() == zendral_model::KindId::AttDef) continue;
                if (!spend(b)) return;
                entity(b, nested, *inner);
            }
        }
    }
}

} // namespace

void insert(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
            const Ink& ink) {
    if (ctx.depth >= kMaxDepth) return;
    const std::shared_ptr<const zendral_model::Block>* found = ctx.drawing->block(ins.block);
    const zendral_model::Block* block = found ? found->get() : nullptr;
    // The block's entities set the builder's transparency for themselves;
    // the attributes go back to the reference's own.
    const std::uint8_t own = b.transparency;
    if (block) instances(b, ctx, e, ins, *block);
    attributes(b, ctx, e, ins, ink, own, block);
}

} // namespace zendral_render
