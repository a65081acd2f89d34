// The prompt line in the interface's language: a message that holds values
// is looked up by its template and shown with the values put in, and in a
// right-to-left language the line reads from the right, the keywords and
// values as left-to-right runs inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cmdline_rig.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::cmdline::test {
namespace {

struct Language {
    explicit Language(std::string_view code) { i18n::set_current(code); }
    ~Language() { i18n::set_current("en"); }
};

// A template the German and Arabic catalogs already hold, standing in for a
// prompt's template.
constexpr const char* kTemplate = "References: {n}";

TEST(CmdLineTranslatedPrompt, AMessageWithValuesIsLookedUpByItsTemplate) {
    Rig rig;
    rig.run_probe(Prompt::filled(kTemplate, {{"n", "4"}}, {.enter = true}).kw({"Yes", "No"}));
    const std::vector<Piece> pieces = prompt_line(rig.env);
    ASSERT_GE(pieces.size(), 3u);
    const Piece& message = pieces[1]; // after the command's label
    EXPECT_EQ(message.text, kTemplate);
    EXPECT_TRUE(message.translate);
    EXPECT_EQ(message.values, (std::vector<std::pair<std::string, std::string>>{{"n", "4"}}));
    // English shows the message itself; German the translated template with
    // the value in; the keywords stay as stored.
    EXPECT_EQ(piece_text(message), "References: 4");
    const Language de("de");
    const std::string german(i18n::t(kTemplate));
    ASSERT_NE(german, kTemplate) << "the German catalog lost its entry";
    EXPECT_EQ(piece_text(message), i18n::format(kTemplate, {{"n", "4"}}));
    EXPECT_NE(piece_text(message).find('4'), std::string::npos);
    EXPECT_EQ(piece_text(pieces[3]), "Yes");
}

TEST(CmdLineTranslatedPrompt, AMessageChangedAfterItWasFilledIsShownAsItIs) {
    Rig rig;
    Prompt p = Prompt::filled(kTemplate, {{"n", "4"}}, {.enter = true});
    p.message = "Select objects";
    rig.run_probe(p);
    const std::vector<Piece> pieces = prompt_line(rig.env);
    EXPECT_EQ(pieces[1].text, "Select objects");
    EXPECT_TRUE(pieces[1].values.empty());
}

TEST(CmdLineTranslatedPrompt, LineBreaksAroundAMessageAreNotPartOfItsKey) {
    Rig rig;
    rig.run_probe(Prompt::make("\nCancel\n", {.enter = true}));
    const std::vector<Piece> pieces = prompt_line(rig.env);
    EXPECT_EQ(pieces[1].text, "Cancel");
    const Language de("de");
    EXPECT_EQ(piece_text(pieces[1]), i18n::t("Cancel"));
}

// --- Right to left ---------------------------------------------------------------

// A prompt line as prompt_line gives it: label, message, opener, two
// keywords, default, colon, typed text.
std::vector<Piece> offset_line(std::string message) {
    return {Piece{.text = "OFFSET ", .ink = Ink::Muted},
            Piece{.text = std::move(message), .translate = true},
            Piece{.text = " or [", .translate = true},
            Piece{.text = "Through", .ink = Ink::Keyword, .keyword = 0},
            Piece{.text = "/"},
            Piece{.text = "Erase", .ink = Ink::Keyword, .keyword = 1},
            Piece{.text = "]"},
            Piece{.text = " <Through>"},
            Piece{.text = ": "},
            Piece{.text = "12"}};
}

TEST(CmdLineTranslatedPrompt, OnlyATranslatedMessageInARightToLeftLanguageReadsFromTheRight) {
    {
        const Language ar("ar");
        EXPECT_TRUE(reads_right_to_left(offset_line("Cancel")));
        // An English message keeps the English order, opener and all.
        EXPECT_FALSE(reads_right_to_left(offset_line("A message no catalog has")));
        // The idle line's placeholder takes no room and decides nothing.
        EXPECT_FALSE(reads_right_to_left(
            {Piece{.text = "Cancel", .translate = true, .advance = false}, Piece{.text = ""}}));
    }
    const Language de("de");
    EXPECT_FALSE(reads_right_to_left(offset_line("Cancel")));
}

TEST(CmdLineTranslatedPrompt, RightToLeftPiecesTurnTheirEdgesAndBrackets) {
    const Language ar("ar");
    struct Case {
        Piece piece;
        std::string drawn;
    };
    const std::string or_word = "\u0623\u0648"; // the Arabic catalog's " or [" word
    const Case cases[] = {
        // What leads a piece stands at its right end, brackets facing in.
        {Piece{.text = " <Through>"}, "<Through> "},
        {Piece{.text = ": "}, " :"},
        {Piece{.text = "]"}, "["},
        {Piece{.text = " ["}, "] "},
        {Piece{.text = "OFFSET "}, " OFFSET"},
        {Piece{.text = " or [", .translate = true}, "] " + or_word + " "},
        // Keywords are left-to-right runs, kept as stored.
        {Piece{.text = "Through", .ink = Ink::Keyword, .keyword = 0}, "Through"},
    };
    for (const Case& c : cases) EXPECT_EQ(piece_drawn(c.piece, true), c.drawn) << c.piece.text;
    // Laid out left to right, a piece keeps its edges.
    EXPECT_EQ(piece_drawn(Piece{.text = " <Through>"}, false), " <Through>");
}

TEST(CmdLineTranslatedPrompt, ARightToLeftLineStartsAtTheRightWithItsKeywordsInTheirOwnOrder) {
    const std::vector<Piece> pieces = offset_line("Cancel");
    // Widths 10, 20, ... so that each piece is told by its place.
    std::vector<double> widths;
    for (std::size_t i = 0; i < pieces.size(); ++i) widths.push_back(10.0 * static_cast<double>(i + 1));
    const double left = 100.0;
    const double right = 1000.0;
    const LineLayout rtl = lay_out(pieces, widths, left, right, true);
    const std::vector<double>& at = rtl.at;
    // The label at the right edge, then the message to its left, the opener
    // to the left of that.
    EXPECT_DOUBLE_EQ(at[0] + widths[0], right);
    EXPECT_DOUBLE_EQ(at[1] + widths[1], at[0]);
    EXPECT_DOUBLE_EQ(at[2] + widths[2], at[1]);
    // The keywords and their slash read left to right, ending at the opener.
    EXPECT_DOUBLE_EQ(at[5] + widths[5], at[2]);
    EXPECT_DOUBLE_EQ(at[4] + widths[4], at[5]);
    EXPECT_DOUBLE_EQ(at[3] + widths[3], at[4]);
    // Then the bracket, the default, the colon and the typed text leftmost.
    EXPECT_DOUBLE_EQ(at[6] + widths[6], at[3]);
    EXPECT_DOUBLE_EQ(at[7] + widths[7], at[6]);
    EXPECT_DOUBLE_EQ(at[8] + widths[8], at[7]);
    EXPECT_DOUBLE_EQ(at[9] + widths[9], at[8]);
    EXPECT_DOUBLE_EQ(rtl.from, at[9]);
    EXPECT_DOUBLE_EQ(rtl.to, right);
    // The caret follows the typed text, which reads left to right.
    EXPECT_DOUBLE_EQ(rtl.caret, at[9] + widths[9]);
    EXPECT_DOUBLE_EQ(rtl.scroll, 0.0);

    // Left to right, as ever: one after the other from the left edge.
    const LineLayout ltr = lay_out(pieces, widths, left, right, false);
    double x = left;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_DOUBLE_EQ(ltr.at[i], x) << i;
        x += widths[i];
    }
    EXPECT_DOUBLE_EQ(ltr.caret, x);
    EXPECT_DOUBLE_EQ(ltr.to, x);
}

TEST(CmdLineTranslatedPrompt, ALongLineScrollsSoThatTheTypedTextStaysInView) {
    const std::vector<Piece> pieces = offset_line("Cancel");
    const std::vector<double> widths(pieces.size(), 50.0); // 500 in all
    const double left = 100.0;
    const double right = 400.0; // room for 300
    for (const bool rtl : {false, true}) {
        const LineLayout l = lay_out(pieces, widths, left, right, rtl);
        EXPECT_DOUBLE_EQ(l.scroll, 202.0) << rtl;
        EXPECT_DOUBLE_EQ(l.to - l.from, 500.0) << rtl;
        // The typed text and the caret inside the room.
        const double typed = l.at.back();
        EXPECT_GE(typed, left) << rtl;
        EXPECT_LE(typed + widths.back(), right) << rtl;
        EXPECT_GE(l.caret, left) << rtl;
        EXPECT_LE(l.caret, right) << rtl;
    }
    // Right to left, the message's end is what passes the right edge.
    const LineLayout rtl = lay_out(pieces, widths, left, right, true);
    EXPECT_DOUBLE_EQ(rtl.from, left + 2.0);
    EXPECT_GT(rtl.to, right);
}

} // namespace
} // namespace zendral_ui::cmdline::test
