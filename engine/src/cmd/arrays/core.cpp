// Making an array: an associative array (the objects moved into an anonymous
// source block, an anonymous array block of one reference per item, and one
// reference to that block) or plain copies, the placements of the copies and
// the capped preview.
#include "zendral_engine/cmd/arrays/core.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/kept_transform.hpp"

namespace zendral_engine::cmd::array {

using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();


// What a failed creation puts back: the drawing and the selection as the
// command found them (a pointer swap, drawings being shared copy-on-write).
struct Before {
    std::uint64_t doc = 0;
    std::shared_ptr<const Drawing> drawing;
    std::vector<Handle> selection;
};

std::optional<Before> before_of(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    return Before{(*state)->id, (*state)->drawing, (*state)->selection};
}

template <typename T>
EngineResult<T> undone(Session& session, const std::optional<Before>& before, EngineError e) {
    if (before) session.roll_back(before->doc, before->drawing, before->selection);
    return fail(std::move(e));
}

EngineResult<JsonValue> plain_copies(Session& session, std::span<const Handle> handles,
                                     const ArrayParams& params, Vec2 base) {
    if (params.levels > 1)
        session.echo(UserText("Levels need an associative array; the copies are made on one level."));
    const auto items = params.items();
    if (!items) return JsonValue(nlohmann::json{{"created", 0}});
    const std::vector<Mat3> mats = item_mats(*items, base);
    const std::optional<Before> before = before_of(session);
    std::uint64_t made = 0;
    std::vector<modify::Stayed> stayed;
    for (const Mat3& m : mats) {
        auto copies = modify::transform_entities(session, handles, m, true, &stayed);
        // Copies of earlier placements go too: a failed command changes nothing.
        if (!copies) return undone<JsonValue>(session, before, copies.error());
        made += copies->size();
    }
    nlohmann::json answer{{"created", made}};
    modify::report_stayed(session, answer, stayed, true);
    return JsonValue(std::move(answer));
}

} // namespace

bool associative_default(const Drawing& drawing) {
    const zendral_model::HVal* v = drawing.header.get("ARRAYASSOCIATIVITY");
    if (v == nullptr) return true;
    const std::optional<std::int64_t> n = v->as_i64();
    return !(n && *n == 0);
}

Handle take_handle(Drawing& d) {
    return d.take_handle().value_or(Handle{kU64Max});
}

std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kU64Max / a) return kU64Max;
    return a * b;
}

std::uint64_t total_items(const ArrayParams& params) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    if (const auto* r = std::get_if<zendral_model::RectArray>(&params.kind)) {
        first = r->cols;
        second = r->rows;
    } else {
        const auto& p = std::get<zendral_model::PolarArray>(params.kind);
        first = p.items;
        second = p.rows;
    }
    return saturating_times(saturating_times(first, second), params.levels);
}

EngineResult<JsonValue> create(Session& session, std::span<const Handle> handles,
                               ArrayParams params, bool associative, Vec2 base) {
    if (!associative) return plain_copies(session, handles, params, base);
    return make_assoc(session, handles, std::move(params), base);
}

EngineResult<JsonValue> make_assoc(Session& session, std::span<const Handle> handles,
                                   ArrayParams params, Vec2 base) {
    const std::uint64_t total = total_items(params);

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& current = *(*state)->drawing;
    const Mat3 to_origin = Mat3::translate({-base.x, -base.y});

    // The objects to move into the source block, in the order given; locked
    // ones (and those outside a reference being edited) stay out, and so do
    // records kept as read that cannot move to the block's origin.
    std::vector<Entity> copies;
    std::vector<Handle> kept;
    std::vector<modify::Stayed> stayed;
    copies.reserve(handles.size());
    for (const Handle h : handles) {
        if (curves::is_locked(session, h)) continue;
        if (const zendral_model::EntityPtr* e = current.entity(h)) {
            if (const auto* record = (*e)->kind.get<zendral_model::Unknown>()) {
                if (auto why = zendral_model::kept_refusal(*record, to_origin)) {
                    stayed.push_back({h, record->dxf_type, std::move(*why)});
                    continue;
                }
            }
            copies.push_back(**e);
            kept.push_back(h);
        }
    }
    const std::uint64_t created =
        saturating_times(total == 0 ? 0 : total - 1, handles.size() - stayed.size());
    if (copies.empty()) {
        modify::echo_stayed(session, stayed, false);
        return fail(EngineError::message(
            UserText("No objects to array (objects on locked layers are left out).")));
    }

    NestMemo memo;
    if (nesting(current, std::span<const Entity>(copies), memo, 0) >= kNestRefused)
        return fail(EngineError::message(UserText(
            "The objects nest block references too deeply to array (more than 16 levels).")));
    if (!base.is_finite())
        return fail(EngineError::message(UserText("The array base point is not a valid point.")));

    // The names are free in the drawing as it stands; the source block takes
    // the first, the array block the next. Parameters that cannot give items
    // are refused before anything changes, so a refused array leaves neither
    // block behind.
    const std::string source_name = current.anonymous_block_name("*U");
    params.source = source_name;
    if (!params.is_valid())
        return fail(EngineError::message(UserText("The array parameters are not valid.")));

    const std::optional<Before> before = before_of(session);
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;

    auto source = std::make_shared<Block>(Block::make(source_name));
    for (Entity& e : copies) {
        e.handle = take_handle(d);
        e.kind.transform(to_origin);
        source->entities.push(std::move(e));
    }
    copies.clear();
    d.blocks[source_name] = std::move(source);

    // The item references go straight into the array block: listing a
    // million of them first would double what the array costs to make.
    const std::string array_name = d.anonymous_block_name("*U");
    auto array_block = std::make_shared<Block>(Block::make(array_name));
    if (!params.put_item_entities(d, array_block->entities))
        return undone<JsonValue>(session, before,
                                 EngineError::message(UserText("The array parameters are not valid.")));
    array_block->array = std::move(params);
    d.blocks[array_name] = std::move(array_block);

    for (const Handle h : kept) d.remove_entity(h);

    zendral_model::Insert ref;
    ref.block = array_name;
    ref.insert = {base.x, base.y, 0.0};
    auto added = session.add_entity(zendral_model::EntityKind{std::move(ref)});
    if (!added) return undone<JsonValue>(session, before, added.error());
    nlohmann::json answer{{"associative", true}, {"created", created}, {"handle", added->hex()}};
    modify::report_stayed(session, answer, stayed, false);
    return JsonValue(std::move(answer));
}

std::vector<Mat3> item_mats(std::span<const zendral_model::ArrayItem> items, Vec2 base) {
    std::vector<Mat3> out;
    for (const zendral_model::ArrayItem& item : items) {
        if (item.level != 0 || (item.i == 0 && item.j == 0)) continue;
        const double c = std::cos(item.rotation);
        const double s = std::sin(item.rotation);
        const double tx = item.x + base.x - c * base.x + s * base.y;
        const double ty = item.y + base.y - s * base.x - c * base.y;
        out.push_back(Mat3{{c, s, -s, c, tx, ty}});
    }
    return out;
}

std::vector<zendral_model::EntityKind> preview_copies(const Session& session,
                                                      std::span<const Handle> handles,
                                                      std::span<const Mat3> mats) {
    std::vector<zendral_model::EntityKind> out;
    auto state = session.state();
    if (!state) return out;
    const Drawing& d = *(*state)->drawing;
    std::vector<zendral_model::EntityKind> sources;
    for (const Handle h : handles.first(std::min(handles.size(), kPreviewCap))) {
        if (const zendral_model::EntityPtr* e = d.entity(h)) sources.push_back((*e)->kind);
    }
    if (sources.empty()) return out;
    for (const Mat3& m : mats) {
        for (const zendral_model::EntityKind& k : sources) {
            if (out.size() == kPreviewCap) return out;
            out.push_back(k);
            out.back().transform(m);
        }
    }
    return out;
}

} // namespace zendral_engine::cmd::array
