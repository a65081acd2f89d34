// UNDO with its modes, U, REDO and MREDO, by JSON and typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/edit/edit.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using json = nlohmann::json;
using Labels = std::vector<std::string>;
namespace edit = zendral_engine::cmd::edit;

// An undoable command that adds one point entity at {x, 0}; its steps are
// labelled "Dot".
EngineResult<JsonValue> run_dot(Session& s, const json& args) {
    // Missing arguments or a missing `x` give 0, so `t.dot` also runs with no arguments. The whole
    // numbers that `dots` passes are converted to double here.
    const double x = args.is_object() && args.contains("x") ? args["x"].get<double>() : 0.0;
    auto added = s.add_entity(zendral_model::EntityKind{zendral_model::Point{{x, 0, 0}, 0.0}});
    if (!added) return zendral_base::fail(added.error());
    return JsonValue(json::object());
}

// Row for the command that fills the undo stack in these tests. The title matters as much as the
// flag: it is the label that comes back in `undone`, in `redone` and in the echoed messages.
CommandSpec dot_row() {
    CommandSpec spec;
    spec.name = "t.dot";
    spec.title = "Dot";
    spec.enabled = &has_doc;
    spec.run = &run_dot;
    // Without this flag a run would leave nothing for UNDO to take back, and the tests count on
    // one step for each run.
    spec.undoable = true;
    return spec;
}

// Asks for points until Enter; offers no Undo keyword.
class WaitM : public Interactive {
  public:
    std::string name() const override { return "T.WAIT"; }
    Prompt prompt(const Session&) override {
        return Prompt::make("Specify a point", Accept{.point = true, .enter = true});
    }
    // Whatever is given, Enter included, the command asks on. It cannot finish by itself, so it
    // stays in `s.running` until another command cancels it.
    EngineResult<Step> input(Session&, Input) override { return Step::Continue; }
};

// The pointer is turned into one to the base class before it is returned, which leaves only the
// wrapping into the result to the return statement.
EngineResult<std::unique_ptr<Interactive>> start_wait(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<WaitM>());
}

// An interactive row has a starter in place of `run`. It is not marked undoable, so the labels in
// the tests come from `t.dot` or from steps pushed by hand.
CommandSpec wait_row() {
    CommandSpec spec;
    spec.name = "t.wait";
    spec.title = "Wait";
    spec.interactive = true;
    spec.starter = &start_wait;
    spec.enabled = &has_doc;
    return spec;
}

// GoogleTest builds a new fixture for each test, so steps, marks, open groups and the control mode
// do not carry over from one test to the next.
struct Undo : ::testing::Test {
    zendral_engine::testing::Harness h;
    // Refers into `h`, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    Session& s = h.session();

    void SetUp() override {
        h.add_command(dot_row());
        h.add_command(wait_row());
    }
    // Looks the document up at each call, so it follows `s.current`. The tests use it to reach the
    // stacks and the control settings without going through a command.
    DocState& doc() { return s.docs[s.current]; }
    std::size_t entities() const { return h.drawing().model.size(); }
    // Makes n steps with points at x = 0 to n - 1. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void dots(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(s.execute("t.dot", json{{"x", i}}));
    }
    // Runs a command that is expected to succeed. A failure is recorded with its text and a null
    // value is returned, so the result is not read when it holds an error.
    json run(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r) << (r ? "" : r.error().text());
        return r ? r->get() : json();
    }
    // The reverse of `run`: the command must fail, and its text is returned. An unexpected success
    // gives an empty text, which matches none of the expected messages.
    std::string error(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_FALSE(r);
        return r ? std::string() : r.error().text();
    }
};

// Anything but a positive whole number counts as 1 and is not refused. The text "3" is not parsed,
// so it takes back one of the three dots, where the number 2 takes back two.
TEST_F(Undo, CountIsReadLeniently) {
    struct Case {
        json count;
        std::size_t undone;
    };
    const Case cases[] = {{0, 1}, {2, 2}, {"3", 1}, {-2, 1}, {2.5, 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        dots(3);
        const json r = run("undo", json{{"count", c.count}});
        EXPECT_EQ(r["undone"].size(), c.undone) << c.count.dump();
        // At most two dots are left here, so 10 clears the stack and the next round starts from
        // nothing. It also shows that asking for more steps than there are is no error.
        run("undo", json{{"count", 10}});
    }
    // More than 1000 asked: 1000 at most.
    for (int i = 0; i < 1005; ++i) doc().push_undo(Snapshot{"Step", {}, doc().drawing});
    EXPECT_EQ(run("undo", json{{"count", 5000}})["undone"].size(), 1000u);
}

TEST_F(Undo, CountReportsLabelsNewestFirstOrThatAllIsUndone) {
    // The whole reply is compared, so with an empty stack there must be no `undone` key at all.
    EXPECT_EQ(run("undo", json::object()), (json{{"message", "Everything has been undone"}}));
    dots(1);
    // Pushed by hand with the drawing as it is now, so undoing "Move" changes no entity. The count
    // falls from 1 to 0 through the "Dot" below it.
    doc().push_undo(Snapshot{"Move", {}, doc().drawing});
    EXPECT_EQ(run("undo", json{{"count", 2}}),
              (json{{"message", "Move, Dot"}, {"undone", Labels{"Move", "Dot"}}}));
    EXPECT_EQ(entities(), 0u);
}

TEST_F(Undo, BackGoesToTheLastLiveMark) {
    // No mark and no confirmation: nothing happens.
    dots(2);
    // Without a mark, Back would go down to the very first step, so it needs a yes. An explicit
    // false stops it.
    const json refused = run("undo", json{{"mode", "back"}, {"confirm", false}});
    EXPECT_EQ(refused["message"], "Nothing undone");
    EXPECT_FALSE(refused.contains("undone"));
    EXPECT_EQ(entities(), 2u);

    // A mark at depth 0, one at depth 2, then one more dot.
    run("undo", json{{"count", 2}});
    run("undo", json{{"mode", "mark"}});
    dots(2);
    run("undo", json{{"mode", "mark"}});
    // Both the stack and the newest mark are at depth 2, so no step is undone. The mark is still
    // used up and `marks` falls from 2 to 1. `undone` is present but empty, unlike in the refusal
    // above, where the key is missing.
    const json at_mark = run("undo", json{{"mode", "back"}});
    EXPECT_EQ(at_mark["message"], "Back at the mark");
    EXPECT_EQ(at_mark["undone"], json::array());
    EXPECT_EQ(at_mark["marks"], 1);
    // The mark at the current depth is used up; the next Back goes to the one
    // set at depth 0: everything.
    dots(1);
    // The mode is read without regard to case or outer spaces. Three labels come back: the two
    // dots from before the used mark and the one added after it.
    const json back = run("undo", json{{"mode", " BACK "}});
    EXPECT_EQ(back["undone"], (Labels{"Dot", "Dot", "Dot"}));
    EXPECT_EQ(back["marks"], 0);
    EXPECT_EQ(entities(), 0u);
    // No mark left, confirmation taken as given: everything, which is nothing now.
    EXPECT_EQ(run("undo", json{{"mode", "back"}})["message"], "Everything has been undone");
}

TEST_F(Undo, AGroupBecomesOneStep) {
    // "Group" is taken as another word for begin, though the message for a bad mode does not list
    // it.
    EXPECT_EQ(run("undo", json{{"mode", " Group "}})["message"], "Group begun");
    // Groups do not nest: a second begin closes the open group and starts another.
    EXPECT_EQ(run("undo", json{{"mode", "begin"}})["message"], "Group ended; new group begun");
    dots(2);
    const json ended = run("undo", json{{"mode", "end"}});
    EXPECT_EQ(ended["message"], "Group ended");
    // The value with the default settings and no group open. The other tests change it bit by bit
    // from here.
    EXPECT_EQ(ended["undoctl"], 53);
    // Ending without an open group is a plain message, not an error, which `run` checks by
    // expecting success.
    EXPECT_EQ(run("undo", json{{"mode", "end"}})["message"], "No group to end");
    // No count means one step. That one step takes both dots with it, as the entity count of 0
    // shows.
    EXPECT_EQ(run("undo", json::object())["undone"], (Labels{"Group"}));
    EXPECT_EQ(entities(), 0u);
    // An open group shows in the control bits.
    EXPECT_EQ(run("undo", json{{"mode", "begin"}})["undoctl"], 53 + 8);
}

TEST_F(Undo, ControlModes) {
    dots(2);
    run("undo", json{{"mode", "control"}, {"control", "one"}});
    // Marks need the full stack, so under One the command fails with an error and not with a
    // message.
    EXPECT_EQ(error("undo", json{{"mode", "Mark"}}), "UNDO Mark needs UNDO Control All.");
    // Setting the same option again is allowed and serves here to read the bits. The sum is 55,
    // which is 2 more than the 53 under All.
    EXPECT_EQ(run("undo", json{{"mode", "control"}, {"control", "one"}})["undoctl"],
              3 + 4 + 16 + 32);
    EXPECT_EQ(run("undo", json::object())["undone"], (Labels{"Dot"}));
    EXPECT_EQ(entities(), 1u);

    // Leaves a step that could be undone, so the errors below come from the mode and not from an
    // empty stack, which would give a message instead.
    dots(1);
    run("undo", json{{"mode", "control"}, {"control", "none"}});
    EXPECT_EQ(error("undo", json::object()),
              "Undo is turned off (UNDO Control None); UNDO Control All turns it on.");
    EXPECT_EQ(error("u", json::object()),
              "Undo is turned off (UNDO Control None); UNDO Control All turns it on.");
    // Turning undo on again does not bring old steps back: both stacks are empty although dots
    // were drawn before None.
    const json all = run("undo", json{{"mode", "control"}, {"control", "ALL"}});
    EXPECT_EQ(all["undoctl"], 53);
    EXPECT_TRUE(doc().undo.empty());
    EXPECT_TRUE(doc().redo.empty());

    // Auto accounts for 4 of the bits: 53 - 4 = 49.
    EXPECT_EQ(run("undo", json{{"mode", "auto"}, {"on", "off"}}),
              (json{{"marks", 0}, {"message", "UNDO Auto off"}, {"undoctl", 49}}));
    // Auto is still off from the step before, so clearing the layer bit gives 49 - 32 = 17. The
    // number 0 is read as no.
    EXPECT_EQ(run("undo", json{{"mode", "control"}, {"control", "layer"}, {"on", 0}})["undoctl"],
              17);
    // Here `on` may be left out, while mode auto insists on it.
    EXPECT_EQ(run("undo", json{{"mode", "control"}, {"control", "combine"}})["message"],
              "UNDO Control Combine set");
}

TEST_F(Undo, RefusedArguments) {
    const std::string bad_mode =
        "invalid parameters for `undo`: mode: count, mark, back, begin, end, auto or control";
    EXPECT_EQ(error("undo", json{{"mode", "sideways"}}), bad_mode);
    // A mode that is not text is refused like an unknown word. It is not treated as absent, which
    // would have meant a plain count.
    EXPECT_EQ(error("undo", json{{"mode", 3}}), bad_mode);
    // A text that `on_param` cannot read is handled as if `on` had not been given.
    EXPECT_EQ(error("undo", json{{"mode", "auto"}, {"on", "maybe"}}),
              "invalid parameters for `undo`: `on` (true/false) is required for mode auto");
    EXPECT_EQ(error("undo", json{{"mode", "control"}, {"control", "some"}}),
              "invalid parameters for `undo`: control: all, none, one, combine or layer");
    Session empty = Session::empty();
    // Called directly and not through `execute`, so that the function's own check for a document
    // gives the answer.
    auto r = edit::run_undo(empty, json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no active document");
}

// `on_param` works on the arguments alone, so no session is needed. An empty optional means "not
// readable" and leaves the decision to the caller.
TEST(UndoOnParam, ReadsYesAndNoInTheirForms) {
    struct Case {
        json value;
        std::optional<bool> expected;
    };
    // Whole numbers are yes unless 0, so -3 is yes, while 0.5 is not readable. The long number is
    // 2^64 - 1, which does not fit a signed 64-bit integer, and it is not readable either. Texts
    // are trimmed and case folded.
    const Case cases[] = {
        {true, true},
        {false, false},
        {1, true},
        {0, false},
        {-3, true},
        {" YES ", true},
        {"on", true},
        {"y", true},
        {"Off", false},
        {"n", false},
        {"0", false},
        {"", std::nullopt},
        {"maybe", std::nullopt},
        {0.5, std::nullopt},
        {json::parse("18446744073709551615"), std::nullopt},
        {nullptr, std::nullopt},
        {json::array(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit::on_param(json{{"on", c.value}}, "on"), c.expected) << c.value.dump();
    }
    // Arguments that are not an object give no value instead of an exception.
    EXPECT_EQ(edit::on_param(json::array(), "on"), std::nullopt);
}

TEST_F(Undo, RedoAndMredo) {
    // Unlike `undo` on an empty stack, the reply keeps its list, as an empty array.
    EXPECT_EQ(run("redo", json::object()),
              (json{{"message", "Nothing to redo"}, {"redone", json::array()}}));
    dots(3);
    run("undo", json{{"count", 3}});
    // A count of 0 is read as 1, as for `undo`. Two steps remain, so the 3 asked for next gives
    // two labels and no error.
    EXPECT_EQ(run("redo", json{{"count", 0}})["redone"], (Labels{"Dot"}));
    EXPECT_EQ(run("redo", json{{"count", 3}})["redone"], (Labels{"Dot", "Dot"}));
    EXPECT_EQ(entities(), 3u);

    // U takes back one step whatever it is given.
    EXPECT_EQ(run("u", json{{"count", 5}})["undone"], (Labels{"Dot"}));
    // Together with the step that U took back, three steps now wait to be redone.
    run("undo", json{{"count", 2}});
    EXPECT_EQ(run("mredo", json{{"all", true}})["redone"], (Labels{"Dot", "Dot", "Dot"}));
    EXPECT_EQ(run("mredo", json{{"all", true}})["message"], "Nothing to redo");

    // A new step empties the redo stack.
    run("u", json::object());
    // The U just before left one step to redo. Without it the stack would be empty anyway and the
    // check below would prove nothing.
    dots(1);
    EXPECT_EQ(run("redo", json::object())["message"], "Nothing to redo");
}

TEST_F(Undo, RunningCommandIsCancelledFirst) {
    for (std::string_view name : {"undo", "redo", "mredo"}) {
        ASSERT_TRUE(h.type("t.wait"));
        ASSERT_TRUE(s.running);
        // Reading the echo also empties it, so the lines from typing `t.wait` do not get into the
        // comparison below.
        h.echoed();
        ASSERT_TRUE(s.execute(name, json::object()));
        EXPECT_FALSE(s.running) << name;
        // The cancel is the only line: run through `execute`, the three commands do not echo their
        // own message, as they do when typed.
        EXPECT_EQ(h.echoed(), Labels{"*Cancel*"}) << name;
    }
}

TEST_F(Undo, TypedUndo) {
    dots(2);
    ASSERT_TRUE(h.type("undo"));
    EXPECT_EQ(
        h.prompt(),
        "UNDO Enter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>:");
    // "be" is the short form of BEgin. A single "b" means Back, as used further down.
    ASSERT_TRUE(h.type("be"));
    EXPECT_EQ(h.echoed(), (Labels{"Command: UNDO", "Group begun"}));
    ASSERT_TRUE(h.type("undo"));
    ASSERT_TRUE(h.type("e"));
    EXPECT_EQ(h.echoed().back(), "Group ended");

    // A count must be a positive whole number.
    ASSERT_TRUE(h.type("undo"));
    h.echoed();
    (void)h.type("0");
    // The refused 0 does not end the command: the same question is put again, and the 1 typed next
    // answers it.
    EXPECT_EQ(h.echoed(), Labels{"Requires a positive integer."});
    EXPECT_EQ(
        h.prompt(),
        "UNDO Enter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>:");
    ASSERT_TRUE(h.type("1"));
    // The group closed above held no steps and left none behind, or "Group" would be undone here
    // before "Dot".
    EXPECT_EQ(h.echoed().back(), "Dot");
    EXPECT_EQ(entities(), 1u);

    // Back without a mark asks first; Enter says yes.
    ASSERT_TRUE(h.type("undo"));
    ASSERT_TRUE(h.type("b"));
    EXPECT_EQ(h.prompt(), "UNDO No mark: undo everything? [Yes/No] <Yes>:");
    // Takes the default in angle brackets, so the one dot left is undone.
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(entities(), 0u);
    EXPECT_EQ(h.prompt(), "Command:");

    // Auto and the Control choices.
    ASSERT_TRUE(h.type("undo"));
    ASSERT_TRUE(h.type("a"));
    EXPECT_EQ(h.prompt(), "UNDO Enter UNDO Auto mode or [ON/OFF] <ON>:");
    (void)h.type("maybe");
    EXPECT_EQ(h.echoed().back(), "Enter ON or OFF.");
    ASSERT_TRUE(h.type("off"));
    EXPECT_FALSE(doc().undo_ctl.auto_);

    // The three inputs are the command, Control and None. No step has to exist to change the mode.
    ASSERT_TRUE(h.type("undo"));
    ASSERT_TRUE(h.type("c"));
    ASSERT_TRUE(h.type("n"));
    EXPECT_EQ(doc().undo_ctl.mode, UndoControl::None);
    // Under None the first question is the control option.
    ASSERT_TRUE(h.type("undo"));
    EXPECT_EQ(h.prompt(),
              "UNDO Enter an UNDO control option or [All/None/One/Combine/Layer] <All>:");
    // The default is All, so typing UNDO and pressing Enter is enough to turn undo on again.
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(doc().undo_ctl.mode, UndoControl::All);
    EXPECT_EQ(h.echoed().back(), "UNDO Control All");
}

// MREDO has no default count, so its prompt ends without a value in angle brackets. "l" redoes one
// step of the three, and "+2" is read as 2 and redoes the rest.
TEST_F(Undo, TypedMredo) {
    dots(3);
    run("undo", json{{"count", 3}});
    ASSERT_TRUE(h.type("mredo"));
    EXPECT_EQ(h.prompt(), "MREDO Enter number of actions or [All/Last]:");
    for (std::string_view bad : {"-2", "0", "x"}) {
        h.echoed();
        (void)h.type(bad);
        EXPECT_EQ(h.echoed(), Labels{"Requires a positive integer."}) << bad;
        // A bad answer leaves the command waiting, which lets the loop type the next one without
        // starting again.
        EXPECT_TRUE(s.running);
    }
    ASSERT_TRUE(h.type("l"));
    EXPECT_EQ(h.echoed().back(), "Dot");
    EXPECT_EQ(entities(), 1u);
    ASSERT_TRUE(h.type("mredo"));
    ASSERT_TRUE(h.type("+2"));
    EXPECT_EQ(h.echoed().back(), "Dot, Dot");
    EXPECT_EQ(entities(), 3u);
    ASSERT_TRUE(h.type("mredo"));
    // With no default to take, Enter just ends the command.
    ASSERT_TRUE(h.enter());
    EXPECT_FALSE(s.running);
}

TEST_F(Undo, TypedUAndRedoEchoTheirMessage) {
    dots(1);
    ASSERT_TRUE(h.type("u"));
    // Typed, U asks nothing. The echo is the command line followed by the label, which is the same
    // text as `message` in the JSON reply.
    EXPECT_EQ(h.echoed(), (Labels{"Command: U", "Dot"}));
    ASSERT_TRUE(h.type("redo"));
    EXPECT_EQ(h.echoed(), (Labels{"Command: REDO", "Dot"}));
    EXPECT_EQ(entities(), 1u);
}

} // namespace
