/*
 * Checks the wildcard matching of qselect with tables of pattern, text and expected answer, each
 * row run through one loop. A star takes a run of characters, even an empty one, a question mark
 * takes one character and a hash takes one digit. The later tests cover the length limits and
 * wildcard_any, which tries the pieces of a comma-separated list in place of one pattern.
 */
#include <gtest/gtest.h>

#include <string>

#include "zendral_engine/cmd/edit/qselect.hpp"

namespace {

using zendral_engine::cmd::qselect::wildcard;

TEST(Wildcard, MatchesTheWholeTextWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // "a*c" against "abcbc" needs the star to give way: ending it at the first "c" would leave
    // "bc" unmatched.
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "", true},
        {"*", "anything", true},
        {"**", "anything", true},
        {"a*", "a", true},
        {"a*", "ABC", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"ab", "abc", false},
        {"#", "7", true},
        {"#", "x", false},
        {"#", "#", false},
        {"L##", "L12", true},
        {"L##", "L1", false},
        {"*a*", "bAb", true},
        {"a*c", "abcbc", true},
        {"a*c", "abcb", false},
        {"wall?", "WALLS", true},
        // Commas, periods and brackets are ordinary characters.
        {"a,b", "a,b", true},
        {"[ab]", "a", false},
        // Full Unicode lower-casing on both sides.
        {"WÄNDE*", "wände-neu", true},
        {"?", "Ä", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST(Wildcard, OnlyTheFirst4096CharactersOfTheTextTakePart) {
    // The "b" is character 5001, so the cut leaves 4096 times "a", and "*a" matches where "*b"
    // cannot.
    const std::string text = std::string(5000, 'a') + "b";
    EXPECT_FALSE(wildcard("*b", text));
    EXPECT_TRUE(wildcard("a*", text));
    EXPECT_TRUE(wildcard("*a", text));
    // The pattern is cut at 1024 characters: the "b" beyond never counts.
    EXPECT_TRUE(wildcard(std::string(1023, '?') + "*b", std::string(2000, 'x')));
}

} // namespace

TEST(Wildcard, AListMatchesWhenAnyOfItsTrimmedPiecesDoes) {
    using zendral_engine::cmd::qselect::wildcard_any;
    struct Case {
        const char* patterns;
        const char* text;
        bool matches;
    };
    // "win?" wants exactly one character after "win", so "WIN2" fits and "window" does not.
    const Case cases[] = {
        {"DOOR*, win?", "Door1", true},
        {"DOOR*, win?", "WIN2", true},
        {"DOOR*, win?", "window", false},
        {" * ", "anything", true},
        {"A,,B", "", true}, // an empty piece matches only the empty text
        {"A,,B", "C", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_any(c.patterns, c.text), c.matches) << c.patterns << " ~ " << c.text;
}
