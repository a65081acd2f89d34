// The multiline-text editor's controls and text area, on the editor state
// alone: what each does to the model, and how the text is laid out.
#include <gtest/gtest.h>

#include <string>

#include "zendral_fonts/mtext_parse.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"

namespace {

using namespace zendral_ui::mtext_editor;
using zendral_fonts::PaletteColour;

State with_text(const char32_t* text) {
    State s;
    EXPECT_TRUE(s.model.set_text(text, CharFmt{}));
    return s;
}

void select(State& s, std::size_t a, std::size_t b) {
    s.secondary = a;
    s.primary = b;
}

// Every character 10 points wide at the font size, whatever it is.
const Measure kTen = [](char32_t, float size) { return size / 2.0f; };

TEST(MTextEditorPlacement, SizesFollowTheTextAndTheZoom) {
    zendral_model::MText m;
    m.height = 0.0;
    EXPECT_DOUBLE_EQ(text_height(m), 0.2);
    m.height = 2.5;
    EXPECT_DOUBLE_EQ(text_height(m), 2.5);
    EXPECT_FLOAT_EQ(font_size(2.5, 0.01), 13.0f);
    EXPECT_FLOAT_EQ(font_size(2.5, 1000.0), 36.0f);
    EXPECT_FLOAT_EQ(font_size(2.5, 8.0), 20.0f);

    EXPECT_FLOAT_EQ(editor_width(m, 10.0, 1000.0f), 380.0f);
    m.width = 10.0;
    EXPECT_FLOAT_EQ(editor_width(m, 10.0, 1000.0f), 280.0f);  // 100 points: at least 280
    EXPECT_FLOAT_EQ(editor_width(m, 100.0, 1000.0f), 900.0f); // 90 % of the canvas
    EXPECT_FLOAT_EQ(editor_width(m, 100.0, 200.0f), 280.0f);  // a narrow canvas: 280
}

TEST(MTextEditorPlacement, AnchorAndPanelStayOnTheCanvas) {
    zendral_model::MText m;
    m.insert = {10.0, 20.0, 0.0};
    const Box canvas{0.0f, 0.0f, 800.0f, 600.0f};
    // Top left: the insertion point itself.
    Vec2 a = anchor(m, canvas, {10.0, 20.0}, 10.0, 380.0f, 2.0);
    EXPECT_DOUBLE_EQ(a.x, 400.0);
    EXPECT_DOUBLE_EQ(a.y, 300.0);
    // Bottom right: one editor width left, four text heights up.
    m.attach = 9;
    a = anchor(m, canvas, {10.0, 20.0}, 10.0, 380.0f, 2.0);
    EXPECT_DOUBLE_EQ(a.x, 400.0 - 380.0);
    EXPECT_DOUBLE_EQ(a.y, 300.0 - 80.0); // four text heights of 2 at 10 points
    m.attach = 0; // as top left
    EXPECT_DOUBLE_EQ(anchor(m, canvas, {10.0, 20.0}, 10.0, 380.0f, 2.0).x, 400.0);

    Vec2 p = panel_position({790.0, 590.0}, canvas, 380.0f, 70.0f, 100.0f);
    EXPECT_DOUBLE_EQ(p.x, 800.0 - 380.0 - 8.0);
    EXPECT_DOUBLE_EQ(p.y, 600.0 - 120.0 - 70.0);
    // A body taller than 120 points (text area and buttons) keeps the
    // panel's bottom at the canvas's bottom edge.
    p = panel_position({790.0, 590.0}, canvas, 380.0f, 70.0f, 190.0f);
    EXPECT_DOUBLE_EQ(p.y, 600.0 - 190.0 - 70.0);
    p = panel_position({-50.0, -50.0}, canvas, 380.0f, 70.0f, 190.0f);
    EXPECT_DOUBLE_EQ(p.x, 0.0);
    EXPECT_DOUBLE_EQ(p.y, 0.0);
    // A canvas too small for the panel puts it at the canvas's corner.
    p = panel_position({50.0, 50.0}, Box{0.0f, 0.0f, 300.0f, 100.0f}, 380.0f, 70.0f, 190.0f);
    EXPECT_DOUBLE_EQ(p.x, 0.0);
    EXPECT_DOUBLE_EQ(p.y, 0.0);
}

TEST(MTextEditorPlacement, BaseFontFromAFamilyNameOnly) {
    EXPECT_EQ(fresh("Verdana").model.font, "Verdana");
    EXPECT_EQ(fresh("romans.shx").model.font, "Arial");
    EXPECT_EQ(fresh("").model.font, "Arial");
    EXPECT_TRUE(fresh("").field.want_focus);
}

TEST(MTextEditorPlacement, OnlyPlainContentsAreTakenIntoTheEditor) {
    EXPECT_EQ(plain_paragraphs("one\\Ptwo"), std::optional<std::u32string>(U"one\ntwo"));
    EXPECT_EQ(plain_paragraphs("\u00B0 \u6587"), std::optional<std::u32string>(U"\u00B0 \u6587"));
    for (const char* formatted : {"{\\LUnder}", "\\S1/2;", "%%d", "a\nb", "\\pxi1;x", "\xFF"})
        EXPECT_FALSE(plain_paragraphs(formatted)) << formatted;
}

TEST(MTextEditorToolbar, BoldWithoutSelectionChangesOnlyWhatIsTypedNext) {
    State s = with_text(U"ab");
    select(s, 2, 2);
    toggle(s, &CharFmt::bold);
    EXPECT_TRUE(s.typing_format.bold);
    EXPECT_FALSE(s.model.formats[0].bold);
    ASSERT_TRUE(type_text(s, "c"));
    EXPECT_TRUE(s.model.formats[2].bold);
    EXPECT_FALSE(s.model.formats[1].bold);
}

TEST(MTextEditorToolbar, BoldOverAPartlyBoldSelectionSetsThenClears) {
    State s = with_text(U"abcd");
    s.model.formats[1].bold = true;
    select(s, 3, 0); // either end first
    EXPECT_FALSE(shown_format(s).bold); // the first selected character
    toggle(s, &CharFmt::bold);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(s.model.formats[i].bold) << i;
    EXPECT_FALSE(s.model.formats[3].bold);
    EXPECT_TRUE(shown_format(s).bold);
    toggle(s, &CharFmt::bold);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(s.model.formats[i].bold) << i;
}

TEST(MTextEditorToolbar, HeightEqualToTheTextHeightIsUnset) {
    State s = with_text(U"ab");
    select(s, 0, 2);
    set_height(s, 5.0, 2.5);
    EXPECT_EQ(s.model.formats[0].height, 5.0);
    set_height(s, 2.5 + 1e-12, 2.5);
    EXPECT_FALSE(s.model.formats[0].height);
    EXPECT_FALSE(s.model.formats[1].height);
    set_height(s, -1.0, 2.5); // refused
    EXPECT_FALSE(s.model.formats[0].height);
}

TEST(MTextEditorToolbar, ByLayerAndPaletteColours) {
    State s = with_text(U"ab");
    select(s, 0, 1);
    change(s, [](CharFmt& f) { f.colour = PaletteColour{1}; });
    EXPECT_EQ(s.model.formats[0].colour, zendral_fonts::ColourOverride(PaletteColour{1}));
    change(s, [](CharFmt& f) { f.colour = zendral_fonts::NoColour{}; });
    EXPECT_TRUE(s.model.formats[0].plain());
}

TEST(MTextEditorToolbar, AlignmentTogglesOverTheTouchedParagraphs) {
    State s = with_text(U"one\ntwo\nthree");
    select(s, 1, 5); // paragraphs 0 and 1
    align(s, 2);
    EXPECT_EQ(s.model.paras[0].align, 2);
    EXPECT_EQ(s.model.paras[1].align, 2);
    EXPECT_EQ(s.model.paras[2].align, 0);
    align(s, 2); // the active one again: no alignment
    EXPECT_EQ(s.model.paras[0].align, 0);
    EXPECT_EQ(s.model.paras[1].align, 0);
}

TEST(MTextEditorToolbar, SymbolReplacesTheSelectionAndPlacesTheCursor) {
    State s = with_text(U"a12b");
    select(s, 1, 3);
    ASSERT_TRUE(insert(s, U"\u00B0"));
    EXPECT_EQ(s.model.text, U"a\u00B0b");
    EXPECT_EQ(s.primary, 2u);
    EXPECT_EQ(s.secondary, 2u);
    EXPECT_EQ(s.synced_cursor, 2u);
    EXPECT_EQ(s.cursor_request, std::optional<std::size_t>(2));
}

TEST(MTextEditorToolbar, StackMakesOneCharacterThatWritesAStackCode) {
    State s = with_text(U"x 1/2 y");
    select(s, 2, 5);
    ASSERT_TRUE(stack(s));
    EXPECT_EQ(s.model.text.size(), 5u);
    EXPECT_EQ(s.model.to_contents(), "x \\S1/2; y");
    // Nothing to stack: the text stays.
    select(s, 0, 1);
    EXPECT_FALSE(stack(s));
    EXPECT_EQ(stack_code(U"a^b"), std::optional<std::string>("\\Sa^b;"));
    EXPECT_EQ(stack_code(U"a;b/c"), std::optional<std::string>("\\Sa\\;b/c;"));
    EXPECT_FALSE(stack_code(U"1\n/2"));
    // Copied, the stack reads as what it was made of.
    select(s, 0, 5);
    EXPECT_EQ(selected_utf8(s), "x 1/2 y");
}

TEST(MTextEditorRuler, ValuesSnapToQuarterTextHeights) {
    EXPECT_DOUBLE_EQ(ruler_value(100.0f + 27.0f, 100.0f, 20.0f, 2.0), 1.25 * 2.0);
    EXPECT_DOUBLE_EQ(ruler_value(50.0f, 100.0f, 20.0f, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(ruler_value(1e7f, 100.0f, 20.0f, 2.0), 800.0);
}

TEST(MTextEditorRuler, IndentMarkersMoveTheTouchedParagraphs) {
    State s = with_text(U"one\ntwo");
    select(s, 0, 5);
    drag_indent(s, 1, 4.0); // left indent; the first line moves along
    EXPECT_DOUBLE_EQ(s.model.paras[1].indent, 4.0);
    EXPECT_DOUBLE_EQ(s.model.paras[0].first_indent, 0.0);
    drag_indent(s, 0, 1.0); // first line left of the left indent: hanging
    EXPECT_DOUBLE_EQ(s.model.paras[0].first_indent, -3.0);
    drag_indent(s, 0, -5.0); // never left of 0
    EXPECT_DOUBLE_EQ(s.model.paras[1].first_indent, -4.0);
    EXPECT_DOUBLE_EQ(s.model.paras[1].indent, 4.0);
}

TEST(MTextEditorRuler, TabStopsAddedOnceAndRemovedNearby) {
    State s = with_text(U"a\tb");
    s.model.add_tab(0, 0, zendral_fonts::TabKind::Left, 5.0);
    s.model.add_tab(0, 0, zendral_fonts::TabKind::Left, 5.0);
    ASSERT_EQ(s.model.paras[0].tabs.size(), 1u);
    remove_tab(s, 8.0, 2.0); // 3 away: more than 0.6 text heights
    EXPECT_EQ(s.model.paras[0].tabs.size(), 1u);
    remove_tab(s, 6.0, 2.0);
    EXPECT_TRUE(s.model.paras[0].tabs.empty());
}

TEST(MTextEditorTextArea, LooksFollowTheFormat) {
    CharFmt f;
    EXPECT_FLOAT_EQ(look(f, 20.0f, 2.0, 0xFF123456u).size, 20.0f);
    EXPECT_EQ(look(f, 20.0f, 2.0, 0xFF123456u).colour, 0xFF123456u);
    f.height = 4.0;
    EXPECT_FLOAT_EQ(look(f, 20.0f, 2.0, 0).size, 40.0f);
    f.height = 100.0;
    EXPECT_FLOAT_EQ(look(f, 20.0f, 2.0, 0).size, 120.0f);
    f.height = 0.01;
    EXPECT_FLOAT_EQ(look(f, 20.0f, 2.0, 0).size, 6.0f);
    f.colour = PaletteColour{300};
    CharFmt seven;
    seven.colour = PaletteColour{7};
    EXPECT_EQ(look(f, 20.0f, 2.0, 0).colour, look(seven, 20.0f, 2.0, 0).colour);
    f.colour = PaletteColour{1};
    EXPECT_EQ(look(f, 20.0f, 2.0, 0).colour, 0xFF0000FFu); // red, as the toolkit packs it
    f.bold = true;
    EXPECT_GT(look(f, 20.0f, 2.0, 0).spacing, 0.0f);
}

TEST(MTextEditorTextArea, LinesBreakAtLineFeedsAndAtBlanks) {
    const State s = with_text(U"aaa bbb\ncc");
    // 10 points a character: "aaa bbb" is 70 wide, the area 50.
    const Layout l = lay_out(s.model, 20.0f, 2.0, 50.0f, kTen);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[0].begin, 0u);
    EXPECT_EQ(l.lines[0].end, 4u); // "aaa " keeps its blank
    EXPECT_EQ(l.lines[1].begin, 4u);
    EXPECT_EQ(l.lines[1].end, 7u);
    EXPECT_EQ(l.lines[2].begin, 8u);
    EXPECT_GT(l.lines[2].top, l.lines[1].top);
    EXPECT_EQ(caret_at(l, 6), (std::pair<std::size_t, float>{1, 20.0f}));
    EXPECT_EQ(hit(l, {21.0, l.lines[1].top + 1.0}), 6u);
    EXPECT_EQ(hit(l, {500.0, l.lines[2].top + 1.0}), 10u);
}

TEST(MTextEditorTextArea, ArabicShowsJoinedAndRightToLeft) {
    // "سلام" and a Latin word: the Arabic run is drawn right to left, its
    // letters in their joined forms.
    const State s = with_text(U"\u0633\u0644\u0627\u0645 ab");
    const Layout l = lay_out(s.model, 20.0f, 2.0, 500.0f, kTen);
    ASSERT_EQ(l.lines.size(), 1u);
    const auto& g = l.lines[0].glyphs;
    ASSERT_EQ(g.size(), 7u);
    // Whatever the paragraph's direction, the first letter is right of the
    // second, and is shown in its initial form.
    float x0 = 0, x1 = 0;
    char32_t first = 0;
    for (const Glyph& gl : g) {
        if (gl.index == 0) {
            x0 = gl.x;
            first = gl.shown;
            EXPECT_TRUE(gl.rtl);
        }
        if (gl.index == 1) x1 = gl.x;
    }
    EXPECT_GT(x0, x1);
    EXPECT_EQ(first, U'\uFEB3'); // seen, initial form
}

TEST(MTextEditorTextArea, TypingEditingAndUndo) {
    State s = with_text(U"");
    ASSERT_TRUE(type_text(s, "ab"));
    ASSERT_TRUE(type_text(s, "c\r"));
    EXPECT_EQ(s.model.text, U"abc\n");
    EXPECT_EQ(s.model.paras.size(), 2u);
    EXPECT_FALSE(type_text(s, "\x01\x7F")); // control characters only
    move(s, Move::Left, false);
    EXPECT_TRUE(erase(s, false, false));
    EXPECT_EQ(s.model.text, U"ab\n");
    // One undo step for the typed run, one for the deletion.
    EXPECT_TRUE(undo(s));
    EXPECT_EQ(s.model.text, U"abc\n");
    EXPECT_TRUE(undo(s));
    EXPECT_EQ(s.model.text, U"");
    EXPECT_FALSE(undo(s));
    EXPECT_TRUE(redo(s));
    EXPECT_EQ(s.model.text, U"abc\n");

    State w = with_text(U"one two");
    w.primary = w.secondary = 7;
    EXPECT_TRUE(erase(w, false, true));
    EXPECT_EQ(w.model.text, U"one ");
    select_all(w);
    EXPECT_EQ(selected_utf8(w), "one ");
    move(w, Move::Finish, false);
    move(w, Move::Home, true);
    EXPECT_EQ(w.primary, 0u);
    EXPECT_EQ(w.secondary, 4u);
}

TEST(MTextEditorTextArea, RefusedTextKeepsTheModel) {
    State s;
    std::u32string lines(zendral_fonts::kMaxEditLineFeeds, U'\n');
    ASSERT_TRUE(s.model.set_text(lines, CharFmt{}));
    s.primary = s.secondary = lines.size();
    EXPECT_FALSE(type_text(s, "\n"));
    EXPECT_EQ(s.model.text.size(), lines.size());
    EXPECT_TRUE(s.field.undo.empty());
}

TEST(MTextEditorTextArea, TypingFormatFollowsTheCursor) {
    State s = with_text(U"ab");
    s.model.formats[0].bold = true;
    s.synced_cursor = 2;
    // A click into the bold letter.
    s.primary = s.secondary = 1;
    sync_typing_format(s, false);
    EXPECT_TRUE(s.typing_format.bold);
    s.primary = s.secondary = 2;
    sync_typing_format(s, false);
    EXPECT_FALSE(s.typing_format.bold);
    // At the very start: the first character's format.
    s.primary = s.secondary = 0;
    sync_typing_format(s, false);
    EXPECT_TRUE(s.typing_format.bold);
    // After a toolbar change, typing keeps that format though the cursor moves.
    s.primary = s.secondary = 2;
    s.synced_cursor = 2;
    s.typing_format = CharFmt{};
    s.typing_format.italic = true;
    ASSERT_TRUE(type_text(s, "x"));
    sync_typing_format(s, true);
    ASSERT_TRUE(type_text(s, "y"));
    sync_typing_format(s, true);
    EXPECT_TRUE(s.model.formats[3].italic);
    EXPECT_TRUE(s.typing_format.italic);
    // A selection leaves it alone.
    select(s, 0, 1);
    sync_typing_format(s, false);
    EXPECT_TRUE(s.typing_format.italic);
}

TEST(MTextEditorTextArea, ContentsReadBackThroughTheParser) {
    State s = with_text(U"");
    s.typing_format.bold = true;
    ASSERT_TRUE(type_text(s, "Bold"));
    s.typing_format = CharFmt{};
    ASSERT_TRUE(type_text(s, " x 3/4\n"));
    select(s, 7, 10);
    ASSERT_TRUE(stack(s));
    s.model.add_tab(0, 0, zendral_fonts::TabKind::Left, 2.5);
    const std::string contents = s.model.to_contents();
    const zendral_fonts::para::Paragraphs p = zendral_fonts::para::Paragraphs::scan(contents);
    ASSERT_EQ(p.para_props.size(), 2u);
    EXPECT_EQ(p.props[p.para_props[0]].tabs.size(), 1u);
    EXPECT_NE(contents.find("\\S3/4;"), std::string::npos) << contents;
    EXPECT_NE(contents.find("|b1"), std::string::npos) << contents;
}

} // namespace
