// UNDO, U, REDO and MREDO over the session's undo and redo stacks.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/edit/edit.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::edit {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

// Bounds `count` wherever step_count reads it, including counts typed at the prompts. UNDO Back
// and MREDO All take their limits from the stacks instead and may go further.
constexpr std::size_t kMaxSteps = 1000;
EngineError positive_integer() {
    return EngineError::message(UserText("Requires a positive integer."));
}

EngineError plain(UserText said) {
    return EngineError::message(std::move(said));
}

// A running command goes first: UNDO and REDO act on the drawing as it stands
// between commands.
void cancel_running(Session& session) {
    // The typed machines below must not come through here: they are the running command
    // themselves, and would be cancelled by their own answer. They call undo_now and mredo_now
    // directly.
    if (session.running) session.cancel();
}

// How the echo names a step. A title that is a menu caption ("Hatch...",
// "Single...") says what the menu item opens, not what was done: the step
// is named by its command instead, as the command line shows it ("HATCH",
// "ATTEDIT"). Every other title as it is.
std::string echoed_label(const std::string& label) {
    if (!label.ends_with("...")) return label;
    // The first undoable command with this very title wins. When none matches, the label is kept
    // with its dots.
    for (const CommandSpec& spec : command_specs())
        if (spec.undoable && spec.title == label) return utf8::ascii_upper(spec.name);
    return label;
}

// Builds the text for people only: the steps "Move" and "Hatch..." read "Move, HATCH" when the
// command is named "hatch". The `undone` and `redone` lists in the results keep the labels
// unchanged.
std::string joined(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& label : labels) {
        if (!out.empty()) out += ", ";
        out += echoed_label(label);
    }
    return out;
}

// `count`: a whole number from 0 up, 0 read as 1 and capped at 1000; 1 for
// anything else.
std::size_t step_count(const json& args) {
    const json* v = member(args, "count");
    // A fraction such as 2.5 or a text such as "3" is not a JSON integer, so it gives one step
    // rather than an error.
    if (!v || !v->is_number_integer()) return 1;
    // Unsigned values need their own branch, because is_number_integer is true for them too and a
    // value above the signed range would turn negative if read as signed. Clamping in 64 bits
    // before the cast means 5000 becomes 1000 and 0 becomes 1.
    if (v->is_number_unsigned()) {
        return static_cast<std::size_t>(
            std::clamp<std::uint64_t>(v->get<std::uint64_t>(), 1, kMaxSteps));
    }
    const std::int64_t n = v->get<std::int64_t>();
    if (n < 0) return 1;
    // Signed values that are not negative arrive from JSON built in code, such as the {"count", 1}
    // that the typed machines pass on.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(n, 1, kMaxSteps));
}

std::optional<UndoMode> mode_named(std::string_view text) {
    const std::string t = utf8::ascii_lower(utf8::trim(text));
    if (t == "count") return UndoMode::Count;
    if (t == "mark") return UndoMode::Mark;
    if (t == "back") return UndoMode::Back;
    // "group" is another word for Begin. The prompt's keyword "BEgin" also arrives here, in lower
    // case.
    if (t == "begin" || t == "group") return UndoMode::Begin;
    if (t == "end") return UndoMode::End;
    if (t == "auto") return UndoMode::Auto;
    if (t == "control") return UndoMode::Control;
    return std::nullopt;
}

std::string_view display_name(UndoMode mode) {
    switch (mode) {
    case UndoMode::Count:
        return "Count";
    case UndoMode::Mark:
        return "Mark";
    case UndoMode::Back:
        return "Back";
    case UndoMode::Begin:
        return "Begin";
    case UndoMode::End:
        return "End";
    case UndoMode::Auto:
        return "Auto";
    case UndoMode::Control:
        return "Control";
    }
    return "Count";
}

// Marks above the undo depth are left over from steps already undone.
void drop_dead_marks(DocState& doc) {
    // A mark is the depth of the undo stack when it was set. With 4 steps on the stack a mark at 6
    // goes, while one at 4 stays, as it names the present position.
    std::erase_if(doc.undo_ctl.marks, [&](std::size_t m) { return m > doc.undo.size(); });
}

// Counts without erasing, so it also works on a const session. It is the exact opposite of the
// test in drop_dead_marks: marks 1, 4 and 6 at depth 4 count as two.
std::size_t live_marks(const DocState& doc) {
    return static_cast<std::size_t>(
        std::count_if(doc.undo_ctl.marks.begin(), doc.undo_ctl.marks.end(),
                      [&](std::size_t m) { return m <= doc.undo.size(); }));
}

// Steps back up to n times, or while the stack is deeper than `target`.
EngineResult<std::vector<std::string>> undo_steps(Session& session, std::size_t n,
                                                  std::optional<std::size_t> target) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < n; ++i) {
        // The depth is read afresh on each round, since each undo may change it. From depth 7 with
        // target 4, three single steps are taken. A target at or above the present depth undoes
        // nothing.
        if (target && session.docs[session.current].undo.size() <= *target) break;
        auto label = session.undo();
        if (!label) return fail(label.error());
        // Success without a label means that there was nothing left to undo. It ends the loop
        // quietly and is not an error.
        if (!*label) break;
        labels.push_back(std::move(**label));
    }
    return labels;
}

EngineResult<JsonValue> count_mode(Session& session, const json& args) {
    DocState& doc = session.docs[session.current];
    // undo_now leaves this test to Count, because it has a message of its own for undo being off.
    if (doc.undo_ctl.mode == UndoControl::None) return fail(undo_off());
    const std::size_t n = step_count(args);
    // An open group is ended first, so that stepping back does not start in the middle of one.
    doc.end_undo_group();
    auto labels = undo_steps(session, n, std::nullopt);
    if (!labels) return fail(labels.error());
    // This reply has no `undone` key. Callers must not count on finding the list there in Count
    // mode, whereas Back includes it even when empty.
    if (labels->empty())
        return JsonValue(
            json{{"message", said_message(session, {UserText("Everything has been undone")})}});
    return JsonValue(json{{"message", joined(*labels)}, {"undone", *labels}});
}

EngineResult<JsonValue> back_mode(Session& session, const json& args) {
    // Matters only when no live mark is left. Callers that do not mention it agree to undoing
    // everything.
    const bool confirm = on_param(args, "confirm").value_or(true);
    DocState& doc = session.docs[session.current];
    doc.end_undo_group();
    // Dead marks must go before the last one is read: a mark above the present depth would become
    // the target, and undo_steps would stop at once.
    drop_dead_marks(doc);
    // With no mark the target stays 0, which takes back the whole stack.
    std::size_t target = 0;
    if (!doc.undo_ctl.marks.empty()) {
        target = doc.undo_ctl.marks.back();
        // The mark is used up, so repeated calls walk back mark by mark. With marks 2 and 5 at
        // depth 8, the first Back goes to depth 5, the second to 2 and a third, having no mark, to
        // 0.
        doc.undo_ctl.marks.pop_back();
    } else if (!confirm) {
        // The steps are untouched here, though an open group has already been ended above.
        return undo_state(session, UserText("Nothing undone"));
    }
    // The step count is no limit here; the target or an empty stack ends the loop.
    auto labels = undo_steps(session, std::numeric_limits<std::size_t>::max(), target);
    if (!labels) return fail(labels.error());
    // No labels with a target above 0 means the mark was set at the present depth. No labels with
    // target 0 means the stack had nothing to give back.
    auto state = !labels->empty() ? undo_state(session, joined(*labels))
                 : target > 0     ? undo_state(session, UserText("Back at the mark"))
                                  : undo_state(session, UserText("Everything has been undone"));
    if (!state) return state;
    state->get()["undone"] = *labels;
    return state;
}

EngineResult<JsonValue> control_mode(Session& session, const json& args) {
    DocState& doc = session.docs[session.current];
    const json* v = member(args, "control");
    // An absent `control`, or one that is not text, is taken as "all" and so turns full undo on.
    // An unknown word is refused at the end.
    const std::string control =
        v && v->is_string() ? utf8::ascii_lower(utf8::trim(v->get_ref<const std::string&>()))
                            : "all";
    if (control == "all") {
        doc.undo_ctl.mode = UndoControl::All;
        return undo_state(session, UserText("UNDO Control All"));
    }
    if (control == "none") {
        doc.set_undo_control(UndoControl::None);
        return undo_state(session, UserText("UNDO Control None: undo is off"));
    }
    if (control == "one") {
        doc.set_undo_control(UndoControl::One);
        return undo_state(session, UserText("UNDO Control One: only the last step can be undone"));
    }
    if (control == "combine") {
        // A missing or unreadable `on` counts as yes here and for "layer", unlike mode auto, which
        // insists on a value.
        doc.undo_ctl.combine_zoom = on_param(args, "on").value_or(true);
        return undo_state(session, UserText("UNDO Control Combine set"));
    }
    if (control == "layer") {
        doc.undo_ctl.combine_layer = on_param(args, "on").value_or(true);
        return undo_state(session, UserText("UNDO Control Layer set"));
    }
    return fail(bad("undo", UserText("control: all, none, one, combine or layer")));
}

// The body of REDO once a running command is out of the way.
EngineResult<JsonValue> redo_now(Session& session, std::size_t n);

// The body of UNDO once a running command is out of the way.
EngineResult<JsonValue> undo_now(Session& session, const json& args) {
    // An absent or null mode means Count. run_u depends on this when it passes an empty object.
    UndoMode mode = UndoMode::Count;
    if (const json* v = member(args, "mode"); v && !v->is_null()) {
        const auto named =
            v->is_string() ? mode_named(v->get_ref<const std::string&>()) : std::nullopt;
        if (!named)
            return fail(
                bad("undo", UserText("mode: count, mark, back, begin, end, auto or control")));
        mode = *named;
    }
    // The mode is checked first, so a wrong one is reported even without a drawing. Below this
    // test the current document may be indexed.
    if (!session.has_document()) return fail(EngineError::no_document());
    DocState& doc = session.docs[session.current];
    const bool needs_all = mode == UndoMode::Mark || mode == UndoMode::Back ||
                           mode == UndoMode::Begin || mode == UndoMode::End;
    // Auto and Control are left out of this test on purpose of access: Control has to work under
    // None and One, as it is the way back to All.
    if (needs_all && doc.undo_ctl.mode != UndoControl::All) {
        return fail(plain(UserText("UNDO {option} needs UNDO Control All.",
                                   {{"option", std::string(display_name(mode))}})));
    }
    switch (mode) {
    case UndoMode::Count:
        return count_mode(session, args);
    case UndoMode::Mark:
        doc.undo_mark();
        return undo_state(session, UserText("Mark set"));
    case UndoMode::Back:
        return back_mode(session, args);
    case UndoMode::Begin: {
        // Groups do not nest: beginning one while another is open ends the open one first, and the
        // message says so.
        const bool was_open = doc.end_undo_group();
        // The group is remembered as the stack depth at which it begins.
        doc.undo_ctl.group = doc.undo.size();
        return undo_state(session, was_open ? UserText("Group ended; new group begun")
                                            : UserText("Group begun"));
    }
    case UndoMode::End:
        // Ending with no group open is reported in the message and is not an error.
        return undo_state(session, doc.end_undo_group() ? UserText("Group ended")
                                                        : UserText("No group to end"));
    case UndoMode::Auto: {
        const auto on = on_param(args, "on");
        // There is no default and no toggle: a value on_param cannot read is refused, so the
        // setting does not change by accident.
        if (!on) return fail(bad("undo", "`on` (true/false) is required for mode auto"));
        doc.undo_ctl.auto_ = *on;
        return undo_state(session, *on ? UserText("UNDO Auto on") : UserText("UNDO Auto off"));
    }
    case UndoMode::Control:
        return control_mode(session, args);
    }
    return fail(bad("undo", UserText("mode: count, mark, back, begin, end, auto or control")));
}

// A decimal count typed at a prompt: digits with an optional leading plus,
// within 64 bits and above 0.
std::optional<std::uint64_t> positive_count(std::string_view text) {
    std::string_view t = utf8::trim(text);
    // std::from_chars does not accept a leading plus, so one is taken off by hand: "+7" gives 7,
    // while "++7" still fails.
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // Comparing `end` with the end of the text refuses trailing characters such as "12a". A number
    // too large for 64 bits sets `ec`.
    if (ec != std::errc{} || end != t.data() + t.size() || n == 0) return std::nullopt;
    return n;
}

// The typed keyword or text as one of the prompt's keywords.
std::optional<std::string> chosen(const Prompt& prompt, const Input& in) {
    // A keyword input is passed on as it stands, typed text is matched against the prompt's list,
    // and Enter takes the prompt's default, which may be missing, as in MREDO. A picked point
    // gives nothing.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return prompt.match_keyword(t->text);
    if (std::holds_alternative<Input::Enter>(in.v)) return prompt.default_;
    return std::nullopt;
}

bool typed(const Input& in) {
    return std::holds_alternative<Input::Keyword>(in.v) ||
           std::holds_alternative<Input::Text>(in.v) || std::holds_alternative<Input::Enter>(in.v);
}

// Enter and clicks give an empty text, which positive_count turns down.
std::string typed_text(const Input& in) {
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return t->text;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return k->text;
    return {};
}

// The machine of typed UNDO: gathers an option, runs the command once and
// echoes its message.
class UndoM final : public Interactive {
  public:
    std::string name() const override { return "UNDO"; }

    Prompt prompt(const Session& session) override {
        // Without a drawing the default settings are shown, so that a prompt can still be built;
        // input() then reports the missing drawing.
        const UndoCtl ctl =
            session.has_document() ? session.docs[session.current].undo_ctl : UndoCtl{};
        int shown = state;
        // Under Control None there are no steps to count, so the control question comes first. The
        // member `state` is left alone here, and input() makes the same switch before it reads the
        // answer.
        if (shown == 0 && ctl.mode == UndoControl::None) shown = 2;
        const Accept choice{.text = true, .enter = true};
        switch (shown) {
        case 1:
            // The default is the present setting, so a bare Enter keeps it. The Combine and Layer
            // questions work the same way.
            return Prompt::make("Enter UNDO Auto mode", choice)
                .kw({"ON", "OFF"})
                .with_default(ctl.auto_ ? "ON" : "OFF");
        case 2:
            return Prompt::make("Enter an UNDO control option", choice)
                .kw({"All", "None", "One", "Combine", "Layer"})
                .with_default("All");
        case 3:
            return Prompt::make("Combine zooms and pans into one undo step?", choice)
                .kw({"Yes", "No"})
                .with_default(ctl.combine_zoom ? "Yes" : "No");
        case 4:
            return Prompt::make("Combine layer property changes into one undo step?", choice)
                .kw({"Yes", "No"})
                .with_default(ctl.combine_layer ? "Yes" : "No");
        case 5:
            return Prompt::make("No mark: undo everything?", choice)
                .kw({"Yes", "No"})
                .with_default("Yes");
        default:
            break;
        }
        const Accept count{.number = true, .enter = true};
        // Under Control One, undo_now refuses Mark, Back, Begin and End, so they are not offered.
        if (ctl.mode == UndoControl::One) {
            return Prompt::make("Enter the number of operations to undo", count)
                .kw({"Control"})
                .with_default("1");
        }
        return Prompt::make("Enter the number of operations to undo", count)
            .kw({"Auto", "Control", "BEgin", "End", "Mark", "Back"})
            .with_default("1");
    }

    // Input that is not typed (a click) matches no choice and gets the
    // refusal of the question in force.
    EngineResult<Step> input(Session& session, Input in) override {
        if (!session.has_document()) return fail(EngineError::no_document());
        const DocState& doc = session.docs[session.current];
        // Must agree with prompt(), and must come before the prompt is rebuilt below; otherwise
        // the answer would be matched against the keywords of another question.
        if (state == 0 && doc.undo_ctl.mode == UndoControl::None) state = 2;
        const Prompt asked = prompt(session);
        const std::optional<std::string> word = chosen(asked, in);
        switch (state) {
        case 0:
            return main_input(session, in, word);
        case 1:
            // An empty `word` equals none of these texts, so an unmatched answer falls through to
            // the refusal with `state` unchanged.
            if (word == "ON" || word == "OFF")
                return run(session, json{{"mode", "auto"}, {"on", word == "ON"}});
            return fail(plain(UserText("Enter ON or OFF.")));
        case 2:
            // Combine and Layer need a yes or no before anything can run. The other three run at
            // once.
            if (word == "Combine") return go(3);
            if (word == "Layer") return go(4);
            if (word == "All" || word == "None" || word == "One")
                return run(session,
                           json{{"mode", "control"}, {"control", utf8::ascii_lower(*word)}});
            return fail(plain(UserText("Enter All, None, One, Combine or Layer.")));
        case 3:
        case 4:
            if (word == "Yes" || word == "No")
                return run(session, json{{"mode", "control"},
                                         {"control", state == 3 ? "combine" : "layer"},
                                         {"on", word == "Yes"}});
            return fail(plain(UserText("Answer Yes or No.")));
        case 5:
            // Both answers run Back: No passes `confirm` as false, and back_mode then replies that
            // nothing was undone.
            if (word == "Yes" || word == "No")
                return run(session, json{{"mode", "back"}, {"confirm", word == "Yes"}});
            return fail(plain(UserText("Answer Yes or No.")));
        default:
            return Step::Done;
        }
    }

    // Echoes the run's message or error; the command ends either way.
    static Step finish(Session& session, const EngineResult<JsonValue>& result) {
        // Errors of the run are echoed instead of returned, whereas MredoM returns them to its
        // caller.
        if (!result) {
            session.echo_text(result.error());
        } else if (const json& r = result->get(); r.is_object()) {
            echo_message(session, r);
        }
        return Step::Done;
    }

  private:
    // The question in force: 0 the count or option, 1 Auto, 2 Control, 3 Combine, 4 Layer, 5
    // undoing everything without a mark. prompt() and input() must read these numbers alike.
    int state = 0;

    EngineResult<Step> go(int next) {
        state = next;
        return Step::Continue;
    }

    static EngineResult<Step> run(Session& session, const json& args) {
        return finish(session, undo_now(session, args));
    }

    EngineResult<Step> main_input(Session& session, const Input& in,
                                  const std::optional<std::string>& word) {
        // Handled before `word` is looked at, because Enter makes `word` the prompt's default "1",
        // which is no option name.
        if (std::holds_alternative<Input::Enter>(in.v)) return run(session, json{{"count", 1}});
        if (word == "Auto") return go(1);
        if (word == "Control") return go(2);
        if (word == "Back") {
            // back_mode takes a missing `confirm` as yes, so the question must be put here when no
            // live mark would stop the undo.
            if (live_marks(session.docs[session.current]) == 0) return go(5);
            return run(session, json{{"mode", "back"}});
        }
        if (word == "BEgin" || word == "End" || word == "Mark")
            return run(session, json{{"mode", utf8::ascii_lower(*word)}});
        const std::string text = typed_text(in);
        std::string_view t = utf8::trim(text);
        // A plain decimal count; no sign.
        if (t.empty() || t.front() == '+') return fail(positive_integer());
        // The test above has already refused a plus, which positive_count alone would accept: "+3"
        // fails at this prompt but is taken by MREDO.
        const auto n = positive_count(t);
        if (!n) return fail(positive_integer());
        // The typed number is not limited here; step_count cuts 5000 down to 1000 steps.
        return run(session, json{{"count", *n}});
    }
};

// The machine of typed MREDO.
class MredoM final : public Interactive {
  public:
    std::string name() const override { return "MREDO"; }

    Prompt prompt(const Session&) override {
        return Prompt::make("Enter number of actions", {.number = true, .enter = true})
            .kw({"All", "Last"});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        // MREDO has no default: Enter ends the command and redoes nothing.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        // A click gets the same refusal as a bad number, before any keyword is looked for.
        if (!typed(in)) return fail(positive_integer());
        const std::optional<std::string> word = chosen(prompt(session), in);
        json args;
        if (word == "All") {
            args = json{{"all", true}};
        } else if (word == "Last") {
            args = json{{"count", 1}};
        } else {
            const auto n = positive_count(typed_text(in));
            if (!n) return fail(positive_integer());
            args = json{{"count", *n}};
        }
        auto result = mredo_now(session, args);
        // A failure is handed back to the caller and nothing is echoed.
        if (!result) return fail(result.error());
        if (const json& r = result->get(); r.is_object()) {
            echo_message(session, r);
        }
        return Step::Done;
    }

    // Shared by the typed command and run_mredo. It leaves a running command alone, which the
    // typed path needs.
    static EngineResult<JsonValue> mredo_now(Session& session, const json& args);
};

} // namespace

std::optional<bool> on_param(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    // Tested before the signed case, which would also match unsigned values. A number beyond the
    // signed 64-bit range counts as unreadable, not as yes.
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return n != 0;
    }
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_string()) {
        // " Off " reads as no and 2 as yes, while 1.5 or "maybe" gives nothing and leaves the
        // choice of default to the caller.
        const std::string t = utf8::ascii_lower(utf8::trim(v->get_ref<const std::string&>()));
        if (t == "1" || t == "y" || t == "on" || t == "yes" || t == "true") return true;
        if (t == "0" || t == "n" || t == "no" || t == "off" || t == "false") return false;
    }
    return std::nullopt;
}

EngineResult<JsonValue> undo_state(Session& session, UserText message) {
    std::string english = said_message(session, {std::move(message)});
    // The const view rules out this overload, so the call goes to the one below that takes
    // finished text.
    return undo_state(std::as_const(session), std::move(english));
}

EngineResult<JsonValue> undo_state(const Session& session, std::string message) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const DocState& doc = session.docs[session.current];
    // Only marks at or below the present depth are counted, so the number can fall after an undo
    // although no mark was removed.
    return JsonValue(json{{"marks", live_marks(doc)},
                          {"message", std::move(message)},
                          {"undoctl", doc.undo_ctl.bits()}});
}

EngineError undo_off() {
    return plain(UserText("Undo is turned off (UNDO Control None); UNDO Control All turns it on."));
}

EngineResult<JsonValue> run_undo(Session& session, const json& args) {
    cancel_running(session);
    return undo_now(session, args);
}

EngineResult<JsonValue> run_u(Session& session, const json&) {
    // The arguments are dropped, so a `count` or `mode` given to U has no effect: the empty object
    // means Count with one step.
    return run_undo(session, json::object());
}

EngineResult<JsonValue> redo_steps(Session& session, std::size_t n) {
    cancel_running(session);
    return redo_now(session, n);
}

namespace {

EngineResult<JsonValue> redo_now(Session& session, std::size_t n) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < n; ++i) {
        auto label = session.redo();
        if (!label) return fail(label.error());
        // As with undo, success without a label means that the stack has run out, so asking for
        // more steps than there are is no error.
        if (!*label) break;
        labels.push_back(std::move(**label));
    }
    const std::string message =
        labels.empty() ? said_message(session, {UserText("Nothing to redo")}) : joined(labels);
    // `redone` is present in both cases, as an empty list when there was nothing to redo.
    return JsonValue(json{{"message", message}, {"redone", labels}});
}

} // namespace

EngineResult<JsonValue> run_redo(Session& session, const json& args) {
    return redo_steps(session, step_count(args));
}

EngineResult<JsonValue> MredoM::mredo_now(Session& session, const json& args) {
    const json* all = member(args, "all");
    // Only a true boolean counts. A text such as "yes" or the number 1 is ignored here, and
    // `count` decides instead.
    if (all && all->is_boolean() && all->get<bool>()) {
        if (!session.has_document()) return fail(EngineError::no_document());
        // The size of the redo stack is the limit, not the cap of 1000. At least one redo is
        // tried, even on an empty stack.
        const std::size_t n = std::max<std::size_t>(session.docs[session.current].redo.size(), 1);
        return redo_now(session, n);
    }
    return redo_now(session, step_count(args));
}

EngineResult<JsonValue> run_mredo(Session& session, const json& args) {
    // The cancel belongs to this entry alone, since MredoM reaches mredo_now while it is itself
    // the running command.
    cancel_running(session);
    return MredoM::mredo_now(session, args);
}

EngineResult<std::unique_ptr<Interactive>> start_undo(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<UndoM>());
}

EngineResult<std::unique_ptr<Interactive>> start_mredo(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<MredoM>());
}

} // namespace zendral_engine::cmd::edit
