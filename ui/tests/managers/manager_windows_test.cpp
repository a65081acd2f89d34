// The manager windows drawn alone: what the style managers, the Linetype
// Manager and the Point Style dialog show of a drawing, the one command each
// click or committed field asks for, and the pictures of patterns and point
// modes.
#include "managers/manager_windows.hpp"
#include "zendral_ui/i18n/i18n.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/library.hpp"

namespace zendral_ui::managers {
namespace windows_test {

using nlohmann::json;
using zendral_model::HVal;

// A new drawing, one manager body drawn each frame, and the commands it
// asked for, in order.
struct Window {
    // Declared first, so it is built before the constructor body calls ImGui::GetIO(), which needs
    // a current context, and is destroyed after the other members.
    test::Toolkit kit;
    zendral_engine::Session session = zendral_engine::Session::empty();
    // Set by the derived window's constructor. Calling an empty std::function throws, so no frame
    // may be drawn on a plain Window.
    std::function<void(const zendral_model::Drawing&, std::optional<Request>&)> body;
    // Grows over the whole test and is not cleared between steps, so the tests count and index
    // requests from the start. Requests are recorded here and not run: the drawing keeps its old
    // values until the test itself changes them through edit().
    std::vector<std::pair<std::string, json>> sent;
    bool open = true;

    // The content callback captures this, and so do the bodies of the derived windows. A copied or
    // moved Window would leave them pointing at the old object, so the tests build each one in
    // place.
    Window() {
        ImGui::GetIO().KeyMap[ImGuiKey_Backspace] = 8;
        // drawing() and edit() dereference the session's document without a check, so one has to
        // exist before the first frame.
        session.new_drawing(false);
        kit.content = [this] {
            // Empty again in every frame, so a body can ask for at most one command per frame and
            // a request is not recorded a second time by the next frame.
            std::optional<Request> pending;
            // As the host places and sizes a manager's window.
            ImGui::SetNextWindowPos(ImVec2(330, 10), ImGuiCond_Always);
            // The position is forced in every frame, while the size applies only when the window
            // is first used and is left alone after that.
            ImGui::SetNextWindowSize(ImVec2(560, 380), ImGuiCond_FirstUseEver);
            body(drawing(), pending);
            if (pending) sent.emplace_back(pending->command, pending->args.get());
        };
    }
    const zendral_model::Drawing& drawing() { return *(*session.state())->drawing; }
    // Runs touch() on each call before handing out the document. Call it anew for each change
    // after a frame: a reference kept from earlier would change the drawing without touch().
    zendral_model::Drawing& edit() {
        session.touch();
        return **session.doc_mut();
    }
    void show(int frames = 3) { kit.frames(frames); }
    // A missing control fails the test here as well as returning false. Without that,
    // EXPECT_FALSE(w.enabled(...)) would pass when the button is not drawn at all.
    bool enabled(std::string_view label) {
        const auto w = kit.widget(label);
        EXPECT_TRUE(w) << label;
        return w && w->enabled;
    }
    // A control that reports no selection state counts as not selected; a control that is not
    // listed fails the test, as in enabled().
    bool selected(std::string_view label) {
        const auto w = kit.widget(label);
        EXPECT_TRUE(w) << label;
        return w && w->selected.value_or(false);
    }
    // Replaces the field's whole text and then presses Enter. Fields are found by an id such as
    // "style/Standard/height" or "ltmgr_scale" instead of a visible label.
    void commit(std::string_view field, std::string_view text) {
        kit.select_all_and_type(field, text);
        kit.press_enter();
    }
};

// --- Style managers ---

struct StyleWindow : Window {
    explicit StyleWindow(std::string_view manager) {
        // Dereferenced unchecked, so the name must be a known manager. It is not always the
        // command sent: "textstyle" sends "style".
        const StyleKind kind = *style_kind(manager);
        // kind is a local of the constructor and is captured by value so that it outlives it. The
        // current name and the styles are read from the drawing in every frame, so an edit shows
        // at the next one.
        body = [this, kind](const zendral_model::Drawing& d, std::optional<Request>& pending) {
            style_manager(open, kind.title, kind.command, current_style(d, kind),
                          styles_of(d, kind), pending);
        };
    }
};

TEST(StyleRecords, EachKindListsItsFieldsInOrder) {
    zendral_model::TextStyle t;
    t.height = 2.5;
    t.upsideDown = true;
    const Style text = text_style(t);
    std::vector<std::string> keys;
    for (const Field& f : text.fields) keys.push_back(f.key + "=" + f.label);
    EXPECT_EQ(keys, (std::vector<std::string>{"height=Height (0 = ask)", "widthFactor=Width factor",
                                              "backwards=Backwards", "upsideDown=Upside down"}));
    // std::get throws when the field holds another kind of value, so these lines check the type of
    // the field along with its value.
    EXPECT_EQ(std::get<NumberField>(text.fields[0].value).value, 2.5);
    EXPECT_TRUE(std::get<CheckField>(text.fields[3].value).value);

    const Style table = table_style(zendral_model::TableStyle{});
    ASSERT_EQ(table.fields.size(), 4u);
    EXPECT_EQ(table.fields[1].label, "Cell margin");
    EXPECT_TRUE(std::get<CheckField>(table.fields[2].value).value);

    zendral_model::MLeaderStyle m;
    m.textStyle = "Notes";
    // The second argument is the list of text style names the drop-down offers; the style's own
    // textStyle only decides which of them is current.
    const Style ml = mleader_style(m, {"Standard", "Notes"});
    ASSERT_EQ(ml.fields.size(), 5u);
    EXPECT_EQ(ml.fields[3].label, "Landing length");
    const auto& choice = std::get<ChoiceField>(ml.fields[4].value);
    EXPECT_EQ(choice.current, "Notes");
    EXPECT_EQ(choice.offered, (std::vector<std::string>{"Standard", "Notes"}));
}

TEST(StyleManager, TheCurrentNameIsShownAsTheHeaderHoldsIt) {
    {
        StyleWindow w("textstyle");
        // With no header entry at all, the name falls back to Standard.
        w.edit().header.remove("TEXTSTYLE");
        w.show();
        EXPECT_TRUE(w.kit.widget("Current style: Standard"));
    }
    // In upper case: the row is bold but names no selection exactly, so no
    // properties show until the row is clicked; Set Current stays disabled.
    StyleWindow w("textstyle");
    w.edit().header.set_str("TEXTSTYLE", "STANDARD");
    w.show();
    EXPECT_TRUE(w.kit.widget("Current style: STANDARD"));
    EXPECT_FALSE(w.selected("Standard"));
    EXPECT_FALSE(w.kit.widget("Height (0 = ask)"));
    EXPECT_FALSE(w.enabled("Set Current"));
    w.kit.click("Standard");
    w.show();
    EXPECT_TRUE(w.selected("Standard"));
    EXPECT_TRUE(w.kit.widget("Properties of Standard"));
    EXPECT_TRUE(w.kit.widget("Height (0 = ask)"));
    // Disabled for another reason than before the click: a row is now selected, but it matches the
    // current STANDARD when case is ignored.
    EXPECT_FALSE(w.enabled("Set Current"));
    EXPECT_TRUE(w.sent.empty());
}

TEST(StyleManager, SetCurrentSendsOnlyTheName) {
    StyleWindow w("textstyle");
    zendral_model::TextStyle notes;
    notes.name = "Notes";
    w.edit().text_styles.push_back(notes);
    w.show();
    w.kit.click("Notes");
    w.show();
    ASSERT_TRUE(w.enabled("Set Current"));
    w.kit.click("Set Current");
    ASSERT_EQ(w.sent.size(), 1u);
    // No "current" key here, unlike the edits of a style, which send "current": false to leave the
    // current style as it is.
    EXPECT_EQ(w.sent[0], (std::pair<std::string, json>{"style", json{{"name", "Notes"}}}));
}

// The new name's field is wide enough for its hint in every language the
// hint is long in.
TEST(StyleManager, TheNewNameHintShowsWhole) {
    for (const char* manager : {"textstyle", "tablestyle"}) {
        for (const char* language : {"de", "fr"}) {
            i18n::set_current(language);
            StyleWindow w(manager);
            w.show();
            std::optional<control::Widget> hint;
            // The label may be listed under several roles, so only the entry with the role "hint"
            // counts. The text is looked up while the tested language is still set.
            for (const control::Widget& c : w.kit.all(i18n::t("New style name")))
                if (std::string_view(c.role) == "hint") hint = c;
            // The language is global. It goes back to English before the assertions because a
            // failing ASSERT_TRUE returns at once and would leave the later tests in German or
            // French.
            i18n::set_current("en");
            ASSERT_TRUE(hint) << manager << " " << language;
            EXPECT_FALSE(hint->clipped) << manager << " " << language;
        }
    }
}

TEST(StyleManager, ANewNameIsTrimmedAndMustBeFreeInAnyCase) {
    StyleWindow w("textstyle");
    w.show();
    w.kit.click("New style name");
    // Trimmed, this is "standard", which differs from the existing Standard only in case, so New
    // stays disabled.
    w.kit.type("  standard ");
    EXPECT_FALSE(w.enabled("New"));
    w.kit.select_all_and_type("New style name", " Notes  ");
    w.show(1);
    ASSERT_TRUE(w.enabled("New"));
    w.kit.click("New");
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0].first, "style");
    EXPECT_EQ(w.sent[0].second, (json{{"name", "Notes"}, {"current", false}}));
    w.show();
    EXPECT_FALSE(w.enabled("New")) << "the typed name is gone";
}

TEST(StyleManager, NumberEditsSendZeroOrMoreAndLeaveTheCurrentStyle) {
    StyleWindow w("textstyle");
    w.show();
    // The last part of the field's id is also the key sent in the arguments. Of the four commits,
    // 0.5 and 0 are sent; -1 is negative and "wide" is no number, so neither sends anything.
    w.commit("style/Standard/height", "0.5");
    w.commit("style/Standard/widthFactor", "0");
    w.commit("style/Standard/widthFactor", "-1");
    w.commit("style/Standard/widthFactor", "wide");
    ASSERT_EQ(w.sent.size(), 2u);
    EXPECT_EQ(w.sent[0].second, (json{{"name", "Standard"}, {"height", 0.5}, {"current", false}}));
    EXPECT_EQ(w.sent[1].second,
              (json{{"name", "Standard"}, {"widthFactor", 0.0}, {"current", false}}));
    w.kit.click("Backwards");
    ASSERT_EQ(w.sent.size(), 3u);
    EXPECT_EQ(w.sent[2].second,
              (json{{"name", "Standard"}, {"backwards", true}, {"current", false}}));
}

TEST(StyleManager, WithoutStylesOfTheKindOneStandardWithoutFields) {
    StyleWindow w("tablestyle");
    // Without styles the manager still lists one row, Standard. It is the current name, so it is
    // selected and Set Current is disabled, but there is no record behind it to take fields from.
    w.edit().table_styles = {};
    w.edit().header.remove("CTABLESTYLE");
    w.show();
    EXPECT_TRUE(w.selected("Standard"));
    EXPECT_TRUE(w.kit.widget("Properties of Standard"));
    EXPECT_FALSE(w.kit.widget("Text height"));
    EXPECT_FALSE(w.enabled("Set Current"));
}

TEST(StyleManager, ChoosingTheTextStyleAlreadySetSendsNothing) {
    StyleWindow w("mleaderstyle");
    for (const char* name : {"Notes", "Titles"}) {
        zendral_model::TextStyle t;
        t.name = name;
        w.edit().text_styles.push_back(t);
    }
    if (w.drawing().mleader_styles.empty()) w.edit().mleader_styles.push_back({});
    w.edit().mleader_styles.begin()->textStyle = "Notes";
    // Read from the drawing, so the test holds whatever the first multileader style is called.
    // Making it current below selects its row, which brings up the Text style drop-down.
    const std::string name = w.drawing().mleader_styles.begin()->name;
    w.edit().header.set_str("CMLEADERSTYLE", name);
    w.show();
    w.kit.open("Text style");
    w.kit.click("Notes");
    w.show();
    EXPECT_TRUE(w.sent.empty());
    w.kit.open("Text style");
    w.kit.click("Titles");
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0], (std::pair<std::string, json>{
                             "mleaderstyle",
                             json{{"name", name}, {"textStyle", "Titles"}, {"current", false}}}));
}

// --- Pictures ---

TEST(PatternPreview, TwoRepeatsFillTheWidthWithDashesDotsAndGaps) {
    // The lengths add up to 1, so two repeats over 120 points give 60 points a unit. The dash runs
    // from 0 to 30 and the gap of 15 leads to the dot at 45. The dot itself advances one point, to
    // 46, so after the next gap the second dash starts at 61 and its dot falls at 106.
    const std::vector<Mark> marks = pattern_marks(Box{0, 0, 120, 14}, {0.5, -0.25, 0, -0.25}, 1.5f);
    const std::vector<Mark> expected = {Segment{0, 7, 30, 7}, Dot{45, 7, 1.5f},
                                        Segment{61, 7, 91, 7}, Dot{106, 7, 1.5f}};
    EXPECT_EQ(marks, expected);
}

TEST(PatternPreview, NoPatternIsOneSolidLine) {
    const std::vector<Mark> solid = {Segment{10, 5, 130, 5}};
    EXPECT_EQ(pattern_marks(Box{10, 0, 130, 10}, {}, 1.5f), solid);
    // Elements that add up to zero give no length to scale by.
    EXPECT_EQ(pattern_marks(Box{10, 0, 130, 10}, {0, 0}, 1.5f), solid);
    // The sum of these two overflows to infinity, which gives no usable scale either.
    EXPECT_EQ(pattern_marks(Box{10, 0, 130, 10}, {1e308, 1e308}, 1.5f), solid);
}

TEST(PatternPreview, TinyElementsAdvanceAPointAndStopAfterFourHundred) {
    // 10, -10, and a run of tiny elements: k = 0.006, so the tiny ones each
    // take the one-point minimum and the width is never reached.
    std::vector<double> dashes{10.0, -10.0};
    for (int i = 0; i < 998; ++i) dashes.push_back(0.001);
    const std::vector<Mark> marks = pattern_marks(Box{0, 0, 1000, 10}, dashes, 1.5f);
    // Four hundred elements are taken: the dash of 10, the gap and 398 of the tiny dashes, which
    // makes 399 segments.
    EXPECT_EQ(marks.size(), 399u); // the gap draws nothing
    const auto& last = std::get<Segment>(marks.back());
    EXPECT_LT(last.x1, 1000.0f);
    // A long cell cuts the last dash at its right edge.
    const std::vector<Mark> cut = pattern_marks(Box{0, 0, 100, 10}, {3.0, -1.0, 4.0}, 1.0f);
    EXPECT_EQ(std::get<Segment>(cut.back()).x1, 100.0f);
}

TEST(PointSymbols, TheLowBitsChooseTheFigureAndThirtyTwoAndSixtyFourAddOutlines) {
    // r is the reach of the figure's strokes and a, 0.7 of it, is the ring's radius and half the
    // square's side, here 6.3.
    const float x = 20, y = 18, r = 9, a = 0.7f * 9;
    EXPECT_EQ(point_marks(0, 1.5f, x, y, r), (std::vector<Mark>{Dot{x, y, 1.5f}}));
    EXPECT_TRUE(point_marks(1, 1.5f, x, y, r).empty());
    // 33 is 32 + 1: figure 1 draws nothing, so the ring stands alone.
    EXPECT_EQ(point_marks(33, 1.5f, x, y, r), (std::vector<Mark>{Ring{x, y, a}}));
    // 98 is 64 + 32 + 2: the upright cross of figure 2, then the ring, then the square. The
    // comparison is by order, so the figure must come first.
    EXPECT_EQ(point_marks(98, 1.5f, x, y, r),
              (std::vector<Mark>{Segment{x - r, y, x + r, y}, Segment{x, y - r, x, y + r},
                                 Ring{x, y, a}, Square{Box{x - a, y - a, x + a, y + a}}}));
    // 100 is 64 + 32 + 4: figure 4 is a single stroke from the centre up, towards the smaller y.
    EXPECT_EQ(point_marks(100, 1.5f, x, y, r),
              (std::vector<Mark>{Segment{x, y, x, y - r}, Ring{x, y, a},
                                 Square{Box{x - a, y - a, x + a, y + a}}}));
    EXPECT_EQ(point_marks(3, 1.5f, x, y, r),
              (std::vector<Mark>{Segment{x - r, y - r, x + r, y + r},
                                 Segment{x - r, y + r, x + r, y - r}}));
    EXPECT_TRUE(point_marks(7 + 128, 1.5f, x, y, r).empty()) << "higher bits are ignored";
}

// --- Linetype Manager ---

struct LinetypeWindow : Window {
    // Three states. Unset, pick stays empty and the menu has no file entry; set to an empty
    // optional, the dialog is cancelled; set to a string, it answers that path.
    std::optional<std::optional<std::string>> file; // set: a file dialog answering this
    int asked = 0;
    LinetypeWindow() {
        body = [this](const zendral_model::Drawing& d, std::optional<Request>& pending) {
            PickFile pick;
            // Built anew in every frame, so a test can change file between frames and the next one
            // follows it.
            if (file) pick = [this] {
                ++asked;
                return *file;
            };
            linetype(d, open, pick, pending);
        };
    }
};

TEST(LinetypeManager, ANewDrawingListsByLayerByBlockAndContinuousOnce) {
    LinetypeWindow w;
    const LinetypeView view = linetype_view(w.drawing());
    std::vector<std::string> names;
    for (const LinetypeRow& r : view.rows) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous"}));
    EXPECT_EQ(view.loadable.size(), zendral_model::library::standard_linetypes().size());
    EXPECT_EQ(view.current, "ByLayer");
    EXPECT_EQ(view.scale, 1.0);
    // A scale that is not a number reads as 1.
    w.edit().header.set("LTSCALE", HVal(HVal::Real{std::nan("")}));
    EXPECT_EQ(linetype_view(w.drawing()).scale, 1.0);
}

TEST(LinetypeManager, CurrentIsOfferedOnlyForAnotherLinetype) {
    LinetypeWindow w;
    w.edit().header.set_str("CELTYPE", "BYLAYER");
    w.show();
    EXPECT_FALSE(w.enabled("Current"));
    // The row is found although the header's spelling differs in case, whereas the style manager
    // selects only an exact match.
    EXPECT_TRUE(w.selected("ByLayer"));
    w.kit.click("Continuous");
    w.show();
    ASSERT_TRUE(w.enabled("Current"));
    w.kit.click("Current");
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0], (std::pair<std::string, json>{"linetype", json{{"current", "Continuous"}}}));
    // The request was only recorded, so the header still holds BYLAYER and is shown in that
    // spelling.
    EXPECT_TRUE(w.kit.widget("Current linetype: BYLAYER"));
}

TEST(LinetypeManager, DoubleClickingARowMakesItCurrentEvenWhenItIs) {
    LinetypeWindow w;
    w.show();
    const auto row = w.kit.widget("ByLayer");
    ASSERT_TRUE(row);
    // rect holds x, y, width and height: the point lies five pixels inside the left edge, at half
    // the row's height.
    const float x = row->rect[0] + 5, y = row->rect[1] + row->rect[3] / 2;
    w.kit.click_at(x, y);
    w.kit.click_at(x, y);
    // The first click only selects the row; the second, on the same spot, sends the request,
    // although ByLayer is already current.
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0], (std::pair<std::string, json>{"linetype", json{{"current", "ByLayer"}}}));
}

TEST(LinetypeManager, LoadingFromTheLibraryOrAFile) {
    LinetypeWindow w;
    w.show();
    w.kit.open("Load...");
    EXPECT_FALSE(w.kit.widget("From File...")) << "no file dialog, no entry";
    w.kit.click("All");
    w.show(1);
    w.kit.open("Load...");
    w.kit.click(zendral_model::library::standard_linetypes().front().name);
    ASSERT_EQ(w.sent.size(), 2u);
    EXPECT_EQ(w.sent[0].second, (json{{"load", "*"}}));
    EXPECT_EQ(w.sent[1].second,
              (json{{"load", zendral_model::library::standard_linetypes().front().name}}));

    // Every library linetype in the drawing, a file dialog cancelled, then
    // one answering.
    for (const auto& lt : zendral_model::library::standard_linetypes())
        w.edit().linetypes.push_back(lt);
    // Sets the outer optional and leaves the inner one empty, which is a cancelled dialog.
    // Assigning std::nullopt would unset the outer one and take the entry out of the menu.
    w.file = std::optional<std::string>();
    w.show();
    w.kit.open("Load...");
    EXPECT_TRUE(w.kit.widget("Every library linetype is loaded."));
    EXPECT_FALSE(w.kit.widget("All"));
    w.kit.click("From File...");
    EXPECT_EQ(w.asked, 1);
    // The dialog was asked but gave no path, so nothing was added to the two earlier requests.
    EXPECT_EQ(w.sent.size(), 2u);
    w.show(1);
    w.file = std::optional<std::string>("/lin/acad.lin");
    w.kit.open("Load...");
    w.kit.click("From File...");
    ASSERT_EQ(w.sent.size(), 3u);
    EXPECT_EQ(w.sent[2].second, (json{{"load", "*"}, {"file", "/lin/acad.lin"}}));
}

TEST(LinetypeManager, TheGlobalScaleTakesOnlyPositiveNumbers) {
    LinetypeWindow w;
    w.show();
    // Only 0.5 is sent. Zero is refused here, while the number fields of a style accept it.
    for (const char* typed : {"0", "-2", "x", "0.5"}) w.commit("ltmgr_scale", typed);
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0], (std::pair<std::string, json>{"ltscale", json{{"scale", 0.5}}}));
}

TEST(LinetypeManager, TheSelectionOutlivesTheWindowUntilItsRowGoes) {
    LinetypeWindow w;
    w.edit().linetypes.push_back(zendral_model::Linetype::simple("Dashed", "__ __", {0.5, -0.25}));
    w.show();
    w.kit.click("Dashed");
    // The window's content callback does not look at open, so the body is still called in the
    // frames that follow.
    w.open = false;
    w.show();
    EXPECT_TRUE(w.selected("Dashed")) << "drawn again with the selection kept";
    auto& lts = w.edit().linetypes;
    // Dashed was appended last, so the last entry is the one to erase. The selected name then has
    // no row, and the selection falls back to the current linetype.
    lts.erase(lts.begin() + static_cast<std::ptrdiff_t>(lts.size() - 1));
    w.show();
    EXPECT_TRUE(w.selected("ByLayer")) << "back to the current linetype";
}

// --- Point Style ---

struct PointWindow : Window {
    PointWindow() {
        body = [this](const zendral_model::Drawing& d, std::optional<Request>& pending) {
            point_style(d, open, pending);
        };
    }
    // The sign carries the kind of size: a positive value is in drawing units, a negative one is a
    // percentage of the screen, and zero stands for five percent.
    void sizes(double pdsize) { edit().header.set("PDSIZE", HVal(HVal::Real{pdsize})); }
};

TEST(PointStyle, ANewDrawingMarksModeZeroWithFivePercent) {
    PointWindow w;
    w.show();
    EXPECT_TRUE(w.selected("PDMODE 0"));
    EXPECT_FALSE(w.selected("PDMODE 3"));
    EXPECT_TRUE(w.kit.widget("%"));
    EXPECT_TRUE(w.selected("Set Size Relative to Screen"));
    EXPECT_FALSE(w.selected("Set Size in Absolute Units"));
    w.kit.click("PDMODE 0");
    EXPECT_TRUE(w.sent.empty()) << "the current mode sends nothing";
    w.kit.click("Set Size Relative to Screen");
    EXPECT_TRUE(w.sent.empty()) << "the selected radio button sends nothing";
    w.kit.click("PDMODE 3");
    ASSERT_EQ(w.sent.size(), 1u);
    // The drawing's size of zero is sent as the five percent it stands for, written -5.
    EXPECT_EQ(w.sent[0], (std::pair<std::string, json>{"ddptype", json{{"pdmode", 3}, {"pdsize", -5.0}}}));
}

TEST(PointStyle, TheSizeKeepsItsKindUntilARadioButtonChangesIt) {
    PointWindow w;
    w.edit().header.set("PDMODE", HVal(HVal::Int{34}));
    w.sizes(0.25);
    w.show();
    EXPECT_TRUE(w.kit.widget("units"));
    EXPECT_TRUE(w.selected("Set Size in Absolute Units"));
    // Changing the kind keeps the number and flips its sign, so 0.25 units are sent as -0.25.
    w.kit.click("Set Size Relative to Screen");
    w.sizes(-10);
    w.show();
    EXPECT_TRUE(w.kit.widget("%"));
    // The typed number is taken in the current kind: 2.5 percent is sent as -2.5. The 0 and -3
    // that follow are refused, since the field takes only positive sizes.
    w.commit("ptype_size", "2.5");
    w.commit("ptype_size", "0");
    w.commit("ptype_size", "-3");
    // Sends 10, not 2.5, because the typed size was only recorded and the drawing still holds -10.
    w.kit.click("Set Size in Absolute Units");
    ASSERT_EQ(w.sent.size(), 3u);
    EXPECT_EQ(w.sent[0].second, (json{{"pdmode", 34}, {"pdsize", -0.25}}));
    EXPECT_EQ(w.sent[1].second, (json{{"pdmode", 34}, {"pdsize", -2.5}}));
    EXPECT_EQ(w.sent[2].second, (json{{"pdmode", 34}, {"pdsize", 10.0}}));
}

TEST(PointStyle, AModeOutsideTheGridMarksNoCell) {
    PointWindow w;
    w.edit().header.set("PDMODE", HVal(HVal::Int{5}));
    w.show();
    for (std::int64_t m : kPointModes)
        EXPECT_FALSE(w.selected("PDMODE " + std::to_string(m))) << m;
    // No cell is current, so even mode 0 counts as a change and is sent.
    w.kit.click("PDMODE 0");
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0].second["pdmode"], 0);
}

} // namespace windows_test
} // namespace zendral_ui::managers
