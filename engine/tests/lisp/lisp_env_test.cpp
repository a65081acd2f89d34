/*
 * Checks the environment that Lisp programs run in: what a fresh one holds, how bindings are set,
 * removed, saved and put back, how values resolve to functions, and where printed text goes. Most
 * tests hand program text to eval_text, which reads it, runs it with no practical step limit and
 * gives back the printed value, "error: " and a message, or "parked". The tables of programs get a
 * new environment for each row, so no row sees another's bindings or output. The text budget lives
 * outside any Env, so the test that changes it must put it back.
 */
#include <gtest/gtest.h>
#include <string>

#include "lisp_eval_fixture.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::eval_text;
using lisp_test::test_env;
using lisp_test::var;

TEST(LispEnv, FreshEnvironmentBindsTheTableAndThreeConstants) {
    Env env = Env::fresh();
    EXPECT_EQ(var(env, "PI"), "3.14159");
    // Printing shortens the number to 3.14159, so the stored double is compared as well.
    EXPECT_EQ(lookup(env, Sym::make("PI")).get<Real>()->value, 3.141592653589793);
    EXPECT_EQ(var(env, "T"), "T");
    // Unescaped, the expected text is two backslashes in quotes: the readable form of a string
    // holding one backslash.
    EXPECT_EQ(var(env, "PAUSE"), "\"\\\\\"");
    EXPECT_EQ(var(env, "*ERROR*"), "nil");
    EXPECT_EQ(var(env, "FOO"), "nil");
    EXPECT_EQ(env.next_set, 1u);
    EXPECT_EQ(env.next_file, 1u);
    // An unbound name also reads as nil, so only this count shows that *ERROR* has no entry of its
    // own: the three extras are PI, T and PAUSE.
    EXPECT_EQ(env.globals.size(), builtin_table().size() + 3);
    // The loop must take rows by reference, since the checks below compare addresses and a copied
    // row would fail them.
    for (const Builtin& row : builtin_table()) {
        const Value bound = lookup(env, Sym::make(row.name));
        const Subr* subr = bound.get<Subr>();
        ASSERT_NE(subr, nullptr) << row.name;
        EXPECT_EQ(subr->row, &row);
        // Getting back this very row also proves that no two rows share a name.
        EXPECT_EQ(find_builtin(row.name), &row);
        // Each row has exactly the function of its kind.
        EXPECT_EQ(row.pure != nullptr, row.kind == kPureBuiltin) << row.name;
        EXPECT_EQ(row.context != nullptr, row.kind == kContextBuiltin) << row.name;
    }
    // Numbers are not unique, so a row is identified by its name.
    EXPECT_EQ(find_builtin("DEFUN")->number, find_builtin("DEFUN-Q")->number);
    EXPECT_EQ(find_builtin("NO-SUCH"), nullptr);
}

TEST(LispEnv, SettingNilRemovesTheBinding) {
    Env env = Env::fresh();
    const std::size_t before = env.globals.size();
    EXPECT_EQ(eval_text(env, "(setq x 5)"), "5");
    EXPECT_EQ(env.globals.size(), before + 1);
    EXPECT_EQ(eval_text(env, "(setq x nil)"), "nil");
    EXPECT_EQ(env.globals.size(), before);
    // A lookup would give nil for a stored nil too; only contains shows that the entry is gone.
    EXPECT_FALSE(env.globals.contains(Sym::make("X")));
    // Setting nil on a name that was never bound must not create an entry either.
    env.set(Sym::make("NEVER"), Value());
    EXPECT_EQ(env.globals.size(), before);
}

// A is saved twice, first as 1 and then as 2, as happens when a parameter list repeats a name.
// Restoring has to end on the earliest save: replaying them in the order saved would leave A at 2.
TEST(LispEnv, RestorePutsTheOldestBindingBack) {
    Env env;
    const Sym a = Sym::make("A");
    env.set(a, Value::integer(1));
    std::vector<SavedBinding> saved;
    saved.push_back(save_binding(env, a));
    env.set(a, Value::integer(2));
    saved.push_back(save_binding(env, a));
    saved.push_back(save_binding(env, Sym::make("B")));
    env.set(a, Value::integer(3));
    env.set(Sym::make("B"), Value::integer(4));
    restore(env, saved);
    EXPECT_EQ(var(env, "A"), "1");
    EXPECT_EQ(var(env, "B"), "nil");
}

TEST(LispEnv, EvalAndApply) {
    struct Case {
        const char* program;
        const char* expected;
    };
    // A symbol that leads to no function is reported by name, even when bound to 3 as N is, while
    // a plain 5 is itself the bad function. A dotted argument list is refused here, although a
    // dotted tail in an ordinary call is ignored.
    const Case cases[] = {
        {"(eval '(+ 1 2))", "3"},
        {"(eval 5)", "5"},
        {"(eval)", "error: too few arguments"},
        {"(eval 1 2)", "error: too many arguments"},
        {"(apply '+ '(1 2 3))", "6"},
        {"(apply '+ nil)", "0"},
        {"(apply (lambda (a b) (- a b)) '(5 3))", "2"},
        {"(apply '(lambda (a) (list a a)) '(4))", "(4 4)"},
        {"(apply '+ 5)", "error: bad argument type: listp: 5"},
        {"(apply '+ '(1 . 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(apply 'foo '(1))", "error: no function definition: FOO"},
        {"(setq n 3) (apply 'n '(1))", "error: no function definition: N"},
        {"(apply 5 nil)", "error: bad function: 5"},
        {"(apply '(lambda x x) nil)", "error: bad argument type: listp: X"},
        {"(apply '+)", "error: too few arguments"},
        {"(apply '+ nil nil)", "error: too many arguments"},
        {"(apply 'if '(t 1 2))", "error: bad function: IF"},
        // The applied or evaluated call replaces the built-in's own: it may park.
        {"(eval '(park))", "parked"},
        {"(apply 'park nil)", "parked"},
    };
    for (const Case& c : cases) {
        Env env = test_env();
        EXPECT_EQ(eval_text(env, c.program), c.expected) << c.program;
    }
}

// Built-ins and constants are ordinary entries in each Env's globals, so DEFUN or SETQ over one
// replaces it there alone.
TEST(LispEnv, RedefinitionsStayInTheirDrawing) {
    Env first = test_env();
    Env second = test_env();
    EXPECT_EQ(eval_text(first, "(defun eval (x) 1) (eval '(+ 2 3))"), "1");
    EXPECT_EQ(eval_text(second, "(eval '(+ 2 3))"), "5");
    EXPECT_EQ(eval_text(first, "(setq pi 3) pi"), "3");
    // A second run on the same Env shows that the new value outlasts the machine that set it.
    EXPECT_EQ(eval_text(first, "pi"), "3");
    EXPECT_EQ(eval_text(second, "pi"), "3.14159");
}

TEST(LispEnv, PrintFunctionsWriteToTheOutput) {
    struct Case {
        const char* program;
        const char* value;
        const char* output;
    };
    // The value column is printed readably by eval_text, so it keeps its escapes even where PRINC
    // wrote the raw tab and quote. A nil stream means the environment's output, and a bad stream
    // fails before anything is written.
    const Case cases[] = {
        {"(prin1 \"a\\tb\\\"\")", "\"a\\tb\\\"\"", "\"a\\tb\\\"\""},
        {"(princ \"a\\tb\\\"\")", "\"a\\tb\\\"\"", "a\tb\""},
        {"(print 5)", "5", "\n5 "},
        {"(princ '(1 \"s\"))", "(1 \"s\")", "(1 s)"},
        {"(prin1 'x nil)", "X", "X"},
        {"(terpri)", "nil", "\n"},
        {"(terpri nil)", "nil", "\n"},
        {"(princ)", "", ""},
        {"(vl-prin1-to-string \"q\")", "\"\\\"q\\\"\"", ""},
        {"(vl-princ-to-string (lambda () 1))", "\"#<USUBR -lambda->\"", ""},
        {"(vl-prin1-to-string eval)", "\"#<SUBR @0 EVAL>\"", ""},
        {"(princ 1 2 3)", "error: too many arguments", ""},
        {"(terpri nil nil)", "error: too many arguments", ""},
        {"(princ 1 5)", "error: bad argument type: streamp: 5", ""},
        {"(print 1 \"f\")", "error: bad argument type: streamp: \"f\"", ""},
        {"(vl-prin1-to-string)", "error: too few arguments", ""},
        {"(vl-princ-to-string 1 2)", "error: too many arguments", ""},
    };
    for (const Case& c : cases) {
        Env env = test_env();
        EXPECT_EQ(eval_text(env, c.program), c.value) << c.program;
        EXPECT_EQ(env.output, c.output) << c.program;
    }
    // The empty-named symbol PRINC gives back is a symbol, not nil.
    Env env = test_env();
    EXPECT_EQ(eval_text(env, "(setq e (princ)) (if e 1 2)"), "1");
}

TEST(LispEnv, PrintedTextCountsAgainstTheTextBudget) {
    const TextBudget saved = string_bytes();
    // Nothing used yet, with a limit of 8 bytes: the first 12345 takes 5, and the second would
    // bring the total to 10, so it fails and leaves the output as it was.
    set_string_bytes({0, 8});
    Env env = test_env();
    EXPECT_EQ(eval_text(env, "(princ 12345)"), "12345");
    EXPECT_EQ(string_bytes().used, 5u);
    // The outcome itself is kept because eval_text would reduce the error to its message, and the
    // check below compares the whole fatal error.
    auto out = lisp_test::run_text(env, "(princ 12345)");
    // Restored before the ASSERT, which leaves the test on failure and would pass the tiny limit
    // on to later tests.
    set_string_bytes(saved);
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(out));
    EXPECT_EQ(std::get<outcome::Failed>(out).error, LispError::fatal(std::string(kTooMuchText)));
    EXPECT_EQ(env.output, "12345");
}

TEST(LispEnv, CallableResolvesDesignators) {
    Env env = test_env();
    ASSERT_EQ(eval_text(env, "(setq five 5) (defun f (a) a)"), "F");
    struct Case {
        const char* designator;
        const char* expected;
    };
    // Designators are read but not evaluated, so the lambda rows arrive as plain lists and their
    // parameter lists are checked here. IF resolves like any built-in; APPLY is what refuses it.
    const Case cases[] = {
        {"eval", "#<SUBR @0 EVAL>"},
        {"f", "#<USUBR F>"},
        {"if", "#<SUBR @0 IF>"},
        {"(lambda (x / y) x)", "#<USUBR -lambda->"},
        {"five", "error: no function definition: FIVE"},
        {"unbound", "error: no function definition: UNBOUND"},
        {"(lambda 5)", "error: bad argument type: listp: 5"},
        {"(lambda (1))", "error: bad argument type: symbolp: 1"},
        {"(1 2)", "error: bad function: (1 2)"},
        {"\"s\"", "error: bad function: \"s\""},
    };
    for (const Case& c : cases) {
        auto r = callable(env, lisp_test::read_ok(c.designator));
        const std::string got = r.ok() ? to_text(*r, true) : "error: " + r.error().message;
        EXPECT_EQ(got, c.expected) << c.designator;
    }
    // A symbol designator is resolved through its binding, a function value is itself.
    auto f = callable(env, Value::sym("f"));
    ASSERT_TRUE(f.ok());
    EXPECT_TRUE(eq(*f, lookup(env, Sym::make("F"))));
}

} // namespace
