// The General rows of a selection: the texts a selection shows, the menus'
// choices and what each sends, the linetype scale and number rows' typed
// numbers, the transparency menu's percentage, and real `properties.set`
// runs that are one undo step each or, refused, leave the drawing as it was.
#include "zendral_ui/palettes/general_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/palettes/properties.hpp"

namespace zendral_ui::palettes {
namespace {

using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;
using test::Toolkit;
using zendral_color::Color;
using zendral_engine::Session;
using zendral_model::Circle;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Lineweight;
using zendral_model::Space;
using zendral_model::Transparency;

// The tests of the General rows read only common properties, so one fixed line serves for all of
// them; a test that needs geometry passes its own kind to `add`.
EntityKind line_kind() {
    return EntityKind{Line{{0, 0, 0}, {3, 4, 0}}};
}

// The palette with its own rows over a drawing with a layer "Walls" and a
// linetype "DASHED"; `properties.set` records its calls and runs.
struct Palette {
    // Every test builds its own Palette, so undo steps and history lines start afresh and no
    // drawing is shared between tests.
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    RowSets rows;

    Palette() {
        // The record of calls is shared by all Palettes and outlives them. Clearing it here keeps
        // an earlier test's calls out of `sent()`, but it also means that building a second
        // Palette wipes what the first one recorded.
        calls().clear();
        app.session.new_drawing(false);
        app.session.extra_commands.push_back(recording<"properties.set">());
        drawing().ensure_layer("Walls");
        // Layer and linetype go straight into the drawing and not through a command, so they add
        // no undo step and the tests can count steps from zero.
        drawing().linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {0.5, -0.25}));
        // The lambda keeps `this`, so a Palette has to stay where it was built: a copied or moved
        // one would still draw the rows of the old object.
        toolkit.content = [this] {
            properties_section(app, rows);
            // A click on this button takes the focus from a field without pressing Return. It must
            // be recorded directly after it is drawn, because `record_last_item` names whichever
            // item came last.
            ImGui::Button("elsewhere");
            control::record_last_item("elsewhere", "button", std::nullopt);
        };
    }

    Drawing& drawing() { return **app.session.doc_mut(); }
    const Drawing& shown() const { return *app.session.docs[0].drawing; }
    // Both dereferences are unchecked, so the handle must belong to an object that is in the
    // drawing. Take the reference anew after an edit, since an edit may put another drawing in
    // place.
    const zendral_model::Entity& entity(Handle h) const { return **shown().entity(h); }
    // Adds to model space without a command, so the undo count stays at zero. With no arguments
    // the object is a line with default properties, which the rows show as layer "0", scale 1.0000
    // and ByLayer for the rest.
    Handle add(Common common = {}, EntityKind kind = line_kind()) {
        auto h = drawing().add(Space::model(), std::move(common), std::move(kind));
        EXPECT_TRUE(h);
        return *h;
    }
    std::size_t undo_steps() const { return app.session.docs[0].undo.size(); }

    // Opens a row's menu and clicks one of its entries.
    void choose(std::string_view row, std::string_view entry) {
        toolkit.open(row);
        toolkit.click(entry);
    }
    // Replaces the text of the field under `label` and presses Return.
    void type_into(std::string_view label, std::string_view text) {
        toolkit.select_all_and_type(label, text);
        toolkit.press_enter();
    }
    // Arguments in the order the calls were made, copied out, so the result stays valid after
    // `calls().clear()`.
    std::vector<json> sent() const {
        std::vector<json> out;
        for (const auto& c : calls_of("properties.set")) out.push_back(c.args);
        return out;
    }
};

Common common_with(Color c, std::string layer = "0") {
    Common common;
    common.color = c;
    common.layer = std::move(layer);
    return common;
}

// --- What a selection shows ---

TEST(GeneralRows, SelectionsShowTheirSharedTextsOrVaries) {
    // No Palette is needed here: `palette_model` and `general_texts` work from a drawing and a
    // list of handles, without drawing a frame.
    Drawing d = Drawing::bare();
    Common red = common_with(Color::Index{1}, "Walls");
    red.linetype = "DASHED";
    red.ltscale = 1.00001;
    // Counted in hundredths of a millimetre: 25 is shown as "0.25 mm".
    red.lineweight = Lineweight::of_mm100(25);
    red.transparency = Transparency::of_percent(35);
    Common blue = red;
    blue.color = Color::Index{5};
    // 1.00001 and 1.00002 differ as numbers, but both print as "1.0000" with four decimals. The
    // row must then show that text and not *VARIES*, so what is compared is the printed text.
    blue.ltscale = 1.00002;
    // The linetype is left at its default, so this object alone shows "ByLayer" there, and beside
    // the red one's "DASHED" it gives *VARIES*.
    Common other = common_with(Color::True{{255, 128, 0}}, "Doors");
    other.ltscale = 2.5;
    other.lineweight = Lineweight::default_weight();
    other.transparency = Transparency::by_block();
    Common grey = common_with(Color::Index{8});
    grey.linetype = "ByBlock";
    const Handle r = *d.add(Space::model(), red, line_kind());
    const Handle b = *d.add(Space::model(), blue, line_kind());
    const Handle o = *d.add(Space::model(), other, line_kind());
    const Handle g = *d.add(Space::model(), grey, line_kind());
    const Handle plain = *d.add(Space::model(), {}, line_kind());
    // No object has this handle. If it counted as an object with empty or default texts of its
    // own, the last case could turn into *VARIES*.
    const Handle stale{0x7777};

    struct Case {
        const char* what;
        std::vector<Handle> selection;
        GeneralTexts texts;
    };
    // Texts are in the order colour, layer, linetype, scale, lineweight, transparency. The colour
    // begins with the UTF-8 bytes of a filled square, U+25A0. The space after it also ends the hex
    // escape; without it the C of "Color 8" would be read as one more hex digit.
    const std::vector<Case> cases = {
        {"one red object", {r}, {"\xE2\x96\xA0 Red", "Walls", "DASHED", "1.0000", "0.25 mm", "35"}},
        {"red and blue, scales that print alike",
         {r, b},
         {"\xE2\x96\xA0 *VARIES*", "Walls", "DASHED", "1.0000", "0.25 mm", "35"}},
        {"everything differs",
         {r, o},
         {"\xE2\x96\xA0 *VARIES*", "*VARIES*", "*VARIES*", "*VARIES*", "*VARIES*", "*VARIES*"}},
        {"a true colour, Default, ByBlock",
         {o},
         {"\xE2\x96\xA0 255,128,0", "Doors", "ByLayer", "2.5000", "Default", "ByBlock"}},
        {"an index past 7",
         {g},
         {"\xE2\x96\xA0 Color 8", "0", "ByBlock", "1.0000", "ByLayer", "ByLayer"}},
        {"defaults",
         {plain},
         {"\xE2\x96\xA0 ByLayer", "0", "ByLayer", "1.0000", "ByLayer", "ByLayer"}},
        {"a stale handle is left out",
         {plain, stale},
         {"\xE2\x96\xA0 ByLayer", "0", "ByLayer", "1.0000", "ByLayer", "ByLayer"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(general_texts(palette_model(d, c.selection).common), c.texts) << c.what;
}

// --- The menus' choices ---

std::vector<std::string> shown_of(const std::vector<RowChoice>& choices) {
    std::vector<std::string> out;
    for (const RowChoice& c : choices) out.push_back(c.shown);
    return out;
}

TEST(GeneralRows, ColourChoicesAreTheElevenFixedOnes) {
    const std::vector<RowChoice> choices = color_choices();
    // The order is checked as well as the values. ByLayer and ByBlock are sent as the numbers 256
    // and 0, unlike in the other menus, which send the words themselves.
    const std::vector<std::pair<std::string, int>> expected = {
        {"ByLayer", 256}, {"ByBlock", 0}, {"Red", 1},   {"Yellow", 2},  {"Green", 3},   {"Cyan", 4},
        {"Blue", 5},      {"Magenta", 6}, {"White", 7}, {"Color 8", 8}, {"Color 9", 9},
    };
    // An ASSERT, because the loop indexes `choices` by the expected size and would read past the
    // end of a shorter list.
    ASSERT_EQ(choices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(choices[i].shown, expected[i].first);
        EXPECT_EQ(choices[i].value.get(), json(expected[i].second)) << expected[i].first;
        // Checked apart from the value because json compares numbers across types: 1 and 1.0 are
        // equal, so the line above would let a floating-point colour through.
        EXPECT_TRUE(choices[i].value.get().is_number_integer());
    }
}

TEST(GeneralRows, LinetypeChoicesListTheTwoWordsOnceThenTheTable) {
    // The two words stand in the middle of the table and in the wrong order, yet must come out
    // first and once. "BYLAYER" stays because only the exact spelling is dropped. "Notes##2" must
    // stay whole although ImGui hides what follows "##" in a label.
    const std::vector<RowChoice> choices =
        linetype_choices({"ByBlock", "Continuous", "ByLayer", "DASHED", "BYLAYER", "Notes##2"});
    EXPECT_EQ(shown_of(choices), (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous",
                                                           "DASHED", "BYLAYER", "Notes##2"}));
    for (const RowChoice& c : choices) EXPECT_EQ(c.value.get(), json(c.shown));
}

TEST(GeneralRows, LineweightChoicesAreThreeWordsAndTwentyFourWidths) {
    const std::vector<RowChoice> choices = lineweight_choices();
    // Three words and 24 widths make 27. The cases below index up to 26, so a shorter list has to
    // stop the test here.
    ASSERT_EQ(choices.size(), 27u);
    struct Case {
        std::size_t at;
        std::string shown;
        json value;
    };
    // Widths begin at index 3, after the words, and are sent in millimetres as numbers, not as the
    // text shown. The integer 0 also matches 0.0, since json compares the two by value.
    const Case cases[] = {
        {0, "ByLayer", "ByLayer"}, {1, "ByBlock", "ByBlock"}, {2, "Default", "Default"},
        {3, "0.00 mm", 0},         {10, "0.25 mm", 0.25},     {21, "1.06 mm", 1.06},
        {26, "2.11 mm", 2.11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choices[c.at].shown, c.shown);
        EXPECT_EQ(choices[c.at].value.get(), c.value) << c.shown;
    }
    EXPECT_TRUE(choices[3].value.get().is_number()) << "0.00 mm is a width, not Default";
}

TEST(GeneralRows, PercentOfReadsOnlyPlainEightBitNumbers) {
    struct Case {
        const char* text;
        std::optional<std::uint8_t> percent;
    };
    // The limit here is that of eight bits, so 255 is read and 256 is not; the limit of ninety
    // belongs to the menu's field. One leading plus is accepted, but a second one, a space, a
    // minus or trailing text makes the whole text unreadable.
    const Case cases[] = {
        {"35", 35},
        {"+35", 35},
        {"0", 0},
        {"255", 255},
        {"256", std::nullopt},
        {"ByLayer", std::nullopt},
        {"*VARIES*", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-5", std::nullopt},
        {" 3", std::nullopt},
        {"3x", std::nullopt},
        {"++3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(percent_of(c.text), c.percent) << c.text;
}

// --- Choices become one properties.set ---

TEST(GeneralRows, AMenuChoiceSendsTheHandlesAndOneKey) {
    struct Case {
        const char* row;
        const char* entry;
        json args; // besides `handles`
    };
    // The double braces make a json object of one key, to which the loop adds `handles`. Comparing
    // the whole object then shows that no other key was sent.
    const std::vector<Case> cases = {
        {"Color", "Red", {{"color", 1}}},
        {"Color", "ByLayer", {{"color", 256}}},
        {"Color", "ByBlock", {{"color", 0}}},
        {"Color", "Color 9", {{"color", 9}}},
        {"Layer", "Walls", {{"layer", "Walls"}}},
        {"Linetype", "DASHED", {{"linetype", "DASHED"}}},
        {"Linetype", "ByBlock", {{"linetype", "ByBlock"}}},
        {"Lineweight", "Default", {{"lineweight", "Default"}}},
        {"Lineweight", "0.00 mm", {{"lineweight", 0}}},
        {"Lineweight", "0.25 mm", {{"lineweight", 0.25}}},
        {"Transparency", "ByBlock", {{"transparency", "ByBlock"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.entry);
        Palette p;
        // Colours 3 and 5 are not among the choices above, so each colour case is a real change
        // for both objects.
        const Handle a = p.add(common_with(Color::Index{3}));
        const Handle b = p.add(common_with(Color::Index{5}));
        p.app.session.set_selection({a, b});
        // The rows must have been drawn once before the toolkit can find one to open.
        p.toolkit.frame();
        p.choose(c.row, c.entry);
        json expected = c.args;
        expected["handles"] = {a.hex(), b.hex()};
        EXPECT_EQ(p.sent(), std::vector<json>{expected});
        EXPECT_EQ(p.undo_steps(), 1u);
        // One more frame, so that the widgets looked up next are those drawn after the choice.
        p.toolkit.frame();
        EXPECT_FALSE(p.toolkit.widget(c.entry)) << "the menu closed";
    }
}

TEST(GeneralRows, ChoosingAColourRecoloursEveryObjectInOneStep) {
    Palette p;
    const Handle a = p.add(common_with(Color::Index{3}));
    const Handle b = p.add(common_with(Color::Index{5}));
    p.app.session.set_selection({a, b});
    p.toolkit.frame();
    // Colours 3 and 5 differ, so the row starts at *VARIES*; the same row has to read "Red" once
    // both objects have taken the choice.
    EXPECT_EQ(general_texts(held_palette()->model.common).color, "\xE2\x96\xA0 *VARIES*");
    p.choose("Color", "Red");
    EXPECT_EQ(p.entity(a).common.color, Color(Color::Index{1}));
    EXPECT_EQ(p.entity(b).common.color, Color(Color::Index{1}));
    EXPECT_EQ(p.undo_steps(), 1u);
    // The held model is read again only after another frame, in which the rows are drawn from the
    // changed drawing.
    p.toolkit.frame();
    EXPECT_EQ(general_texts(held_palette()->model.common).color, "\xE2\x96\xA0 Red");
}

TEST(GeneralRows, EachGeneralKeyChangesTheDrawing) {
    // All five edits run on one Palette, so each row must still work after the edit before it, and
    // the steps must add up rather than merge.
    Palette p;
    const Handle a = p.add();
    p.app.session.set_selection({a});
    p.toolkit.frame();
    p.choose("Layer", "Walls");
    p.choose("Linetype", "DASHED");
    p.choose("Lineweight", "0.25 mm");
    p.choose("Transparency", "ByBlock");
    p.type_into("Linetype scale", "2");
    // Taken after the last edit, so that it refers to the drawing as it stands now.
    const Common& c = p.entity(a).common;
    EXPECT_EQ(c.layer, "Walls");
    EXPECT_EQ(c.linetype, "DASHED");
    EXPECT_EQ(c.lineweight, Lineweight::of_mm100(25));
    EXPECT_EQ(c.transparency, Transparency::by_block());
    EXPECT_DOUBLE_EQ(c.ltscale, 2.0);
    EXPECT_EQ(p.undo_steps(), 5u) << "one step per edit";
}

// --- Typed numbers ---

TEST(GeneralRows, TheLinetypeScaleFieldSendsTypedNumbersOnly) {
    struct Case {
        const char* typed;
        std::optional<double> sent;
        const char* echoed; // the last history line, when nothing is sent
    };
    // "1'6" is one foot six inches, 12 + 6 = 18. "*VARIES*x" is what remains when someone types
    // behind the word shown for a mixed selection; it is no number, so it must not reach the
    // command.
    const Case cases[] = {
        {"2", 2.0, nullptr},
        {"1'6", 18.0, nullptr},
        {"abc", std::nullopt, "Not a number or distance: abc"},
        {"*VARIES*x", std::nullopt, "Not a number or distance: *VARIES*x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Palette p;
        const Handle a = p.add();
        p.app.session.set_selection({a});
        p.toolkit.frame();
        // Kept from before the edit, to check that the document still holds the same drawing when
        // nothing was sent.
        const auto drawing = p.app.session.docs[0].drawing;
        p.type_into("Linetype scale", c.typed);
        if (c.sent) {
            EXPECT_EQ(p.sent(),
                      (std::vector<json>{{{"handles", {a.hex()}}, {"ltscale", *c.sent}}}));
            EXPECT_DOUBLE_EQ(p.entity(a).common.ltscale, *c.sent);
        } else {
            EXPECT_TRUE(p.sent().empty());
            EXPECT_EQ(p.app.session.docs[0].drawing, drawing);
            // Guards the `back()` below, which is undefined on an empty history.
            ASSERT_FALSE(p.app.session.history.empty());
            EXPECT_EQ(p.app.session.history.back(), c.echoed);
        }
    }
}

TEST(GeneralRows, CommittingTheUnchangedScaleSendsNothing) {
    Palette p;
    p.app.session.set_selection({p.add()});
    p.toolkit.frame();
    // A field can be left in two ways, with Return or by clicking elsewhere. Neither may send the
    // unchanged text, or merely visiting the field would cost an undo step.
    p.toolkit.click("Linetype scale");
    p.toolkit.press_enter();
    p.toolkit.click("Linetype scale");
    p.toolkit.click("elsewhere");
    EXPECT_TRUE(calls().empty());
}

TEST(DistanceRow, ACommittedNumberSendsItsKey) {
    Palette p;
    const Handle c = p.add({}, EntityKind{Circle{{1, 2, 0}, 1.5}});
    p.app.session.set_selection({c});
    // Must be set before the first frame, as the row exists only once it is drawn. The shown text
    // is a constant, so it stays "1.5000" after the radius has become 3; the second entry replaces
    // it whole, so that does no harm.
    p.rows.geometry = [](RowFrame& f) {
        distance_row("Radius", "radius", "1.5000", f.pending, f.model.handles);
    };
    p.toolkit.frame();
    p.type_into("Radius", "3");
    EXPECT_EQ(p.sent(), (std::vector<json>{{{"handles", {c.hex()}}, {"radius", 3.0}}}));
    const auto* circle = p.entity(c).kind.get<Circle>();
    // `get` yields null when the entity is of another kind, and the next line dereferences the
    // pointer.
    ASSERT_NE(circle, nullptr);
    EXPECT_DOUBLE_EQ(circle->radius, 3.0);

    // Drops the first, successful call, so the emptiness checked below is about the second entry
    // alone.
    calls().clear();
    p.type_into("Radius", " 3 x ");
    EXPECT_TRUE(calls().empty());
    // The blanks at both ends are gone from the echoed text, while the one inside it is kept.
    EXPECT_EQ(p.app.session.history.back(), "Not a number or distance: 3 x");
}

// --- The transparency menu ---

struct Percent {
    Palette p;
    Handle object;
    // Leaves the menu open on a single selected object, because the "Percent" field can be found
    // only while the menu is shown.
    explicit Percent(Transparency t) {
        Common common;
        common.transparency = t;
        object = p.add(common);
        p.app.session.set_selection({object});
        p.toolkit.frame();
        p.toolkit.open("Transparency");
    }
    control::Widget field() const {
        const auto w = p.toolkit.widget("Percent");
        EXPECT_TRUE(w);
        // If the field is missing, the EXPECT reports it and a blank widget is returned, so the
        // test fails without dereferencing an empty optional.
        return w.value_or(control::Widget{});
    }
    // Presses on the field, moves the pointer by each step in turn, releases.
    void drag(std::initializer_list<float> steps) {
        // The field is looked up once, before the press, and the pointer then moves from its
        // centre. Each change of button or position gets its own frame, since ImGui reads the
        // input once a frame and would otherwise miss the steps between. An empty list is a press
        // and release on the spot.
        const control::Widget f = field();
        ImGuiIO& io = ImGui::GetIO();
        float x = f.rect[0] + f.rect[2] / 2;
        const float y = f.rect[1] + f.rect[3] / 2;
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = true;
        p.toolkit.frame();
        for (float step : steps) {
            x += step;
            io.MousePos = ImVec2(x, y);
            p.toolkit.frame();
        }
        io.MouseDown[0] = false;
        p.toolkit.frame();
    }
    std::vector<std::string> handles() const { return {object.hex()}; }
};

TEST(TransparencyMenu, AFinishedDragSendsANewPercentage) {
    Percent t(Transparency::of_percent(35));
    // Done by hand and not with `drag`, because the value has to be looked at while the button is
    // still down.
    const control::Widget f = t.field();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(f.rect[0] + f.rect[2] / 2, f.rect[1] + f.rect[3] / 2);
    io.MouseDown[0] = true;
    t.p.toolkit.frame();
    io.MousePos.x += 10.0f; // 0.5 a point
    t.p.toolkit.frame();
    // 10 points at 0.5 each add 5 to the 35 shown, giving 40. This value lives only in the edit;
    // the drawing is untouched until the release.
    EXPECT_EQ(transparency_in_edit(t.handles()), std::optional<std::uint8_t>(40));
    EXPECT_TRUE(calls().empty()) << "nothing while dragging";
    io.MouseDown[0] = false;
    t.p.toolkit.frame();

    EXPECT_EQ(t.p.sent(),
              (std::vector<json>{{{"handles", {t.object.hex()}}, {"transparency", 40}}}));
    // As with colours, 40 and 40.0 compare equal in json, so the integer type needs its own check.
    EXPECT_TRUE(t.p.sent()[0]["transparency"].is_number_integer());
    EXPECT_EQ(t.p.entity(t.object).common.transparency, Transparency::of_percent(40));
    EXPECT_EQ(transparency_in_edit(t.handles()), std::nullopt);
    t.p.toolkit.frame();
    EXPECT_TRUE(t.p.toolkit.widget("Percent")) << "the menu stays open";
}

TEST(TransparencyMenu, DraggingBackToTheShownValueSendsNothing) {
    Percent t(Transparency::of_percent(35));
    // 35 goes up to 40 and back to 35. What counts is the value at release against the one shown,
    // not whether the field moved.
    t.drag({10.0f, -10.0f});
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(transparency_in_edit(t.handles()), std::nullopt);
}

TEST(TransparencyMenu, WithoutAPercentageAnyFinishedEditSendsEvenZero) {
    // Neither word is a percentage, so there is no shown number that the result could equal.
    // Pressing and releasing without a move therefore sends 0, which replaces the word with a
    // percentage of its own.
    for (Transparency shown : {Transparency::by_layer(), Transparency::by_block()}) {
        Percent t(shown);
        t.drag({});
        EXPECT_EQ(t.p.sent(),
                  (std::vector<json>{{{"handles", {t.object.hex()}}, {"transparency", 0}}}));
        EXPECT_EQ(t.p.entity(t.object).common.transparency, Transparency::of_percent(0));
    }
}

TEST(TransparencyMenu, ATypedPercentageIsKeptWithinNinety) {
    Percent t(Transparency::of_percent(35));
    const control::Widget f = t.field();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true; // the toolkit's way into typing
    t.p.toolkit.click_at(f.rect[0] + f.rect[2] / 2, f.rect[1] + f.rect[3] / 2);
    // Ctrl with a click turns the field into a text box, but it must be up again before typing, as
    // ImGui drops characters typed while it is held.
    io.KeyCtrl = false;
    t.p.toolkit.type("95");
    t.p.toolkit.press_enter();
    // 95 is brought down to 90 before it is sent, not refused.
    EXPECT_EQ(t.p.sent(),
              (std::vector<json>{{{"handles", {t.object.hex()}}, {"transparency", 90}}}));
}

TEST(TransparencyMenu, AnEditIsNotCarriedToAnotherSelection) {
    Percent t(Transparency::of_percent(35));
    const Handle other = t.p.add();
    const control::Widget f = t.field();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(f.rect[0] + f.rect[2] / 2, f.rect[1] + f.rect[3] / 2);
    io.MouseDown[0] = true;
    t.p.toolkit.frame();
    io.MousePos.x += 10.0f;
    t.p.toolkit.frame();
    EXPECT_EQ(transparency_in_edit(t.handles()), std::optional<std::uint8_t>(40));
    // The edit belongs to the exact list of handles. A selection that contains the dragged object
    // and one more is a different list, so it must not show the 40.
    EXPECT_EQ(transparency_in_edit({t.object.hex(), other.hex()}), std::nullopt);
    // Finishes the edit, so the test does not end in the middle of a drag.
    io.MouseDown[0] = false;
    t.p.toolkit.frame();
}

// --- Refusals ---

TEST(GeneralRows, ARefusedEditLeavesTheDrawingAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Palette&)> edit;
    };
    const std::vector<Case> cases = {
        {"a colour for a selection holding an erased object",
         [](Palette& p) { p.choose("Color", "Red"); }},
        {"a scale of zero", [](Palette& p) { p.type_into("Linetype scale", "0"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Palette p;
        const Handle a = p.add(common_with(Color::Index{3}));
        std::vector<Handle> selection = {a};
        // The case is picked by the word "erased" in its description, so rewording that text
        // changes what is tested. 0xFFFF was never added to the drawing.
        if (std::string_view(c.what).find("erased") != std::string_view::npos)
            selection.push_back(Handle{0xFFFF});
        p.app.session.set_selection(selection);
        p.toolkit.frame();
        const auto drawing = p.app.session.docs[0].drawing;
        const std::size_t lines = p.app.session.history.size();
        c.edit(p);
        // One call was sent, so the refusal comes from the command and not from the row: "0" is a
        // valid number to the field. In the colour case the bad handle must also stop the change
        // to `a`, which keeps colour 3.
        EXPECT_EQ(p.sent().size(), 1u);
        EXPECT_EQ(p.app.session.docs[0].drawing, drawing);
        EXPECT_EQ(p.undo_steps(), 0u);
        EXPECT_EQ(p.entity(a).common.color, Color(Color::Index{3}));
        EXPECT_DOUBLE_EQ(p.entity(a).common.ltscale, 1.0);
        EXPECT_GT(p.app.session.history.size(), lines) << "the refusal is echoed";
    }
}

} // namespace
} // namespace zendral_ui::palettes
