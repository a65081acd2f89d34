// The bidirectional labels: character classes, pieces, visual order,
// mirroring, the galleys of a piece, wrapping and placing lines, and the
// label and button widgets in a toolkit frame.
#include "bidi.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <string>

#include "headless_context.hpp"
#include "zendral_ui/control/control.hpp"

namespace vt_dialogs::bidi {
namespace bidi_test {

// "مرحبا", two Arabic words, and Arabic-Indic digits one, two, three.
const std::string kHello = "\u0645\u0631\u062D\u0628\u0627";
const std::string kWord1 = "\u0643\u0644\u0645\u0629";
const std::string kWord2 = "\u0639\u0631\u0628\u064A\u0629";
const std::string kDigits = "\u0661\u0662\u0663";

// Only the Arabic letters among these cases are right to left. Both sets of Arabic digits (U+0663,
// U+06F5) are left to right like '7', the Arabic separators U+066B and U+066C are neutral, and the
// Hebrew letter U+05D0 counts as left to right here.
TEST(BidiClass, CharactersTakeTheirClassInOrder) {
    struct Case {
        char32_t c;
        Class want;
    };
    const Case cases[] = {
        {U'7', Class::Ltr},      {U'\u0663', Class::Ltr},  {U'\u06F5', Class::Ltr},
        {U'\u0627', Class::Rtl}, {U'\uFEFB', Class::Rtl},  {U'\u066B', Class::Neutral},
        {U'\u066C', Class::Neutral}, {U'q', Class::Ltr},   {U'Q', Class::Ltr},
        {U' ', Class::Neutral},  {U'(', Class::Neutral},   {U'\u00A0', Class::Neutral},
        {U'\u00AB', Class::Neutral}, {U'\u00E9', Class::Ltr}, {U'\u05D0', Class::Ltr},
        {U'\u4E2D', Class::Ltr}, {U'\u2014', Class::Neutral},
    };
    for (const Case& c : cases) EXPECT_EQ(classify(c.c), c.want) << std::hex << unsigned(c.c);
}

// The mapping has to work both ways, since either half of a pair can come first in a reversed run;
// characters outside the pairs, '/' included, come back unchanged.
TEST(BidiMirror, BracketPairsSwap) {
    const std::pair<char32_t, char32_t> pairs[] = {
        {U'(', U')'}, {U'<', U'>'}, {U'[', U']'}, {U'{', U'}'}, {U'\u00AB', U'\u00BB'}};
    for (auto [a, b] : pairs) {
        EXPECT_EQ(mirror(a), b);
        EXPECT_EQ(mirror(b), a);
    }
    EXPECT_EQ(mirror(U'a'), U'a');
    EXPECT_EQ(mirror(U'/'), U'/');
}

TEST(BidiPieces, LatinIsOnePieceInEitherDirection) {
    for (bool rtl : {false, true}) {
        const std::vector<Piece> p = pieces("abc", rtl);
        // A piece lists its text, whether it runs right to left, and whether it is a space. The
        // order is a list of logical indices as they appear from left to right on screen.
        ASSERT_EQ(p, (std::vector<Piece>{{"abc", false, false}})) << rtl;
        EXPECT_EQ(visual_order(p, rtl), (std::vector<std::size_t>{0}));
    }
}

TEST(BidiPieces, ABracketedNumberAfterAnArabicWordReadsRightToLeft) {
    const std::vector<Piece> p = pieces(kHello + " (1)", true);
    // The digit stays left to right while the neutral space and brackets take the line's
    // direction, so the brackets become pieces apart from the digit they enclose.
    const std::vector<Piece> want = {
        {kHello, true, false}, {" ", true, true}, {"(", true, false},
        {"1", false, false},   {")", true, false}};
    ASSERT_EQ(p, want);
    EXPECT_EQ(visual_order(p, true), (std::vector<std::size_t>{4, 3, 2, 1, 0}));
    // Shown left to right: the bracketed 1 (brackets mirrored, so they still
    // enclose it), the space and the word.
    zendral_ui::test::HeadlessContext ctx(ImVec2(800, 600));
    ImGui::NewFrame();
    // FLT_MAX as the width rules out wrapping, so the whole visual order lands on a single line.
    const BidiLayout l = BidiLayout::make(kHello + " (1)", true, Font{nullptr, 13}, FLT_MAX);
    ImGui::EndFrame();
    ASSERT_EQ(l.lines.size(), 1u);
    std::string shown;
    // The space piece gives no galley, so it is missing from the joined string; it shows only as a
    // distance between the x positions.
    for (const auto& [g, x] : l.lines[0].galleys) shown += g.text + "|";
    EXPECT_EQ(shown, "(|1|)|" + kHello + "|");
}

TEST(BidiPieces, AnArabicPhraseInsideLatinKeepsItsOrderAndBreaks) {
    const std::string text = "see " + kWord1 + " " + kWord2 + " here";
    const std::vector<Piece> p = pieces(text, false);
    // A space takes the direction of its neighbours when they agree and that of the line
    // otherwise: the one between the Arabic words is right to left, those beside "see" and "here"
    // are left to right.
    const std::vector<Piece> want = {
        {"see", false, false}, {" ", false, true}, {kWord1, true, false}, {" ", true, true},
        {kWord2, true, false}, {" ", false, true}, {"here", false, false}};
    ASSERT_EQ(p, want);
    // The Arabic run is reversed in place; the Latin words keep their places.
    EXPECT_EQ(visual_order(p, false), (std::vector<std::size_t>{0, 1, 4, 3, 2, 5, 6}));
}

// Neither character splits the text or sets the space flag; only the ordinary space in the other
// tests becomes a piece of its own.
TEST(BidiPieces, NonBreakingSpaceAndTabAreNoSpacePieces) {
    const std::vector<Piece> p = pieces("a\u00A0b\tc", false);
    ASSERT_EQ(p, (std::vector<Piece>{{"a\u00A0b\tc", false, false}}));
}

TEST(BidiGalleys, PiecesLayOutByTheirDirectionAndScript) {
    zendral_ui::test::HeadlessContext ctx(ImVec2(800, 600));
    ImGui::NewFrame();
    const Font f{nullptr, 13};
    // Arabic-Indic digits in an Arabic sentence: a left-to-right piece, one
    // galley per digit, read left to right.
    const std::vector<Piece> p = pieces(kHello + " " + kDigits, true);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[2].rtl);
    const std::vector<Galley> digits = piece_galleys(p[2], f);
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_EQ(digits[0].text, "\u0661");
    EXPECT_EQ(digits[2].text, "\u0663");
    // A right-to-left run without Arabic script: reversed and mirrored.
    EXPECT_EQ(piece_galleys(Piece{"(ab", true, false}, f).front().text, "ba)");
    // One with Arabic script: mirrored in logical order.
    EXPECT_EQ(piece_galleys(Piece{kHello + "(", true, false}, f).front().text, kHello + ")");
    EXPECT_EQ(piece_galleys(Piece{"plain", false, false}, f).size(), 1u);
    ImGui::EndFrame();
}

// Keeps a toolkit frame open around each test, because measuring text needs the current font. The
// destructor body runs before the context member is destroyed, and also after a failed ASSERT has
// left the test early, so the frame is closed while its context still exists.
struct Layout : ::testing::Test {
    zendral_ui::test::HeadlessContext ctx{ImVec2(800, 600)};
    Font f{nullptr, 13};
    Layout() { ImGui::NewFrame(); }
    ~Layout() override { ImGui::EndFrame(); }
    // Expected widths come from the toolkit's current font at size 13, the size in f, so the tests
    // hold no fixed glyph widths.
    float w(const char* s) const { return ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, s).x; }
    float line_height() const { return ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, " ").y; }
};

TEST_F(Layout, EmptyTextIsOneEmptyLine) {
    const BidiLayout l = BidiLayout::make("", false, f, 100);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_TRUE(l.lines[0].galleys.empty());
    EXPECT_EQ(l.width, 0.0f);
    // A line is 2 points taller than its text, and an empty line is as tall as a filled one; the
    // next test counts three such heights for three lines.
    EXPECT_EQ(l.height, line_height() + 2.0f);
}

TEST_F(Layout, ANewlineAtTheEndGivesOneMoreEmptyLine) {
    const BidiLayout l = BidiLayout::make("ab\ncd\n", false, f, 1000);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_TRUE(l.lines[2].galleys.empty());
    EXPECT_EQ(l.height, 3 * (line_height() + 2.0f));
}

TEST_F(Layout, WrapsAtSpacesWithoutCountingTheirEnds) {
    // The advance of a space between two letters, taken as a difference so that the letters cancel
    // out, and at least one point.
    const float space = std::max(w("a a") - w("aa"), 1.0f);
    // Room for the leading spaces and "aa bb", which count while wrapping,
    // but not for "cc" after them.
    const BidiLayout l = BidiLayout::make("  aa bb cc  ", false, f, w("aa") * 2 + space * 3.5f);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_FLOAT_EQ(l.lines[0].width, w("aa") + space + w("bb"));
    EXPECT_FLOAT_EQ(l.lines[1].width, w("cc"));
    // Only the two words are galleys; the space between them counts in the width alone.
    EXPECT_EQ(l.lines[0].galleys.size(), 2u);
    EXPECT_EQ(l.lines[0].galleys[0].second, 0.0f); // leading spaces are not drawn
    EXPECT_EQ(l.width, l.lines[0].width);
}

TEST_F(Layout, AWordWiderThanTheLimitStaysAloneAndOverflows) {
    const BidiLayout l = BidiLayout::make("x verylongword y", false, f, w("x") * 2);
    // Exactly three lines: the long word is neither split nor preceded by an extra empty line, and
    // "y" does not join it.
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[1].galleys.front().first.text, "verylongword");
    EXPECT_GT(l.lines[1].width, w("x") * 2);
}

TEST_F(Layout, SpacesInsideAnEmbeddedRunAreNoBreak) {
    // A left-to-right line holding two Arabic words: the space between them
    // resolved right to left, so the two words wrap together.
    const std::string text = "a " + kWord1 + " " + kWord2 + " b";
    // A limit of one point breaks the text wherever a break is allowed, which leaves "a", the two
    // Arabic words together, and "b".
    const BidiLayout l = BidiLayout::make(text, false, f, 1.0f);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[1].galleys.size(), 2u);
}

TEST_F(Layout, PaintAlignsEachLine) {
    const BidiLayout l = BidiLayout::make("ab\nabcd", false, f, 1000);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    // The draw list may hold vertices already, so the check is for growth and not for a count
    // above zero.
    const int before = dl->VtxBuffer.Size;
    l.paint(dl, Rect{0, 0, 200, 50}, Align::Right, IM_COL32_WHITE);
    EXPECT_GT(dl->VtxBuffer.Size, before);
    EXPECT_FLOAT_EQ(l.lines[0].width, w("ab"));
    EXPECT_FLOAT_EQ(l.lines[1].width, w("abcd"));
}

TEST_F(Layout, PaintDrawsAtTheSizeItWasMeasuredAt) {
    // A heading, body text and small print: the glyphs painted reach across
    // the width that was measured and stand as tall as the size asks, so
    // neighbouring words neither gap nor overlap.
    for (const float size : {24.0f, 13.0f, 13.0f * 0.85f}) {
        SCOPED_TRACE(size);
        const BidiLayout l = BidiLayout::make("Vantor CAD", false, Font{nullptr, size}, 1000);
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        const int before = dl->VtxBuffer.Size;
        l.paint(dl, Rect{10, 10, 600, 100}, Align::Left, IM_COL32_WHITE);
        ASSERT_GT(dl->VtxBuffer.Size, before);
        float min_x = FLT_MAX, max_x = -FLT_MAX, min_y = FLT_MAX, max_y = -FLT_MAX;
        // Starts at the vertices this pass added, because the draw list still holds those of the
        // sizes before it.
        for (int i = before; i < dl->VtxBuffer.Size; ++i) {
            const ImVec2 p = dl->VtxBuffer[i].pos;
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
        // The ink starts and ends a little inside or outside the measured advances, so the
        // tolerance grows with the size: 3.6 points at 24, about 2 at 13.
        EXPECT_NEAR(max_x - min_x, l.width, size * 0.15f);
        // The text has capitals but no descenders, so its ink fills only part of the line: more
        // than 13.2 points at size 24, yet no more than the measured height.
        EXPECT_GT(max_y - min_y, size * 0.55f);
        EXPECT_LE(max_y - min_y, l.height);
    }
}

// --- Widgets -----------------------------------------------------------------

struct Widgets : ::testing::Test {
    zendral_ui::test::HeadlessContext ctx{ImVec2(800, 600)};
    // Draws one frame of a window holding `body`.
    template <class Body>
    void frame(float width, Body&& body) {
        ImGui::NewFrame();
        // Runs inside the toolkit frame and before the body, so that the widgets the body records
        // belong to this frame when a test looks them up afterwards.
        zendral_ui::control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 400));
        ImGui::Begin("bidi", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
        // Ends the frame and builds the draw data that drew() reads.
        ImGui::Render();
    }
    // Returns a copy of the first widget with this label, so a test can keep its rectangle while
    // it draws further frames.
    std::optional<zendral_ui::control::Widget> widget(std::string_view label) const {
        for (const auto& w : zendral_ui::control::widgets())
            if (w.label == label) return w;
        return std::nullopt;
    }
};

TEST_F(Widgets, LabelsReportTheirLogicalTextAndKeepAtLeastTenPoints) {
    // A region four points wide.
    frame(300.0f, [] {
        ImGui::BeginChild("narrow", ImVec2(4, 100));
        label(kHello + " (1)", true, Font{nullptr, 13}, Tone::Normal, Align::Right);
        ImGui::EndChild();
    });
    const auto w = widget(kHello + " (1)");
    ASSERT_TRUE(w);
    EXPECT_STREQ(w->role, "text");
    // The rectangle holds x, y, width and height. The width is the ten-point minimum, although the
    // child region is only four points wide.
    EXPECT_EQ(w->rect[2], 10.0f);
    EXPECT_GT(w->rect[3], 0.0f);
}

TEST_F(Widgets, ButtonsNeverWrapAndKeepTheInteractionHeight) {
    // Least sizes of 0 leave the button's size to its label and the toolkit's style.
    frame(60.0f, [] {
        button("a long button label", false, ButtonKind::Standard, 0, 0);
        button("S", false, ButtonKind::Selected, 0, 0);
        button("U", false, ButtonKind::Unselected, 0, 0);
    });
    const auto b = widget("a long button label");
    ASSERT_TRUE(b);
    EXPECT_GT(b->rect[2], 60.0f); // wider than the window: one line
    EXPECT_GE(b->rect[3], ImGui::GetFrameHeight());
    ASSERT_TRUE(widget("S") && widget("U"));
    // The selected state has three values: true and false for the two kinds that can be chosen,
    // and none for a standard button, which has no such state.
    EXPECT_EQ(widget("S")->selected, true);
    EXPECT_EQ(widget("U")->selected, false);
    EXPECT_EQ(b->selected, std::nullopt);
}

TEST_F(Widgets, AButtonIsClickedByThePrimaryButton) {
    bool clicked = false;
    // The button call stands first in the condition; the other way round, a click once seen would
    // short-circuit it and the later frames would not draw the button.
    const auto draw = [&] { clicked = button("Go", false, ButtonKind::Accent, 80, 30) || clicked; };
    frame(300, draw);
    const auto b = widget("Go");
    ASSERT_TRUE(b);
    EXPECT_GE(b->rect[2], 80.0f);
    EXPECT_GE(b->rect[3], 30.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(b->rect[0] + 5, b->rect[1] + 5);
    // Moving, pressing and releasing each get a frame of their own, because the toolkit finds
    // clicks by comparing the mouse state of one frame with the next. The first frame only
    // supplied the rectangle to aim at.
    frame(300, draw);
    io.MouseDown[0] = true;
    frame(300, draw);
    io.MouseDown[0] = false;
    frame(300, draw);
    EXPECT_TRUE(clicked);
}

// Whether the last frame drew a vertex of exactly this colour.
bool drew(ImU32 colour) {
    // The draw data belongs to the last rendered frame and stays valid until the next one begins,
    // so this has to be called between two frame() calls.
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer)
            if (v.col == colour) return true;
    return false;
}

TEST_F(Widgets, AnAccentButtonShowsItsThreeBlues) {
    const ImU32 normal = IM_COL32(2, 132, 199, 255);
    const ImU32 hovered = IM_COL32(14, 154, 223, 255);
    // Pressed differs from normal in its alpha alone, so the comparison in drew() has to include
    // alpha to tell them apart.
    const ImU32 pressed = IM_COL32(2, 132, 199, 217);
    const auto draw = [] { (void)button("Go", false, ButtonKind::Accent, 80, 30); };
    ImGuiIO& io = ImGui::GetIO();
    // Puts the pointer outside the window, so that the first frame cannot show the hover colour.
    io.MousePos = ImVec2(-100, -100);
    frame(300, draw);
    EXPECT_TRUE(drew(normal));
    EXPECT_FALSE(drew(hovered));
    const auto b = widget("Go");
    ASSERT_TRUE(b);
    io.MousePos = ImVec2(b->rect[0] + 5, b->rect[1] + 5);
    frame(300, draw);
    // The second frame gives the hover state of the first one time to reach the drawing; the press
    // below does the same.
    frame(300, draw);
    EXPECT_TRUE(drew(hovered));
    io.MouseDown[0] = true;
    frame(300, draw);
    frame(300, draw);
    EXPECT_TRUE(drew(pressed));
    io.MouseDown[0] = false;
    frame(300, draw);
}

} // namespace bidi_test
} // namespace vt_dialogs::bidi
