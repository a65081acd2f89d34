// OVERKILL's JSON runner, its report text and its typed machine.
#include "cmd/overkill/command.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::overkill {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;

namespace {

constexpr std::string_view kCommand = "overkill";
constexpr const char* kRangeMessage = "tolerance must be a number from 0 to 1000000";

// Lowers ASCII letters only and independently of the locale; other bytes, such as those of UTF-8
// sequences, pass through unchanged.
std::string ok_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A value as compact JSON for a message; bytes that are not UTF-8 are shown
// replaced rather than failing the message.
std::string ok_shown(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Both ends belong to the range, so 0 is a valid tolerance; NaN and the infinities are refused.
bool ok_tolerance_in_range(double v) {
    return std::isfinite(v) && v >= 0.0 && v <= kMaxTolerance;
}

// The property of a keyword ("ltype") or a JSON name ("linetype",
// "plotstyle"), given lowered.
std::optional<std::size_t> ok_property(std::string_view lowered) {
    // The index returned is the position in kProperties, and the same index addresses opts.ignore,
    // so the two must keep the same order.
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (lowered == ok_lower(kProperties[i].keyword) || lowered == ok_lower(kProperties[i].name))
            return i;
    return std::nullopt;
}

// The stricter lookup for JSON: only the name counts, so a short form such as "ltype", which the
// typed prompt takes through ok_property, is an unknown property here.
std::optional<std::size_t> ok_property_name(std::string_view lowered) {
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (lowered == ok_lower(kProperties[i].name)) return i;
    return std::nullopt;
}

// The options and the objects of a JSON run, read in a fixed order.
struct Request {
    Opts opts;
    // Stays without a value when `handles` is missing or null, which keeps "not given" apart from
    // a list that was given.
    std::optional<std::vector<Handle>> handles;
};

// A missing member and a null one mean the same: the default in Opts stays. Reading stops at the
// first bad member, so with both a bad tolerance and a bad `ignore` list the error names the
// tolerance.
EngineResult<Request> ok_read(const json& args) {
    Request req;
    const json* tolerance = member(args, "tolerance");
    if (tolerance != nullptr && !tolerance->is_null()) {
        if (!tolerance->is_number()) return fail(bad(kCommand, "`tolerance` must be a number"));
        const double v = tolerance->get<double>();
        if (!ok_tolerance_in_range(v)) return fail(bad(kCommand, kRangeMessage));
        req.opts.tolerance = v;
    }
    const json* ignore = member(args, "ignore");
    if (ignore != nullptr && !ignore->is_null()) {
        if (!ignore->is_array())
            return fail(bad(kCommand,
                            "`ignore` must be a list of property names, got " + ok_shown(*ignore)));
        for (const json& name : *ignore) {
            // An entry that is not a string takes the same way out as an unknown name, so 5 in the
            // list is reported as unknown property 5 and get<std::string> is never called on it.
            const std::optional<std::size_t> index =
                name.is_string() ? ok_property_name(ok_lower(name.get<std::string>()))
                                 : std::nullopt;
            if (!index) return fail(bad(kCommand, "`ignore`: unknown property " + ok_shown(name)));
            // Set rather than toggled, so a name listed twice is still ignored; the typed prompt
            // toggles instead.
            req.opts.ignore[*index] = true;
        }
    }
    // Each pair points into req.opts, so the loop below writes the flags in place.
    const std::pair<const char*, bool*> flags[] = {
        {"plines", &req.opts.plines},
        {"partialOverlap", &req.opts.partialOverlap},
        {"endToEnd", &req.opts.endToEnd},
        {"associativity", &req.opts.associativity},
    };
    for (const auto& [key, flag] : flags) {
        const json* v = member(args, key);
        if (v == nullptr || v->is_null()) continue;
        if (!v->is_boolean())
            return fail(bad(kCommand, std::string("`") + key + "` must be true or false"));
        *flag = v->get<bool>();
    }
    const json* handles = member(args, "handles");
    if (handles != nullptr && !handles->is_null()) {
        // An empty selection is passed, so the objects come from the arguments and not from what
        // is selected in the session.
        auto read = targets(args, {});
        if (!read) return fail(read.error());
        req.handles = std::move(*read);
    }
    return req;
}

// The tolerance as a default answer: plain decimals, as few digits as read
// back to the same number (1e-6 is 0.000001).
std::string ok_plain_number(double v) {
    // Fixed notation writes out every zero, and the smallest doubles need well over 300
    // characters, so the buffer is far larger than a usual tolerance requires.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc{}) return std::to_string(v);
    // to_chars writes no terminating null, so the string is built from the two ends.
    return std::string(buf, end);
}

} // namespace

std::vector<UserText> report_lines(const OverkillReport& report) {
    std::vector<UserText> lines{
        UserText("{n} duplicate(s) deleted", {{"n", std::to_string(report.duplicates)}})};
    // Segments removed inside polylines are added to the overlapping objects for this line. With
    // overlapping 3 and segments 4 it reads 7 overlapping object(s) or segment(s) deleted (4
    // polyline segment(s)); with segments 0 the bracket is dropped.
    const std::string overlapping = std::to_string(report.overlapping + report.segments);
    if (report.segments > 0)
        lines.push_back(UserText("{n} overlapping object(s) or segment(s) deleted ({segments} "
                                 "polyline segment(s))",
                                 {{"n", overlapping}, {"segments", std::to_string(report.segments)}}));
    else
        lines.push_back(
            UserText("{n} overlapping object(s) or segment(s) deleted", {{"n", overlapping}}));
    return lines;
}

std::string report_message(const OverkillReport& report) {
    std::string text;
    for (const UserText& line : report_lines(report)) {
        // The line feed goes between lines only, so the message has none at its end.
        if (!text.empty()) text += '\n';
        text += line.text();
    }
    return text;
}

EngineResult<JsonValue> run_overkill(Session& session, const json& args) {
    auto req = ok_read(args);
    if (!req) return fail(req.error());
    auto report = overkill(session, std::move(req->handles), req->opts);
    if (!report) return fail(report.error());
    return JsonValue(json{
        {"deleted", report->duplicates + report->overlapping},
        {"duplicates", report->duplicates},
        {"overlapping", report->overlapping},
        {"segments", report->segments},
        {"message", said_message(session, report_lines(*report))},
    });
}

EngineResult<Step> OverkillM::begin(Session& session) {
    phase = machines::SelectPhase::begin(session);
    // When the select phase is already complete at the start, its objects are taken over and the
    // dialogue opens at the options; otherwise the state stays at Selecting and input feeds the
    // phase.
    if (phase.done) {
        targets = phase.picked;
        state = State::Options;
    }
    return Step::Continue;
}

Prompt OverkillM::prompt(const Session&) {
    constexpr Accept kWords{.text = true, .enter = true};
    // The default shown is the flag's present value, which is also what Enter keeps in the yes_no
    // step.
    const auto yes_no = [&](const char* message, bool on) {
        return Prompt::make(message, kWords).kw({"Yes", "No"}).with_default(on ? "Yes" : "No");
    };
    switch (state) {
    case State::Selecting:
        return phase.prompt();
    case State::Options:
        return Prompt::make("Enter an option to change", kWords)
            .kw({"Done", "Ignore", "tOlerance", "Plines", "parTial overlap", "Endtoend",
                 "Associativity"})
            .with_default("Done");
    case State::Ignore: {
        // Lists what is ignored at the moment, joined with commas, so that each toggle shows up
        // the next time the question is asked. An empty list gets its own message with None in the
        // brackets.
        std::string names;
        for (const std::string& n : opts.ignored_names()) names += (names.empty() ? "" : ", ") + n;
        std::vector<std::string> words{"None", "All"};
        for (const Property& p : kProperties) words.emplace_back(p.keyword);
        Prompt p = names.empty()
                       ? Prompt::make("Property to ignore or compare again (ignored: None)", kWords)
                       : Prompt::filled("Property to ignore or compare again (ignored: {names})",
                                        {{"names", std::move(names)}}, kWords);
        return std::move(p)
            .kw(std::move(words))
            .with_default("Done");
    }
    case State::Tolerance:
        return Prompt::make("Specify tolerance", {.number = true, .enter = true})
            .with_default(ok_plain_number(opts.tolerance));
    case State::Plines:
        return yes_no("Optimize segments within polylines", opts.plines);
    case State::PartialOverlap:
        return yes_no("Combine collinear objects that partially overlap", opts.partialOverlap);
    case State::EndToEnd:
        return yes_no("Combine collinear objects that meet end to end", opts.endToEnd);
    case State::Associativity:
        return yes_no("Keep associative objects", opts.associativity);
    }
    return phase.prompt();
}

EngineResult<Step> OverkillM::input(Session& session, Input in) {
    switch (state) {
    case State::Selecting: {
        // The phase collects the selection over as many inputs as it needs; the machine moves on
        // only when it reports Selected.
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        // Enter on an empty selection ends the command with nothing changed.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        targets = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        state = State::Options;
        return Step::Continue;
    }
    case State::Options:
        return option(session, in);
    case State::Ignore:
        return ignore(in);
    case State::Tolerance:
        return tolerance(in);
    case State::Plines:
    case State::PartialOverlap:
    case State::EndToEnd:
    case State::Associativity:
        return yes_no(in);
    }
    return Step::Continue;
}

namespace {

// A typed word or keyword, trimmed and lowered; none for Enter and for
// inputs that are not words.
std::optional<std::string> ok_word(const Input& in) {
    // Points, selections and other inputs are turned away before answer_text is asked, so only
    // what was typed or chosen as a keyword can become a word.
    if (!std::holds_alternative<Input::Keyword>(in.v) && !std::holds_alternative<Input::Text>(in.v))
        return std::nullopt;
    const std::optional<std::string> text = answer_text(in);
    return text ? std::optional(ok_lower(*text)) : std::nullopt;
}

bool ok_enter(const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return true;
    // A typed line of blanks alone is an Enter too.
    return (std::holds_alternative<Input::Text>(in.v) ||
            std::holds_alternative<Input::Keyword>(in.v)) &&
           !answer_text(in);
}

} // namespace

EngineResult<Step> OverkillM::option(Session& session, const Input& in) {
    // Done is the default of this prompt, so Enter starts the run rather than leaving the command.
    if (ok_enter(in)) return process(session);
    const std::optional<std::string> word = ok_word(in);
    if (!word) return Step::Continue; // a point or a selection changes nothing here
    if (*word == "done") return process(session);
    // The words are compared whole and lowered, so the option offered as "parTial overlap" is
    // matched here as "partial overlap". A keyword renamed in the prompt must be renamed here as
    // well, or it ends in the error below.
    const std::pair<const char*, State> next[] = {
        {"ignore", State::Ignore},
        {"tolerance", State::Tolerance},
        {"plines", State::Plines},
        {"partial overlap", State::PartialOverlap},
        {"endtoend", State::EndToEnd},
        {"associativity", State::Associativity},
    };
    for (const auto& [text, to] : next) {
        if (*word == text) {
            state = to;
            return Step::Continue;
        }
    }
    return fail(EngineError::message(UserText("Invalid option keyword.")));
}

// Only Enter and Done lead back to the options. None, All and a property leave the state at
// Ignore, so several properties can be changed in a row.
EngineResult<Step> OverkillM::ignore(const Input& in) {
    if (ok_enter(in)) {
        state = State::Options;
        return Step::Continue;
    }
    const std::optional<std::string> word = ok_word(in);
    if (!word) return Step::Continue;
    if (*word == "done") {
        state = State::Options;
    } else if (*word == "none") {
        opts.ignore.fill(false);
    } else if (*word == "all") {
        opts.ignore.fill(true);
    } else if (const std::optional<std::size_t> p = ok_property(*word)) {
        // Naming a property a second time undoes the first: after All, one property name leaves
        // everything ignored except that one.
        opts.ignore[*p] = !opts.ignore[*p];
    } else {
        return fail(EngineError::message(UserText("Invalid option keyword.")));
    }
    return Step::Continue;
}

EngineResult<Step> OverkillM::tolerance(const Input& in) {
    if (ok_enter(in)) {
        state = State::Options;
        return Step::Continue;
    }
    // Only typed text can carry a number; a point or a keyword leaves both the tolerance and the
    // question as they are.
    if (!std::holds_alternative<Input::Text>(in.v)) return Step::Continue;
    const std::optional<std::string> text = answer_text(in);
    const std::optional<double> v = text ? units::parse_distance(*text) : std::nullopt;
    if (!v) return fail(EngineError::message(UserText("Requires a number.")));
    // Checked before the assignment, so a refused value such as -1 keeps the old tolerance and the
    // state stays at Tolerance for another try.
    if (!ok_tolerance_in_range(*v))
        return fail(EngineError::message(UserText("tolerance must be a number from 0 to 1000000")));
    opts.tolerance = *v;
    state = State::Options;
    return Step::Continue;
}

EngineResult<Step> OverkillM::yes_no(const Input& in) {
    // The last branch stands for Associativity without testing for it, which holds because input
    // calls this for the four yes or no states only. A new flag needs its own branch here, or its
    // answer would change associativity.
    bool* flag = state == State::Plines           ? &opts.plines
                 : state == State::PartialOverlap ? &opts.partialOverlap
                 : state == State::EndToEnd       ? &opts.endToEnd
                                                  : &opts.associativity;
    // Enter skips the assignment and so keeps the value shown as the default. Any other answer
    // must be y, yes, n or no in any case; a point is refused with the same error as a wrong word.
    if (!ok_enter(in)) {
        const std::optional<std::string> word = ok_word(in);
        if (word && (*word == "y" || *word == "yes")) {
            *flag = true;
        } else if (word && (*word == "n" || *word == "no")) {
            *flag = false;
        } else {
            return fail(EngineError::message(UserText("Invalid option keyword.")));
        }
    }
    state = State::Options;
    return Step::Continue;
}

// Reached by Enter or Done at the options. A failed run returns before the selection is cleared
// and without ending the command, so the state is still Options.
EngineResult<Step> OverkillM::process(Session& session) {
    auto report = overkill(session, targets, opts);
    if (!report) return fail(report.error());
    // Two entries on the command line, one for each count.
    for (const UserText& line : report_lines(*report)) session.echo(line);
    // Cleared only after a successful run, since the selection may name objects the run has
    // deleted.
    session.set_selection({});
    return Step::Done;
}

// The session is not consulted here; a selection made beforehand is taken up in begin.
EngineResult<std::unique_ptr<Interactive>> start_overkill(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<OverkillM>());
}

} // namespace zendral_engine::cmd::overkill
