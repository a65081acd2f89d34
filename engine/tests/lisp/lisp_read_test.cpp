/*
 * Feeds source text to the Lisp reader and checks what comes out: the printed form, the kind of
 * number, the decoded bytes of a string, or the error message. read_all gives the data of a whole
 * text or a single error, read_one gives the first datum, and a Reader hands out one datum per
 * call and keeps its place. to_text turns data back into text, so most tables compare plain
 * strings. The last test compares the global count of live cells before and after, so the values
 * it reads must be gone before it counts again.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"

namespace {

using namespace zendral_engine::lisp;

// All data of a text, each printed readably and joined by " | ".
std::string read_and_print(std::string_view text) {
    // The whole text is read before anything is printed, so an error late in the text hides the
    // data in front of it.
    const auto data = read_all(text);
    if (!data.ok()) return "error: " + data.error().message;
    std::string out;
    for (const Value& v : *data) {
        if (!out.empty()) out += " | ";
        out += to_text(v, true);
    }
    return out;
}

TEST(LispRead, SourceToPrintedText) {
    struct Case {
        const char* source;
        const char* printed;
    };
    // Symbols print in upper case and reals with six significant digits. A dot that cannot
    // separate a tail reads as a symbol, so (. a) is a list of two symbols. A comment ends at \n
    // but not at \r, a stray ")" at top level is skipped, and the no-break and ideographic spaces
    // separate tokens like a blank. Some literals are split in two because a C++ hex escape takes
    // in all hex digits after it: "\xA9" followed directly by "bc" would be one escape.
    const Case cases[] = {
        {"", ""},
        {"  \t\n ; only a comment", ""},
        {";| a comment |; 7", "7"},
        {";||;8", "8"},
        {";| unterminated", ""},
        {"; c\n8", "8"},
        {"; c\r9", ""},
        {"(a b c)", "(A B C)"},
        {"(a (b (c)) d)", "(A (B (C)) D)"},
        {"( a . b )", "(A . B)"},
        {"(a b . c)", "(A B . C)"},
        {"(a . (b))", "(A B)"},
        {"(a . nil)", "(A)"},
        {"(. a)", "(. A)"},
        {"(a . b . )", "error: misplaced dot on input"},
        {"(a b . .)", "(A B . .)"},
        {".", "."},
        {"'.", "'."},
        {"()", "nil"},
        {"(())", "(nil)"},
        {"NIL nil nIl nil2", "nil | nil | nil | NIL2"},
        {"t", "T"},
        {"'a", "'A"},
        {"''a", "''A"},
        {"'(1 2)", "'(1 2)"},
        {"(quote a b)", "(QUOTE A B)"},
        {"'x)", "'X"},
        {") 5", "5"},
        {"(a)b", "(A) | B"},
        {"a'b", "A | 'B"},
        {"a\"s\"b", "A | \"s\" | B"},
        {"a;c\nb", "A | B"},
        {"|#`,[] x|y", "|#`,[] | X|Y"},
        {"\xC3\xA9" "bc", "\xC3\xA9" "BC"},
        {"a\xC2\xA0" "b\xE3\x80\x80" "c", "A | B | C"},
        {"12 +12 012 -7 -0", "12 | 12 | 12 | -7 | 0"},
        {"2147483647 -2147483648", "2147483647 | -2147483648"},
        {"2147483648 -2147483649", "2.14748e+009 | -2.14748e+009"},
        {"99999999999999999999", "1.0e+020"},
        {"1.5 .5 5. 1e3 1E+3 -2.5e-3 +.5", "1.5 | 0.5 | 5.0 | 1000.0 | 1000.0 | -0.0025 | 0.5"},
        {"1e400 -1e400 1e-400 1e-310", "1.#INF | -1.#INF | 0.0 | 1.0e-310"},
        {"1+ 1- 1a 1e 1.2.3 +-5 - + .e1 1e+", "1+ | 1- | 1A | 1E | 1.2.3 | +-5 | - | + | .E1 | 1E+"},
        {"\"plain\"", "\"plain\""},
        {"\"a\\tb\\nc\\rd\\ee\"", "\"a\\tb\\nc\\rd\\ee\""},
        {"\"two\nlines\"", "\"two\\nlines\""},
        {"\"\\q\\8\\9\"", "\"q89\""},
    };
    for (const Case& c : cases) EXPECT_EQ(read_and_print(c.source), c.printed) << c.source;
}

TEST(LispRead, NumberKinds) {
    struct Case {
        const char* source;
        Kind kind;
    };
    // An integer has 32 bits. One step past either end gives a real instead of wrapping round,
    // even where the number would fit 64 bits. An exponent without digits leaves a symbol.
    const Case cases[] = {
        {"2147483647", Kind::Int},    {"-2147483648", Kind::Int},
        {"2147483648", Kind::Real},   {"-2147483649", Kind::Real},
        {"9223372036854775807", Kind::Real}, {"-9223372036854775808", Kind::Real},
        {"99999999999999999999", Kind::Real}, {"5.", Kind::Real},
        {"1e", Kind::Sym},            {"-", Kind::Sym},
    };
    for (const Case& c : cases) {
        const auto v = read_one(c.source);
        ASSERT_TRUE(v.ok()) << c.source;
        EXPECT_EQ(v->kind(), c.kind) << c.source;
    }
    // This is minus two to the power of 63, which a double holds exactly, so plain equality is
    // enough.
    EXPECT_EQ(read_one("-9223372036854775808")->get<Real>()->value, -9223372036854775808.0);
    EXPECT_EQ(read_one("1e400")->get<Real>()->value, std::numeric_limits<double>::infinity());
}

TEST(LispRead, StringEscapes) {
    struct Case {
        const char* source;
        // A std::string and not a char pointer, because the "\0" row expects one zero byte, where
        // a C string would end.
        std::string text;
    };
    // An octal escape takes at most three digits: \101 is 65, the letter A, and in \1012 the 2 is
    // left as text. \777 is 511, which takes the two UTF-8 bytes C7 BF. Before a character with no
    // escape meaning, as in \x or \9, the backslash is dropped.
    const Case cases[] = {
        {R"("\101\x\"\\")", "Ax\"\\"},
        {R"("\0")", std::string(1, '\0')},
        {R"("\9")", "9"},
        {R"("\1012")", "A2"},
        {R"("\7x")", "\x07x"},
        {R"("\777")", "\xC7\xBF"}, // code 511
        {R"("\e\t")", "\x1B\t"},
        {"\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},
        // A malformed byte reads as the replacement character.
        {"\"\xFF\"", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        const auto v = read_one(c.source);
        ASSERT_TRUE(v.ok()) << c.source;
        ASSERT_EQ(v->kind(), Kind::Str) << c.source;
        EXPECT_EQ(v->get<Str>()->view(), c.text) << c.source;
    }
}

TEST(LispRead, MalformedInput) {
    struct Case {
        const char* source;
        std::string_view message;
    };
    // The innermost open construct decides the message: (a ') reports the quote and not the list,
    // and in (a "b) the string swallows the parenthesis. After a dot exactly one datum must
    // follow; 'b counts as one.
    const Case cases[] = {
        {"(a b", kMalformedList},
        {"((a)", kMalformedList},
        {"('", kMalformedList},
        {"'('", kMalformedList},
        {"'", kMalformedQuote},
        {"'  ; then nothing", kMalformedQuote},
        {"')", kMalformedQuote},
        {"(a ')", kMalformedQuote},
        {"\"open", kMalformedString},
        {"\"ends in a backslash\\", kMalformedString},
        {"(a \"b)", kMalformedString},
        {"(a .)", kMisplacedDot},
        {"(a . b c)", kMisplacedDot},
        {"(a . 'b 'c)", kMisplacedDot},
        {"1 2 (3", kMalformedList},
    };
    for (const Case& c : cases) {
        const auto all = read_all(c.source);
        ASSERT_FALSE(all.ok()) << c.source;
        EXPECT_EQ(all.error().message, c.message) << c.source;
        EXPECT_FALSE(all.error().uncatchable) << c.source;
    }
}

TEST(LispRead, NestingLimit) {
    const auto text = [](char open, std::size_t n, std::string_view middle, std::size_t close) {
        return std::string(n, open) + std::string(middle) + std::string(close, ')');
    };
    // 2000 levels are allowed and 2001 are not. An unclosed text of exactly 2000 levels must still
    // report the missing parenthesis, not the depth.
    EXPECT_TRUE(read_one(text('(', 2000, "x", 2000)).ok());
    EXPECT_EQ(read_one(text('(', 2001, "x", 2001)).error().message, kTooDeep);
    EXPECT_EQ(read_one(text('(', 2000, "", 0)).error().message, kMalformedList);
    const auto quotes = read_one(text('\'', 2000, "x", 0));
    ASSERT_TRUE(quotes.ok());
    EXPECT_EQ(to_text(*quotes, true), std::string(2000, '\'') + "X");
    EXPECT_EQ(read_one(text('\'', 2001, "x", 0)).error().message, kTooDeep);
    // Quote marks and lists share the limit.
    EXPECT_EQ(read_one(std::string(1000, '(') + std::string(1001, '\'') + "x").error().message,
              kTooDeep);
}

TEST(LispRead, ReadAllAndReadOne) {
    const auto none = read_all(" ;| c |; ");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    // For a blank text read_one succeeds with nil, the same value that "()" gives; read_all tells
    // the two apart by its empty result.
    const auto empty = read_one("   ");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->is_nil());

    // The third datum is malformed: only the error comes back.
    const auto third = read_all("1 (2) (3");
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error().message, kMalformedList);

    // read_one stops after its first datum and ignores what follows.
    const auto first = read_one("(car x) (3");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(to_text(*first, true), "(CAR X)");

    // A Reader continues where it stopped.
    Reader reader("1 'b ) (c)");
    std::vector<std::string> seen;
    while (true) {
        auto next = reader.datum();
        ASSERT_TRUE(next.ok());
        if (!*next) break;
        seen.push_back(to_text(**next, true));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "'B", "(C)"}));
}

TEST(LispRead, LongListsAndFailedReadsKeepTheCellCount) {
    const std::uint64_t before = live_cells();
    {
        std::string text = "(";
        for (int i = 0; i < 100'000; ++i) text += "1 ";
        text += ")";
        const auto v = read_one(text);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v->to_vec().size(), 100'000u);
        // One cell for each element: the integers themselves take no cell of their own. The inner
        // block ends the life of v before the next count.
        EXPECT_EQ(live_cells(), before + 100'000);
    }
    EXPECT_EQ(live_cells(), before);
    // The partial lists of a failed read are dropped.
    EXPECT_FALSE(read_all("(a (b (c '(d e) f)").ok());
    // Two of the four lists were closed and two still open when the text ended; the cells of both
    // sorts have to be released.
    EXPECT_EQ(live_cells(), before);
}

} // namespace
