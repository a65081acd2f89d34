/*
 * Runs INSERT from JSON arguments in one pass, without questions. `insert_checked` first lets a
 * `file` argument become a block, then validates the rest, places the reference and remembers its
 * block name; it ends with the handle or with the result of the explode command. Because the
 * drawing may already be changed when a later argument proves invalid, `run_insert` wraps the
 * whole sequence so that a failure undoes it.
 */
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/attedit.hpp"
#include "cmd/blocks/blocks.hpp"
#include "cmd/blocks/insert.hpp"
#include "cmd/blocks/insert_file.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kInsertName = "insert";
constexpr double kRadiansPerDegree = 0.017453292519943295;

// `scale`: a number for both factors or [x, y]; anything else is 1 and 1.
EngineResult<std::pair<double, double>> insert_scale_arg(const json& args) {
    // 2 gives (2, 2) and [2, 3] gives (2, 3). An array that is no point is an error, while a
    // string such as "2" quietly counts as (1, 1).
    const json* scale = member(args, "scale");
    if (scale == nullptr) return std::pair{1.0, 1.0};
    if (scale->is_array()) {
        const std::optional<Vec2> p = point_value(*scale);
        if (!p) return fail(bad(kInsertName, "`scale` must be a number or [x, y]"));
        return std::pair{p->x, p->y};
    }
    if (scale->is_number()) {
        const double s = scale->get<double>();
        if (std::isfinite(s)) return std::pair{s, s};
    }
    return std::pair{1.0, 1.0};
}

EngineResult<JsonValue> insert_checked(Session& session, const json& given) {
    // A drawing file named by `file` becomes a block first.
    auto prepared = insert_file::json_params(session, given);
    if (!prepared) return fail(prepared.error());
    // From here on only the prepared arguments count: `name` may have come from the file and
    // `explode` from a leading star, neither of which `given` shows.
    const json& args = *prepared;

    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return fail(bad(kInsertName, "`name` is required"));
    auto at = point_req(kInsertName, args, "at");
    if (!at) return fail(at.error());
    auto scale = insert_scale_arg(args);
    if (!scale) return fail(scale.error());
    // Negative factors mirror the reference; zero flattens it to nothing.
    if (scale->first == 0.0 || scale->second == 0.0) {
        return fail(bad(kInsertName, "scale cannot be 0"));
    }
    // The JSON angle is in degrees, while `insert_with` takes radians as the typed command does:
    // 90 becomes about 1.5708.
    const double rotation = f64_or(args, "rotation", 0.0) * kRadiansPerDegree;
    const json* given_values = member(args, "attribs");
    const json values =
        given_values != nullptr && given_values->is_object() ? *given_values : json::object();
    const std::optional<Vec2> base = point_param(args, "basePoint");

    auto made =
        insert_with(session, *name, base, values, *at, scale->first, scale->second, rotation);
    if (!made) return fail(made.error());
    // The typed INSERT offers the block inserted last, however it came in.
    const zendral_model::Drawing& drawing = *session.docs[session.current].drawing;
    // The name is read back from the placed reference, not taken from the arguments.
    if (const zendral_model::EntityPtr* ref = drawing.entity(*made)) {
        if (const auto* insert = (*ref)->kind.get<zendral_model::Insert>()) {
            if (auto remembered = remember_inserted(session, insert->block); !remembered)
                return fail(remembered.error());
        }
    }

    if (bool_or(args, "explode", false)) {
        const CommandSpec* explode = find_command("explode");
        if (explode == nullptr || explode->run == nullptr) {
            return fail(EngineError::unknown_command("explode"));
        }
        // The new reference is passed on by its handle, and the explode command's result becomes
        // the answer in place of the handle below.
        return explode->run(session, json{{"handles", json::array({made->hex()})}});
    }
    json result = {{"handle", made->hex()}};
    attedit::with_unknown_tags(session, *made, values, result);
    return JsonValue(std::move(result));
}

} // namespace

EngineResult<JsonValue> run_insert(Session& session, const json& args) {
    // A block defined from `file` goes again when a later step fails.
    return all_or_nothing(session, [&] { return insert_checked(session, args); });
}

} // namespace zendral_engine::cmd::blocks
