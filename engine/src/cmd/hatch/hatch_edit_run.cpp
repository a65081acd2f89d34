// The HATCHEDIT runner: every argument is read and checked first, then each
// target hatch is edited on a copy of its payload and written back whole.
// A run that fails part way leaves every hatch and the drawing as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::cmd::hatch::edit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Hatch;

namespace {

// Turns the HATCHEDIT arguments into a plan, then applies it to each target hatch in turn.
// `run_hatchedit` calls `hatch_edit_plan`, which reads the session without changing it, and then
// runs `hatch_edit_all` inside `all_or_nothing`. For one hatch the order is fixed: property
// changes on a copy, linking or unlinking, recreated outlines, the write back, and last the split
// into separate hatches. Messages and new handles gather in a `HatchEditOutcome`, which is echoed
// and returned once the whole run has succeeded.
constexpr std::string_view kHatchEditCmd = "hatchedit";
constexpr double kHatchEditDegToRad = 0.017453292519943295;
// The most hatches, and the most boundary handles, one run takes.
constexpr std::size_t kHatchEditMaxHandles = 10000;

// Everything the arguments ask for, read and checked before any change.
struct HatchEditPlan {
    std::vector<Handle> hatches;
    std::optional<std::string> pattern; // trimmed, upper case, not empty
    std::optional<double> scale;
    std::optional<double> angle; // radians
    std::optional<GradientEdit> gradient;
    std::optional<std::uint8_t> style;
    std::optional<Vec2> origin;
    std::optional<OriginMode> origin_mode;
    std::optional<bool> associative;
    // Unset lets `link` search the hatch's own space; a list, even an empty one, confines the
    // search to its handles.
    std::optional<std::vector<Handle>> boundary;
    bool recreate = false;
    bool associate = false;
    bool separate = false;
};

// Null both for a handle the drawing doesn't hold and for an object of another kind. The pointer
// leads into the drawing, so copy the payload before changing anything.
const Hatch* hatch_edit_payload(const Drawing& drawing, Handle h) {
    const zendral_model::EntityPtr* e = drawing.entity(h);
    return e ? (*e)->kind.get<Hatch>() : nullptr;
}

std::string hatch_edit_gradient_names() {
    std::string names;
    for (std::string_view n : kGradientNames) {
        if (!names.empty()) names += ", ";
        names += n;
    }
    return names;
}

// Reads the `gradient` object into a change in which absent fields stay unset, so
// `GradientEdit::apply` leaves those parts of the gradient alone. The first bad field ends the
// reading with an error.
EngineResult<GradientEdit> hatch_edit_gradient(const json& g) {
    if (!g.is_object())
        return fail(bad(kHatchEditCmd, "`gradient` is an object {name?, color1?, color2?, angle?, "
                                       "centered?}"));
    GradientEdit change;
    const auto given = [&g](const char* key) -> const json* {
        const auto it = g.find(key);
        return it == g.end() || it->is_null() ? nullptr : &*it;
    };
    if (const json* name = given("name")) {
        // A name that isn't a string leaves `canonical` unset and so gets the same error as an
        // unknown one. The spelling stored is the one `gradient_name` returns, not the caller's.
        std::optional<std::string_view> canonical;
        if (name->is_string()) canonical = gradient_name(name->get_ref<const std::string&>());
        if (!canonical)
            return fail(bad(kHatchEditCmd,
                            "unknown gradient `name`; use one of " + hatch_edit_gradient_names()));
        change.name = std::string(*canonical);
    }
    if (const json* angle = given("angle")) {
        // NAN stands in for a value that isn't a number, so the one finite test below refuses
        // wrong types and non-finite numbers alike. An angle of 90 becomes about 1.5708.
        const double radians = angle->is_number() ? angle->get<double>() * kHatchEditDegToRad : NAN;
        if (!std::isfinite(radians))
            return fail(bad(kHatchEditCmd, "`gradient.angle` is a number of degrees"));
        change.angle = radians;
    }
    if (const json* centered = given("centered")) {
        if (!centered->is_boolean())
            return fail(bad(kHatchEditCmd, "`gradient.centered` is true or false"));
        change.centered = centered->get<bool>();
    }
    for (const char* key : {"color1", "color2"}) {
        const json* value = given(key);
        if (!value) continue;
        std::optional<Color> color;
        if (value->is_string()) color = Color::parse(value->get_ref<const std::string&>());
        if (!color)
            return fail(
                bad(kHatchEditCmd, "`gradient." + std::string(key) +
                                       "` is a colour such as \"5\", \"red\" or \"255,128,0\""));
        (std::string_view(key) == "color1" ? change.color1 : change.color2) = *color;
    }
    return change;
}

// The pattern name a text asks for: trimmed and upper-cased; none when blank.
std::optional<std::string> hatch_edit_pattern_word(const json& args) {
    const std::optional<std::string_view> text = str_param(args, "pattern");
    if (!text) return std::nullopt;
    // Text such as " ansi31 " becomes "ANSI31", the form that the comparison with "SOLID" and the
    // pattern lookups work on. Blank text means no pattern change rather than an error.
    std::string name = zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(*text));
    if (name.empty()) return std::nullopt;
    return name;
}

// Builds the plan and stops at the first error. The targets are settled before the pattern is
// checked, because whether an unknown name is accepted depends on the hatches chosen.
EngineResult<HatchEditPlan> hatch_edit_plan(const Session& session, const json& args) {
    HatchEditPlan plan;

    auto scale = size_param(kHatchEditCmd, args, "scale", false);
    if (!scale) return fail(scale.error());
    plan.scale = *scale;

    if (const json* angle = member(args, "angle"); angle && !angle->is_null()) {
        if (!angle->is_number() || !std::isfinite(angle->get<double>()))
            return fail(bad(kHatchEditCmd, "`angle` must be a number of degrees"));
        plan.angle = angle->get<double>() * kHatchEditDegToRad;
    }

    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& drawing = *(*state)->drawing;
    for (Handle h : *handles) {
        // Handles of other objects are skipped without counting towards the limit, and hatches
        // past it are left out without an error.
        if (plan.hatches.size() == kHatchEditMaxHandles) break;
        if (hatch_edit_payload(drawing, h)) plan.hatches.push_back(h);
    }
    if (plan.hatches.empty())
        return fail(bad(kHatchEditCmd, UserText("select one or more hatches")));

    if (const std::optional<std::string_view> style = str_param(args, "style")) {
        plan.style = island_style(*style);
        if (!plan.style)
            return fail(bad(kHatchEditCmd, "`style` is \"normal\", \"outer\" or \"ignore\""));
    }
    if (const json* origin = member(args, "origin")) {
        // point_value gives finite coordinates only; anything else is passed over.
        plan.origin = point_value(*origin);
    }
    if (const std::optional<std::string_view> mode = str_param(args, "originMode")) {
        plan.origin_mode = OriginMode::parse(*mode);
        if (!plan.origin_mode) return fail(bad(kHatchEditCmd, "unknown `originMode`"));
    }

    if (const json* recreate = member(args, "recreate"); recreate && !recreate->is_null()) {
        if (recreate->is_boolean()) {
            plan.recreate = recreate->get<bool>();
        } else {
            // A value that is neither a boolean nor a string becomes an empty word and ends at the
            // error below. Words are compared without regard to case, so "Polyline" does the same
            // as true.
            const std::string_view word =
                recreate->is_string() ? std::string_view(recreate->get_ref<const std::string&>())
                                      : std::string_view();
            if (zendral_base::utf8::ascii_iequal(word, "region"))
                return fail(
                    bad(kHatchEditCmd,
                        UserText("region boundaries are not available yet; use \"polyline\"")));
            if (!zendral_base::utf8::ascii_iequal(word, "polyline"))
                return fail(bad(kHatchEditCmd, "`recreate` is \"polyline\""));
            plan.recreate = true;
        }
    }

    if (const json* gradient = member(args, "gradient"); gradient && !gradient->is_null()) {
        auto change = hatch_edit_gradient(*gradient);
        if (!change) return fail(change.error());
        plan.gradient = std::move(*change);
    }

    plan.pattern = hatch_edit_pattern_word(args);
    if (plan.pattern && *plan.pattern != "SOLID") {
        if (plan.gradient)
            return fail(bad(kHatchEditCmd, "give `pattern` or `gradient`, not both"));
        // A name that is neither built in nor loaded is still fine for hatches
        // that already carry it (read from a file with their own lines).
        const std::string& name = *plan.pattern;
        const bool known = zendral_model::library::pattern(name) || patfile::user_pattern(name);
        if (!known) {
            // Each target must already carry the name: `hatch_edit_properties` leaves the lines of
            // a hatch alone for an unknown pattern, so another hatch would get the new name over
            // its old lines. The payload can't be null here, as these handles passed the same
            // lookup in this drawing.
            for (Handle h : plan.hatches) {
                if (hatch_edit_payload(drawing, h)->pattern != name)
                    return fail(bad(kHatchEditCmd, UserText("unknown pattern {name}",
                                                            {{"name", std::string(name)}})));
            }
        }
    }

    if (const json* boundary = member(args, "boundary"); boundary && !boundary->is_null()) {
        if (!boundary->is_array())
            return fail(bad(kHatchEditCmd, "`boundary` is an array of object handles"));
        std::vector<Handle> list;
        for (const json& item : *boundary) {
            // Items that aren't strings or don't parse as hex handles are passed over. If none is
            // left, the plan still holds an empty list, and `link` then finds no object for the
            // loops.
            if (list.size() == kHatchEditMaxHandles) break;
            if (!item.is_string()) continue;
            if (auto h = Handle::parse_hex(item.get_ref<const std::string&>())) list.push_back(*h);
        }
        plan.boundary = std::move(list);
    }

    if (const json* associative = member(args, "associative");
        associative && associative->is_boolean())
        plan.associative = associative->get<bool>();
    plan.associate = bool_or(args, "associate", false);
    plan.separate = bool_or(args, "separate", false);
    return plan;
}

// The hatch's payload after the property changes of the plan (pattern,
// scale, angle, gradient, style and origin).
void hatch_edit_properties(const HatchEditPlan& plan, Hatch& hatch) {
    // The pattern comes before the gradient because it clears the old gradient. With pattern SOLID
    // and a gradient of {"angle": 45}, the gradient step therefore starts from its defaults and
    // not from the hatch's former colours.
    if (plan.pattern) {
        const std::string& name = *plan.pattern;
        hatch.pattern = name;
        hatch.solid = name == "SOLID";
        hatch.gradient.reset();
        if (name != "SOLID") {
            // Built-in patterns are drawn from the library by name; a loaded
            // one travels with the hatch; otherwise the hatch's own lines stay.
            if (zendral_model::library::pattern(name)) {
                hatch.patternLines.clear();
            } else if (auto user = patfile::user_pattern(name)) {
                hatch.patternLines = std::move(user->lines);
            }
        }
    }
    if (plan.scale) hatch.scale = *plan.scale;
    if (plan.angle) hatch.angle = *plan.angle;
    if (plan.gradient) GradientEdit::apply(*plan.gradient, hatch);
    if (plan.style) hatch.style = *plan.style;
    if (plan.origin || plan.origin_mode) {
        // "origin" alone puts the origin exactly there; a corner or centre mode
        // falls back to the given point only for loops without a finite vertex.
        const Vec2 base = plan.origin.value_or(hatch.origin);
        const OriginMode mode = plan.origin_mode.value_or(OriginMode{});
        hatch.origin = OriginMode::origin(mode, hatch.loops, base);
    }
}

std::string hatch_edit_unlinked_message(Handle h, std::size_t unlinked) {
    return "Hatch " + h.hex() + ": no boundary object found for " + std::to_string(unlinked) +
           " loop(s); it stays non-associative.";
}

// Adds one closed polyline per loop, in the current space with the current
// properties; their handles in loop order.
EngineResult<std::vector<Handle>> hatch_edit_recreate(Session& session, const Hatch& hatch) {
    // Handles are collected in loop order with no loop skipped, which lets the caller pair made[i]
    // with loops[i]. On a failure the polylines already added stay in the session until
    // `all_or_nothing` takes them back.
    std::vector<Handle> made;
    for (const zendral_model::HatchLoop& loop : hatch.loops) {
        zendral_model::LwPolyline pl;
        pl.vertices = loop.vertices;
        pl.closed = true;
        auto h = session.add_entity(EntityKind{std::move(pl)});
        if (!h) return fail(h.error());
        made.push_back(*h);
    }
    return made;
}

struct HatchEditOutcome {
    std::vector<Handle> created;
    std::vector<std::string> messages;
};

EngineResult<HatchEditOutcome> hatch_edit_all(Session& session, const HatchEditPlan& plan) {
    HatchEditOutcome out;
    // One budget serves all hatches of the run: each loop that is searched for takes one, and once
    // it reaches zero further loops count as unlinked without a search.
    std::size_t budget = kLinkBudget;
    for (Handle h : plan.hatches) {
        auto state = session.state();
        if (!state) return fail(state.error());
        const Drawing& current = *(*state)->drawing;
        const Hatch* found = hatch_edit_payload(current, h);
        if (!found) continue;
        // A copy, since `found` points into the drawing and the steps below can change that
        // drawing before the hatch is written.
        Hatch hatch = *found;

        hatch_edit_properties(plan, hatch);

        if (plan.associative == true) {
            // `link` changes loops as it goes, so it works on a second copy that is kept only if
            // no loop is left unlinked. With three loops and one unlinked, the two new links are
            // dropped as well and the hatch keeps the links it had.
            Hatch linked = hatch;
            const std::size_t unlinked = link(current, h, linked, plan.boundary, budget);
            if (unlinked > 0) {
                out.messages.push_back(hatch_edit_unlinked_message(h, unlinked));
            } else {
                hatch = std::move(linked);
            }
        } else if (plan.associative == false) {
            // The sources go together with the flag: a search without a boundary list skips loops
            // that still have sources, so stale ones would be taken up again by a later link.
            hatch.associative = false;
            for (zendral_model::HatchLoop& loop : hatch.loops) loop.sources.clear();
        }

        if (plan.recreate) {
            auto made = hatch_edit_recreate(session, hatch);
            if (!made) return fail(made.error());
            out.created.insert(out.created.end(), made->begin(), made->end());
            if (plan.associate) {
                // Runs after the unlinking above, so `associate` with `recreate` leaves the hatch
                // associative even when `associative` is false.
                for (std::size_t i = 0; i < made->size() && i < hatch.loops.size(); ++i)
                    hatch.loops[i].sources = {(*made)[i]};
                hatch.associative = true;
            }
        }

        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        auto written =
            (*drawing)->modify_entity(h, [&hatch](Entity& e) { e.kind = EntityKind{hatch}; });
        if (!written) return fail(EngineError(written.error()));

        if (plan.separate) {
            // Comes after the write because `separate` is given just the session and the handle,
            // so it has to find the edited payload in the drawing.
            auto split = separate(session, h);
            if (!split) return fail(split.error());
            out.created.insert(out.created.end(), split->begin(), split->end());
        }
    }
    return out;
}

} // namespace

// Lays the given fields over the hatch's gradient, or over a centred LINEAR one in colours 5 and 7
// at angle 0 if it has none. Setting just color1 to 1 on a plain hatch thus gives LINEAR with 1
// and 7.
void GradientEdit::apply(const GradientEdit& change, Hatch& hatch) {
    zendral_model::Gradient g = hatch.gradient.value_or(
        zendral_model::Gradient{"LINEAR", Color::Index{5}, Color::Index{7}, 0.0, true});
    if (change.name) g.name = *change.name;
    if (change.color1) g.color1 = *change.color1;
    if (change.color2) g.color2 = *change.color2;
    if (change.angle) g.angle = *change.angle;
    if (change.centered) g.centered = *change.centered;
    hatch.gradient = std::move(g);
    // A gradient is held as a solid fill, so the name, the flag and the lines have to change
    // together with it.
    hatch.pattern = "SOLID";
    hatch.solid = true;
    hatch.patternLines.clear();
}

EngineResult<JsonValue> run_hatchedit(Session& session, const json& args) {
    auto plan = hatch_edit_plan(session, args);
    if (!plan) return fail(plan.error());

    // Whoever calls (a JSON run or the typed command), a failure part way
    // through puts back the hatches already edited and the objects added.
    auto outcome = all_or_nothing(session, [&] { return hatch_edit_all(session, *plan); });
    if (!outcome) return fail(outcome.error());

    for (const std::string& m : outcome->messages) session.echo(m);
    json created = json::array();
    for (Handle h : outcome->created) created.push_back(h.hex());
    return JsonValue(json{{"changed", plan->hatches.size()},
                          {"handles", std::move(created)},
                          {"messages", outcome->messages}});
}

} // namespace zendral_engine::cmd::hatch::edit
