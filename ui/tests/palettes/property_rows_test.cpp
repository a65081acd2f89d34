// The widgets of the property rows and the name pick menu, drawn in a toolkit
// context without a window: what a typed or picked value gives back and
// when, the looks of the value box, the report of a bad number, and the
// custom properties of a block reference worked out once per document state.
#include "palettes/pick_menu.hpp"
#include "zendral_ui/palettes/property_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::palettes {
namespace {

using nlohmann::json;
using test::Toolkit;
using zendral_engine::Session;

// Dear ImGui stores vertex colours in the IM_COL32 layout, so a theme colour must be packed the
// same way before it can be compared with one read from a draw list.
std::uint32_t packed(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

// The colours of every vertex the panel window drew in the last frame.
std::set<std::uint32_t> drawn_colours() {
    std::set<std::uint32_t> out;
    ImGuiWindow* w = ImGui::FindWindowByName("panel");
    // Without the window the set is empty, so a test that expects a colour to be there fails
    // instead of crashing.
    if (w == nullptr) return out;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) out.insert(v.col);
    return out;
}

// --- Rows and boxes ---

TEST(PropRow, TheLabelCellIsFixedAndTheBodyFollowsUnderTheRowsLabel) {
    Toolkit tk;
    float after_first = 0.0f;
    tk.content = [&] {
        prop_row("Layer", theme::Tokens::get().text_dim, [] { (void)value_box("0", true, true); });
        // Taken in screen coordinates, the space the recorded widget rectangles are compared in
        // below.
        after_first = ImGui::GetCursorScreenPos().y;
        prop_row("A label far wider than the cell of the label column", theme::Tokens::get().text_dim,
                 [] { read_only("x"); });
    };
    tk.frame();
    const auto box = tk.widget("Layer");
    ASSERT_TRUE(box);
    EXPECT_EQ(std::string_view(box->role), "combo");
    const float left = ImGui::FindWindowByName("panel")->DC.CursorStartPos.x;
    EXPECT_GE(box->rect[0], left + kLabelCellWidth);
    EXPECT_FLOAT_EQ(box->rect[3], kValueBoxHeight);
    // The box fills what the label cell leaves, up to 10 pixels before the right padding. Its
    // screen x is subtracted from 320 as it stands, so the sum holds only while the panel is 320
    // wide and its left edge is at x 0.
    EXPECT_FLOAT_EQ(box->rect[2], 320.0f - (box->rect[0]) - 10.0f -
                                      ImGui::GetStyle().WindowPadding.x);
    // One line high, however long the label.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    EXPECT_FLOAT_EQ(after_first - box->rect[1], kRowMinHeight + spacing);
    const auto wide = tk.widget("A label far wider than the cell of the label column");
    ASSERT_TRUE(wide);
    // The box of the second row starts exactly where the cursor stood after the first, so the long
    // label neither wraps nor pushes its value down.
    EXPECT_FLOAT_EQ(wide->rect[1] - after_first, 0.0f);
}

// A translation wider than the label cell is set smaller, so that it starts
// inside the window, and the values stay in one column.
TEST(PropRow, ALabelWiderThanTheCellShowsWholeInsideIt) {
    Toolkit tk;
    const std::string wide = "A label far wider than the cell of the label column";
    const Color32 dim = theme::Tokens::get().text_dim;
    tk.content = [&] {
        prop_row("Layer", dim, [] { (void)value_box("0", true, true); });
        prop_row(wide, dim, [] { read_only("x"); });
    };
    tk.frame();
    tk.frame();
    const ImGuiWindow* w = ImGui::FindWindowByName("panel");
    ASSERT_NE(w, nullptr);
    // Both labels are drawn in the same dim colour, so the minimum is the leftmost vertex of
    // either one. A label aligned to the right of its cell without shrinking would run out past
    // the left edge and lower it.
    float left = std::numeric_limits<float>::max();
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
        if (v.col == packed(dim)) left = std::min(left, v.pos.x);
    EXPECT_GE(left, w->DC.CursorStartPos.x) << "the long label starts inside the window";
    const auto layer = tk.widget("Layer");
    const auto other = tk.widget(wide);
    ASSERT_TRUE(layer && other);
    EXPECT_GE(layer->rect[0], w->DC.CursorStartPos.x + kLabelCellWidth);
    EXPECT_FLOAT_EQ(layer->rect[0], other->rect[0]) << "the values stay in one column";
}

TEST(ValueBox, ActiveAndIdleLooks) {
    // The checks below tell the looks apart by colour alone, so they rely on the text, muted text,
    // panel and control colours of the theme being different from each other.
    const theme::Tokens t = theme::Tokens::get();
    for (bool active : {true, false}) {
        // Each look gets its own toolkit, so no state of the active box reaches the idle one.
        Toolkit tk;
        tk.content = [&] { (void)value_box("Line (2)", true, active); };
        tk.frame();
        const std::set<std::uint32_t> colours = drawn_colours();
        SCOPED_TRACE(active ? "active" : "idle");
        EXPECT_TRUE(colours.contains(packed(t.control_bg)));
        // Comparing with the flag checks both directions: the panel colour and the muted text must
        // appear when idle and must be absent when active, and the normal text the other way
        // round.
        EXPECT_EQ(colours.contains(packed(t.panel_bg)), !active);
        EXPECT_EQ(colours.contains(packed(t.text)), active);
        EXPECT_EQ(colours.contains(packed(t.text_muted)), !active);
        // Drawn outside a row, the box has no label to go by and is found under its own text.
        ASSERT_TRUE(tk.widget("Line (2)"));
    }
}

TEST(ValueBox, ReadOnlyFormsSayWhyOnHover) {
    for (const char* which : {"Read-only", "Not available yet"}) {
        Toolkit tk;
        tk.content = [&] {
            if (std::string_view(which) == "Read-only")
                read_only("ByColor");
            else
                unavailable("ByColor");
        };
        tk.frame();
        const auto box = tk.widget("ByColor");
        ASSERT_TRUE(box);
        // The pointer is only placed over the box, 5 pixels in from its corner, and no button is
        // pressed: hovering alone must bring up the reason.
        ImGui::GetIO().MousePos = ImVec2(box->rect[0] + 5, box->rect[1] + 5);
        tk.frames(2);
        // Dear ImGui gives its first tooltip window this internal name. A window can still be
        // found by name after it stops being drawn, hence the separate check of Active.
        ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_NE(tip, nullptr) << which;
        EXPECT_TRUE(tip->Active) << which;
    }
}

TEST(SectionHeader, IsABandAcrossTheWidth) {
    Toolkit tk;
    Response r;
    tk.content = [&] { r = section_header("Properties"); };
    tk.frame();
    EXPECT_FLOAT_EQ(r.rect.height(), kSectionHeaderHeight);
    // Unlike a value box, the band keeps no extra margin on the right: it spans the 320 pixels
    // less the window padding on both sides.
    EXPECT_FLOAT_EQ(r.rect.width(), 320.0f - 2 * ImGui::GetStyle().WindowPadding.x);
    EXPECT_FALSE(r.clicked);
}

// --- The edit field ---

struct Field {
    Toolkit tk;
    std::string current = "10.0000";
    // Every text the field gives back, in order, so a test can see both what was committed and how
    // often.
    std::vector<std::string> given;
    Field() {
        // The closure holds this object's address and runs again on every frame, so a Field must
        // stay where it was built: a copy would still draw and fill the first one.
        tk.content = [this] {
            prop_row("Linetype scale", theme::Tokens::get().text_dim, [this] {
                if (auto typed = edit_field("cur_celtscale", current)) given.push_back(*typed);
            });
            // Somewhere else to click.
            ImGui::Button("elsewhere");
            // A plain toolkit button is not listed by itself. It has to be recorded directly after
            // it is drawn, while it is still the last item, for the tests to click it by name.
            control::record_last_item("elsewhere", "button", std::nullopt);
        };
        // One frame is drawn here so that the widgets are already listed when a test makes its
        // first click.
        tk.frame();
    }
    void select_all_and_type(std::string_view text) {
        // The field is reached by its row's label, not by the key passed to edit_field.
        tk.select_all_and_type("Linetype scale", text);
    }
};

// A field under a kept key is the very field of its text: the same toolkit
// id, so typing, focus and the control channel's listing do not change; the
// text is hashed once for as long as the id it hangs under stays.
TEST(EditField, AKeptKeyIsTheFieldOfItsTextHashedOnce) {
    Toolkit tk;
    const FieldKey key{"lts:1A:2B:3C"};
    // A prefix of the first key, so the two fields differ only if the whole text counts towards
    // the id.
    const FieldKey other{"lts:1A:2B"};
    // The id of each field drawn in the last frame, in drawing order.
    std::vector<ImGuiID> ids;
    // Generic, so that plain text and a kept key go through the same steps and their ids can be
    // compared directly.
    const auto field = [&](const auto& id) {
        (void)edit_field(id, "1.0000");
        // The id is that of the last item, so it must be read before anything else is drawn.
        ids.push_back(ImGui::GetItemID());
    };
    tk.content = [&] {
        ids.clear();
        // The toolkit mixes the pushed id into every id below it, so the same text gives another
        // field under another parent.
        ImGui::PushID("outer");
        field(key.text);
        field(key);
        field(other);
        ImGui::PopID();
    };
    tk.frames(4);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], 0u);
    EXPECT_EQ(ids[1], ids[0]) << "the kept key gives the text's own id";
    EXPECT_NE(ids[2], ids[0]);
    EXPECT_EQ(key.hashes, 1u) << "four frames under the same id, one hash";

    // Under another id the text is hashed again, to that id's field.
    const ImGuiID before = ids[0];
    tk.content = [&] {
        ids.clear();
        ImGui::PushID("moved");
        field(key.text);
        field(key);
        ImGui::PopID();
    };
    tk.frames(2);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], before);
    EXPECT_EQ(ids[1], ids[0]);
    // The first four frames under "outer" cost one hash and the two under "moved" one more. The
    // count goes up although the key is const, so drawing a field updates what the key remembers.
    EXPECT_EQ(key.hashes, 2u);
}

TEST(EditField, TypingAndReturnGivesTheTextOnce) {
    Field f;
    f.select_all_and_type("12");
    EXPECT_TRUE(f.given.empty()) << "nothing while typing";
    f.tk.press_enter();
    EXPECT_EQ(f.given, std::vector<std::string>{"12"});
    // The text is given back in the frame of the commit only. If later frames repeated it, a
    // caller would apply the same value again and again.
    f.tk.frames(3);
    EXPECT_EQ(f.given.size(), 1u);
}

// Gaining and losing focus is not an edit: without this rule, just passing through a field would
// set the value anew.
TEST(EditField, ClickingInAndOutWithoutTypingGivesNothing) {
    Field f;
    f.tk.click("Linetype scale");
    f.tk.click("elsewhere");
    f.tk.frames(2);
    EXPECT_TRUE(f.given.empty());
}

TEST(EditField, AClickElsewhereCommitsTheTypedText) {
    Field f;
    f.select_all_and_type("2.5");
    f.tk.click("elsewhere");
    EXPECT_EQ(f.given, std::vector<std::string>{"2.5"});
}

TEST(EditField, TheTypedTextSurvivesAChangedValueWhileFocused) {
    Field f;
    // The buffer holds "12" while the live value goes from 10.0000 to 11.0000. The commit must
    // give "12", neither of the two live values.
    f.select_all_and_type("12");
    f.current = "11.0000"; // another command changed the value meanwhile
    f.tk.frames(2);
    f.tk.press_enter();
    EXPECT_EQ(f.given, std::vector<std::string>{"12"});
    // Let go, the field shows the live value again: committing it unchanged
    // gives nothing.
    f.given.clear();
    // Entering the field again loads 11.0000 into it, and Return on that untouched text is not a
    // commit.
    f.tk.click("Linetype scale");
    f.tk.press_enter();
    EXPECT_TRUE(f.given.empty());
}

// --- The report of a bad number ---

TEST(ReportBad, EchoesTheTrimmedTextOnlyWhenThereIsOne) {
    CadApp app = CadApp::make(Session::empty());
    // Lines are counted from here, so the test does not depend on what a fresh session already has
    // in its history.
    const std::size_t lines = app.session.history.size();
    report_bad(app, std::nullopt);
    EXPECT_EQ(app.session.history.size(), lines);
    // One leading and two trailing blanks are cut, and the echo ends in the bare "x".
    report_bad(app, std::string(" x  "));
    ASSERT_EQ(app.session.history.size(), lines + 1);
    EXPECT_EQ(app.session.history.back(), "Not a number or distance: x");
}

// --- Name pick menus ---

struct Menu {
    Toolkit tk;
    std::string current;
    std::vector<std::string> names;
    std::vector<std::string> picked;
    Menu(std::string cur, std::vector<std::string> list)
        : current(std::move(cur)), names(std::move(list)) {
        // As with Field, the closure keeps this object's address, so a Menu must not be copied or
        // moved once built.
        tk.content = [this] {
            prop_row("Linetype", theme::Tokens::get().text_dim, [this] {
                if (auto p = pick_menu(current, names)) picked.push_back(*p);
            });
        };
        tk.frame();
    }
    // Lists only entries that were drawn, so an empty result also tells that the menu is closed.
    std::vector<std::string> entries() const { return tk.labels("menuitem"); }
};

TEST(PickMenu, ListsTheNamesInOrderAndGivesThePickedOne) {
    // "Continuous" comes twice and "BYLAYER" differs from "ByLayer" only in case: merging or
    // folding names would shorten the list.
    Menu m("ByLayer", {"ByLayer", "ByBlock", "Continuous", "BYLAYER", "Continuous"});
    EXPECT_TRUE(m.entries().empty()) << "closed, the list is not drawn";
    m.tk.open("Linetype");
    // The caller's order, repeats kept.
    EXPECT_EQ(m.entries(), (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous", "BYLAYER",
                                                     "Continuous"}));
    EXPECT_TRUE(m.picked.empty());

    // The click goes by label, so it uses a name that occurs once in the list.
    m.tk.click("ByBlock");
    EXPECT_EQ(m.picked, std::vector<std::string>{"ByBlock"});
    m.tk.frame();
    EXPECT_TRUE(m.entries().empty()) << "a pick closes the menu";
}

TEST(PickMenu, PickingTheCurrentValueGivesIt) {
    // In Dear ImGui labels, "##" starts a part that is hidden and only feeds the id. A name that
    // contains it must still be listed and given back whole, not cut to "Notes".
    Menu m("Standard", {"Notes##2", "Standard"});
    m.tk.open("Linetype");
    EXPECT_EQ(m.entries(), (std::vector<std::string>{"Notes##2", "Standard"}));
    m.tk.click("Notes##2");
    EXPECT_EQ(m.picked, std::vector<std::string>{"Notes##2"}) << "names are taken as they are";
    m.picked.clear();
    m.tk.open("Linetype");
    // In contrast to an edit field left unchanged, picking the value already set is reported, and
    // the caller decides whether it matters.
    m.tk.click("Standard");
    EXPECT_EQ(m.picked, std::vector<std::string>{"Standard"});
}

TEST(PickMenu, OnlyTheExactSpecialWordsAreTranslated) {
    EXPECT_EQ(display_name("ByLayer"), "ByLayer");
    EXPECT_EQ(display_name("ByBlock"), "ByBlock");
    // The capitals stay, so this name remains distinct from the special word in a list that holds
    // both.
    EXPECT_EQ(display_name("BYLAYER"), "BYLAYER");
    EXPECT_EQ(display_name("Dashed"), "Dashed");
}

TEST(PickMenu, ALongListIsShownInFullAndAnEmptyOneGivesNothing) {
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("Layer " + std::to_string(i));
    Menu m("Layer 0", many);
    m.tk.open("Linetype");
    // The entries that would need scrolling count too, so the menu must draw every name and not
    // just the visible ones.
    EXPECT_EQ(m.entries().size(), 300u);

    // With no names the row can still be opened, and it then has neither an entry to show nor a
    // pick to give.
    Menu empty("0", {});
    empty.tk.open("Linetype");
    empty.tk.frames(2);
    EXPECT_TRUE(empty.entries().empty());
    EXPECT_TRUE(empty.picked.empty());
}

TEST(PickMenu, InsideAnOpenMenuItIsASubmenu) {
    Toolkit tk;
    std::vector<std::string> picked;
    tk.content = [&] {
        if (begin_menu_button("Styles")) {
            if (auto p = pick_menu("Standard", {"Standard", "Notes"})) picked.push_back(*p);
            // Called only when the begin call returned true, since the toolkit's menu calls must
            // stay paired.
            end_menu_button();
        }
    };
    tk.frame();
    tk.open("Styles");
    const auto sub = tk.widget("Standard");
    ASSERT_TRUE(sub);
    // The same call that makes a value box in a row makes a menu entry here, listed under the
    // current value. Its names are not drawn until it is opened in turn, so no menu item is listed
    // yet.
    EXPECT_EQ(std::string_view(sub->role), "menu");
    EXPECT_TRUE(tk.labels("menuitem").empty());
}

// --- Custom properties of a block reference ---

int& reference_queries() {
    // The command's handler is a plain function pointer and cannot capture anything, so its
    // counter and its reply live in function statics. They outlast a test, which has to set them
    // before use.
    static int n = 0;
    return n;
}
json& reference_reply() {
    static json reply;
    return reply;
}

zendral_engine::EngineResult<zendral_engine::JsonValue> answer_reference(zendral_engine::Session&,
                                                                         const json& args) {
    ++reference_queries();
    EXPECT_TRUE(args.contains("handle"));
    return zendral_engine::JsonValue(reference_reply());
}

TEST(CustomProperties, WorkedOutOncePerDocumentStateAndReference) {
    reference_queries() = 0;
    // Empty lists are written as json::array() because empty braces would not make an array.
    reference_reply() = {{"definition", "Door"},
                         {"properties",
                          {{{"name", "Width"}, {"value", 36.0}, {"choices", json::array()}},
                           {{"name", "Hinge"}, {"value", "Left"}, {"choices", {"Left", "Right"}}},
                           {{"name", "Origin"}, {"value", "0,0"}, {"editable", false}}}}};
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    zendral_engine::CommandSpec row;
    row.name = "blocks.reference";
    row.title = "Dynamic Block Reference";
    // Counting the calls of this handler shows when custom_properties really asks and when it
    // answers from what it kept.
    row.run = &answer_reference;
    app.session.extra_commands.push_back(row);
    app.session.extra_commands.push_back(test::recording<"setvar">());

    Toolkit tk;
    std::optional<DynamicProperties> got;
    tk.content = [&] {
        got = custom_properties(app, zendral_model::Handle{0x2A});
        (void)custom_properties(app, zendral_model::Handle{0x2A});
    };
    tk.frames(3);
    EXPECT_EQ(reference_queries(), 1);
    ASSERT_TRUE(got);
    // The number 36.0 becomes text with four decimals while "0,0" passes through as it is. A
    // property without "editable" counts as editable, so only Origin is locked.
    const DynamicProperties expected{
        "Door",
        {{"Width", "36.0000", {}, true}, {"Hinge", "Left", {"Left", "Right"}, true},
         {"Origin", "0,0", {}, false}}};
    EXPECT_EQ(*got, expected);

    // Another reference, then a change of the drawing.
    tk.content = [&] { (void)custom_properties(app, zendral_model::Handle{0x2B}); };
    tk.frames(2);
    // The new handle costs one query in the first frame and none in the second.
    EXPECT_EQ(reference_queries(), 2);
    // The handle stays the same here, so the third query can only come from the changed document
    // state.
    ASSERT_TRUE(app.run("setvar", json{{"name", "LUPREC"}, {"value", 2}}));
    tk.frames(2);
    EXPECT_EQ(reference_queries(), 3);

    // Without a drawing nothing is asked.
    app.session.docs.clear();
    tk.frames(2);
    EXPECT_EQ(reference_queries(), 3);
}

TEST(CustomProperties, RepliesWithoutDynamicDataGiveNothing) {
    struct Case {
        json reply;
        std::optional<DynamicProperties> expected;
    };
    // A reply needs a definition that is a string: null, an array, a missing definition or the
    // number 5 give nothing, while "Door" alone is enough. Entries that are not objects or have no
    // name are skipped and the rest kept. With 2 decimals, 1.5 becomes "1.50" and the choice 1.25
    // "1.25", but the integer 1 stays "1" and the string "2" is untouched.
    const std::vector<Case> cases = {
        {nullptr, std::nullopt},
        {json::array(), std::nullopt},
        {{{"properties", json::array()}}, std::nullopt},
        {{{"definition", 5}}, std::nullopt},
        {{{"definition", "Door"}}, DynamicProperties{"Door", {}}},
        {{{"definition", "Door"}, {"properties", {5, {{"value", "x"}}, {{"name", "Flip"}, {"value", 1}}}}},
         DynamicProperties{"Door", {{"Flip", "1", {}, true}}}},
        {{{"definition", "D"}, {"properties", {{{"name", "L"}, {"value", 1.5}, {"choices", {1.25, "2"}}}}}},
         DynamicProperties{"D", {{"L", "1.50", {"1.25", "2"}, true}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_dynamic_properties(c.reply, 2), c.expected) << c.reply.dump();
}

} // namespace
} // namespace zendral_ui::palettes
