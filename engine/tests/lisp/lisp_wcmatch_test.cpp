// The wildcard matcher and the WCMATCH built-in.
#include <gtest/gtest.h>

#include <string>

#include "lisp/wcmatch.hpp"
#include "lisp_eval_fixture.hpp"

namespace {

using zendral_engine::lisp::wild_match;

// One row of the table: the text, the pattern to try on it and whether the whole text should
// match.
struct WildCase {
    const char* text;
    const char* pattern;
    bool expected;
};

TEST(LispWcmatch, WildcardElementsAndAlternatives) {
    // Commas separate alternatives and one match is enough. A leading ~ inverts its alternative,
    // while a ~ standing alone is a plain character. Were "[a,b]" split at its comma, the pieces
    // "[a" and "b]" would both miss "b". In "m*iss*pi" the first star takes nothing and the second
    // takes "issip".
    const WildCase cases[] = {
        {"Name", "N*", true},
        {"Name", "n*", false}, // letter case matters
        {"Name", "~N*", false},
        {"Other", "~N*", true},
        {"Name", "X*,N*", true},
        {"Name", "X*,Y*", false},
        {"Name", "[M-O]ame", true},
        {"Name", "[~M-O]ame", false},
        {"Kame", "[~M-O]ame", true},
        {"Name", "N?m?", true},
        {"Nam", "N?m?", false},
        {"Name", "[]", false},
        {"]", "[]]", false}, // "[]" is an empty class, which never matches
        {"*", "`*", true},
        {"x", "`*", false},
        {"a`", "a`", false}, // a backquote that ends the alternative
        {"7", "#", true},
        {"7", "@", false},
        {"q", "@", true},
        {"é", "@", true},
        {" ", ".", true},
        {"-", ".", true},
        {"a", ".", false},
        {"٣", ".", false}, // an Arabic-Indic digit is a number
        {"٣", "#", false}, // but not an ASCII digit
        {"a,b", "a`,b", true},
        {"a", "a`,b", false},
        {"", "", true},
        {"x", "", false},
        {"", ",", true},
        {"x", ",", false},
        {"b", "[a,b]", true}, // a comma inside brackets does not split
        {"[", "[", false},    // a class without its "]"
        {"ab", "a[b", false},
        {"-", "[-a]", true},
        {"-", "[a-]", true},
        {"b", "[a-]", false},
        {"~", "[~]", true},
        {"~", "~", true},
        {"x", "~", false},
        {"", "*", true},
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abcb", "*b", true},
        {"abcd", "*b", false},
        {"mississippi", "m*iss*pi", true},
        {"mississippi", "m*iss*ppx", false},
        {"ÄÖ", "??", true}, // characters, not bytes
        {"ÄÖ", "???", false},
    };
    for (const WildCase& c : cases)
        EXPECT_EQ(wild_match(c.text, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
}

TEST(LispWcmatch, StarsBeyondTheLimitNeverMatch) {
    const std::string most(zendral_engine::lisp::kMaxWildStars, '*');
    EXPECT_TRUE(wild_match("abc", most));
    // By meaning one more star would change nothing, so the false result comes from the limit
    // alone.
    EXPECT_FALSE(wild_match("abc", most + "*"));
    // The other alternative and the comma do not use up the allowance of stars.
    EXPECT_TRUE(wild_match("abc", "x," + most));
}

TEST(LispWcmatch, ManyStarsAgainstALongTextFinishes) {
    // Retrying each star in turn would take exponential time here.
    const std::string text(20000, 'a');
    // The text has no b, so the match can only fail at the last element, after every star had many
    // places to try. Adding the b below turns the same pattern into a match.
    EXPECT_FALSE(wild_match(text, "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(wild_match(text + "b", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(LispWcmatch, BuiltIn) {
    // The error names the first argument that is not a string, which is why two symbols report A
    // and not B. Symbols print in upper case, so 'n is reported as N.
    const lisp_test::Case cases[] = {
        {"(wcmatch \"Name\" \"N*\")", "T"},
        {"(wcmatch \"Name\" \"n*\")", "nil"},
        {"(wcmatch \"Name\")", "error: too few arguments"},
        {"(wcmatch \"Name\" \"N*\" \"x\")", "error: too many arguments"},
        {"(wcmatch 1 \"N*\")", "error: bad argument type: stringp: 1"},
        {"(wcmatch \"Name\" 'n)", "error: bad argument type: stringp: N"},
        {"(wcmatch 'a 'b)", "error: bad argument type: stringp: A"},
    };
    lisp_test::expect_cases(cases);
}

} // namespace
