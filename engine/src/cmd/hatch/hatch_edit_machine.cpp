// The typed HATCHEDIT: hatches picked (or taken from the selection), one
// menu of options, the questions an option needs, then one run of the JSON
// runner with the arguments gathered.
//
//   Command: hatchedit
//   Select hatch object: (pick)
//   Enter a hatch option [Disassociate/Style/Properties/...]: p
//   Enter a pattern name <ANSI31>: ansi37
//   Specify a scale for the hatch pattern <1.0000>: 2
//   Specify an angle for the hatch pattern <0>: 45
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::cmd::hatch::edit {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Hatch;

namespace {

// Degrees in one radian. A hatch keeps its angle in radians, while the prompt shows degrees and
// the collected "angle" argument is in degrees: 0.7853982 rad times this is 45.
constexpr double kHatchEditMRadToDeg = 57.29577951308232;

// The handles that name hatches in the current drawing (model space, then
// the layouts), in their order.
std::vector<Handle> hatch_edit_m_hatches(const Session& session,
                                         const std::vector<Handle>& handles) {
    // With no open document the list comes back empty, which callers treat like a selection
    // without hatches. Handles that name nothing, or another kind of entity, are dropped; a handle
    // given twice stays twice.
    std::vector<Handle> out;
    auto state = session.state();
    if (!state) return out;
    const Drawing& drawing = *(*state)->drawing;
    for (Handle h : handles) {
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (e && (*e)->kind.get<Hatch>()) out.push_back(h);
    }
    return out;
}

// A keyword's or a typed word's text, trimmed.
std::optional<std::string> hatch_edit_m_word(const Input& in) {
    // Enter, a point or a selection gives nullopt, which differs from the empty string a blank
    // typed text gives. The Pattern question relies on telling the two apart.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v))
        return std::string(zendral_base::utf8::trim(k->text));
    if (const auto* t = std::get_if<Input::Text>(&in.v))
        return std::string(zendral_base::utf8::trim(t->text));
    return std::nullopt;
}

std::string hatch_edit_m_fixed(double value, int decimals) {
    // snprintf ends the text within the 64 bytes whatever the value, so a very long number is cut
    // rather than overrunning. 1.0 with 4 decimals gives "1.0000".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

} // namespace

// Two states drive the command. While `hatches` is empty it only asks for a selection; after that
// `question` picks both the prompt shown and the branch of answer() that reads the reply. Options
// end in apply(), which makes the single run.
class HatchEditM final : public Interactive {
  public:
    // The order matters: prompt() looks up a hatch for the range Style to Angle, so a question
    // that shows a hatch's current value must stay inside that range.
    enum Question : std::uint8_t {
        Menu = 0,
        Style = 1,
        Pattern = 2,
        Scale = 3,
        Angle = 4,
        Origin = 5,
        BoundaryType = 6,
        Associate = 7,
        BoundaryObjects = 8,
    };

    // Empty means still selecting. input() fills it only in that state, so the set is fixed once
    // the menu appears.
    std::vector<Handle> hatches;
    json collected = json::object(); // pattern, scale and angle of Properties
    Question question = Menu;

    // Hatches already selected when the command starts skip the selection prompt. Other selected
    // objects are filtered out, and if no hatch is left the command asks for one.
    explicit HatchEditM(const Session& session)
        : hatches(hatch_edit_m_hatches(session, session.selection())) {}

    std::string name() const override { return "HATCHEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input in) override;

    // Runs HATCHEDIT once on the hatches with these arguments. A failure is
    // echoed and ends the command as failed, with nothing changed.
    static Step apply(const std::vector<Handle>& hatches, Session& session, json args);

  private:
    // The first of the hatches that is still a hatch in the current drawing.
    const Hatch* first_hatch(const Session& session) const;
    EngineResult<Step> answer(Session& session, const Input& in);
};

// Handles are looked up afresh at each call, so one that no longer names a hatch is passed over
// for the next. The result only supplies prompt defaults, and nullptr makes prompt() use its fixed
// ones.
const Hatch* HatchEditM::first_hatch(const Session& session) const {
    auto state = session.state();
    if (!state) return nullptr;
    for (Handle h : hatches) {
        const zendral_model::EntityPtr* e = (*state)->drawing->entity(h);
        if (e) {
            if (const Hatch* hatch = (*e)->kind.get<Hatch>()) return hatch;
        }
    }
    return nullptr;
}

Prompt HatchEditM::prompt(const Session& session) {
    constexpr Accept kTextOrEnter{.text = true, .enter = true};
    constexpr Accept kNumberOrEnter{.number = true, .enter = true};
    if (hatches.empty())
        return Prompt::make("Select hatch object",
                            Accept{.point = true, .select = true, .enter = true});

    // With several hatches picked, the defaults come from the first one only, though the answer is
    // applied to all of them.
    const Hatch* hatch = question >= Style && question <= Angle ? first_hatch(session) : nullptr;
    switch (question) {
    case Menu:
        // answer() compares against these exact spellings, capitals included, so a keyword changed
        // here must be changed there too.
        return Prompt::make("Enter a hatch option", kTextOrEnter)
            .kw({"Disassociate", "Style", "Properties", "recreate Boundary", "ASsociate",
                 "separate Hatches", "Origin"});
    case Style: {
        // Style 1 is Outer, 2 is Ignore, and anything else, including no hatch found, shows as
        // Normal.
        const std::uint8_t style = hatch ? hatch->style : 0;
        return Prompt::make("Island detection style", kTextOrEnter)
            .kw({"Ignore", "Outer", "Normal"})
            .with_default(style == 1   ? "Outer"
                          : style == 2 ? "Ignore"
                                       : "Normal");
    }
    case Pattern: {
        Prompt p = Prompt::make("Enter a pattern name", kTextOrEnter)
                       .with_default(hatch ? hatch->pattern : std::string());
        // A pattern name is asked: the interface offers its pattern picker.
        p.pattern = hatch ? hatch->pattern : std::string();
        return p;
    }
    case Scale:
        return Prompt::make("Specify a scale for the hatch pattern", kNumberOrEnter)
            .with_default(hatch_edit_m_fixed(hatch ? hatch->scale : 1.0, 4));
    case Angle:
        // Rounded to whole degrees for display only: 33.7 degrees shows as 34. Enter sends no
        // angle at all, so the rounded figure never reaches the hatch.
        return Prompt::make("Specify an angle for the hatch pattern", kNumberOrEnter)
            .with_default(hatch_edit_m_fixed(hatch ? hatch->angle * kHatchEditMRadToDeg : 0.0, 0));
    case Origin:
        return Prompt::make("Specify the pattern origin", Accept{.point = true, .enter = true})
            .kw({"Bottom left", "bottom Right", "Top left", "top riGht", "Center", "Use current"})
            .with_default("Use current");
    case BoundaryType:
        return Prompt::make("Type of boundary object", kTextOrEnter)
            .kw({"Polyline"})
            .with_default("Polyline");
    case Associate:
        return Prompt::make("Associate the hatch with the new boundary?", kTextOrEnter)
            .kw({"Yes", "No"})
            .with_default("No");
    case BoundaryObjects:
        return Prompt::make("Select boundary objects (Enter finds them)",
                            Accept{.point = true, .select = true, .enter = true});
    }
    // Reached only if `question` holds none of the listed values.
    return Prompt::make("Enter a hatch option", kTextOrEnter);
}

EngineResult<Step> HatchEditM::input(Session& session, Input in) {
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    if (hatches.empty()) {
        if (const auto* picked = std::get_if<Input::Selection>(&in.v)) {
            // A pick without any hatch leaves the list empty, so the selection prompt comes again.
            // Otherwise the next prompt is the menu, because `question` has not moved yet.
            hatches = hatch_edit_m_hatches(session, picked->handles);
            if (hatches.empty()) session.echo(UserText("No hatch selected."));
            return Step::Continue;
        }
        if (enter || std::holds_alternative<Input::Cancel>(in.v)) return Step::Done;
        return Step::Continue;
    }
    // Cancel is handled before answer(), so no question has to deal with it, and properties
    // collected so far are dropped without a run.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    return answer(session, in);
}

EngineResult<Step> HatchEditM::answer(Session& session, const Input& in) {
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::optional<std::string> word = hatch_edit_m_word(in);

    switch (question) {
    case Menu: {
        if (enter) return Step::Done;
        // Input without a word, such as a point, becomes the empty string, matches no option and
        // gets the "Choose one" message.
        const std::string w = word.value_or(std::string());
        if (w == "Disassociate") return apply(hatches, session, {{"associative", false}});
        if (w == "separate Hatches") return apply(hatches, session, {{"separate", true}});
        // Properties enters at Pattern and then walks through Scale and Angle. ASsociate leads to
        // BoundaryObjects; the Associate question is the yes/no step that follows BoundaryType.
        const std::pair<const char*, Question> moves[] = {
            {"Style", Style},
            {"Properties", Pattern},
            {"recreate Boundary", BoundaryType},
            {"ASsociate", BoundaryObjects},
            {"Origin", Origin},
        };
        for (const auto& [keyword, next] : moves) {
            if (w == keyword) {
                question = next;
                return Step::Continue;
            }
        }
        session.echo(UserText("Choose one of the options."));
        return Step::Continue;
    }
    case Style: {
        if (enter) return Step::Done;
        if (!word) return Step::Continue;
        const std::optional<std::uint8_t> style = island_style(*word);
        if (!style) return Step::Continue;
        // Indexed by the style number, so the order must be 0 normal, 1 outer, 2 ignore, as in
        // prompt().
        const char* names[] = {"normal", "outer", "ignore"};
        return apply(hatches, session, {{"style", names[*style]}});
    }
    case Pattern: {
        // Skipping a question adds no key to `collected`, so the run is given only the properties
        // that were answered.
        if (enter || (word && word->empty())) {
            question = Scale;
            return Step::Continue;
        }
        if (!word) return Step::Continue;
        // Upper-cased before both lookups and before it is stored: "ansi37" is sent as "ANSI37".
        // The user's pattern files are consulted only when the library lacks the name.
        const std::string name = zendral_base::utf8::ascii_upper(*word);
        if (!zendral_model::library::pattern(name) && !patfile::user_pattern(name)) {
            session.echo(UserText("Unknown pattern {name}.", {{"name", name}}));
            return Step::Continue;
        }
        collected["pattern"] = name;
        question = Scale;
        return Step::Continue;
    }
    case Scale: {
        if (enter) {
            question = Angle;
            return Step::Continue;
        }
        if (!word) return Step::Continue;
        const std::optional<double> scale = units::parse_distance(*word);
        // Unreadable, zero, negative or non-finite scales are not stored, and the same question is
        // asked again.
        if (!scale || !std::isfinite(*scale) || *scale <= 0.0) return Step::Continue;
        collected["scale"] = *scale;
        question = Angle;
        return Step::Continue;
    }
    case Angle: {
        // The last of the three questions, so Enter runs with whatever was gathered; if all three
        // were skipped, the arguments hold just the handles.
        if (enter) return apply(hatches, session, collected);
        if (!word) return Step::Continue;
        const units::AngleSettings angles = session.angle_settings();
        const std::optional<units::ParsedAngle> parsed = units::parse_units(*word, angles.units);
        if (!parsed) return Step::Continue;
        // The typed angle is read in the session's units. When the session measures clockwise the
        // sign flips, so a typed 45 degrees is sent as -45.
        const double radians = angles.clockwise ? -parsed->radians : parsed->radians;
        if (!std::isfinite(radians)) return Step::Continue;
        collected["angle"] = radians * kHatchEditMRadToDeg;
        return apply(hatches, session, collected);
    }
    case Origin: {
        // The two coordinates form a JSON array, so a pick at 5,5 is sent as [5.0, 5.0]. A named
        // corner or the centre goes under "originMode" instead.
        if (const auto* p = std::get_if<Input::Point>(&in.v))
            return apply(hatches, session, {{"origin", {p->p.x, p->p.y}}});
        if (enter) return Step::Done;
        const std::pair<const char*, const char*> modes[] = {
            {"Bottom left", "bottomLeft"}, {"bottom Right", "bottomRight"},
            {"Top left", "topLeft"},       {"top riGht", "topRight"},
            {"Center", "center"},
        };
        for (const auto& [keyword, mode] : modes) {
            // An input without a word leaves `word` empty, which compares unequal to every
            // keyword, so no separate check is needed.
            if (word == keyword) return apply(hatches, session, {{"originMode", mode}});
        }
        // Same result as Enter: the command ends without a run and the origin stays as it is.
        if (word == "Use current") return Step::Done;
        return Step::Continue;
    }
    // Any reply, Enter included, moves on to the next question.
    case BoundaryType:
        // A polyline is the only kind of boundary there is to make.
        question = Associate;
        return Step::Continue;
    case Associate:
        // Only "Yes" gives true; Enter, "No" or any other input recreates the boundary without
        // associating it, in line with the prompt's default.
        return apply(hatches, session,
                     {{"recreate", "polyline"}, {"associate", word == std::string("Yes")}});
    case BoundaryObjects: {
        if (const auto* picked = std::get_if<Input::Selection>(&in.v)) {
            json boundary = json::array();
            for (Handle h : picked->handles) boundary.push_back(h.hex());
            return apply(hatches, session,
                         {{"associative", true}, {"boundary", std::move(boundary)}});
        }
        // Without objects the runner looks for matching ones in the hatch's space.
        if (enter) return apply(hatches, session, {{"associative", true}});
        // A bare point is not a selection, so the question stays open.
        return Step::Continue;
    }
    }
    return Step::Continue;
}

// `args` is taken by value because the handles are added to it here, which leaves the caller's
// `collected` untouched.
Step HatchEditM::apply(const std::vector<Handle>& hatches, Session& session, json args) {
    json handles = json::array();
    for (Handle h : hatches) handles.push_back(h.hex());
    args["handles"] = std::move(handles);

    // The runner puts everything back itself when it fails part way.
    auto result = run_hatchedit(session, args);
    if (!result) {
        session.echo_text(result.error());
        // Ended as failed: the session closes it with "*Cancel*" and, the
        // drawing being unchanged, records no undo step.
        return Step::Cancelled;
    }
    const json& answer = std::as_const(*result).get();
    // Options that create nothing may give no "handles" or an empty list, and then no message is
    // shown. Splitting off two new hatches echoes "2 object(s) created."
    if (const auto created = answer.find("handles");
        created != answer.end() && created->is_array() && !created->empty())
        session.echo(UserText("{n} object(s) created.", {{"n", std::to_string(created->size())}}));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_hatchedit(const Session& session) {
    return std::unique_ptr<Interactive>(std::make_unique<HatchEditM>(session));
}

} // namespace zendral_engine::cmd::hatch::edit
