/*
 * Scans the typed text once, counting bracket depth and tracking quotes, to tell whether a bracket
 * or string is still unclosed at its end.
 */
#include "zendral_engine/input/typed_line.hpp"

#include <cstddef>

namespace zendral_engine {

LineBalance line_balance(std::string_view typed) {
    const std::size_t start = typed.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    typed.remove_prefix(start);

    LineBalance out;
    out.lisp = typed.front() == '(' || typed.front() == '!';
    const char opens[] = {out.lisp ? '(' : '{', out.lisp ? '(' : '['};
    const char closes[] = {out.lisp ? ')' : '}', out.lisp ? ')' : ']'};
    // Both bracket kinds share this count, so "{]" balances; it is unsigned, so a closer at zero
    // is skipped rather than wrapping it.
    std::size_t depth = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (out.in_string) {
            if (c == '\\') {
                ++i; // the next character is ordinary
            } else if (c == '"') {
                out.in_string = false;
            }
        } else if (c == '"') {
            // Outside Lisp a quote opens a string only within brackets, so 5'-6" typed alone is
            // not left open.
            out.in_string = out.lisp || depth > 0;
        } else if (c == opens[0] || c == opens[1]) {
            ++depth;
        } else if ((c == closes[0] || c == closes[1]) && depth > 0) {
            --depth;
        }
    }
    out.open = depth > 0 || out.in_string;
    return out;
}

} // namespace zendral_engine
