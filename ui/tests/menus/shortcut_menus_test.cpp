// The chrome's right-click menus as data, and what their packed ids do.
#include "menus/shortcut_menus.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../prompt_rig.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::shortcut_menus {
namespace {

using menus::Entry;
using menus::Item;
using menus::Submenu;
using zendral_engine::Session;

using rig::app_with_drawing;

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;

// Stand-ins for the layout commands, which record what they are given.
std::vector<std::string>& layout_log() {
    // The static lives as long as the process, so entries from one test are still there in the
    // next unless something clears the log.
    static std::vector<std::string> log;
    return log;
}

// The number is the count of layouts already in the drawing plus one, so a drawing that holds two
// gets "Layout3". The layout is only added, not made current, so a "set" line in the log can come
// only from a separate layout.set call.
EngineResult<JsonValue> fake_layout_new(Session& s, const json&) {
    auto d = s.doc_mut();
    // Leaving here, before the log is written, keeps a failed call out of the log.
    if (!d) return zendral_base::fail(d.error());
    // The count is taken before the push below, and the same number serves as both the name's
    // suffix and the layout's second argument.
    const auto n = static_cast<std::uint32_t>((*d)->layouts.size() + 1);
    const std::string name = "Layout" + std::to_string(n);
    (*d)->layouts.push_back(zendral_model::Layout::make(name, n));
    layout_log().push_back("new " + name);
    return JsonValue(json{{"name", name}});
}

// A missing or non-string "name" throws from the JSON library instead of coming back as an
// EngineResult error. It also needs an open drawing, because it indexes docs by current.
EngineResult<JsonValue> fake_layout_set(Session& s, const json& args) {
    const std::string name = args.at("name").get<std::string>();
    layout_log().push_back("set " + name);
    s.docs[s.current].layout = name;
    return JsonValue(json::object());
}

// Asks for an option, then (except for Template) a layout name. It knows no
// Copy option, so that keyword is refused.
class FakeLayout final : public zendral_engine::Interactive {
  public:
    std::string name() const override { return "LAYOUT"; }
    // Which question is asked depends only on option_: while it is empty the keyword prompt shows,
    // and once input() has stored a keyword the prompt asks for text.
    zendral_engine::Prompt prompt(const Session&) override {
        if (option_.empty())
            return zendral_engine::Prompt::make("Enter layout option", {})
                .kw({"Delete", "Rename", "Template"});
        return zendral_engine::Prompt::make("Enter layout name", {.text = true});
    }
    // A keyword moves the command on to its second question and a text ends it. Any other kind of
    // input changes nothing and leaves the command waiting.
    EngineResult<zendral_engine::Step> input(Session&, zendral_engine::Input in) override {
        if (const auto* k = std::get_if<zendral_engine::Input::Keyword>(&in.v)) {
            // The refusal comes before option_ is set and before anything is logged, so a refused
            // Copy leaves the command at its first question with no "option Copy" line.
            if (k->text == "Copy")
                return zendral_base::fail(zendral_engine::EngineError::message("No Copy here."));
            option_ = k->text;
            layout_log().push_back("option " + option_);
            return zendral_engine::Step::Continue;
        }
        if (const auto* t = std::get_if<zendral_engine::Input::Text>(&in.v)) {
            layout_log().push_back("name " + t->text);
            return zendral_engine::Step::Done;
        }
        return zendral_engine::Step::Continue;
    }

  private:
    // Empty until a keyword has been accepted.
    std::string option_;
};

// The fake rows belong to the returned app's session alone. Tests that start from app_with_drawing
// do not have them.
CadApp app_with_layout_commands() {
    CadApp app = app_with_drawing();
    // The log outlives each app, so it is emptied here; otherwise the exact comparisons in the
    // layout tests would also see earlier entries.
    layout_log().clear();
    zendral_engine::CommandSpec made;
    made.name = "layout.new";
    made.run = &fake_layout_new;
    zendral_engine::CommandSpec set;
    set.name = "layout.set";
    set.run = &fake_layout_set;
    app.session.extra_commands.push_back(made);
    app.session.extra_commands.push_back(set);
    // Unlike the two rows above, which run a plain function once, this one starts a FakeLayout
    // that stays running between inputs.
    app.session.extra_commands.push_back(rig::machine_row<FakeLayout>("layout"));
    return app;
}

// Each section as "label=id" pairs; a disabled item is marked with "-".
std::vector<std::string> outline(const Sections& sections) {
    std::vector<std::string> out;
    // A std::function, because the lambda calls itself by name to write out submenus, which a
    // lambda held in an auto variable could not do.
    const std::function<std::string(const std::vector<Entry>&)> line =
        [&](const std::vector<Entry>& entries) {
            std::string text;
            for (const Entry& e : entries) {
                if (!text.empty()) text += " | ";
                if (const auto* it = std::get_if<Item>(&e.v)) {
                    // For example, a disabled item reads "-Copy History=cmdline:copy", and a
                    // submenu with one item reads "Recent Commands{LINE=line}".
                    text += (it->enabled ? "" : "-") + it->label + "=" + it->command;
                } else {
                    const auto& s = std::get<Submenu>(e.v);
                    text += s.label + "{" + line(s.children) + "}";
                }
            }
            return text;
        };
    for (const auto& s : sections) out.push_back(line(s));
    return out;
}

// The model tab is recognised by its exact name. "Model" gets two items in its first section,
// while "model" is handled like any other layout name and gets Delete, Rename and Copy as well.
// The clicked tab's name is the last part of each id.
TEST(LayoutTabMenu, ModelOffersNoDeleteRenameOrCopy) {
    CadApp app = app_with_drawing();
    EXPECT_EQ(outline(layout_tab_entries(app, "Model")),
              (std::vector<std::string>{
                  "New Layout=layout:new:Model | From Template...=layout:template:Model",
                  "Page Setup Manager...=layout:pagesetup:Model | Print...=layout:plot:Model"}));
    const auto other = outline(layout_tab_entries(app, "model"));
    EXPECT_EQ(other[0], "New Layout=layout:new:model | From Template...=layout:template:model | "
                        "Delete Layout=layout:delete:model | Rename Layout=layout:rename:model | "
                        "Copy Layout=layout:copy:model");
}

// The second argument is the drawing's index, and it returns as the last part of the drawing ids.
// The rig's drawing has no path, so with it alone both Close All Other Drawings and Copy Full File
// Path show disabled.
TEST(DrawingTabMenu, CloseOthersNeedsTwoDrawingsAndCopyPathAPath) {
    CadApp app = app_with_drawing();
    const auto one = outline(drawing_tab_entries(app, 0));
    // An assertion that stops the test, since the lines below index up to one[3].
    ASSERT_EQ(one.size(), 4u);
    EXPECT_TRUE(one[0].starts_with("New")) << one[0];
    EXPECT_NE(one[0].find("=ui.open"), std::string::npos) << one[0];
    EXPECT_TRUE(one[1].starts_with("Save=drawing:qsave:0 | Save As...=drawing:ui.saveas:0"))
        << one[1];
    EXPECT_EQ(one[2], "Close=drawing:close:0 | -Close All Other Drawings=drawing:closeothers:0");
    EXPECT_EQ(one[3], "-Copy Full File Path=drawing:copypath:0");

    // Opening B brings both the second drawing and a path, so the two disabled items become
    // enabled together.
    app.session.open_drawing(zendral_model::Drawing::new_metric(), "B", "/tmp/b.dxf");
    const auto two = outline(drawing_tab_entries(app, 1));
    EXPECT_EQ(two[2], "Close=drawing:close:1 | Close All Other Drawings=drawing:closeothers:1");
    EXPECT_EQ(two[3], "Copy Full File Path=drawing:copypath:1");
}

// Each toggle offers the opposite of the layer's present state, and its argument holds the value
// to set. The frozen layer gets Thaw with "frozen":false, and the unlocked one gets Lock with
// "locked":true. A name that matches no layer gives no sections at all.
TEST(LayerMenu, FindsTheLayerIgnoringCaseAndFollowsItsFlags) {
    CadApp app = app_with_drawing();
    EXPECT_TRUE(layer_entries(app, "nosuch").empty());
    auto* d = *app.session.doc_mut();
    d->layers.front().frozen = true; // layer "0"
    const auto menu = outline(layer_entries(app, "0"));
    // The JSON library writes object keys in sorted order, so "frozen" and "locked" come before
    // "name" but "on" comes after it. The expected ids have to follow that order, not the order in
    // which the code fills in the keys.
    EXPECT_EQ(menu,
              (std::vector<std::string>{R"(Set Current=run:layer.current:{"name":"0"})",
                                        R"(Turn Off Layer=run:layer.set:{"name":"0","on":false} | )"
                                        R"(Thaw Layer=run:layer.set:{"frozen":false,"name":"0"} | )"
                                        R"(Lock Layer=run:layer.set:{"locked":true,"name":"0"})",
                                        R"(Delete Layer=run:layer.delete:{"name":"0"})",
                                        "Layer Properties Manager=ui.dialog.layers"}));
    const auto upper = outline(layer_entries(app, "DEFPOINTS"));
    ASSERT_FALSE(upper.empty());
    EXPECT_EQ(upper[0], R"(Set Current=run:layer.current:{"name":"DEFPOINTS"})")
        << "the name as the row writes it";
}

// Without a drawing the result is empty, rather than a menu of disabled items.
TEST(LayerMenu, NothingWithoutADrawing) {
    CadApp app = CadApp::make(Session::empty());
    EXPECT_TRUE(layer_entries(app, "0").empty());
}

// The recent commands section exists only once there is a command to list. When it appears it goes
// first and moves the others down by one: the history lines go from index 1 to 2, and Copy History
// from 2 to 3.
TEST(CommandLineMenu, SectionsAndCopyHistory) {
    CadApp app = app_with_drawing();
    const auto empty = outline(command_line_entries(app));
    ASSERT_EQ(empty.size(), 3u) << "no recent commands yet";
    EXPECT_EQ(empty[1],
              R"(Lines of Command History{0=run:ui.cmdline.lines:{"lines":0} | )"
              R"(1=run:ui.cmdline.lines:{"lines":1} | 3=run:ui.cmdline.lines:{"lines":3} | )"
              R"(5=run:ui.cmdline.lines:{"lines":5} | 8=run:ui.cmdline.lines:{"lines":8} | )"
              R"(12=run:ui.cmdline.lines:{"lines":12}})");
    EXPECT_TRUE(empty[2].starts_with("-Copy History=cmdline:copy")) << empty[2];

    // A command that was started and then cancelled still counts as recent. It also leaves
    // something in the history, which is why Copy History is enabled further down.
    app.start("line");
    app.session.cancel();
    const auto later = outline(command_line_entries(app));
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[0], "Recent Commands{LINE=line}");
    EXPECT_TRUE(later[1].starts_with("Dynamic Input=dynmode | ")) << later[1];
    EXPECT_NE(later[1].find("=ui.toggle.history"), std::string::npos);
    EXPECT_TRUE(later[3].starts_with("Copy History=cmdline:copy")) << later[3];

    // The history is replaced outright so the copied text can be compared exactly: lines are
    // joined by a line feed, with none after the last.
    app.session.history = {"first", "second"};
    std::string copied;
    choose(
        app, [&](std::string t) { copied = std::move(t); }, "cmdline:copy");
    EXPECT_EQ(copied, "first\nsecond");
}

TEST(PropertiesMenu, HidePaletteRunsTheDockCommand) {
    CadApp app = app_with_drawing();
    const auto menu = outline(properties_entries(app));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[1], R"(Hide Palette=run:ui.dock:{"operation":"close","panel":"properties"})");
}

// After "run:", the command ends at the next colon and the whole remainder is the argument, so the
// colon inside {"lines":5} stays part of the JSON.
TEST(ChooseRun, SplitsAtTheFirstColonAndBadJsonIsNull) {
    CadApp app = app_with_drawing();
    // An empty sink is enough, since none of these ids copies anything.
    const ClipboardSink none;
    choose(app, none, R"(run:ui.cmdline.lines:{"lines":5})");
    EXPECT_EQ(app.ui_state.historyLines, 5u);
    choose(app, none, "run:ui.cmdline.lines"); // no colon after the command: nothing
    EXPECT_EQ(app.ui_state.historyLines, 5u);
    // Set to false first, so that the toggle's result is known to be true.
    app.cmdline.history_expanded = false;
    choose(app, none, "run:ui.toggle.history:{not json");
    EXPECT_TRUE(app.cmdline.history_expanded) << "a null argument still runs the command";
}

// The layer does not exist, so the command fails. Exactly one new line means that the error is
// shown, and that the menu code and the command do not both report it.
TEST(ChooseRun, EngineErrorsAreEchoedOnce) {
    CadApp app = app_with_drawing();
    const std::size_t before = app.session.history.size();
    choose(app, {}, R"(run:layer.current:{"name":"nosuch"})");
    EXPECT_EQ(app.session.history.size(), before + 1);
}

// Opening B makes index 1 current, so an id for drawing 0 has to switch back before its command
// starts. The switch also leaves the start tab and drops the typed text. The index may carry a
// plus sign: "+0" is read as 0.
TEST(ChooseDrawing, OtherActionsSwitchToTheDrawingFirst) {
    CadApp app = app_with_drawing();
    app.session.open_drawing(zendral_model::Drawing::new_metric(), "B", std::nullopt);
    ASSERT_EQ(app.session.current, 1u);
    app.ui_state.startTab = true;
    app.cmdline.buffer = "typed";
    choose(app, {}, "drawing:tkw:+0");
    EXPECT_EQ(app.session.current, 0u);
    EXPECT_FALSE(app.ui_state.startTab);
    EXPECT_EQ(app.cmdline.buffer, "");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "tkw");
}

TEST(ChooseDrawing, BadIndexesDoNothingAndCopyPathNeedsAPath) {
    CadApp app = app_with_drawing();
    app.session.open_drawing(zendral_model::Drawing::new_metric(), "B", "/tmp/b.dxf");
    std::vector<std::string> copied;
    const ClipboardSink sink = [&](std::string t) { copied.push_back(std::move(t)); };
    // In turn: a negative index, one that is not a number, an empty one, one that is 2 to the
    // power 64 and so too large for 64 bits, and an id without an index part. None may start the
    // command or change the current drawing.
    for (const char* id : {"drawing:line:-1", "drawing:line:x",
                           "drawing:line:", "drawing:line:18446744073709551616", "drawing:line"}) {
        choose(app, sink, id);
        EXPECT_FALSE(app.session.running) << id;
        EXPECT_EQ(app.session.current, 1u) << id;
    }
    // Drawing 0 has no path and drawing 7 does not exist, so of the three calls only the last
    // reaches the sink.
    choose(app, sink, "drawing:copypath:0");
    choose(app, sink, "drawing:copypath:7");
    choose(app, sink, "drawing:copypath:1");
    EXPECT_EQ(copied, (std::vector<std::string>{"/tmp/b.dxf"}));
}

// The added line makes the drawing unsaved, so closing has to wait for an answer and sets
// app.closing. The quit flag stays false because only a drawing is being closed, not the program.
TEST(ChooseDrawing, CloseAsksThroughTheCloseSequence) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.session.add_entity({zendral_model::Line{}})); // unsaved now
    choose(app, {}, "drawing:close:0");
    ASSERT_TRUE(app.closing);
    // The queue holds drawing ids rather than indexes, which would shift as drawings close.
    EXPECT_EQ(app.closing->queue, (std::deque<std::uint64_t>{app.session.docs[0].id}));
    EXPECT_FALSE(app.closing->quit);

    CadApp none = CadApp::make(Session::empty());
    choose(none, {}, "drawing:close:0");
    EXPECT_FALSE(none.closing);
    ASSERT_FALSE(none.session.history.empty());
    EXPECT_EQ(none.session.history.back(), "Close: no drawing to close");
}

// The clicked name plays no part for "new": the name given to layout.set is the one that
// layout.new returned, "Layout3", not "Model".
TEST(ChooseLayout, NewLayoutIsMadeCurrentWhicheverTabWasClicked) {
    CadApp app = app_with_layout_commands();
    choose(app, {}, "layout:new:Model");
    EXPECT_EQ(layout_log(), (std::vector<std::string>{"new Layout3", "set Layout3"}));
    EXPECT_EQ(app.session.docs[0].layout, std::optional<std::string>("Layout3"));
}

TEST(ChooseLayout, OptionsGiveTheKeywordAndThenTheName) {
    struct Case {
        const char* id;
        std::vector<std::string> log;
        bool still_running;
    };
    // The name is everything after the second colon, so "Sheet: A" arrives whole. Template is
    // given only its keyword, so the command is still waiting afterwards, while rename and delete
    // also get the name and finish.
    const Case cases[] = {
        {"layout:rename:Layout1", {"option Rename", "name Layout1"}, false},
        {"layout:delete:Sheet: A", {"option Delete", "name Sheet: A"}, false},
        {"layout:template:Layout1", {"option Template"}, true},
        {"layout:plot:Layout2", {"set Layout2"}, false},
    };
    for (const Case& c : cases) {
        // A new app for each case also empties the log, so each comparison sees only its own
        // entries.
        CadApp app = app_with_layout_commands();
        app.cmdline.buffer = "typed";
        choose(app, {}, c.id);
        EXPECT_EQ(layout_log(), c.log) << c.id;
        EXPECT_EQ(app.session.running.has_value(), c.still_running) << c.id;
        EXPECT_EQ(app.cmdline.buffer, "") << c.id;
    }
}

// FakeLayout refuses the keyword, and its message must show up exactly once in the history.
TEST(ChooseLayout, ARefusedOptionIsEchoedOnce) {
    CadApp app = app_with_layout_commands();
    choose(app, {}, "layout:copy:Layout1");
    EXPECT_EQ(std::count(app.session.history.begin(), app.session.history.end(), "No Copy here."),
              1);
    EXPECT_TRUE(std::find(layout_log().begin(), layout_log().end(), "option Copy") ==
                layout_log().end());
}

// Even "layout:new", whose tab name is otherwise ignored, needs the second colon before it does
// anything. The whole history is compared, so an error message for one of these ids would fail the
// test too.
TEST(ChooseLayout, UnknownActionsAndMissingNamesDoNothing) {
    CadApp app = app_with_drawing();
    const auto before = app.session.history;
    choose(app, {}, "layout:frobnicate:Layout1");
    choose(app, {}, "layout:");
    choose(app, {}, "layout:new");
    EXPECT_EQ(app.session.history, before);
    EXPECT_FALSE(app.session.running);
}

// A name is looked up among the engine's commands and then among the interface's own. The label
// comes from the table, as "Save" does for qsave, unless the caller passes one, as with "Open it".
// A name in neither table gives no item, and run() likewise gives none for an unknown command.
TEST(Items, EngineThenInterfaceTableElseNothing) {
    CadApp app = app_with_drawing();
    const auto engine = item(app, "qsave");
    ASSERT_TRUE(engine);
    EXPECT_EQ(std::get<Item>(engine->v).label, "Save");
    const auto ui = item(app, "ui.open", "Open it");
    ASSERT_TRUE(ui);
    EXPECT_EQ(std::get<Item>(ui->v).label, "Open it");
    EXPECT_TRUE(std::get<Item>(ui->v).enabled);
    EXPECT_FALSE(item(app, "ui.nosuch"));
    EXPECT_FALSE(run("X", "nosuch", nlohmann::json::object()));
}

} // namespace
} // namespace zendral_ui::shortcut_menus
