/*
 * Answers `drawing.inspect` with one JSON object describing the drawing, and supplies the entity
 * summaries that the entity query also uses. The inspecting function takes the session's document,
 * fills in the tables, counts and view, and adds the entity list last, because that list is the
 * part whose size can run away. Two bounds act on it: a budget of geometry elements, passed from
 * summary to summary, and a byte count of the reply as it will be written. Exceeding the first
 * shortens the list, while exceeding the second fails the call. The drawing is only read.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cmd/properties/props.hpp"
#include "inquiry_detail.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine::cmd::inquiry {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;

namespace {

constexpr std::uint64_t kDefaultInspectLimit = 200;
constexpr std::size_t kUndoLabels = 20;

// Works for any table whose records have a `name`, and keeps the table's order. Starting from an
// array means an empty table gives [] and not null.
template <class Records>
json names(const Records& records) {
    json out = json::array();
    for (const auto& r : records) out.push_back(r.name);
    return out;
}

json layers(const Drawing& d) {
    json out = json::array();
    for (const zendral_model::Layer& l : d.layers) {
        json layer = json::object();
        layer["color"] = l.color.name();
        layer["frozen"] = l.frozen;
        layer["linetype"] = l.linetype;
        layer["locked"] = l.locked;
        layer["name"] = l.name;
        layer["on"] = l.on;
        out.push_back(std::move(layer));
    }
    return out;
}

// Totals the records per section, holding at the largest 64-bit value instead of wrapping round to
// a small number.
json skipped(const Drawing& d) {
    std::uint64_t total = 0;
    json sections = json::object();
    for (const auto& [section, count] : d.dropped_records) {
        // The test subtracts so that it cannot overflow itself: with the total 1 below the
        // maximum, a count of 3 exceeds the room of 1 and the total becomes the maximum.
        total = count > std::numeric_limits<std::uint64_t>::max() - total
                    ? std::numeric_limits<std::uint64_t>::max()
                    : total + count;
        sections[section] = count;
    }
    json out = json::object();
    out["count"] = total;
    out["sections"] = std::move(sections);
    return out;
}

// The length of a value's text as a reply line writes it.
std::size_t text_size(const json& value) {
    // Bytes that are not valid UTF-8 are replaced rather than thrown on, so measuring a damaged
    // name cannot abort the query.
    return value.dump(-1, ' ', false, json::error_handler_t::replace).size();
}

} // namespace

json entity_summary(const zendral_model::Entity& entity) {
    json out = json::object();
    out["color"] = entity.common.color.name();
    out["geometry"] = zendral_model::to_json_value(entity.kind);
    out["handle"] = entity.handle.hex();
    out["layer"] = entity.common.layer;
    out["transparency"] = props::transparency_value(entity.common.transparency);
    out["type"] = entity.kind.type_name();
    return out;
}

// Multiplies by kElementsPerSummary, but gives the maximum when the product would not fit. A limit
// of 0 gives a budget of 0.
std::uint64_t element_budget(std::uint64_t limit) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    return limit > most / kElementsPerSummary ? most : limit * kElementsPerSummary;
}

// `items` is taken by reference so that one budget can run through a series of summaries. The
// "truncated" key is present only when the geometry was cut, and callers test for the key, not its
// value.
json entity_summary(const zendral_model::Entity& entity, std::uint64_t& items) {
    json out = json::object();
    bool cut = false;
    out["color"] = entity.common.color.name();
    out["geometry"] = zendral_model::to_json_value(entity.kind, items, cut);
    out["handle"] = entity.handle.hex();
    out["layer"] = entity.common.layer;
    out["transparency"] = props::transparency_value(entity.common.transparency);
    if (cut) out["truncated"] = true;
    out["type"] = entity.kind.type_name();
    return out;
}

// The longest reply is a parameter, which keeps the building of the reply apart from the limit the
// command runs with. It is checked only when entities are listed.
EngineResult<JsonValue> inspect_within(Session& session, const json& args, std::size_t max_bytes) {
    auto st = session.state();
    if (!st) return fail(st.error());
    const DocState& doc = **st;
    const Drawing& d = *doc.drawing;

    std::uint64_t limit = kDefaultInspectLimit;
    // A limit of the wrong type is not an error here: "50", 2.5 and -1 all leave the default of
    // 200 in force.
    if (const json* v = member(args, "limit")) limit = detail::whole_number(*v).value_or(limit);
    const json* entities_arg = member(args, "entities");
    // Only a literal false turns the list off. A missing, null or non-boolean value leaves it on.
    const bool with_entities =
        !(entities_arg != nullptr && entities_arg->is_boolean() && !entities_arg->get<bool>());

    const zendral_model::Space space = detail::query_space(doc);
    json out = json::object();
    out["blockEditor"] = doc.block_edit ? json(doc.block_edit->block_name) : json(nullptr);

    json blocks = json::array();
    for (const auto& entry : d.blocks) {
        // Names starting with an asterisk belong to anonymous and layout blocks such as
        // *Model_Space, which a user does not insert by name.
        if (!entry.first.starts_with('*')) blocks.push_back(entry.first);
    }
    out["blocks"] = std::move(blocks);

    const zendral_geom::Bounds2 box = d.extents(space);
    // A box with its minimum above its maximum on either axis, or with a NaN corner, is reported
    // as null. A single point, where the two are equal, still counts as a box.
    out["extents"] = box.min.x <= box.max.x && box.min.y <= box.max.y
                         ? json::array({detail::point(box.min), detail::point(box.max)})
                         : json(nullptr);

    json counts = json::object();
    const zendral_model::EntityStore* store = d.space(space);
    if (store != nullptr) {
        // Only kinds that occur get a key, so a space without a store reports an empty object.
        std::map<std::string, std::uint64_t> by_kind;
        for (const zendral_model::EntityPtr& e : store->iter()) ++by_kind[e->kind.type_name()];
        for (const auto& [kind, n] : by_kind) counts[kind] = n;
    }
    out["counts"] = std::move(counts);

    out["currentLayer"] = d.header.str("CLAYER", "0");
    out["dimStyles"] = names(d.dim_styles);
    out["dirty"] = doc.is_dirty();

    // Unlike "counts", which covers the queried space alone, this covers the whole drawing: 10
    // entities in the model and 3 and 2 in two layouts give 15.
    std::uint64_t entity_count = d.model.size();
    for (const zendral_model::Layout& layout : d.layouts) entity_count += layout.entities.size();
    out["entityCount"] = entity_count;

    out["layers"] = layers(d);
    out["layouts"] = names(d.layouts);
    out["linetypes"] = names(d.linetypes);
    out["path"] = doc.path ? json(*doc.path) : json(nullptr);

    json selection = json::array();
    for (zendral_model::Handle h : doc.selection) selection.push_back(h.hex());
    out["selection"] = std::move(selection);

    out["skipped"] = skipped(d);
    out["space"] = doc.layout ? *doc.layout : std::string("Model");
    out["textStyles"] = names(d.text_styles);
    out["title"] = doc.name;

    json undo = json::array();
    // Walks from the back of the undo list, so the last entry comes first; of 25 entries the first
    // 5 are left out.
    for (auto it = doc.undo.rbegin(); it != doc.undo.rend() && undo.size() < kUndoLabels; ++it)
        undo.push_back(it->label);
    out["undo"] = std::move(undo);

    const View view = doc.view();
    json v = json::object();
    v["center"] = detail::point(view.center);
    v["height"] = detail::number(view.height);
    out["view"] = std::move(v);

    if (store != nullptr && with_entities) {
        // The reply is measured as it is written, so that a large limit on
        // a large drawing is refused once it passes the longest reply line
        // rather than after building all of it.
        const auto too_long = [max_bytes] {
            return EngineError::invalid_params(
                "drawing.inspect", "the reply would be longer than the line limit of " +
                                       std::to_string(max_bytes) + " bytes; ask for fewer entities with `limit`");
        };
        constexpr std::string_view kEntitiesKey = ",\"entities\":[]";
        // The object is never empty here, so the key always follows a comma. For {"a":1} the sum
        // is 7 + 14 = 21, the exact length of {"a":1,"entities":[]}.
        std::size_t size = text_size(out) + kEntitiesKey.size();
        if (size > max_bytes) return fail(too_long());
        // The limit bounds the elements of the lists in the geometry too,
        // so that one polyline of a million vertices does not make a reply
        // of a hundred megabytes.
        json list = json::array();
        // Declared outside the loop: every summary draws on the same budget, not on a fresh one.
        std::uint64_t left = element_budget(limit);
        for (const zendral_model::EntityPtr& e : store->iter()) {
            if (list.size() >= limit) break;
            json summary = entity_summary(*e, left);
            // Its text, and the comma before all but the first.
            size += text_size(summary) + (list.empty() ? 0 : 1);
            if (size > max_bytes) return fail(too_long());
            // Must be read before the move below, which empties the summary.
            const bool cut = summary.contains("truncated");
            list.push_back(std::move(summary));
            // The cut summary stays in the list as its last item, marked as truncated.
            if (cut) break;
        }
        out["entities"] = std::move(list);
    }

    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_inspect(Session& session, const json& args) {
    return inspect_within(session, args, kMaxReplyLine);
}

} // namespace zendral_engine::cmd::inquiry
