/*
 * Parses arithmetic text into a tree and evaluates it against named definitions that may refer to
 * one another. The parser descends from sums through products to signed operands, sharing one
 * position and one depth counter, and hands failures back as values. Evaluation walks the tree and
 * asks a lookup for names; in an environment that lookup parses and evaluates the named definition
 * in turn, with a stack to detect cycles and a cache of finished values. Inserting a definition
 * empties that cache.
 */
#include "zendral_constraints/expr.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>

namespace zendral_constraints {

using zendral_base::fail;
using expr::ExprResult;

// `text` holds the detail for the first three kinds: a phrase for a syntax error, a bare name for
// the other two. The remaining kinds ignore it.
std::string ExprError::message() const {
    switch (kind) {
    case Kind::Syntax: return "syntax error: " + text;
    case Kind::UnknownParameter: return "unknown parameter `" + text + "`";
    case Kind::SelfReference: return "parameter `" + text + "` refers to itself";
    case Kind::DivisionByZero: return "division by zero";
    case Kind::TooComplex: return "expression too long or too deeply nested";
    case Kind::NotFinite: return "result is not a finite number";
    }
    return {};
}

namespace expr {
namespace {

constexpr double pi = 3.141592653589793;

ExprError syntax(std::string what) {
    return {ExprError::Kind::Syntax, std::move(what)};
}
ExprError too_complex() {
    return {ExprError::Kind::TooComplex, {}};
}

// The white space skipped between tokens: ASCII only, and not vertical tab.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_name_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

// Byte length of a Unicode white-space character that starts at `i`, or 0.
// Used only to trim whole texts, where any Unicode white space counts.
std::size_t unicode_space_at(std::string_view s, std::size_t i) {
    // `i` must be below `s.size()`, since the first byte is read before the remaining length is
    // checked.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const std::size_t left = s.size() - i;
    const unsigned char c = b(0);
    if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
    if (c == 0xc2 && left >= 2 && (b(1) == 0x85 || b(1) == 0xa0)) return 2;
    // The patterns below read three bytes, so a shorter rest has to leave here first.
    if (left < 3) return 0;
    if (c == 0xe1 && b(1) == 0x9a && b(2) == 0x80) return 3; // U+1680
    if (c == 0xe2 && b(1) == 0x80) {
        const unsigned char d = b(2);
        if ((d >= 0x80 && d <= 0x8a) || d == 0xa8 || d == 0xa9 || d == 0xaf) return 3;
    }
    if (c == 0xe2 && b(1) == 0x81 && b(2) == 0x9f) return 3; // U+205F
    if (c == 0xe3 && b(1) == 0x80 && b(2) == 0x80) return 3; // U+3000
    return 0;
}

// Whether a white-space character ends exactly at byte `end`; gives its length.
std::size_t unicode_space_before(std::string_view s, std::size_t end) {
    for (std::size_t len = 1; len <= 3 && len <= end; ++len)
        if (unicode_space_at(s, end - len) == len) return len;
    return 0;
}

// The result is a view into `s` and is valid no longer than the text behind it. The second loop
// stops at `begin`, so text made of white space alone gives an empty view.
std::string_view trim_unicode(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const std::size_t n = unicode_space_at(s, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const std::size_t n = unicode_space_before(s, end);
        if (n == 0) break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

// One byte shown as the character of that code (Latin-1 read as Unicode).
std::string byte_as_char(unsigned char c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    // Two-byte UTF-8: 0xe9 becomes 0xc3 0xa9, so a stray byte quoted in an error message is still
    // valid text.
    std::string out;
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
    return out;
}

void skip_blanks(Parser& p) {
    while (p.pos < p.text.size() && is_blank(p.text[p.pos])) ++p.pos;
}

std::unique_ptr<Expr> boxed(Expr e) {
    return std::make_unique<Expr>(std::move(e));
}

// The nearest double of a checked decimal token. A value beyond the range of
// doubles becomes infinite (evaluation then refuses it), one below it zero.
double token_value(std::string_view token) {
    double v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    (void)end;
    // On a range error `from_chars` leaves `v` at 0, which does not tell too large from too small;
    // the scale below decides.
    if (ec != std::errc::result_out_of_range) return v;
    // Estimate the decimal exponent: digits before the point, less leading
    // zeros after it, plus the written exponent.
    long scale = 0;
    bool seen_nonzero = false, after_point = false;
    std::size_t i = 0;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        const char c = token[i];
        if (c == '.') {
            after_point = true;
        } else if (!seen_nonzero && c == '0') {
            if (after_point) --scale;
        } else {
            seen_nonzero = true;
            if (!after_point) ++scale;
        }
    }
    if (i < token.size()) {
        long e = 0;
        bool neg = false;
        std::size_t k = i + 1;
        if (k < token.size() && (token[k] == '+' || token[k] == '-')) neg = token[k++] == '-';
        // The cap keeps a long run of exponent digits from overflowing `long`.
        for (; k < token.size(); ++k) e = std::min(e * 10 + (token[k] - '0'), 100000L);
        scale += neg ? -e : e;
    }
    // `1e400` counts one digit and adds 400, so 401 gives infinity; `0.001e-400` counts two zeros
    // after the point, so -402 gives zero.
    return scale > 0 ? HUGE_VAL : 0.0;
}

// Declared early because a parenthesised operand leads back to a sum.
ExprResult<Expr> parse_sum(Parser& p);

ExprResult<Expr> parse_number(Parser& p) {
    const std::size_t start = p.pos;
    const std::string_view t = p.text;
    while (p.pos < t.size() && (is_digit(t[p.pos]) || t[p.pos] == '.')) ++p.pos;
    const std::size_t mantissa_end = p.pos;
    if (p.pos < t.size() && (t[p.pos] == 'e' || t[p.pos] == 'E')) {
        std::size_t k = p.pos + 1;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        // The `e` is consumed only when a digit follows. In `2e+` the number ends at `2`, and the
        // rest is left for the callers to report.
        if (k < t.size() && is_digit(t[k])) {
            while (k < t.size() && is_digit(t[k])) ++k;
            p.pos = k;
        }
    }
    const std::string_view token = t.substr(start, p.pos - start);
    const std::string_view mantissa = t.substr(start, mantissa_end - start);
    const auto points = std::count(mantissa.begin(), mantissa.end(), '.');
    // Refuses `1.2.3` and a lone `.`, while `5.` and `.5` pass.
    if (points > 1 || mantissa.size() == static_cast<std::size_t>(points))
        return fail(syntax("bad number `" + std::string(token) + "`"));
    return Expr{Num{token_value(token)}};
}

// A sign binds tighter than `*`, so `-2*3` reads as (-2)*3. A plus sign or a pair of parentheses
// leaves no node in the tree.
ExprResult<Expr> parse_unary(Parser& p) {
    skip_blanks(p);
    if (p.pos >= p.text.size()) return fail(syntax("unexpected end"));
    const char c = p.text[p.pos];
    if (c == '+' || c == '-') {
        ++p.pos;
        // Signs recurse without passing through parse_sum, so they count towards the same limit; a
        // long run of them could otherwise exhaust the call stack.
        if (++p.depth > max_depth) return fail(too_complex());
        auto inner = parse_unary(p);
        --p.depth;
        if (!inner) return inner;
        if (c == '+') return inner;
        return Expr{Neg{boxed(std::move(*inner))}};
    }
    if (c == '(') {
        ++p.pos;
        auto inner = parse_sum(p);
        if (!inner) return inner;
        skip_blanks(p);
        if (p.pos < p.text.size() && p.text[p.pos] == ')') {
            ++p.pos;
            return inner;
        }
        return fail(syntax("missing `)`"));
    }
    if (is_digit(c) || c == '.') return parse_number(p);
    if (is_letter(c) || c == '_') {
        const std::size_t start = p.pos;
        while (p.pos < p.text.size() && is_name_char(p.text[p.pos])) ++p.pos;
        std::string token(p.text.substr(start, p.pos - start));
        // Setting bit 0x20 folds ASCII case, so `pi`, `Pi` and `PI` become the constant and do not
        // reach the lookup as names.
        if (token.size() == 2 && (token[0] | 0x20) == 'p' && (token[1] | 0x20) == 'i')
            return Expr{Num{pi}};
        return Expr{Var{std::move(token)}};
    }
    return fail(syntax("unexpected `" + byte_as_char(static_cast<unsigned char>(c)) + "`"));
}

// Builds a left-leaning tree: `8/4/2` becomes (8/4)/2, giving 1 rather than 4. An operator of
// another level is left in place for parse_sum.
ExprResult<Expr> parse_product(Parser& p) {
    auto left = parse_unary(p);
    if (!left) return left;
    for (;;) {
        skip_blanks(p);
        if (p.pos >= p.text.size()) break;
        const char op = p.text[p.pos];
        if (op != '*' && op != '/') break;
        ++p.pos;
        auto right = parse_unary(p);
        if (!right) return right;
        left = Expr{Bin{op, boxed(std::move(*left)), boxed(std::move(*right))}};
    }
    return left;
}

// Runs for a whole text and for the inside of parentheses, which is why depth is counted here.
// Error returns leave the counter raised; that does no harm, because a failure ends the whole
// parse.
ExprResult<Expr> parse_sum(Parser& p) {
    if (++p.depth > max_depth) return fail(too_complex());
    auto left = parse_product(p);
    if (!left) return left;
    for (;;) {
        skip_blanks(p);
        if (p.pos >= p.text.size()) break;
        const char op = p.text[p.pos];
        if (op != '+' && op != '-') break;
        ++p.pos;
        auto right = parse_product(p);
        if (!right) return right;
        left = Expr{Bin{op, boxed(std::move(*left)), boxed(std::move(*right))}};
    }
    --p.depth;
    return left;
}

// Overflow and NaN become an error here, so neither can travel on into later steps.
ExprResult<double> finite(double v) {
    if (!std::isfinite(v)) return fail(ExprError{ExprError::Kind::NotFinite, {}});
    return v;
}

ExprResult<double> apply(char op, double a, double b) {
    switch (op) {
    case '+': return finite(a + b);
    case '-': return finite(a - b);
    case '*': return finite(a * b);
    default:
        // Also true for -0.0. Tested before dividing, so that the caller gets this error rather
        // than NotFinite.
        if (b == 0) return fail(ExprError{ExprError::Kind::DivisionByZero, {}});
        return finite(a / b);
    }
}

} // namespace

// The length limit also bounds how long a chain of left operands can grow, which the depth counter
// does not see.
ExprResult<Expr> parse(std::string_view text) {
    if (text.size() > max_text_bytes) return fail(too_complex());
    if (trim_unicode(text).empty()) return fail(syntax("empty expression"));
    Parser p{text, 0, 0};
    auto tree = parse_sum(p);
    if (!tree) return tree;
    skip_blanks(p);
    // A complete sum followed by more text is an error: `2 3` reports an unexpected `3`.
    if (p.pos < text.size())
        return fail(syntax("unexpected `" + std::string(trim_unicode(text.substr(p.pos))) + "`"));
    return tree;
}

// Appends to `out` without clearing it, in order of first appearance and without repeats: `b +
// a*b` adds b, then a.
void names(const Expr& tree, std::vector<std::string>& out) {
    const Expr* e = &tree;
    // Left operands are followed in a loop: chains of one operator level are
    // as long as the text allows, while right operands nest only through
    // parentheses and signs.
    if (std::holds_alternative<Bin>(e->node)) {
        std::vector<const Expr*> rights;
        while (const auto* bin = std::get_if<Bin>(&e->node)) {
            rights.push_back(bin->rhs.get());
            e = bin->lhs.get();
        }
        names(*e, out);
        // `rights` was filled from the outermost operator inwards, so going backwards restores the
        // order of the text.
        for (auto it = rights.rbegin(); it != rights.rend(); ++it) names(**it, out);
        return;
    }
    if (const auto* var = std::get_if<Var>(&e->node)) {
        if (std::find(out.begin(), out.end(), var->name) == out.end()) out.push_back(var->name);
    } else if (const auto* neg = std::get_if<Neg>(&e->node)) {
        names(*neg->arg, out);
    }
}

bool valid_name(std::string_view text) {
    if (text.empty() || text.size() > max_name_bytes) return false;
    if (!is_letter(text[0]) && text[0] != '_') return false;
    if (!std::all_of(text.begin(), text.end(), is_name_char)) return false;
    // A parameter with this name could not be reached, because the parser reads it as the
    // constant.
    return !(text.size() == 2 && (text[0] | 0x20) == 'p' && (text[1] | 0x20) == 'i');
}

ExprResult<double> eval_with(const Expr& tree, const Lookup& lookup) {
    if (const auto* bin = std::get_if<Bin>(&tree.node)) {
        // Walk the left spine in a loop (see names()), then apply the
        // operators from the innermost outwards, left before right.
        std::vector<const Bin*> spine;
        const Expr* e = &tree;
        while ((bin = std::get_if<Bin>(&e->node))) {
            spine.push_back(bin);
            e = bin->lhs.get();
        }
        auto acc = eval_with(*e, lookup);
        if (!acc) return acc;
        double value = *acc;
        // For `10-4-3` the spine holds the outer minus, then the inner one; going backwards gives
        // 10-4 = 6, then 6-3 = 3. An overflow on the way fails at once, even if a later step would
        // bring the value back into range.
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            auto right = eval_with(*(*it)->rhs, lookup);
            if (!right) return right;
            auto step = apply((*it)->op, value, *right);
            if (!step) return step;
            value = *step;
        }
        return value;
    }
    // A literal beyond the range of doubles was stored as infinity and is refused here.
    if (const auto* num = std::get_if<Num>(&tree.node)) return finite(num->value);
    if (const auto* var = std::get_if<Var>(&tree.node)) {
        auto v = lookup(var->name);
        if (!v) return v;
        return finite(*v);
    }
    const auto& neg = std::get<Neg>(tree.node);
    auto v = eval_with(*neg.arg, lookup);
    if (!v) return v;
    return finite(-*v);
}

// The whole cache goes, since other values may have been computed from the old definition.
void Env::insert(const std::string& name, std::string text) {
    defs_.insert_or_assign(name, std::move(text));
    cache_.clear();
}

ExprResult<double> Env::value(const std::string& name) {
    std::vector<std::string> stack;
    return value_inner(name, stack);
}

// The text has no name of its own, so the stack starts empty; the names it uses are resolved and
// cached as in value().
ExprResult<double> Env::eval(std::string_view text) {
    auto tree = parse(text);
    if (!tree) return fail(tree.error());
    std::vector<std::string> stack;
    return eval_with(*tree, [&](const std::string& n) { return value_inner(n, stack); });
}

// `stack` holds the names under evaluation. With a = b and b = a, asking for a stacks a and b,
// then meets a again and gives SelfReference.
ExprResult<double> Env::value_inner(const std::string& name, std::vector<std::string>& stack) {
    if (const auto hit = cache_.find(name); hit != cache_.end()) return hit->second;
    if (std::find(stack.begin(), stack.end(), name) != stack.end())
        return fail(ExprError{ExprError::Kind::SelfReference, name});
    // Bounds the recursion from definition to definition, which the parser's depth limit cannot
    // do, as it starts anew with each text.
    if (stack.size() >= max_chain) return fail(too_complex());
    const auto def = defs_.find(name);
    if (def == defs_.end()) return fail(ExprError{ExprError::Kind::UnknownParameter, name});
    auto tree = parse(def->second);
    if (!tree) return fail(tree.error());
    stack.push_back(name);
    auto v = eval_with(*tree, [&](const std::string& n) { return value_inner(n, stack); });
    stack.pop_back();
    // A failure is not stored, so the name is worked out again on the next request.
    if (v) cache_.insert_or_assign(name, *v);
    return v;
}

} // namespace expr
} // namespace zendral_constraints
