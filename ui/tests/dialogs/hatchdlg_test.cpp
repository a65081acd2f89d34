// The hatch dialog: its state from the HP variables and from selected
// hatches, the call its OK makes, the hand-over to HATCHPICK and back, and
// the window drawn by the dialog host in a toolkit context without a window.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "dialogs/hatchdlg.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/platform/input.hpp"

namespace zendral_ui::hatchdlg {
namespace hatchdlg_test {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::cmd::hatch::pick::HatchPickKind;
using zendral_engine::cmd::hatch::pick::HatchPicks;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;

// Variables that are not listed stay missing from the bare drawing, so create_state has to use its
// defaults for them.
Drawing with_vars(std::vector<std::pair<std::string, HVal>> vars) {
    Drawing d = Drawing::bare();
    for (auto& [name, value] : vars) d.header.set(name, value);
    return d;
}

// --- The state of a new hatch ---

TEST(HatchDlgCreate, ADrawingWithoutHatchVariablesGivesTheDefaults) {
    // The 7 is the document id kept in the state, and the last argument chooses between the
    // Pattern page (false) and the Gradient page (true).
    const HatchDlgState s = create_state(Drawing::bare(), 7, false);
    EXPECT_EQ(s.fill.pattern, "ANSI31");
    EXPECT_EQ(s.fill.scale, 1.0);
    EXPECT_EQ(s.fill.angle, 0.0);
    // The mode has a value even while the current origin is in use. It takes effect once
    // specified_origin is turned on.
    EXPECT_EQ(s.fill.origin_mode, "bottomLeft");
    EXPECT_FALSE(s.fill.specified_origin);
    EXPECT_TRUE(s.fill.associative);
    EXPECT_EQ(s.fill.style, 0);
    EXPECT_FALSE(s.separate);
    EXPECT_EQ(s.fill.gradient_name, "LINEAR");
    EXPECT_EQ(s.fill.color1, zendral_color::Color(zendral_color::Color::Index{5}));
    EXPECT_EQ(s.fill.color2, zendral_color::Color(zendral_color::Color::Index{7}));
    EXPECT_TRUE(s.fill.centered);
    EXPECT_FALSE(s.fill.inverted);
    EXPECT_FALSE(s.fill.is_gradient);
    // The state keeps a copy of the fill as it was at the start. Hatch Edit later compares the two
    // to find what the user changed.
    EXPECT_EQ(s.initial, s.fill);
    EXPECT_EQ(s.doc_id, 7u);
    EXPECT_TRUE(s.handles.empty() && s.points.empty() && s.objects.empty());
    EXPECT_TRUE(create_state(Drawing::bare(), 7, true).fill.is_gradient);
}

TEST(HatchDlgCreate, EachHatchVariableIsReadOrFallsBack) {
    struct Case {
        const char* name;
        HVal value;
        std::function<bool(const HatchDlgState&)> holds;
        const char* what;
    };
    // A scale may be text with blanks around it, but zero, negative and unreadable values give 1.
    // HPANG is in radians and the dialog in degrees: pi/2 becomes 90, while 1e308 overflows when
    // converted and gives 0. Origin modes 2 and 5 name a place; 6, -1 or a value of another type
    // mean the current origin. Island detection is held to 0 through 2, so 7 gives 2 and -4 gives
    // 0. A value of the wrong type leaves the default, as with HPNAME 3 or HPASSOC "yes".
    const Case cases[] = {
        {"HPSCALE", HVal::Str{" 2.5 "}, [](auto& s) { return s.fill.scale == 2.5; }, "2.5"},
        {"HPSCALE", HVal::Int{-3}, [](auto& s) { return s.fill.scale == 1.0; }, "1"},
        {"HPSCALE", HVal::Real{0.0}, [](auto& s) { return s.fill.scale == 1.0; }, "1"},
        {"HPSCALE", HVal::Str{"big"}, [](auto& s) { return s.fill.scale == 1.0; }, "1"},
        {"HPANG", HVal::Real{std::numbers::pi / 2},
         [](auto& s) { return std::abs(s.fill.angle - 90.0) < 1e-9; }, "90 degrees"},
        {"HPANG", HVal::Real{1e308}, [](auto& s) { return s.fill.angle == 0.0; }, "0"},
        {"HPORIGINMODE", HVal::Int{5},
         [](auto& s) { return s.fill.origin_mode == "center" && s.fill.specified_origin; },
         "center, specified"},
        {"HPORIGINMODE", HVal::Int{2},
         [](auto& s) { return s.fill.origin_mode == "bottomRight" && s.fill.specified_origin; },
         "bottomRight, specified"},
        {"HPORIGINMODE", HVal::Int{6},
         [](auto& s) { return s.fill.origin_mode == "bottomLeft" && !s.fill.specified_origin; },
         "current"},
        {"HPORIGINMODE", HVal::Int{-1}, [](auto& s) { return !s.fill.specified_origin; },
         "current"},
        {"HPORIGINMODE", HVal::Point{{1, 2, 0}}, [](auto& s) { return !s.fill.specified_origin; },
         "current"},
        {"HPISLANDDETECTION", HVal::Int{7}, [](auto& s) { return s.fill.style == 2; }, "2"},
        {"HPISLANDDETECTION", HVal::Int{-4}, [](auto& s) { return s.fill.style == 0; }, "0"},
        {"HPASSOC", HVal::Int{0}, [](auto& s) { return !s.fill.associative; }, "off"},
        {"HPASSOC", HVal::Str{"yes"}, [](auto& s) { return s.fill.associative; }, "on"},
        {"HPNAME", HVal::Int{3}, [](auto& s) { return s.fill.pattern == "ANSI31"; }, "ANSI31"},
        {"HPNAME", HVal::Str{""}, [](auto& s) { return s.fill.pattern.empty(); }, "empty"},
        {"HPNAME", HVal::Str{"brick"}, [](auto& s) { return s.fill.pattern == "brick"; },
         "as stored"},
        {"HPSEPARATE", HVal::Int{1}, [](auto& s) { return s.separate; }, "on"},
        {"HPSEPARATE", HVal::Str{"x"}, [](auto& s) { return !s.separate; }, "off"},
    };
    for (const Case& c : cases) {
        // The drawing is new for each case and holds one variable, so no result can come from the
        // case before.
        const HatchDlgState s = create_state(with_vars({{c.name, c.value}}), 1, false);
        EXPECT_TRUE(c.holds(s)) << c.name << " " << to_json_value(c.value).dump() << " gives "
                                << c.what;
    }
}

// --- The state of Hatch Edit ---

struct Sheet {
    Session s = Session::empty();
    Sheet() { s.new_drawing(true); }
    // Adding goes through the session, as an edit does. A failure is reported with EXPECT because
    // ASSERT returns without a value and does not compile in a function that returns one.
    Handle add(EntityKind kind) {
        auto h = s.add_entity(std::move(kind));
        EXPECT_TRUE(h.ok());
        return *h;
    }
    // The angle is in radians. Associative off and style 1 differ from the defaults for a new
    // hatch, so a test can tell values read from the hatch from values merely left at their
    // defaults.
    Handle hatch(std::string pattern, double scale, double angle) {
        zendral_model::Hatch h;
        h.pattern = std::move(pattern);
        h.scale = scale;
        h.angle = angle;
        h.associative = false;
        h.style = 1;
        return add(EntityKind{std::move(h)});
    }
    Handle gradient(std::string name) {
        zendral_model::Hatch h;
        // A gradient hatch is stored as a solid fill with the pattern name SOLID. That name must
        // not turn up as the dialog's pattern when the state is read.
        h.pattern = "SOLID";
        h.solid = true;
        h.gradient = zendral_model::Gradient{std::move(name), zendral_color::Color::Index{1},
                                             zendral_color::Color::Index{3},
                                             std::numbers::pi, false};
        return add(EntityKind{std::move(h)});
    }
    Handle line() {
        return add(EntityKind{zendral_model::Line{{0, 0, 0}, {5, 0, 0}}});
    }
    // The reference is good until the next edit, which puts another drawing in the document. Call
    // this again after add() instead of keeping the result.
    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
};

TEST(HatchDlgEdit, KeepsTheHatchesOfASelectionAndTakesTheFirst) {
    Sheet d;
    const Handle line = d.line();
    const Handle first = d.hatch("ANSI37", 2.0, std::numbers::pi / 4);
    const Handle second = d.hatch("BRICK", 3.0, 0.0);
    // The selection mixes a line, two hatches and a handle that belongs to nothing. The line and
    // the unknown handle are skipped without an error, the hatches keep their order, and the first
    // one fills the dialog.
    const auto s = edit_state(d.drawing(), 4, {line, first, Handle{0xFFFF}, second});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->handles, (std::vector<Handle>{first, second}));
    EXPECT_EQ(s->fill.pattern, "ANSI37");
    EXPECT_EQ(s->fill.scale, 2.0);
    // The stored pi/4 is shown as 45 degrees.
    EXPECT_NEAR(s->fill.angle, 45.0, 1e-9);
    EXPECT_FALSE(s->fill.associative);
    EXPECT_EQ(s->fill.style, 1);
    EXPECT_FALSE(s->fill.is_gradient);
    EXPECT_EQ(s->initial, s->fill);
    // Without a hatch there is no state at all, rather than a state with an empty list. Callers
    // use this to decide whether to ask for a hatch first.
    EXPECT_FALSE(edit_state(d.drawing(), 4, {line}));
    EXPECT_FALSE(edit_state(d.drawing(), 4, {}));
}

TEST(HatchDlgEdit, GradientNamesReadWithTheirInversion) {
    struct Case {
        const char* stored;
        const char* shape;
        bool inverted;
    };
    // Blanks and letter case are evened out, then a leading INV is taken off and remembered: "
    // invcurved " gives CURVED, inverted. What is left must be a known shape, or it becomes
    // LINEAR. So RADIAL is LINEAR and not inverted, while INV alone leaves nothing and is LINEAR
    // but still inverted.
    const Case cases[] = {{" invcurved ", "CURVED", true},
                          {"RADIAL", "LINEAR", false},
                          {"SPHERICAL", "SPHERICAL", false},
                          {"INV", "LINEAR", true}};
    for (const Case& c : cases) {
        Sheet d;
        // The hatch is added before the drawing is read: an edit replaces
        // the document's drawing, and the order in which a call's arguments
        // are evaluated differs between compilers.
        const Handle h = d.gradient(c.stored);
        const auto s = edit_state(d.drawing(), 1, {h});
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->fill.is_gradient);
        EXPECT_EQ(s->fill.gradient_name, c.shape) << c.stored;
        EXPECT_EQ(s->fill.inverted, c.inverted) << c.stored;
        EXPECT_NEAR(s->fill.angle, 180.0, 1e-9);
        // The stored gradient is not centered, whereas a new one is, so this value must have come
        // from the hatch.
        EXPECT_FALSE(s->fill.centered);
        EXPECT_EQ(s->fill.color1.name(), "Red");
        EXPECT_EQ(s->fill.pattern, "ANSI31") << "a gradient keeps the HPNAME default";
    }
}

TEST(HatchDlgLabels, ShapesOriginsAndNumbers) {
    EXPECT_EQ(shape_label("SPHERICAL"), "Spherical");
    // The labels take the exact internal names. Names from a drawing have their letter case evened
    // out in edit_state before they get here.
    EXPECT_EQ(shape_label("spherical"), "Linear") << "exact, case-sensitive text";
    EXPECT_EQ(shape_label("LINEAR"), "Linear");
    EXPECT_EQ(origin_label("topRight"), "Top right");
    EXPECT_EQ(origin_label("nowhere"), "Bottom left");
    EXPECT_EQ(num(2.5), "2.5");
    EXPECT_EQ(num(3.0), "3");
    // Numbers are rounded for display, and a whole number loses its decimal point.
    EXPECT_EQ(num(0.123456), "0.1235");
    EXPECT_EQ(num(-10.0), "-10");
    // Handles are sent as capital hexadecimal digits without a prefix: 42 is 2 * 16 + 10, so "2A".
    EXPECT_EQ(hexes({Handle{42}, Handle{0x1F}}), json::array({"2A", "1F"}));
}

// --- The call OK makes ---

TEST(HatchDlgCall, ANewPatternHatchSendsTheFillAndThePicks) {
    HatchDlgState s = create_state(Drawing::bare(), 1, false);
    // A new hatch needs at least a point or an object as its boundary. Without one there is no
    // call, and the window keeps OK disabled.
    EXPECT_FALSE(ok_call(s)) << "nothing picked yet";
    s.points = {{10, 20}};
    auto call = ok_call(s);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->first, "hatch");
    // Style 0 is sent as the word "normal". The origin goes out as "current" although origin_mode
    // holds "bottomLeft", because specified_origin is off.
    EXPECT_EQ(call->second, (json{{"points", {{10.0, 20.0}}},
                                  {"pattern", "ANSI31"},
                                  {"scale", 1.0},
                                  {"angle", 0.0},
                                  {"associative", true},
                                  {"separate", false},
                                  {"style", "normal"},
                                  {"originMode", "current"}}));

    // The same state now makes a call to another command, since is_gradient decides which one is
    // run. The picked point stays, and an object is added beside it.
    s.fill.is_gradient = true;
    s.fill.inverted = true;
    s.fill.gradient_name = "CURVED";
    s.fill.color1 = zendral_color::Color::True{{255, 128, 0}};
    s.fill.style = 2;
    s.fill.specified_origin = true;
    s.fill.origin_mode = "center";
    s.objects = {Handle{0x2A}};
    call = ok_call(s);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->first, "gradient");
    // The call has no key for inversion. It is folded into the name, the reverse of how edit_state
    // reads it: INV and CURVED make INVCURVED.
    EXPECT_EQ(call->second["name"], "INVCURVED");
    // A true color is sent as its three numbers and an index color by name, here index 7 as
    // "White".
    EXPECT_EQ(call->second["color1"], "255,128,0");
    EXPECT_EQ(call->second["color2"], "White");
    EXPECT_EQ(call->second["centered"], true);
    EXPECT_EQ(call->second["handles"], json::array({"2A"}));
    EXPECT_EQ(call->second["style"], "ignore");
    EXPECT_EQ(call->second["originMode"], "center");
    // Pattern and scale mean nothing to a gradient, so their keys are left out rather than sent
    // with old values.
    EXPECT_FALSE(call->second.contains("pattern"));
    EXPECT_FALSE(call->second.contains("scale"));

    // A picked point takes the place of the named mode. The two keys are not sent together, though
    // the state still holds "center".
    s.fill.origin = Vec2{3, 4};
    call = ok_call(s);
    EXPECT_EQ(call->second["origin"], json::array({3.0, 4.0}));
    EXPECT_FALSE(call->second.contains("originMode"));
    // JSON has no way to write infinity or NaN.
    s.fill.angle = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(ok_call(s)->second["angle"].is_null()) << "a number that is not finite is null";
}

TEST(HatchDlgCall, HatchEditSendsOnlyWhatChanged) {
    Sheet d;
    const Handle a = d.hatch("ANSI31", 1.0, 0.0);
    const Handle b = d.hatch("ANSI31", 1.0, 0.0);
    // Both hatches are alike, but the state is read from the first. An edit is sent to both.
    HatchDlgState s = *edit_state(d.drawing(), 1, {a, b});
    EXPECT_FALSE(ok_call(s)) << "nothing changed";

    s.fill.scale = 2.0;
    // The scale is the one difference from the initial fill, so it is the one value sent, along
    // with the handles of the hatches to change.
    EXPECT_EQ(ok_call(s)->second, (json{{"scale", 2.0}, {"handles", {a.hex(), b.hex()}}}));
    EXPECT_EQ(ok_call(s)->first, "hatchedit");

    // Setting the scale back to 1 makes it equal to the initial value again, so it drops out of
    // the call. Changes are found by comparing, not by remembering what was touched.
    s.fill.scale = 1.0;
    // Turning the switch on is itself a change, and it sends the mode that was already in the
    // state.
    s.fill.specified_origin = true;
    EXPECT_EQ(ok_call(s)->second, (json{{"originMode", "bottomLeft"}, {"handles", {a.hex(), b.hex()}}}));

    s.fill.specified_origin = false;
    // A point left in the state has no effect while the current origin is chosen.
    s.fill.origin = Vec2{1, 1};
    EXPECT_FALSE(ok_call(s)) << "with the current origin nothing about the origin is sent";

    // A change to gradient sends the full gradient, although its name, colors and angle equal the
    // initial ones. The hatches have no gradient yet that could supply the missing parts.
    s.fill.is_gradient = true;
    const auto g = ok_call(s);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->second["gradient"], (json{{"name", "LINEAR"},
                                           {"color1", "Blue"},
                                           {"color2", "White"},
                                           {"angle", 0.0},
                                           {"centered", true}}));
    EXPECT_FALSE(g->second.contains("pattern"));
    // Separate hatches are a matter of creating, so an edit has no such key.
    EXPECT_FALSE(g->second.contains("separate"));
}

TEST(HatchDlgCall, AGradientTurnedBackToAPatternSendsThePattern) {
    Sheet d;
    const Handle h = d.gradient("LINEAR");
    const std::optional<HatchDlgState> edited = edit_state(d.drawing(), 1, {h});
    ASSERT_TRUE(edited);
    HatchDlgState s = *edited;
    EXPECT_FALSE(ok_call(s));
    s.fill.is_gradient = false;
    // The pattern equals the initial one and is sent all the same, because the kind of fill
    // changed. It is ANSI31, the default, not the SOLID stored in the gradient hatch.
    EXPECT_EQ(ok_call(s)->second["pattern"], "ANSI31");
    s.fill.is_gradient = true;
    // NaN is unequal even to itself, so comparing it with any initial angle reports a change.
    s.fill.angle = std::nan("");
    EXPECT_TRUE(ok_call(s)->second.contains("gradient")) << "a NaN always counts as changed";
}

TEST(HatchDlgPicks, PointsAddInOrderObjectsOnceAndAnOriginSpecifies) {
    HatchDlgState s = create_state(Drawing::bare(), 1, false);
    // Set first to show that merging picks clears the message of an earlier attempt.
    s.error = "earlier failure";
    // The fields are the origin, the points, the objects and the kind of pick. The same point
    // given twice is kept twice, while handle 5, picked again in the next merge, is listed once.
    merge_picks(s, HatchPicks{std::nullopt, {{1, 1}, {1, 1}}, {Handle{5}}, HatchPickKind::Points});
    merge_picks(s, HatchPicks{std::nullopt, {}, {Handle{5}, Handle{6}}, HatchPickKind::Objects});
    EXPECT_EQ(s.points, (std::vector<Vec2>{{1, 1}, {1, 1}}));
    EXPECT_EQ(s.objects, (std::vector<Handle>{Handle{5}, Handle{6}}));
    EXPECT_FALSE(s.error);
    EXPECT_FALSE(s.fill.specified_origin);
    // Picking an origin also turns on specified_origin. Without that the point would be left out
    // of the call.
    merge_picks(s, HatchPicks{Vec2{8, 9}, {}, {}, HatchPickKind::Origin});
    EXPECT_EQ(s.fill.origin, (Vec2{8, 9}));
    EXPECT_TRUE(s.fill.specified_origin);
    // This is what a cancelled origin pick amounts to: no point, so the earlier one stays.
    merge_picks(s, HatchPicks{std::nullopt, {}, {}, HatchPickKind::Origin});
    EXPECT_EQ(s.fill.origin, (Vec2{8, 9})) << "an origin pick without a point changes nothing";
}

// --- Opening, picking and OK in the application ---

struct HatchApp : ::testing::Test {
    // Declared before app, so that the toolkit context outlives the application that draws in it.
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
    Handle circle;

    // This is done in SetUp and not in a constructor, because ASSERT returns from the function and
    // a constructor does not allow that.
    void SetUp() override {
        app.session.new_drawing(true);
        // A circle of radius 10 around the origin is the boundary the tests hatch. Their points
        // lie inside it: (3, 3) is about 4.24 from the center.
        auto h = app.session.add_entity(EntityKind{zendral_model::Circle{{0, 0, 0}, 10.0}});
        ASSERT_TRUE(h.ok());
        circle = *h;
    }
    const Drawing& drawing() const { return *app.session.docs[app.session.current].drawing; }
    // The pointers lead into the current drawing, so use them at once and ask again after an edit.
    std::vector<const zendral_model::Hatch*> hatches() const {
        std::vector<const zendral_model::Hatch*> out;
        for (const auto& e : drawing().model)
            if (const auto* h = e->kind.get<zendral_model::Hatch>()) out.push_back(h);
        return out;
    }
    // Gives the first hatch in the model. With none the test is marked as failed, but it goes on
    // with an empty handle.
    Handle hatch_handle() const {
        for (const auto& e : drawing().model)
            if (e->kind.get<zendral_model::Hatch>()) return e->handle;
        ADD_FAILURE() << "no hatch";
        return {};
    }
    void feed(Input in) {
        auto r = app.session.input(std::move(in));
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // The pick of one internal point, as the user makes it, and the frame
    // that brings the dialog back.
    void pick_point(Vec2 at) {
        // start_pick takes the window away and runs the pick as a command, while the dialog's
        // state waits in app.hatch_dialog. The point and Enter finish that command.
        start_pick(app, PickMode::Points);
        ASSERT_TRUE(app.session.running);
        EXPECT_EQ(app.session.current_prompt()->message, "Pick internal point");
        EXPECT_FALSE(app.ui_state.dialog) << "the window is away while the user picks";
        feed(Input{Input::Point{at}});
        feed(Input{Input::Enter{}});
        // resume moves the picks into the waiting state and shows the dialog again. Without it a
        // test would read the state before the point arrived.
        resume(app);
    }
};

TEST_F(HatchApp, TypedHatchOpensTheDialogUnlessHpdlgmodeIsZero) {
    // HPDLGMODE has not been set here, and a typed HATCH opens the dialog. It does so in place of
    // the command, which is why nothing is running afterwards.
    app.start("hatch");
    EXPECT_EQ(app.ui_state.dialog, "hatch");
    ASSERT_TRUE(app.hatch_dialog);
    EXPECT_FALSE(app.hatch_dialog->fill.is_gradient);
    EXPECT_EQ(app.hatch_dialog->doc_id, app.session.docs[app.session.current].id);
    EXPECT_FALSE(app.session.running);

    // The Gradient page is asked for while the hatch dialog is still open. The state is replaced,
    // not switched to the other page.
    ASSERT_TRUE(app.run_cmdline("gd").ok());
    EXPECT_TRUE(app.hatch_dialog->fill.is_gradient) << "a new state for the Gradient page";

    // The state and the name of the open dialog are kept apart, so both are cleared. Otherwise the
    // next check would see the dialog left from above.
    app.hatch_dialog.reset();
    app.ui_state.dialog.reset();
    ASSERT_TRUE(app.run("hatch", json{{"points", {{0.0, 0.0}}}}).ok());
    EXPECT_FALSE(app.ui_state.dialog) << "with arguments the command runs";
    EXPECT_EQ(hatches().size(), 1u);

    ASSERT_TRUE(app.run("setvar", json{{"name", "HPDLGMODE"}, {"value", 0}}).ok());
    EXPECT_FALSE(dialog_on(app.session));
    // A typed alias follows HPDLGMODE just as the full name does.
    app.start("bh");
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_TRUE(app.session.running) << "the typed command asks at the command line";
}

// Enter on an empty command line repeats the last command started, and a
// typed HATCH that opened its dialog is one, cancelled or not.
TEST_F(HatchApp, EnterAfterACancelledHatchDialogOpensItAgain) {
    // LINE is run first so that another command is there to be repeated. If the dialog were not
    // recorded as a command, the empty line would start LINE again.
    ASSERT_TRUE(app.run_cmdline("line").ok());
    ASSERT_TRUE(app.session.running);
    app.session.cancel();
    ASSERT_TRUE(app.run_cmdline("hatch").ok());
    ASSERT_EQ(app.ui_state.dialog, "hatch");
    rig.frames(app, 2);
    rig.click(app, "Cancel", "button");
    ASSERT_FALSE(app.ui_state.dialog);
    EXPECT_EQ(app.session.last_command, "hatch");

    ASSERT_TRUE(app.run_cmdline("").ok());
    EXPECT_EQ(app.ui_state.dialog, "hatch") << "Enter opens the dialog again";
    EXPECT_FALSE(app.session.running) << "and starts no LINE";
}

// The Enter key on the empty command line after the dialog, cancelled or
// made, repeats HATCH through its dialog, not the command-line HATCH.
TEST_F(HatchApp, TheEnterKeyAfterTheDialogOpensItAgain) {
    ASSERT_TRUE(app.run("setvar", json{{"name", "HPDLGMODE"}, {"value", 1}}).ok());
    // Sends Enter as a press and a release through the keyboard handling, where run_cmdline("")
    // would go past it. The environment is made anew from app for each use.
    const auto enter_key = [this] {
        cmdline::Env env = cmdline::env(app);
        const std::vector<InputEvent> events{KeyEvent{Key::Enter, true, false, {}},
                                             KeyEvent{Key::Enter, false, false, {}}};
        cmdline::keyboard(env, events, false);
    };
    for (const char* button : {"Cancel", "OK"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(app.run_cmdline("hatch").ok());
        ASSERT_EQ(app.ui_state.dialog, "hatch");
        // OK needs a boundary. The pick also runs a command of its own, and OK runs the hatch with
        // arguments; neither may take the place of the typed HATCH as the one Enter repeats.
        pick_point({3, 3});
        rig.frames(app, 2);
        rig.click(app, button, "button");
        ASSERT_FALSE(app.ui_state.dialog);
        ASSERT_FALSE(app.hatch_dialog);

        enter_key();
        EXPECT_EQ(app.ui_state.dialog, "hatch") << "Enter opens the dialog again";
        // The name is read only when the check fails, and then a command is running, so there is
        // something to read it from.
        EXPECT_FALSE(app.session.running) << app.session.running->name;
        rig.frames(app, 2);
        rig.click(app, "Cancel", "button");
        ASSERT_FALSE(app.ui_state.dialog);
    }
    // The pass with Cancel leaves no hatch and the pass with OK leaves one.
    EXPECT_EQ(hatches().size(), 1u) << "OK made one hatch, the Enters none";
}

// The control channel lists the dialogs' check boxes, radio buttons and
// buttons by the words the window draws, in the interface language.
TEST_F(HatchApp, ControlsAreListedInTheWordsTheyShow) {
    i18n::set_current("de");
    struct Case {
        const char* dialog;
        const char* english;
        const char* role;
    };
    for (const Case& c :
         {Case{"hatch", "Create separate hatches", "checkbox"},
          Case{"hatch", "Use current origin", "radio"}, Case{"hatch", "Cancel", "button"},
          Case{"dsettings", "Snap On (F9)", "checkbox"}}) {
        // The hatch dialog needs a state as well as its name, so it is opened through its command.
        // The other dialog opens by name alone.
        if (std::string_view(c.dialog) == "hatch") {
            app.start("hatch");
        } else {
            app.ui_state.dialog = c.dialog;
        }
        rig.frames(app, 2);
        const std::string shown(i18n::t(c.english));
        // The two words must differ. With equal words the check for the translation and the check
        // against the English would contradict each other.
        ASSERT_NE(shown, c.english);
        EXPECT_TRUE(rig.widget(shown, c.role)) << c.english;
        EXPECT_FALSE(rig.widget(c.english, c.role)) << c.english;
        app.ui_state.dialog.reset();
        app.hatch_dialog.reset();
    }
    // The language is shared by the whole process, and other tests look widgets up by their
    // English words.
    i18n::set_current("en");
}

TEST_F(HatchApp, APickedPointComesBackAndOkMakesOneUndoableHatch) {
    open_create(app, false);
    pick_point({1, 1});
    EXPECT_EQ(app.ui_state.dialog, "hatch");
    ASSERT_TRUE(app.hatch_dialog);
    EXPECT_EQ(app.hatch_dialog->points, (std::vector<Vec2>{{1, 1}}));
    EXPECT_FALSE(app.hatch_dialog->pending_pick);

    // A second pick adds to the first instead of replacing it.
    pick_point({2, 2});
    EXPECT_EQ(app.hatch_dialog->points.size(), 2u);
    // Both points lie in the same circle. With separate off they go into a single hatch, and so
    // into a single undo step.
    app.hatch_dialog->separate = false;
    const std::size_t undo_before = app.session.docs[app.session.current].undo.size();
    EXPECT_TRUE(ok(app));
    EXPECT_FALSE(app.hatch_dialog) << "a successful OK forgets the state";
    ASSERT_EQ(hatches().size(), 1u);
    EXPECT_EQ(hatches()[0]->pattern, "ANSI31");
    EXPECT_EQ(app.session.docs[app.session.current].undo.size(), undo_before + 1);
}

TEST_F(HatchApp, EscapeDuringAPickBringsTheDialogBackUnchanged) {
    open_create(app, false);
    pick_point({1, 1});
    // Copied before the pick starts, because starting one marks the state as waiting. After Escape
    // the whole state has to match, that mark included.
    const HatchDlgState before = *app.hatch_dialog;
    start_pick(app, PickMode::Points);
    app.session.escape();
    resume(app);
    ASSERT_TRUE(app.hatch_dialog);
    HatchDlgState after = *app.hatch_dialog;
    EXPECT_EQ(after, before);
    EXPECT_EQ(app.ui_state.dialog, "hatch");
}

TEST_F(HatchApp, AFailedOkKeepsTheDialogWithTheMessage) {
    open_create(app, false);
    pick_point({1, 1});
    // The boundary is good and the name is not, so the call is made and it is the command that
    // fails. Its message is kept in the state, and the dialog stays open for another try.
    app.hatch_dialog->fill.pattern = "NO_SUCH_PATTERN";
    EXPECT_FALSE(ok(app));
    ASSERT_TRUE(app.hatch_dialog);
    ASSERT_TRUE(app.hatch_dialog->error);
    EXPECT_NE(app.hatch_dialog->error->find("NO_SUCH_PATTERN"), std::string::npos)
        << *app.hatch_dialog->error;
    EXPECT_TRUE(hatches().empty());
    EXPECT_EQ(app.hatch_dialog->points.size(), 1u) << "the picks are kept";
    start_pick(app, PickMode::Points);
    EXPECT_FALSE(app.hatch_dialog->error) << "a new pick clears the message";
}

TEST_F(HatchApp, SwitchingDrawingsWhilePickingForgetsTheDialog) {
    open_create(app, false);
    start_pick(app, PickMode::Points);
    app.session.cancel();
    app.session.new_drawing(true);
    // The state carries the id of the drawing it was opened for. That drawing is no longer the
    // current one, so resume drops the state instead of showing the dialog over the new drawing.
    resume(app);
    EXPECT_FALSE(app.hatch_dialog);
    EXPECT_FALSE(app.ui_state.dialog);
}

TEST_F(HatchApp, HatchEditWithoutAHatchAsksForOneOnTheCanvas) {
    ASSERT_TRUE(app.run("hatch", json{{"points", {{0.0, 0.0}}}}).ok());
    const Handle hatch = hatch_handle();
    // The selection holds a circle and no hatch, so there is no state to open with and the command
    // asks for a hatch.
    app.session.set_selection({circle});
    app.start("he");
    EXPECT_FALSE(app.ui_state.dialog);
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.current_prompt()->message, "Select hatch object");
    feed(Input{Input::Selection{{hatch}}});
    // The selection prompt gathers until Enter.
    if (app.session.running) feed(Input{Input::Enter{}});
    EXPECT_FALSE(app.session.running);
    // The hatch picked at the prompt reaches the dialog here, by the same way back that the points
    // of a new hatch take.
    resume(app);
    EXPECT_EQ(app.ui_state.dialog, "hatch");
    ASSERT_TRUE(app.hatch_dialog);
    EXPECT_EQ(app.hatch_dialog->handles, (std::vector<Handle>{hatch}));

    // Escape instead of a hatch leaves no dialog.
    app.hatch_dialog.reset();
    app.ui_state.dialog.reset();
    // The selection is emptied so that open_edit has to ask again.
    app.session.set_selection({});
    open_edit(app);
    app.session.escape();
    resume(app);
    EXPECT_FALSE(app.hatch_dialog);
    EXPECT_FALSE(app.ui_state.dialog);
}

// --- The window ---

TEST_F(HatchApp, OkWaitsForABoundaryAndCancelChangesNothing) {
    open_create(app, false);
    rig.frames(app, 2);
    ASSERT_TRUE(rig.widget("OK", "button"));
    // OK is drawn disabled as long as the new hatch has no point or object, and Clear as long as
    // there is nothing to clear.
    EXPECT_FALSE(rig.widget("OK", "button")->enabled);
    EXPECT_FALSE(rig.widget("Clear", "button")->enabled);
    EXPECT_TRUE(rig.widget("Boundaries picked: 0", "text"));
    EXPECT_TRUE(rig.widget("Create separate hatches", "checkbox"));

    rig.click(app, "Add: Pick points", "button");
    EXPECT_FALSE(app.ui_state.dialog);
    ASSERT_TRUE(app.session.running);
    feed(Input{Input::Point{{3, 3}}});
    feed(Input{Input::Enter{}});
    resume(app);
    // The widgets come from the last frame, so the window has to be drawn again before the new
    // count and the enabled OK can be read.
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("Boundaries picked: 1", "text"));
    EXPECT_TRUE(rig.widget("OK", "button")->enabled);

    rig.click(app, "ANSI37", "swatch");
    EXPECT_EQ(app.hatch_dialog->fill.pattern, "ANSI37");
    EXPECT_TRUE(rig.widget("ANSI37", "swatch")->selected);

    // Cancel drops the state together with the picked point and the chosen pattern, and no hatch
    // is made.
    rig.click(app, "Cancel", "button");
    EXPECT_FALSE(app.hatch_dialog);
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_TRUE(hatches().empty());
}

TEST_F(HatchApp, TheGradientPageAndHatchEditShowTheirOwnControls) {
    open_create(app, true);
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("Gradient", "tab")->selected);
    EXPECT_TRUE(rig.widget("Color 1", "button"));
    EXPECT_FALSE(rig.widget("ANSI31", "swatch")) << "no swatches on the Gradient page";
    // The list is addressed by its id and the entry by its label. The state stores the internal
    // name, "SPHERICAL", not the label.
    rig.choose(app, "hatch_shape", "Spherical");
    EXPECT_EQ(app.hatch_dialog->fill.gradient_name, "SPHERICAL");
    // The tab is more than a view: choosing it changes is_gradient, and so which command OK runs.
    rig.click(app, "Pattern", "tab");
    EXPECT_FALSE(app.hatch_dialog->fill.is_gradient);
    EXPECT_TRUE(rig.widget("ANSI31", "swatch"));

    ASSERT_TRUE(app.run("hatch", json{{"points", {{0.0, 0.0}}}}).ok());
    app.session.set_selection({hatch_handle()});
    // Opening Hatch Edit replaces the state of the new hatch that is still open. The picking
    // buttons and the separate box go, since an edit keeps the boundaries it has.
    open_edit(app);
    rig.frames(app, 2);
    EXPECT_FALSE(rig.widget("Add: Pick points", "button"));
    EXPECT_FALSE(rig.widget("Create separate hatches", "checkbox"));
    EXPECT_TRUE(rig.widget("Associative", "checkbox"));
    EXPECT_TRUE(rig.widget("OK", "button")->enabled) << "Hatch Edit always allows OK";
    // There is no call to make, as when a new hatch has no boundary, but in Hatch Edit that means
    // finished rather than not ready.
    rig.click(app, "OK", "button");
    EXPECT_FALSE(app.ui_state.dialog) << "nothing changed: OK closes and runs nothing";
}

TEST_F(HatchApp, TheOriginGroupFollowsTheChoice) {
    open_create(app, false);
    rig.frames(app, 2);
    EXPECT_FALSE(rig.widget("Click to set new origin", "button")->enabled);
    rig.click(app, "Specified origin", "radio");
    EXPECT_TRUE(app.hatch_dialog->fill.specified_origin);
    EXPECT_TRUE(rig.widget("Click to set new origin", "button")->enabled);
    // Without an origin point the boundary decides, so the box shows as ticked. It is disabled
    // because it cannot be unticked by hand; only setting a point does that.
    EXPECT_TRUE(rig.widget("Default to boundary extents", "checkbox")->selected);
    EXPECT_FALSE(rig.widget("Default to boundary extents", "checkbox")->enabled);

    // With a point set, the list of places is disabled, in step with the call, where a point takes
    // the place of the mode.
    app.hatch_dialog->fill.origin = Vec2{2.5, -1};
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("Origin: 2.5, -1", "text"));
    EXPECT_FALSE(rig.widget("hatch_origin_mode", "combo")->enabled);
    // Ticking the box removes the point, and the list of places counts again.
    rig.click(app, "Default to boundary extents", "checkbox");
    EXPECT_FALSE(app.hatch_dialog->fill.origin);
    EXPECT_TRUE(rig.widget("hatch_origin_mode", "combo")->enabled);
}

TEST_F(HatchApp, TheDialogClosesWhenItsDrawingIsNoLongerCurrent) {
    open_create(app, false);
    rig.frames(app, 1);
    // No pick is under way here, so resume plays no part. The next frame finds that the state
    // belongs to another drawing and closes the dialog by itself.
    app.session.new_drawing(true);
    rig.frames(app, 1);
    EXPECT_FALSE(app.hatch_dialog);
    EXPECT_FALSE(app.ui_state.dialog);
}

} // namespace hatchdlg_test
} // namespace zendral_ui::hatchdlg
