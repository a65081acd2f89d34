/*
 * Runs the calculator's work through the `cal` command and reads picked values back from the
 * command-line history. Evaluation, variables and unit conversion send their text with the stored
 * variables; a failure leaves its message in the shared `error`, and a success clears it. The last
 * result goes along as `ans` in later calls. A pick takes two steps: start_pick marks the end of
 * the history and starts the command, and finish_pick reads the result once the session is idle.
 * Opening the panel for the first time also floats it beside the canvas.
 */
#include "palettes/quickcalc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "docking/docking_command.hpp"
#include "palette_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/docking/docking.hpp"

namespace zendral_ui::palettes {

using nlohmann::json;
using zendral_base::JsonBox;

namespace {

// finish_pick finds the result by this prefix, so it must match the start of the history line
// exactly, including the space.
constexpr std::string_view kPickPrefix = "VeredAzuz: ";
constexpr std::size_t kPickLookBack = 20;

std::string trimmed(std::string_view text) {
    return std::string(zendral_base::utf8::trim(text));
}

bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Expects a name already in lower case, as add_var passes it: "Pi" arrives as "pi" and is refused.
// The empty test must come first, because front() needs a character.
bool valid_name(const std::string& name) {
    if (name.empty() || !ascii_letter(name.front())) return false;
    for (char c : name)
        if (!ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return name != "e" && name != "pi" && name != "ans";
}

// The position of the unit of that id, else 0.
std::size_t position_of(const quickcalc::UnitList& list, std::string_view id) {
    for (std::size_t i = 0; i < list.units.size(); ++i)
        if (list.units[i].first == id) return i;
    // 0 is also the answer for an empty list, so a caller must check the position against the size
    // before using it.
    return 0;
}

} // namespace

std::string quickcalc::number_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest fixed-notation text that reads back exactly; the largest
    // double needs 309 digits before the point.
    char buffer[400];
    // Fixed notation never writes an exponent: 1e21 becomes a 1 with 21 zeros. The text has no
    // terminator, so its end is taken from r.ptr.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string out(buffer, r.ptr);
    // Negative zero would print its sign.
    if (out == "-0") out = "0";
    return out;
}

std::optional<JsonBox> veredazuz::result_value(const json& reply) {
    if (!reply.is_object()) return std::nullopt;
    auto found = reply.find("point");
    // `value` is looked at only when `point` is absent; a `point` that is null gives no result.
    if (found == reply.end()) found = reply.find("value");
    if (found == reply.end() || found->is_null()) return std::nullopt;
    return JsonBox(*found);
}

// Numbers come out plain and arrays in brackets without spaces: [1, 2.5] becomes "[1,2.5]". Other
// kinds of value give an empty text.
std::string veredazuz::var_text(const json& value) {
    if (value.is_number()) return quickcalc::number_text(value.get<double>());
    if (!value.is_array()) return {};
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        if (value[i].is_number()) out += quickcalc::number_text(value[i].get<double>());
    }
    return out + "]";
}

json quickcalc::State::vars_json() const {
    json out = json::object();
    for (const auto& [name, value] : vars) out[name] = value.get();
    // A stored variable called "ans" would win over the last result, though valid_name keeps
    // add_var from making one.
    if (last && !out.contains("ans")) out["ans"] = last->get();
    return out;
}

void quickcalc::State::evaluate(CadApp& app) {
    const std::string text = trimmed(expr);
    if (text.empty()) return;
    RunResult r = app.run("cal", json{{"expr", text}, {"vars", vars_json()}});
    if (!r) {
        // Expression, history and last result stay as they were, so the user can correct the input
        // and try again.
        error = r.error();
        return;
    }
    const json& reply = r->get();
    std::string result;
    if (reply.is_object())
        if (const auto m = reply.find("message"); m != reply.end() && m->is_string())
            result = m->get<std::string>();
    // Replaced even when the reply has no value; the next call then has no `ans` from here.
    last = veredazuz::result_value(reply);
    history.emplace_back(text, result);
    // One entry is added per call, so dropping the oldest one is enough to keep the limit.
    if (history.size() > kMaxHistory) history.erase(history.begin());
    // The result becomes the new expression, ready to be continued. The history took its copy
    // before this move.
    expr = std::move(result);
    error.reset();
}

void quickcalc::State::add_var(CadApp& app) {
    const std::string name = zendral_base::utf8::ascii_lower(trimmed(var_name));
    if (!valid_name(name)) {
        error = chrome::detail::tr(
            "A variable name starts with a letter and has only letters, digits and _");
        return;
    }
    // The stored variables are sent before any change, so redefining x as "x+1" passes along the
    // old x.
    RunResult r = app.run("cal", json{{"expr", trimmed(var_expr)}, {"vars", vars_json()}});
    if (!r) {
        error = r.error();
        return;
    }
    std::optional<JsonBox> value = veredazuz::result_value(r->get());
    if (!value) return;
    // Removing the old entry first lets a redefinition fit even when the list is full. It also
    // moves the name to the end.
    std::erase_if(vars, [&](const auto& v) { return v.first == name; });
    if (vars.size() < kMaxVars) vars.emplace_back(name, std::move(*value));
    var_name.clear();
    var_expr.clear();
    error.reset();
}

// Fetches once and then answers from unit_lists. The lists follow the order of kCategories, with
// an empty one for each category the reply lacks, so `kind` indexes both alike.
std::vector<quickcalc::UnitList> quickcalc::State::units(CadApp& app) {
    if (!unit_lists) {
        // A failed fetch leaves empty lists for the run; the runner has
        // written its error to the command-line history already.
        RunResult r = app.run("cal", json{{"units", true}});
        const json reply = r ? r->get() : json(nullptr);
        std::vector<UnitList> lists;
        for (const Category& c : kCategories) {
            UnitList list{c.key, {}};
            const json* units = nullptr;
            if (reply.is_object())
                if (const auto u = reply.find("units"); u != reply.end() && u->is_object())
                    if (const auto k = u->find(c.key); k != u->end() && k->is_array()) units = &*k;
            if (units != nullptr)
                for (const json& unit : *units) {
                    if (!unit.is_object()) continue;
                    const auto id = unit.find("id");
                    const auto symbol = unit.find("symbol");
                    if (id == unit.end() || symbol == unit.end() || !id->is_string() ||
                        !symbol->is_string())
                        continue;
                    list.units.emplace_back(id->get<std::string>(), symbol->get<std::string>());
                }
            lists.push_back(std::move(list));
        }
        unit_lists = std::move(lists);
        // Must follow the assignment, since it looks up the category's default units in
        // unit_lists.
        default_pair();
    }
    return unit_lists ? *unit_lists : std::vector<UnitList>{};
}

void quickcalc::State::default_pair() {
    if (!unit_lists || kind >= unit_lists->size() || kind >= std::size(kCategories)) {
        from = 0;
        to = 0;
        return;
    }
    const UnitList& list = (*unit_lists)[kind];
    from = position_of(list, kCategories[kind].from);
    to = position_of(list, kCategories[kind].to);
}

void quickcalc::State::convert(CadApp& app) {
    // Comes before the range checks, because the first call fetches the lists and resets `from`
    // and `to`.
    const std::vector<UnitList> lists = units(app);
    if (kind >= lists.size()) return;
    const UnitList& list = lists[kind];
    if (from >= list.units.size() || to >= list.units.size()) return;
    std::string value = trimmed(conv_value);
    // A blank field converts 1.
    if (value.empty()) value = "1";
    RunResult r = app.run("cal", json{{"convert",
                                       {{"type", list.key},
                                        {"from", list.units[from].first},
                                        {"to", list.units[to].first},
                                        {"value", value}}},
                                      {"vars", vars_json()}});
    if (!r) {
        error = r.error();
        return;
    }
    const json& reply = r->get();
    // Cleared so that a reply without a number does not leave the previous result standing. After
    // a failed call the old text does remain.
    conv_text.clear();
    if (reply.is_object())
        if (const auto v = reply.find("value"); v != reply.end() && v->is_number())
            conv_text = number_text(v->get<double>());
    error.reset();
}

void quickcalc::State::start_pick(CadApp& app, std::string_view mode) {
    // Marked before the command starts, so that lines it writes come after the mark.
    pick = app.session.history.size();
    app.start("veredazuz.pick");
    // The English word answers the first prompt whatever the language.
    (void)app.run_cmdline(mode);
}

void quickcalc::State::finish_pick(const CadApp& app) {
    if (!pick || app.session.running) return;
    std::size_t start = *pick;
    // Cleared before the search, so each pick is handled once, whether or not a line is found.
    pick.reset();
    const std::vector<std::string>& lines = app.session.history;
    const std::size_t n = lines.size();
    // The history dropped old lines meanwhile: look at the newest few.
    if (start > n) start = n < kPickLookBack ? 0 : n - kPickLookBack;
    const std::string* found = nullptr;
    // Goes from newest to oldest and uses i - 1, so the unsigned counter cannot wrap below zero.
    for (std::size_t i = n; i > start; --i) {
        const std::string& line = lines[i - 1];
        if (line.size() >= kPickPrefix.size() && line.starts_with(kPickPrefix)) {
            found = &line;
            break;
        }
    }
    if (found == nullptr) return;
    std::string text = trimmed(std::string_view(*found).substr(kPickPrefix.size()));
    // A comma means coordinates: "3,4" becomes "[3,4]".
    if (text.find(',') != std::string::npos) text = "[" + text + "]";
    // After an operator, an opening bracket, a comma or a space the value
    // continues the expression; otherwise it replaces it.
    if (!expr.empty() && std::string_view(" (*+,-/[^").find(expr.back()) == std::string::npos)
        expr.clear();
    expr += text;
}

const quickcalc::State* quickcalc::current() {
    return detail::held_if_any<State>();
}

quickcalc::State& quickcalc::current_mut() {
    return detail::held<State>();
}

zendral_base::Result<JsonBox, std::string> veredazuz::open(CadApp& app) {
    using docking::Panel;
    const docking::Workspace& ws = app.ui_state.docking;
    const bool hidden = std::any_of(ws.hidden.begin(), ws.hidden.end(),
                                    [](const auto& h) { return h.first == Panel::VeredAzuz; });
    // Must be read before the open command changes the layout. A docked or hidden panel already
    // has a place and keeps it.
    const bool was_absent = !ws.layout.contains(Panel::VeredAzuz) && !hidden;
    RunResult opened =
        docking::command(app, false, json{{"operation", "open"}, {"panel", "veredAzuz"}});
    if (!opened || !was_absent) return opened;
    // First opened: a floating window 300 points wide at the canvas's right.
    double x = 904.0;
    double y = 104.0;
    double h = 560.0;
    if (app.canvas.shown) {
        const canvas::Rect& c = app.canvas.rect;
        // 300 for the window plus a gap of 16 to the canvas's right edge.
        x = c.max_x - 316.0;
        y = c.min_y + 24.0;
        // A canvas 400 high gives 360; one of 900 is held to 560, and one of 100 is raised to 200.
        h = std::clamp(static_cast<double>(c.max_y - c.min_y) - 40.0, 200.0, 560.0);
    }
    return docking::command(app, false,
                            json{{"operation", "float"},
                                 {"panel", "veredAzuz"},
                                 {"rect", json::array({x, y, 300.0, h})}});
}

} // namespace zendral_ui::palettes
