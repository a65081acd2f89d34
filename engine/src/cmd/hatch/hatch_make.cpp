// HATCH and GRADIENT run with JSON arguments: the checks of the arguments,
// the loops around each internal point and of the selected closed objects,
// and the hatches added for them, each put first in its space's draw order so
// that it lies beneath what was drawn before.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/hatch/hatch_commands.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::hatch {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::HatchLoop;
namespace utf8 = zendral_base::utf8;

namespace {

using LoopGroups = std::vector<std::vector<HatchLoop>>;

// Whether two groups hold the same outlines, loop for loop in order.
bool same_group_outlines(const std::vector<HatchLoop>& a, const std::vector<HatchLoop>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_outline(a[i], b[i])) return false;
    return true;
}

// The groups that become hatches. Separate: one per group, repeats removed
// inside each and a group that repeats a kept one dropped (two picks in one
// area give one hatch). Otherwise: every loop in one group, repeats removed.
LoopGroups groups_to_fill(bool separate, LoopGroups groups) {
    LoopGroups kept;
    if (separate) {
        for (std::vector<HatchLoop>& group : groups) {
            dedup_loops(group);
            if (group.empty()) continue;
            bool repeated = false;
            for (const std::vector<HatchLoop>& k : kept)
                repeated = repeated || same_group_outlines(k, group);
            if (!repeated) kept.push_back(std::move(group));
        }
        return kept;
    }
    std::vector<HatchLoop> all;
    for (std::vector<HatchLoop>& group : groups)
        for (HatchLoop& loop : group) all.push_back(std::move(loop));
    dedup_loops(all);
    if (!all.empty()) kept.push_back(std::move(all));
    return kept;
}

// Moves a just-added entity of the current space to the front of its store.
// A paper space whose layout is gone leaves it where it was added.
EngineResult<void> to_back_of_space(Session& session, Handle h) {
    const zendral_model::Space space = session.space();
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    zendral_model::EntityStore* store = (*d)->space_mut(space);
    if (store == nullptr) return {};
    if (zendral_model::EntityPtr e = store->remove(h)) store->push_front(*e);
    return {};
}

json hatch_hex_list(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

std::string gradient_name_list() {
    std::string out;
    for (std::string_view name : kGradientNames) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// The checks of `make`, before anything is looked up.
EngineResult<void> check_make_args(std::string_view cmd, const json& args, bool gradient) {
    if (auto scale = size_param(cmd, args, "scale", false); !scale) return fail(scale.error());
    if (auto style = str_param(args, "style"); style && !island_style(*style))
        return fail(bad(cmd, "`style` is \"normal\", \"outer\" or \"ignore\""));
    if (auto mode = str_param(args, "originMode"); mode && !OriginMode::parse(*mode))
        return fail(bad(cmd, "unknown `originMode`"));
    if (gradient) {
        if (auto name = str_param(args, "name"); name && !gradient_name(*name))
            return fail(bad(cmd, "unknown gradient `name`; use one of " + gradient_name_list()));
    }
    return {};
}

// A key that is there with a value other than null.
bool given_not_null(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v != nullptr && !v->is_null();
}

} // namespace

EngineResult<JsonValue> run_hatch(Session& session, const json& args) {
    if (auto loaded = patfile::load_param(args); !loaded) return fail(loaded.error());
    if (auto pattern = str_param(args, "pattern")) {
        const std::string name = utf8::ascii_upper(*pattern);
        if (!patfile::known(name))
            return fail(
                bad("hatch", UserText("unknown pattern {name}", {{"name", std::string(name)}})));
    }
    return make(session, args, false);
}

EngineResult<JsonValue> run_gradient(Session& session, const json& args) {
    return make(session, args, true);
}

EngineResult<JsonValue> make(Session& session, const json& args, bool gradient) {
    const std::string_view cmd = gradient ? "gradient" : "hatch";
    if (auto checked = check_make_args(cmd, args, gradient); !checked) return fail(checked.error());
    const HatchSettings settings = HatchSettings::from(session, args, gradient);

    // A list with one element that is no point counts as no list at all; an
    // empty list is a list, and then only named objects are taken.
    const std::optional<std::vector<Vec2>> points = points_param(args, "points");
    const bool take_objects =
        !points || given_not_null(args, "handles") || given_not_null(args, "handle");

    LoopGroups groups;
    if (points) {
        for (Vec2 p : *points) {
            auto loops = loops_at(session, p);
            if (!loops) return fail(loops.error());
            groups.push_back(std::move(*loops));
        }
    }
    if (take_objects) {
        auto handles = targets(args, session.selection());
        if (!handles) return fail(handles.error());
        auto loops = loops_from_handles(session, *handles);
        if (!loops) return fail(loops.error());
        if (settings.separate) {
            for (HatchLoop& loop : *loops) {
                loop.outer = true;
                groups.push_back({std::move(loop)});
            }
        } else {
            groups.push_back(std::move(*loops));
        }
    }
    bool any_loop = false;
    for (const auto& g : groups) any_loop = any_loop || !g.empty();
    if (!any_loop) return fail(bad(cmd, "give internal `points` or boundary `handles`"));

    auto made = add_hatches(session, settings, std::move(groups));
    if (!made) return fail(made.error());
    json result{{"handle", nullptr}, {"handles", hatch_hex_list(*made)}};
    if (!made->empty()) result["handle"] = made->front().hex();
    return JsonValue(std::move(result));
}

EngineResult<std::vector<Handle>> add_hatches(Session& session, const HatchSettings& settings,
                                              std::vector<std::vector<HatchLoop>> groups) {
    LoopGroups kept = groups_to_fill(settings.separate, std::move(groups));
    // Hatches come all together or not at all: a failing add takes back the
    // ones added before it.
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        std::vector<Handle> made;
        for (std::vector<HatchLoop>& group : kept) {
            auto h = session.add_entity(HatchSettings::hatch(settings, std::move(group)));
            if (!h) return fail(h.error());
            if (auto moved = to_back_of_space(session, *h); !moved) return fail(moved.error());
            made.push_back(*h);
        }
        return made;
    });
}

} // namespace zendral_engine::cmd::hatch
