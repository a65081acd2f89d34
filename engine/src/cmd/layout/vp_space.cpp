#include "cmd/layout/vp_space.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_props.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::layout {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;

constexpr std::string_view kSpaceModelTab = "** Command not allowed in Model Tab **";

// A paper point given as an array whose first two items are numbers; any
// other value counts as no point at all.
std::optional<Vec2> space_switch_point(const json& args) {
    const json* at = member(args, "at");
    if (at == nullptr || !at->is_array() || at->size() < 2) return std::nullopt;
    const json& x = (*at)[0];
    const json& y = (*at)[1];
    if (!x.is_number() || !y.is_number()) return std::nullopt;
    return Vec2{x.get<double>(), y.get<double>()};
}

// Leaving or entering a viewport ends whatever selection was going on: the
// selected objects belong to the other space, and a window's first corner was
// picked in the other space's coordinates.
void drop_space_selection(Session& session, DocState& doc) {
    doc.selection.clear();
    session.window_corner.reset();
}

} // namespace

EngineResult<JsonValue> run_mspace(Session& session, const json& args) {
    // Fails in the Model tab and without a drawing, under "mspace".
    auto usable = layout_viewports(session);
    if (!usable) return fail(usable.error());
    const auto is_usable = [&usable](Handle h) {
        return std::any_of(usable->begin(), usable->end(),
                           [h](const auto& entry) { return entry.first == h; });
    };

    std::optional<Handle> chosen;
    const json* handle_arg = member(args, "handle");
    const std::optional<Handle> named =
        handle_arg != nullptr ? handle_value(*handle_arg) : std::nullopt;
    if (named) {
        if (!is_usable(*named))
            return fail(bad("mspace", "`handle` is not a viewport in this layout"));
        chosen = named;
    } else if (const auto at = space_switch_point(args)) {
        chosen = viewports::viewport_at(session, *at);
        if (!chosen) return fail(bad("mspace", "no viewport at that point"));
    } else {
        auto state = session.state();
        if (!state) return fail(state.error());
        const auto& recorded = (*state)->active_viewport;
        if (recorded && is_usable(*recorded)) {
            chosen = recorded;
        } else if (!usable->empty()) {
            chosen = usable->front().first;
        } else {
            return fail(bad("mspace", "There are no active model space viewports."));
        }
    }

    auto state = session.state_mut();
    if (!state) return fail(state.error());
    (*state)->active_viewport = *chosen;
    drop_space_selection(session, **state);
    session.echo(UserText("MSPACE"));
    return JsonValue(json{{"viewport", chosen->hex()}});
}

EngineResult<JsonValue> run_pspace(Session& session, const json&) {
    auto state = session.state_mut();
    if (!state || !(*state)->layout) return fail(bad("pspace", kSpaceModelTab));
    (*state)->active_viewport.reset();
    drop_space_selection(session, **state);
    return JsonValue(json{{"space", "paper"}});
}

} // namespace zendral_engine::cmd::layout
