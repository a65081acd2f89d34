// The typed HATCH and GRADIENT: picks and selections gathered as groups of
// loops, settings changed one at a time (each written to the drawing's HP*
// variables at once), and on Enter the hatches added together.
//
//   Current pattern: ANSI31  Scale: 1.0000  Angle: 0
//   Pick internal point or [Select objects/Undo/seTtings/Pattern/sCale/Angle/Origin/sEparate]: 5,5
//   Analyzing the selected data... 1 loop(s)
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/hatch/hatch_commands.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::hatch {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::HatchLoop;
using zendral_model::HVal;
namespace utf8 = zendral_base::utf8;

namespace {

// Runs the typed HATCH and GRADIENT as a prompt loop in one class, `HatchM`. While no question is
// open, `input` turns points and selections into groups of loops, and a keyword may open a
// question through `pending_`. The next input then goes to `answer`, which closes the question and
// stores a usable setting, first in the drawing's header and then in `settings_`. Enter hands the
// settings and the groups to `add_hatches` and ends the command. In the meantime `preview` shows
// the same groups as one hatch.
constexpr double kRadToDeg = 57.29577951308232;

// "%.Nf", with a negative zero written without its sign.
std::string hm_fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string out(buf);
    // Handles values that round to zero from below: -0.00001 with four decimals prints as
    // "-0.0000" and becomes "0.0000", while "-0.5000" has another digit and keeps its sign.
    if (out.starts_with('-') && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

// Writes one header variable. Callers change `settings_` after this succeeds, so a failed write
// leaves the running command with its old value.
EngineResult<void> hm_set_var(Session& session, std::string_view name, HVal value) {
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set(name, std::move(value));
    return {};
}

std::int64_t hm_header_int(const Session& session, std::string_view name) {
    auto state = session.state();
    return state ? (*state)->drawing->header.i64(name, 0) : 0;
}

std::string hm_joined_names(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// The origin mode an origin keyword stands for.
OriginMode::Kind origin_keyword_mode(std::string_view keyword) {
    if (keyword == "Bottom left") return OriginMode::BottomLeft;
    if (keyword == "bottom Right") return OriginMode::BottomRight;
    if (keyword == "top riGht") return OriginMode::TopRight;
    if (keyword == "Top left") return OriginMode::TopLeft;
    if (keyword == "Center") return OriginMode::Center;
    return OriginMode::Current;
}

// The state of one run of the command. `pending_` decides what an input means, `objects_` whether
// a picked point counts, and `groups_` holds the areas gathered so far.
class HatchM final : public Interactive {
  public:
    HatchM(HatchSettings settings, bool gradient, bool objects)
        : settings_(std::move(settings)), gradient_(gradient), objects_(objects) {}

    std::string name() const override { return gradient_ ? "gradient" : "hatch"; }

    EngineResult<Step> begin(Session& session) override {
        session.echo(UserText("Current pattern: {pattern}  Scale: {scale}  Angle: {angle}",
                              {{"pattern", settings_.pattern},
                               {"scale", hm_fixed(settings_.scale, 4)},
                               {"angle", hm_fixed(settings_.angle * kRadToDeg, 0)}}));
        return Step::Continue;
    }

    Prompt prompt(const Session& session) override {
        // The keyword strings offered here are the ones `keyword` and `origin_keyword_mode`
        // compare with, capitals included, so a changed spelling must be changed there too.
        Prompt p;
        switch (pending_) {
        case Pending::None:
            if (objects_) {
                p = Prompt::make("Select objects", {.point = true, .select = true, .enter = true})
                        .kw({"picK internal point", "Undo", "seTtings", "sCale", "Angle", "Origin",
                             "sEparate"});
            } else {
                // HATCH takes a typed word here as a pattern name.
                p = Prompt::make("Pick internal point",
                                 {.point = true, .text = !gradient_, .enter = true})
                        .kw({"Select objects", "Undo", "seTtings", "Pattern", "sCale", "Angle",
                             "Origin", "sEparate"});
            }
            break;
        case Pending::Pattern:
            p = Prompt::make("Enter a pattern name", {.text = true, .enter = true})
                    .with_default(settings_.pattern);
            // Only this prompt asks for a pattern name, so only it offers the
            // interface's pattern picker; the area prompts must not, or the
            // picker would stay open over the canvas while areas are picked.
            p.pattern = settings_.pattern;
            break;
        case Pending::Scale:
            p = Prompt::make("Specify a scale for the hatch pattern",
                             {.number = true, .enter = true})
                    .with_default(hm_fixed(settings_.scale, 4));
            break;
        case Pending::Angle: {
            const units::AngleSettings angles = session.angle_settings();
            // In a session that measures clockwise the sign is turned for display: a stored
            // -0.5236 radians is offered as plus 30 degrees. `answer` turns it back, so the two
            // must stay in step.
            const double shown = angles.clockwise ? -settings_.angle : settings_.angle;
            p = Prompt::make("Specify an angle for the hatch pattern",
                             {.number = true, .enter = true})
                    .with_default(units::format_angle(shown, hm_header_int(session, "AUNITS"),
                                                      hm_header_int(session, "AUPREC")));
            break;
        }
        case Pending::Origin:
            p = Prompt::make("Specify the pattern origin", {.point = true, .enter = true})
                    .kw({"Bottom left", "bottom Right", "Top left", "top riGht", "Center",
                         "Use current"})
                    .with_default("Use current");
            break;
        }
        return p;
    }

    EngineResult<Step> input(Session& session, Input in) override {
        // An open question takes the input before anything else, so a point given while the origin
        // is asked for sets the origin and doesn't pick an area.
        if (pending_ != Pending::None) return answer(session, std::move(in));

        if (const auto* point = std::get_if<Input::Point>(&in.v)) {
            // In object mode a point is passed over; selections, by contrast, are taken in either
            // mode.
            if (objects_) return Step::Continue;
            auto loops = loops_at(session, point->p);
            if (!loops) {
                session.echo(loops.error());
                return Step::Continue;
            }
            session.echo(UserText("Analyzing the selected data... {n} loop(s)",
                                  {{"n", std::to_string(loops->size())}}));
            groups_.push_back(std::move(*loops));
            return Step::Continue;
        }
        if (const auto* selection = std::get_if<Input::Selection>(&in.v)) {
            auto loops = loops_from_handles(session, selection->handles);
            if (!loops) {
                session.echo(loops.error());
                return Step::Continue;
            }
            session.echo(UserText("{n} found", {{"n", std::to_string(selection->handles.size())}}));
            // The setting is applied as the selection arrives. With it on, three loops become
            // three groups, each loop marked outer because it now stands alone; with it off they
            // form one group. A later switch doesn't regroup what is already in `groups_`.
            if (settings_.separate) {
                for (HatchLoop& loop : *loops) {
                    loop.outer = true;
                    groups_.push_back({std::move(loop)});
                }
            } else {
                groups_.push_back(std::move(*loops));
            }
            return Step::Continue;
        }
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return keyword(session, k->text);
        if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            // GRADIENT's area prompt asks for no text, so typed words are passed over. In HATCH
            // they go the same way as an answer to the pattern question.
            if (gradient_) return Step::Continue;
            return pattern_answer(session, t->text);
        }
        if (std::holds_alternative<Input::Enter>(in.v)) {
            // add_hatches adds all of them or none.
            auto made = add_hatches(session, settings_, groups_);
            // A failure is shown to the user and the command still ends, so the gathered groups
            // are gone with it.
            if (!made) session.echo_text(made.error());
            return Step::Done;
        }
        return Step::Continue;
    }

    std::vector<zendral_model::Entity> preview(const Session& session, Vec2) override {
        if (groups_.empty()) return {};
        // The groups are copied and not moved, since Enter still needs them. The loops go into a
        // single hatch here, whereas `add_hatches` gets them group by group.
        std::vector<HatchLoop> all;
        for (const auto& group : groups_) all.insert(all.end(), group.begin(), group.end());
        std::vector<zendral_model::Entity> out;
        out.push_back(zendral_model::Entity{
            {}, session.current_common(), HatchSettings::hatch(settings_, std::move(all))});
        return out;
    }

  private:
    // None means that the area prompt is showing; the other values name the setting being asked
    // for.
    enum class Pending { None, Pattern, Scale, Angle, Origin };

    EngineResult<Step> keyword(Session& session, const std::string& k) {
        if (k == "Undo") {
            groups_.clear();
        } else if (k == "Pattern" || k == "seTtings") {
            pending_ = Pending::Pattern;
        } else if (k == "sCale") {
            pending_ = Pending::Scale;
        } else if (k == "Angle") {
            pending_ = Pending::Angle;
        } else if (k == "Origin") {
            pending_ = Pending::Origin;
        } else if (k == "sEparate") {
            const bool on = !settings_.separate;
            if (auto set = hm_set_var(session, "HPSEPARATE", HVal::Int{on ? 1 : 0}); !set)
                return fail(set.error());
            settings_.separate = on;
            session.echo(on ? UserText("Separate hatches: on") : UserText("Separate hatches: off"));
        } else if (k == "Select objects" || k == "picK internal point") {
            objects_ = k == "Select objects";
            // Kept in the session as well, where `start_hatch_machine` reads the starting mode of
            // the next command. Groups gathered before the switch stay.
            session.hatch_objects_mode = objects_;
        }
        return Step::Continue;
    }

    // The answer to an open question, which closes it whatever comes.
    EngineResult<Step> answer(Session& session, Input in) {
        // The question is closed before the answer is looked at, so an unusable answer leaves the
        // old setting and brings back the area prompt instead of asking again.
        const Pending question = std::exchange(pending_, Pending::None);
        // Stays null for an input that is neither a keyword nor text, such as Enter; apart from a
        // point for the origin, the setting then keeps its value. Otherwise it points into `in`,
        // which lives until this method returns.
        const std::string* text = nullptr;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) text = &k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) text = &t->text;

        if (question == Pending::Origin) {
            if (const auto* point = std::get_if<Input::Point>(&in.v)) {
                const Vec2 p = point->p;
                if (!p.is_finite()) return Step::Continue;
                // Both variables are written before `settings_` changes: the point, with a z of 0,
                // and the mode, because an earlier corner or centre mode would otherwise stay set
                // beside the new point.
                if (auto set = hm_set_var(session, "HPORIGIN", HVal::Point{{p.x, p.y, 0.0}}); !set)
                    return fail(set.error());
                if (auto set = hm_set_var(session, "HPORIGINMODE", HVal::Int{0}); !set)
                    return fail(set.error());
                settings_.origin = p;
                settings_.origin_mode = OriginMode{OriginMode::Current};
                return Step::Continue;
            }
            if (text == nullptr) return Step::Continue;
            const OriginMode::Kind mode = origin_keyword_mode(*text);
            if (auto set = hm_set_var(session, "HPORIGINMODE", HVal::Int{mode}); !set)
                return fail(set.error());
            settings_.origin_mode = OriginMode{mode};
            return Step::Continue;
        }
        if (text == nullptr) return Step::Continue;

        switch (question) {
        case Pending::Pattern:
            return pattern_answer(session, *text);
        case Pending::Scale: {
            const std::optional<double> scale = units::parse_distance(utf8::trim(*text));
            // Zero, negative and non-finite scales are passed over without a message, so "0" or
            // "-2" leaves the scale as it was.
            if (!scale || !std::isfinite(*scale) || *scale <= 0.0) return Step::Continue;
            if (auto set = hm_set_var(session, "HPSCALE", HVal::Real{*scale}); !set)
                return fail(set.error());
            settings_.scale = *scale;
            return Step::Continue;
        }
        case Pending::Angle: {
            const units::AngleSettings angles = session.angle_settings();
            const auto parsed = units::parse_units(utf8::trim(*text), angles.units);
            if (!parsed) return Step::Continue;
            const double angle = angles.clockwise ? -parsed->radians : parsed->radians;
            if (!std::isfinite(angle)) return Step::Continue;
            if (auto set = hm_set_var(session, "HPANG", HVal::Real{angle}); !set)
                return fail(set.error());
            settings_.angle = angle;
            return Step::Continue;
        }
        // Neither value gets here: Origin has returned above, and `input` calls this method only
        // while a question is open.
        case Pending::None:
        case Pending::Origin:
            break;
        }
        return Step::Continue;
    }

    // A pattern name, or a pattern file to load one from.
    EngineResult<Step> pattern_answer(Session& session, std::string_view typed) {
        std::string name;
        // No value means the text isn't taken as a file, and it is then read as a pattern name. An
        // empty string ends the answer with the setting unchanged; any other result is used as it
        // comes, without upper-casing.
        if (std::optional<std::string> from_file = patfile::typed_file(session, typed)) {
            if (from_file->empty()) return Step::Continue;
            name = std::move(*from_file);
        } else {
            name = utf8::ascii_upper(utf8::trim(typed));
        }
        if (!patfile::known(name)) {
            session.echo(UserText("Unknown pattern {name}. Available: {names}",
                                  {{"name", name}, {"names", hm_joined_names(patfile::names())}}));
            return Step::Continue;
        }
        if (auto set = hm_set_var(session, "HPNAME", HVal::Str{name}); !set)
            return fail(set.error());
        // `name` may be moved only now, as the header variable above was built from it.
        settings_.pattern = std::move(name);
        return Step::Continue;
    }

    HatchSettings settings_;
    // Each inner list is one group, from one pick or selection, or from one selected loop when
    // hatches are separate.
    std::vector<std::vector<HatchLoop>> groups_;
    bool gradient_ = false;
    bool objects_ = false;
    Pending pending_ = Pending::None;
};

// Both commands start here and differ just in the `gradient` flag. The JSON value is null, as a
// typed command has no JSON arguments to pass, and the area mode is the one kept in the session.
EngineResult<std::unique_ptr<Interactive>> start_hatch_machine(const Session& session,
                                                               bool gradient) {
    return std::unique_ptr<Interactive>(
        std::make_unique<HatchM>(HatchSettings::from(session, nlohmann::json(), gradient), gradient,
                                 session.hatch_objects_mode));
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_hatch(const Session& session) {
    return start_hatch_machine(session, false);
}

EngineResult<std::unique_ptr<Interactive>> start_gradient(const Session& session) {
    return start_hatch_machine(session, true);
}

} // namespace zendral_engine::cmd::hatch
