/*
 * Copies entities out of a block reference and adds them to the current space as ordinary
 * entities. Both the JSON run and the typed command walk the block tree into a flat list of leaves
 * in drawing coordinates, narrow it with a nearest-point search where a point is given, and hand
 * the rest to the same placing step. That step shifts each leaf and adds it, or puts the earlier
 * drawing back when one fails. The typed command holds its state between inputs: it gathers leaves
 * until Enter, then takes a base point, then a second point. The preview works on shifted copies
 * and stores nothing.
 */
#include "cmd/objectedit/ncopy.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;

namespace {

using zendral_engine::cmd::detail::drawing_of;
using zendral_engine::cmd::detail::is_enter;
using zendral_engine::cmd::detail::kPointOrEnter;

json ncopy_hex_list(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

// Distances compared in the total order of doubles, so that a NaN (which
// sorts above every number) never wins.
bool ncopy_nearer(double a, double b) {
    // std::isless is false when either side is NaN, so the second test is what lets a number
    // replace a NaN: 3 beats NaN, and NaN beats nothing. Equal distances give false, which keeps
    // the earlier leaf.
    return std::isless(a, b) || (!std::isnan(a) && std::isnan(b));
}

} // namespace

void nested_leaves(const Drawing& drawing, const zendral_model::Insert& reference,
                   const Mat3& parent, unsigned depth, std::vector<NcopyLeaf>& out) {
    // Both limits are tested on entry only, so a block already being walked adds its remaining
    // plain entities even past the leaf limit. The depth limit is also what ends the walk when a
    // block contains a reference to itself.
    if (depth > kNcopyMaxDepth || out.size() >= kNcopyMaxLeaves) return;
    const std::shared_ptr<const zendral_model::Block>* block = drawing.block(reference.block);
    if (!block) return;
    // Maps this block's coordinates straight to drawing coordinates. Passing it down as the next
    // parent is what lets a leaf at any depth be placed by a single transform.
    const Mat3 placed = parent.then_before(reference.transform((*block)->base.xy()));
    for (const zendral_model::EntityPtr& inner : (*block)->entities) {
        switch (inner->kind.id()) {
        case KindId::AttDef:
            break;
        case KindId::Insert:
            nested_leaves(drawing, *inner->kind.get<zendral_model::Insert>(), placed, depth + 1,
                          out);
            break;
        default: {
            // The definition's entities are shared and read-only, so the kind is copied before it
            // is transformed.
            EntityKind kind = inner->kind;
            kind.transform(placed);
            out.push_back(NcopyLeaf{inner->common, std::move(kind)});
            break;
        }
        }
    }
}

EngineResult<std::vector<NcopyLeaf>> leaves_of(const Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return fail(e.error());
    const auto* reference = e->kind.get<zendral_model::Insert>();
    if (!reference) return fail(other(UserText("Select a block reference.")));
    const Drawing* d = drawing_of(session);
    if (!d) return fail(EngineError::no_document());
    std::vector<NcopyLeaf> out;
    // The picked reference already lies in drawing coordinates, hence the identity parent. A
    // missing or empty block gives an empty list, not an error, so callers test for that
    // themselves.
    nested_leaves(*d, *reference, Mat3::identity(), 0, out);
    return out;
}

std::optional<NcopyLeaf> nearest_leaf(const std::vector<NcopyLeaf>& leaves, Vec2 point) {
    const NcopyLeaf* best = nullptr;
    double best_distance = 0.0;
    for (const NcopyLeaf& leaf : leaves) {
        const double d = curves::kind_distance(leaf.kind, point);
        // The first leaf is taken whatever its distance, even NaN, so a list that is not empty
        // always yields a leaf.
        if (!best || ncopy_nearer(d, best_distance)) {
            best = &leaf;
            best_distance = d;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

EngineResult<std::vector<Handle>> place_copies(Session& session,
                                               const std::vector<NcopyLeaf>& leaves, Vec2 delta) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const zendral_model::Space space = session.space();
    // Held from before the first copy, so that putting this pointer back drops every copy already
    // added when a later one fails.
    const std::shared_ptr<const Drawing> before = session.docs[session.current].drawing;
    const Mat3 shift = Mat3::translate(delta);
    std::vector<Handle> made;
    made.reserve(leaves.size());
    for (const NcopyLeaf& leaf : leaves) {
        EntityKind kind = leaf.kind;
        kind.transform(shift);
        auto h = push_entity(session, space, leaf.common, std::move(kind));
        if (!h) {
            // All or nothing, for the typed command as for a JSON run.
            session.docs[session.current].drawing = before;
            return fail(h.error());
        }
        made.push_back(*h);
    }
    return made;
}

EngineResult<JsonValue> run_ncopy(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    if (objects->empty()) return fail(bad("ncopy", "`handle` (block reference) is required"));
    // Only the first target is used, even when several handles are given or selected.
    auto leaves = leaves_of(session, objects->front());
    if (!leaves) return fail(leaves.error());
    if (const std::optional<Vec2> pick = point_param(args, "pick")) {
        std::optional<NcopyLeaf> one = nearest_leaf(*leaves, *pick);
        // The nearest leaf was copied out above, so the list can be emptied and refilled with that
        // one. With no leaf found it stays empty and meets the error below.
        leaves->clear();
        if (one) leaves->push_back(std::move(*one));
    }
    if (leaves->empty()) return fail(other(UserText("The block reference has no nested objects.")));
    Vec2 delta;
    // `delta` wins over `from` and `to`, which count only as a pair: from (1, 2) to (6, 2) gives
    // (5, 0).
    if (const std::optional<Vec2> d = point_param(args, "delta")) {
        delta = *d;
    } else {
        const std::optional<Vec2> from = point_param(args, "from");
        const std::optional<Vec2> to = point_param(args, "to");
        if (from && to) delta = *to - *from;
    }
    auto made = place_copies(session, *leaves, delta);
    if (!made) return fail(made.error());
    return JsonValue(json{{"handles", ncopy_hex_list(*made)}});
}

EngineResult<Step> NcopyM::begin(Session& session) {
    session.set_selection({});
    return Step::Continue;
}

Prompt NcopyM::prompt(const Session&) {
    if (!placing)
        return Prompt::make("Select nested objects to copy", kPointOrEnter).kw({"Settings"});
    if (!base) {
        return Prompt::make("Specify base point", kPointOrEnter)
            .kw({"Displacement", "Multiple"})
            .with_default("Displacement");
    }
    Prompt p =
        Prompt::make("Specify second point or <use first point as displacement>", kPointOrEnter);
    p.base = base;
    return p;
}

EngineResult<Step> NcopyM::place(Session& session, Vec2 delta) {
    auto made = place_copies(session, picked, delta);
    if (!made) return fail(made.error());
    return Step::Done;
}

EngineResult<Step> NcopyM::input(Session& session, Input in) {
    const auto* point = std::get_if<Input::Point>(&in.v);
    // The stages follow from two fields: not placing means picking, placing without a base waits
    // for the base point, and with a base the next point or Enter places the copies.
    if (!placing) {
        if (point) {
            // The hit is the outer reference. The same point then decides which of its leaves is
            // meant.
            const std::optional<Handle> hit = curves::pick_at(session, point->p);
            if (!hit) return fail(other(UserText("*Invalid selection*")));
            auto leaves = leaves_of(session, *hit);
            if (!leaves) return fail(leaves.error());
            std::optional<NcopyLeaf> leaf = nearest_leaf(*leaves, point->p);
            if (!leaf) return fail(other(UserText("Nothing nested there.")));
            session.echo(
                UserText("Nested object: {type}", {{"type", std::string(leaf->kind.type_name())}}));
            if (picked.size() < kNcopyMaxLeaves) picked.push_back(std::move(*leaf));
            return Step::Continue;
        }
        if (std::holds_alternative<Input::Keyword>(in.v)) {
            session.echo(UserText("Insert mode: Copy (nested objects are copied as independent objects)."));
            return Step::Continue;
        }
        if (is_enter(in)) {
            // Enter ends the picking, so with nothing picked there is nothing to place and the
            // command is cancelled.
            if (picked.empty()) return Step::Cancelled;
            placing = true;
        }
        return Step::Continue;
    }
    if (!base) {
        if (point) {
            base = point->p;
            return Step::Continue;
        }
        if (is_enter(in) || std::holds_alternative<Input::Keyword>(in.v)) return place(session, {});
        return Step::Continue;
    }
    // The displacement runs from base to second point: base (2, 3) and point (7, 3) move the
    // copies by (5, 0). Enter instead takes the base itself as the displacement, here (2, 3).
    if (point) return place(session, point->p - *base);
    if (is_enter(in)) return place(session, *base);
    return Step::Continue;
}

std::vector<zendral_model::Entity> NcopyM::preview(const Session&, Vec2 cursor) {
    // Without a base there is no displacement to show yet.
    if (!base) return {};
    const Mat3 shift = Mat3::translate(cursor - *base);
    const std::size_t n = std::min(picked.size(), kNcopyMaxPreview);
    std::vector<zendral_model::Entity> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Works on a copy, since the picked leaves must stay unshifted for later previews and for
        // the final placing.
        EntityKind kind = picked[i].kind;
        kind.transform(shift);
        out.push_back(zendral_model::Entity{{}, picked[i].common, std::move(kind)});
    }
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_ncopy(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<NcopyM>());
}

} // namespace zendral_engine::cmd::objectedit
