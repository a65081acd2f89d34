// The canvas's right-click menus as data: what each state offers, what a
// chosen id does, the recent typed values and the timing of a right-click.
#include "menus/context_menu.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "../prompt_rig.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::context_menu {
namespace {

using menus::Entry;
using menus::Item;
using menus::Submenu;
using zendral_engine::Session;

using rig::app_with_drawing;

// A refused entity marks the test as failed but does not end it, because ASSERT cannot be used in
// a function that returns a value. The empty handle then spares callers from reading a missing
// one.
zendral_model::Handle add(CadApp& app, zendral_model::EntityKind kind) {
    auto h = app.session.add_entity(std::move(kind));
    EXPECT_TRUE(h);
    return h ? *h : zendral_model::Handle{};
}

zendral_model::EntityKind lwpoly() {
    zendral_model::LwPolyline p;
    p.vertices.resize(2);
    p.vertices[1].p = {5.0, 0.0};
    return {p};
}

// A 3D polyline is a different kind of entity from lwpoly(), and that difference is what the
// object entry tests use to make a mixed selection.
zendral_model::EntityKind poly3d() {
    return {zendral_model::Polyline3d{{{0, 0, 0}, {1, 1, 1}}, false}};
}

// One default attribute is enough: the menu depends on whether the reference has attributes, not
// on what they say.
zendral_model::EntityKind insert(bool with_attribute) {
    zendral_model::Insert in;
    in.block = "B";
    if (with_attribute) in.attribs.emplace_back();
    return {zendral_model::Boxed<zendral_model::Insert>(std::move(in))};
}

// A readable outline of a menu: one text per section, items by id,
// submenus as label{...}; with `marks`, disabled items carry a "-".
std::string outline(const std::vector<Entry>& entries, bool marks);
// This and the list version call each other, which is why the list version is declared first. An
// entry that is not an Item is read as a Submenu, and only items can carry the "-" mark.
std::string outline(const Entry& e, bool marks) {
    if (const auto* it = std::get_if<Item>(&e.v))
        return (marks && !it->enabled ? "-" : "") + it->command;
    const auto& s = std::get<Submenu>(e.v);
    return s.label + "{" + outline(s.children, marks) + "}";
}
std::string outline(const std::vector<Entry>& entries, bool marks) {
    std::string out;
    for (const Entry& e : entries) out += (out.empty() ? "" : " ") + outline(e, marks);
    return out;
}
// Marks are off by default, so a disabled item looks like an enabled one here unless the caller
// asks for them.
std::vector<std::string> outline(const Sections& sections, bool marks = false) {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(outline(s, marks));
    return out;
}

// Searches depth first and returns the first item whose whole id matches, so "copy" does not stop
// at "copyclip". The pointer leads into the given menu and is good only while that menu lives, so
// callers keep the menu in a variable.
const Item* find_item(const std::vector<Entry>& entries, std::string_view id) {
    for (const Entry& e : entries) {
        if (const auto* it = std::get_if<Item>(&e.v); it && it->command == id) return it;
        if (const auto* s = std::get_if<Submenu>(&e.v))
            if (const Item* found = find_item(s->children, id)) return found;
    }
    return nullptr;
}

const Item* find_item(const Sections& sections, std::string_view id) {
    for (const auto& s : sections)
        if (const Item* found = find_item(s, id)) return found;
    return nullptr;
}

// The adjacent literals join into one text, so the space at the end of a piece is what separates
// two ids. Both idle menus that are compared whole begin with this section.
const std::string kClipIsolate = "Clipboard{cutclip copyclip copybase pasteclip pasteblock "
                                 "pasteorig} Isolate{isolateobjects hideobjects unisolateobjects}";

// Nothing has been run and nothing can be selected, so the repeat, editing and properties entries
// are all missing.
TEST(IdleMenu, WithoutADrawingOnlyTheGeneralSections) {
    CadApp app = CadApp::make(Session::empty());
    EXPECT_EQ(outline(entries(app)), (std::vector<std::string>{kClipIsolate, "u redo pan zoom",
                                                               "qselect find", "options"}));
}

TEST(IdleMenu, RepeatAndRecentCommandsComeFirst) {
    CadApp app = app_with_drawing();
    app.start("line");
    // A cancelled command still counts as recent. Cancelling also returns the session to idle, the
    // state in which this menu is offered.
    app.session.cancel();
    app.start("circle");
    app.session.cancel();
    const Sections menu = entries(app);
    ASSERT_FALSE(menu.empty());
    // The repeat entry carries the plain id of the last command, so choosing it is the same as
    // starting circle. The submenu lists the newest first and includes that command again.
    EXPECT_EQ(outline(menu)[0], "circle Recent Commands{circle line}");
    const Item* repeat = std::get_if<Item>(&menu[0][0].v);
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->label, "Repeat CIRCLE");
    const auto& recent = std::get<Submenu>(menu[0][1].v);
    EXPECT_EQ(std::get<Item>(recent.children[1].v).label, "LINE");
}

TEST(IdleMenu, ASelectionAddsEditsObjectEntriesAndProperties) {
    CadApp app = app_with_drawing();
    const auto a = add(app, lwpoly());
    const auto b = add(app, lwpoly());
    // Two polylines of one kind are selected, so the entry for that kind, pedit, gets a section of
    // its own between the general edits and the selection commands.
    app.session.set_selection({a, b});
    const Sections menu = entries(app);
    EXPECT_EQ(outline(menu),
              (std::vector<std::string>{
                  kClipIsolate,
                  "erase move copy scale rotate Draw Order{draworder.front draworder.back "
                  "draworder.above draworder.under} group ungroup",
                  "pedit", "selectsimilar ai_deselect", "u redo pan zoom", "qselect find",
                  "properties options"}));
    EXPECT_EQ(find_item(menu, "copy")->label, "Copy Selection");
    EXPECT_EQ(find_item(menu, "pedit")->label, "Polyline Edit");
}

TEST(ObjectEntries, OneKindOfEntityGivesItsEditCommands) {
    struct Case {
        const char* what;
        std::vector<zendral_model::EntityKind> kinds;
        std::string expected;
    };
    // The list is filled by push_back and is not const, because the loop below moves the entities
    // out of each case.
    std::vector<Case> cases;
    cases.push_back({"a line and a circle",
                     {{zendral_model::Line{}}, {zendral_model::Circle{{0, 0, 0}, 1.0}}},
                     ""});
    // A kind gives its commands only when the whole selection is of that kind: two polylines offer
    // pedit, but adding a 3D polyline leaves nothing. For block references, a single one with
    // attributes is enough to add attedit.
    cases.push_back({"two polylines", {lwpoly(), lwpoly()}, "pedit"});
    cases.push_back({"a polyline and a 3D polyline", {lwpoly(), poly3d()}, ""});
    cases.push_back({"block references, one with attributes",
                     {insert(false), insert(true)},
                     "bedit refedit attedit"});
    cases.push_back({"block references without attributes", {insert(false)}, "bedit refedit"});
    cases.push_back({"lines only", {{zendral_model::Line{}}}, ""});
    for (Case& c : cases) {
        // A new drawing for each case keeps its entities and selection apart from those of the
        // case before.
        CadApp app = app_with_drawing();
        std::vector<zendral_model::Handle> handles;
        for (auto& k : c.kinds) handles.push_back(add(app, std::move(k)));
        app.session.set_selection(handles);
        const auto found = object_entries(app);
        EXPECT_EQ(outline(found, false), c.expected) << c.what;
        if (const Item* att = find_item(found, "attedit")) {
            EXPECT_EQ(att->label, "Edit Attributes...");
        }
    }
}

TEST(ObjectEntries, HandlesFoundNowhereAreSkipped) {
    CadApp app = app_with_drawing();
    const auto a = add(app, lwpoly());
    // The second handle belongs to no entity. Were it counted as another kind, the selection would
    // be mixed and pedit would be lost.
    app.session.set_selection({a, zendral_model::Handle{0xFFFFFF}});
    EXPECT_EQ(outline(object_entries(app), false), "pedit");
}

// The result is an empty optional and not an empty menu, so a caller can tell that there is no
// command to offer entries for.
TEST(CommandMenu, NothingWhileIdle) {
    CadApp app = app_with_drawing();
    EXPECT_FALSE(command_entries(app));
}

TEST(CommandMenu, APointPromptOffersKeywordsSnapsAndTransparentViews) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tkw"));
    // Input is noted only while a command waits, so the prompt has to be opened first. The menu
    // shows the two values newest first, although the list itself keeps the newest last.
    note_input(app, "10,0");
    note_input(app, "20,0");
    const auto menu = command_entries(app);
    ASSERT_TRUE(menu);
    const auto lines = outline(*menu);
    // The count must hold before the lines are read by index, so a missing section stops the test
    // here.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "key:enter key:cancel");
    EXPECT_EQ(lines[1], "Recent Input{type:20,0 type:10,0}");
    EXPECT_EQ(lines[2], "keyword:Undo");
    // Only the two ends of the long snap list are compared here. The next test goes through its
    // modes section by section.
    EXPECT_TRUE(lines[3].starts_with("Snap Overrides{snap:_tt snap:_from snap:_m2p Point "
                                     "Filters{snap:.x snap:.y snap:.z snap:.xy snap:.xz "
                                     "snap:.yz} snap:_endp"))
        << lines[3];
    EXPECT_TRUE(lines[3].ends_with("snap:_non snap:dsettings}")) << lines[3];
    // Pan and Zoom are sent as typed text whose leading apostrophe makes the command transparent,
    // so the waiting command goes on afterwards.
    EXPECT_EQ(lines[4], "Pan{type:'pan.left type:'pan.right type:'pan.up type:'pan.down} "
                        "Zoom{type:'zoom.extents type:'zoom.all type:'zoom.previous "
                        "type:'zoom.in type:'zoom.out}");
}

TEST(CommandMenu, SelectObjectsHasNoSnapOverridesAndTheSnapMenuIsDisabled) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tsel"));
    const auto prompt = app.session.current_prompt();
    ASSERT_TRUE(prompt);
    // The test depends on the rig's command really asking for objects. If its prompt changed, the
    // checks below would say nothing about selecting.
    ASSERT_TRUE(prompt->message.starts_with("Select")) << prompt->message;
    const auto menu = command_entries(app);
    ASSERT_TRUE(menu);
    for (const std::string& line : outline(*menu))
        EXPECT_EQ(line.find("Snap Overrides"), std::string::npos);

    // The snap menu is still built at this prompt, with the marks showing each snap word disabled.
    // Only the settings entry stays usable, as it does not answer the prompt.
    const auto snaps = outline(snap_entries(app), true);
    ASSERT_EQ(snaps.size(), 6u);
    EXPECT_EQ(snaps[0], "-_tt -_from -_m2p Point Filters{-.x -.y -.z -.xy -.xz -.yz}");
    EXPECT_EQ(snaps[1], "-_endp -_mid -_int -_app -_ext");
    EXPECT_EQ(snaps[2], "-_cen -_gcen -_qua -_tan");
    EXPECT_EQ(snaps[3], "-_per -_par -_nod -_ins -_nea");
    EXPECT_EQ(snaps[4], "-_non");
    EXPECT_EQ(snaps[5], "dsettings");
}

TEST(SnapMenu, LabelsComeFromTheModeNames) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tkw"));
    // The ids are bare here, such as _endp. The command menu shows the same words with "snap:" in
    // front, the form in which choose takes them.
    const Sections menu = snap_entries(app);
    const std::pair<const char*, const char*> expected[] = {{"_endp", "Endpoint"},
                                                            {"_app", "Apparent Intersection"},
                                                            {"_gcen", "Geometric Center"},
                                                            {"_par", "Parallel"},
                                                            {"_nea", "Nearest"},
                                                            {"_tt", "Temporary track point"},
                                                            {".xz", ".XZ"},
                                                            {"dsettings", "Osnap Settings..."}};
    for (const auto& [id, label] : expected) {
        const Item* it = find_item(menu, id);
        ASSERT_NE(it, nullptr) << id;
        EXPECT_EQ(it->label, label);
        // The same words that are disabled while selecting objects must be enabled when a point is
        // asked for.
        EXPECT_TRUE(it->enabled) << id << " at a point prompt";
    }
}

TEST(RecentInput, LatestLastWithoutRepeatsAndAtMostEight) {
    CadApp app = app_with_drawing();
    note_input(app, "5"); // idle: not kept
    ASSERT_TRUE(app.run_cmdline("tkw"));
    note_input(app, " 10 ");
    note_input(app, "20");
    note_input(app, "10");
    note_input(app, "   ");
    // Spaces are trimmed before comparing, so " 10 " and "10" are one value. Giving it again moves
    // it to the end instead of adding it twice, and the blank line is dropped.
    EXPECT_EQ(app.cmdline.recent_input, (std::vector<std::string>{"20", "10"}));
    // Two values are in the list already, so seven more make nine, one over the limit. The first,
    // 20, falls out and 10 becomes the oldest.
    for (int i = 1; i <= 7; ++i) note_input(app, "v" + std::to_string(i));
    EXPECT_EQ(app.cmdline.recent_input.size(), kMaxRecentInput);
    EXPECT_EQ(app.cmdline.recent_input.front(), "10") << "the oldest, 20, went";
    EXPECT_EQ(app.cmdline.recent_input.back(), "v7");
}

TEST(RecentInput, TypedLinesAtAPromptReachTheList) {
    CadApp app = app_with_drawing();
    cmdline::Env env = cmdline::env(app);
    app.cmdline.buffer = "tkw";
    // This line starts the command while the session is idle, so it is not kept itself. Only the
    // point typed at the prompt ends up in the list.
    cmdline::submit(env);
    app.cmdline.buffer = "3,4";
    cmdline::submit(env);
    // Dynamic input sends a point typed without a base point in its absolute
    // form, and the list keeps the line as it was sent.
    EXPECT_EQ(app.cmdline.recent_input, (std::vector<std::string>{"#3,4"}));
}

TEST(Choose, RoutedIdsReachTheSession) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tkw"));
    // The buffer holds text beforehand to show that a "type:" choice also clears what was half
    // typed.
    app.cmdline.buffer = "typed";
    choose(app, "type:0,0");
    EXPECT_EQ(app.cmdline.buffer, "");
    ASSERT_FALSE(rig::received().empty());
    // The rig records what its command receives. The text 0,0 must arrive there as a point and not
    // as a plain string.
    EXPECT_EQ(rig::received().back(), (rig::Input{rig::Input::Point{{0, 0}}}));

    choose(app, "type:'zoom.in"); // transparent: the command goes on
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "tkw");

    app.cmdline.buffer = "kept";
    // A snap word only modifies the point still to come, so the user's unfinished text has to
    // survive it.
    choose(app, "snap:_endp");
    EXPECT_EQ(app.cmdline.buffer, "kept") << "a snap word leaves the typed text";

    choose(app, "key:cancel");
    EXPECT_FALSE(app.session.running);
}

TEST(Choose, EnterEndsTheCommandAndRefusedKeywordsEcho) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tkw"));
    const std::size_t before = app.session.history.size();
    // The command offers only Undo, so Close is refused. The refusal adds one history line and
    // leaves the command running, so the Enter below still has something to end.
    choose(app, "keyword:Close");
    ASSERT_EQ(app.session.history.size(), before + 1) << "the refusal is echoed once";
    EXPECT_EQ(app.session.history.back(), "Invalid option keyword.");
    EXPECT_TRUE(app.session.running);
    choose(app, "key:enter");
    EXPECT_FALSE(app.session.running);
}

TEST(Choose, ShortAndPlainIdsStartTheirCommand) {
    CadApp app = app_with_drawing();
    app.cmdline.buffer = "x";
    // An id without a routing prefix is a command name. It starts that command and clears the
    // typed text.
    choose(app, "tkw");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "tkw");
    EXPECT_EQ(app.cmdline.buffer, "");
    // Cancelling puts the session back to idle, so the second id is also seen to start its command
    // from there.
    app.session.cancel();
    app.cmdline.buffer = "x";
    choose(app, "tpoints");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "tpoints");
    EXPECT_EQ(app.cmdline.buffer, "");
}

TEST(Items, UnknownIdsDropOutAndSubmenusNeedChildren) {
    CadApp app = app_with_drawing();
    // Both builders return nothing rather than a dead entry: item for an id without a command, sub
    // for an empty list of children. items leaves such ids out and keeps the order of the rest.
    EXPECT_FALSE(item(app, "no.such.command"));
    EXPECT_FALSE(sub("Empty", {}));
    const auto made = items(app, {"u", "no.such.command", "redo"});
    EXPECT_EQ(outline(made, false), "u redo");
    const Item& undo = std::get<Item>(made[0].v);
    EXPECT_EQ(undo.label, "Undo");
    EXPECT_EQ(undo.shortcut, std::optional<std::string>("Ctrl+Z"));
}

// The prefix goes on the items' ids at each depth. The labels S and T stay as they are, and the
// disabled item keeps its state.
TEST(Items, PrefixReachesEveryItemThroughSubmenus) {
    const Entry e{Submenu{"S",
                          {Entry{Item{"a", "x", std::nullopt, true}},
                           Entry{Submenu{"T", {Entry{Item{"b", "y", std::nullopt, false}}}}}}}};
    EXPECT_EQ(outline(prefix_ids(e, "p:"), true), "S{p:x T{-p:y}}");
}

TEST(RightClickTiming, QuickIsEnterHeldOpensTheMenu) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tkw"));
    struct Case {
        const char* what;
        double held;
        Vec2 moved;
        bool time_sensitive;
        bool snap_menu;
        bool opens;
    };
    // The limits are 0.25 seconds and 6 points, and both still open the menu when met exactly.
    // Moving by {5, 5} stays below 6 on each axis but is about 7.07 in a straight line, so it does
    // not.
    const Case cases[] = {
        {"quick click", 0.1, {0, 0}, true, false, false},
        {"held", 0.3, {0, 0}, true, false, true},
        {"held exactly the limit", 0.25, {0, 0}, true, false, true},
        {"held but moved away", 0.3, {5, 5}, true, false, false},
        {"moved 6 points", 0.3, {6, 0}, true, false, true},
        {"setting off: even quick opens", 0.05, {0, 0}, false, false, true},
        {"Shift right-click: the snap menu instead", 0.3, {0, 0}, true, true, false},
    };
    // One running command serves all rows. A quick click only yields false here and does not end
    // the command itself, or the later rows would find the session idle and open nothing.
    for (const Case& c : cases) {
        app.time_sensitive_right_click = c.time_sensitive;
        app.snap_menu = c.snap_menu;
        std::optional<Press> press;
        const RightClick down{true, false, 10.0, Vec2{100, 100}, true};
        // The press never opens anything. It only stores its time and place in press, for the
        // release to be measured against.
        EXPECT_FALSE(opens_command_menu(app, press, down)) << c.what;
        ASSERT_TRUE(press) << c.what;
        // The press is at 10.0, and 10.25 has an exact binary form, so the row at the limit does
        // not depend on rounding.
        const RightClick up{false, true, 10.0 + c.held, Vec2{100 + c.moved.x, 100 + c.moved.y},
                            true};
        EXPECT_EQ(opens_command_menu(app, press, up), c.opens) << c.what;
        EXPECT_FALSE(press) << "the release takes the press out: " << c.what;
    }
}

// The window system's stamps on the press and release measure the click
// when both carry one; the frames' clock, which a slow frame stretches, is
// what is left otherwise.
TEST(RightClickTiming, StampsOnPressAndReleaseMeasureTheClickOverTheFrameClock) {
    CadApp app = app_with_drawing();
    ASSERT_TRUE(app.run_cmdline("tkw"));
    using Stamp = std::optional<std::uint32_t>;
    struct Case {
        const char* what;
        double frames_apart; // seconds on the frames' clock
        Stamp pressed_at;
        Stamp released_at;
        bool opens;
    };
    // Stamps count milliseconds, so 5000 to 5250 is the limit of a quarter second. In the rows
    // with both stamps the frame clock says the opposite. Unsigned subtraction carries over the
    // wrap: 0x40 - 0xFFFFFFC0 is 0x80, or 128 ms, which is quick, and 0x100 - 0xFFFFFF00 is 0x200,
    // or 512 ms, which is held.
    const Case cases[] = {
        {"quick by the stamps, a slow frame between", 1.0, 5000, 5100, false},
        {"held by the stamps, fast frames", 0.02, 5000, 5400, true},
        {"held exactly the limit by the stamps", 0.02, 5000, 5250, true},
        {"quick across the stamp clock's wrap", 1.0, 0xFFFFFFC0u, 0x40u, false},
        {"held across the stamp clock's wrap", 0.02, 0xFFFFFF00u, 0x100u, true},
        {"press without a stamp: the frames' clock", 1.0, std::nullopt, 5100, true},
        {"release without a stamp: the frames' clock", 0.02, 5000, std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::optional<Press> press;
        RightClick down{true, false, 10.0, Vec2{100, 100}, true};
        // The stamp is set apart from the other values because it is optional. Clicks built
        // without it, as in the test above, are timed by the frame clock.
        down.stamp = c.pressed_at;
        EXPECT_FALSE(opens_command_menu(app, press, down)) << c.what;
        ASSERT_TRUE(press) << c.what;
        RightClick up{false, true, 10.0 + c.frames_apart, Vec2{100, 100}, true};
        up.stamp = c.released_at;
        EXPECT_EQ(opens_command_menu(app, press, up), c.opens) << c.what;
    }
}

TEST(RightClickTiming, NothingOpensWhileIdleOrWithoutAPress) {
    CadApp app = app_with_drawing();
    std::optional<Press> press;
    // A release with no stored press has nothing to be measured against, so it opens nothing.
    EXPECT_FALSE(opens_command_menu(app, press, RightClick{false, true, 1.0, Vec2{0, 0}, true}));
    EXPECT_FALSE(opens_command_menu(app, press, RightClick{true, false, 1.0, Vec2{0, 0}, false}))
        << "a press off the canvas is not kept";
    EXPECT_FALSE(press);
    ASSERT_FALSE(opens_command_menu(app, press, RightClick{true, false, 1.0, Vec2{0, 0}, true}));
    // The press on the canvas was kept and one second is well over the limit, so the idle session
    // is the only reason left for the menu to stay shut.
    EXPECT_FALSE(opens_command_menu(app, press, RightClick{false, true, 2.0, Vec2{0, 0}, true}))
        << "idle";
}

} // namespace
} // namespace zendral_ui::context_menu
