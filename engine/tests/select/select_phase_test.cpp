/*
 * Checks how a command gathers objects at a prompt and then runs on them. A `SelectPhase` begins
 * from the drawing's selection, takes inputs one by one and answers continue, empty or selected,
 * while its picked list, the drawing's selection and the echoed totals move together. A
 * `SelectRun` drives such a phase and, once it completes, calls a command row by name with the
 * handles as hex text. The fixtures read the echoes through a moving mark in the session history,
 * so lines once read do not come back. Test rows record their arguments in a global that the run
 * fixture resets. The last test runs the machine inside a session, with undo steps and real
 * objects.
 */
#include "zendral_engine/cmd/machines.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_model::Handle;
using zendral_engine::Accept;
using zendral_engine::CommandSpec;
using zendral_engine::DocState;
using zendral_engine::EngineError;
using zendral_engine::EngineResult;
using zendral_engine::Input;
using zendral_engine::JsonValue;
using zendral_engine::Prompt;
using zendral_engine::Session;
using zendral_engine::Step;
using zendral_engine::cmd::machines::kMaxSelectHistory;
using zendral_engine::cmd::machines::SelectOutcome;
using zendral_engine::cmd::machines::SelectPhase;
using zendral_engine::cmd::machines::SelectRun;
using zendral_engine::cmd::machines::SelectStep;
using Handles = std::vector<Handle>;

// The values rise from A to C, so expected lists such as {B, A} show that the order of picking is
// kept and not sorted. Their hex texts "1A", "FF" and "100" appear in the arguments of the runs.
const Handle A{0x1A};
const Handle B{0xFF};
const Handle C{0x100};

Input pick(Handles hs) {
    return Input{Input::Selection{std::move(hs)}};
}
Input text(std::string t) {
    return Input{Input::Text{std::move(t)}};
}
Input enter() {
    return Input{Input::Enter{}};
}

const SelectOutcome kContinue{SelectOutcome::Continue{}};
// Enter with nothing picked is an outcome of its own, not a selection with an empty list.
const SelectOutcome kEmpty{SelectOutcome::Empty{}};
SelectOutcome selected(Handles hs) {
    return {SelectOutcome::Selected{std::move(hs)}};
}

// A session with one empty drawing open.
struct SelectFixture : ::testing::Test {
    Session s = Session::empty();

    // `Session::empty()` has no drawing, so one is added by hand and made current; the selection
    // lives in it.
    SelectFixture() {
        s.docs.push_back(DocState::make(zendral_model::Drawing::bare(), "Drawing1", std::nullopt));
        s.current = 0;
    }

    // Looks the drawing up on each call, since a stored reference into the vector would dangle if
    // another drawing were added.
    DocState& doc() { return s.docs[0]; }

    // The lines echoed since the last call.
    std::vector<std::string> echoed() {
        // Copies the lines from the mark to the end and then moves the mark. Tests also call this
        // just to drop the lines they do not care about.
        std::vector<std::string> lines(s.history.begin() + static_cast<std::ptrdiff_t>(seen_),
                                       s.history.end());
        seen_ = s.history.size();
        return lines;
    }

  private:
    // An index into the history, so it stays right only while lines are added at the end and none
    // are taken away.
    std::size_t seen_ = 0;
};

using Lines = std::vector<std::string>;

// --- Begin and prompt ---

TEST_F(SelectFixture, BeginTakesThePickFirstSelection) {
    // Deliberately not in handle order, to show that the phase takes the selection as it stands.
    doc().selection = {B, A};
    const SelectPhase phase = SelectPhase::begin(s);
    EXPECT_EQ(phase.picked, (Handles{B, A}));
    // Already complete after `begin`: a selection made beforehand replaces the prompt.
    EXPECT_TRUE(phase.done);
    EXPECT_FALSE(phase.single || phase.remove);
    EXPECT_TRUE(phase.history.empty());
    // A pick-first selection is also remembered as the previous one, just as one completed with
    // Enter is.
    EXPECT_EQ(doc().previous_selection, (Handles{B, A}));
    EXPECT_EQ(doc().selection, (Handles{B, A}));
    EXPECT_TRUE(echoed().empty());
}

TEST_F(SelectFixture, BeginStartsEmptyWithoutPickFirstOrSelection) {
    // Set beforehand so the test can tell that an empty start does not overwrite the previous
    // selection.
    doc().previous_selection = {C};

    // Nothing selected.
    SelectPhase phase = SelectPhase::begin(s);
    EXPECT_TRUE(phase.picked.empty());
    EXPECT_FALSE(phase.done);

    // Selected, but pick-first off: the selection is left alone.
    doc().selection = {A};
    s.settings.pickfirst = false;
    phase = SelectPhase::begin(s);
    EXPECT_TRUE(phase.picked.empty());
    EXPECT_FALSE(phase.done || phase.single || phase.remove);
    EXPECT_EQ(doc().selection, (Handles{A}));
    EXPECT_EQ(doc().previous_selection, (Handles{C}));

    // No drawing open.
    Session none = Session::empty();
    // Without a drawing there is no selection to look at, and `begin` must cope with the empty
    // list of drawings.
    phase = SelectPhase::begin(none);
    EXPECT_TRUE(phase.picked.empty());
    EXPECT_FALSE(phase.done);
}

TEST(SelectPrompt, MessageFollowsModeAndSingle) {
    struct Case {
        bool remove;
        bool single;
        const char* message;
    };
    // Remove mode wins over single: the last two rows show the same plural message.
    const Case cases[] = {
        {false, false, "Select objects"},
        {false, true, "Select object"},
        {true, false, "Remove objects"},
        {true, true, "Remove objects"},
    };
    for (const Case& c : cases) {
        SelectPhase phase;
        phase.remove = c.remove;
        phase.single = c.single;
        // Comparing whole prompts also covers the accept set and whatever else a prompt holds,
        // beyond the message.
        const Prompt expected =
            Prompt::make(c.message, Accept{.point = true, .select = true, .enter = true});
        EXPECT_EQ(phase.prompt(), expected) << c.message;
        EXPECT_EQ(phase.prompt().display(), std::string(c.message) + ":");
    }
}

// --- Selecting, removing and undoing ---

TEST_F(SelectFixture, WindowThenRemoveThenUndoPutsTheObjectBackAtTheEnd) {
    SelectPhase phase = SelectPhase::begin(s);

    // The picked list and the drawing's selection are checked side by side, because each change
    // must reach both.
    EXPECT_EQ(phase.feed(s, pick({A, B})), kContinue);
    EXPECT_EQ(echoed(), (Lines{"2 found, 2 total"}));
    EXPECT_EQ(doc().selection, (Handles{A, B}));

    EXPECT_EQ(phase.feed(s, text("r")), kContinue);
    EXPECT_TRUE(phase.remove);
    EXPECT_EQ(phase.prompt().message, "Remove objects");
    EXPECT_TRUE(echoed().empty());

    // In remove mode "found" counts the handles fed in and "total" what is left: one object out of
    // two gives "1 found, 1 total".
    EXPECT_EQ(phase.feed(s, pick({A})), kContinue);
    EXPECT_EQ(echoed(), (Lines{"1 found, 1 total"}));
    EXPECT_EQ(phase.picked, (Handles{B}));
    EXPECT_EQ(doc().selection, (Handles{B}));

    // Undoing a removal appends the objects instead of restoring their old places, so {A, B}
    // without A and then undone becomes {B, A}.
    EXPECT_EQ(phase.feed(s, text("u")), kContinue);
    EXPECT_EQ(echoed(), (Lines{"2 total"}));
    EXPECT_EQ(phase.picked, (Handles{B, A}));
    EXPECT_EQ(doc().selection, (Handles{B, A}));
    // Undo keeps the mode.
    EXPECT_TRUE(phase.remove);

    // The step before is the window: undoing it empties the set.
    phase.feed(s, text("undo"));
    EXPECT_EQ(echoed(), (Lines{"0 total"}));
    EXPECT_TRUE(phase.picked.empty());
    EXPECT_TRUE(doc().selection.empty());
    // With no step left the total is still echoed after the message, so two lines come from one
    // input.
    phase.feed(s, text("U"));
    EXPECT_EQ(echoed(), (Lines{"Nothing to undo.", "0 total"}));
}

TEST_F(SelectFixture, CountsEveryHandleFoundButRecordsOnlyChanges) {
    // The handles name no objects in this empty drawing. The phase works on handles alone and
    // leaves it to the command that runs to check that they exist.
    SelectPhase phase = SelectPhase::begin(s);
    phase.feed(s, pick({A}));
    phase.feed(s, pick({B}));
    echoed();

    // Already selected: found, total unchanged, no step.
    phase.feed(s, pick({A}));
    EXPECT_EQ(echoed(), (Lines{"1 found, 2 total"}));
    // The two first picks left one step each. A pick that changes nothing must not add one, or a
    // later undo would seem to do nothing.
    EXPECT_EQ(phase.history.size(), 2u);

    // A repeated handle is added once; the count is of the input.
    phase.feed(s, pick({C, C, A}));
    // Three handles came in, but only C is new: 2 + 1 = 3 in total.
    EXPECT_EQ(echoed(), (Lines{"3 found, 3 total"}));
    EXPECT_EQ(phase.picked, (Handles{A, B, C}));
    // A step holds only the handles that really changed, and its flag is true for a removal. Undo
    // relies on this: had A been recorded here, undoing the step would take out A, which was
    // picked earlier.
    EXPECT_EQ(phase.history.back(), (SelectStep{{C}, false}));

    // Removing objects that are not in the set: found, no step.
    phase.feed(s, text("remove"));
    phase.feed(s, pick({Handle{0x999}}));
    EXPECT_EQ(echoed(), (Lines{"1 found, 3 total"}));
    EXPECT_EQ(phase.history.size(), 3u);

    // A removal takes the set's order, not the input's.
    phase.feed(s, pick({C, Handle{0x999}, A}));
    // Of the three handles two are in the set, so 3 - 2 leaves one. The step lists them as A, C,
    // the order of the set, although C was fed first.
    EXPECT_EQ(echoed(), (Lines{"3 found, 1 total"}));
    EXPECT_EQ(phase.history.back(), (SelectStep{{A, C}, true}));
    EXPECT_EQ(phase.picked, (Handles{B}));

    // Nothing found.
    phase.feed(s, pick({}));
    // An empty pick echoes no total and leaves the selection as it was.
    EXPECT_EQ(echoed(), (Lines{"0 found"}));
    EXPECT_EQ(doc().selection, (Handles{B}));

    // Undo goes back step by step: the removal, then C, then B (A's pick
    // earlier in the list stays until its own step).
    phase.feed(s, text("u"));
    EXPECT_EQ(phase.picked, (Handles{B, A, C}));
    phase.feed(s, text("u"));
    EXPECT_EQ(phase.picked, (Handles{B, A}));
    phase.feed(s, text("u"));
    // The removal had put A and C back behind B; its undo was followed by that of C's step and
    // then B's. Each step takes out its own handles wherever they now stand, which leaves A.
    EXPECT_EQ(phase.picked, (Handles{A}));
    EXPECT_EQ(echoed(), (Lines{"3 total", "2 total", "1 total"}));
}

TEST_F(SelectFixture, WordsAreTrimmedAndCaseFree) {
    // One word fed to a fresh phase: the mode before it, the mode expected after it, and the lines
    // it echoes.
    struct Case {
        Input input;
        bool remove_before;
        bool remove_after;
        Lines echo;
    };
    // A keyword and a typed text are treated alike. The trimmed text must equal a whole word or
    // its letter, so "adds" and "r e" are invalid. Blank text is invalid too and does not stand in
    // for Enter. An invalid word leaves the mode unchanged.
    const Case cases[] = {
        {text("r"), false, true, {}},
        {text("  Remove "), false, true, {}},
        {Input{Input::Keyword{"R"}}, false, true, {}},
        {text("a"), true, false, {}},
        {text("ADD"), true, false, {}},
        {text("\t A\n"), true, false, {}},
        {text("x"), true, true, {"*Invalid selection*"}},
        {text(""), false, false, {"*Invalid selection*"}},
        {text("   "), false, false, {"*Invalid selection*"}},
        {text("adds"), false, false, {"*Invalid selection*"}},
        {text("r e"), false, false, {"*Invalid selection*"}},
        {Input{Input::Keyword{"Undo"}}, true, true, {"Nothing to undo.", "0 total"}},
    };
    for (const Case& c : cases) {
        // Built without `begin`, so a row can set the mode freely and nothing carries over from
        // the row before.
        SelectPhase phase;
        phase.remove = c.remove_before;
        EXPECT_EQ(phase.feed(s, c.input), kContinue);
        EXPECT_EQ(phase.remove, c.remove_after);
        EXPECT_EQ(echoed(), c.echo);
        EXPECT_TRUE(phase.picked.empty());
    }
}

TEST_F(SelectFixture, RemoveThenAddSwitchesThePromptBack) {
    // The wording to return to depends on `single`, so switching to remove and back must not lose
    // that flag.
    for (const bool single : {false, true}) {
        SelectPhase phase;
        phase.single = single;
        const std::string select = single ? "Select object" : "Select objects";
        EXPECT_EQ(phase.prompt().message, select);
        phase.feed(s, text("remove"));
        EXPECT_EQ(phase.prompt().message, "Remove objects");
        phase.feed(s, text("add"));
        EXPECT_EQ(phase.prompt().message, select);
    }
}

TEST_F(SelectFixture, HistoryKeepsTheLastThousandSteps) {
    SelectPhase phase = SelectPhase::begin(s);
    // One step more than the history holds. The handles start at 0x200 and all differ, so each
    // pick is a real change and adds a step.
    const std::size_t steps = kMaxSelectHistory + 1;
    for (std::size_t i = 0; i < steps; ++i) phase.feed(s, pick({Handle{0x200 + i}}));
    EXPECT_EQ(phase.history.size(), kMaxSelectHistory);
    // The first step is the one dropped.
    EXPECT_EQ(phase.history.front(), (SelectStep{{Handle{0x201}}, false}));
    echoed();

    // Undoes all the steps that were kept. Object 0x200 stays picked, because its own step was
    // dropped from the front; dropping a step limits undo but does not unselect anything.
    for (std::size_t i = 0; i < kMaxSelectHistory; ++i) phase.feed(s, text("u"));
    EXPECT_EQ(echoed().back(), "1 total");
    phase.feed(s, text("u"));
    EXPECT_EQ(echoed(), (Lines{"Nothing to undo.", "1 total"}));
    EXPECT_EQ(phase.picked, (Handles{Handle{0x200}}));
}

// --- Completion ---

TEST_F(SelectFixture, EnterCompletesWithACopyOrEmpty) {
    SelectPhase empty = SelectPhase::begin(s);
    EXPECT_EQ(empty.feed(s, enter()), kEmpty);
    EXPECT_TRUE(empty.done);
    // Finishing with nothing must not overwrite the previous selection.
    EXPECT_TRUE(doc().previous_selection.empty());
    EXPECT_TRUE(echoed().empty());

    SelectPhase phase = SelectPhase::begin(s);
    phase.feed(s, pick({B, A}));
    EXPECT_FALSE(phase.done);
    // The outcome carries the handles in the order picked, and the phase keeps the drawing's
    // selection. Clearing it after a run is the work of `SelectRun`.
    EXPECT_EQ(phase.feed(s, enter()), selected({B, A}));
    EXPECT_TRUE(phase.done);
    EXPECT_EQ(doc().previous_selection, (Handles{B, A}));
    EXPECT_EQ(doc().selection, (Handles{B, A}));
}

TEST_F(SelectFixture, SingleModeCompletesOnTheFirstPickThatFindsSomething) {
    SelectPhase phase = SelectPhase::begin(s);
    // Set after `begin`, since a phase starts with it off; `SelectRun` sets it when it is given a
    // prompt of its own.
    phase.single = true;
    // An empty pick must not complete the phase, or a click that misses would run the command on
    // nothing.
    EXPECT_EQ(phase.feed(s, pick({})), kContinue);
    EXPECT_EQ(echoed(), (Lines{"0 found"}));
    EXPECT_FALSE(phase.done);

    // Single means one pick, not one object: a pick that finds two objects completes with both.
    EXPECT_EQ(phase.feed(s, pick({C, A})), selected({C, A}));
    EXPECT_EQ(echoed(), (Lines{"2 found, 2 total"}));
    EXPECT_TRUE(phase.done);
    EXPECT_EQ(doc().previous_selection, (Handles{C, A}));
}

TEST_F(SelectFixture, PointsAndCancelChangeNothing) {
    SelectPhase phase = SelectPhase::begin(s);
    phase.feed(s, pick({A}));
    echoed();
    // A full copy, so that the picked list and the history can be compared after each input.
    const SelectPhase before = phase;
    // The phase does not act on these inputs and echoes nothing. Even Cancel gives continue, so
    // ending the command on Cancel has to happen outside the phase.
    const Input others[] = {
        Input{Input::Point{{1.0, 2.0}}},
        Input{Input::Deferred{zendral_engine::DeferredCircle{{0.0, 0.0}, 1.0}, {1.0, 0.0}, 256}},
        Input{Input::Cancel{}},
    };
    for (const Input& in : others) {
        EXPECT_EQ(phase.feed(s, in), kContinue);
        EXPECT_EQ(phase.picked, before.picked);
        EXPECT_EQ(phase.history, before.history);
        EXPECT_FALSE(phase.done);
    }
    EXPECT_TRUE(echoed().empty());
}

// --- Select, then run ---

// What the test rows were given, and what they answer.
struct Calls {
    // One entry for each run, in order, so tests can tell how often a row ran and with which
    // handles.
    std::vector<nlohmann::json> args;
    // An empty object by default, which carries no message and so echoes nothing.
    nlohmann::json answer = nlohmann::json::object();
};
// Global because the runners are plain functions with no captures. It outlives a test, so
// `SelectRunFixture` replaces it each time.
Calls calls;

EngineResult<JsonValue> record(Session&, const nlohmann::json& args) {
    calls.args.push_back(args);
    return JsonValue(calls.answer);
}

// Records the arguments before it fails, so a test can see which handles were refused.
EngineResult<JsonValue> refuse(Session&, const nlohmann::json& args) {
    calls.args.push_back(args);
    return zendral_base::fail(EngineError::invalid_params("test.refuse", "`handles`: locked"));
}

struct SelectRunFixture : SelectFixture {
    // Starts from fresh records, then adds two rows for this session: one that succeeds with a
    // message and one that refuses.
    SelectRunFixture() {
        calls = Calls{};
        calls.answer = {{"message", "2 object(s) hidden"}};
        CommandSpec hide;
        hide.name = "test.hide";
        hide.run = &record;
        // An availability check that would refuse: the run does not consult it.
        hide.enabled = &zendral_engine::has_selection;
        CommandSpec refusing;
        refusing.name = "test.refuse";
        refusing.run = &refuse;
        s.extra_commands = {hide, refusing};
    }
};

// The form in which a row receives its objects: a list of uppercase hex texts without a prefix, in
// the order picked.
const nlohmann::json kHandlesAB = {{"handles", {"1A", "FF"}}};

TEST_F(SelectRunFixture, PickFirstRunsAtOnceAndLeavesTheSelection) {
    doc().selection = {A, B};
    // The first argument names the row to run, the second is the name the machine itself goes by;
    // they need not match.
    SelectRun m("test.hide", "HIDEOBJECTS");
    EXPECT_EQ(m.name(), "HIDEOBJECTS");
    const auto begun = m.begin(s);
    ASSERT_TRUE(begun.ok()) << begun.error().text();
    // The whole command is over within `begin`, so its caller must be ready to finish without
    // asking for a prompt.
    EXPECT_EQ(*begun, Step::Done);
    ASSERT_EQ(calls.args.size(), 1u);
    EXPECT_EQ(calls.args[0], kHandlesAB);
    EXPECT_EQ(echoed(), (Lines{"2 object(s) hidden"}));
    // A selection made before the command survives it. One gathered at the prompt is cleared after
    // a successful run.
    EXPECT_EQ(doc().selection, (Handles{A, B}));
    EXPECT_EQ(doc().previous_selection, (Handles{A, B}));
}

TEST_F(SelectRunFixture, WithoutPickFirstItAsksThenClearsTheSelection) {
    doc().selection = {A, B};
    s.settings.pickfirst = false;
    SelectRun m("test.hide", "HIDEOBJECTS");
    const auto begun = m.begin(s);
    ASSERT_TRUE(begun.ok());
    EXPECT_EQ(*begun, Step::Continue);
    EXPECT_TRUE(calls.args.empty());
    EXPECT_EQ(m.prompt(s).display(), "Select objects:");
    // Without a prompt text of its own the machine takes many picks, and Enter ends them.
    EXPECT_FALSE(m.phase.single);

    EXPECT_EQ(*m.input(s, pick({A})), Step::Continue);
    EXPECT_EQ(*m.input(s, pick({B})), Step::Continue);
    // Two picks have been fed and the row has not run. It runs once at Enter with both handles,
    // not once for each pick.
    EXPECT_TRUE(calls.args.empty());
    const auto done = m.input(s, enter());
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(*done, Step::Done);
    ASSERT_EQ(calls.args.size(), 1u);
    EXPECT_EQ(calls.args[0], kHandlesAB);
    // Cleared because it was gathered for this command; the previous selection still holds A and
    // B, so they can be picked up again.
    EXPECT_TRUE(doc().selection.empty());
    EXPECT_EQ(doc().previous_selection, (Handles{A, B}));
    EXPECT_EQ(echoed(), (Lines{"1 found, 1 total", "1 found, 2 total", "2 object(s) hidden"}));
}

TEST_F(SelectRunFixture, OwnPromptMeansOneObject) {
    // The third argument replaces the prompt's text and also switches the phase to single.
    SelectRun m("test.hide", "LAYFRZ", "Select an object on the layer to be frozen");
    ASSERT_EQ(*m.begin(s), Step::Continue);
    EXPECT_TRUE(m.phase.single);
    const Prompt p = m.prompt(s);
    EXPECT_EQ(p.display(), "Select an object on the layer to be frozen:");
    EXPECT_EQ(p.accept, (Accept{.point = true, .select = true, .enter = true}));
    EXPECT_TRUE(p.keywords.empty());
    EXPECT_FALSE(p.default_);

    EXPECT_EQ(*m.input(s, text("r")), Step::Continue);
    // In remove mode the machine shows the general text instead of its own, so that the user can
    // tell the modes apart. The own text returns after `a`.
    EXPECT_EQ(m.prompt(s).message, "Remove objects");
    EXPECT_EQ(*m.input(s, text("a")), Step::Continue);
    EXPECT_EQ(m.prompt(s).message, "Select an object on the layer to be frozen");

    EXPECT_EQ(*m.input(s, pick({})), Step::Continue);
    EXPECT_TRUE(calls.args.empty());
    // A pick that finds something completes the phase, and the row runs within the same call,
    // without Enter.
    EXPECT_EQ(*m.input(s, pick({C})), Step::Done);
    ASSERT_EQ(calls.args.size(), 1u);
    EXPECT_EQ(calls.args[0], (nlohmann::json{{"handles", {"100"}}}));
    EXPECT_TRUE(doc().selection.empty());
}

TEST_F(SelectRunFixture, EnterWithNothingEndsQuietly) {
    SelectRun m("test.hide", "HIDEOBJECTS");
    ASSERT_EQ(*m.begin(s), Step::Continue);
    const auto r = m.input(s, enter());
    ASSERT_TRUE(r.ok());
    // Ending without objects is a success, not an error, and the row is not called with an empty
    // list.
    EXPECT_EQ(*r, Step::Done);
    EXPECT_TRUE(calls.args.empty());
    EXPECT_TRUE(echoed().empty());
}

TEST_F(SelectRunFixture, RunnerErrorComesBackAndTheSelectionStays) {
    SelectRun m("test.refuse", "HIDEOBJECTS");
    // Begins without a selection, so the refusal comes at Enter, after the objects were gathered.
    ASSERT_EQ(*m.begin(s), Step::Continue);
    EXPECT_EQ(*m.input(s, pick({A, B})), Step::Continue);
    const auto r = m.input(s, enter());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `test.refuse`: `handles`: locked");
    // The selection is cleared only after a run that succeeds, so a refused one leaves the objects
    // highlighted for correction.
    EXPECT_EQ(doc().selection, (Handles{A, B}));
    // The set is kept: B taken out, Enter runs again on A alone.
    EXPECT_EQ(*m.input(s, text("r")), Step::Continue);
    EXPECT_EQ(*m.input(s, pick({B})), Step::Continue);
    // The machine still takes inputs after the refused Enter. The row refuses again, and the
    // recorded arguments show that B was really taken out.
    EXPECT_FALSE(m.input(s, enter()).ok());
    EXPECT_EQ(calls.args.back(), (nlohmann::json{{"handles", {"1A"}}}));
}

// A one-object machine whose runner refused the pick asks afresh, so that the
// next pick runs on that object alone and not together with the refused one.
TEST_F(SelectRunFixture, OneObjectMachineAsksAfreshAfterARefusal) {
    SelectRun m("test.refuse", "LAYLCK", "Select an object on the layer to be locked");
    ASSERT_EQ(*m.begin(s), Step::Continue);
    EXPECT_FALSE(m.input(s, pick({A})).ok());
    // The drawing keeps showing the refused object, while the machine's own list is emptied; the
    // two differ on purpose until the next pick.
    EXPECT_EQ(doc().selection, (Handles{A}));
    EXPECT_TRUE(m.phase.picked.empty());
    EXPECT_TRUE(m.phase.single);
    EXPECT_EQ(m.prompt(s).message, "Select an object on the layer to be locked");

    EXPECT_FALSE(m.input(s, pick({B})).ok());
    // Only B was passed. Had A stayed in the list, the arguments would be "1A" and "FF".
    EXPECT_EQ(calls.args.back(), (nlohmann::json{{"handles", {"FF"}}}));

    // The same after a refused pick-first run.
    doc().selection = {C};
    SelectRun again("test.refuse", "LAYLCK", "Select an object on the layer to be locked");
    const auto begun = again.begin(s);
    ASSERT_FALSE(begun.ok());
    // The error keeps its kind on the way through `begin`, not just its text.
    EXPECT_TRUE(std::holds_alternative<EngineError::InvalidParams>(begun.error().v));
    EXPECT_EQ(calls.args.back(), (nlohmann::json{{"handles", {"100"}}}));
    EXPECT_EQ(doc().selection, (Handles{C}));
    EXPECT_TRUE(again.phase.picked.empty());
    // Pick-first had completed the phase; it must be open again, or the machine could not ask for
    // another object.
    EXPECT_FALSE(again.phase.done);
    // The fresh phase has to be made single again, since a new one starts with that flag off and
    // would wait for Enter.
    EXPECT_TRUE(again.phase.single);
    EXPECT_FALSE(again.input(s, pick({A})).ok());
    EXPECT_EQ(calls.args.back(), (nlohmann::json{{"handles", {"1A"}}}));
}

TEST_F(SelectRunFixture, RunFindsRowsAndEchoesOnlyATextMessage) {
    struct Case {
        nlohmann::json answer;
        Lines echo;
    };
    // Only an object whose "message" is a text is echoed. A number, a missing entry, a bare string
    // that happens to read "message" and null are all passed over without an error.
    const Case cases[] = {
        {{{"message", "done"}}, {"done"}},
        {{{"message", 3}}, {}},
        {{{"count", 2}}, {}},
        {"message", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        calls.answer = c.answer;
        // Called without a machine or a phase. The handles go on unsorted and unchecked: even
        // handle 0 is passed, as "0".
        const auto r = SelectRun::run("test.hide", s, {B, A, Handle{0}});
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, Step::Done);
        EXPECT_EQ(calls.args.back(), (nlohmann::json{{"handles", {"FF", "1A", "0"}}}));
        EXPECT_EQ(echoed(), c.echo) << c.answer;
    }

    // An empty list is passed on as it is.
    ASSERT_TRUE(SelectRun::run("test.hide", s, {}).ok());
    // The row must see an empty list, not null or a missing entry, so it can tell "no objects"
    // from "not given".
    EXPECT_EQ(calls.args.back(), (nlohmann::json{{"handles", nlohmann::json::array()}}));

    // A name found neither among the session's rows nor in the command table comes back as an
    // error.
    const auto unknown = SelectRun::run("nosuch", s, {A});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().text(), "unknown command `nosuch`");

    // A row of the command table is reached too, and its own answer returned.
    // (A names nothing in this drawing, so nothing is hidden.)
    const auto table = SelectRun::run("hideobjects", s, {A});
    ASSERT_TRUE(table.ok()) << table.error().text();
    EXPECT_EQ(echoed(), (Lines{"0 objects hidden"}));

    // A session row without a runner cannot run.
    CommandSpec bare;
    // Only the name is set, so the lookup succeeds and it is the missing runner that makes the run
    // fail.
    bare.name = "test.bare";
    s.extra_commands.push_back(bare);
    const auto none = SelectRun::run("test.bare", s, {A});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(),
              "command `test.bare` is not available right now: not available yet");
}

// --- Inside the session ---

// Erases the objects handed in; a handle of no object refuses them all.
EngineResult<JsonValue> erase_them(Session& session, const nlohmann::json& args) {
    // Turns the hex texts back into handles; malformed arguments end the run here.
    auto handles = zendral_engine::targets(args, {});
    if (!handles) return zendral_base::fail(handles.error());
    auto drawing = session.doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    // Checks all handles before removing any, in a loop of its own. With a single loop, a bad
    // handle late in the list would leave the earlier objects already erased although the run was
    // refused.
    for (const Handle h : *handles) {
        if (!(*drawing)->entity(h))
            return zendral_base::fail(EngineError::message("no object " + h.hex()));
    }
    for (const Handle h : *handles) (*drawing)->remove_entity(h);
    return JsonValue(nlohmann::json{{"message", std::to_string(handles->size()) + " erased"}});
}

// The run is part of the running command: the session records one undo step
// titled with that command's title, and echoes a refusal while the machine
// stays at its prompt.
TEST(SelectRunInSession, RunsAsPartOfTheRunningCommand) {
    Session s = Session::empty();
    s.new_drawing(true);
    CommandSpec erase;
    // The title, not the name, becomes the label of the undo step checked below.
    erase.name = "test.erase";
    erase.title = "Erase";
    erase.interactive = true;
    erase.enabled = &zendral_engine::has_doc;
    erase.run = &erase_them;
    // Marks the row as one whose change is recorded for undo; the test counts those steps.
    erase.undoable = true;
    s.extra_commands = {erase};
    // Adds a line one unit long at height y and gives its handle, so the two objects do not
    // coincide.
    const auto line = [&s](double y) {
        return *s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, y, 0}, {1, y, 0}}});
    };
    const Handle a = line(0);
    const Handle b = line(1);

    // Puts the machine in as the running command by hand. The first field must be the row's name,
    // since the title for the undo step belongs to that row. The drawing and the selection are
    // passed as they are before the command starts. Feeding no input lets the machine begin, and
    // with pick-first it may end right there.
    const auto start = [&s] {
        auto machine = std::make_unique<SelectRun>("test.erase", "ERASE");
        s.running = zendral_engine::Running{
            "test.erase",
            std::make_unique<zendral_engine::Guarded>(std::move(machine), s.modifier_source()),
            s.docs[s.current].drawing, s.selection(), s.docs[s.current].id};
        return s.feed(std::nullopt);
    };

    ASSERT_TRUE(start().ok());
    // The prefix is the running command's name in capitals, not the "ERASE" given to the machine.
    EXPECT_EQ(s.prompt_text(), "TEST.ERASE Select objects:");
    // One real object and one handle that names nothing, which is enough for the row to refuse
    // both.
    ASSERT_TRUE(s.feed(pick({a, Handle{0x999}})).ok());
    // `feed` itself succeeds although the row refused: inside a session the error becomes a line
    // in the history.
    ASSERT_TRUE(s.feed(enter()).ok());
    // Refused: echoed, the machine still asks, nothing changed.
    EXPECT_EQ(s.history.back(), "no object 999");
    ASSERT_TRUE(s.running.has_value());
    EXPECT_TRUE(s.docs[0].undo.empty());

    ASSERT_TRUE(s.feed(text("r")).ok());
    // Takes the bad handle out of the set, so the next Enter runs on `a` alone.
    ASSERT_TRUE(s.feed(pick({Handle{0x999}})).ok());
    ASSERT_TRUE(s.feed(enter()).ok());
    EXPECT_FALSE(s.running.has_value());
    EXPECT_EQ(s.history.back(), "1 erased");
    EXPECT_EQ(s.docs[0].drawing->entity(a), nullptr);
    // `b` was never picked, so it must still be there; it serves the pick-first part below.
    EXPECT_NE(s.docs[0].drawing->entity(b), nullptr);
    EXPECT_TRUE(s.selection().empty());
    // Exactly one step after two runs: the refused one left none.
    ASSERT_EQ(s.docs[0].undo.size(), 1u);
    EXPECT_EQ(s.docs[0].undo.back().label, "Erase");

    // Pick-first: the command ends in its begin, without a prompt.
    s.set_selection({b});
    ASSERT_TRUE(start().ok());
    EXPECT_FALSE(s.running.has_value());
    EXPECT_EQ(s.docs[0].drawing->entity(b), nullptr);
    // The pick-first run ended within its start and still recorded its own step, next to the one
    // for `a`.
    EXPECT_EQ(s.docs[0].undo.size(), 2u);
}

} // namespace
