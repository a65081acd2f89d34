// The typed LAYER command: option prompts turned into runner calls.
#include "cmd/layers/layer_prompts.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_engine::cmd::layer::prompts {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

namespace {

using At = LayerM::At;
using Kind = Change::Kind;

// Passed to comma_pieces wherever a typed name list is split, both in matching and for the New
// option.
constexpr std::size_t kMaxNames = 1000;
// Numbers are taken as well as text because a layer can be called "0" and a color can be typed as
// 5.
constexpr Accept kNameAnswer{.number = true, .text = true, .enter = true};
// For prompts that are answered with one of their listed keywords or with Enter.
constexpr Accept kKeywordAnswer{.enter = true};

// The standard lineweights in hundredths of a millimetre.
constexpr std::array<int, 24> kLineweights = {0,  5,   9,   13,  15,  18,  20,  25,
                                              30, 35,  40,  50,  53,  60,  70,  80,
                                              90, 100, 106, 120, 140, 158, 200, 211};


UserText cannot_find(std::string_view name) {
    return UserText("Cannot find layer \"{name}\".", {{"name", std::string(name)}});
}

// Only builds the error. What is asked next depends on `at`, so a branch of sub that wants its
// question repeated must put `at` back before it returns this.
EngineError retry(UserText said) {
    return EngineError::message(std::move(said));
}

// The pointer refers into `in` and is good only as long as that input lives. Null means the answer
// was not a keyword.
const std::string* keyword(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k != nullptr ? &k->text : nullptr;
}

using zendral_engine::cmd::detail::drawing_of;

// Text padded with blanks on the right to `width` characters; never cut.
std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    // Counts characters and not bytes, so that a name with accented letters still lines up with
    // the columns below the heading.
    const std::size_t n = utf8::count(text);
    if (n < width) out.append(width - n, ' ');
    return out;
}

// Plotting is mentioned only when it is off: an ordinary layer reads "On Thawed Unlocked", one
// kept off the plot "On Thawed Unlocked No plot".
std::string state_text(const zendral_model::Layer& l) {
    std::string s = l.on ? "On" : "Off";
    s += l.frozen ? " Frozen" : " Thawed";
    s += l.locked ? " Locked" : " Unlocked";
    if (!l.plot) s += " No plot";
    return s;
}

void list_layers(Session& session, std::string_view pattern) {
    // Patterns without a match are echoed inside matching, so those lines come out above the table
    // heading.
    const std::vector<std::string> names = matching(session, pattern);
    const zendral_model::Drawing* d = drawing_of(session);
    if (d == nullptr) return;
    session.echo(padded("Layer name", 24) + " " + padded("State", 26) + " " + padded("Color", 10) +
                 " " + padded("Linetype", 14) + " Lineweight");
    for (const std::string& name : names) {
        const zendral_model::Layer* l = d->layer(name);
        if (l == nullptr) continue;
        session.echo(padded(l->name, 24) + " " + padded(state_text(*l), 26) + " " +
                     padded(l->color.name(), 10) + " " + padded(l->linetype, 14) + " " +
                     l->lineweight.name());
    }
    session.echo(UserText("Current layer:  \"{name}\"", {{"name", current_layer(session)}}));
}

// Runs a runner and echoes its refusal on a line of its own.
void call_or_say(Session& session, std::string_view command, const json& args) {
    // The result of a successful call is dropped. A refusal does not reach the caller either, so
    // the command carries on with its next prompt.
    auto r = call(session, command, args);
    if (!r) session.echo(as_message(r.error()));
}

// A typed lineweight in millimetres snapped to the nearest standard one (the
// smaller on a tie); none unless it reads as a number from 0 to 2.11.
std::optional<double> typed_lineweight(std::string_view text) {
    std::string folded = utf8::ascii_lower(text);
    std::string_view rest = folded;
    while (rest.ends_with("mm")) rest.remove_suffix(2);
    rest = utf8::trim(rest);
    // Values outside the range are refused here, whereas parse_lw clamps them: "5" gives none in
    // this function and 2.11 mm in that one.
    double mm = 0.0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), mm);
    // The number must use up the whole text. For "0.25x" reading stops at the x, `end` falls short
    // of the end, and the answer is refused.
    if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    // std::from_chars also reads "nan" and "inf", and NaN would pass both range comparisons, hence
    // the separate test for a finite value.
    if (!std::isfinite(mm) || mm < 0.0 || mm > 2.11) return std::nullopt;
    const double hundredths = mm * 100.0;
    int best = kLineweights[0];
    // Typed 0.27 is 27 hundredths: 25 is 2 away and replaces the earlier candidates, 30 is 3 away
    // and does not, so the result is 0.25. The search relies on the table being in ascending order
    // for its tie rule.
    for (int w : kLineweights) {
        // Distances equal within rounding (0.165 between 0.15 and 0.18) are a
        // tie, which the smaller weight, met first, keeps.
        if (std::abs(hundredths - w) < std::abs(hundredths - best) - 1e-9) best = w;
    }
    return best / 100.0;
}

// A typed transparency: decimal digits, optionally led by "+", at most 90.
std::optional<std::uint32_t> typed_transparency(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // Comes after the plus sign is removed, so that a lone "+" is refused too and does not count
    // as 0.
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For "75" the value goes 0, 7, 75. For "91" it goes 9, 91 and is refused. Leading zeros
        // do no harm: "007" is 7.
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 90) return std::nullopt; // also keeps long runs of digits from overflowing
    }
    return value;
}

// Gives the "255,128,0" form that Change::text holds for a true color, which both the name prompt
// and the "color" argument then use.
std::string components(zendral_color::Rgb rgb) {
    return std::to_string(rgb.r) + "," + std::to_string(rgb.g) + "," + std::to_string(rgb.b);
}

// Starts from a fresh Change, so no text or number from an earlier option can remain in the new
// one.
Change change_of(Kind kind) {
    Change c;
    c.kind = kind;
    return c;
}

// Letter case is ignored for ASCII letters only: "walls" equals "WALLS", while other letters have
// to be the same on both sides.
bool holds_current(const std::vector<std::string>& names, std::string_view current) {
    for (const std::string& n : names)
        if (utf8::ascii_iequal(n, current)) return true;
    return false;
}

// Takes the list by value so that a caller can move its own in. The remaining names keep their
// order.
std::vector<std::string> without_current(std::vector<std::string> names, std::string_view current) {
    std::erase_if(names, [&](const std::string& n) { return utf8::ascii_iequal(n, current); });
    return names;
}

} // namespace

// --- Change ---

bool Change::has_value() const {
    switch (kind) {
    case Kind::On:
    case Kind::Off:
    case Kind::Freeze:
    case Kind::Thaw:
    case Kind::Lock:
    case Kind::Unlock:
        return false;
    // A new kind counts as carrying a value unless it is listed above. For a kind without one that
    // matters: Enter at the name prompt would then change the current layer.
    default:
        return true;
    }
}

Prompt Change::prompt(Accept accept) const {
    switch (kind) {
    case Kind::On:
        return Prompt::make("Enter name list of layer(s) to turn on", accept);
    case Kind::Off:
        return Prompt::make("Enter name list of layer(s) to turn off", accept);
    case Kind::Freeze:
        return Prompt::make("Enter name list of layer(s) to freeze", accept);
    case Kind::Thaw:
        return Prompt::make("Enter name list of layer(s) to thaw", accept);
    case Kind::Lock:
        return Prompt::make("Enter name list of layer(s) to lock", accept);
    case Kind::Unlock:
        return Prompt::make("Enter name list of layer(s) to unlock", accept);
    case Kind::Color:
        return Prompt::filled("Enter name list of layer(s) for color {color}", {{"color", text}},
                              accept);
    case Kind::Linetype:
        return Prompt::filled("Enter name list of layer(s) for linetype \"{linetype}\"",
                              {{"linetype", text}}, accept);
    case Kind::Lineweight: {
        // Two decimals show each standard weight exactly, with 0.3 written as "0.30". Weights from
        // typed_lineweight end at 2.11, so the buffer has ample room.
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", mm);
        return Prompt::filled("Enter name list of layer(s) for lineweight {lineweight}mm",
                              {{"lineweight", value}}, accept);
    }
    case Kind::Transparency:
        return Prompt::filled("Enter name list of layer(s) for transparency {percent}%",
                              {{"percent", std::to_string(percent)}}, accept);
    case Kind::Plot:
        return Prompt::make("Enter layer name(s) for this plot preference", accept);
    case Kind::Description:
        return Prompt::make("Enter name list of layer(s) to apply description", accept);
    }
    return Prompt::make("", accept);
}

// Adds exactly one key, so layer.set is asked to change one property per call. Opposite toggles
// share a key and differ in its value: Freeze sends "frozen" as true, Thaw as false.
void Change::add_to(json& args) const {
    switch (kind) {
    case Kind::On:
        args["on"] = true;
        break;
    case Kind::Off:
        args["on"] = false;
        break;
    case Kind::Freeze:
        args["frozen"] = true;
        break;
    case Kind::Thaw:
        args["frozen"] = false;
        break;
    case Kind::Lock:
        args["locked"] = true;
        break;
    case Kind::Unlock:
        args["locked"] = false;
        break;
    case Kind::Color:
        args["color"] = text;
        break;
    case Kind::Linetype:
        args["linetype"] = text;
        break;
    case Kind::Lineweight:
        // Sent in millimetres, not in the hundredths of the weight table. parse_lw reads a JSON
        // number the same way.
        args["lineweight"] = mm;
        break;
    case Kind::Transparency:
        args["transparency"] = percent;
        break;
    case Kind::Plot:
        args["plot"] = plot;
        break;
    case Kind::Description:
        args["description"] = text;
        break;
    }
}

// --- Shared pieces ---

std::string current_layer(const Session& session) {
    const zendral_model::Drawing* d = drawing_of(session);
    // The `layer::` qualifier is needed: without it the name would find this namespace's own
    // function, which takes a Session, and hide the outer one that takes a Drawing.
    return d != nullptr ? layer::current_layer(*d) : std::string("0");
}

std::vector<std::string> matching(Session& session, std::string_view patterns) {
    const zendral_model::Drawing* d = drawing_of(session);
    if (d == nullptr) return {};
    std::vector<std::string> names;
    // Remembers the names already listed. With layers Walls and Windows, "Walls,W*" gives Walls,
    // Windows, and the second hit on Walls is dropped.
    zendral_model::FoldedSet taken;
    std::vector<std::string> unmatched;
    for (const std::string& pattern : comma_pieces(patterns, kMaxNames)) {
        bool any = false;
        for (const zendral_model::Layer& l : d->layers) {
            if (!qselect::wildcard(pattern, l.name)) continue;
            // Set before the duplicate test, so a pattern that hits only layers already taken
            // still counts as matched and is not echoed as not found.
            any = true;
            if (taken.insert(l.name).second) names.push_back(l.name);
        }
        if (!any) unmatched.push_back(pattern);
    }
    // Echoed only after the scan, one line for each pattern. These lines are no failure: the
    // caller still gets the names that did match.
    for (const std::string& pattern : unmatched) session.echo(cannot_find(pattern));
    return names;
}

EngineResult<JsonValue> call(Session& session, std::string_view command, const json& args) {
    const CommandSpec* row = find_command(command);
    // A command that is in the table but has no runner is reported exactly like one that is not
    // there at all.
    if (row == nullptr || row->run == nullptr)
        return fail(EngineError::unknown_command(std::string(command)));
    return row->run(session, args);
}

std::string message(const EngineError& error) {
    return as_message(error).text();
}

// Used where one change goes to several layers, so that each refusal line tells which layer it
// belongs to.
UserText refused_for(std::string_view layer, const EngineError& error) {
    return UserText("Layer \"{name}\": {message}",
                    {{"name", std::string(layer)}, {"message", message(error)}});
}

EngineError as_message(const EngineError& error) {
    // Only the message and its template `said` are taken over, so the echoed line loses whatever
    // wording text() would put around an argument error.
    if (const auto* p = std::get_if<EngineError::InvalidParams>(&error.v))
        return EngineError{EngineError::Message{p->message, p->said}};
    if (std::holds_alternative<EngineError::Message>(error.v)) return error;
    // Any other error is flattened to its finished text, so no template is left for it.
    return EngineError::message(error.text());
}

EngineResult<std::unique_ptr<Interactive>> start_layer(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LayerM>());
}

// --- The machine ---

EngineResult<Step> LayerM::begin(Session& session) {
    session.echo(UserText("Current layer:  \"{name}\"", {{"name", current_layer(session)}}));
    // Only the state needs setting here. `change`, `off_list` and `rename_from` are each filled by
    // the step that leads to the prompt reading them.
    at = At::Option;
    return Step::Continue;
}

Prompt LayerM::prompt(const Session& session) {
    switch (at) {
    case At::Option:
        // The spellings here must equal those compared in input, which looks for the full text. A
        // keyword renamed in only one place would end in "Invalid option keyword."
        return Prompt::make("Enter an option", kKeywordAnswer)
            .kw({"?",     "Make",  "Set",     "New",          "Rename",      "ON",       "OFF",
                 "Color", "Ltype", "LWeight", "TRansparency", "MATerial",    "Plot",     "Freeze",
                 "Thaw",  "LOck",  "Unlock",  "stAte",        "Description", "rEconcile"});
    case At::List:
        // This default and those below are what the user sees. What an answer without text does is
        // decided separately in sub, so a default has to be changed in both places.
        return Prompt::make("Enter layer name(s) to list", kNameAnswer).with_default("*");
    case At::Make:
        return Prompt::make("Enter name for new layer (becomes the current layer)", kNameAnswer)
            .with_default(current_layer(session));
    case At::Set:
        return Prompt::make("Enter layer name to make current", kNameAnswer);
    case At::New:
        return Prompt::make("Enter name list for new layer(s)", kNameAnswer);
    case At::RenameFrom:
        return Prompt::make("Enter old layer name", kNameAnswer);
    case At::RenameTo:
        return Prompt::make("Enter new layer name", kNameAnswer);
    case At::Color:
        return Prompt::make("Enter color name or number (1-255)", kNameAnswer)
            .kw({"Truecolor", "COlorbook"});
    case At::TrueColor:
        return Prompt::make("Red, Green, Blue", kNameAnswer);
    case At::Linetype:
        return Prompt::make("Enter a loaded linetype name", kNameAnswer)
            .kw({"?"})
            .with_default("Continuous");
    case At::Lineweight:
        return Prompt::make("Enter lineweight (0.0mm - 2.11mm)", kNameAnswer);
    case At::Transparency:
        return Prompt::make("Enter transparency value (0-90)", kNameAnswer).with_default("0");
    case At::Plot:
        return Prompt::make("Enter a plotting preference", kKeywordAnswer)
            .kw({"Plot", "No"})
            .with_default("Plot");
    case At::Description:
        // Text alone: the whole line, blanks included, is the description.
        return Prompt::make("Enter layer description", {.text = true, .enter = true});
    case At::Names: {
        Prompt p = change.prompt(kNameAnswer);
        // Only a change with a value offers the current layer. For a toggle such as Freeze an
        // empty answer names no layer, so no default may be shown.
        if (change.has_value()) p = std::move(p).with_default(current_layer(session));
        return p;
    }
    case At::ConfirmOff:
        // The default is N, in line with sub, where anything but an explicit Yes keeps the current
        // layer on.
        return Prompt::filled("Really want layer \"{layer}\" (the CURRENT layer) off?",
                              {{"layer", current_layer(session)}}, kKeywordAnswer)
            .kw({"Yes", "No"})
            .with_default("N");
    }
    return Prompt::make("Enter an option", kKeywordAnswer);
}

EngineResult<Step> LayerM::input(Session& session, Input in) {
    // Tested before anything else, so Cancel ends the command from every prompt and sub never has
    // to deal with it.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (at != At::Option) return sub(session, in);
    // Enter ends the command only at the option prompt. At the other prompts it has gone to sub
    // above, where it stands for a default or an empty answer.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;

    const std::string* k = keyword(in);
    // `at` is still Option here, so the option prompt remains the current one after the error.
    if (k == nullptr) return fail(retry(UserText("Invalid option keyword.")));
    struct Route {
        std::string_view keyword;
        At to;
    };
    // These options need a further answer first, so choosing one only moves the state. The drawing
    // is touched when that answer reaches sub.
    static constexpr Route kRoutes[] = {
        {"?", At::List},
        {"Make", At::Make},
        {"Set", At::Set},
        {"New", At::New},
        {"Rename", At::RenameFrom},
        {"Color", At::Color},
        {"Ltype", At::Linetype},
        {"LWeight", At::Lineweight},
        {"TRansparency", At::Transparency},
        {"Plot", At::Plot},
        {"Description", At::Description},
    };
    for (const Route& r : kRoutes) {
        if (*k == r.keyword) {
            at = r.to;
            return Step::Continue;
        }
    }
    struct Toggle {
        std::string_view keyword;
        Kind kind;
    };
    // Toggles have no value to ask for and go straight to the name list, with the pending change
    // already prepared.
    static constexpr Toggle kToggles[] = {
        {"ON", Kind::On},     {"OFF", Kind::Off},   {"Freeze", Kind::Freeze},
        {"Thaw", Kind::Thaw}, {"LOck", Kind::Lock}, {"Unlock", Kind::Unlock},
    };
    for (const Toggle& t : kToggles) {
        if (*k == t.keyword) {
            change = change_of(t.kind);
            at = At::Names;
            return Step::Continue;
        }
    }
    // The prompt offers these three keywords, so they get a line of their own and not the invalid
    // keyword error. The state stays at Option.
    if (*k == "MATerial" || *k == "stAte" || *k == "rEconcile") {
        session.echo(UserText("-LAYER {option} is not available yet.", {{"option", *k}}));
        return Step::Continue;
    }
    return fail(retry(UserText("Invalid option keyword.")));
}

EngineResult<Step> LayerM::sub(Session& session, const Input& in) {
    const At was = at;
    // Reset up front, so a branch that just breaks or fails returns to the option prompt. A branch
    // that continues, or wants its question repeated, must set `at` again.
    at = At::Option;
    const std::optional<std::string> text = answer_text(in);
    const zendral_model::Drawing* d = drawing_of(session);

    // Goes on to the name list with a value change.
    const auto to_names = [&](Change c) {
        // Stores the change before the state moves on, because the name prompt is built from
        // `change` and needs its value.
        change = std::move(c);
        at = At::Names;
        return Step::Continue;
    };

    switch (was) {
    case At::Option:
        break;
    case At::List:
        list_layers(session, text.value_or("*"));
        break;
    case At::Make:
        if (!text) break;
        if (d == nullptr) return fail(EngineError::no_document());
        // An existing name is not an error for Make: the layer is simply made current. Only an
        // unknown name is created, and "current" in the same call makes it the current layer.
        if (d->layer(*text) == nullptr) {
            call_or_say(session, "layer.new", {{"name", *text}, {"current", true}});
        } else {
            call_or_say(session, "layer.current", {{"name", *text}});
        }
        break;
    case At::Set:
        if (!text) break;
        if (d == nullptr) return fail(EngineError::no_document());
        // Looked up before the call so that an unknown name gets the same "Cannot find layer" line
        // as in the other options.
        if (d->layer(*text) != nullptr) {
            call_or_say(session, "layer.current", {{"name", *text}});
        } else {
            session.echo(cannot_find(*text));
        }
        break;
    case At::New:
        if (!text) break;
        // One call per name, so a refused name is echoed and the ones after it are still created:
        // in "A,B,C" a refusal of B leaves A and C.
        for (const std::string& name : comma_pieces(*text, kMaxNames))
            call_or_say(session, "layer.new", {{"name", name}});
        break;
    case At::RenameFrom: {
        if (!text) break;
        if (d == nullptr) return fail(EngineError::no_document());
        const zendral_model::Layer* l = d->layer(*text);
        if (l == nullptr) {
            session.echo(cannot_find(*text));
            break;
        }
        // Keeps a copy of the stored spelling. The pointer `l` must not be kept in its place,
        // since the layer table may change before the next answer arrives.
        rename_from = l->name;
        at = At::RenameTo;
        break;
    }
    case At::RenameTo:
        if (!text) break;
        // If the new name is refused, the refusal is echoed and the option prompt returns. The old
        // name is not asked for a second time.
        call_or_say(session, "layer.set", {{"name", rename_from}, {"newName", *text}});
        break;
    case At::Color: {
        // Only moves to the prompt for the three components. The change itself is made there.
        if (const std::string* k = keyword(in); k != nullptr && *k == "Truecolor") {
            at = At::TrueColor;
            break;
        }
        if (const std::string* k = keyword(in); k != nullptr && *k == "COlorbook") {
            session.echo(UserText("Color books are not available yet."));
            break;
        }
        if (!text) break;
        const auto c = zendral_color::Color::parse(*text);
        Change next = change_of(Kind::Color);
        if (c) {
            // Only an indexed or a true color leads on to the names. Anything else that
            // Color::parse reads, like text it cannot read, falls through to the retry below.
            if (const auto* i = std::get_if<zendral_color::Color::Index>(&c->value)) {
                next.text = std::to_string(i->index);
                return to_names(std::move(next));
            }
            if (const auto* t = std::get_if<zendral_color::Color::True>(&c->value)) {
                next.text = components(t->rgb);
                return to_names(std::move(next));
            }
        }
        // Needed because the state was reset to Option at the top. Without it the error would be
        // followed by the option prompt and not by the color question.
        at = At::Color;
        return fail(retry(UserText("Enter a color name or a number from 1 to 255.")));
    }
    case At::TrueColor: {
        if (!text) break;
        const auto c = zendral_color::Color::parse(*text);
        // Stricter than the prompt before it: a plain index such as 5 may parse as a color but is
        // not a True value, so the three components are asked for again.
        const auto* t = c ? std::get_if<zendral_color::Color::True>(&c->value) : nullptr;
        if (t == nullptr) {
            at = At::TrueColor;
            return fail(retry(UserText("Enter three values from 0 to 255, separated by commas.")));
        }
        Change next = change_of(Kind::Color);
        next.text = components(t->rgb);
        return to_names(std::move(next));
    }
    case At::Linetype: {
        if (const std::string* k = keyword(in); k != nullptr && *k == "?") {
            if (d == nullptr) return fail(EngineError::no_document());
            std::string names;
            for (const zendral_model::Linetype& lt : d->linetypes) {
                if (!names.empty()) names += ", ";
                names += lt.name;
            }
            session.echo(UserText("Loaded linetypes: {names}", {{"names", names}}));
            // The list is only a help for answering, so the same linetype question follows it.
            at = At::Linetype;
            break;
        }
        Change next = change_of(Kind::Linetype);
        // Enter takes Continuous without looking it up, so this path needs no entry in the
        // linetype table.
        if (!text) {
            next.text = "Continuous";
            return to_names(std::move(next));
        }
        if (d == nullptr) return fail(EngineError::no_document());
        const zendral_model::Linetype* lt = d->linetype(*text);
        if (lt != nullptr) {
            const std::string lowered = utf8::ascii_lower(lt->name);
            // ByLayer and ByBlock defer to a layer or a block, so they cannot serve as a layer's
            // own linetype. They get the same line as a linetype that is not in the table.
            if (lowered != "bylayer" && lowered != "byblock") {
                next.text = lt->name;
                return to_names(std::move(next));
            }
        }
        // Unlike a bad color, an unknown linetype does not repeat the question: `at` stays at
        // Option.
        session.echo(UserText("Linetype \"{name}\" is not loaded. Load it with the LINETYPE command.",
                              {{"name", *text}}));
        break;
    }
    case At::Lineweight: {
        if (!text) break;
        // The value is already snapped to a standard weight, so after typing 0.27 the next prompt
        // names 0.25mm.
        const auto mm = typed_lineweight(*text);
        if (!mm) {
            at = At::Lineweight;
            return fail(retry(UserText("Enter a lineweight from 0.0mm to 2.11mm.")));
        }
        Change next = change_of(Kind::Lineweight);
        next.mm = *mm;
        return to_names(std::move(next));
    }
    case At::Transparency: {
        // An answer without text means 0, the default shown. Text that cannot be read leaves
        // `percent` empty, and only that case asks again.
        const auto percent = text ? typed_transparency(*text) : std::optional<std::uint32_t>(0);
        if (!percent) {
            at = At::Transparency;
            return fail(retry(UserText("Enter a transparency value from 0 to 90.")));
        }
        Change next = change_of(Kind::Transparency);
        next.percent = *percent;
        return to_names(std::move(next));
    }
    case At::Plot: {
        const std::string* k = keyword(in);
        Change next = change_of(Kind::Plot);
        // Enter is tested by its own type, because a null keyword alone could also be some other
        // kind of answer, which has to end in the retry below.
        if (std::holds_alternative<Input::Enter>(in.v) || (k != nullptr && *k == "Plot")) {
            next.plot = true;
            return to_names(std::move(next));
        }
        if (k != nullptr && *k == "No") {
            next.plot = false;
            return to_names(std::move(next));
        }
        at = At::Plot;
        return fail(retry(UserText("Enter Plot or No.")));
    }
    case At::Description: {
        Change next = change_of(Kind::Description);
        // Enter gives an empty description, and that is still sent as a value once the layers are
        // named.
        next.text = text.value_or("");
        return to_names(std::move(next));
    }
    case At::Names: {
        std::vector<std::string> names;
        if (text) {
            // A list in which no pattern matches comes back empty, and apply then does nothing.
            // The current layer steps in only for an answer without text.
            names = matching(session, *text);
        } else if (change.has_value()) {
            names.push_back(current_layer(session));
        }
        const std::string current = current_layer(session);
        // The whole list waits for the confirmation, not just the current layer. With "0" current
        // and "0,Walls" typed, Walls is not turned off until the question is answered.
        if (change.kind == Kind::Off && holds_current(names, current)) {
            off_list = std::move(names);
            at = At::ConfirmOff;
            break;
        }
        // Freezing the current layer is refused without a question, but only for that layer: the
        // others in the list are still frozen below.
        if (change.kind == Kind::Freeze && holds_current(names, current)) {
            session.echo(UserText("Cannot freeze layer \"{name}\". It is the CURRENT layer.",
                                  {{"name", current}}));
            names = without_current(std::move(names), current);
        }
        apply(session, change, names);
        break;
    }
    case At::ConfirmOff: {
        const std::string* k = keyword(in);
        // Taken out of the member and cleared, so that no names are left over for a later
        // confirmation.
        std::vector<std::string> names = std::move(off_list);
        off_list.clear();
        // Any answer but Yes spares only the current layer. With "0" current and "0,Walls"
        // waiting, No still turns Walls off.
        if (k == nullptr || *k != "Yes")
            names = without_current(std::move(names), current_layer(session));
        apply(session, change_of(Kind::Off), names);
        break;
    }
    }
    return Step::Continue;
}

void LayerM::apply(Session& session, const Change& change, const std::vector<std::string>& names) {
    // Each layer gets its own call with new arguments. Changes made before a refusal stay in
    // place, so a list can end up partly applied.
    for (const std::string& name : names) {
        json args = {{"name", name}};
        change.add_to(args);
        auto r = call(session, "layer.set", args);
        if (!r) session.echo(refused_for(name, r.error()));
    }
}

} // namespace zendral_engine::cmd::layer::prompts
