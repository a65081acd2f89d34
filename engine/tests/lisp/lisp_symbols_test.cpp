/*
 * Checks the Lisp built-ins that inspect, set and read symbols, along with the version and no-op
 * functions. Tables of programs go through one helper that gives each row a new environment, so a
 * symbol bound in one row cannot change the next. Where a table is not enough, a test calls the
 * C++ function on values made by hand, or keeps one environment to look at its variables after the
 * program has run.
 */
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>

#include "lisp/symbols.hpp"
#include "lisp_eval_fixture.hpp"
#include "zendral_engine/lisp/env.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;
using lisp_test::var;

// Takes a span so that tables of different lengths share one loop. A row may hold several
// expressions, and the expected text is the value of the last one.
void symbol_cases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        // Made inside the loop on purpose: with a shared environment, the rows that set x would
        // leave it bound for later rows.
        Env env = Env::fresh();
        EXPECT_EQ(eval_text(env, c.program), c.expected) << c.program;
    }
}

// The result is a symbol, except that nil gives nil. Special forms such as if report SUBR just as
// ordinary built-ins do, and a lambda counts as USUBR like a defun.
TEST(LispSymbols, TypeNamesEveryKind) {
    const Case cases[] = {
        {"(type nil)", "nil"},
        {"(type 1)", "INT"},
        {"(type 1.0)", "REAL"},
        {"(type \"s\")", "STR"},
        {"(type 'a)", "SYM"},
        {"(type '(1))", "LIST"},
        {"(type sqrt)", "SUBR"},
        {"(type if)", "SUBR"},
        {"(defun f () 1) (type f)", "USUBR"},
        {"(type (lambda (x) x))", "USUBR"},
        {"(type)", "error: too few arguments"},
        {"(type 1 2)", "error: too many arguments"},
    };
    symbol_cases(cases);

    // Kinds that only the drawing and file functions make.
    const Value handles{Pickset{std::make_shared<PicksetHandles>(), 1}};
    const std::pair<Value, const char*> made[] = {
        {Value(Ename{}), "ENAME"},
        {handles, "PICKSET"},
        {Value(File{1}), "FILE"},
    };
    // Calls the built-in directly on a span over the one value, since these values are made in C++
    // and not by program text.
    for (const auto& [value, name] : made) {
        auto kind = type(std::span<const Value>(&value, 1));
        ASSERT_TRUE(kind.ok()) << name;
        // Gives null if the result is not a symbol, so the assertion below has to come before the
        // name is read.
        const Sym* symbol = kind->get<Sym>();
        ASSERT_NE(symbol, nullptr) << name;
        EXPECT_EQ(symbol->name(), name);
    }
}

// T counts as a symbol here but nil does not: the predicate gives nil for it and vl-symbol-name
// rejects it. Names come back in upper case because the reader converts them.
TEST(LispSymbols, SymbolPredicateAndName) {
    const Case cases[] = {
        {"(vl-symbolp nil)", "nil"},
        {"(vl-symbolp 'T)", "T"},
        {"(vl-symbolp 'abc)", "T"},
        {"(vl-symbolp 5)", "nil"},
        {"(vl-symbolp \"a\")", "nil"},
        {"(vl-symbolp)", "error: too few arguments"},
        {"(vl-symbol-name 'abc)", "\"ABC\""},
        {"(vl-symbol-name 'T)", "\"T\""},
        {"(vl-symbol-name (quote a-1))", "\"A-1\""},
        {"(vl-symbol-name nil)", "error: bad argument type: symbolp: nil"},
        {"(vl-symbol-name \"abc\")", "error: bad argument type: symbolp: \"abc\""},
        {"(vl-symbol-name 'a 'b)", "error: too many arguments"},
    };
    symbol_cases(cases);
}

// A symbol bound to nil cannot be told from one that was never set: boundp gives nil for both. The
// name of a built-in counts as bound, since its value is the function.
TEST(LispSymbols, SetBoundpAndSymbolValue) {
    const Case cases[] = {
        {"(set 'x 3)", "3"},
        {"(set 'x 3) (boundp 'x)", "T"},
        {"(set 'x 3) (vl-symbol-value 'x)", "3"},
        {"(set 'x 3) (set 'x nil) (boundp 'x)", "nil"},
        {"(set 'x 3) (set 'x nil)", "nil"},
        {"(boundp 'never-set)", "nil"},
        {"(boundp 'sqrt)", "T"},
        {"(vl-symbol-value 'never-set)", "nil"},
        {"(type (vl-symbol-value 'sqrt))", "SUBR"},
        // The first argument is evaluated: the symbol it holds is set.
        {"(setq a 'b) (set a 7) b", "7"},
        {"(set (quote a) 5) a", "5"},
        {"(set 5 1)", "error: bad argument type: symbolp: 5"},
        {"(set \"x\" 1)", "error: bad argument type: symbolp: \"x\""},
        {"(set 'x)", "error: too few arguments"},
        {"(set)", "error: too few arguments"},
        {"(set 'x 1 2)", "error: too many arguments"},
        {"(boundp nil)", "error: bad argument type: symbolp: nil"},
        {"(boundp 1)", "error: bad argument type: symbolp: 1"},
        {"(boundp)", "error: too few arguments"},
        {"(vl-symbol-value \"x\")", "error: bad argument type: symbolp: \"x\""},
        {"(vl-symbol-value 'x 'y)", "error: too many arguments"},
    };
    symbol_cases(cases);

    // SET changes the current binding: inside a function whose parameter
    // shadows the symbol, the parameter changes and the outer value returns.
    Env env = Env::fresh();
    // The call binds x to 2, SET changes that binding to 9, and 9 is returned and stored in r. If
    // SET wrote to the global binding instead, X would not be 1 afterwards.
    EXPECT_EQ(eval_text(env, "(defun f (x) (set 'x 9) (vl-symbol-value 'x)) (setq x 1) "
                             "(setq r (f 2))"),
              "9");
    // Variables are looked up by their upper-case names, as the reader stored them.
    EXPECT_EQ(var(env, "X"), "1");
    EXPECT_EQ(var(env, "R"), "9");
}

// Reading stops after one datum, so an unclosed list matters only when it comes first: "1 (" gives
// 1, but "(a" is an error. Text with no datum, a nil argument and no argument all give nil. The
// datum is returned without being evaluated, so "abc" gives the symbol ABC.
TEST(LispSymbols, ReadTakesTheFirstDatum) {
    const Case cases[] = {
        {"(read)", "nil"},
        {"(read nil)", "nil"},
        {"(read \"1 2\")", "1"},
        {"(read \"abc\")", "ABC"},
        {"(read \"  2.5\")", "2.5"},
        {"(read \"\\\"s\\\" x\")", "\"s\""},
        {"(read \"(1 . (2)) junk )\")", "(1 2)"},
        {"(read \"1 (\")", "1"},
        {"(read \"; only a comment\")", "nil"},
        {"(read \"\")", "nil"},
        {"(read \"(a\")", "error: malformed list on input"},
        {"(read 5)", "error: bad argument type: stringp: 5"},
        {"(read 'a)", "error: bad argument type: stringp: A"},
        {"(read \"a\" \"b\")", "error: too many arguments"},
    };
    symbol_cases(cases);
}

// These functions accept surplus arguments, unlike the others tested above, which report too many.
TEST(LispSymbols, VersionAndNoOps) {
    const Case cases[] = {
        {"(ver)", "\"Visual LISP 2026 (en)\""},
        {"(ver 1 2 3)", "\"Visual LISP 2026 (en)\""},
        {"(vl-load-com)", "nil"},
        {"(gc 1 2)", "nil"},
        {"(redraw 'x 3)", "nil"},
    };
    symbol_cases(cases);
}

} // namespace
