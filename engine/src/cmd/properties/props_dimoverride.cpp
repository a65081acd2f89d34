// Per-dimension overrides: single dimensions get their own values for style
// settings, stored as given under the style's field names, while the style
// itself stays as it is.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/properties/props_dimstyle.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::props {

namespace {

using nlohmann::json;
using zendral_base::fail;

// The name in errors: the DIMOVERRIDE command of the dimension family runs
// the same operation, and both refuse with its name.
constexpr std::string_view kOverrideCommand = "dimoverride";

using zendral_engine::cmd::detail::comma_joined;

} // namespace

EngineResult<JsonValue> dim_override(Session& session, const nlohmann::json& args) {
    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    const std::vector<zendral_model::Handle>& handles = *targets_given;

    bool clear = false;
    json given = json::object();
    if (args.is_object()) {
        clear = bool_or(args, "clear", false);
        for (auto it = args.begin(); it != args.end(); ++it)
            if (it.key() != "clear" && it.key() != "handle" && it.key() != "handles")
                given[it.key()] = it.value();
    }

    // A default style tried with every value tells which keys name a field
    // and hold a value that field can take; those are stored unconverted.
    zendral_model::DimStyle probe;
    const std::vector<std::string> ignored = probe.apply_fields(given);
    json overrides = json::object();
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (std::find(ignored.begin(), ignored.end(), it.key()) != ignored.end()) continue;
        const auto field = zendral_model::DimStyle::field_name(it.key());
        if (field) overrides[std::string(*field)] = it.value(); // later keys win
    }
    if (!clear && overrides.empty())
        return fail(bad(kOverrideCommand, "no valid dimension variables given (ignored: " +
                                              comma_joined(ignored) + ")"));

    auto state = session.state();
    if (!state) return fail(state.error());
    // Every target must exist before the first is written, so that a bad
    // handle leaves all dimensions as they were. Other kinds are passed over
    // and not counted.
    std::vector<zendral_model::Handle> dims;
    for (zendral_model::Handle h : handles) {
        const zendral_model::EntityPtr* e = (*state)->drawing->entity(h);
        if (e == nullptr)
            return fail(
                EngineError(zendral_model::DocError{zendral_model::DocError::NoSuchEntity{h}}));
        if ((*e)->kind.get<zendral_model::Dimension>() != nullptr) dims.push_back(h);
    }

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    zendral_model::Drawing& d = **doc;
    for (zendral_model::Handle h : dims) {
        auto written = d.modify_entity(h, [&](zendral_model::Entity& e) {
            auto* dim = e.kind.get<zendral_model::Dimension>();
            if (dim == nullptr) return;
            json& stored = dim->overrides.get();
            if (clear || !stored.is_object()) stored = json::object();
            // The overrides kept as read go with the others.
            if (clear) dim->keptOverrides.clear();
            for (auto it = overrides.begin(); it != overrides.end(); ++it)
                stored[it.key()] = it.value();
            // Drawn again from the style and its overrides.
            dim->block.reset();
        });
        if (!written) return fail(EngineError(written.error()));
    }
    const std::size_t changed = dims.size();
    return JsonValue(json{{"changed", changed}, {"ignored", ignored}});
}

} // namespace zendral_engine::cmd::props
