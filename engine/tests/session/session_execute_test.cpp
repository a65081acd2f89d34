// Running commands by name with JSON arguments: the checks before the runner,
// the rollback of a runner that fails or throws, the after-command hooks, the
// refusal of infinite results and the one undo step.
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"

#include "../engine_test_support.hpp"

namespace {

using namespace zendral_engine;
using zendral_model::Circle;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Space;

using zendral_engine::test::kInf;

// The handle of the last entity a runner added, for messages that name it.
Handle g_added{0};

Handle add(Session& s, EntityKind kind) {
    auto drawing = s.doc_mut();
    EXPECT_TRUE(drawing.ok());
    auto h = (*drawing)->add(Space::model(), Common{}, std::move(kind));
    EXPECT_TRUE(h.ok());
    g_added = *h;
    return *h;
}

EntityKind line_to(double x) {
    return EntityKind{Line{{0, 0, 0}, {x, 1, 0}}};
}

EngineResult<JsonValue> run_nothing(Session&, const nlohmann::json&) {
    return JsonValue(nlohmann::json{{"ok", true}});
}
EngineResult<JsonValue> run_add(Session& s, const nlohmann::json&) {
    add(s, line_to(10));
    return JsonValue(nlohmann::json{{"handle", g_added.hex()}});
}
EngineResult<JsonValue> run_add_then_fail(Session& s, const nlohmann::json&) {
    add(s, line_to(10));
    return zendral_base::fail(EngineError::invalid_params("t.addfail", "`x` is missing"));
}
EngineResult<JsonValue> run_add_infinite(Session& s, const nlohmann::json&) {
    s.set_selection({Handle{0x999}});
    add(s, line_to(kInf));
    return JsonValue();
}
// The line the editing runner changes.
Handle g_target{0};

// Gives one line a new end point and selects it; fails afterwards when the
// arguments say `fail`.
EngineResult<JsonValue> run_edit(Session& s, const nlohmann::json& args) {
    auto drawing = s.doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    auto changed = (*drawing)->modify_entity(g_target, [](Entity& e) { e.kind = line_to(99); });
    EXPECT_TRUE(changed.ok());
    s.set_selection({g_target});
    if (args.is_object() && args.value("fail", false))
        return zendral_base::fail(EngineError::message("`to` is out of range"));
    return JsonValue();
}
EngineResult<JsonValue> run_erase_then_fail(Session& s, const nlohmann::json&) {
    auto drawing = s.doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    EXPECT_TRUE((*drawing)->remove_entity(g_target));
    s.set_selection({});
    return zendral_base::fail(EngineError::message("no room"));
}
// Steps back through the undo history, as UNDO does, and then fails.
EngineResult<JsonValue> run_step_back_then_fail(Session& s, const nlohmann::json&) {
    auto stepped = s.undo();
    EXPECT_TRUE(stepped.ok() && stepped->has_value());
    return zendral_base::fail(EngineError::message("stopped after one step"));
}
EngineResult<JsonValue> run_infinite_then_fail(Session& s, const nlohmann::json&) {
    add(s, line_to(kInf));
    return zendral_base::fail(EngineError::message("half way"));
}
EngineResult<JsonValue> run_huge_circle(Session& s, const nlohmann::json&) {
    add(s, EntityKind{Circle{{1.7e308, 0, 0}, 1e308}});
    return JsonValue();
}
EngineResult<JsonValue> run_throw(Session& s, const nlohmann::json&) {
    add(s, line_to(10));
    s.set_selection({});
    throw std::runtime_error("boom");
}
EngineResult<JsonValue> run_throw_nothing(Session&, const nlohmann::json&) {
    throw 42;
}
// Draws on the drawing it starts on, then opens another one, which becomes
// current.
EngineResult<JsonValue> run_switch(Session& s, const nlohmann::json&) {
    add(s, line_to(10));
    s.new_drawing(true);
    return JsonValue();
}
EngineResult<JsonValue> run_switch_then_fail(Session& s, const nlohmann::json& args) {
    (void)run_switch(s, args);
    return zendral_base::fail(EngineError::message("the other drawing is read-only"));
}
// Echoes its arguments back, to show they reach the runner unchanged.
EngineResult<JsonValue> run_echo_args(Session&, const nlohmann::json& args) {
    return JsonValue(args);
}
// Opens the block editor on the current drawing.
EngineResult<JsonValue> run_enter_editor(Session& s, const nlohmann::json&) {
    DocState& doc = s.docs[s.current];
    doc.block_edit.emplace("Door", doc, doc.drawing);
    add(s, line_to(10));
    return JsonValue();
}

std::optional<UserText> never(const SessionView&) {
    return UserText("select something first");
}

CommandSpec row(std::string_view name, Runner run, bool undoable = true) {
    CommandSpec spec;
    spec.name = name;
    spec.title = "Test Title";
    spec.run = run;
    spec.enabled = &always;
    spec.undoable = undoable;
    return spec;
}

class Execute : public ::testing::Test {
  protected:
    void SetUp() override {
        s.new_drawing(true);
        s.extra_commands = {
            row("t.nothing", &run_nothing),
            row("t.add", &run_add),
            row("t.addplain", &run_add, false),
            row("t.addfail", &run_add_then_fail),
            row("t.addplainfail", &run_add_then_fail, false),
            row("t.edit", &run_edit),
            row("t.erasefail", &run_erase_then_fail),
            row("t.stepfail", &run_step_back_then_fail, false),
            row("t.inf", &run_add_infinite),
            row("t.inffail", &run_infinite_then_fail),
            row("t.infplain", &run_add_infinite, false),
            row("t.circle", &run_huge_circle),
            row("t.throw", &run_throw),
            row("t.thrownothing", &run_throw_nothing),
            row("t.switch", &run_switch),
            row("t.switchfail", &run_switch_then_fail),
            row("t.args", &run_echo_args),
            row("t.editor", &run_enter_editor),
        };
        CommandSpec disabled = row("t.disabled", &run_add);
        disabled.enabled = &never;
        s.extra_commands.push_back(disabled);
    }

    DocState& doc() { return s.docs[s.current]; }

    Session s = Session::empty();
};

std::string text_of(const EngineResult<JsonValue>& r) {
    return r.ok() ? "ok" : r.error().text();
}

std::string too_large(std::string_view command, Handle h) {
    return "invalid parameters for `" + std::string(command) +
           "`: the result is too large: object " + h.hex() +
           " would get infinite or undefined coordinates. Nothing was changed";
}

TEST_F(Execute, RefusalsComeBeforeTheRunner) {
    const auto before = doc().drawing;
    EXPECT_EQ(text_of(s.execute("t.nosuch", nullptr)), "unknown command `t.nosuch`");
    EXPECT_EQ(text_of(s.execute("t.disabled", nullptr)),
              "command `t.disabled` is not available right now: select something first");

    s.hooks.refused_in_editor = [](const Session&, std::string_view name) {
        return name == "t.add" ? std::optional<UserText>(UserText("not while editing Door"))
                               : std::nullopt;
    };
    EXPECT_EQ(text_of(s.execute("t.add", nullptr)),
              "command `t.add` is not available right now: not while editing Door");
    EXPECT_TRUE(s.execute("t.nothing", nullptr).ok());

    EXPECT_EQ(doc().drawing, before);
    EXPECT_TRUE(doc().undo.empty());
}

// What one call leaves behind, for the table below.
struct ExecuteCase {
    const char* command;
    std::string error; // empty: the runner's value comes back
    bool changed;      // the drawing differs from before
    std::size_t undo_steps;
};

TEST_F(Execute, OutcomeOfOneCall) {
    const std::vector<ExecuteCase> cases = {
        // No change, no step.
        {"t.nothing", "", false, 0},
        // A change becomes one step.
        {"t.add", "", true, 1},
        // A command that is not undoable records nothing and is not checked.
        {"t.addplain", "", true, 0},
        {"t.infplain", "", true, 0},
        // The runner's own error comes back as it is, and its change goes.
        {"t.addfail", "invalid parameters for `t.addfail`: `x` is missing", false, 0},
        // A row that is not undoable keeps what its runner did: such commands
        // look after their own state (undo history, the document list).
        {"t.addplainfail", "invalid parameters for `t.addfail`: `x` is missing", true, 0},
        // A runner that throws: the internal error, nothing kept.
        {"t.throw", "internal error in `t.throw` (the drawing was kept as it was): boom", false, 0},
        {"t.thrownothing",
         "internal error in `t.thrownothing` (the drawing was kept as it was): panic", false, 0},
    };
    for (const ExecuteCase& c : cases) {
        SCOPED_TRACE(c.command);
        Session fresh = Session::empty();
        fresh.new_drawing(true);
        fresh.extra_commands = s.extra_commands;
        const auto before = fresh.docs[0].drawing;
        const std::uint64_t revision = fresh.docs[0].revision;
        const auto r = fresh.execute(c.command, nullptr);
        EXPECT_EQ(c.error.empty() ? "ok" : c.error, text_of(r));
        EXPECT_EQ(c.changed, fresh.docs[0].drawing != before);
        // Only a recorded step moves the counter.
        EXPECT_EQ(fresh.docs[0].revision, revision + c.undo_steps);
        ASSERT_EQ(c.undo_steps, fresh.docs[0].undo.size());
        if (c.undo_steps == 1) {
            EXPECT_EQ(fresh.docs[0].undo[0].label, "Test Title");
            EXPECT_EQ(fresh.docs[0].undo[0].drawing, before);
        }
    }
}

TEST_F(Execute, ArgumentsReachTheRunnerAndItsValueComesBack) {
    const nlohmann::json args = {{"center", {1, 2}}, {"radius", 5}};
    const auto r = s.execute("t.args", args);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->get(), args);
}

TEST_F(Execute, UndoStepKeepsTheSelectionFromBefore) {
    s.set_selection({Handle{0x10}, Handle{0x11}});
    ASSERT_TRUE(s.execute("t.add", nullptr).ok());
    ASSERT_EQ(doc().undo.size(), 1u);
    EXPECT_EQ(doc().undo[0].selection, (std::vector<Handle>{Handle{0x10}, Handle{0x11}}));
}

TEST_F(Execute, AThrowingRunnerGetsItsDrawingAndSelectionBack) {
    s.set_selection({Handle{0x10}});
    const auto before = doc().drawing;
    bool hook_ran = false;
    s.hooks.groups_after = [&](Session&, const DrawingPtr*) { hook_ran = true; };
    const auto r = s.execute("t.throw", nullptr);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(std::holds_alternative<EngineError::Internal>(r.error().v));
    EXPECT_EQ(doc().drawing, before);
    EXPECT_EQ(doc().selection, std::vector<Handle>{Handle{0x10}});
    EXPECT_FALSE(hook_ran);
}

// A session whose drawing holds the target line and whose undo and redo
// stacks both hold a step, with a selection of its own.
struct Settled {
    Session s = Session::empty();
    DrawingPtr before;
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
    std::deque<Snapshot> undo;
    std::deque<Snapshot> redo;
    int hooks_run = 0;

    explicit Settled(const std::vector<CommandSpec>& rows) {
        s.new_drawing(true);
        s.extra_commands = rows;
        g_target = add(s, line_to(1));
        EXPECT_TRUE(s.execute("t.add", nullptr).ok());
        EXPECT_TRUE(s.execute("t.add", nullptr).ok());
        EXPECT_TRUE(s.undo().ok());
        s.set_selection({Handle{0x10}});
        const DocState& doc = s.docs[s.current];
        before = doc.drawing;
        id = doc.id;
        revision = doc.revision;
        undo = doc.undo;
        redo = doc.redo;
        s.hooks.refedit_after = [this](Session&, const DrawingPtr&, std::string_view) {
            ++hooks_run;
            return std::optional<std::string>();
        };
        s.hooks.groups_after = [this](Session&, const DrawingPtr*) { ++hooks_run; };
        s.hooks.constraints_after = [this](Session&, const DrawingPtr*, bool) {
            ++hooks_run;
            return std::optional<std::string>();
        };
        s.hooks.assoc_after = [this](Session&, const DrawingPtr*, std::optional<std::uint64_t>) {
            ++hooks_run;
        };
    }
    // The hooks point back at it.
    Settled(const Settled&) = delete;
    Settled& operator=(const Settled&) = delete;

    // The document the run started on, wherever it is now.
    const DocState& doc() const {
        for (const DocState& d : s.docs)
            if (d.id == id) return d;
        ADD_FAILURE() << "the drawing was closed";
        return s.docs.front();
    }
};

bool same_steps(const std::deque<Snapshot>& a, const std::deque<Snapshot>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const Snapshot& x, const Snapshot& y) {
            return x.label == y.label && x.drawing == y.drawing && x.selection == y.selection;
        });
}

TEST_F(Execute, AFailedRunLeavesNoTrace) {
    struct Failing {
        const char* command;
        nlohmann::json args;
        std::string error;
    };
    const std::vector<Failing> cases = {
        {"t.edit", {{"fail", true}}, "`to` is out of range"},
        {"t.addfail", nullptr, "invalid parameters for `t.addfail`: `x` is missing"},
        {"t.erasefail", nullptr, "no room"},
        // Its own error, not the refusal of the infinite number it left.
        {"t.inffail", nullptr, "half way"},
        // Rolled back on the drawing it started on, which is no longer current.
        {"t.switchfail", nullptr, "the other drawing is read-only"},
        {"t.throw", nullptr, "internal error in `t.throw` (the drawing was kept as it was): boom"},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.command);
        Settled f(s.extra_commands);
        EXPECT_EQ(text_of(f.s.execute(c.command, c.args)), c.error);
        const DocState& doc = f.doc();
        EXPECT_EQ(doc.drawing, f.before);
        const zendral_model::EntityPtr* target = doc.drawing->entity(g_target);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ((*target)->kind, line_to(1));
        EXPECT_EQ(doc.drawing->model.size(), 2u); // the target and the step not undone
        EXPECT_EQ(doc.selection, std::vector<Handle>{Handle{0x10}});
        EXPECT_TRUE(same_steps(doc.undo, f.undo));
        EXPECT_TRUE(same_steps(doc.redo, f.redo)); // a new step would have emptied it
        EXPECT_EQ(doc.revision, f.revision);
        EXPECT_EQ(f.hooks_run, 0);
    }
}

TEST_F(Execute, TheSameRunnerSucceedingRecordsItsStep) {
    Settled f(s.extra_commands);
    ASSERT_TRUE(f.s.execute("t.edit", {{"fail", false}}).ok());
    const DocState& doc = f.doc();
    ASSERT_NE(doc.drawing, f.before);
    EXPECT_EQ((*doc.drawing->entity(g_target))->kind, line_to(99));
    EXPECT_EQ(doc.selection, std::vector<Handle>{g_target});
    ASSERT_EQ(doc.undo.size(), f.undo.size() + 1);
    EXPECT_EQ(doc.undo.back().label, "Test Title");
    EXPECT_EQ(doc.undo.back().drawing, f.before);
    EXPECT_EQ(doc.undo.back().selection, std::vector<Handle>{Handle{0x10}});
    EXPECT_TRUE(doc.redo.empty());
    EXPECT_EQ(doc.revision, f.revision + 1);
    EXPECT_EQ(f.hooks_run, 4);
}

TEST_F(Execute, AFailedHistoryCommandKeepsTheStepItMoved) {
    // A command whose job is the undo history is not rolled back: putting the
    // drawing back alone would leave the step it moved on the redo stack while
    // the drawing shows it done.
    ASSERT_TRUE(s.execute("t.add", nullptr).ok());
    const auto done = doc().drawing;
    const auto older = doc().undo.back().drawing;
    EXPECT_EQ(text_of(s.execute("t.stepfail", nullptr)), "stopped after one step");
    EXPECT_EQ(doc().drawing, older);
    EXPECT_TRUE(doc().undo.empty());
    ASSERT_EQ(doc().redo.size(), 1u);
    EXPECT_EQ(doc().redo.back().drawing, done);
    ASSERT_TRUE(s.redo().ok());
    EXPECT_EQ(doc().drawing, done);
}

TEST_F(Execute, NonFiniteResultIsRefusedAndRolledBack) {
    for (const char* command : {"t.inf", "t.circle"}) {
        SCOPED_TRACE(command);
        Session fresh = Session::empty();
        fresh.new_drawing(true);
        fresh.extra_commands = s.extra_commands;
        fresh.set_selection({Handle{0x20}});
        const auto before = fresh.docs[0].drawing;
        const std::uint64_t revision = fresh.docs[0].revision;
        const auto r = fresh.execute(command, nullptr);
        EXPECT_EQ(text_of(r), too_large(command, g_added));
        EXPECT_EQ(fresh.docs[0].drawing, before);
        EXPECT_EQ(fresh.docs[0].selection, std::vector<Handle>{Handle{0x20}});
        EXPECT_TRUE(fresh.docs[0].undo.empty());
        EXPECT_EQ(fresh.docs[0].revision, revision);
    }
}

TEST_F(Execute, NonFiniteDataAlreadyThereDoesNotFailLaterCommands) {
    add(s, line_to(kInf)); // as if read from a file
    const auto before = doc().drawing;
    EXPECT_TRUE(s.execute("t.add", nullptr).ok());
    EXPECT_NE(doc().drawing, before);
    EXPECT_EQ(doc().undo.size(), 1u);
}

TEST_F(Execute, RefuseNonFiniteByIdentityAndForTheCurrentDocument) {
    const auto before = doc().drawing;
    const std::uint64_t id = doc().id;
    s.set_selection({Handle{0x30}});
    const Handle bad = add(s, line_to(kInf));
    s.set_selection({bad});

    // A document that is not open is not checked.
    EXPECT_TRUE(s.refuse_non_finite(id + 1000, before, {}, "line").ok());
    EXPECT_NE(doc().drawing, before);

    const auto r = s.refuse_non_finite(id, before, {Handle{0x30}}, "line");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), too_large("line", bad));
    EXPECT_EQ(doc().drawing, before);
    EXPECT_EQ(doc().selection, std::vector<Handle>{Handle{0x30}});

    // Unchanged: nothing to say.
    EXPECT_TRUE(s.refuse_non_finite(std::nullopt, before, {}, "line").ok());
}

TEST_F(Execute, UndoStepGoesToTheDrawingTheRunnerStartedOn) {
    const std::uint64_t first_id = doc().id;
    const auto before = doc().drawing;
    ASSERT_TRUE(s.execute("t.switch", nullptr).ok());
    ASSERT_EQ(s.docs.size(), 2u);
    EXPECT_EQ(s.current, 1u);
    EXPECT_EQ(s.docs[0].id, first_id);
    ASSERT_EQ(s.docs[0].undo.size(), 1u);
    EXPECT_EQ(s.docs[0].undo[0].drawing, before);
    EXPECT_TRUE(s.docs[1].undo.empty());
}

TEST_F(Execute, UnderALispProgramOnlyTheCounterMoves) {
    s.lisp.busy = [](const Session&) { return true; };
    const std::uint64_t revision = doc().revision;
    ASSERT_TRUE(s.execute("t.add", nullptr).ok());
    EXPECT_TRUE(doc().undo.empty());
    EXPECT_EQ(doc().revision, revision + 1);

    // A failed command inside the program is rolled back alone; the counter
    // stays.
    const auto program_so_far = doc().drawing;
    EXPECT_FALSE(s.execute("t.addfail", nullptr).ok());
    EXPECT_EQ(doc().drawing, program_so_far);
    EXPECT_TRUE(doc().undo.empty());
    EXPECT_EQ(doc().revision, revision + 1);

    // A busy slot that answers false is no program running.
    s.lisp.busy = [](const Session&) { return false; };
    ASSERT_TRUE(s.execute("t.add", nullptr).ok());
    EXPECT_EQ(doc().undo.size(), 1u);
}

TEST_F(Execute, HooksRunInOrderWithWhatTheyNeed) {
    std::vector<std::string> calls;
    const auto before = doc().drawing;
    const std::uint64_t id = doc().id;
    s.hooks.refedit_after = [&](Session&, const DrawingPtr& b, std::string_view name) {
        calls.push_back("refedit " + std::string(name) + (b == before ? " before" : " ?"));
        return std::optional<std::string>();
    };
    s.hooks.groups_after = [&](Session&, const DrawingPtr* b) {
        calls.push_back(std::string("groups") + (b && *b == before ? " before" : " ?"));
    };
    s.hooks.constraints_after = [&](Session&, const DrawingPtr* b, bool infer) {
        calls.push_back(std::string("constraints") + (b && *b == before ? " before" : " ?") +
                        (infer ? " infer" : " no-infer"));
        return std::optional<std::string>();
    };
    s.hooks.assoc_after = [&](Session&, const DrawingPtr* b, std::optional<std::uint64_t> doc) {
        calls.push_back(std::string("assoc") + (b && *b == before ? " before" : " ?") +
                        (doc == id ? " doc" : " ?"));
    };
    ASSERT_TRUE(s.execute("t.add", nullptr).ok());
    EXPECT_EQ(calls, (std::vector<std::string>{"refedit t.add before", "groups before",
                                               "constraints before infer", "assoc before doc"}));

    // A failed runner is rolled back and nothing runs after it.
    calls.clear();
    (void)s.execute("t.addfail", nullptr);
    EXPECT_TRUE(calls.empty());
    // One that is not undoable asks for no inference, also when it fails.
    for (const char* command : {"t.addplain", "t.addplainfail"}) {
        calls.clear();
        (void)s.execute(command, nullptr);
        ASSERT_EQ(calls.size(), 4u) << command;
        EXPECT_EQ(calls[2], "constraints ? no-infer") << command; // `before` moved on above
    }
}

TEST_F(Execute, WithoutADrawingTheHooksGetNothingToCompare) {
    Session bare = Session::empty();
    bare.extra_commands = s.extra_commands;
    std::vector<std::string> calls;
    bare.hooks.refedit_after = [&](Session&, const DrawingPtr&, std::string_view) {
        calls.push_back("refedit");
        return std::optional<std::string>();
    };
    bare.hooks.groups_after = [&](Session&, const DrawingPtr* b) {
        calls.push_back(b ? "groups drawing" : "groups none");
    };
    bare.hooks.assoc_after = [&](Session&, const DrawingPtr* b, std::optional<std::uint64_t> d) {
        calls.push_back(b || d ? "assoc something" : "assoc none");
    };
    ASSERT_TRUE(bare.execute("t.nothing", nullptr).ok());
    EXPECT_EQ(calls, (std::vector<std::string>{"groups none", "assoc none"}));
}

TEST_F(Execute, ReferenceEditingMessageRefusesASuccess) {
    s.hooks.refedit_after = [](Session&, const DrawingPtr&, std::string_view) {
        return std::optional<std::string>("Objects outside the working set cannot change.");
    };
    EXPECT_EQ(text_of(s.execute("t.add", nullptr)),
              "Objects outside the working set cannot change.");
    // A runner that failed keeps its own error.
    EXPECT_EQ(text_of(s.execute("t.addfail", nullptr)),
              "invalid parameters for `t.addfail`: `x` is missing");
}

TEST_F(Execute, EnteringTheBlockEditorSkipsTheUpkeepHooks) {
    int upkeep = 0;
    s.hooks.groups_after = [&](Session&, const DrawingPtr*) { ++upkeep; };
    s.hooks.constraints_after = [&](Session&, const DrawingPtr*, bool) {
        ++upkeep;
        return std::optional<std::string>();
    };
    s.hooks.assoc_after = [&](Session&, const DrawingPtr*, std::optional<std::uint64_t>) {
        ++upkeep;
    };
    ASSERT_TRUE(s.execute("t.editor", nullptr).ok());
    EXPECT_EQ(upkeep, 0);
    // Inside the editor, ordinary commands get them again.
    ASSERT_TRUE(s.execute("t.add", nullptr).ok());
    EXPECT_EQ(upkeep, 3);
}

} // namespace
