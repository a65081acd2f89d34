/*
 * Runs the `entities` and `texts` queries, which filter the current space and return one page of
 * matches. Both check every argument before touching the session, so a bad argument is reported
 * even when there is no document. They then walk the store in its own order, collect all matches,
 * and cut the page from them, so that "count" is the full number of matches and not the size of
 * the page. `entities` tests an entity's outline against the window and returns geometry; `texts`
 * first breaks an entity into its readable texts and tests the insertion point of each.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/edit/selecttools.hpp"
#include "inquiry_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/text/unicode_lower.hpp"
#include "zendral_fonts/mtext_codes.hpp"

namespace zendral_engine::cmd::inquiry {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::KindId;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

constexpr std::uint64_t kDefaultEntityLimit = 500;
constexpr std::uint64_t kDefaultTextLimit = 200;

constexpr std::string_view kWindowMessage =
    "`window` must be two corner points [[x0, y0], [x1, y1]]";

// An argument whose value is null counts as absent.
const json* given(const json& args, std::string_view key) {
    // The argument readers below go through this, so a null gets the same treatment as a missing
    // key, including the fallback value.
    const json* v = member(args, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

// Has three results: an error for a value of the wrong type, an empty optional when nothing was
// given, and the string. An empty string counts as given: as `contains` it matches every text, as
// `layer` only an empty layer name.
EngineResult<std::optional<std::string>> text_arg(std::string_view cmd, const json& args,
                                                  std::string_view key) {
    const json* v = given(args, key);
    if (v == nullptr) return std::optional<std::string>();
    if (!v->is_string()) return fail(bad(cmd, "`" + std::string(key) + "` must be a string"));
    return std::optional<std::string>(v->get<std::string>());
}

// Two corner points in any order, as the lower-left and upper-right corners.
EngineResult<std::optional<Bounds2>> window_arg(std::string_view cmd, const json& args) {
    const json* v = given(args, "window");
    if (v == nullptr) return std::optional<Bounds2>();
    if (!v->is_array() || v->size() != 2) return fail(bad(cmd, kWindowMessage));
    const std::optional<Vec2> a = point_value((*v)[0]);
    const std::optional<Vec2> b = point_value((*v)[1]);
    if (!a || !b) return fail(bad(cmd, kWindowMessage));
    Bounds2 w;
    // Sorting each axis by itself accepts any diagonal: [[5, 1], [2, 8]] becomes min (2, 1) and
    // max (5, 8).
    w.min = {std::min(a->x, b->x), std::min(a->y, b->y)};
    w.max = {std::max(a->x, b->x), std::max(a->y, b->y)};
    return std::optional<Bounds2>(w);
}

// Stricter than the `limit` of drawing.inspect: -1 or 2.0 is refused with a message instead of
// being replaced by the fallback.
EngineResult<std::uint64_t> whole_arg(std::string_view cmd, const json& args, std::string_view key,
                                      std::uint64_t fallback) {
    const json* v = given(args, key);
    if (v == nullptr) return fallback;
    if (const auto n = detail::whole_number(*v)) return *n;
    return fail(bad(cmd, "`" + std::string(key) + "` must be a whole number, 0 or more"));
}

// Accepts either the model's own type name or the DXF one. The filter must already be in lower
// case, since only the entity's side is folded here.
bool kind_matches(const Entity& e, std::string_view filter) {
    if (zendral_base::utf8::ascii_lower(e.kind.type_name()) == filter) return true;
    return zendral_base::utf8::ascii_lower(selecttools::dxf_type_name(e.kind)) == filter;
}

// `count` is the number of matches before paging. With count 1200, offset 500 and 500 returned,
// the next page starts at 1000.
json page_result(std::uint64_t count, std::uint64_t offset, std::string_view key, json page) {
    json out = json::object();
    out["count"] = count;
    out["offset"] = offset;
    // Has to come before the page is moved into the object, after which its size would be lost.
    out["returned"] = page.size();
    out[std::string(key)] = std::move(page);
    return out;
}

// One readable text of an entity, before filtering.
struct Candidate {
    // The views here and below point into the entity or at literals, so a candidate must not
    // outlive its entity. `text` is owned because the plain form of an MText is a newly made
    // string.
    std::string_view type;
    std::string text;
    zendral_geom::Vec3 at;
    double height = 0.0;
    double rotation = 0.0; // radians
    std::string_view style;
    std::optional<std::string_view> tag;
};

// An entity gives no candidate, one, or, for an insert, one for each visible attribute. Kinds
// without a branch here never show up in `texts`.
std::vector<Candidate> candidates(const Entity& e) {
    std::vector<Candidate> out;
    if (const auto* t = e.kind.get<zendral_model::Text>()) {
        out.push_back({"Text", t->value, t->insert, t->height, t->rotation, t->style, {}});
    } else if (const auto* m = e.kind.get<zendral_model::MText>()) {
        out.push_back({"MText",
                       zendral_fonts::plain_mtext(m->contents),
                       m->insert,
                       m->height,
                       m->rotation,
                       m->style,
                       {}});
    } else if (const auto* ins = e.kind.get<zendral_model::Insert>()) {
        for (const zendral_model::Attrib& a : ins->attribs) {
            if (a.invisible) continue;
            out.push_back({"Attribute", a.text.value, a.text.insert, a.text.height, a.text.rotation,
                           a.text.style, std::string_view(a.tag)});
        }
    } else if (const auto* ml = e.kind.get<zendral_model::MLeader>()) {
        // A multileader may carry no text, in which case it gives no candidate.
        if (ml->text) {
            const zendral_model::MText& m = *ml->text;
            out.push_back({"MLeader",
                           zendral_fonts::plain_mtext(m.contents),
                           m.insert,
                           m.height,
                           m.rotation,
                           m.style,
                           {}});
        }
    }
    return out;
}

// Points on the border count as inside. Z plays no part, and a NaN coordinate fails the
// comparisons.
bool point_in(const Bounds2& w, zendral_geom::Vec3 p) {
    return w.min.x <= p.x && p.x <= w.max.x && w.min.y <= p.y && p.y <= w.max.y;
}

} // namespace

// A page can end early when the element budget runs out, so a caller has to advance by "returned"
// and not by the limit it asked for.
EngineResult<JsonValue> run_entities(Session& session, const json& args) {
    constexpr std::string_view cmd = "entities";
    auto type = text_arg(cmd, args, "type");
    if (!type) return fail(type.error());
    auto layer = text_arg(cmd, args, "layer");
    if (!layer) return fail(layer.error());
    auto window = window_arg(cmd, args);
    if (!window) return fail(window.error());
    bool crossing = true;
    if (const json* v = given(args, "crossing")) {
        if (!v->is_boolean()) return fail(bad(cmd, "`crossing` must be true or false"));
        crossing = v->get<bool>();
    }
    auto limit = whole_arg(cmd, args, "limit", kDefaultEntityLimit);
    if (!limit) return fail(limit.error());
    auto offset = whole_arg(cmd, args, "offset", 0);
    if (!offset) return fail(offset.error());

    const std::optional<std::string> type_filter =
        *type ? std::optional(zendral_base::utf8::ascii_lower(**type)) : std::nullopt;
    // Only ASCII letters are folded, so any other letters in a layer name have to match exactly.
    const std::optional<std::string> layer_filter =
        *layer ? std::optional(zendral_base::utf8::ascii_lower(**layer)) : std::nullopt;

    auto st = session.state();
    if (!st) return fail(st.error());
    const zendral_model::Drawing& d = *(*st)->drawing;
    const zendral_model::EntityStore* store = d.space(detail::query_space(**st));
    if (store == nullptr) return JsonValue(page_result(0, *offset, "entities", json::array()));

    double tolerance = 0.0;
    // Scales with the window: one of 300 by 100 gives 400 / 2000 = 0.2. The floor of 1e-9 keeps
    // the tolerance above zero when both corners coincide.
    if (*window) tolerance = std::max((*window)->width() + (*window)->height(), 1e-9) / 2000.0;

    std::vector<const Entity*> found;
    const select::OutlineBudget budget = select::outline_budget();
    for (const zendral_model::EntityPtr& e : store->iter()) {
        // The name tests come first because they are cheap; the outline test, which may have to
        // work through geometry, sees only what passes them.
        if (type_filter && !kind_matches(*e, *type_filter)) continue;
        if (layer_filter && zendral_base::utf8::ascii_lower(e->common.layer) != *layer_filter)
            continue;
        if (*window &&
            !select::in_window(d, *e, std::nullopt, **window, crossing, tolerance, budget))
            continue;
        // Pointers are enough, as the drawing is not changed during the query, and JSON is then
        // built for the page alone.
        found.push_back(e.get());
    }

    // As in drawing.inspect, the limit bounds the elements of the lists in
    // the geometry too; "returned" says where the next page starts.
    json page = json::array();
    std::uint64_t left = element_budget(*limit);
    // An offset at or past the end skips the loop and gives an empty page with the true count.
    for (std::uint64_t i = *offset; i < found.size() && page.size() < *limit; ++i) {
        json summary = entity_summary(*found[i], left);
        const bool cut = summary.contains("truncated");
        page.push_back(std::move(summary));
        // The cut entity is already on the page and counted in "returned", so the next page starts
        // after it.
        if (cut) break;
    }
    return JsonValue(page_result(found.size(), *offset, "entities", std::move(page)));
}

EngineResult<JsonValue> run_texts(Session& session, const json& args) {
    constexpr std::string_view cmd = "texts";
    auto contains = text_arg(cmd, args, "contains");
    if (!contains) return fail(contains.error());
    auto layer = text_arg(cmd, args, "layer");
    if (!layer) return fail(layer.error());
    auto window = window_arg(cmd, args);
    if (!window) return fail(window.error());
    auto limit = whole_arg(cmd, args, "limit", kDefaultTextLimit);
    if (!limit) return fail(limit.error());
    auto offset = whole_arg(cmd, args, "offset", 0);
    if (!offset) return fail(offset.error());

    // Folds letters beyond ASCII too, and is applied to both sides of each comparison.
    const UnicodeLower lower;
    const std::optional<std::string> contains_filter =
        *contains ? std::optional(lower(**contains)) : std::nullopt;
    const std::optional<std::string> layer_filter =
        *layer ? std::optional(lower(**layer)) : std::nullopt;

    auto st = session.state();
    if (!st) return fail(st.error());
    const zendral_model::Drawing& d = *(*st)->drawing;
    const zendral_model::EntityStore* store = d.space(detail::query_space(**st));
    if (store == nullptr) return JsonValue(page_result(0, *offset, "texts", json::array()));

    std::vector<json> records;
    for (const zendral_model::EntityPtr& e : store->iter()) {
        if (layer_filter && lower(e->common.layer) != *layer_filter) continue;
        for (Candidate& c : candidates(*e)) {
            // A view into the candidate's text, good for this pass of the loop only.
            const std::string_view trimmed = zendral_base::utf8::trim(c.text);
            // Texts of nothing but blanks are dropped before counting, so they take up no place in
            // the paging.
            if (trimmed.empty()) continue;
            if (contains_filter && lower(trimmed).find(*contains_filter) == std::string::npos)
                continue;
            // Tests the insertion point alone: a text that starts outside the window and runs into
            // it is not reported.
            if (*window && !point_in(**window, c.at)) continue;
            json r = json::object();
            r["at"] = detail::point({c.at.x, c.at.y});
            r["handle"] = e->handle.hex();
            r["height"] = detail::number(c.height);
            r["layer"] = e->common.layer;
            // The model keeps radians: a quarter turn of about 1.5708 is reported as 90.
            r["rotation"] = detail::number(c.rotation * detail::kDegreesPerRadian);
            r["style"] = std::string(c.style);
            if (c.tag) r["tag"] = std::string(*c.tag);
            r["text"] = std::string(trimmed);
            r["type"] = std::string(c.type);
            records.push_back(std::move(r));
        }
    }

    json page = json::array();
    // Moving a record out leaves its place in the vector, so the size read afterwards is still the
    // full count.
    for (std::uint64_t i = *offset; i < records.size() && page.size() < *limit; ++i)
        page.push_back(std::move(records[i]));
    return JsonValue(page_result(records.size(), *offset, "texts", std::move(page)));
}

} // namespace zendral_engine::cmd::inquiry
