/*
 * Checks the Lisp string built-ins, mostly by running tables of program text and comparing the
 * printed result, so a row fixes the exact error wording and the printed form of the rejected
 * value as well as the answer. Non-ASCII text is spelled as UTF-8 bytes, and those rows fix that
 * positions and lengths count characters. The last two tests leave the tables: one builds
 * malformed values in C++ and calls the built-ins directly, and the other inspects the outcome of
 * a run that goes over the string size limit.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "lisp/strings.hpp"
#include "lisp_eval_fixture.hpp"

namespace {

using namespace zendral_engine::lisp;
namespace lisp = zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::expect_cases;

// Lengths are in characters: the six bytes of the accented four-letter word give 4, and a single
// four-byte sequence gives 1. With several arguments strlen adds them up, so "ab" and "cde" give
// 5, and with none it gives 0.
TEST(LispStrings, MakeMeasureAndCut) {
    // The substr rows count from 1. A start one past the end (4 in "abc") gives an empty string
    // and a length of 99 is cut to what remains, but a start of 0 or a negative length is an
    // error. A REAL such as 1.0 is not taken as an integer. The symbol row reports ABC because the
    // reader puts symbol names in upper case.
    const Case cases[] = {
        {"(strcat)", R"("")"},
        {R"((strcat "ab" "" "cd"))", R"("abcd")"},
        {R"((strcat "a" 1))", "error: bad argument type: stringp: 1"},
        {"(strlen)", "0"},
        {R"((strlen "ab" "cde"))", "5"},
        {"(strlen \"\xF0\x9F\x98\x80\")", "1"},
        {"(strlen \"d\xC3\xA9j\xC3\xA0\")", "4"},
        {R"((strlen "a" nil))", "error: bad argument type: stringp: nil"},
        {R"((substr "abc" 2))", R"("bc")"},
        {R"((substr "abc" 2 1))", R"("b")"},
        {R"((substr "abc" 4))", R"("")"},
        {R"((substr "abc" 1 0))", R"("")"},
        {R"((substr "abc" 2 99))", R"("bc")"},
        {"(substr \"\xC3\xA9t\xC3\xA9\" 2 2)", "\"t\xC3\xA9\""},
        {R"((substr "abc" 0))", "error: bad argument value: positive 0"},
        {R"((substr "abc" -3 1))", "error: bad argument value: positive -3"},
        {R"((substr "abc" 1 -1))", "error: bad argument value: non-negative -1"},
        {R"((substr "abc" 1.0))", "error: bad argument type: fixnump: 1.0"},
        {R"((substr 'abc 1))", "error: bad argument type: stringp: ABC"},
        {R"((substr "abc"))", "error: too few arguments"},
        {R"((substr "abc" 1 1 1))", "error: too many arguments"},
    };
    expect_cases(cases);
}

// A nil or absent second argument to strcase means upper case; other values, even 0, mean lower
// case. Upper-casing can lengthen the text: the sharp s becomes two letters, so six characters
// turn into seven.
TEST(LispStrings, CaseAndConversions) {
    // Some literals are split because a C++ hex escape takes in all hex digits that follow, so a
    // letter such as e or b right after it would join the escape. The atoi rows wrap to 32 bits:
    // 4294967297 is 2^32 + 1 and gives 1, yet a number too big for 64 bits gives 0. For atof,
    // 1e400 does not fit a double, and the value expected is that of the shorter prefix 1e40. The
    // chr rows stop at 1114111, the last code point; 1114112 and the surrogate 55296 give an empty
    // string.
    const Case cases[] = {
        {"(strcase \"Stra\xC3\x9F"
         "e\")",
         R"("STRASSE")"},
        {R"((strcase "MiXeD" nil))", R"("MIXED")"},
        {"(strcase \"\xC3\x80"
         "B\" T)",
         "\"\xC3\xA0"
         "b\""},
        {R"((strcase "ABC" 0))", R"("abc")"},
        {"(strcase)", "error: too few arguments"},
        {"(itoa -5)", R"("-5")"},
        {"(itoa -2147483648)", R"("-2147483648")"},
        {"(itoa 5.0)", "error: bad argument type: fixnump: 5.0"},
        {R"((itoa "5"))", "error: bad argument type: fixnump: \"5\""},
        {R"((atoi "  42abc"))", "42"},
        {R"((atoi "-7"))", "-7"},
        {R"((atoi "+5"))", "5"},
        {R"((atoi "x1"))", "0"},
        {R"((atoi "--5"))", "0"},
        {R"((atoi "12-3"))", "12"},
        {R"((atoi "+"))", "0"},
        {R"((atoi "-"))", "0"},
        {R"((atoi ""))", "0"},
        {R"((atoi "2147483648"))", "-2147483648"},
        {R"((atoi "4294967297"))", "1"},
        {R"((atoi "99999999999999999999"))", "0"},
        {"(atoi \"\xE2\x80\x83"
         "9\")",
         "9"},
        {"(atoi 5)", "error: bad argument type: stringp: 5"},
        {R"((atof "3.5kg"))", "3.5"},
        {R"((atof " 12"))", "12.0"},
        {R"((atof "1e3x"))", "1000.0"},
        {R"((atof "1e"))", "1.0"},
        {R"((atof "1e400"))", "1.0e+040"},
        {R"((atof "inf"))", "0.0"},
        {R"((atof "nan"))", "0.0"},
        {R"((atof "-.5"))", "-0.5"},
        {R"((atof "5."))", "5.0"},
        {R"((atof "."))", "0.0"},
        // Only the first 64 characters are read: 1 and 63 zeros.
        {"(atof \"1000000000000000000000000000000000000000000000000000000000000000000000\")",
         "1.0e+063"},
        {"(chr 65)", R"("A")"},
        {"(chr 233)", "\"\xC3\xA9\""},
        {"(chr 1114111)", "\"\xF4\x8F\xBF\xBF\""},
        {"(chr 1114112)", R"("")"},
        {"(chr -1)", R"("")"},
        {"(chr 55296)", R"("")"},
        {"(strlen (chr 0))", "1"},
        {"(chr 65.0)", "error: bad argument type: fixnump: 65.0"},
        {R"((ascii "ABC"))", "65"},
        {"(ascii \"\xE2\x82\xAC\")", "8364"},
        {R"((ascii ""))", "0"},
        {R"((ascii "a" "b"))", "error: too many arguments"},
    };
    expect_cases(cases);
}

// Search positions start at 0, unlike those of substr. A negative start counts as 0, and a start
// past the end finds nothing, except that an empty pattern gives the start itself back, even 7 in
// a text of four characters. Substitution replaces one match, the first at or after the start, and
// an empty pattern leaves the text as it is.
TEST(LispStrings, SearchSubstituteTrimTranslate) {
    // The trim functions take their first argument as a set of characters, not as a prefix, so
    // "ab" strips "abba" to nothing. Translation pairs characters by position and repeats the last
    // replacement when the second list is shorter: with "abc" and "xy", c also becomes y. When a
    // source character occurs twice its first pairing wins, so "aba" with "xyz" maps a to x.
    const Case cases[] = {
        {R"((vl-string-search "b" "abcb"))", "1"},
        {R"((vl-string-search "b" "abcb" 2))", "3"},
        {R"((vl-string-search "b" "abcb" 5))", "nil"},
        {R"((vl-string-search "b" "abcb" -4))", "1"},
        {R"((vl-string-search "" "abcb" 7))", "7"},
        {R"((vl-string-search "cb" "abcb"))", "2"},
        {R"((vl-string-search "x" "abcb"))", "nil"},
        {"(vl-string-search \"b\" \"\xC3\xA9\xC3\xA9"
         "b\")",
         "2"},
        {R"((vl-string-search 'b "abcb"))", "error: bad argument type: stringp: B"},
        {R"((vl-string-search "b" "abcb" 1.0))", "error: bad argument type: fixnump: 1.0"},
        {R"((vl-string-search "b"))", "error: too few arguments"},
        {R"((vl-string-subst "x" "b" "abcb"))", R"("axcb")"},
        {R"((vl-string-subst "x" "b" "abcb" 2))", R"("abcx")"},
        {R"((vl-string-subst "x" "b" "abcb" -1))", R"("axcb")"},
        {R"((vl-string-subst "x" "b" "abcb" 9))", R"("abcb")"},
        {R"((vl-string-subst "x" "" "abcb"))", R"("abcb")"},
        {R"((vl-string-subst "xyz" "bc" "abcb"))", R"("axyzb")"},
        {"(vl-string-subst \"-\" \"b\" \"\xC3\xA9"
         "b\xC3\xA9"
         "b\" 2)",
         "\"\xC3\xA9"
         "b\xC3\xA9-\""},
        {R"((vl-string-subst "x" "b" 5))", "error: bad argument type: stringp: 5"},
        {R"((vl-string-subst "x" "b" "abcb" 1 2))", "error: too many arguments"},
        {"(vl-string-trim \" \t\" \" \t a b \t \")", R"("a b")"},
        {"(vl-string-left-trim \" \t\" \" \t a b \t \")", "\"a b \\t \""},
        {"(vl-string-right-trim \" \t\" \" \t a b \t \")", "\" \\t a b\""},
        {R"((vl-string-trim "ab" "abba"))", R"("")"},
        {R"((vl-string-trim "" " a "))", R"(" a ")"},
        {"(vl-string-trim \"\xC3\xA9\" \"\xC3\xA9z\xC3\xA9\")", R"("z")"},
        {R"((vl-string-trim " " 1))", "error: bad argument type: stringp: 1"},
        {R"((vl-string-trim " "))", "error: too few arguments"},
        {R"((vl-string-translate "abc" "xy" "aabbcc"))", R"("xxyyyy")"},
        {R"((vl-string-translate "aba" "xyz" "ab"))", R"("xy")"},
        {R"((vl-string-translate "abc" "" "abc"))", R"("abc")"},
        {"(vl-string-translate \"\xC3\xA9\" \"e\" \"caf\xC3\xA9\")", R"("cafe")"},
        {R"((vl-string-translate "a" "b"))", "error: too few arguments"},
        {R"((vl-string-translate "a" 'b "c"))", "error: bad argument type: stringp: B"},
    };
    expect_cases(cases);
}

// Integers that are not valid code points are skipped by vl-list->string, while an element of
// another type or a dotted tail is an error.
TEST(LispStrings, CodeListsAndFileNames) {
    // In the file name rows both slash and backslash separate, and trailing separators or a final
    // "." component are dropped before the last component is taken. A dot that starts the name is
    // not an extension, so ".cfg" is all base, and a dot in a directory name does not count
    // either. The Lisp reader has its own escapes, so two backslashes in a raw literal stand for
    // one in the string.
    const Case cases[] = {
        {R"((vl-string->list "Hi"))", "(72 105)"},
        {"(vl-string->list \"\xE2\x82\xAC\")", "(8364)"},
        {R"((vl-string->list ""))", "nil"},
        {"(vl-string->list 1)", "error: bad argument type: stringp: 1"},
        {"(vl-list->string '(72 105))", R"("Hi")"},
        {"(vl-list->string '(72 -1 55296 1114112 105))", R"("Hi")"},
        {"(vl-list->string nil)", R"("")"},
        {"(vl-list->string '(72 1.0))", "error: bad argument type: fixnump: 1.0"},
        {"(vl-list->string '(72 . 105))", "error: bad argument type: listp: (72 . 105)"},
        {"(vl-list->string 72)", "error: bad argument type: listp: 72"},
        {R"((vl-filename-base "C:\\dwg\\plan.rev.dwg"))", R"("plan.rev")"},
        {R"((vl-filename-base "dir/.cfg"))", R"(".cfg")"},
        {R"((vl-filename-base "dir/"))", R"("dir")"},
        {R"((vl-filename-base "a/.."))", R"("")"},
        {R"((vl-filename-base "a/./b.txt/."))", R"("b")"},
        {R"((vl-filename-base "plan"))", R"("plan")"},
        {R"((vl-filename-base ""))", R"("")"},
        {R"((vl-filename-extension "plan.rev.dwg"))", R"(".dwg")"},
        {R"((vl-filename-extension "file."))", R"(".")"},
        {R"((vl-filename-extension ".cfg"))", "nil"},
        {R"((vl-filename-extension "plan"))", "nil"},
        {R"((vl-filename-extension "x.d/plan"))", "nil"},
        {R"((vl-filename-extension "a\\b.lsp\\"))", R"(".lsp")"},
        {R"((vl-filename-directory "C:\\dwg\\plan.dwg"))", R"("C:\\dwg")"},
        {R"((vl-filename-directory "/plan.dwg"))", R"("")"},
        {R"((vl-filename-directory "a/b\\c"))", R"("a/b")"},
        {R"((vl-filename-directory "plan"))", R"("")"},
        {"(vl-filename-directory 'a)", "error: bad argument type: stringp: A"},
        {"(vl-filename-base)", "error: too few arguments"},
    };
    expect_cases(cases);
}

// Texts that are not well-formed UTF-8 reach the functions from other
// built-ins: a malformed byte counts as one character and never matches part
// of a well-formed one.
TEST(LispStrings, MalformedBytesAreCharactersOfTheirOwn) {
    // The four bytes make three characters: a well-formed two-byte letter, a lone lead byte, and
    // b.
    const Value text = Value::str(std::string("\xC3\xA9\xC3"
                                              "b"));
    // This is the same byte that opens the well-formed letter in the text, so a plain byte search
    // would match at offset 0.
    const Value lead = Value::str(std::string("\xC3"));
    const std::vector<Value> search = {lead, text};
    auto found = vl_string_search(search);
    ASSERT_TRUE(found.ok());
    // The match is character 1, the lone byte. Its byte offset would be 2.
    EXPECT_EQ(lisp::to_text(*found, true), "1");
    const std::vector<Value> length = {text};
    auto n = strlen_fn(length);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(lisp::to_text(*n, true), "3");
    const std::vector<Value> subst = {Value::str("-"), lead, text};
    auto replaced = vl_string_subst(subst);
    ASSERT_TRUE(replaced.ok());
    // The raw bytes are compared, which shows that the lead byte inside the well-formed letter was
    // left in place.
    EXPECT_EQ(replaced->get<Str>()->view(), "\xC3\xA9-b");
}

// The limit is 8 * 1024 * 1024 = 8388608 bytes: 8388600 + 8 reaches it exactly and 8388600 + 9 is
// one over.
TEST(LispStrings, StrcatPastTheStringLimitIsUncatchable) {
    lisp::Env env = lisp_test::test_env();
    // 8 MiB exactly joins; one byte more is refused before anything is built.
    EXPECT_EQ(lisp_test::eval_text(env, "(strlen (strcat (mkstr 8388600) (mkstr 8)))"), "8388608");
    lisp::set_string_bytes({});
    // The run is kept as an outcome instead of text because the uncatchable flag is a field of the
    // error.
    const auto out = lisp_test::run_text(env, "(strcat (mkstr 8388600) (mkstr 9))");
    const auto* failed = std::get_if<lisp::outcome::Failed>(&out);
    // Must stop the test here, since the checks below read through the pointer.
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->error.message, "out of memory: string longer than 8388608 bytes");
    EXPECT_TRUE(failed->error.uncatchable);
    lisp::set_string_bytes({});
}

} // namespace
