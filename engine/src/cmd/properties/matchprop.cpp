/*
 * Copies chosen property groups from one source entity onto others, as a command with JSON
 * arguments and as a prompted command sharing one routine. FIELDS ties each group's names to a
 * flag in MatchProps, and parsing, prompting, toggling and echoing all loop over it. Both commands
 * end in match_onto, which snapshots the source, filters the targets and calls copy_props for each
 * one left. The JSON command builds its flags from its arguments, while the prompted one reads and
 * changes session.match_props. A source has to be set before destinations are taken.
 */
#include "cmd/properties/matchprop.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "zendral_base/json_text.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::props::matchprop {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kMatchprop = "matchprop";

// Joins the JSON names in FIELDS order, giving "color, layer, linetype, ...", so the error text
// follows the table without a second list to maintain.
std::string known_names() {
    std::string out;
    for (const Field& f : FIELDS) {
        if (!out.empty()) out += ", ";
        out += f.name;
    }
    return out;
}

EngineError unknown_property(std::string_view name) {
    return bad(kMatchprop,
               "unknown property `" + std::string(name) + "` (known: " + known_names() + ")");
}

// Clears flags through the table, not the struct, so a flag added to MatchProps without a row in
// FIELDS would keep its default value here.
MatchProps all_off() {
    MatchProps p;
    for (const Field& f : FIELDS) p.*f.flag = false;
    return p;
}

// The special groups, each only between the kinds it names.
void copy_special(const EntityKind& from, EntityKind& to, const MatchProps& props) {
    using namespace zendral_model;
    if (props.polyline) {
        // Both pointers are null unless the kinds match, so a flagged group on unlike kinds
        // changes nothing and raises no error. The blocks below rely on the same test.
        const auto* s = from.get<LwPolyline>();
        auto* t = to.get<LwPolyline>();
        if (s && t) {
            t->const_width = s->const_width;
            t->plinegen = s->plinegen;
            // A constant width replaces the widths of the segments.
            if (t->const_width > 0.0) {
                // With a source width of 2.5 every vertex drops to 0 and the constant width rules.
                // With a source width of 0 this step is skipped and the target's vertices keep
                // their own widths.
                for (auto& v : t->vertices) v.start_width = v.end_width = 0.0;
            }
        }
    }
    if (props.text) {
        // Text and MText count as one family here, so style and height cross between them in both
        // directions. Width factor and oblique angle pass only from Text to Text.
        if (const auto* s = from.get<Text>()) {
            if (auto* t = to.get<Text>()) {
                t->style = s->style;
                t->height = s->height;
                t->widthFactor = s->widthFactor;
                t->oblique = s->oblique;
            } else if (auto* m = to.get<MText>()) {
                m->style = s->style;
                m->height = s->height;
            }
        } else if (const auto* s = from.get<MText>()) {
            if (auto* t = to.get<Text>()) {
                t->style = s->style;
                t->height = s->height;
            } else if (auto* m = to.get<MText>()) {
                m->style = s->style;
                m->height = s->height;
            }
        }
    }
    if (props.dimension) {
        if (const auto* s = from.get<Dimension>()) {
            if (auto* t = to.get<Dimension>()) {
                // Style and both sets of overrides travel together; copying the style alone would
                // leave the target's old overrides acting on top of the new style.
                t->style = s->style;
                t->overrides = s->overrides;
                t->keptOverrides = s->keptOverrides;
                // The drawn block shows the old style; the dimension is drawn
                // afresh from its style.
                t->block.reset();
            }
        } else if (const auto* s = from.get<Leader>()) {
            // Leaders share the dimension flag but take over nothing except the style. A dimension
            // never passes its style to a leader, nor the reverse.
            if (auto* t = to.get<Leader>()) t->style = s->style;
        }
    }
    if (props.multileader) {
        const auto* s = from.get<MLeader>();
        auto* t = to.get<MLeader>();
        if (s && t) {
            t->style = s->style;
            t->dogleg = s->dogleg;
            t->arrowSize = s->arrowSize;
            t->spline = s->spline;
        }
    }
    if (props.hatch) {
        const auto* s = from.get<Hatch>();
        auto* t = to.get<Hatch>();
        if (s && t) {
            // The fill description moves as a whole: a pattern without its lines, scale and angle,
            // or without the solid and gradient settings, would mix two fills. Other hatch data,
            // such as the boundary, is not touched.
            t->pattern = s->pattern;
            t->solid = s->solid;
            t->scale = s->scale;
            t->angle = s->angle;
            t->gradient = s->gradient;
            t->patternLines = s->patternLines;
        }
    }
    if (props.viewport) {
        const auto* s = from.get<Viewport>();
        auto* t = to.get<Viewport>();
        if (s && t) {
            t->locked = s->locked;
            // The target takes the source's scale about its own centre.
            if (s->height > 0.0 && t->height > 0.0) {
                // The ratio is view height per unit of viewport height. A source showing 100 in a
                // height of 50 gives 2, so a target 30 high gets a view height of 60. A zero,
                // negative or non-finite ratio leaves the target's view height alone, though the
                // lock has already been copied.
                const double ratio = s->viewHeight / s->height;
                if (std::isfinite(ratio) && ratio > 0.0) t->viewHeight = t->height * ratio;
            }
        }
    }
    if (props.table) {
        const auto* s = from.get<Table>();
        auto* t = to.get<Table>();
        if (s && t) t->style = s->style;
    }
}

// The answer typed at a prompt, trimmed: a keyword or a text.
std::optional<std::string_view> typed_answer(const Input& in) {
    // The result is a view, so the Input must outlive it. MatchPropM::input holds its Input by
    // value until settings_answer has returned. Picks and other inputs give nullopt, which callers
    // treat as no answer.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return utf8::trim(k->text);
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return utf8::trim(t->text);
    return std::nullopt;
}

constexpr Accept kPick{.point = true, .select = true, .enter = true};

} // namespace

// Row order sets the order of the error list, the keywords and the echo. Multileader has to stay
// last, because label() falls back to the final row. A new group needs a row here and the array
// size raised in both places.
const std::array<Field, 15> FIELDS = {{
    {"Color", "color", "Color", &MatchProps::color},
    {"LAyer", "layer", "Layer", &MatchProps::layer},
    {"LType", "linetype", "Ltype", &MatchProps::linetype},
    {"LTScale", "ltscale", "Ltscale", &MatchProps::ltscale},
    {"LWeight", "lineweight", "Lineweight", &MatchProps::lineweight},
    {"TRansparency", "transparency", "Transparency", &MatchProps::transparency},
    {"THickness", "thickness", "Thickness", &MatchProps::thickness},
    {"PLotstyle", "plotStyle", "PlotStyle", &MatchProps::plotStyle},
    {"DImension", "dimension", "Dim", &MatchProps::dimension},
    {"TExt", "text", "Text", &MatchProps::text},
    {"Hatch", "hatch", "Hatch", &MatchProps::hatch},
    {"POlyline", "polyline", "Polyline", &MatchProps::polyline},
    {"Viewport", "viewport", "Viewport", &MatchProps::viewport},
    {"TAble", "table", "Table", &MatchProps::table},
    {"Multileader", "multileader", "Multileader", &MatchProps::multileader},
}};

bool MatchProps::set(std::string_view name, bool flag) {
    for (const Field& f : FIELDS) {
        // Case is ignored, but the whole word must match. Keyword and name differ beyond case only
        // for linetype and lineweight, so "ltype" and "linetype" both set the same flag.
        if (utf8::ascii_iequal(name, f.name) || utf8::ascii_iequal(name, f.keyword)) {
            this->*f.flag = flag;
            return true;
        }
    }
    return false;
}

EngineResult<MatchProps> MatchProps::from_json(const json& value) {
    if (value.is_array()) {
        // A list starts from nothing, so ["color"] copies colour alone and repeated names do no
        // harm. An empty list copies no group, yet match_onto still counts the targets it visits.
        MatchProps p = all_off();
        for (const json& element : value) {
            if (!element.is_string())
                return fail(bad(kMatchprop, "`properties` holds names, got " +
                                                zendral_base::json_text(element)));
            const auto& name = element.get_ref<const std::string&>();
            if (!p.set(name, true)) return fail(unknown_property(name));
        }
        return p;
    }
    if (value.is_object()) {
        // An object starts from the default flags and changes only the keys it holds: {"layer":
        // false} means the defaults without the layer.
        MatchProps p;
        for (const auto& [key, flag] : value.items()) {
            if (!flag.is_boolean())
                return fail(bad(kMatchprop, "`properties." + key + "` must be true or false"));
            if (!p.set(key, flag.get<bool>())) return fail(unknown_property(key));
        }
        return p;
    }
    return fail(bad(kMatchprop, "`properties` must be a list of names or {name: bool}, got " +
                                    zendral_base::json_text(value)));
}

std::string_view label(std::string_view name) {
    // The loop stops one row short because the last row is the answer for everything unmatched,
    // its own name included.
    for (std::size_t i = 0; i + 1 < FIELDS.size(); ++i)
        if (name == FIELDS[i].name) return FIELDS[i].label;
    return FIELDS.back().label;
}

void copy_props(const Entity& source, Entity& target, const MatchProps& props) {
    const zendral_model::Common& from = source.common;
    zendral_model::Common& to = target.common;
    if (props.color) to.color = from.color;
    if (props.layer) to.layer = from.layer;
    if (props.linetype) to.linetype = from.linetype;
    if (props.ltscale) to.ltscale = from.ltscale;
    if (props.lineweight) to.lineweight = from.lineweight;
    if (props.transparency) to.transparency = from.transparency;
    if (props.thickness) to.thickness = from.thickness;
    if (props.plotStyle) to.plotStyle = from.plotStyle;
    // Runs on the kind data only; which of its groups take effect depends on both kinds, not on
    // the flags alone.
    copy_special(source.kind, target.kind, props);
}

EngineResult<std::size_t> match_onto(Session& session, Handle source,
                                     std::span<const Handle> targets, const MatchProps& props) {
    auto state = session.state();
    if (!state) return fail(state.error());
    // model space first, then each layout in order
    const zendral_model::EntityPtr* found = (*state)->drawing->entity(source);
    if (found == nullptr) return fail(bad(kMatchprop, "no such source object"));
    // A full copy, not a reference, so the values stay the same whatever doc_mut() and the edits
    // below do to the drawing that `found` points into.
    const Entity snapshot = **found;

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& d = **drawing;
    // Done once before any target is touched, so the layer name they are about to take is already
    // provided for. It is left out when the layer is not being copied.
    if (props.layer) d.ensure_layer(snapshot.common.layer);

    std::size_t changed = 0;
    for (Handle h : targets) {
        if (h == source) continue;
        // Looked up afresh for each handle, since earlier edits may have changed the drawing. The
        // lock test that follows uses the layer the target is on now, before the source's layer is
        // copied: a target may move onto a locked layer but not off one.
        const zendral_model::EntityPtr* target = d.entity(h);
        if (target == nullptr) continue;
        // A target whose layer is not in the table is not locked.
        if (const zendral_model::Layer* layer = d.layer((*target)->common.layer);
            layer != nullptr && layer->locked)
            continue;
        auto done = d.modify_entity(h, [&](Entity& e) { copy_props(snapshot, e, props); });
        // Targets handled earlier are already changed at this point, so callers run match_onto
        // inside all_or_nothing.
        if (!done) return fail(EngineError(done.error()));
        ++changed;
    }
    return changed;
}

EngineResult<JsonValue> run_matchprop(Session& session, const json& args) {
    const json* source_value = member(args, "source");
    if (source_value == nullptr || source_value->is_null())
        return fail(bad(kMatchprop, "`source` (object handle) is required"));
    // The single value is wrapped as a `handle` argument so that the shared targets() reader
    // parses it and reports its errors. Only the first handle of the result is used.
    auto source = targets(json{{"handle", *source_value}}, {});
    if (!source) return fail(source.error());

    std::vector<Handle> chosen;
    if (const json* given = member(args, "targets"); given != nullptr && !given->is_null()) {
        auto read = targets(json{{"handles", *given}}, {});
        if (!read) return fail(read.error());
        chosen = std::move(*read);
    } else {
        // Missing or null `targets` means the current selection. An explicit list is used as
        // given, and the selection is then ignored.
        chosen = session.selection();
    }

    // Without `properties` the type's default flags apply. The groups switched on in the prompted
    // command's settings have no effect here.
    MatchProps props;
    if (const json* given = member(args, "properties"); given != nullptr && !given->is_null()) {
        auto read = MatchProps::from_json(*given);
        if (!read) return fail(read.error());
        props = *read;
    }

    // Arguments are all read before this call, so a bad handle or property name fails before the
    // drawing is opened for change.
    auto changed = all_or_nothing(
        session, [&] { return match_onto(session, source->front(), chosen, props); });
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"changed", *changed}});
}

// --- The typed command ---

void MatchPropM::echo_settings(Session& session) {
    std::string listed;
    for (const Field& f : FIELDS) {
        if (!(session.match_props.*f.flag)) continue;
        if (!listed.empty()) listed += ' ';
        listed += label(f.name);
    }
    if (listed.empty())
        session.echo(UserText("Current active settings: None"));
    else
        session.echo(UserText("Current active settings: {settings}", {{"settings", listed}}));
}

EngineResult<Step> MatchPropM::begin(Session& session) {
    const std::vector<Handle> selected = session.selection();
    // Exactly one selected object skips the source prompt. With none or several the command starts
    // at Stage::Source, and the selection is cleared either way so it cannot be mistaken for
    // destinations.
    if (session.settings.pickfirst && selected.size() == 1) {
        source = selected.front();
        stage = Stage::Destinations;
        echo_settings(session);
    }
    session.set_selection({});
    return Step::Continue;
}

Prompt MatchPropM::prompt(const Session&) {
    switch (stage) {
    case Stage::Source:
        return Prompt::make("Select source object", kPick);
    case Stage::Destinations:
        return Prompt::make("Select destination object(s)", kPick).kw({"Settings"});
    case Stage::Settings:
        break;
    }
    // Built from FIELDS, so the prompt offers the same groups that settings_answer accepts, plus
    // the two that switch all of them together.
    std::vector<std::string> keywords;
    for (const Field& f : FIELDS) keywords.emplace_back(f.keyword);
    keywords.emplace_back("ALL");
    keywords.emplace_back("None");
    return Prompt::make("Enter a property to turn on or off", Accept{.text = true, .enter = true})
        .kw(std::move(keywords))
        .with_default("Done");
}

EngineResult<Step> MatchPropM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    switch (stage) {
    case Stage::Source:
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        // Only the first object of a selection becomes the source. An empty selection or a point
        // leaves the stage unchanged, so the same prompt comes back.
        if (const auto* sel = std::get_if<Input::Selection>(&in.v); sel && !sel->handles.empty()) {
            source = sel->handles.front();
            session.set_selection({});
            echo_settings(session);
            stage = Stage::Destinations;
        }
        return Step::Continue;
    case Stage::Destinations: {
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        if (const auto* sel = std::get_if<Input::Selection>(&in.v)) {
            if (sel->handles.empty() || !source) return Step::Continue;
            const std::vector<Handle> chosen = sel->handles;
            // Each selection is applied at once with the flags as they stand now, and the stage
            // stays the same so more destinations can follow. Changing the settings later does not
            // alter objects already matched.
            auto done = all_or_nothing(
                session, [&] { return match_onto(session, *source, chosen, session.match_props); });
            if (!done) return fail(done.error());
            session.set_selection({});
            return Step::Continue;
        }
        const auto answer = typed_answer(in);
        if (!answer) return Step::Continue;
        if (utf8::ascii_iequal(*answer, "settings")) {
            stage = Stage::Settings;
        } else {
            session.echo(UserText("*Invalid selection*"));
        }
        return Step::Continue;
    }
    case Stage::Settings:
        break;
    }
    // Enter takes the "Done" default: here it returns to the destinations, whereas in the other
    // two stages it ends the command.
    if (std::holds_alternative<Input::Enter>(in.v)) {
        stage = Stage::Destinations;
        return Step::Continue;
    }
    const auto answer = typed_answer(in);
    if (!answer) return Step::Continue;
    return settings_answer(session, *answer);
}

EngineResult<Step> MatchPropM::settings_answer(Session& session, std::string_view answer) {
    if (utf8::ascii_iequal(answer, "done")) {
        stage = Stage::Destinations;
        return Step::Continue;
    }
    // A reference into the session, so each change is kept beyond this command and applies to the
    // next destinations picked.
    MatchProps& props = session.match_props;
    if (utf8::ascii_iequal(answer, "none") || utf8::ascii_iequal(answer, "all")) {
        const bool on = utf8::ascii_iequal(answer, "all");
        for (const Field& f : FIELDS) props.*f.flag = on;
        echo_settings(session);
        return Step::Continue;
    }
    for (const Field& f : FIELDS) {
        if (utf8::ascii_iequal(answer, f.name) || utf8::ascii_iequal(answer, f.keyword)) {
            // Naming a group flips it: "color" typed twice leaves the flag as it was. The stage
            // does not change, so further groups can be switched until Enter or "done".
            props.*f.flag = !(props.*f.flag);
            echo_settings(session);
            return Step::Continue;
        }
    }
    session.echo(UserText("Invalid option keyword."));
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_matchprop(const Session&) {
    // Every start gets a new object with no source, at Stage::Source; only the flags in the
    // session carry over.
    return std::unique_ptr<Interactive>(std::make_unique<MatchPropM>());
}

} // namespace zendral_engine::cmd::props::matchprop
