// The balance of a line being typed: when a blank belongs to the line and
// when Enter may hand it over.
#include "zendral_engine/input/typed_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zendral_engine::line_balance;

TEST(TypedLine, BlanksBelongToOpenLispAndJsonText) {
    struct Case {
        std::string typed;
        bool holds_blank;
        bool complete;
        bool in_string;
    };
    const Case cases[] = {
        {"", false, true, false},
        {"line", false, true, false},
        {"0,0", false, true, false},
        // A Lisp line holds its blanks while it is typed and after it closes.
        {"(", true, false, false},
        {"(+ 1 2", true, false, false},
        {"(+ 1 2)", true, true, false},
        {"  (+ 1", true, false, false},
        {"!a", true, true, false},
        {"!(+ 1", true, false, false},
        {"(defun f (x) (* x 2)", true, false, false},
        // A parenthesis inside a string does not count; a backslash makes a
        // quote ordinary.
        {R"~((princ ")")~", true, false, false},
        {R"~((princ "a\"b"))~", true, true, false},
        {R"~((princ "ab)~", true, false, true},
        // A JSON object or array holds blanks until it closes.
        {R"~(line {"points": [[0, 0], [1, 1])~", true, false, false},
        {R"~(line {"points": [[0, 0], [1, 1]]})~", false, true, false},
        {R"~(-layer {"name": "a}b)~", true, false, true},
        {R"~(-layer {"name": "a\"}"})~", false, true, false},
        {"[1, 2", true, false, false},
        // Outside a bracket a double quote is an inch mark, and parentheses
        // count only in Lisp.
        {R"~(5'6")~", false, true, false},
        {R"~(1'-6 1/2")~", false, true, false},
        {R"~(10d30'36")~", false, true, false},
        {"x (", false, true, false},
        // A closing bracket with nothing open is passed over.
        {"] [", true, false, false},
        {")", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto b = line_balance(c.typed);
        EXPECT_EQ(b.holds_blank(), c.holds_blank);
        EXPECT_EQ(b.complete(), c.complete);
        EXPECT_EQ(b.in_string, c.in_string);
    }
}

} // namespace
