/*
 * Carries out the drafting toggles, object snap, drafting settings and the reading and writing of
 * system variables. Toggles and object snap write session.settings directly, while the spacings
 * and SETVAR go through sysvars::set, which may refuse a value. A command that completes a change
 * calls session.touch(). SETVAR has two ways in: run_setvar takes name and value together, and
 * SetvarM asks for them in turn, keeping the name between the two steps. The show_value functions
 * turn stored values into the text that its prompts and listing display.
 */
#include "cmd/settings/settings.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/json_text.hpp"

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine::cmd::settings {

using nlohmann::json;
using zendral_base::fail;

namespace {

// A JSON integer that is 0 or more (reals, even whole ones, are not integers).
std::optional<std::uint64_t> non_negative_integer(const json* v) {
    if (v == nullptr) return std::nullopt;
    // Tested first because is_number_integer is also true for unsigned values, and one above the
    // signed 64-bit range would not survive the signed read below. The signed branch serves
    // integers that were stored as signed though they are 0 or more.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

// The object-snap modes in reporting order: bit, name, abbreviation.
struct SnapMode {
    std::uint32_t bit;
    std::string_view name;
    std::string_view abbreviation;
};
// Entries need a bit of their own and an abbreviation of exactly three lower-case letters, since
// mode_bit compares it with a lowered three-byte prefix.
constexpr std::array<SnapMode, 14> kSnapModes = {{
    {1, "Endpoint", "end"},
    {2, "Midpoint", "mid"},
    {4, "Center", "cen"},
    {1024, "Geometric Center", "gce"},
    {8, "Node", "nod"},
    {16, "Quadrant", "qua"},
    {32, "Intersection", "int"},
    {4096, "Extension", "ext"},
    {64, "Insertion", "ins"},
    {128, "Perpendicular", "per"},
    {256, "Tangent", "tan"},
    {512, "Nearest", "nea"},
    {2048, "Apparent Intersection", "app"},
    {8192, "Parallel", "par"},
}};

// The mode bit of one `modes` entry: a text whose first three letters, lowered,
// are an abbreviation; 0 for anything else.
std::uint32_t mode_bit(const json& entry) {
    if (!entry.is_string()) return 0;
    const std::string& text = entry.get_ref<const std::string&>();
    if (text.size() < 3) return 0;
    // "Endpoint", "END" and "end" all come down to "end" and give bit 1.
    const std::string head = zendral_base::utf8::ascii_lower(std::string_view(text).substr(0, 3));
    for (const SnapMode& m : kSnapModes)
        if (m.abbreviation == head) return m.bit;
    return 0;
}

// Degrees to radians, the factor written out so every caller gets the same bits.
constexpr double kDegree = 0.017453292519943295;

// A spacing from DSETTINGS, set through its system variable when `usable`
// accepts it; nothing to do when the key is missing or no point.
template <class Usable>
EngineResult<void> set_spacing(Session& session, const json& args, std::string_view key,
                               std::string_view variable, Usable usable) {
    const json* v = member(args, key);
    // A missing key, a value that is no point and a point that `usable` rejects all count as
    // success with nothing changed. The only error a caller can get is a refusal by sysvars::set.
    if (v == nullptr) return {};
    const auto p = point_value(*v);
    if (!p || !usable(*p)) return {};
    return sysvars::set(session, variable, json::array({p->x, p->y}));
}

} // namespace

// --- Toggles ---

EngineResult<JsonValue> toggle(Session& session, const json& args, Flag field,
                               std::string_view label) {
    // A reference into the session, so the message and the reply below read the new state. The
    // pointer to member lets one body serve all the toggles.
    bool& flag = session.settings.*field;
    const json* on = member(args, "on");
    // Only a real boolean sets the flag. Anything else, such as {"on": 1}, is treated like a
    // missing key and flips it.
    flag = on != nullptr && on->is_boolean() ? on->get<bool>() : !flag;
    session.touch();

    std::string message = "<";
    message += label;
    message += flag ? " on>" : " off>";
    json out = json::object();
    out["on"] = flag;
    out["message"] = std::move(message);
    return JsonValue(std::move(out));
}

// This wrapper and those after it differ only in the flag they pick and the label shown, here
// giving "<Ortho on>" or "<Ortho off>".
EngineResult<JsonValue> run_ortho(Session& s, const json& a) {
    return toggle(s, a, &Settings::orthomode, "Ortho");
}
EngineResult<JsonValue> run_grid(Session& s, const json& a) {
    return toggle(s, a, &Settings::gridmode, "Grid");
}
EngineResult<JsonValue> run_snap(Session& s, const json& a) {
    return toggle(s, a, &Settings::snapmode, "Snap");
}
EngineResult<JsonValue> run_polar(Session& s, const json& a) {
    return toggle(s, a, &Settings::polarmode, "Polar");
}
EngineResult<JsonValue> run_otrack(Session& s, const json& a) {
    return toggle(s, a, &Settings::otrack, "Object Snap Tracking");
}
EngineResult<JsonValue> run_dynmode(Session& s, const json& a) {
    return toggle(s, a, &Settings::dynmode, "Dynamic Input");
}
EngineResult<JsonValue> run_lwdisplay(Session& s, const json& a) {
    return toggle(s, a, &Settings::lwdisplay, "Lineweight");
}
EngineResult<JsonValue> run_transparencydisplay(Session& s, const json& a) {
    return toggle(s, a, &Settings::transparencyDisplay, "Transparency");
}
EngineResult<JsonValue> run_qpmode(Session& s, const json& a) {
    return toggle(s, a, &Settings::qpmode, "Quick Properties");
}
EngineResult<JsonValue> run_selectioncycling(Session& s, const json& a) {
    return toggle(s, a, &Settings::selectionCycling, "Selection Cycling");
}

// --- Object snap ---

EngineResult<JsonValue> run_osnap(Session& session, const json& args) {
    // `modes` is handled after `osmode` and so wins when both are usable. `on` is looked at only
    // when neither key is present.
    std::uint32_t& osmode = session.settings.osmode;
    const json* given_mode = member(args, "osmode");
    const json* given_modes = member(args, "modes");

    // Keeps the low 15 bits, masking before the value is narrowed: 32773 becomes 5, Endpoint and
    // Center. A negative or non-integer value leaves the mode as it was.
    if (const auto n = non_negative_integer(given_mode))
        osmode = static_cast<std::uint32_t>(*n & 0x7FFF);
    if (given_modes != nullptr && given_modes->is_array()) {
        // The list replaces the old value outright instead of adding to it: ["end", "mid"] gives 1
        // + 2 = 3. Unknown entries add nothing, and an empty list gives 0.
        std::uint32_t bits = 0;
        for (const json& entry : *given_modes) bits |= mode_bit(entry);
        osmode = bits;
    }
    // Either key, whatever it holds, leaves the off bit alone.
    if (given_mode == nullptr && given_modes == nullptr) {
        const json* on = member(args, "on");
        if (on != nullptr && on->is_boolean()) {
            // Only the off bit changes, so the chosen modes survive being switched off and on
            // again.
            osmode = on->get<bool>() ? osmode & ~kOsnapOff : osmode | kOsnapOff;
        } else {
            osmode ^= kOsnapOff;
        }
    }
    session.touch();

    // Depends on the off bit alone, so object snap counts as on even with no mode chosen, and the
    // chosen modes are still listed while it is off.
    const bool on = (osmode & kOsnapOff) == 0;
    json names = json::array();
    for (const SnapMode& m : kSnapModes)
        if ((osmode & m.bit) != 0) names.push_back(m.name);
    json out = json::object();
    out["on"] = on;
    out["osmode"] = osmode;
    out["modes"] = std::move(names);
    out["message"] = on ? "<Osnap on>" : "<Osnap off>";
    return JsonValue(std::move(out));
}

// --- Drafting settings ---

EngineResult<JsonValue> run_dsettings(Session& session, const json& args) {
    // Arguments that are not an object change nothing, and the reply is then simply the current
    // settings.
    if (args.is_object()) {
        // Both snap spacings must be above zero, so [0, 5] is ignored without an error.
        auto snap = set_spacing(session, args, "snapunit", "SNAPUNIT",
                                [](zendral_geom::Vec2 p) { return p.x > 0.0 && p.y > 0.0; });
        if (!snap) return fail(snap.error());
        // Unlike the snap spacing, a grid spacing of zero is let through.
        auto grid = set_spacing(session, args, "gridunit", "GRIDUNIT",
                                [](zendral_geom::Vec2 p) { return p.x >= 0.0 && p.y >= 0.0; });
        if (!grid) return fail(grid.error());

        if (const json* v = member(args, "polarang"); v != nullptr && v->is_number()) {
            const double degrees = v->get<double>();
            // Given in degrees and stored in radians: 45 becomes about 0.785. Zero, negative and
            // non-finite angles keep the old value.
            if (std::isfinite(degrees) && degrees > 0.0)
                session.settings.polarang = degrees * kDegree;
        }
        if (const auto n = non_negative_integer(member(args, "gridmajor"))) {
            // Clamped to 1..100 before the cast, so a large 64-bit number cannot wrap: 0 gives 1
            // and 250 gives 100. Negative or real numbers never get here and leave the setting
            // alone.
            session.settings.gridmajor = *n == 0     ? 1u
                                         : *n >= 100 ? 100u
                                                     : static_cast<std::uint32_t>(*n);
        }
    }
    session.touch();
    return JsonValue(to_json_value(session.drafting_settings()));
}

// --- System variables ---

EngineResult<JsonValue> run_getvar(Session& session, const json& args) {
    const auto name = str_param(args, "name");
    if (!name) return fail(bad("getvar", "`name` is required"));
    // An empty result is the sign of an unknown name, which is an error here and not a null value.
    auto value = sysvars::get(session, *name);
    if (!value) return fail(bad("getvar", "unknown variable `" + std::string(*name) + "`"));
    json out = json::object();
    out["name"] = zendral_base::utf8::ascii_upper(*name);
    out["value"] = std::move(*value);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_setvar(Session& session, const json& args) {
    const auto name = str_param(args, "name");
    if (!name) return fail(bad("setvar", "`name` is required"));
    const json* value = member(args, "value");
    if (value == nullptr) return fail(bad("setvar", "`value` is required"));
    // A refusal passes on the error of sysvars::set as it is and leaves before the session is
    // touched.
    if (auto done = sysvars::set(session, *name, *value); !done) return fail(done.error());
    session.touch();
    json out = json::object();
    out["name"] = zendral_base::utf8::ascii_upper(*name);
    // Read back from the session, so the reply shows what the variable now holds, which need not
    // be the value as sent.
    out["value"] = sysvars::get(session, *name).value_or(json(nullptr));
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_sysvars(Session& session, const json&) {
    return JsonValue(sysvars::list(session));
}

// Text comes out without quotes and arrays as their elements joined by commas, nested ones
// included: [1,[2,3]] gives "1,2,3". Other values keep their JSON form, and an empty array gives
// an empty text.
std::string show_value(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += ',';
            out += show_value(value[i]);
        }
        return out;
    }
    return zendral_base::json_text(value);
}

namespace {

// The unit mode or precision the drawing sets, or the default.
std::int64_t unit_setting(const Session& session, std::string_view name, std::int64_t fallback) {
    const std::optional<json> v = sysvars::get(session, name);
    // A missing variable and one that holds no integer both give the fallback.
    return v && v->is_number_integer() ? v->get<std::int64_t>() : fallback;
}

// The coordinates of a point variable's value, an object of finite numbers x
// and y (and z) or an array of two or three finite numbers; none for any
// other value.
std::optional<std::vector<double>> point_of(const json& value) {
    std::vector<json> parts;
    if (value.is_array() && value.size() >= 2 && value.size() <= 3) {
        parts.assign(value.begin(), value.end());
    } else if (value.is_object() && value.contains("x") && value.contains("y")) {
        const std::size_t expected = value.contains("z") ? 3 : 2;
        // The exact size rules out objects with further members: x, y and some other key make 3
        // where 2 is expected, so the value is not taken for a point.
        if (value.size() != expected) return std::nullopt;
        parts = {value["x"], value["y"]};
        if (expected == 3) parts.push_back(value["z"]);
    } else {
        return std::nullopt;
    }
    std::vector<double> out;
    for (const json& part : parts) {
        // The type is tested first because get<double>() throws on a value that is not a number.
        // One bad coordinate rejects the whole point.
        if (!part.is_number() || !std::isfinite(part.get<double>())) return std::nullopt;
        out.push_back(part.get<double>());
    }
    return out;
}

} // namespace

// Formats points with the drawing's linear units and precision and leaves other values, single
// numbers included, to the plain overload. An array of two or three finite numbers is treated as a
// point whichever variable it came from.
std::string show_value(const Session& session, const json& value) {
    const std::optional<std::vector<double>> point = point_of(value);
    if (!point) return show_value(value);
    const std::int64_t mode = unit_setting(session, "LUNITS", 2);
    const std::int64_t precision = unit_setting(session, "LUPREC", 4);
    // A plane point is typed as x,y; a height is typed only when there is one.
    const std::size_t shown = point->size() == 3 && (*point)[2] == 0.0 ? 2 : point->size();
    // With a third coordinate of zero only two are written, so [3,4,0] shows two numbers and
    // [3,4,2.5] shows three.
    std::string out;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += ',';
        out += units::format_distance((*point)[i], mode, precision);
    }
    return out;
}

// --- The SETVAR machine ---

namespace {

constexpr Accept kTyped{.number = true, .text = true, .enter = true};

// One line per variable, sorted by name, names padded to 12 columns.
void echo_listing(Session& session) {
    const json all = sysvars::list(session);
    if (!all.is_object()) return;
    // JSON objects keep their keys in byte order, which is the order wanted.
    for (const auto& [name, value] : all.items()) {
        std::string line = name;
        // Counted in characters, not bytes, so the padding fits what is seen. OSMODE gets 6 spaces
        // and then the separating one; a name of 12 or more characters gets just the separator.
        const std::size_t width = zendral_base::utf8::count(name);
        if (width < 12) line.append(12 - width, ' ');
        line += ' ';
        line += show_value(session, value);
        session.echo(std::move(line));
    }
}

} // namespace

// Whether `variable` is set tells the two steps apart: unset asks for a name and offers "?", set
// asks for the value.
Prompt SetvarM::prompt(const Session& session) {
    if (!variable) return Prompt::make("Enter variable name", kTyped).kw({"?"});
    Prompt p = Prompt::filled("Enter new value for {name}", {{"name", *variable}}, kTyped);
    // The default only shows the current value. Enter ends the command without writing it back.
    if (auto value = sysvars::get(session, *variable)) p.default_ = show_value(session, *value);
    return p;
}

EngineResult<Step> SetvarM::input(Session& session, Input in) {
    // The handlers for a named input kind are preferred over the generic one at the end, which
    // lets every other kind pass and leaves the current question standing.
    return std::visit(
        zendral_base::Overloaded{
            [](const Input::Enter&) -> EngineResult<Step> { return Step::Done; },
            [&](const Input::Text& t) -> EngineResult<Step> {
                if (!variable) {
                    std::string wanted =
                        zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(t.text));
                    // Looked up before the name is kept, so the second step starts only with a
                    // variable that exists and can be written. An unknown or read-only name ends
                    // the command after its message instead of asking again.
                    const auto value = sysvars::get(session, wanted);
                    if (!value) {
                        session.echo(
                            UserText("Unknown variable {name}. Type SETVAR ? to list variables.",
                                     {{"name", wanted}}));
                        return Step::Done;
                    }
                    if (sysvars::is_read_only(wanted)) {
                        session.echo(
                            UserText("{name} = {value} (read only)",
                                     {{"name", wanted}, {"value", show_value(session, *value)}}));
                        return Step::Done;
                    }
                    // This assignment is the move to the second step: the next prompt asks for the
                    // value, and the next text is taken as one.
                    variable = std::move(wanted);
                    return Step::Continue;
                }
                // The value goes to the variable exactly as typed; the
                // variable's own conversion reads it.
                if (auto done = sysvars::set(session, *variable, json(t.text)); !done) {
                    // `variable` stays set, so after a refusal the same value is asked for again.
                    session.echo(done.error());
                    return Step::Continue;
                }
                session.touch();
                return Step::Done;
            },
            [&](const Input::Keyword& k) -> EngineResult<Step> {
                // The listing is offered only while the name is being asked for; at the value step
                // the keyword changes nothing.
                if (variable || k.text != "?") return Step::Continue;
                echo_listing(session);
                return Step::Done;
            },
            [](const auto&) -> EngineResult<Step> { return Step::Continue; },
        },
        in.v);
}

// Makes a new machine each time, so a name entered in one run never carries over into the next.
EngineResult<std::unique_ptr<Interactive>> start_setvar(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SetvarM>());
}

} // namespace zendral_engine::cmd::settings
