// The colour picker drawn in a toolkit context without a window: what the
// button shows, which colour each part of the popup gives back and when, and
// what the picker remembers between openings.
#include "layers/colour_picker.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::layers {
namespace {

using zendral_color::Color;
using zendral_color::Rgb;

Color index(std::uint8_t i) {
    return Color::Index{i};
}
Color true_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color::True{Rgb{r, g, b}};
}

// A toolkit context with one window holding one colour button.
struct Picker {
    // Created before the constructor's body runs, which already needs a current context. The
    // toolkit makes a new context current only when there is none, so one Picker has to be gone
    // before the next is made.
    ImGuiContext* ctx = ImGui::CreateContext();
    // The identity under which the picker remembers its open tab; changing it between frames
    // stands for another button.
    std::string id = "layer_color_0";
    // What the button is told to show. A chosen colour is only recorded in `chosen` and never
    // copied here, so a test that wants the button to follow its choice sets this itself.
    Color current = Color::ByLayer{};
    bool offer = true;
    float width = 150.0f;
    // Every colour the button gave back, with the frame it came in.
    std::vector<std::pair<int, Color>> chosen;
    // Raised at the start of each frame, so the first frame is 1 and an entry of `chosen` carries
    // the number of the frame that gave it.
    int frame_no = 0;

    Picker() {
        ImGuiIO& io = ImGui::GetIO();
        // No settings file, so no window state is read from or left on the disk.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1200, 900);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Asking for the pixels builds the font atlas, which the toolkit requires before its first
        // frame when no renderer does it. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // Far outside the host window, which ends at (520, 220), so nothing is hovered until a
        // test moves the pointer.
        io.MousePos = ImVec2(1100, 850);
    }
    ~Picker() { ImGui::DestroyContext(ctx); }

    // One whole frame. The widget list and the draw data that the helpers below read are those of
    // the last call, so a change to the fields or to the input shows only after another frame.
    void frame() {
        ++frame_no;
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(500, 200));
        ImGui::Begin("host", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (auto c = color_button(id, current, offer, width)) chosen.emplace_back(frame_no, *c);
        ImGui::End();
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // The first visible widget with this label, as a copy that outlasts the next frame. Its
    // rectangle is the one it had when listed, so it has to be fetched again if the layout may
    // have moved.
    std::optional<control::Widget> widget(std::string_view label) const {
        for (const control::Widget& w : control::widgets())
            if (w.label == label && w.visible) return w;
        return std::nullopt;
    }
    std::vector<control::Widget> cells() const {
        std::vector<control::Widget> out;
        for (const control::Widget& w : control::widgets())
            if (w.visible && w.label.starts_with("Index color: ")) out.push_back(w);
        return out;
    }
    // The rectangle holds left, top, width and height, not two corners: {20, 30, 10, 40} has its
    // centre at (25, 50).
    static ImVec2 centre(const control::Widget& w) {
        return ImVec2(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
    }

    // The pointer moved to a point, then a press and a release of the
    // primary button there, a frame each, and one frame more.
    void click_at(ImVec2 at, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.KeyCtrl = ctrl;
        // Press and release each need a frame of their own, because the toolkit compares the
        // button's state from frame to frame; going down and up between two frames would be no
        // click. The pointer arrives a frame earlier, so the item is hovered before it is pressed.
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        io.KeyCtrl = false;
        frame();
        // Lets what the release changed, such as a popup opened or closed, reach the widget list.
        frame();
    }
    void click(std::string_view label, bool ctrl = false) {
        const auto w = widget(label);
        // A failed ASSERT leaves only this helper; the test that called it runs on without the
        // click.
        ASSERT_TRUE(w) << label;
        click_at(centre(*w), ctrl);
    }
    // The button is labelled with the current colour's name.
    void open() {
        // A frame first, so that the button is listed under the current colour's name even if the
        // test has just changed that colour. The popup must be closed beforehand, since a click on
        // the button of an open popup closes it.
        frame();
        click(current.name());
        frame();
        ASSERT_TRUE(popup_open());
    }
    // The "Index Color" tab is listed whichever tab is selected, so its presence tells that the
    // popup is open.
    bool popup_open() const { return widget("Index Color").has_value(); }
    // Whether a tab is shown selected; none when it is not shown.
    std::optional<bool> tab_selected(std::string_view label) const {
        const auto w = widget(label);
        // A widget that reports no selection state also gives none, so comparing the result with
        // false does not pass for a missing tab.
        return w ? w->selected : std::nullopt;
    }
    void type(std::string_view text) {
        // The view need not end in a zero, which the toolkit's function expects, hence the string.
        // The characters go to whichever field is being edited in the next frame.
        ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
        frame();
    }
};

// Whether some vertex drawn in the last frame inside the rectangle has a
// colour that passes the test.
template <class Test>
bool painted_if(const std::array<float, 4>& rect, Test test) {
    // Looks at vertices, not pixels: a fill that covers the rectangle but has its corners outside
    // is not found, while a colour later painted over still counts. The rectangle's edges belong
    // to it.
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawVert& v : list->VtxBuffer)
            if (test(v.col) && v.pos.x >= rect[0] && v.pos.x <= rect[0] + rect[2] &&
                v.pos.y >= rect[1] && v.pos.y <= rect[1] + rect[3])
                return true;
    }
    return false;
}

bool painted(const std::array<float, 4>& rect, ImU32 colour) {
    return painted_if(rect, [colour](ImU32 c) { return c == colour; });
}

ImU32 opaque(Rgb c) {
    return IM_COL32(c.r, c.g, c.b, 255);
}

TEST(ColourPickerGrid, EveryIndexFromTenTo249HasOneCellInShadeOrder) {
    // A column is a step of ten and the row picks the last digit: even digits from row 0, odd ones
    // from row 5. Row 5, column 23 is 10 + 230 + 1 = 241.
    EXPECT_EQ(grid_index(0, 0), 10);
    EXPECT_EQ(grid_index(0, 23), 240);
    EXPECT_EQ(grid_index(1, 0), 12);
    EXPECT_EQ(grid_index(1, 23), 242);
    EXPECT_EQ(grid_index(5, 0), 11);
    EXPECT_EQ(grid_index(5, 23), 241);
    EXPECT_EQ(grid_index(9, 0), 19);
    EXPECT_EQ(grid_index(9, 23), 249);
    // A multiset keeps repeats, so an index given by two cells shows up as a count of 2. With
    // every index from 10 to 249 counted once, the total of 240 leaves no room for one outside
    // that range.
    std::multiset<int> seen;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 24; ++column) seen.insert(grid_index(row, column));
    for (int i = 10; i <= 249; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
    EXPECT_EQ(seen.size(), 240u);
}

TEST(ColourButton, ShowsTheCurrentColoursNameAndSwatch) {
    struct Case {
        Color colour;
        const char* name;
        Rgb swatch;
    };
    const Case cases[] = {
        {Color::ByLayer{}, "ByLayer", {255, 255, 255}},
        {Color::ByBlock{}, "ByBlock", {255, 255, 255}},
        {index(1), "Red", {255, 0, 0}},
        {index(8), "Color 8", {128, 128, 128}},
        {true_colour(255, 128, 0), "255,128,0", {255, 128, 0}},
    };
    for (const Case& c : cases) {
        Picker p;
        p.current = c.colour;
        p.width = 96;
        p.frames(2);
        const auto button = p.widget(c.name);
        ASSERT_TRUE(button) << c.name;
        EXPECT_EQ(button->rect[2], 96.0f);
        EXPECT_EQ(button->rect[3], 20.0f);
        // The swatch: 12 x 12, 3 right of the left edge, centred vertically.
        const std::array<float, 4> swatch = {button->rect[0] + 3, button->rect[1] + 4, 12, 12};
        EXPECT_TRUE(painted(swatch, opaque(c.swatch))) << c.name;
        EXPECT_TRUE(painted(swatch, IM_COL32(0x19, 0x19, 0x19, 255))) << c.name << ": outline";
        // Drawing the button without a click gives no colour back.
        EXPECT_TRUE(p.chosen.empty());
    }
}

TEST(ColourButton, AHoveredButtonIsFilledWithTheHoverColourAtHalfStrength) {
    Picker p;
    p.current = index(5);
    p.frame();
    const auto button = p.widget("Blue");
    ASSERT_TRUE(button);
    // Every channel halved, alpha included: the hover colour at half opacity
    // (give or take the rounding of the halves).
    const Color32 h = theme::Tokens::get().hover_bg;
    // Vertex colours keep their alpha apart from the colour channels, so half strength leaves red,
    // green and blue at the full hover colour and shows only in the alpha of 128. Halving and
    // scaling back can miss by one: 51 becomes 26, then 52.
    const auto half_hover = [h](ImU32 c) {
        const auto near = [](int a, int b) { return a - b <= 1 && b - a <= 1; };
        return near(static_cast<int>(c >> IM_COL32_R_SHIFT & 0xFF), h.r) &&
               near(static_cast<int>(c >> IM_COL32_G_SHIFT & 0xFF), h.g) &&
               near(static_cast<int>(c >> IM_COL32_B_SHIFT & 0xFF), h.b) &&
               (c >> IM_COL32_A_SHIFT & 0xFF) == 128;
    };
    p.frame();
    // Checked with the pointer away first, so that the match below can come only from hovering.
    EXPECT_FALSE(painted_if(button->rect, half_hover));
    ImGui::GetIO().MousePos = Picker::centre(*button);
    p.frames(2);
    EXPECT_TRUE(painted_if(button->rect, half_hover));
}

TEST(ColourPicker, TheIndexTabShowsEveryIndexButZeroOnce) {
    Picker p;
    p.current = index(30);
    p.open();
    const auto cells = p.cells();
    std::set<std::string> labels;
    for (const control::Widget& w : cells) labels.insert(w.label);
    // As many distinct labels as cells means that no index is there twice.
    EXPECT_EQ(cells.size(), 255u);
    EXPECT_EQ(labels.size(), 255u);
    EXPECT_FALSE(p.widget("Index color: 0"));
    for (const control::Widget& w : cells) {
        // The number starts after the 13 characters of "Index color: ".
        const int i = std::stoi(w.label.substr(13));
        const float side = (i >= 10 && i <= 249) ? 11.0f : 18.0f;
        EXPECT_EQ(w.rect[2], side) << w.label;
        EXPECT_EQ(w.rect[3], side) << w.label;
    }
    // The grid's cells touch; the standard row keeps 2 between cells and 12
    // between the fixed colours and the greys.
    const auto at = [&](int i) { return *p.widget("Index color: " + std::to_string(i)); };
    // 20 is one column right of 10, and 12 is one row below it; a step of 11, the side of a cell,
    // means no gap.
    EXPECT_EQ(at(20).rect[0] - at(10).rect[0], 11.0f);
    EXPECT_EQ(at(12).rect[1] - at(10).rect[1], 11.0f);
    EXPECT_EQ(at(2).rect[0] - at(1).rect[0], 20.0f);
    // The cell's 18 plus the gap of 12; inside a group the step is 18 + 2 = 20.
    EXPECT_EQ(at(250).rect[0] - at(9).rect[0], 30.0f);
    EXPECT_EQ(at(251).rect[0] - at(250).rect[0], 20.0f);
    // 19 is in the last row of the grid, so this measures the gap of 6 between the grid and the
    // standard row.
    EXPECT_EQ(at(1).rect[1] - (at(19).rect[1] + 11.0f), 6.0f);
    EXPECT_TRUE(p.widget("Current: Color 30"));
}

TEST(ColourPicker, OnlyTheCurrentIndexIsOutlined) {
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    struct Case {
        Color current;
        std::optional<int> outlined;
    };
    const Case cases[] = {
        {index(30), 30},
        {index(3), 3},
        {Color::ByLayer{}, std::nullopt},
        {Color::ByBlock{}, std::nullopt},
        {true_colour(30, 40, 50), std::nullopt},
    };
    for (const Case& c : cases) {
        Picker p;
        p.current = c.current;
        p.open();
        // A true colour opens the popup on the other tab, where there are no cells to look at.
        if (std::holds_alternative<Color::True>(c.current.value)) p.click("Index Color");
        // The pointer away from every cell, so no hover outline is drawn.
        ImGui::GetIO().MousePos = ImVec2(1100, 850);
        p.frame();
        // What is painted and what the control channel reports as selected are gathered apart, and
        // both have to name the same cell.
        std::vector<int> outlined;
        std::vector<int> selected;
        for (const control::Widget& w : p.cells()) {
            const int i = std::stoi(w.label.substr(13));
            if (w.selected == true) selected.push_back(i);
            // Index 7 and the lightest grey are white swatches of their own.
            // Inside the square only: the toolkit's strokes reach a little
            // past the points they are drawn between.
            const std::array<float, 4> inner = {w.rect[0] + 2, w.rect[1] + 2, w.rect[2] - 4,
                                                w.rect[3] - 4};
            // A white fill would pass for an outline, so these two are left out here but still
            // counted in `selected`.
            if (i != 7 && i != 255 && painted(inner, white)) outlined.push_back(i);
        }
        const std::vector<int> expected =
            c.outlined ? std::vector<int>{*c.outlined} : std::vector<int>{};
        EXPECT_EQ(outlined, expected) << c.current;
        EXPECT_EQ(selected, expected) << c.current;
    }
}

TEST(ColourPicker, ACellGivesItsIndexInThatFrameAndClosesThePopup) {
    // The first and last cell of the grid, of the fixed colours and of the greys.
    for (int i : {10, 249, 1, 9, 250, 255}) {
        Picker p;
        p.open();
        p.chosen.clear();
        const auto cell = p.widget("Index color: " + std::to_string(i));
        ASSERT_TRUE(cell) << i;
        // The click is made by hand because click_at() runs a frame past the release, and the
        // number of the release's own frame is needed here.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = Picker::centre(*cell);
        p.frame();
        io.MouseDown[0] = true;
        p.frame();
        io.MouseDown[0] = false;
        p.frame();
        const int release = p.frame_no;
        // Two frames more would show a colour given a second time, or a popup that closes and
        // comes back.
        p.frames(2);
        ASSERT_EQ(p.chosen.size(), 1u) << i << ": once, then nothing";
        EXPECT_EQ(p.chosen[0].first, release);
        EXPECT_EQ(p.chosen[0].second, index(static_cast<std::uint8_t>(i)));
        EXPECT_FALSE(p.popup_open()) << i;
    }
}

TEST(ColourPicker, ByLayerAndByBlockAreOfferedOnlyWhenAsked) {
    struct Case {
        const char* button;
        Color result;
    };
    for (const Case& c : {Case{"ByLayer", Color::ByLayer{}}, Case{"ByBlock", Color::ByBlock{}}}) {
        Picker p;
        p.current = index(2);
        p.open();
        p.click(c.button);
        ASSERT_EQ(p.chosen.size(), 1u) << c.button;
        EXPECT_EQ(p.chosen[0].second, c.result);
        EXPECT_FALSE(p.popup_open());
    }
    Picker p;
    p.offer = false;
    p.current = index(2);
    p.open();
    EXPECT_FALSE(p.widget("ByLayer"));
    EXPECT_FALSE(p.widget("ByBlock"));
    // The "Current:" label follows the standard row directly.
    const auto current = p.widget("Current: Yellow");
    ASSERT_TRUE(current);
    const auto grey = p.widget("Index color: 255");
    ASSERT_TRUE(grey);
    // The grey's top plus its height of 18 and the usual gap of 6: nothing stands between the two.
    EXPECT_NEAR(current->rect[1], grey->rect[1] + 18.0f + 6.0f, 0.01f);
}

TEST(ColourPicker, TheFirstOpeningShowsTheTrueColorTabForATrueColour) {
    struct Case {
        Color current;
        bool true_tab;
    };
    const Case cases[] = {
        {true_colour(12, 34, 56), true}, {index(1), false}, {Color::ByLayer{}, false}};
    for (const Case& c : cases) {
        // A new Picker for each case, because the identity keeps its open tab and would carry it
        // into the next one.
        Picker p;
        p.current = c.current;
        p.open();
        EXPECT_EQ(p.tab_selected("True Color"), c.true_tab) << c.current;
        EXPECT_EQ(p.tab_selected("Index Color"), !c.true_tab) << c.current;
        // Each tab lists only its own contents, so the button and the grid are never there
        // together.
        EXPECT_EQ(p.widget("Apply true color").has_value(), c.true_tab);
        EXPECT_EQ(p.widget("Index color: 10").has_value(), !c.true_tab);
    }
}

TEST(ColourPicker, ApplyGivesTheTrueColourBeingEdited) {
    struct Case {
        Color current;
        Rgb loaded;
    };
    const Case cases[] = {
        {true_colour(12, 34, 56), {12, 34, 56}},
        {index(1), {255, 0, 0}},
        {Color::ByLayer{}, {255, 255, 255}},
        {Color::ByBlock{}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        Picker p;
        p.current = c.current;
        p.open();
        p.click("True Color");
        EXPECT_TRUE(p.popup_open()) << "a tab switch keeps the popup open";
        p.click("Apply true color");
        ASSERT_EQ(p.chosen.size(), 1u) << c.current;
        EXPECT_EQ(p.chosen[0].second, Color(Color::True{c.loaded})) << c.current;
        EXPECT_FALSE(p.popup_open());
    }
}

TEST(ColourPicker, AnEditedTrueColourWaitsForApplyAcrossClosing) {
    Picker p;
    p.current = true_colour(10, 20, 30);
    p.open();
    // Ctrl+click makes the R field a text field; typing replaces its value.
    p.click("R", true);
    p.type("200");
    // Clicking the next field ends the edit of R, so its 200 has to survive the change of focus.
    p.click("G", true);
    p.type("7");
    EXPECT_TRUE(p.chosen.empty());

    // A click outside closes the popup without a colour.
    p.click_at(ImVec2(1100, 850));
    EXPECT_FALSE(p.popup_open());
    EXPECT_TRUE(p.chosen.empty());

    // The current colour is still 10,20,30, so a picker that loaded it afresh here would lose the
    // edit.
    p.open();
    EXPECT_EQ(p.tab_selected("True Color"), true);
    p.click("Apply true color");
    ASSERT_EQ(p.chosen.size(), 1u);
    // Red and green as typed; blue was not touched and keeps the 30 it was loaded with.
    EXPECT_EQ(p.chosen[0].second, true_colour(200, 7, 30));

    // Applied, the next opening starts again from the current colour.
    p.current = true_colour(1, 2, 3);
    // The first Apply ended the pending edit. Were it still kept, the next Apply would give
    // 200,7,30 again.
    p.open();
    p.click("Apply true color");
    ASSERT_EQ(p.chosen.size(), 2u);
    EXPECT_EQ(p.chosen[1].second, true_colour(1, 2, 3));
}

TEST(ColourPicker, TheOpenTabIsKeptPerIdentity) {
    Picker p;
    p.current = index(4);
    p.open();
    p.click("True Color");
    p.click(p.current.name()); // the button again closes the popup
    EXPECT_FALSE(p.popup_open());
    EXPECT_TRUE(p.chosen.empty());
    p.open();
    EXPECT_EQ(p.tab_selected("True Color"), true);
    // Closed before the identity changes, because open() expects a closed popup.
    p.click(p.current.name());

    p.id = "layer_color_walls";
    p.open();
    // The colour is still an index, so an identity without a remembered tab starts on the index
    // tab.
    EXPECT_EQ(p.tab_selected("Index Color"), true) << "another identity has its own tab";
}

} // namespace
} // namespace zendral_ui::layers
