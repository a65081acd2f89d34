/*
 * Checks how a Prompt is built, shown and matched against typed words, and how Input values
 * compare. Most tests walk a table: a case builds a Prompt with make and kw, sets further fields
 * directly, and compares what display() or match_keyword() returns. The abbreviation that
 * keyword_abbreviation derives is one of the forms match_keyword accepts, so a change to how it is
 * derived shows up in both tables. No session or drawing takes part.
 */
#include "zendral_engine/session/prompt.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using zendral_engine::Accept;
using zendral_engine::Input;
using zendral_engine::Prompt;
using zendral_geom::Vec2;

TEST(Prompt, MakeSetsOnlyMessageAndKinds) {
    const Prompt p = Prompt::make("Specify first point", Accept{.point = true});
    EXPECT_EQ(p.message, "Specify first point");
    EXPECT_EQ(p.accept, (Accept{.point = true}));
    EXPECT_TRUE(p.keywords.empty());
    // These four must be unset, not just hold an empty value: display() shows a default of "" as
    // "<>", while an unset default shows nothing.
    EXPECT_FALSE(p.default_ || p.base || p.grip || p.pattern);
    EXPECT_FALSE(p.deferred_snap || p.no_ortho || p.raw);
}

// nlohmann::json keeps object keys sorted, so the dump order is independent of the order the kinds
// are declared or initialized in. Kinds that are false are written too, so a reader finds all five
// keys.
TEST(Accept, JsonKeysInByteOrder) {
    const nlohmann::json j = Accept{.point = true, .select = true, .enter = true};
    EXPECT_EQ(j.dump(), R"({"enter":true,"number":false,"point":true,"select":true,"text":false})");
}

// A second kw() or with_default() replaces what the first one set: Diameter is gone afterwards,
// and Undo is not listed twice.
TEST(Prompt, BuildersReplaceKeywordsAndDefault) {
    const Prompt p = Prompt::make("Specify radius", Accept{.number = true})
                         .kw({"Diameter", "Undo"})
                         .kw({"Undo", "Close"})
                         .with_default("5")
                         .with_default("10");
    EXPECT_EQ(p.keywords, (std::vector<std::string>{"Undo", "Close"}));
    EXPECT_EQ(p.default_, "10");
}

// The shown text is the message, the keywords joined by slashes in brackets, the default in angle
// brackets, and a colon. " or " joins message and bracket, but is left out when the message is
// empty or ends in a question mark.
TEST(Prompt, Display) {
    struct Case {
        std::string message;
        std::vector<std::string> keywords;
        std::optional<std::string> def;
        std::string shown;
    };
    const Case cases[] = {
        {"Specify next point", {"Undo"}, {}, "Specify next point or [Undo]:"},
        {"Specify first point", {}, {}, "Specify first point:"},
        {"Save changes?", {"Yes", "No"}, {}, "Save changes? [Yes/No]:"},
        {"Enter a pattern name", {}, "ANSI31", "Enter a pattern name <ANSI31>:"},
        {"", {"A", "B"}, {}, "[A/B]:"},
        {"", {}, {}, ":"},
        {"Specify radius", {"Diameter"}, "2.5", "Specify radius or [Diameter] <2.5>:"},
        {"Keep it?", {"Yes", "No"}, "Yes", "Keep it? [Yes/No] <Yes>:"},
        {"Value", {}, "", "Value <>:"},
        // Only a question mark at the very end drops the " or".
        {"Sure? then", {"Ok"}, {}, "Sure? then or [Ok]:"},
    };
    for (const Case& c : cases) {
        Prompt p = Prompt::make(c.message, Accept{}).kw(c.keywords);
        // Assigned as an optional so that a case can tell no default from an empty one: "Value"
        // with "" is shown as "Value <>:".
        p.default_ = c.def;
        EXPECT_EQ(p.display(), c.shown) << c.message;
    }
}

TEST(Prompt, RawDisplayKeepsTheMessageLessOuterLineBreaks) {
    struct Case {
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"Pick a point\n", "Pick a point"},
        {"\r\n\nPick: \r\n", "Pick: "},
        {"line one\nline two", "line one\nline two"},
        {"  spaced  ", "  spaced  "},
        {"\n\r", ""},
    };
    for (const Case& c : cases) {
        Prompt p = Prompt::make(c.message, Accept{.point = true}).kw({"Undo"}).with_default("1");
        // With raw set, the keyword Undo and the default 1 given above must not appear, nor the
        // closing colon. Line breaks are stripped at the two ends, while blanks and inner breaks
        // stay: "\r\n\nPick: \r\n" gives "Pick: ".
        p.raw = true;
        EXPECT_EQ(p.display(), c.shown);
    }
}

// Capitals and digits make the abbreviation, in lower case: "2Points" gives "2p". A keyword with
// neither gives its first character, and that is a whole UTF-8 character: "éclair" gives both
// bytes of "é", not the first one alone.
TEST(Prompt, KeywordAbbreviation) {
    struct Case {
        std::string keyword;
        std::string abbr;
    };
    const Case cases[] = {
        {"conVert to arc", "v"}, {"LType", "lt"}, {"2Points", "2p"}, {"Undo", "u"},
        {"close", "c"},          {"", ""},        {"éclair", "é"},   {"_x", "_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zendral_engine::keyword_abbreviation(c.keyword), c.abbr) << c.keyword;
    }
}

// The typed word is trimmed and its ASCII letters folded, then tried as a whole word or
// abbreviation, and after that as a prefix at least as long as the abbreviation. For "l" against
// LType and Length, LType needs two letters ("lt"), so Length is taken. A blank word matches
// nothing.
TEST(Prompt, MatchKeyword) {
    struct Case {
        std::vector<std::string> keywords;
        std::string typed;
        std::optional<std::string> match;
    };
    // Both keywords abbreviate to "c", so list order decides and "c" gives Close. Continue is
    // reached by a prefix that Close does not share, such as "con".
    const std::vector<std::string> close_continue = {"Close", "Continue"};
    const std::vector<std::string> pline = {"Arc", "Halfwidth", "Length", "Undo", "Width"};
    const Case cases[] = {
        {{"Undo"}, "U", "Undo"},
        {{"Undo"}, "u", "Undo"},
        {{"Undo"}, "  undo\t", "Undo"},
        {{"Undo"}, "UNDO", "Undo"},
        {{"Undo"}, "un", "Undo"},
        {{"Undo"}, "und", "Undo"},
        {{"Undo"}, "undoo", std::nullopt},
        {{"Undo"}, "", std::nullopt},
        {{"Undo"}, "   ", std::nullopt},
        {close_continue, "c", "Close"},
        {close_continue, "clo", "Close"},
        {close_continue, "con", "Continue"},
        {close_continue, "x", std::nullopt},
        // The first pass (whole word or abbreviation) wins over an earlier
        // keyword's prefix.
        {{"Length", "LType"}, "lt", "LType"},
        {{"LType", "Length"}, "l", "Length"},
        {{"LType", "Length"}, "le", "Length"},
        // A prefix shorter than the abbreviation is not enough.
        {{"LType"}, "l", std::nullopt},
        {{"LType"}, "lty", "LType"},
        {{"conVert to arc"}, "v", "conVert to arc"},
        {{"conVert to arc"}, "c", "conVert to arc"},
        {{"conVert to arc"}, "convert", "conVert to arc"},
        {{"conVert to arc"}, "conVERT TO ARC", "conVert to arc"},
        {{"2Points", "3Points"}, "3P", "3Points"},
        {{"2Points", "3Points"}, "2", std::nullopt},
        {{"close"}, "C", "close"},
        {pline, "h", "Halfwidth"},
        {pline, "w", "Width"},
        {pline, "wid", "Width"},
        // Only ASCII letters are folded.
        {{"Été"}, "été", std::nullopt},
        {{"Été"}, "Été", "Été"},
        {{""}, "x", std::nullopt},
        {{}, "u", std::nullopt},
    };
    for (const Case& c : cases) {
        const Prompt p = Prompt::make("Q", Accept{}).kw(c.keywords);
        EXPECT_EQ(p.match_keyword(c.typed), c.match) << "typed '" << c.typed << "'";
    }
}

TEST(Prompt, UnshownKeywordsAreTakenWholeOrByAbbreviationBeforeAnyPrefix) {
    struct Case {
        std::string typed;
        std::optional<std::string> match;
    };
    // A closed spline's menu: "Open" shown, "Close" still taken.
    Prompt p = Prompt::make("Enter an option", Accept{.enter = true})
                   .kw({"Open", "Join", "Edit vertex", "convert to Polyline", "eXit"});
    p.unshown = {"Close"};
    const Case cases[] = {
        {"c", "Close"},     {"C", "Close"},
        {"close", "Close"}, {"o", "Open"},
        {"p", "convert to Polyline"},
        // Only shown keywords are matched by a prefix.
        {"con", "convert to Polyline"},
        {"clo", std::nullopt},
    };
    // "c" is also a prefix of "convert to Polyline", whose abbreviation is "p". Close wins because
    // abbreviations, those of unshown keywords included, are tried before prefixes.
    for (const Case& c : cases) {
        EXPECT_EQ(p.match_keyword(c.typed), c.match) << "typed '" << c.typed << "'";
    }
    EXPECT_EQ(p.display(), "Enter an option or [Open/Join/Edit vertex/convert to Polyline/eXit]:");
}

// Two inputs are equal when they hold the same kind and equal payloads, so Keyword "Undo" differs
// from Text "Undo". Numbers compare as doubles do: -0.0 equals 0.0, and a NaN coordinate makes an
// input unequal even to a copy of itself. The order of handles in a selection counts.
TEST(Input, EqualityComparesPayloads) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using zendral_model::Handle;
    using zendral_engine::DeferredCircle;
    using zendral_engine::DeferredSegment;

    EXPECT_EQ((Input{Input::Point{{1, 2}}}), (Input{Input::Point{{1.0, 2.0}}}));
    EXPECT_EQ((Input{Input::Point{{0.0, 0.0}}}), (Input{Input::Point{{-0.0, 0.0}}}));
    EXPECT_NE((Input{Input::Point{{nan, 0}}}), (Input{Input::Point{{nan, 0}}}));
    EXPECT_NE((Input{Input::Point{{1, 2}}}), (Input{Input::Point{{2, 1}}}));
    EXPECT_EQ(Input{Input::Keyword{"Undo"}}, Input{Input::Keyword{"Undo"}});
    EXPECT_NE(Input{Input::Keyword{"Undo"}}, Input{Input::Keyword{"undo"}});
    EXPECT_NE(Input{Input::Keyword{"Undo"}}, Input{Input::Text{"Undo"}});
    EXPECT_EQ(Input{Input::Enter{}}, Input{Input::Enter{}});
    EXPECT_NE(Input{Input::Enter{}}, Input{Input::Cancel{}});
    EXPECT_EQ((Input{Input::Selection{{Handle{1}, Handle{2}}}}),
              (Input{Input::Selection{{Handle{1}, Handle{2}}}}));
    EXPECT_NE((Input{Input::Selection{{Handle{1}, Handle{2}}}}),
              (Input{Input::Selection{{Handle{2}, Handle{1}}}}));

    // The curve and the trailing number both take part in the comparison: changing the radius from
    // 5 to 6, or 256 to 128, is enough to make the inputs differ.
    const Input circle{Input::Deferred{DeferredCircle{{0, 0}, 5}, {5, 0}, 256}};
    EXPECT_EQ(circle, (Input{Input::Deferred{DeferredCircle{{0, 0}, 5}, {5, 0}, 256}}));
    EXPECT_NE(circle, (Input{Input::Deferred{DeferredCircle{{0, 0}, 5}, {5, 0}, 128}}));
    EXPECT_NE(circle, (Input{Input::Deferred{DeferredCircle{{0, 0}, 6}, {5, 0}, 256}}));
    // The same numbers as a segment are a different curve.
    EXPECT_NE((Input{Input::Deferred{DeferredSegment{{0, 0}, {5, 0}}, {5, 0}, 256}}),
              (Input{Input::Deferred{DeferredCircle{{0, 0}, 5}, {5, 0}, 256}}));
}

} // namespace
