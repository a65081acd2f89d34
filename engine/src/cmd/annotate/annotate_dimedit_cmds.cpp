// DIMEDIT and its oblique entry: the JSON runner and the typed machine.
#include "cmd/annotate/annotate_dimedit_cmds.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/annotate_dimedit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Dimension;
using zendral_model::Handle;

namespace {

// Edits placed dimensions in one of four modes: text back home, new text, rotated text or slanted
// extension lines. The runner checks its arguments first, builds one edit function for the mode
// and passes it to `edit_dims`. The typed machine collects the same arguments: New and Rotate ask
// for their value before the objects, Oblique asks after them, and Home needs none. Angles are
// radians in the machine and in the dimension but degrees in the JSON between them. A successful
// typed run ends through `finish_changed`.
constexpr const char* kDimEdit = "dimedit";
constexpr double kDimEditRadPerDeg = 0.017453292519943295;
constexpr double kDimEditDegPerRad = 57.29577951308232;

// Other kinds are left out of the oblique edit: they are not counted and keep their block.
bool dimedit_slants(const Dimension& d) {
    using K = zendral_model::DimKind;
    return std::holds_alternative<K::Linear>(d.kind.v) ||
           std::holds_alternative<K::Aligned>(d.kind.v);
}

// Degrees as JSON; a value that is not finite is sent as null.
json dimedit_degrees(double radians) {
    // Tested after the multiplication, because finite radians can overflow here: 1e307 times about
    // 57.3 is beyond the range of a double.
    const double deg = radians * kDimEditDegPerRad;
    return std::isfinite(deg) ? json(deg) : json(nullptr);
}

} // namespace

EngineResult<JsonValue> run_dimedit(Session& session, const json& args) {
    auto listed = targets(args, session.selection());
    if (!listed) return fail(listed.error());
    const std::vector<Handle> dims = dims_of(session, *listed);
    if (dims.empty()) return fail(bad(kDimEdit, "select dimensions"));

    std::string mode = "home";
    if (auto m = str_param(args, "mode")) mode = zendral_base::utf8::ascii_lower(*m);

    // Read for every mode, so that a wrong angle is reported even where it
    // would not be used.
    std::optional<double> angle;
    // A missing angle and a null one mean the same: no angle. Rotate refuses that, while Oblique
    // takes it as removing the slant.
    if (const json* a = member(args, "angle"); a && !a->is_null()) {
        if (!a->is_number() || !std::isfinite(a->get<double>()))
            return fail(bad(kDimEdit, "`angle` must be a number (degrees)"));
        angle = a->get<double>() * kDimEditRadPerDeg;
    }

    DimEdit edit;
    if (mode == "home") {
        edit = [](Dimension& d) {
            d.userTextPos = false;
            d.textRotation = 0.0;
            json& o = d.overrides.get();
            // `erase` by key throws on JSON that is not an object, so overrides of another type
            // are left as they are.
            if (o.is_object()) o.erase("textJust");
            return true;
        };
    } else if (mode == "new") {
        std::string text;
        if (auto t = str_param(args, "text")) text = std::string(*t);
        // "<>" alone stands for the measurement, which an empty text shows.
        if (zendral_base::utf8::trim(text) == "<>") text.clear();
        // Any other text is stored as given: " <> " was cleared above, but " <> max" keeps its
        // leading space.
        edit = [text = std::move(text)](Dimension& d) {
            d.text = text;
            return true;
        };
    } else if (mode == "rotate") {
        if (!angle) return fail(bad(kDimEdit, "`angle` (degrees) is required"));
        // 450 degrees arrives as about 7.854 radians and is stored as π/2.
        const double r = normalize_angle(*angle);
        edit = [r](Dimension& d) {
            d.textRotation = r;
            return true;
        };
    } else if (mode == "oblique") {
        // An empty optional is stored too, which is how the slant is removed. It is captured by
        // value, as `edit` runs after this block.
        std::optional<double> r;
        if (angle) r = normalize_angle(*angle);
        edit = [r](Dimension& d) {
            if (!dimedit_slants(d)) return false;
            d.marks.oblique = r;
            return true;
        };
    } else {
        return fail(bad(kDimEdit, "unknown mode `" + mode + "` (home, new, rotate, oblique)"));
    }

    // Nothing has been changed up to here, so a wrong mode or angle leaves the drawing untouched.
    auto changed = edit_dims(session, dims, edit);
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"changed", *changed}});
}

EngineResult<JsonValue> run_dimedit_oblique(Session& session, const json& args) {
    // Anything but an object counts as no arguments: the entry must never
    // fall back to the Home mode of a plain `dimedit`.
    json copy = args.is_object() ? args : json::object();
    copy["mode"] = "oblique";
    return run_dimedit(session, copy);
}

// --- The typed command ---

namespace {

constexpr Accept kDimEditTextOrEnter{.text = true, .enter = true};
constexpr Accept kDimEditNumberOrEnter{.number = true, .enter = true};

// Points into `in`, so the result must not outlive it; null for anything but typed text.
const std::string* dimedit_typed(const Input& in) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    return t ? &t->text : nullptr;
}

} // namespace

EngineResult<Step> DimEditM::begin(Session& session) {
    // `start_dimedit_oblique` sets this mode beforehand; the plain command goes on to ask for the
    // mode.
    if (mode == Mode::Oblique) return select(session);
    return Step::Continue;
}

Prompt DimEditM::prompt(const Session&) {
    // Selecting takes precedence over the mode, because the mode is already set while the objects
    // are picked.
    if (select_phase) return select_phase->prompt();
    switch (mode) {
    case Mode::NotChosen:
        return Prompt::make("Enter type of dimension editing", kDimEditTextOrEnter)
            .kw({"Home", "New", "Rotate", "Oblique"})
            .with_default("Home");
    case Mode::New:
        return Prompt::make("Enter new dimension text", kDimEditTextOrEnter).with_default("<>");
    case Mode::Rotate:
        return Prompt::make("Specify angle for dimension text", kDimEditNumberOrEnter);
    case Mode::Oblique:
        return Prompt::make("Enter obliquing angle (press ENTER for none)", kDimEditNumberOrEnter);
    case Mode::Home:
        break;
    }
    // Only after a run that failed: the objects are asked for again.
    return machines::SelectPhase{}.prompt();
}

EngineResult<Step> DimEditM::select(Session& session) {
    if (session.settings.pickfirst && !session.selection_empty()) {
        std::vector<Handle> picked = session.selection();
        session.remember_selection(picked);
        return after_selection(session, picked);
    }
    select_phase = machines::SelectPhase{};
    return Step::Continue;
}

EngineResult<Step> DimEditM::after_selection(Session& session, const std::vector<Handle>& handles) {
    std::vector<Handle> found = dims_of(session, handles);
    if (found.empty()) {
        session.echo(UserText("No dimensions selected."));
        return Step::Done;
    }
    // The dimensions are kept until the angle is known; a non-empty `dims` is what tells `input`
    // that the angle is being asked for.
    if (mode == Mode::Oblique) {
        dims = std::move(found);
        return Step::Continue;
    }
    return run(session, found, angle.has_value(), angle.value_or(0.0));
}

EngineResult<Step> DimEditM::run(Session& session, const std::vector<Handle>& handles,
                                 bool angle_given, double angle_radians) {
    json args{{"handles", handles_json(handles)}};
    switch (mode) {
    case Mode::NotChosen:
    case Mode::Home:
        args["mode"] = "home";
        break;
    case Mode::New:
        args["mode"] = "new";
        args["text"] = text.value_or("");
        break;
    case Mode::Rotate:
        args["mode"] = "rotate";
        // The machine's radians go out as degrees, and `run_dimedit` turns them back: about 0.5236
        // becomes 30 and then 0.5236 again.
        args["angle"] = angle_given ? dimedit_degrees(angle_radians) : json(0);
        break;
    case Mode::Oblique:
        args["mode"] = "oblique";
        args["angle"] = angle_given ? dimedit_degrees(angle_radians) : json(nullptr);
        break;
    }
    auto result = run_dimedit(session, args);
    if (!result) {
        // Home, New and Rotate have no question left to ask again: the
        // objects are selected afresh.
        if (mode != Mode::Oblique) select_phase = machines::SelectPhase{};
        // Oblique keeps `dims`, so its angle question is open again after a failure.
        return fail(result.error());
    }
    finish_changed(session, result->get());
    return Step::Done;
}

// One call handles one answer. The questions are told apart by what is still unset, so an answered
// question falls through to the later tests.
EngineResult<Step> DimEditM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (select_phase) {
        auto chosen = machines::feed_phase(select_phase, session, in);
        if (!chosen) return Step::Continue;
        if (chosen->empty()) return Step::Done;
        return after_selection(session, *chosen);
    }
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::string* typed = dimedit_typed(in);

    if (mode == Mode::NotChosen) {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            if (k->text == "New") {
                mode = Mode::New;
                return Step::Continue;
            }
            if (k->text == "Rotate") {
                mode = Mode::Rotate;
                return Step::Continue;
            }
            // Home and Oblique need nothing before the objects, so selecting starts at once; New
            // and Rotate return first to ask for their value.
            mode = k->text == "Oblique" ? Mode::Oblique : Mode::Home;
            return select(session);
        }
        if (enter) {
            mode = Mode::Home;
            return select(session);
        }
        if (typed) session.echo(UserText("Invalid option keyword."));
        return Step::Continue;
    }
    if (mode == Mode::New && !text) {
        if (typed || enter) {
            // Enter gives an empty text, which shows the measurement, just as the offered "<>"
            // does.
            text = typed ? *typed : std::string();
            return select(session);
        }
        return Step::Continue;
    }
    if (mode == Mode::Rotate && !angle) {
        if (typed) {
            const auto a = session.angle_settings().direction(*typed);
            if (!a || !std::isfinite(*a)) {
                session.echo(UserText("Requires a valid angle."));
                return Step::Continue;
            }
            // Set only after the text has parsed to a finite value; until then the question stays
            // open.
            angle = *a;
            return select(session);
        }
        // Rotate has no default angle, so Enter cancels, while the same key at Oblique's angle
        // question removes the slant.
        if (enter) return Step::Cancelled;
        return Step::Continue;
    }
    if (mode == Mode::Oblique && !dims.empty()) {
        if (typed) {
            const auto a = session.angle_settings().direction(*typed);
            if (!a || !std::isfinite(*a)) {
                session.echo(UserText("Requires a valid angle."));
                return Step::Continue;
            }
            return run(session, dims, true, *a);
        }
        if (enter) return run(session, dims, false, 0.0);
        return Step::Continue;
    }
    if (enter) return Step::Cancelled;
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_dimedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DimEditM>());
}

EngineResult<std::unique_ptr<Interactive>> start_dimedit_oblique(const Session&) {
    auto m = std::make_unique<DimEditM>();
    // Must be set before `begin` runs, which then selects the objects without asking for a mode.
    m->mode = DimEditM::Mode::Oblique;
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::annotate
