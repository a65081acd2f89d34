/*
 * Adds point entities through one shared builder, either from JSON arguments or from picked
 * points. The JSON run reads its whole list before adding anything, while the typed command adds
 * each point as it arrives. Its single and multiple forms are one class, told apart by a flag set
 * before the object is handed out.
 */
#include "cmd/draw/point.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// Places the point at height 0, since the input has two coordinates.
zendral_model::EntityKind point_entity_kind(Vec2 p) {
    return zendral_model::EntityKind{zendral_model::Point{{p.x, p.y, 0.0}, 0.0}};
}

// The points of `at`, else of a `points` array whose every element is a point.
std::optional<std::vector<Vec2>> point_run_points(const json& args) {
    // An `at` that does not read as a point is passed over, and `points` is tried next.
    if (const json* at = member(args, "at")) {
        if (const auto p = point_value(*at)) return std::vector<Vec2>{*p};
    }
    const json* list = member(args, "points");
    if (list == nullptr || !list->is_array()) return std::nullopt;
    std::vector<Vec2> out;
    out.reserve(list->size());
    for (const json& element : *list) {
        const auto p = point_value(element);
        // One unreadable element rejects the list, before the caller has added any point. An empty
        // array is accepted and leads to an empty handle list.
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    return out;
}

} // namespace

EngineResult<JsonValue> run_point(Session& session, const json& args) {
    const auto points = point_run_points(args);
    // Both rows report under one name.
    if (!points) return fail(bad("point", "`at` or `points` is required"));
    json handles = json::array();
    for (const Vec2& p : *points) {
        auto handle = session.add_entity(point_entity_kind(p));
        if (!handle) return fail(handle.error());
        handles.push_back(handle->hex());
    }
    return JsonValue(json{{"handles", std::move(handles)}});
}

EngineResult<Step> PointM::begin(Session& session) {
    std::int64_t mode = 0;
    double size = 0.0;
    // Without a state the zeros above stand, and a PDMODE that does not read as an integer also
    // shows as 0.
    if (auto state = session.state()) {
        const zendral_model::Header& header = (*state)->drawing->header;
        if (const zendral_model::HVal* v = header.get("PDMODE")) mode = v->as_i64().value_or(0);
        size = header.f64("PDSIZE", 0.0);
    }
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.4f", size);
    session.echo(UserText("Current point modes:  PDMODE={mode}  PDSIZE={size}",
                          {{"mode", std::to_string(mode)}, {"size", shown}}));
    return Step::Continue;
}

Prompt PointM::prompt(const Session&) {
    return Prompt::make("Specify a point", {.point = true, .enter = true});
}

EngineResult<Step> PointM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* p = std::get_if<Input::Point>(&in.v);
    // Other kinds of input are ignored and the question is put again.
    if (!p) return Step::Continue;
    auto handle = session.add_entity(point_entity_kind(p->p));
    if (!handle) return fail(handle.error());
    // With multiple set, Enter is what ends the command; otherwise the first point added does.
    return multiple ? Step::Continue : Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_point(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PointM>());
}

EngineResult<std::unique_ptr<Interactive>> start_point_multiple(const Session&) {
    auto m = std::make_unique<PointM>();
    m->multiple = true;
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::draw
