// How far a line being typed has come: whether a blank typed now belongs to
// the line, and whether Enter may hand it over yet. A Lisp expression and a
// JSON argument object hold blanks of their own, so while one is being typed
// a blank is a character of it rather than the end of the input.
//
//   line_balance("(+ 1");              // lisp, open: a blank is a character,
//                                      // and Enter waits for the ")"
//   line_balance("line {\"points\": [[0, 0]");  // open
//   line_balance("5'6\"");             // neither: an inch mark is no quote
#pragma once

#include <string_view>

namespace zendral_engine {

struct LineBalance {
    bool lisp = false;      // begins with "(" or "!": a Lisp expression or variable
    bool open = false;      // a bracket or a quoted string is still open
    bool in_string = false; // the line ends inside a quoted string

    // A blank typed now is a character of the line, not the end of the input.
    bool holds_blank() const { return lisp || open; }
    // Enter hands the line over: its brackets and quotes balance.
    bool complete() const { return !open; }
};

// The balance of a line typed so far (leading blanks and tabs skipped). A
// Lisp line counts its parentheses; any other line counts "{" and "[" with
// their closing brackets. Double quotes open a string inside a Lisp line or
// inside a bracket only, where a backslash makes the next character ordinary:
// elsewhere a double quote is the inch mark of a typed distance. A closing
// bracket with nothing open is passed over.
LineBalance line_balance(std::string_view typed);

} // namespace zendral_engine
