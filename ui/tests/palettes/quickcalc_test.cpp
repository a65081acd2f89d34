// The calculator palette: evaluation through `cal` with the history, `ans`
// and the result left in the expression line; variables and their names;
// the unit lists and conversions; values picked from the drawing coming back
// from the command-line history; opening the panel; and the window's
// controls, each as the operation or command line it sends.
#include "palettes/quickcalc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "docking/docking_command.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/docking/docking.hpp"

namespace zendral_ui::palettes {
namespace {

using nlohmann::json;
using quickcalc::State;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_engine::Session;

// The tests compare this wrapped in an optional string, so the whole text is compared and not the
// address of the literal.
constexpr const char* kBadName =
    "A variable name starts with a letter and has only letters, digits and _";

// An application with one drawing whose `cal` runs are recorded.
struct Calc {
    CadApp app = CadApp::make(Session::empty());
    Calc() {
        // The call log is shared between tests, so it is emptied before the recorder is added.
        calls().clear();
        app.session.extra_commands.push_back(recording<"cal">());
        app.session.new_drawing(false);
    }
    // The command-line history of the session. The palette's own State::history is another list,
    // made of pairs of expression and result.
    std::vector<std::string>& history() { return app.session.history; }
};

TEST(QuickcalcText, NumberAndVariableTexts) {
    struct Case {
        double value;
        const char* text;
    };
    // Numbers are written out in plain digits and never with an exponent: 1e20 takes 21 digits and
    // 1e-7 seven decimals. Negative zero loses its sign.
    const Case cases[] = {
        {1.0, "1"},          {25.4, "25.4"}, {1e20, "100000000000000000000"},
        {1e-7, "0.0000001"}, {-2.5, "-2.5"}, {0.0, "0"},
        {-0.0, "0"},         {0.1, "0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(quickcalc::number_text(c.value), c.text) << c.text;
    EXPECT_EQ(quickcalc::number_text(std::nan("")), "NaN");
    EXPECT_EQ(quickcalc::number_text(1.0 / 0.0 * 1), "inf");
    EXPECT_EQ(quickcalc::number_text(-1e308 * 10), "-inf");
    // The largest double has 309 digits before the point. The text must hold them all, so a fixed
    // buffer of a smaller size would not do.
    EXPECT_EQ(quickcalc::number_text(1.7976931348623157e308).size(), 309u);

    // A number gives its text and an array a bracketed list without blanks. An element that is not
    // a number leaves its place empty, as in "[3,]", and a value that is neither gives an empty
    // text.
    EXPECT_EQ(veredazuz::var_text(json(2.5)), "2.5");
    EXPECT_EQ(veredazuz::var_text(json::array({3.0, 4.0})), "[3,4]");
    EXPECT_EQ(veredazuz::var_text(json::array({3.0, "x"})), "[3,]");
    EXPECT_EQ(veredazuz::var_text(json("text")), "");
}

TEST(QuickcalcText, ResultValueOfReplies) {
    struct Case {
        const char* reply;
        const char* value; // null: none
    };
    // A point goes before a value. The mere presence of "point" decides, so a null point gives no
    // result even though the value 2.0 stands beside it. Replies that are not objects give none
    // either.
    const Case cases[] = {
        {R"({"message": "5", "value": 5.0})", "5.0"},
        {R"({"point": [3.0, 4.0], "value": 1.0})", "[3.0,4.0]"},
        {R"({"value": null})", nullptr},
        {R"({"point": null, "value": 2.0})", nullptr},
        {R"({"message": "x"})", nullptr},
        {R"([1, 2])", nullptr},
        {R"(7)", nullptr},
    };
    for (const Case& c : cases) {
        const auto v = veredazuz::result_value(json::parse(c.reply));
        if (c.value == nullptr) {
            EXPECT_FALSE(v) << c.reply;
        } else {
            // The optional is dereferenced on the next line, so an empty one has to end the test
            // here.
            ASSERT_TRUE(v) << c.reply;
            EXPECT_EQ(v->get(), json::parse(c.value)) << c.reply;
        }
    }
}

TEST(QuickcalcEvaluate, ResultStandsInTheLineAndGoesIntoTheHistory) {
    Calc c;
    State s;
    // An expression of blanks is ignored: no command runs and the history gets no entry.
    s.expr = "   ";
    s.evaluate(c.app);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(s.history.empty());

    s.expr = " 2+3 ";
    // The blanks around the expression are cut before it is sent and before it is stored. The
    // result then replaces the text in the line, so the second run evaluates "5".
    s.evaluate(c.app);
    EXPECT_EQ(s.expr, "5");
    s.evaluate(c.app);
    const std::vector<std::pair<std::string, std::string>> expected = {{"2+3", "5"}, {"5", "5"}};
    EXPECT_EQ(s.history, expected);
    ASSERT_EQ(calls_of("cal").size(), 2u);
    EXPECT_EQ(calls_of("cal")[0].args, json::parse(R"({"expr": "2+3", "vars": {}})"));
    // The second run already sends the first result as `ans`.
    EXPECT_EQ(calls_of("cal")[1].args, json::parse(R"({"expr": "5", "vars": {"ans": 5.0}})"));
    EXPECT_EQ(c.history().back(), "5");

    // `ans` continues the next expression.
    s.expr = "ans*2";
    // The last result was 5, so `ans` makes this 10.
    s.evaluate(c.app);
    EXPECT_EQ(s.expr, "10");

    // A point leaves its comma text and its value.
    s.expr = "[1,2]+[2,2]";
    s.evaluate(c.app);
    EXPECT_EQ(s.expr, "3,4");
    ASSERT_TRUE(s.last);
    EXPECT_EQ(s.last->get(), json::array({3.0, 4.0}));
}

TEST(QuickcalcEvaluate, AnErrorIsShownAndChangesNothingElse) {
    Calc c;
    State s;
    s.expr = "2+3";
    s.evaluate(c.app);
    // The failing expression stays in the line so that it can be corrected. The history keeps its
    // one entry, and `ans` keeps the 5 of the run before.
    s.expr = "1/0";
    s.evaluate(c.app);
    ASSERT_TRUE(s.error);
    EXPECT_NE(s.error->find("division by zero"), std::string::npos) << *s.error;
    EXPECT_EQ(s.expr, "1/0");
    EXPECT_EQ(s.history.size(), 1u);
    ASSERT_TRUE(s.last);
    EXPECT_EQ(s.last->get(), json(5.0));
    // The message goes to two places: the palette's error field and the session's command-line
    // history.
    EXPECT_NE(c.history().back().find("division by zero"), std::string::npos);

    s.expr = "1+1";
    s.evaluate(c.app);
    EXPECT_FALSE(s.error);
}

TEST(QuickcalcEvaluate, HistoryKeepsTheNewestHundred) {
    Calc c;
    State s;
    // Evaluates 0 to 100, which is 101 runs. The entry for "0" is the one that falls out.
    for (int i = 0; i < 101; ++i) {
        s.expr = std::to_string(i);
        s.evaluate(c.app);
    }
    ASSERT_EQ(s.history.size(), 100u);
    EXPECT_EQ(s.history.front().first, "1");
    EXPECT_EQ(s.history.back().first, "100");
}

TEST(QuickcalcEvaluate, AnsIsSentOnlyWhileTheLastReplyCarriedAValue) {
    State s;
    // Put in directly, because the form refuses this name. It shows the order of precedence: the
    // last value is sent as `ans` only if no variable has taken the name.
    s.vars.emplace_back("ans", zendral_base::JsonBox(json(1.0)));
    s.last = zendral_base::JsonBox(json(9.0));
    // A variable of that name is kept over the last value.
    EXPECT_EQ(s.vars_json(), json::parse(R"({"ans": 1.0})"));
    s.vars.clear();
    EXPECT_EQ(s.vars_json(), json::parse(R"({"ans": 9.0})"));
    s.last.reset();
    // With neither a variable nor a last value the result is an empty object and not null.
    EXPECT_EQ(s.vars_json(), json::object());
}

TEST(QuickcalcVariables, NamesAreCheckedAndLowered) {
    Calc c;
    struct Case {
        const char* name;
        const char* stored; // null: refused
    };
    // The name is trimmed and lowered before it is checked, so "Pi", "E" and "ANS" meet the
    // reserved names. It must begin with a letter, and an underscore is fine after that.
    const Case cases[] = {{"Pi", nullptr}, {"E", nullptr},           {"ANS", nullptr},
                          {"1x", nullptr}, {"a-b", nullptr},         {"", nullptr},
                          {"  ", nullptr}, {" Width_2 ", "width_2"}, {"x1", "x1"}};
    for (const Case& k : cases) {
        State s;
        s.var_name = k.name;
        s.var_expr = "2*3";
        // The log is emptied for each name, so that a refused name can be shown to have made no
        // engine call.
        calls().clear();
        s.add_var(c.app);
        if (k.stored == nullptr) {
            EXPECT_EQ(s.error, std::optional<std::string>(kBadName)) << k.name;
            EXPECT_TRUE(s.vars.empty()) << k.name;
            // A refusal leaves the form as it was typed, with its capitals and blanks. Only a
            // variable that was added empties it.
            EXPECT_EQ(s.var_name, k.name);
            EXPECT_EQ(s.var_expr, "2*3");
            EXPECT_TRUE(calls().empty()) << k.name;
        } else {
            ASSERT_EQ(s.vars.size(), 1u) << k.name;
            EXPECT_EQ(s.vars[0].first, k.stored);
            EXPECT_EQ(s.vars[0].second.get(), json(6.0));
            EXPECT_TRUE(s.var_name.empty());
            EXPECT_TRUE(s.var_expr.empty());
            EXPECT_FALSE(s.error);
        }
    }
}

TEST(QuickcalcVariables, ReplacingLimitsAndValuesWithoutNumbers) {
    Calc c;
    State s;
    const auto add = [&](const std::string& name, const std::string& expr) {
        s.var_name = name;
        s.var_expr = expr;
        s.add_var(c.app);
    };
    add("a", "1");
    add("b", "[1,2]");
    // The new value may use other variables: [1,2]+[1,1] gives [2,3]. Replacing "a" takes out the
    // old entry and adds the new one at the end, so the order becomes b, a.
    add("a", "b+[1,1]");
    ASSERT_EQ(s.vars.size(), 2u);
    EXPECT_EQ(s.vars[0].first, "b");
    EXPECT_EQ(s.vars[1].first, "a");
    EXPECT_EQ(s.vars[1].second.get(), json::array({2.0, 3.0}));

    // An engine error keeps the form.
    add("y", "1/0");
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.var_name, "y");

    s.vars.clear();
    // Fills the list to its limit of fifty, with v0 to v49.
    for (int i = 0; i < 50; ++i) add("v" + std::to_string(i), std::to_string(i));
    ASSERT_EQ(s.vars.size(), 50u);
    // One name more does not make the list longer, yet the form is emptied as after a normal
    // addition.
    add("extra", "1");
    EXPECT_EQ(s.vars.size(), 50u);
    EXPECT_TRUE(s.var_name.empty());
    EXPECT_TRUE(s.var_expr.empty());
    // Replacing an existing name still works when the list is full, since the old entry goes out
    // as the new one comes in. The number stays at fifty.
    add("v3", "99");
    ASSERT_EQ(s.vars.size(), 50u);
    EXPECT_EQ(s.vars.back().first, "v3");
    EXPECT_EQ(s.vars.back().second.get(), json(99.0));
}

// `cal` answering every call with the same reply.
json& canned() {
    // Static, because the lambda that answers the calls captures nothing and has to reach the
    // reply by way of this function.
    static json reply;
    return reply;
}

TEST(QuickcalcVariables, AValueThatIsNotANumberAddsNothingSilently) {
    CadApp app = CadApp::make(Session::empty());
    zendral_engine::CommandSpec row = recording<"cal">();
    row.run = [](Session&, const json&) -> zendral_engine::EngineResult<zendral_engine::JsonValue> {
        return zendral_engine::JsonValue(canned());
    };
    app.session.extra_commands.push_back(row);
    State s;
    // A marker: the two replies below may neither clear this error nor put another in its place.
    s.error = "old";
    s.var_name = "z";
    s.var_expr = "1";
    // One reply has a null value and the other has none at all. Both count as no result, so no
    // variable is added and the name stays in the form.
    for (const char* reply : {R"({"message": "inf", "value": null})", R"({"message": "x"})"}) {
        canned() = json::parse(reply);
        s.add_var(app);
        EXPECT_TRUE(s.vars.empty()) << reply;
        EXPECT_EQ(s.var_name, "z");
        EXPECT_EQ(s.error, std::optional<std::string>("old"));
    }
    // An evaluation whose reply carries no value stops sending `ans`.
    s.last = zendral_base::JsonBox(json(1.0));
    // The last canned reply is still in use. Its message "x" fills the line, but without a value
    // the earlier 1.0 is dropped and not kept for `ans`.
    s.expr = "1";
    s.evaluate(app);
    EXPECT_FALSE(s.last);
    EXPECT_EQ(s.expr, "x");
}

TEST(QuickcalcUnits, FetchedOnceWithDefaultPairsAndConversions) {
    Calc c;
    State s;
    // The first request for the unit lists runs `cal` once and sets the default pair. The second
    // request below takes the kept lists, which the count of 1 shows.
    const auto lists = s.units(c.app);
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].key, "length");
    EXPECT_EQ(lists[3].key, "angle");
    // The position is checked against the list before it is used as an index.
    ASSERT_LT(s.from, lists[0].units.size());
    EXPECT_EQ(lists[0].units[s.from].first, "mm");
    EXPECT_EQ(lists[0].units[s.to].first, "in");
    (void)s.units(c.app);
    EXPECT_EQ(calls_of("cal").size(), 1u);

    struct Case {
        std::size_t kind;
        const char* value;
        const char* text;
    };
    // 25.4 mm is 1 inch. An empty value counts as 1, so 1 / 25.4 gives 0.039370078740157, and 180
    // degrees give pi. Both texts carry 14 significant digits.
    const Case cases[] = {
        {0, "25.4", "1"}, {0, "", "0.039370078740157"}, {3, "180", "3.1415926535898"}};
    for (const Case& k : cases) {
        s.kind = k.kind;
        // The positions for "from" and "to" belong to one category's list, so they are set anew
        // whenever the category changes.
        s.default_pair();
        s.conv_value = k.value;
        s.convert(c.app);
        EXPECT_EQ(s.conv_text, k.text) << k.value;
    }
    // The value goes out as the typed text, which leaves the reading of it to the engine. The
    // variables are still empty because a conversion does not set `ans`.
    EXPECT_EQ(calls_of("cal").back().args,
              json::parse(R"({"convert": {"type": "angle", "from": "deg", "to": "rad",
                              "value": "180"}, "vars": {}})"));

    // The default pair of each category.
    for (std::size_t kind = 0; kind < 4; ++kind) {
        s.kind = kind;
        s.default_pair();
        EXPECT_EQ(lists[kind].units[s.from].first, quickcalc::kCategories[kind].from);
        EXPECT_EQ(lists[kind].units[s.to].first, quickcalc::kCategories[kind].to);
    }

    // Positions outside the lists convert nothing.
    s.conv_text = "kept";
    calls().clear();
    // There are four categories, so 9 is out of range, as is the unit position 999 below. In both
    // cases no call is made and the old text stays.
    s.kind = 9;
    s.convert(c.app);
    s.kind = 0;
    s.from = 999;
    s.convert(c.app);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(s.conv_text, "kept");

    // A value the engine cannot read is shown as an error.
    s.default_pair();
    // The engine refuses this value. The error is shown, and the text of the last conversion is
    // not cleared.
    s.conv_value = "1/0";
    s.convert(c.app);
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.conv_text, "kept");
}

TEST(QuickcalcUnits, AFailedFetchLeavesEmptyListsAndConvertsNothing) {
    CadApp app = CadApp::make(Session::empty());
    calls().clear();
    zendral_engine::CommandSpec failing = recording<"cal">();
    failing.run = [](Session&,
                     const json&) -> zendral_engine::EngineResult<zendral_engine::JsonValue> {
        // The failing function replaces the recorder's own, so it has to note the call itself for
        // the count at the end.
        calls().push_back({"cal", nullptr});
        return zendral_base::fail(zendral_engine::EngineError::message("no units"));
    };
    app.session.extra_commands.push_back(failing);
    State s;
    const auto lists = s.units(app);
    ASSERT_EQ(lists.size(), 4u);
    for (const auto& l : lists) EXPECT_TRUE(l.units.empty());
    EXPECT_EQ(s.from, 0u);
    // The unit lists are empty, so even position 0 is outside them. The count stays at 1: the
    // conversion sends nothing and the failed fetch is not tried again.
    s.convert(app);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_FALSE(s.error);
}

TEST(QuickcalcPick, TheAnswerLineFillsTheExpressionByTheOperatorRule) {
    struct Case {
        const char* before;
        const char* line;
        const char* after;
    };
    // An answer is added when the expression ends in an operator, as "2*" and "(1+" do, and
    // otherwise replaces it, as with "7". Coordinates get brackets: "3,4" becomes "[3,4]". Other
    // text is taken as it stands, without the blanks around it.
    const Case cases[] = {
        {"2*", "VeredAzuz: 3,4", "2*[3,4]"},
        {"7", "VeredAzuz: 3,4", "[3,4]"},
        {"", "VeredAzuz:  5 ", "5"},
        {"(1+", "VeredAzuz: the lines are parallel", "(1+the lines are parallel"},
        {"9", "VeredAzuz:", "9"}, // too short to be an answer
        {"9", "Other: 1,2", "9"}, // not an answer
    };
    for (const Case& k : cases) {
        Calc c;
        State s;
        s.expr = k.before;
        // The pick is remembered as the length of the history at its start, which is the index of
        // the first line that can hold the answer.
        s.pick = c.history().size();
        c.history().push_back(k.line);
        // A line after the answer, so the search may not stop at the last line of the history.
        c.history().push_back("Command:");
        s.finish_pick(c.app);
        EXPECT_EQ(s.expr, k.after) << k.line;
        EXPECT_FALSE(s.pick);
    }
}

TEST(QuickcalcPick, LinesBeforeThePickAndAShortenedHistory) {
    Calc c;
    State s;
    c.history().push_back("VeredAzuz: 1,1");
    // The answer line was there before the pick began, so it lies in front of the remembered
    // position and is not taken.
    s.pick = c.history().size();
    s.finish_pick(c.app);
    EXPECT_EQ(s.expr, "");

    // The history lost lines meanwhile: the newest twenty are looked at.
    c.history().assign(30, "x");
    c.history()[5] = "VeredAzuz: 8";
    // Past the end of the 30 lines, so the search starts at 30 - 20 = 10. The answer at index 5 is
    // missed, and the one at index 15 is found.
    s.pick = 1000;
    s.finish_pick(c.app);
    EXPECT_EQ(s.expr, "");
    c.history()[15] = "VeredAzuz: 6";
    // Finishing a pick clears it even when nothing was found, so it is set again for the second
    // try.
    s.pick = 1000;
    s.finish_pick(c.app);
    EXPECT_EQ(s.expr, "6");
}

TEST(QuickcalcPick, APickedDistanceThroughTheCommand) {
    Calc c;
    State s;
    s.expr = "2*";
    s.start_pick(c.app, "Distance");
    ASSERT_TRUE(s.pick);
    EXPECT_TRUE(c.app.session.running);
    // Still running: nothing is taken.
    s.finish_pick(c.app);
    EXPECT_TRUE(s.pick);
    ASSERT_TRUE(c.app.run_cmdline("0,0"));
    // From 0,0 to 3,4 the distance is 5, which is added after the "2*".
    ASSERT_TRUE(c.app.run_cmdline("3,4"));
    EXPECT_FALSE(c.app.session.running);
    s.finish_pick(c.app);
    EXPECT_EQ(s.expr, "2*5");

    // Cancelled: the expression stays.
    s.start_pick(c.app, "Point");
    c.app.session.cancel();
    s.finish_pick(c.app);
    EXPECT_EQ(s.expr, "2*5");
    EXPECT_FALSE(s.pick);
}

TEST(QuickcalcOpen, FirstOpeningFloatsBesideTheCanvasLaterItComesBack) {
    struct Case {
        bool shown;
        canvas::Rect rect;
        std::vector<double> expected;
    };
    // The window is 300 wide and ends 16 short of the right edge: 1600 - 300 - 16 = 1284. The
    // height is the last number less 90, kept between 200 and 560: 450 gives 360, 950 is cut to
    // 560, and 250 is raised to 200. Without a shown canvas a fixed place is used.
    const Case cases[] = {
        {true, {0, 50, 1600, 950}, {1284, 74, 300, 560}},
        {true, {0, 50, 1600, 450}, {1284, 74, 300, 360}},
        {true, {0, 50, 1600, 250}, {1284, 74, 300, 200}},
        {false, {}, {904, 104, 300, 560}},
    };
    for (const Case& k : cases) {
        CadApp app = CadApp::make(Session::empty());
        app.canvas.shown = k.shown;
        app.canvas.rect = k.rect;
        const auto r = veredazuz::open(app);
        // The error is read only when the check fails, as the streamed part of an assertion is not
        // evaluated otherwise.
        ASSERT_TRUE(r) << r.error();
        const auto windows = app.ui_state.docking.layout.floating;
        ASSERT_EQ(windows.size(), 1u);
        const auto& rect = windows[0].rect;
        EXPECT_EQ((std::vector<double>{rect[0], rect[1], rect[2], rect[3]}), k.expected);
    }

    CadApp app = CadApp::make(Session::empty());
    ASSERT_TRUE(veredazuz::open(app));
    ASSERT_TRUE(docking::command(app, false, json{{"operation", "close"}, {"panel", "veredAzuz"}}));
    ASSERT_TRUE(app.run("qc", nullptr));
    EXPECT_TRUE(app.ui_state.docking.layout.contains(docking::Panel::VeredAzuz));
    // Still one floating window: the command brings the closed panel back and does not add another
    // beside it.
    EXPECT_EQ(app.ui_state.docking.layout.floating.size(), 1u);
}

// --- The window ---

struct Window {
    Calc calc;
    Toolkit toolkit;
    Window() {
        // The lambda holds the address of this object, so a Window has to stay where it was made
        // and must not be copied.
        toolkit.content = [this] { quickcalc::show(calc.app); };
    }
    // The palette keeps its state outside this struct. A test reads and changes the same state
    // that the drawn window uses.
    State& state() { return quickcalc::current_mut(); }
    // For labels that more than one widget carries, where the role tells them apart. It draws a
    // frame first to get current rectangles, and reports a failure if no widget matches.
    void click_role(std::string_view label, std::string_view role) {
        toolkit.frame();
        for (const control::Widget& c : toolkit.all(label))
            if (role == c.role)
                return toolkit.click_at(c.rect[0] + c.rect[2] / 2, c.rect[1] + c.rect[3] / 2);
        ADD_FAILURE() << "no " << role << " " << label;
    }
    bool enabled(std::string_view label) {
        toolkit.frame();
        const auto w = toolkit.widget(label);
        EXPECT_TRUE(w) << label;
        // A missing widget gives false as well, but the check above has then already marked the
        // test as failed.
        return w && w->enabled;
    }
};

TEST(QuickcalcWindow, EnterEvaluatesAndTheBoxKeepsTheFocus) {
    Window w;
    w.toolkit.frame();
    w.toolkit.click("Expression");
    w.toolkit.type("6*7");
    w.toolkit.press_enter();
    EXPECT_EQ(w.state().expr, "42");
    w.toolkit.frame();
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);
    // Typed without clicking the box again. That 42+1 gives 43 shows that the box took over the
    // result and the new text went behind it.
    w.toolkit.type("+1");
    w.toolkit.press_enter();
    EXPECT_EQ(w.state().expr, "43");
}

TEST(QuickcalcWindow, ActionsAndPaste) {
    Window w;
    EXPECT_FALSE(w.enabled("Paste to Command Line"));
    w.state().expr = " [[3,4]] ";
    EXPECT_TRUE(w.enabled("Paste to Command Line"));
    // Starts a command that waits for a point, so that the pasted text has a receiver. The command
    // has ended afterwards, which means the text between the brackets was accepted as its point.
    w.calc.app.start("point");
    w.toolkit.click("Paste to Command Line");
    EXPECT_FALSE(w.calc.app.session.running);
    EXPECT_EQ(w.state().expr, " [[3,4]] ");

    w.state().expr = "1+1";
    w.toolkit.frame();
    w.toolkit.click("=");
    EXPECT_EQ(w.state().expr, "2");
    w.state().error = "bad";
    w.toolkit.frame();
    w.toolkit.click("Clear");
    EXPECT_EQ(w.state().expr, "");
    EXPECT_FALSE(w.state().error);
}

TEST(QuickcalcWindow, PickButtonsWaitForThePick) {
    Window w;
    w.toolkit.frame();
    w.toolkit.click("Angle");
    ASSERT_TRUE(w.state().pick);
    // One open pick disables the four buttons together, so a second one cannot replace the
    // remembered position.
    for (const char* mode : {"Point", "Distance", "Angle", "Intersection"})
        EXPECT_FALSE(w.enabled(mode)) << mode;
    ASSERT_TRUE(w.calc.app.run_cmdline("0,0"));
    ASSERT_TRUE(w.calc.app.run_cmdline("1,1"));
    // Drawing the window is what finishes the pick; the test does not call finish_pick itself. The
    // line from 0,0 to 1,1 has an angle of 45 degrees.
    w.toolkit.frame();
    EXPECT_EQ(w.state().expr, "45");
    for (const char* mode : {"Point", "Distance", "Angle", "Intersection"})
        EXPECT_TRUE(w.enabled(mode)) << mode;
}

TEST(QuickcalcWindow, HistoryListsTheNewestTwentyAndFillsTheLine) {
    Window w;
    // With the entry added below there are 26, so the newest twenty begin at index 6: "e5" is not
    // drawn and "e6" is.
    for (int i = 0; i < 25; ++i)
        w.state().history.emplace_back("e" + std::to_string(i), "r" + std::to_string(i));
    w.state().history.emplace_back("p", "3,4");
    w.toolkit.frame();
    w.toolkit.frame();
    EXPECT_FALSE(w.toolkit.widget("e5"));
    EXPECT_TRUE(w.toolkit.widget("e6"));
    ASSERT_TRUE(w.toolkit.widget("p") && w.toolkit.widget("e24"));
    // The newest entry stands at the top.
    EXPECT_LT(w.toolkit.widget("p")->rect[1], w.toolkit.widget("e24")->rect[1]);
    // A click on a result puts a point into the line with brackets, ready for further calculation.
    // A click on an expression, as with "e10" below, replaces the line with its text.
    w.toolkit.click("3,4");
    EXPECT_EQ(w.state().expr, "[3,4]");
    w.toolkit.frame();
    w.toolkit.click("e10");
    EXPECT_EQ(w.state().expr, "e10");
    w.toolkit.frame();
    w.toolkit.click("Clear History");
    EXPECT_TRUE(w.state().history.empty());
}

TEST(QuickcalcWindow, ConverterControls) {
    Window w;
    w.toolkit.frame();
    w.toolkit.click("Convert");
    // The value box is empty, so 1 mm is converted to inches.
    EXPECT_EQ(w.state().conv_text, "0.039370078740157");
    w.toolkit.frame();
    w.state().expr = "2*";
    w.toolkit.frame();
    // The result is clicked by its own text. The line ends in an operator, so the number is added
    // and does not replace it.
    w.toolkit.click("0.039370078740157");
    EXPECT_EQ(w.state().expr, "2*0.039370078740157");

    // Choosing the current category again restores its pair.
    w.state().to = 0;
    w.toolkit.frame();
    w.click_role("Type", "combo");
    w.toolkit.frame();
    w.toolkit.click("Length");
    const auto lists = w.state().unit_lists.value();
    EXPECT_EQ(lists[0].units[w.state().to].first, "in");
    EXPECT_TRUE(w.state().conv_text.empty());

    w.toolkit.frame();
    w.click_role("From", "combo");
    w.toolkit.frame();
    // The list shows the second part of a unit, its label. The first part is the key that is sent
    // to the engine.
    w.toolkit.click(lists[0].units[0].second);
    EXPECT_EQ(w.state().from, 0u);
}

TEST(QuickcalcWindow, VariablesRowsAndForm) {
    Window w;
    for (const char* name : {"a", "b", "c"})
        w.state().vars.emplace_back(name, zendral_base::JsonBox(json(1.0)));
    w.toolkit.frame();
    const auto deletes = w.toolkit.all("\xC3\x97");
    ASSERT_EQ(deletes.size(), 3u);
    // The three buttons share one label, so the middle one is clicked by its rectangle, 2 units
    // inside its corner. Only "b" goes, and the order of the others stays.
    w.toolkit.click_at(deletes[1].rect[0] + 2, deletes[1].rect[1] + 2);
    ASSERT_EQ(w.state().vars.size(), 2u);
    EXPECT_EQ(w.state().vars[0].first, "a");
    EXPECT_EQ(w.state().vars[1].first, "c");

    w.state().expr = "1+";
    w.toolkit.frame();
    // A click on a variable's name follows the operator rule too: after "1+" the name is added.
    w.toolkit.click("c");
    EXPECT_EQ(w.state().expr, "1+c");

    w.toolkit.frame();
    w.toolkit.click("Name");
    w.toolkit.type("W");
    w.toolkit.click("Variable Expression");
    w.toolkit.type("[1,2]");
    w.toolkit.click("Add");
    ASSERT_EQ(w.state().vars.size(), 3u);
    EXPECT_EQ(w.state().vars[2].first, "w");
    EXPECT_EQ(w.state().vars[2].second.get(), json::array({1.0, 2.0}));
    EXPECT_TRUE(w.state().var_name.empty());
}

TEST(QuickcalcWindow, ANarrowPanelWrapsTheActionAndPickRows) {
    Window w;
    const auto top = [&](std::string_view label) {
        const auto found = w.toolkit.widget(label);
        EXPECT_TRUE(found) << label;
        // A missing widget gives 0 after the failed check, so the comparison goes on without
        // reading an empty optional.
        return found ? found->rect[1] : 0.0f;
    };
    w.toolkit.frames(2);
    EXPECT_EQ(top("="), top("Clear"));
    EXPECT_EQ(top("Point"), top("Distance"));
    EXPECT_EQ(top("Point"), top("Angle"));

    w.toolkit.content = [&w] {
        // The same palette is drawn in a child 150 units wide, which is too narrow for the whole
        // rows. The first buttons still share a line, and the later ones move down.
        ImGui::BeginChild("narrow", ImVec2(150.0f, 800.0f));
        quickcalc::show(w.calc.app);
        ImGui::EndChild();
    };
    w.toolkit.frames(2);
    EXPECT_EQ(top("="), top("Clear"));
    EXPECT_GT(top("Paste to Command Line"), top("Clear"));
    EXPECT_GT(top("Intersection"), top("Point"));
    // Every wrapped button stays inside the panel.
    for (const char* label : {"Paste to Command Line", "Intersection", "Angle"}) {
        const auto found = w.toolkit.widget(label);
        ASSERT_TRUE(found) << label;
        EXPECT_LE(found->rect[0], 150.0f) << label;
    }
}

} // namespace
} // namespace zendral_ui::palettes
