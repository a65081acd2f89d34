/*
 * Pins down the expression language from text to number. parse turns text into a tree, eval_with
 * and names walk that tree, and Env adds named definitions that may refer to each other. The
 * limits on length, nesting and definition chains are tried at the last size accepted and the
 * first one refused. In the Env tests the order of calls matters, since a later insert replaces a
 * definition and evaluated results are cached.
 */
#include "zendral_constraints/expr.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendral_constraints::expr {
namespace {

using Kind = ExprError::Kind;

// Evaluates with a lookup that knows no names, so an identifier that reaches it fails with
// UnknownParameter. "pi" still gives a number here, which shows that the constant is resolved
// without the lookup.
ExprResult<double> run(std::string_view text) {
    auto tree = parse(text);
    if (!tree) return zendral_base::fail(tree.error());
    return eval_with(*tree, [](const std::string& n) -> ExprResult<double> {
        return zendral_base::fail(ExprError{Kind::UnknownParameter, n});
    });
}

struct Case {
    std::string text;
    // Rows that expect an error put 0 here, and it is not compared.
    double value;      // when `error` is empty
    std::string error; // the expected message
};

TEST(ExprEval, TableOfTexts) {
    // The rows fix grouping as well as results: "2 - 3 - 4" must be (2 - 3) - 4 = -5, where
    // grouping from the right would give 3. An exponent without digits is not part of the number,
    // so "1e" reads 1 and then trips over the left-over `e`. Underflow is accepted as 0
    // ("1e-400"), but overflow is an error ("1e400").
    const std::vector<Case> cases{
        {"2 + 3 * 4", 14, ""},
        {"(2 + 3) * 4", 20, ""},
        {"2 - 3 - 4", -5, ""},
        {"8 / 4 / 2", 1, ""},
        {"-2 * 3", -6, ""},
        {"2 * -3", -6, ""},
        {"4 - -1", 5, ""},
        {"--5", 5, ""},
        {"- - 5", 5, ""},
        {"+5", 5, ""},
        {"pi", 3.141592653589793, ""},
        {"PI", 3.141592653589793, ""},
        {"3 * Pi", 3 * 3.141592653589793, ""},
        {"1e3", 1000, ""},
        {"1.5e3", 1500, ""},
        {"2E-4", 2e-4, ""},
        {"2e+1", 20, ""},
        {".5", 0.5, ""},
        {"5.", 5, ""},
        {" \t\n\f\r7\r\n", 7, ""},
        {"1e-400", 0, ""},
        {"1e", 0, "syntax error: unexpected `e`"},
        {"1e+", 0, "syntax error: unexpected `e+`"},
        {"1.2.3", 0, "syntax error: bad number `1.2.3`"},
        {".", 0, "syntax error: bad number `.`"},
        {"", 0, "syntax error: empty expression"},
        {"   ", 0, "syntax error: empty expression"},
        {"\t\t", 0, "syntax error: empty expression"},
        {"\xc2\xa0\xe3\x80\x80", 0, "syntax error: empty expression"},
        {"(1 + 2", 0, "syntax error: missing `)`"},
        {"1 +", 0, "syntax error: unexpected end"},
        {"2x", 0, "syntax error: unexpected `x`"},
        {"3 % 2", 0, "syntax error: unexpected `% 2`"},
        {"2 ^ 3", 0, "syntax error: unexpected `^ 3`"},
        {"1 2", 0, "syntax error: unexpected `2`"},
        {"(1))", 0, "syntax error: unexpected `)`"},
        {"1 + \v2", 0, "syntax error: unexpected `\v`"},
        // A byte outside ASCII is shown as the character of that code.
        {"1 + \xc3\xa9", 0, "syntax error: unexpected `\xc3\x83`"},
        {"1/0", 0, "division by zero"},
        {"1/(2-2)", 0, "division by zero"},
        {"0/0", 0, "division by zero"},
        {"1/-0", 0, "division by zero"},
        {"1e308 * 10", 0, "result is not a finite number"},
        {"1e400", 0, "result is not a finite number"},
        {"-1e400", 0, "result is not a finite number"},
        {"pie", 0, "unknown parameter `pie`"},
        {"pi2", 0, "unknown parameter `pi2`"},
        {"_a + 1", 0, "unknown parameter `_a`"},
        // The first error from the left wins.
        {"x / 0", 0, "unknown parameter `x`"},
        {"1 / 0 + y", 0, "division by zero"},
    };
    for (const auto& c : cases) {
        // The rows share the same assertions, so the trace is what tells which text failed.
        SCOPED_TRACE(c.text);
        const auto r = run(c.text);
        if (c.error.empty()) {
            // ASSERT leaves the whole test at the first wrong outcome, because the next line may
            // only read a value that exists.
            ASSERT_TRUE(r.ok()) << r.error().message();
            EXPECT_DOUBLE_EQ(*r, c.value);
        } else {
            ASSERT_FALSE(r.ok()) << *r;
            EXPECT_EQ(r.error().message(), c.error);
        }
    }
}

TEST(ExprParse, ErrorKindsCarryTheirParts) {
    const auto bad = parse("1.2.3");
    ASSERT_FALSE(bad.ok());
    // The stored text lacks the "syntax error: " prefix seen in the table above; message() puts it
    // in front.
    EXPECT_EQ(bad.error(), (ExprError{Kind::Syntax, "bad number `1.2.3`"}));
    const auto names_tree = parse("a - b");
    ASSERT_TRUE(names_tree.ok());
    // get_if returns null for another node type, so the assertion below must come before bin is
    // used.
    const auto* bin = std::get_if<Bin>(&names_tree->node);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->op, '-');
    EXPECT_EQ(std::get<Var>(bin->lhs->node).name, "a");
    EXPECT_EQ(std::get<Var>(bin->rhs->node).name, "b");
    // A plus sign leaves no node.
    EXPECT_TRUE(std::holds_alternative<Num>(parse("+ + 4")->node));
}

TEST(ExprParse, LengthAndDepthLimits) {
    // 1024 bytes parse, 1025 do not, whatever they hold.
    std::string text = "1";
    while (text.size() < 1024) text += text.size() + 2 <= 1024 ? "+1" : " ";
    // From 1 byte, 511 additions of "+1" reach 1023; another would make 1025, so a single blank
    // fills the last byte. That leaves 512 ones, hence the sum of 512.
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_DOUBLE_EQ(*run(text), 512);
    // Trailing blanks count towards the length, although they mean nothing to the parser.
    EXPECT_EQ(parse(text + " ").error().kind, Kind::TooComplex);
    // Blank text normally reports an empty expression, so this result shows that the length is
    // checked before the content.
    EXPECT_EQ(parse(std::string(1025, ' ')).error().kind, Kind::TooComplex);

    // Builds n pairs of parentheses around a 7; 63 levels are accepted and 64 are refused.
    const auto nested = [](int n) { return std::string(n, '(') + "7" + std::string(n, ')'); };
    EXPECT_DOUBLE_EQ(*run(nested(63)), 7);
    EXPECT_EQ(parse(nested(64)).error().message(), "expression too long or too deeply nested");
    // Signs use up the same depth as parentheses. An odd number of minus signs leaves the result
    // negative.
    EXPECT_DOUBLE_EQ(*run(std::string(63, '-') + "2"), -2);
    EXPECT_EQ(parse(std::string(64, '-') + "2").error().kind, Kind::TooComplex);
    // Plus signs count towards the depth too, even though they leave nothing in the tree.
    EXPECT_EQ(parse(std::string(64, '+') + "2").error().kind, Kind::TooComplex);
    // Far past the limit still fails cleanly rather than running deep.
    EXPECT_EQ(parse(std::string(1000, '(')).error().kind, Kind::TooComplex);
}

TEST(ExprNames, FirstAppearanceExactCase) {
    // The parse result is dereferenced unchecked, so the texts given to this helper must be valid.
    const auto list = [](std::string_view text) {
        std::vector<std::string> out;
        names(*parse(text), out);
        return out;
    };
    EXPECT_EQ(list("a + b * a - c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list("A + a"), (std::vector<std::string>{"A", "a"}));
    EXPECT_TRUE(list("3 * pi").empty());
    EXPECT_EQ(list("-(x / (y - -x)) + z"), (std::vector<std::string>{"x", "y", "z"}));
    // The list is extended, not replaced.
    std::vector<std::string> out{"b"};
    // The names already in the list take part in the duplicate check: b is there from the start,
    // so only a is appended, although a comes first in the text.
    names(*parse("a + b"), out);
    EXPECT_EQ(out, (std::vector<std::string>{"b", "a"}));
}

TEST(ExprNames, ValidNames) {
    // "Pie" is allowed because only the whole word pi is reserved, in any letter case.
    for (const char* ok : {"_x1", "width", "d1", "_", "Pie"}) EXPECT_TRUE(valid_name(ok)) << ok;
    for (const char* bad : {"1x", "a-b", "", "pi", "Pi", "PI", "a b", "\xc3\xa9"})
        EXPECT_FALSE(valid_name(bad)) << bad;
    // 64 characters is the longest name accepted.
    EXPECT_TRUE(valid_name(std::string(64, 'n')));
    EXPECT_FALSE(valid_name(std::string(65, 'n')));
}

TEST(ExprEnv, DefinitionsAndCache) {
    Env env;
    env.insert("w", "10");
    env.insert("h", "w / 2 + 1");
    // h is 10 / 2 + 1 = 6, which is worked out on demand through w.
    EXPECT_DOUBLE_EQ(*env.value("h"), 6);
    EXPECT_DOUBLE_EQ(*env.eval("h * w"), 60);
    EXPECT_EQ(env.value("x").error(), (ExprError{Kind::UnknownParameter, "x"}));
    EXPECT_TRUE(env.defines("h"));
    EXPECT_FALSE(env.defines("x"));
    env.insert("w", "20");
    // h was evaluated and cached while w was 10. Redefining w must also drop the results that
    // depend on it, or this would still give 6 instead of 20 / 2 + 1 = 11.
    EXPECT_DOUBLE_EQ(*env.value("h"), 11);
    // Names are exact: W is not w.
    EXPECT_EQ(env.eval("W").error().message(), "unknown parameter `W`");
    // A definition that does not parse reports its own syntax error.
    env.insert("bad", "1 +");
    EXPECT_EQ(env.value("bad").error().message(), "syntax error: unexpected end");
    EXPECT_EQ(env.eval("2 * bad").error().message(), "syntax error: unexpected end");
    // The operand is missed before the closing parenthesis is, so this is an unexpected end and
    // not a missing `)`.
    EXPECT_EQ(env.eval("(").error().message(), "syntax error: unexpected end");
}

TEST(ExprEnv, SelfReference) {
    Env env;
    env.insert("a", "a");
    EXPECT_EQ(env.value("a").error().message(), "parameter `a` refers to itself");
    env.insert("a", "b + 1");
    env.insert("b", "a * 2");
    // The error names the parameter at which the loop closes: from a the path is a, b, a, and from
    // b it is b, a, b.
    EXPECT_EQ(env.value("a").error(), (ExprError{Kind::SelfReference, "a"}));
    EXPECT_EQ(env.value("b").error(), (ExprError{Kind::SelfReference, "b"}));
    EXPECT_EQ(env.eval("1 + b").error(), (ExprError{Kind::SelfReference, "b"}));
    // Using a name twice is not a cycle.
    env.insert("c", "d + d");
    env.insert("d", "3");
    EXPECT_DOUBLE_EQ(*env.value("c"), 6);
}

TEST(ExprEnv, ChainLimit) {
    // Defines p1 to pn, each as the next name and the last as 1, so evaluating p1 passes through n
    // definitions.
    const auto chain = [](int n) {
        Env env;
        for (int i = 1; i < n; ++i) env.insert("p" + std::to_string(i), "p" + std::to_string(i + 1));
        env.insert("p" + std::to_string(n), "1");
        return env;
    };
    auto ok = chain(64);
    EXPECT_DOUBLE_EQ(*ok.value("p1"), 1);
    auto too_long = chain(65);
    EXPECT_EQ(too_long.value("p1").error().kind, Kind::TooComplex);
    // The tail of the long chain is short enough on its own, and a success
    // there is cached even though the whole chain failed.
    EXPECT_DOUBLE_EQ(*too_long.value("p2"), 1);
    // p1 failed a few lines above and succeeds now only because p2 has been cached in between,
    // which cuts the chain short. Swapping these two checks would break the test.
    EXPECT_DOUBLE_EQ(*too_long.value("p1"), 1);
}

TEST(ExprEnv, WideDefinitionsInADeepChainStayBounded) {
    // Each definition is a long left-leaning sum, and the names nest to the
    // chain limit: evaluation must neither crash nor run out of stack.
    Env env;
    // q0 to q62 plus q63 make 64 definitions, the longest chain allowed. Each text ends at 1000 or
    // 1001 bytes, below the 1024 limit, and holds about 500 additions.
    for (int i = 0; i < 63; ++i) {
        std::string text = "q" + std::to_string(i + 1);
        while (text.size() < 1000) text += "+0";
        env.insert("q" + std::to_string(i), text);
    }
    env.insert("q63", "2");
    EXPECT_DOUBLE_EQ(*env.value("q0"), 2);
}

} // namespace
} // namespace zendral_constraints::expr
