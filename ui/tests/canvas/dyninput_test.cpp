// Dynamic input: the grammar of the typed values, Tab and Enter at the
// command line, the held cursor, the tooltip's boxes and the keyword menu
// under it, and the grip menu of a right-click on a grip. Runs without a
// window.
#include "canvas/dyninput.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../cmdline_rig.hpp"
#include "canvas/canvas_dyninput.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui {
namespace {

using canvas::Shapes;
using cmdline::DynFrame;
using cmdline::test::probe_log;
using dyninput::Parsed;
using zendral_engine::Input;
using zendral_engine::Prompt;
using zendral_engine::grips::GripAction;
using zendral_geom::Vec2;
using State = Parsed::State;

constexpr double kPi = std::numbers::pi;

// With no base a lone value is not read as a distance and a completed point is written absolute.
// In the frames below, the first flag switches a based frame from distance and angle to x and y,
// and the second makes typed values ignore the base.
const DynFrame kNoBase{};
const DynFrame kBased{Vec2{10, 10}, false, false};
const DynFrame kBasedCartesian{Vec2{10, 10}, true, false};
const DynFrame kBasedAbsolute{Vec2{10, 10}, false, true};

// Texts 6 points a character and as high as their size.
Vec2 measure(std::string_view text, float size) {
    // The length is in bytes, so the degree sign counts twice: "45°" measures 24 points, not 18.
    return {6.0 * static_cast<double>(text.size()), size};
}

// Copies come out in paint order, which lets a test take the first fill as the menu's background.
template <class T>
std::vector<T> all_of(const Shapes& shapes) {
    std::vector<T> out;
    for (const canvas::Shape& s : shapes) {
        if (const auto* v = std::get_if<T>(&s)) out.push_back(*v);
    }
    return out;
}

// --- Grammar ---

TEST(DynInputParse, ReadsAFirstAndASecondValue) {
    // The fields of the expected value are the first text, the second text, whether the pair is a
    // distance and angle, the state, and a flag that is true where a separator follows a non-empty
    // first value. So "10," sets that flag although its second text is empty, while "10" and "<45"
    // do not.
    struct Case {
        const char* text;
        DynFrame frame;
        std::optional<Parsed> want;
    };
    // A lone value takes its kind from the frame, but a typed separator overrides it: "10 , -2.5"
    // is x and y even in a frame that defaults to distance and angle. After the first "<" a second
    // one directly following belongs to the second value, giving "<30". A further separator
    // anywhere else, a text that is no number, or a leading "@" or "#" makes the whole text no
    // dynamic input.
    const Case cases[] = {
        {"10", kNoBase, Parsed{"10", "", false, State::FirstOnly, false}},
        {"10", kBased, Parsed{"10", "", true, State::FirstOnly, false}},
        {"10", kBasedCartesian, Parsed{"10", "", false, State::FirstOnly, false}},
        {"  10,5 ", kNoBase, Parsed{"10", "5", false, State::Both, true}},
        {"10<30", kNoBase, Parsed{"10", "30", true, State::Both, true}},
        {"<45", kNoBase, Parsed{"", "45", true, State::Both, false}},
        {"10,", kNoBase, Parsed{"10", "", false, State::Both, true}},
        {"10 , -2.5", kBased, Parsed{"10", "-2.5", false, State::Both, true}},
        {"5'6\"<90", kNoBase, Parsed{"5'6\"", "90", true, State::Both, true}},
        {"10<<30", kNoBase, Parsed{"10", "<30", true, State::Both, true}},
        {"", kNoBase, Parsed{"", "", false, State::FirstOnly, false}},
        {"10,5,2", kNoBase, std::nullopt},
        {"10,5<2", kNoBase, std::nullopt},
        {"10<a", kNoBase, std::nullopt},
        {"10<3<0", kNoBase, std::nullopt},
        {"abc", kNoBase, std::nullopt},
        {"x,5", kNoBase, std::nullopt},
        {"@10<45", kBased, std::nullopt},
        {" #3,4", kNoBase, std::nullopt},
        {"@", kBased, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dyninput::parse(c.text, c.frame), c.want) << "\"" << c.text << "\"";
    }
}

TEST(DynInputParse, TheSecondValueLocksOnlyWhenBothAreTypedAndValid) {
    // The parser reports "10<" as having both values, so its state alone cannot decide this.
    // Locking needs text on both sides of the separator, and "10<a" already fails to parse.
    EXPECT_TRUE(dyninput::can_lock_second("10<30", kBased));
    EXPECT_TRUE(dyninput::can_lock_second("10,5", kNoBase));
    EXPECT_FALSE(dyninput::can_lock_second("10<", kBased));
    EXPECT_FALSE(dyninput::can_lock_second("<30", kBased));
    EXPECT_FALSE(dyninput::can_lock_second("10", kBased));
    EXPECT_FALSE(dyninput::can_lock_second("10<a", kBased));
}

// --- Completion ---

TEST(DynInputComplete, EnterWritesRelativeOrAbsolutePoints) {
    // The text sent is relative ("@") when the base equals the last point and absolute ("#")
    // otherwise, because the reader of "@" measures from the last point, not from the base.
    struct Case {
        const char* what;
        const char* text;
        DynFrame frame;
        Vec2 cursor;
        Vec2 last;
        std::optional<std::string> want;
    };
    // In the first two cases the cursor lies straight above the base, so the angle is 90°. With
    // the last point on the base this becomes "@5<<90"; with it at the origin the same spot must
    // be written out as 10, 10 + 5, hence "#10,15". For "<90" the cursor (13,14) is 3 and 4 away
    // from the base, which gives the distance 5.
    const Case cases[] = {
        {"a distance towards the cursor, from the last point", "5<", kBased, {10, 20}, {10, 10},
         "@5<<90"},
        {"the same from a base that is not the last point", "5<", kBased, {10, 20}, {0, 0},
         "#10,15"},
        {"x and y without a base point", "3,4", kNoBase, {7, 8}, {0, 0}, "#3,4"},
        {"an angle without a distance takes the cursor's", "<90", kBased, {13, 14}, {10, 10},
         "@5<<90"},
        {"a missing y comes from the cursor", "10,", kNoBase, {7, 8}, {0, 0}, "#10,8"},
        {"relative x and y", "2,3", kBasedCartesian, {0, 0}, {10, 10}, "@2,3"},
        {"absolute values ignore the base", "2,3", kBasedAbsolute, {0, 0}, {10, 10}, "#2,3"},
        {"a typed angle in degrees", "2<180", kBased, {0, 0}, {10, 10}, "@2<<180"},
        {"the cursor on the base point gives east", "4<", kBased, {10, 10}, {10, 10}, "@4<<0"},
        {"fractions are written exactly", "0.1,0.2", kNoBase, {0, 0}, {0, 0}, "#0.1,0.2"},
    };
    for (const Case& c : cases) {
        // The same frame goes to parse and complete, since the parsed kind depends on it.
        const auto p = dyninput::parse(c.text, c.frame);
        ASSERT_TRUE(p) << c.what;
        EXPECT_EQ(dyninput::complete(*p, c.frame, c.cursor, c.last), c.want) << c.what;
    }

    // An angle with no distance, from the origin: the cursor's distance at 30°.
    const auto p = dyninput::parse("<30", kNoBase);
    // Without a base, distances count from the origin and not from the last point (1,1): the
    // cursor (3,4) is 5 away, so x is about 4.33 and y about 2.5.
    ASSERT_TRUE(p);
    // A missing result becomes an empty string, which fails the comparison below instead of
    // dereferencing an empty optional.
    const std::string got = dyninput::complete(*p, kNoBase, {3, 4}, {1, 1}).value_or("");
    EXPECT_EQ(got, "#" + dyninput::number_text(5 * std::cos(kPi / 6)) + "," +
                       dyninput::number_text(5 * std::sin(kPi / 6)));
}

TEST(DynInputConstrain, TheTypedDistanceAndLockedSecondValueHoldTheCursor) {
    // The held position starts at the base, or at the origin without one. A second value counts
    // only once it is locked; until then the cursor supplies it, even if a number has been typed.
    struct Case {
        const char* what;
        const char* text;
        DynFrame frame;
        bool locked;
        Vec2 cursor;
        Vec2 want;
    };
    // For "5<90" with the cursor due east at (30,10), the locked angle gives (10,15), while the
    // unlocked one follows the cursor to (15,10). A cursor exactly on the base has no direction,
    // so east is taken. Without a separator or without a first value the cursor passes through
    // unchanged.
    const Case cases[] = {
        {"a distance towards the cursor", "5<", kBased, false, {10, 30}, {10, 15}},
        {"a locked angle", "5<90", kBased, true, {30, 10}, {10, 15}},
        {"an angle not locked follows the cursor", "5<90", kBased, false, {30, 10}, {15, 10}},
        {"the cursor on the base", "5<", kBased, false, {10, 10}, {15, 10}},
        {"x held, y from the cursor", "3,", kNoBase, false, {7, 8}, {3, 8}},
        {"x and a locked y", "3,4", kNoBase, true, {7, 8}, {3, 4}},
        {"no separator", "5", kBased, false, {7, 8}, {7, 8}},
        {"no distance", "<30", kBased, false, {7, 8}, {7, 8}},
    };
    for (const Case& c : cases) {
        const auto p = dyninput::parse(c.text, c.frame);
        ASSERT_TRUE(p) << c.what;
        const Vec2 got = dyninput::constrain(*p, c.frame, c.locked, c.cursor);
        // Distance and angle go through sine and cosine, which do not return exact zeros at 90°,
        // hence the tolerance.
        EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-9) << c.what;
    }
}

// --- At the command line ---

CadApp app_at(Prompt prompt) {
    // The probe command takes its prompt from the shared log and records its inputs there, so the
    // log is filled before the command starts. Replacing the log also drops inputs recorded by an
    // earlier test, which keeps the later counts exact.
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.session.extra_commands.push_back(cmdline::test::probe_row());
    probe_log() = cmdline::test::ProbeLog{std::move(prompt), {}};
    // An ASSERT macro returns void and would not compile in a function that returns a value, so a
    // failed start is reported and the test goes on.
    EXPECT_TRUE(app.session.start("probe"));
    return app;
}

Prompt based_prompt(Vec2 base) {
    Prompt p = Prompt::make("Specify next point", {.point = true});
    p.base = base;
    return p;
}

TEST(DynInputCommandLine, TabAddsTheSeparatorThenLocksTheSecondValue) {
    struct Case {
        bool cartesian;
        const char* want;
    };
    // The prompt has a base in both runs, so the setting alone decides which separator Tab
    // appends.
    for (const Case c : {Case{false, "5<"}, Case{true, "5,"}}) {
        CadApp app = app_at(based_prompt({1, 1}));
        app.session.settings.dynpiCartesian = c.cartesian;
        app.cmdline.buffer = "5";
        cmdline::tab(app);
        EXPECT_EQ(app.cmdline.buffer, c.want);
    }

    // With both values typed there is nothing to append: Tab leaves the text alone and locks the
    // second value instead.
    CadApp app = app_at(based_prompt({1, 1}));
    app.cmdline.buffer = "10<30";
    cmdline::tab(app);
    EXPECT_EQ(app.cmdline.buffer, "10<30");
    EXPECT_TRUE(app.cmdline.second_locked());
    // Editing the text unlocks the second value.
    app.cmdline.buffer += "5";
    // The buffer was changed directly, with no call to the command line in between, so the lock
    // has to be judged against the present text and not kept as a bare flag.
    EXPECT_FALSE(app.cmdline.second_locked());
}

TEST(DynInputCommandLine, EnterSendsTheCompletedPoint) {
    CadApp app = app_at(based_prompt({10, 10}));
    // Putting the last point on the base makes the completed text relative. The cursor is straight
    // above, so "5<" becomes 5 at 90° and the engine receives (10, 10 + 5).
    app.session.last_point = {10, 10};
    app.canvas.cursor = Vec2{10, 20};
    app.cmdline.buffer = "5<";
    cmdline::submit(app);
    ASSERT_EQ(probe_log().inputs.size(), 1u);
    const auto* p = std::get_if<Input::Point>(&probe_log().inputs[0].v);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->p.x, 10, 1e-9);
    EXPECT_NEAR(p->p.y, 15, 1e-9);
    EXPECT_EQ(app.cmdline.buffer, "");

    // Texts that are not dynamic input reach the engine as typed.
    app.cmdline.buffer = "#3,4";
    cmdline::submit(app);
    ASSERT_EQ(probe_log().inputs.size(), 2u);
    // The point is (3,4) and not (13,14): "#" keeps it absolute although the prompt has a base at
    // (10,10). No trigonometry is involved, so the comparison can be exact.
    EXPECT_EQ(probe_log().inputs[1], (Input{Input::Point{{3, 4}}}));
}

// --- Tooltip ---

TEST(DynInputTooltip, BoxesShowTheCursorUntilValuesAreTyped) {
    // The same pair that length_units returns: the unit format, 2 for decimal, then the precision,
    // here four decimals as in "3.0000".
    const std::pair<std::int64_t, std::int64_t> decimal4{2, 4};
    const auto boxes = [&](const char* text, DynFrame frame, bool locked, Vec2 cursor) {
        const auto p = dyninput::parse(text, frame);
        EXPECT_TRUE(p) << text;
        return canvas::dynamic_input_boxes(*p, frame, locked, cursor, decimal4);
    };
    using canvas::DynBox;
    // Straight down from the base: a distance and −90°, not folded into 0…360.
    auto b = boxes("", kBased, false, {10, 7});
    // After label and text, the fourth field marks the active box: the first while nothing is
    // typed, the second once a separator is there. The third and fifth are set together on a value
    // that is held and no longer follows the cursor.
    EXPECT_EQ(b[0], (DynBox{"", "3.0000", false, true, false}));
    EXPECT_EQ(b[1], (DynBox{"<", "-90\xC2\xB0", false, false, false}));
    // The offset from the base is 3 and 4, an angle of 53.13°, shown to one decimal. A whole angle
    // such as −90° shows no decimal.
    EXPECT_EQ(boxes("", kBased, false, {13, 14})[1].text, "53.1\xC2\xB0");

    b = boxes("5<", kBased, false, {10, 7});
    EXPECT_EQ(b[0], (DynBox{"", "5", true, false, true}));
    EXPECT_EQ(b[1], (DynBox{"<", "-90\xC2\xB0", false, true, false}));

    b = boxes("5<30", kBased, true, {10, 7});
    // The cursor is still at −90° from the base, but a locked value shows its typed text.
    EXPECT_EQ(b[1], (DynBox{"<", "30", true, false, true}));

    // Without a base the boxes carry the labels X and Y and show the cursor's own coordinates.
    b = boxes("", kNoBase, false, {2.5, -1});
    EXPECT_EQ(b[0], (DynBox{"X", "2.5000", false, true, false}));
    EXPECT_EQ(b[1], (DynBox{"Y", "-1.0000", false, false, false}));
}

TEST(DynInputTooltip, LengthUnitsComeFromTheDrawing) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    // No drawing is open yet, so there is no header to read and the defaults apply.
    EXPECT_EQ(canvas::length_units(s), (std::pair<std::int64_t, std::int64_t>{2, 4}));
    s.new_drawing(false);
    auto& h = zendral_model::make_mut(s.docs[s.current].drawing).header;
    // Removing both variables covers a drawing that lacks them, whatever a new drawing starts
    // with.
    h.remove("LUNITS");
    h.remove("LUPREC");
    EXPECT_EQ(canvas::length_units(s), (std::pair<std::int64_t, std::int64_t>{2, 4}));
    h.set("LUNITS", zendral_model::HVal{zendral_model::HVal::Int{4}});
    h.set("LUPREC", zendral_model::HVal{zendral_model::HVal::Real{2.5}});
    // A precision stored as the real 2.5 is not rounded or cut; the result is the default 4. The
    // text "3" below is read as a number.
    EXPECT_EQ(canvas::length_units(s), (std::pair<std::int64_t, std::int64_t>{4, 4}));
    h.set("LUPREC", zendral_model::HVal{zendral_model::HVal::Str{"3"}});
    EXPECT_EQ(canvas::length_units(s), (std::pair<std::int64_t, std::int64_t>{4, 3}));
}

TEST(DynInputTooltip, PanelSitsAboveRightOfThePointerWithItsBoxes) {
    canvas::DynPanel panel;
    panel.message = "Next"; // 24 wide
    panel.relative = true;  // "@", 6 wide
    panel.boxes = {canvas::DynBox{"", "5", true, false, true},
                   canvas::DynBox{"<", "45\xC2\xB0", false, true, false}};
    panel.options_mark = true;
    Shapes out;
    // Both values are narrower than the least box width: "5" needs 27 points with its padlock and
    // "45°" needs 24 + 10 = 34, so each box is widened to 48.
    const canvas::Rect r =
        canvas::paint_dynamic_input(out, panel, {100, 200}, theme::dark_tokens(), measure);
    // Message, "@", label, box (6 + 10 + 11 = 27 → 48), label, box (48),
    // triangle (14): 6 + 24 + 6 + 10 + 48 + 10 + 48 + 14 + 6 gaps of 3 + 6.
    EXPECT_FLOAT_EQ(r.min_x, 118.0f);
    // Screen y grows downwards, so the bottom edge at 186 is 14 points above the pointer at 200,
    // and the left edge at 118 is 18 points to its right.
    EXPECT_FLOAT_EQ(r.max_y, 186.0f);
    EXPECT_FLOAT_EQ(r.max_x, 118.0f + 190.0f);
    EXPECT_FLOAT_EQ(r.min_y, 186.0f - 30.0f);
    // The second box is active: outlined 1.5 points in the accent colour,
    // with a caret; the first shows a padlock.
    int accent_outlines = 0;
    for (const canvas::Path& p : all_of<canvas::Path>(out)) {
        // Closed shape, width and colour are tested together, so open strokes in the same accent
        // colour are not counted as outlines.
        if (p.closed && p.width == 1.5f && p.color == theme::dark_tokens().accent) ++accent_outlines;
    }
    EXPECT_EQ(accent_outlines, 1);
    const auto fills = all_of<canvas::FilledRect>(out);
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const canvas::FilledRect& f) {
        // The padlock is recognised by the size of its body, 7 by 5 points; a change of that size
        // in the painter has to be made here too.
        return f.max.x - f.min.x == 7.0 && f.max.y - f.min.y == 5.0;
    })) << "no padlock body";
}

TEST(DynInputTooltip, NothingIsShownForTextThatIsNotDynamicInput) {
    CadApp app = app_at(based_prompt({1, 1}));
    app.canvas.cursor = Vec2{4, 5};
    Shapes out;
    // The empty command line does produce a tooltip, which shows that the empty results below come
    // from the text and not from the setup.
    canvas::dynamic_input(app, out, Vec2{50, 50}, measure);
    EXPECT_FALSE(out.empty());
    for (const char* text : {"@10<45", "10,5,2"}) {
        // Painting appends to the list, so shapes from the previous round would hide an empty
        // result.
        out.clear();
        app.cmdline.buffer = text;
        canvas::dynamic_input(app, out, Vec2{50, 50}, measure);
        EXPECT_TRUE(out.empty()) << text;
    }
    // With the text cleared, the missing cursor is the one remaining reason for drawing nothing.
    app.cmdline.buffer.clear();
    app.canvas.cursor.reset();
    canvas::dynamic_input(app, out, Vec2{50, 50}, measure);
    EXPECT_TRUE(out.empty());
}

TEST(DynInputTooltip, TheMessageReadsAsTheCommandLineShowsIt) {
    struct Case {
        const char* lang;
        Prompt prompt;
        std::string shown; // as the toolkit draws it
    };
    // The placeholder is filled in when the prompt is made, but the catalog lookup concerns the
    // template, which is why this prompt stays English although its filled text equals one that
    // has a translation.
    Prompt held = Prompt::filled("Specify {what} point", {{"what", "next"}}, {.point = true});
    held.base = Vec2{1, 1};
    const Case cases[] = {
        {"en", based_prompt({1, 1}), "Specify next point"},
        {"de", based_prompt({1, 1}), std::string(i18n::tr("de", "Specify next point"))},
        {"ar", based_prompt({1, 1}), i18n::visual_for_toolkit(i18n::tr("ar", "Specify next point"))},
        // A template no catalog holds shows filled, in English.
        {"de", held, "Specify next point"},
    };
    for (const Case& c : cases) {
        // The language is global, so it is set before the prompt is drawn and put back after the
        // loop; otherwise later tests would run in the last case's language.
        i18n::set_current(c.lang);
        CadApp app = app_at(c.prompt);
        app.canvas.cursor = Vec2{4, 5};
        Shapes out;
        canvas::dynamic_input(app, out, Vec2{50, 50}, measure);
        const auto texts = all_of<canvas::Text>(out);
        // The values in the boxes are texts as well, so the message is searched for and not
        // expected at a fixed position.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const canvas::Text& t) { return t.text == c.shown; }))
            << c.lang << ": " << c.shown;
    }
    i18n::set_current("en");
    // The cases check something: German differs from English, and Arabic is
    // drawn reordered.
    EXPECT_NE(i18n::tr("de", "Specify next point"), "Specify next point");
    EXPECT_NE(i18n::visual_for_toolkit(i18n::tr("ar", "Specify next point")),
              i18n::tr("ar", "Specify next point"));
}

// --- Options menu ---

TEST(DynInputOptionsMenu, ThreeShortOptionsMakeAn88By58Menu) {
    auto menu = dyninput::OptionsMenu::open({"Undo", "Close", "Arc"});
    ASSERT_TRUE(menu);
    const canvas::Rect panel{118, 156, 300, 186};
    Shapes out;
    const auto hits = canvas::paint_options_menu(out, *menu, panel, std::nullopt,
                                                 theme::dark_tokens(), measure);
    const auto fills = all_of<canvas::FilledRect>(out);
    ASSERT_FALSE(fills.empty());
    // The menu hangs 2 points under the panel's bottom edge at 186 and lines up with its left
    // edge. Three rows of 18 points plus a margin of 2 above and below give 58.
    EXPECT_EQ(fills[0].min, (Vec2{118, 188}));
    EXPECT_EQ(fills[0].max, (Vec2{118 + 88, 188 + 58}));
    ASSERT_EQ(hits.size(), 3u);
    // Rows lie 2 points inside the menu, so they run from 120 to 204. The first covers 190 to 208
    // and the second 208 to 226.
    EXPECT_EQ(hits[1].first, (cmdline::Rect{120, 208, 204, 226}));
    EXPECT_EQ(hits[2].second, "Arc");
    EXPECT_EQ(menu->index, 0u);
}

TEST(DynInputOptionsMenu, ThePointerMovesTheHighlightAndLeavingKeepsIt) {
    auto menu = dyninput::OptionsMenu::open({"Undo", "Close", "Arc"});
    const canvas::Rect panel{118, 156, 300, 186};
    // Painting also moves the highlight: it writes the row under the pointer into the menu, so
    // successive calls here act on the same menu state.
    const auto paint = [&](std::optional<Vec2> pointer) {
        Shapes out;
        (void)canvas::paint_options_menu(out, *menu, panel, pointer, theme::dark_tokens(),
                                         measure);
        return out;
    };
    paint(Vec2{150, 230}); // the third row
    EXPECT_EQ(menu->index, 2u);
    paint(Vec2{150, 208}); // the second row's top edge
    // The edge at 208 is shared by two rows and belongs to the lower one.
    EXPECT_EQ(menu->index, 1u);
    paint(Vec2{119, 190}); // within 2 points of the left edge
    EXPECT_EQ(menu->index, 1u);
    const Shapes out = paint(Vec2{400, 400}); // off the menu
    EXPECT_EQ(menu->index, 1u);
    // The highlighted row is filled and marked with a dot.
    const auto dots = all_of<canvas::Circle>(out);
    ASSERT_EQ(dots.size(), 1u);
    // The dot sits 7 points inside the row's left edge, at half its height: (208 + 226) / 2 = 217.
    EXPECT_EQ(dots[0].center, (Vec2{127, 217}));
    EXPECT_EQ(dots[0].color, theme::dark_tokens().accent);
}

TEST(DynInputOptionsMenu, TheTooltipStaysWhereTheMenuOpened) {
    Prompt p = based_prompt({1, 1}).kw({"Undo", "Close"});
    CadApp app = app_at(p);
    app.canvas.cursor = Vec2{4, 5};
    app.cmdline.options = dyninput::OptionsMenu::open(p.keywords);
    Shapes first;
    canvas::dynamic_input(app, first, Vec2{50, 60}, measure);
    // This first paint also fixes the anchor that later paints reuse while the menu is open.
    ASSERT_EQ(app.cmdline.option_rects.size(), 2u);
    const cmdline::Rect opened = app.cmdline.option_rects[0].first;
    Shapes later;
    canvas::dynamic_input(app, later, Vec2{300, 400}, measure);
    EXPECT_EQ(app.cmdline.option_rects[0].first, opened);
    // Closed, the tooltip follows the pointer again and lists no options.
    app.cmdline.options.reset();
    // The old shapes are still in the list, which does no harm as the checks below look at the
    // option rectangles and the anchor. Painting without a menu clears both.
    canvas::dynamic_input(app, later, Vec2{300, 400}, measure);
    EXPECT_TRUE(app.cmdline.option_rects.empty());
    EXPECT_FALSE(app.cmdline.frame_anchor);
}

// --- Grip menu ---

TEST(GripMenu, StretchComesFirstThenTheGripsActions) {
    using canvas::GripMenuEntry;
    using Entries = std::vector<GripMenuEntry>;
    // Stretch is not a grip action and so carries the reserved number 255. The other entries carry
    // the number of their action, which is what comes back as the choice.
    EXPECT_EQ(canvas::grip_menu_entries({}), (Entries{{"Stretch", 255}}));
    // Offering vertex actions also changes the first label to "Stretch Vertex"; its number stays
    // the same.
    const GripAction vertex[] = {GripAction::AddVertex, GripAction::RemoveVertex,
                                 GripAction::ToArc};
    EXPECT_EQ(canvas::grip_menu_entries(vertex), (Entries{{"Stretch Vertex", 255},
                                                          {"Add Vertex", 0},
                                                          {"Remove Vertex", 1},
                                                          {"Convert to Arc", 2}}));
    const GripAction line_end[] = {GripAction::Lengthen};
    EXPECT_EQ(canvas::grip_menu_entries(line_end),
              (Entries{{"Stretch", 255}, {"Lengthen", 4}}));
    // The keyword sent to the command is a separate text from the menu label, which reads "Convert
    // to Arc" where the keyword is "conVert to arc".
    EXPECT_EQ(canvas::grip_action_keyword(GripAction::ToLine), "conVert to line");
    EXPECT_EQ(canvas::grip_action_keyword(GripAction::Radius), "Radius");
}

TEST(GripMenu, AChoiceStartsGripEditingAtThatGripAndSendsTheActionsKeyword) {
    struct Case {
        const char* what;
        std::uint8_t choice;
        bool starts;
        std::vector<Input> sent;
    };
    const Case cases[] = {
        {"nothing chosen", canvas::kGripMenuNothing, false, {}},
        {"stretch", canvas::kGripMenuStretch, true, {}},
        {"convert to arc", 2, true, {Input{Input::Keyword{"conVert to arc"}}}},
        {"add vertex", 0, true, {Input{Input::Keyword{"Add vertex"}}}},
    };
    // This grip is hot before the choice. A started edit must replace it with the chosen grip, and
    // choosing nothing must leave it hot.
    const zendral_engine::GripRef other{zendral_model::Handle{0x30}, 1};
    const zendral_engine::GripRef grip{zendral_model::Handle{0x31}, 4};
    for (const Case& c : cases) {
        CadApp app = CadApp::make(zendral_engine::Session::empty());
        app.session.new_drawing(false);
        app.session.extra_commands.push_back(cmdline::test::probe_row());
        probe_log() = cmdline::test::ProbeLog{Prompt::make("Stretch", {.point = true}), {}};
        app.canvas.hot_grips = {other};
        std::vector<std::vector<zendral_engine::GripRef>> started;
        app.canvas.start_grip_edit = [&started](zendral_engine::Session& s,
                                                std::vector<zendral_engine::GripRef> grips)
            -> zendral_engine::EngineResult<void> {
            started.push_back(grips);
            if (auto r = s.start("probe"); !r) return zendral_base::fail(r.error());
            return {};
        };
        canvas::choose_grip_entry(app.canvas, app.session, grip, c.choice);
        if (c.starts) {
            // One call with one grip: the edit starts once, and the previously hot grip is not
            // passed along.
            EXPECT_EQ(started, (std::vector<std::vector<zendral_engine::GripRef>>{{grip}}))
                << c.what;
            EXPECT_EQ(app.canvas.hot_grips, (std::vector<zendral_engine::GripRef>{grip}))
                << c.what;
        } else {
            EXPECT_TRUE(started.empty()) << c.what;
            EXPECT_EQ(app.canvas.hot_grips, (std::vector<zendral_engine::GripRef>{other}))
                << c.what;
        }
        EXPECT_EQ(probe_log().inputs, c.sent) << c.what;
    }
}

TEST(GripMenu, AFailedStartIsEchoedAndSendsNothing) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    // The log is shared between tests, so it is emptied here for the check that no input was sent.
    probe_log() = cmdline::test::ProbeLog{};
    app.canvas.start_grip_edit = [](zendral_engine::Session&, std::vector<zendral_engine::GripRef>)
        -> zendral_engine::EngineResult<void> {
        return zendral_base::fail(zendral_engine::EngineError::message("no grip"));
    };
    // Choice 1 is Remove Vertex, which would send a keyword after a successful start; choosing
    // Stretch would send nothing anyway and prove nothing here.
    canvas::choose_grip_entry(app.canvas, app.session, {zendral_model::Handle{0x31}, 4}, 1);
    ASSERT_FALSE(app.session.history.empty());
    EXPECT_EQ(app.session.history.back(), "no grip");
    // The chosen grip must not stay hot when its edit could not start.
    EXPECT_TRUE(app.canvas.hot_grips.empty());
    EXPECT_TRUE(probe_log().inputs.empty());
}

} // namespace
} // namespace zendral_ui
