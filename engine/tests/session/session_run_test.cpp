// Driving a running command: its answers to input, Escape, transparent
// commands and their return, the end of a command with its hooks, non-finite
// check and undo step, and the prompt text the interface shows.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zendral_engine/session/session.hpp"

#include "../engine_test_support.hpp"

namespace {

using namespace zendral_engine;
using zendral_model::Common;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Space;
using zendral_geom::Vec2;

using zendral_engine::test::kInf;

using Handler = std::function<EngineResult<Step>(Session&, const Input&)>;

// A state machine whose answers the test writes.
class Machine : public Interactive {
  public:
    // `on_begin` may be left out; `begin()` then answers Continue. The prompt is fixed for the
    // machine's life, so a change of prompt text in a test comes from the session and not from
    // here.
    Machine(std::string name, Prompt prompt, Handler on_input, Handler on_begin = {})
        : name_(std::move(name)), prompt_(std::move(prompt)), on_input_(std::move(on_input)),
          on_begin_(std::move(on_begin)) {}

    std::string name() const override { return name_; }
    Prompt prompt(const Session&) override {
        // Thrown from inside the prompt call, so a test can see how the session copes when merely
        // asking for the prompt fails.
        if (throw_in_prompt) throw std::runtime_error("prompt broke");
        return prompt_;
    }
    // Nothing is caught here: an exception from the handler leaves this call and is the caller's
    // to turn into an internal error.
    EngineResult<Step> input(Session& s, Input in) override { return on_input_(s, in); }
    EngineResult<Step> begin(Session& s) override {
        // Both handlers share one signature, so begin has to pass some input. The Enter is a
        // filler and does not mean that Enter was pressed.
        return on_begin_ ? on_begin_(s, Input{Input::Enter{}}) : Step::Continue;
    }

    // The layer "Own" differs from the session's current layer, which lets a test tell whether the
    // session restyled the entity or passed it on as made.
    std::vector<zendral_model::Entity> preview(const Session&, Vec2 cursor) override {
        zendral_model::Entity e;
        e.common.layer = "Own";
        e.kind = EntityKind{Line{{0, 0, 0}, {cursor.x, cursor.y, 0}}};
        return {e};
    }
    std::optional<Drag> drag(const Session&, Vec2 from, Vec2 cursor) override {
        // Without the flag the machine offers no drag, so one machine covers both answers.
        if (!drags) return std::nullopt;
        Drag d;
        d.handles = {Handle{0x2A}};
        // A shape is a bare kind without layer or other common properties; the session has to
        // supply those.
        d.shapes = {EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}};
        // The shift is the difference of the two points: from (1,1) to (4,5) gives a translation
        // by (3,4).
        d.transform = zendral_geom::Mat3::translate(cursor - from);
        return d;
    }

    // Both switches are public because a test flips them through `Run::last` after the session has
    // taken ownership of the machine.
    bool throw_in_prompt = false;
    bool drags = false;

  private:
    std::string name_;
    Prompt prompt_;
    Handler on_input_;
    Handler on_begin_;
};

// Adds to whichever document is current at the moment of the call, not to the one the command
// started on. A handler that changes `s.current` between two calls therefore draws in two
// documents.
Handle add_line(Session& s, Vec2 a, Vec2 b) {
    auto d = s.doc_mut();
    EXPECT_TRUE(d.ok());
    auto h = (*d)->add(Space::model(), Common{}, EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    EXPECT_TRUE(h.ok());
    return *h;
}

// Draws a segment from the last point to each point given; Enter ends it,
// the keyword Undo fails as an ordinary error, the text "throw" throws after
// drawing, the text "inf" draws a segment to infinity.
EngineResult<Step> draw(Session& s, const Input& in) {
    // Each segment starts at the origin, whatever points came before: the points (1,0) and (2,0)
    // give the lines (0,0)-(1,0) and (0,0)-(2,0). Tests count one entity per point.
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        add_line(s, {0, 0}, p->p);
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    // The error is returned, not thrown. That difference decides the outcome: a returned message
    // is echoed and the command goes on, an exception ends it.
    if (std::holds_alternative<Input::Keyword>(in.v))
        return zendral_base::fail(EngineError::message("Nothing to undo."));
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // The drawing and the selection are both changed before the throw, so a rollback has to
        // put both back to pass.
        if (t->text == "throw") {
            add_line(s, {0, 0}, {5, 5});
            s.set_selection({});
            throw std::runtime_error("boom");
        }
        if (t->text == "inf") {
            // Answers Continue although the line is unusable, because the check for infinite
            // coordinates comes when the command ends and not at the input that caused them.
            add_line(s, {0, 0}, {kInf, 0});
            return Step::Continue;
        }
    }
    // Any other text or a selection changes nothing. Tests feed "nothing" when they need an input
    // that leaves the drawing as it is.
    return Step::Continue;
}

// The prompt declares no keywords; a test that wants one hands it straight to `feed`.
Prompt point_prompt(std::string message) {
    return Prompt::make(std::move(message), Accept{.point = true, .text = true, .enter = true});
}

// No starter is set, since `Run::start` puts the machine into the session by hand. The row serves
// for the lookup by name, the undo label and the two flags.
CommandSpec row(std::string_view name, std::string_view title, bool undoable,
                bool transparent = false) {
    CommandSpec spec;
    spec.name = name;
    spec.title = title;
    spec.enabled = &always;
    spec.undoable = undoable;
    spec.transparent = transparent;
    spec.interactive = true;
    return spec;
}

// Each test gets its own fixture object and so its own session. The helpers send input through
// `Session::feed`, never to the machine directly, so the session's handling before and after the
// machine's answer is part of what is tested.
class Run : public ::testing::Test {
  protected:
    void SetUp() override {
        // `doc()` indexes the document list without a check, so a drawing must exist before any
        // helper runs.
        s.new_drawing(true);
        // The three rows cover the cases that matter at the end of a command: undoable, undoable
        // and transparent, and not undoable. A command finds its row by the name given to `start`,
        // so a name not listed here, such as "t.gone", has none.
        s.extra_commands = {row("t.line", "Test Line", true), row("t.pan", "Test Pan", true, true),
                            row("t.undo", "Test Undo", false)};
    }

    // Puts a machine in as the command starter would, and begins it.
    EngineResult<void> start(std::string name, std::unique_ptr<Machine> m,
                             bool transparent = false) {
        // The plain pointer is taken before ownership moves into the guard. It is valid only as
        // long as the session keeps the machine, so do not use it after the command has ended.
        // After a transparent start it points to the inner machine.
        last = m.get();
        // The drawing, the selection and the document id are captured before the machine runs.
        // They are what an undo step records and what a rollback puts back. For a transparent
        // command they already include the outer command's work, so a failure inside it undoes
        // just its own changes.
        Running r{std::move(name), std::make_unique<Guarded>(std::move(m), s.modifier_source()),
                  doc().drawing, s.selection(), doc().id};
        // The outer command must be moved aside before `running` is assigned, or it would be
        // overwritten. A moved-from optional still holds a value, hence the explicit reset.
        if (transparent) {
            s.suspended = std::move(s.running);
            s.running.reset();
        }
        s.running = std::move(r);
        // A feed without input runs the machine's `begin()`, so the command may already be over
        // when this returns.
        return s.feed(std::nullopt);
    }
    EngineResult<void> start_line(std::string name = "t.line", bool transparent = false) {
        // The machine gets the name in capitals and the session the name as given. Prompts and the
        // resume line therefore show "T.LINE", while internal errors and hooks show "t.line". The
        // machine is built first because the next statement moves `name` away.
        auto m =
            std::make_unique<Machine>(ascii_upper(name), point_prompt("Specify next point"), &draw);
        return start(std::move(name), std::move(m), transparent);
    }
    static std::string ascii_upper(std::string text) {
        // Lower-case ASCII letters lie 32 above their capitals: 't' is 116 and becomes 84, 'T'.
        // Dots and digits pass through unchanged.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        return text;
    }

    EngineResult<void> point(double x, double y) { return s.feed(Input{Input::Point{{x, y}}}); }
    EngineResult<void> enter() { return s.feed(Input{Input::Enter{}}); }
    EngineResult<void> text(std::string t) { return s.feed(Input{Input::Text{std::move(t)}}); }

    // Looked up anew on each call, so it follows `s.current` when a test or a handler switches
    // documents.
    DocState& doc() { return s.docs[s.current]; }
    std::size_t entities() { return doc().drawing->space(Space::model())->size(); }
    // Counts whole lines that are equal to `line`; a line that merely contains the text is not
    // counted.
    long count(std::string_view line) {
        return std::count(s.history.begin(), s.history.end(), line);
    }

    Session s = Session::empty();
    Machine* last = nullptr;
};

TEST_F(Run, DoneRecordsOneUndoStepLabelledWithTheTitle) {
    // Selected before the start and cleared while the command runs, so the undo step can only have
    // this handle from the state captured at the start.
    s.set_selection({Handle{0x40}});
    const auto before = doc().drawing;
    ASSERT_TRUE(start_line().ok());
    s.set_selection({});
    ASSERT_TRUE(point(1, 0).ok());
    ASSERT_TRUE(point(2, 0).ok());
    EXPECT_TRUE(doc().undo.empty()); // nothing recorded while it runs
    ASSERT_TRUE(enter().ok());
    EXPECT_FALSE(s.running);
    EXPECT_EQ(entities(), 2u);
    ASSERT_EQ(doc().undo.size(), 1u);
    EXPECT_EQ(doc().undo[0].label, "Test Line");
    EXPECT_EQ(doc().undo[0].drawing, before);
    EXPECT_EQ(doc().undo[0].selection, std::vector<Handle>{Handle{0x40}});
}

TEST_F(Run, ACommandWithoutATableRowRecordsNothing) {
    // Without a row the command counts as not undoable: a change then is
    // neither checked nor recorded.
    ASSERT_TRUE(start_line("t.gone").ok());
    ASSERT_TRUE(point(1, 0).ok());
    ASSERT_TRUE(text("inf").ok());
    ASSERT_TRUE(enter().ok());
    // Both segments stay, the infinite one included. With the "t.line" row the same inputs would
    // end in a refusal that puts the old drawing back.
    EXPECT_EQ(entities(), 2u);
    EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Run, EscapeIsNotGivenToTheMachine) {
    std::vector<Input> seen;
    auto m = std::make_unique<Machine>("T.LINE", point_prompt("Specify next point"),
                                       [&](Session& ss, const Input& in) {
                                           seen.push_back(in);
                                           return draw(ss, in);
                                       });
    ASSERT_TRUE(start("t.line", std::move(m)).ok());
    ASSERT_TRUE(point(1, 0).ok());
    // Here Escape arrives as an input through `feed`; other tests call `s.cancel()`. Both ways end
    // the command with the same history line.
    ASSERT_TRUE(s.feed(Input{Input::Cancel{}}).ok());
    // The one input seen is the point, so the session dealt with the Escape before it could reach
    // the machine.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.history, std::vector<std::string>{"*Cancel*"});
    EXPECT_EQ(doc().undo.size(), 1u);
}

TEST_F(Run, ChangeCounterFollowsEveryInputWhileTheDrawingDiffers) {
    // The counter moves after an input if the drawing differs from the one at the start of the
    // command, not from the one before that input. Traced: text +0, point +1, text +1 although it
    // draws nothing, Enter +1 for the input and +1 for recording the step, which makes r0 + 4.
    const std::uint64_t r0 = doc().revision;
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(text("nothing").ok()); // drawing still the same
    EXPECT_EQ(doc().revision, r0);
    ASSERT_TRUE(point(1, 0).ok());
    EXPECT_EQ(doc().revision, r0 + 1);
    ASSERT_TRUE(text("nothing").ok()); // still differs from the start
    EXPECT_EQ(doc().revision, r0 + 2);
    ASSERT_TRUE(enter().ok()); // the input, then the undo step
    EXPECT_EQ(doc().revision, r0 + 4);
}

TEST_F(Run, EscapeKeepsWhatWasDrawnAsOneStep) {
    const auto before = doc().drawing;
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    ASSERT_TRUE(point(2, 0).ok());
    s.cancel();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.history.back(), "*Cancel*");
    // Unlike an internal error, Escape is no rollback: what was drawn up to then stays.
    EXPECT_EQ(entities(), 2u);
    ASSERT_EQ(doc().undo.size(), 1u);
    EXPECT_EQ(doc().undo[0].label, "Test Line");
    EXPECT_EQ(doc().undo[0].drawing, before);
}

TEST_F(Run, EscapeDuringATransparentCommandEndsBoth) {
    const auto before = doc().drawing;
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    ASSERT_TRUE(start_line("t.pan", true).ok());
    ASSERT_TRUE(s.suspended);
    ASSERT_TRUE(point(3, 0).ok()); // the transparent command draws too
    s.cancel();
    EXPECT_FALSE(s.running);
    EXPECT_FALSE(s.suspended);
    // One line for the two commands, and no resume line, because the outer command ends as well
    // instead of coming back.
    EXPECT_EQ(count("*Cancel*"), 1);
    EXPECT_EQ(count("Resuming T.LINE command."), 0);
    // Both changes are in the outer command's one step.
    EXPECT_EQ(entities(), 2u);
    ASSERT_EQ(doc().undo.size(), 1u);
    EXPECT_EQ(doc().undo[0].label, "Test Line");
    EXPECT_EQ(doc().undo[0].drawing, before);
}

TEST_F(Run, TransparentCommandThatEndsHandsBackToTheOuterOne) {
    const auto before = doc().drawing;
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(start_line("t.pan", true).ok());
    // The ">>" marks the prompt of a transparent command.
    EXPECT_EQ(s.prompt_text(), ">>T.PAN Specify next point:");
    ASSERT_TRUE(point(3, 0).ok());
    ASSERT_TRUE(enter().ok());
    EXPECT_EQ(s.history.back(), "Resuming T.LINE command.");
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.running->name, "t.line");
    EXPECT_FALSE(s.suspended);
    // The "t.pan" row is undoable, yet its change is left to the outer command. The step recorded
    // at the last Enter starts from the drawing before both, so a single undo takes back
    // everything.
    EXPECT_TRUE(doc().undo.empty()); // no step of its own
    ASSERT_TRUE(enter().ok());
    ASSERT_EQ(doc().undo.size(), 1u);
    EXPECT_EQ(doc().undo[0].drawing, before);
}

TEST_F(Run, OrdinaryErrorIsEchoedAndTheCommandGoesOn) {
    ASSERT_TRUE(start_line().ok());
    const auto r = s.feed(Input{Input::Keyword{"Undo"}});
    // An ordinary error does not come out of `feed` as a failure: the caller sees success and the
    // message goes to the history. Only internal errors are checked as failed results in these
    // tests.
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(s.history.back(), "Nothing to undo.");
    ASSERT_TRUE(s.running);
    ASSERT_TRUE(point(1, 0).ok());
    EXPECT_EQ(entities(), 1u);
}

TEST_F(Run, InternalErrorOnInputRestoresTheDrawingAndEndsTheCommand) {
    s.set_selection({Handle{0x40}});
    const auto before = doc().drawing;
    bool hook_ran = false;
    // This hook runs at a normal end, so it shows whether the failing command wrongly took that
    // path.
    s.hooks.groups_after = [&](Session&, const DrawingPtr*) { hook_ran = true; };
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    const auto r = text("throw");
    ASSERT_FALSE(r.ok());
    const auto* internal = std::get_if<EngineError::Internal>(&r.error().v);
    // Has to be an ASSERT: the next checks read through the pointer.
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal->command, "t.line");
    EXPECT_EQ(internal->message, "boom");
    EXPECT_EQ(s.history.back(), "Internal error in t.line: boom");
    EXPECT_FALSE(s.running);
    EXPECT_EQ(doc().drawing, before);
    // `draw` cleared the selection just before it threw, so this handle must come from the state
    // captured at the start.
    EXPECT_EQ(doc().selection, std::vector<Handle>{Handle{0x40}});
    EXPECT_TRUE(doc().undo.empty());
    EXPECT_FALSE(hook_ran);
}

TEST_F(Run, InternalErrorIsUndoneOnTheDocumentTheCommandStartedOn) {
    s.new_drawing(true);
    // The first document must be current before `start`, which captures the drawing and id of
    // whatever is current then.
    s.current = 0;
    const auto first = s.docs[0].drawing;
    // Draws in the first drawing, makes the second current, draws there and fails.
    const auto switch_and_fail = [](Session& s, const Input&) -> EngineResult<Step> {
        add_line(s, {0, 0}, {1, 1});
        s.current = 1;
        add_line(s, {0, 0}, {2, 2});
        throw std::runtime_error("boom");
    };
    ASSERT_TRUE(start("t.line",
                      std::make_unique<Machine>("T.LINE", point_prompt("Specify"), switch_and_fail))
                    .ok());
    const auto second = s.docs[1].drawing;
    EXPECT_FALSE(text("x").ok());
    // The rollback goes by the document id saved at the start, not by `s.current`. Document 0 gets
    // its old drawing back, while document 1, current at the time of the failure, keeps the
    // segment drawn there.
    EXPECT_EQ(s.docs[0].drawing, first);
    EXPECT_EQ(s.docs[1].drawing->model.size(), 1u);
    EXPECT_NE(s.docs[1].drawing, second);
}

TEST_F(Run, InternalErrorInATransparentCommandResumesTheOuterOne) {
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    // Already holds the outer command's segment, and is the state the transparent command starts
    // from.
    const auto outer_drawing = doc().drawing;
    ASSERT_TRUE(start_line("t.pan", true).ok());
    ASSERT_TRUE(point(2, 0).ok());
    EXPECT_FALSE(text("throw").ok());
    EXPECT_EQ(s.history.back(), "Resuming T.LINE command.");
    // The error is echoed before the outer command resumes, so it is the second line from the end.
    EXPECT_EQ(s.history[s.history.size() - 2], "Internal error in t.pan: boom");
    // Only the transparent command's work is undone.
    EXPECT_EQ(doc().drawing, outer_drawing);
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.running->name, "t.line");
}

TEST_F(Run, AFailedPromptLeadsToTheInternalErrorOnEnter) {
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    // Set after the point, so that the point is drawn normally and there is a change to roll back.
    last->throw_in_prompt = true;
    EXPECT_EQ(s.prompt_text(), "T.LINE Internal error; press Enter to end the command:");
    // `draw` answers Enter with Done, which would end the command normally. The failed prompt
    // takes precedence and turns the same key into the internal error, and the segment is undone.
    const auto r = enter();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(s.history.back(), "Internal error in t.line: panic in prompt");
    EXPECT_FALSE(s.running);
    EXPECT_EQ(entities(), 0u);
}

TEST_F(Run, NotUndoableCommandThatChangedTheDrawingRecordsNothing) {
    // An undo-like command puts back an older drawing.
    const auto older = doc().drawing;
    add_line(s, {0, 0}, {1, 1});
    // Read after `add_line`, so only the command itself can move the counter from here.
    const std::uint64_t r0 = doc().revision;
    int hooks = 0;
    s.hooks.refedit_after = [&](Session&, const DrawingPtr&, std::string_view) {
        ++hooks;
        return std::optional<std::string>();
    };
    s.hooks.groups_after = [&](Session&, const DrawingPtr*) { ++hooks; };
    auto m = std::make_unique<Machine>("T.UNDO", point_prompt("Enter the number of operations"),
                                       [older](Session& ss, const Input&) -> EngineResult<Step> {
                                           // Replaces the drawing as a whole. For a row that is
                                           // not undoable such a change is accepted as it is,
                                           // without a step or the end hooks.
                                           ss.docs[ss.current].drawing = older;
                                           return Step::Done;
                                       });
    ASSERT_TRUE(start("t.undo", std::move(m)).ok());
    ASSERT_TRUE(enter().ok());
    EXPECT_EQ(doc().drawing, older);
    EXPECT_TRUE(doc().undo.empty());
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(doc().revision, r0 + 1); // the input's change only

    // When it changed nothing, the hooks do run.
    auto idle = std::make_unique<Machine>(
        "T.UNDO", point_prompt("Enter the number of operations"),
        [](Session&, const Input&) -> EngineResult<Step> { return Step::Done; });
    ASSERT_TRUE(start("t.undo", std::move(idle)).ok());
    ASSERT_TRUE(enter().ok());
    // One call of each hook, both from the second command; the first one added none.
    EXPECT_EQ(hooks, 2);
}

TEST_F(Run, HooksRunInOrderAtTheEnd) {
    std::vector<std::string> calls;
    const auto before = doc().drawing;
    // Tells whether a hook was handed the drawing from the start of the command. The null test
    // comes first because most of the hooks take a pointer, and a null one yields " ?" instead of
    // a crash.
    auto same = [&](const DrawingPtr* b) { return b && *b == before ? " before" : " ?"; };
    s.hooks.refedit_after = [&](Session&, const DrawingPtr& b, std::string_view name) {
        calls.push_back("refedit " + std::string(name) + same(&b));
        // Text returned by a hook is echoed to the history, and an empty optional adds no line.
        // That is why this text is still the last line after the later hooks have run.
        return std::optional<std::string>("Changes outside the working set were dropped.");
    };
    s.hooks.groups_after = [&](Session&, const DrawingPtr* b) {
        calls.push_back(std::string("groups") + same(b));
    };
    s.hooks.constraints_after = [&](Session&, const DrawingPtr* b, bool infer) {
        calls.push_back(std::string("constraints") + same(b) + (infer ? " infer" : ""));
        return std::optional<std::string>();
    };
    s.hooks.assoc_after = [&](Session&, const DrawingPtr* b, std::optional<std::uint64_t> d) {
        // An empty id is noted as " current": at the end of a command the hook is not given a
        // particular document.
        calls.push_back(std::string("assoc") + same(b) + (d ? " doc" : " current"));
    };
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    ASSERT_TRUE(enter().ok());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"refedit t.line before", "groups before",
                                        "constraints before infer", "assoc before current"}));
    EXPECT_EQ(s.history.back(), "Changes outside the working set were dropped.");
}

TEST_F(Run, EndClearsTheSelectionModeAndWindowCorner) {
    ASSERT_TRUE(start_line().ok());
    // Set by hand after the start, since none of this test's inputs would set them. If the end
    // left them standing they would reach the next command: a selection mode set before a start
    // does change that command's prompt.
    s.select_mode = select::SelectMode{select::SelectKind::Fence, {}};
    s.single_select = true;
    s.window_corner = std::pair{Vec2{1, 1}, true};
    ASSERT_TRUE(enter().ok());
    EXPECT_FALSE(s.select_mode);
    EXPECT_FALSE(s.single_select);
    EXPECT_FALSE(s.window_corner);
}

TEST_F(Run, NonFiniteResultIsRefusedAtTheEnd) {
    s.set_selection({Handle{0x40}});
    const auto before = doc().drawing;
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    ASSERT_TRUE(text("inf").ok());
    // The object added last took the handle just below `next_handle`, so this is the infinite
    // segment and not the finite one before it.
    const Handle bad{doc().drawing->next_handle - 1};
    // The refusal is reported in the history and not as an error: Enter itself succeeds. The
    // finite segment is dropped along with the infinite one, because the whole drawing goes back
    // to the start.
    ASSERT_TRUE(enter().ok());
    EXPECT_EQ(s.history.back(),
              "T.LINE: the result is too large: object " + bad.hex() +
                  " would get infinite or undefined coordinates. Nothing was changed");
    EXPECT_EQ(doc().drawing, before);
    EXPECT_EQ(doc().selection, std::vector<Handle>{Handle{0x40}});
    EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Run, UnderALispProgramTheEndOnlyMovesTheCounter) {
    // Not busy while the command starts and draws; the program counts as running from the Enter
    // on, so the test concerns the end alone.
    s.lisp.busy = [](const Session&) { return false; };
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(1, 0).ok());
    s.lisp.busy = [](const Session&) { return true; };
    const std::uint64_t r0 = doc().revision;
    ASSERT_TRUE(enter().ok());
    EXPECT_TRUE(doc().undo.empty());
    // The counter moves as far as with a recorded step, although the undo list stays empty.
    EXPECT_EQ(doc().revision, r0 + 2); // the input and the end
}

TEST_F(Run, PointInputRecordsTheLastPointAndSegment) {
    using snap::tracking::Acquired;
    // Every point input drops the temporary track points, and only those.
    const Acquired end{Acquired::Snap{"Endpoint", {9, 9}}};
    const auto acquire = [&] { s.tracker.acquired = {Acquired{Acquired::Temporary{{3, 3}}}, end}; };
    const std::vector<Acquired> dropped{end};
    acquire();
    Prompt with_base = point_prompt("Specify next point");
    with_base.base = Vec2{1, 1};
    ASSERT_TRUE(start("t.line", std::make_unique<Machine>("T.LINE", with_base, &draw)).ok());

    ASSERT_TRUE(point(4, 5).ok());
    EXPECT_EQ(s.last_point, (Vec2{4, 5}));
    ASSERT_TRUE(s.last_segment);
    // The segment runs from the prompt's base (1,1) to the point given, not from the point entered
    // before.
    EXPECT_EQ(*s.last_segment, (std::pair{Vec2{1, 1}, Vec2{4, 5}}));
    EXPECT_EQ(s.tracker.acquired, dropped);

    // A point on the base point gives no segment; neither does a prompt
    // without a base.
    s.last_segment.reset();
    acquire();
    // Base and point coincide, so the segment would have no length or direction and none is
    // stored. It was reset beforehand, so an old value cannot hide a mistake.
    ASSERT_TRUE(point(1, 1).ok());
    EXPECT_FALSE(s.last_segment);
    EXPECT_EQ(s.tracker.acquired, dropped);
    acquire();
    ASSERT_TRUE(text("nothing").ok());
    EXPECT_EQ(s.tracker.acquired.size(), 2u); // only points drop tracking points

    s.cancel();
    ASSERT_TRUE(start_line().ok());
    ASSERT_TRUE(point(7, 7).ok());
    EXPECT_EQ(s.last_point, (Vec2{7, 7}));
    EXPECT_FALSE(s.last_segment);
}

TEST_F(Run, BeginClearsPointModifiersAndMayEndAtOnce) {
    // Left over from before the start; the begin step has to drop it, or it would apply to the new
    // command's first point.
    s.point_mods.push_back(PointModifier{});
    const auto before = doc().drawing;
    auto m = std::make_unique<Machine>("T.LINE", point_prompt("Specify next point"), &draw,
                                       [](Session& ss, const Input&) -> EngineResult<Step> {
                                           // Runs inside `start()`, after the starting drawing was
                                           // captured. The undo step therefore holds the drawing
                                           // without this segment, even though the command never
                                           // received an input.
                                           add_line(ss, {0, 0}, {1, 0});
                                           return Step::Done;
                                       });
    ASSERT_TRUE(start("t.line", std::move(m)).ok());
    EXPECT_TRUE(s.point_mods.empty());
    EXPECT_FALSE(s.running);
    ASSERT_EQ(doc().undo.size(), 1u);
    EXPECT_EQ(doc().undo[0].drawing, before);
}

TEST_F(Run, FeedWithNothingRunningDoesNothing) {
    EXPECT_TRUE(point(1, 1).ok());
    EXPECT_TRUE(s.history.empty());
    // The point is ignored altogether, so it is not remembered as the last point either.
    EXPECT_EQ(s.last_point, (Vec2{0, 0}));
}

TEST_F(Run, EscapeAtTheIdlePromptClearsSelectionAndWindowCorner) {
    s.set_selection({Handle{0x40}});
    s.window_corner = std::pair{Vec2{1, 1}, false};
    s.point_mods.push_back(PointModifier{});
    s.cancel();
    EXPECT_TRUE(s.selection().empty());
    EXPECT_FALSE(s.window_corner);
    EXPECT_TRUE(s.point_mods.empty());
    // With no command to end, Escape leaves no "*Cancel*" line.
    EXPECT_TRUE(s.history.empty());
}

TEST_F(Run, EscapeUnderALispProgramCancelsTheRun) {
    bool busy = true;
    std::vector<std::string> raised;
    s.lisp.busy = [&](const Session&) { return busy; };
    s.lisp.raise = [&](Session&, std::string_view message) {
        raised.emplace_back(message);
        // Mimics a program that stops when the error is raised in it. The second Escape then finds
        // nothing busy and raises nothing.
        busy = false;
    };
    ASSERT_TRUE(start_line().ok());
    s.cancel();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(count("*Cancel*"), 2); // the command's and the program's
    EXPECT_EQ(raised, std::vector<std::string>{"Function cancelled"});

    // A run that is over by then is not raised in.
    s.cancel();
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(Run, PromptTextForms) {
    EXPECT_EQ(s.prompt_text(), "Command:");
    EXPECT_FALSE(s.current_prompt());

    auto m = std::make_unique<Machine>(
        "T.LINE", Prompt::make("Specify next point", Accept{.point = true}).kw({"Undo"}), &draw);
    ASSERT_TRUE(start("t.line", std::move(m)).ok());
    // Put together from the machine's name, the message, the keywords in brackets and a colon.
    EXPECT_EQ(s.prompt_text(), "T.LINE Specify next point or [Undo]:");

    // Pending point modifiers show through the guard.
    PointModifier mid;
    mid.kind = PointModifier::Kind::Mid;
    s.point_mods.push_back(mid);
    EXPECT_EQ(s.prompt_text(), "T.LINE First point of mid:");
    s.point_mods.clear();

    ASSERT_TRUE(start_line("t.pan", true).ok());
    EXPECT_EQ(s.prompt_text(), ">>T.PAN Specify next point:");

    // A Lisp program's request comes first and is shown as written.
    s.lisp.request_prompt = [](const Session&) -> std::optional<Prompt> {
        // A raw prompt is shown without command name, keywords or added colon. The leading line
        // break is dropped from the shown text but stays in the message, and the trailing blank is
        // kept.
        Prompt p = Prompt::make("\nPick a corner: ", Accept{.point = true});
        p.raw = true;
        return p;
    };
    EXPECT_EQ(s.prompt_text(), "Pick a corner: ");
    ASSERT_TRUE(s.current_prompt());
    EXPECT_EQ(s.current_prompt()->message, "\nPick a corner: ");

    // A slot with no request pending leaves the command's prompt.
    s.lisp.request_prompt = [](const Session&) -> std::optional<Prompt> { return std::nullopt; };
    EXPECT_EQ(s.prompt_text(), ">>T.PAN Specify next point:");
}

TEST_F(Run, ASelectionModeInProgressSpeaksForASelectionPrompt) {
    // Set before the start, which leaves the mode alone, so the first prompt of the new command
    // already reflects it.
    s.select_mode = select::SelectMode{select::SelectKind::Window, {}};
    auto m = std::make_unique<Machine>(
        "T.LINE", Prompt::make("Select objects", Accept{.select = true}), &draw);
    ASSERT_TRUE(start("t.line", std::move(m)).ok());
    EXPECT_EQ(s.prompt_text(), "T.LINE Specify first corner:");
    ASSERT_TRUE(s.current_prompt());
    EXPECT_EQ(s.current_prompt()->message, "Specify first corner");
    // Ending the command clears the mode, which is why it is set again for the second half.
    s.cancel();

    // Not at a selection prompt: the machine's own prompt.
    s.select_mode = select::SelectMode{select::SelectKind::Window, {}};
    ASSERT_TRUE(start_line().ok());
    EXPECT_EQ(s.prompt_text(), "T.LINE Specify next point:");
}

TEST_F(Run, ResumeWithNothingSuspendedDoesNothing) {
    ASSERT_TRUE(start_line().ok());
    s.resume_suspended();
    EXPECT_TRUE(s.running);
    // An empty history shows that no resume line was written, and the running command was left in
    // place.
    EXPECT_TRUE(s.history.empty());
}

TEST_F(Run, PreviewAndDragOfTheRunningMachine) {
    // Gives the current layer a name other than the machine's "Own", so the two sources of
    // properties can be told apart below.
    zendral_model::make_mut(doc().drawing).header.set_str("CLAYER", "Walls");
    EXPECT_TRUE(s.preview({1, 1}).empty());
    EXPECT_FALSE(s.drag({0, 0}, {1, 1}));

    ASSERT_TRUE(start_line().ok());
    // The machine's own rubber band comes as the machine made it.
    const auto band = s.preview({3, 4});
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].common.layer, "Own");
    EXPECT_EQ(band[0].kind, (EntityKind{Line{{0, 0, 0}, {3, 4, 0}}}));

    EXPECT_FALSE(s.drag({0, 0}, {1, 1}));
    last->drags = true;
    const auto d = s.drag({1, 1}, {4, 5});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->first.handles, std::vector<Handle>{Handle{0x2A}});
    EXPECT_EQ(d->first.transform, zendral_geom::Mat3::translate({3, 4}));
    // Extra shapes are drawn with the current entity properties.
    ASSERT_EQ(d->second.size(), 1u);
    EXPECT_EQ(d->second[0].common, s.current_common());
    EXPECT_EQ(d->second[0].common.layer, "Walls");
    EXPECT_EQ(d->second[0].kind, (EntityKind{zendral_model::Circle{{0, 0, 0}, 1}}));
}

TEST_F(Run, PreviewOfALispInputRequest) {
    // A command with a rubber band of its own runs underneath, so the test would notice if that
    // band came through in place of the request's preview.
    ASSERT_TRUE(start_line().ok());
    std::optional<Vec2> base;
    bool corner = false;
    // `base` and `corner` are captured by reference, so the test changes the pending request by
    // assigning them, without installing the slots again.
    s.lisp.request_prompt = [&](const Session&) -> std::optional<Prompt> {
        Prompt p = Prompt::make("Point: ", Accept{.point = true});
        p.raw = true;
        p.base = base;
        return p;
    };
    s.lisp.request_is_corner = [&](const Session&) { return corner; };
    auto seg = [](Vec2 a, Vec2 b) { return EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}; };
    auto kinds = [&] {
        std::vector<EntityKind> out;
        for (const auto& e : s.preview({4, 3})) {
            EXPECT_EQ(e.common, s.current_common());
            out.push_back(e.kind);
        }
        return out;
    };

    // No base point: nothing, and not the running command's band either.
    EXPECT_TRUE(kinds().empty());
    base = Vec2{1, 1};
    EXPECT_EQ(kinds(), std::vector<EntityKind>{seg({1, 1}, {4, 3})});
    corner = true;
    // A corner request turns the base (1,1) and the cursor (4,3) into a rectangle of four lines.
    // It goes first along x to (4,1), then to the cursor, then to (1,3) and back. The comparison
    // is by order and direction, so the same rectangle drawn the other way round would fail.
    EXPECT_EQ(kinds(), (std::vector<EntityKind>{seg({1, 1}, {4, 1}), seg({4, 1}, {4, 3}),
                                                seg({4, 3}, {1, 3}), seg({1, 3}, {1, 1})}));
}

} // namespace
