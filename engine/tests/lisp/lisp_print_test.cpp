/*
 * Checks how values turn into text: the readable form with quotes and escapes, the plain form
 * without them, the layout of reals, and the limits that keep huge or deeply nested values
 * bounded. Small tables cover the forms, while the limit tests build values just inside and just
 * past each bound and compare exact lengths. The error messages and the printing built-ins are
 * then checked to follow the same rules.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "lisp_test_util.hpp"

namespace {

using namespace zendral_engine::lisp;

using lisp_test::read_ok;

// Grows from the empty list toward the front, moving the tail into each new cell, so a million
// elements cost one cell each. A count of 0 gives nil.
Value list_of(std::size_t n) {
    Value l;
    for (std::size_t i = 0; i < n; ++i) l = Value::cons(Value::integer(1), std::move(l));
    return l;
}

TEST(LispPrint, BothModes) {
    // The values below hold its address, so it has to outlive the table.
    const Builtin car{0, 0, "CAR"};
    auto named = std::make_shared<Func>();
    named->name = Sym::make("my-fn");
    struct Case {
        Value value;
        const char* readable;
        const char* plain;
    };
    // The apostrophe form is used only for a proper quote list with exactly one argument; (quote),
    // (quote a b) and the dotted form print in full. Plain mode drops string quotes inside lists
    // too. Bytes such as 07 and the two of an accented letter pass through unescaped, and symbol
    // names are never escaped. Handles and numbers of opaque values print in lower-case hex: 26
    // becomes 1a.
    const Case cases[] = {
        {Value(), "nil", "nil"},
        {Value::list({}), "nil", "nil"},
        {Value::integer(2147483647), "2147483647", "2147483647"},
        {Value::integer(-2147483647 - 1), "-2147483648", "-2147483648"},
        {Value::real(-0.0), "0.0", "0.0"},
        {Value::str("a\tb\""), "\"a\\tb\\\"\"", "a\tb\""},
        {Value::str("\n\r\x1b\\"), "\"\\n\\r\\e\\\\\"", "\n\r\x1b\\"},
        {Value::str("\x07\xC3\xA9"), "\"\x07\xC3\xA9\"", "\x07\xC3\xA9"},
        {Value::str(""), "\"\"", ""},
        {Value::sym("a\"b"), "A\"B", "A\"B"},
        {Value(Sym{std::make_shared<const std::string>("")}), "", ""},
        {read_ok("(1 \"s\" (x . 2.5))"), "(1 \"s\" (X . 2.5))", "(1 s (X . 2.5))"},
        {read_ok("'(1 2 . 3)"), "'(1 2 . 3)", "'(1 2 . 3)"},
        {read_ok("(quote a)"), "'A", "'A"},
        {read_ok("((quote a) b)"), "('A B)", "('A B)"},
        {read_ok("(quote a b)"), "(QUOTE A B)", "(QUOTE A B)"},
        {read_ok("(quote)"), "(QUOTE)", "(QUOTE)"},
        {read_ok("(quote a . b)"), "(QUOTE A . B)", "(QUOTE A . B)"},
        {read_ok("'\"q\""), "'\"q\"", "'q"},
        {Value(Ename{{0x2AF}}), "<Entity name: 2af>", "<Entity name: 2af>"},
        {Value(Pickset{std::make_shared<PicksetHandles>(), 26}), "<Selection set: 1a>",
         "<Selection set: 1a>"},
        {Value(File{255}), "#<FILE ff>", "#<FILE ff>"},
        {Value(Subr{&car}), "#<SUBR @0 CAR>", "#<SUBR @0 CAR>"},
        {Value(Usubr{std::make_shared<Func>()}), "#<USUBR -lambda->", "#<USUBR -lambda->"},
        {Value(Usubr{named}), "#<USUBR MY-FN>", "#<USUBR MY-FN>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_text(c.value, true), c.readable);
        EXPECT_EQ(to_text(c.value, false), c.plain);
    }
}

TEST(LispPrint, RealText) {
    struct Case {
        double x;
        const char* text;
    };
    // Six significant digits are kept, so 123456.7 becomes 123457.0. Exponent form begins at
    // 1000000 and, at the small end, at 0.000001, and has at least three exponent digits. Rounding
    // does not shift the exponent afterwards: 9.999996e10 has a mantissa that rounds up to 10 and
    // prints as 10.0e+010.
    const Case cases[] = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {3.14159265, "3.14159"},
        {123.456, "123.456"},
        {100000.0, "100000.0"},
        {123456.7, "123457.0"},
        {0.00001, "0.00001"},
        {1000000.0, "1.0e+006"},
        {1234567.0, "1.23457e+006"},
        {0.000001, "1.0e-006"},
        {-2.5e-10, "-2.5e-010"},
        {1e100, "1.0e+100"},
        {9.999996e10, "10.0e+010"},
        {-3.0, "-3.0"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {2147483647.0, "2.14748e+009"},
        {1.7976931348623157e308, "1.79769e+308"},
        {4.9e-324, "4.94066e-324"},
        {1e-310, "1.0e-310"},
        {0.0000125, "0.0000125"},
        // Ties of the exact value go to the even digit.
        {123456.5, "123456.0"},
        {123457.5, "123458.0"},
        {-123456.5, "-123456.0"},
        {std::numeric_limits<double>::quiet_NaN(), "-1.#IND"},
        {std::numeric_limits<double>::infinity(), "1.#INF"},
        {-std::numeric_limits<double>::infinity(), "-1.#INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(real_text(c.x), c.text) << c.x;
}

// Trailing zeros go, but one digit stays after the point. Text without a point is left alone, or
// 100 would shrink to 1.
TEST(LispPrint, TrimFraction) {
    const std::pair<const char*, const char*> cases[] = {
        {"2.00000", "2.0"}, {"2.50000", "2.5"}, {"100", "100"}, {"10.0", "10.0"}, {"0.01", "0.01"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim_fraction(in), out) << in;
}

TEST(LispPrint, ElementLimit) {
    const std::string tail = " 1 ...)";
    // The three lengths share their cells: the shorter lists are the tails
    // of the longest (every element is 1).
    const Value longest = list_of(1'000'002);
    const std::string printed_1000001 = to_text(longest.cdr(), true);
    // An opening bracket, 1,000,001 digits with 1,000,000 spaces between them, and the five
    // characters of the closing marker: 2,000,007 in all.
    EXPECT_EQ(printed_1000001.size(), 1 + 2 * 1'000'001 - 1 + 5);
    EXPECT_EQ(printed_1000001.substr(printed_1000001.size() - tail.size()), tail);
    // One more element prints the same: 1,000,001 of them and the marker.
    EXPECT_EQ(to_text(longest, true), printed_1000001);
    // Two cells further on, exactly 1,000,000 elements remain, the longest list here that prints
    // without the marker.
    const std::string complete = to_text(longest.cdr().cdr(), true);
    EXPECT_EQ(complete.size(), 1 + 2 * 1'000'000 - 1 + 1);
    EXPECT_EQ(complete.back(), ')');
    EXPECT_EQ(complete.find("..."), std::string::npos);
}

TEST(LispPrint, DepthLimit) {
    // 2,001 lists around 7: the innermost list sits at depth 2,000 and
    // prints; its element would be at depth 2,001.
    Value v = Value::integer(7);
    // With the outermost list at depth 0, 2,000 wraps put the 7 at depth 2,000, the last that
    // prints.
    for (int i = 0; i < 2000; ++i) v = Value::list({v});
    EXPECT_EQ(to_text(v, true), std::string(2000, '(') + "7" + std::string(2000, ')'));
    // One more wrap pushes the 7 to depth 2,001, where three dots replace it. The lists around it
    // still open and close, so the brackets balance.
    v = Value::list({v});
    EXPECT_EQ(to_text(v, true), std::string(2001, '(') + "..." + std::string(2001, ')'));
    // Quote forms deepen the same way.
    Value q = Value::sym("x");
    for (int i = 0; i < 2001; ++i) q = Value::list({Value::sym("QUOTE"), q});
    EXPECT_EQ(to_text(q, true), std::string(2001, '\'') + "...");
    // Far deeper values stop at the same place.
    Value deep;
    // Nests through the first element rather than the tail, so depth grows and not length. The
    // output is 2,001 opening brackets, three dots and 2,001 closing ones, whatever lies further
    // down.
    for (int i = 0; i < 100'000; ++i) deep = Value::cons(std::move(deep), Value());
    EXPECT_EQ(to_text(deep, true).size(), 2001 + 3 + 2001u);
}

TEST(LispPrint, TextLimit) {
    // A string past the limit prints whole into the buffer and is cut after.
    const std::string big(kPrintTextLimit + 10, 'a');
    EXPECT_EQ(to_text(Value::str(big), false).size(), kPrintTextLimit);

    // A list stops growing once the buffer is past 8 MiB: after its second
    // element here.
    const Value half = Value::str(std::string(kPrintTextLimit / 2, 'b'));
    const Value list = Value::list({half, half, half, half});
    std::string out;
    write_value(out, list, false, 0);
    // The bracket and the first half stay under the limit, so the second half is written after a
    // space. That passes it, and the five-character marker ends the list. The buffer therefore
    // ends 7 bytes over: write_value checks between elements and leaves the final cut to to_text.
    EXPECT_EQ(out.size(), 1 + 2 * (kPrintTextLimit / 2) + 1 + 5);
    EXPECT_EQ(out.substr(out.size() - 5), " ...)");
    // Nothing is appended to a buffer already past the limit.
    const std::size_t size = out.size();
    write_value(out, Value::integer(1), true, 0);
    EXPECT_EQ(out.size(), size);

    // The cut never splits a character: two-byte characters that straddle the limit.
    std::string accents = "x";
    while (accents.size() < kPrintTextLimit + 4) accents += "\xC3\xA9";
    const std::string cut = to_text(Value::str(accents), false);
    // The leading x makes each two-byte character start at an odd offset, and the limit is even,
    // so a plain cut would keep half of one. Backing up one byte drops that character whole.
    EXPECT_EQ(cut.size(), kPrintTextLimit - 1);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\xC3\xA9");
}

TEST(LispPrint, BadArgQuotesTheValue) {
    const LispError e = LispError::bad_arg("consp", Value::integer(5));
    EXPECT_EQ(e.message, "bad argument type: consp: 5");
    EXPECT_FALSE(e.uncatchable);
    EXPECT_EQ(LispError::bad_arg("stringp", read_ok("(a \"b\")")).message,
              "bad argument type: stringp: (A \"b\")");
    // An oversized value is cut on a character boundary.
    std::string accents = "\xC3\xA9";
    while (accents.size() < kPrintTextLimit) accents += "\xC3\xA9";
    const LispError big = LispError::bad_arg("numberp", Value::str(accents));
    const std::string prefix = "bad argument type: numberp: ";
    // A message shorter than the prefix would make the later substr throw, so the test stops here
    // first.
    ASSERT_EQ(big.message.substr(0, prefix.size()), prefix);
    // The limit applies to the value's own text; the words before it come on top.
    const std::string shown = big.message.substr(prefix.size());
    // The opening quote and 4,194,303 characters of two bytes fit.
    EXPECT_EQ(shown.size(), kPrintTextLimit - 1);
    EXPECT_EQ(shown.substr(shown.size() - 2), "\xC3\xA9");
}

// The Print style puts a newline before the readable text and a space after it; the other two add
// nothing. The size limit holds here as well.
TEST(LispPrint, PrintFunctionsOutput) {
    const Value s = Value::str("a\tb\"");
    EXPECT_EQ(print_output(PrintStyle::Prin1, s), "\"a\\tb\\\"\"");
    EXPECT_EQ(print_output(PrintStyle::Princ, s), "a\tb\"");
    EXPECT_EQ(print_output(PrintStyle::Print, Value::integer(5)), "\n5 ");
    EXPECT_EQ(print_output(PrintStyle::Print, s), "\n\"a\\tb\\\"\" ");
    EXPECT_EQ(print_output(PrintStyle::Princ, Value::str(std::string(kPrintTextLimit + 1, 'z'))).size(),
              kPrintTextLimit);
}

TEST(LispPrint, ToStringBuiltins) {
    const Builtin car{0, 0, "CAR"};
    const Value s = Value::str("q\"");
    const auto readable = vl_prin1_to_string(std::vector<Value>{s});
    // The result must be known to hold a value before it is dereferenced.
    ASSERT_TRUE(readable.ok());
    // The built-in returns a string whose content is the printed form: the two characters q"
    // become five, with the outer quotes and the backslash.
    EXPECT_EQ(readable->get<Str>()->view(), "\"q\\\"\"");
    const auto plain = vl_princ_to_string(std::vector<Value>{s});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->get<Str>()->view(), "q\"");
    EXPECT_EQ(vl_prin1_to_string(std::vector<Value>{Value(Subr{&car})})->get<Str>()->view(),
              "#<SUBR @0 CAR>");
    EXPECT_EQ(vl_prin1_to_string(std::vector<Value>{Value(Usubr{std::make_shared<Func>()})})
                  ->get<Str>()
                  ->view(),
              "#<USUBR -lambda->");

    // Both built-ins take exactly one argument, and a wrong count is an error that a program can
    // catch.
    for (const auto fn : {vl_prin1_to_string, vl_princ_to_string}) {
        EXPECT_EQ(fn({}).error().message, "too few arguments");
        EXPECT_EQ(fn(std::vector<Value>{s, s}).error().message, "too many arguments");
        EXPECT_FALSE(fn({}).error().uncatchable);
    }
}

} // namespace
