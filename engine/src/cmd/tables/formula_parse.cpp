// The formula language's reading side: cell names, tokens, the recursive
// descent parser, and the rewriting of references for inserted and deleted
// rows and columns.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"

namespace zendral_engine::formula {

namespace {

namespace utf8 = zendral_base::utf8;

using zendral_base::fail;
using ParseResult = zendral_base::Result<Expr, FormulaError>;

// Plain ASCII comparisons do not depend on the locale and take any char, whereas std::isdigit is
// undefined for the negative values that UTF-8 bytes can have.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The whole text as a decimal number. A value beyond the range of a double
// counts as unreadable, as does anything from_chars leaves unread.
std::optional<double> read_decimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // Whole numbers of up to 15 digits are exact as doubles; reading them
    // here skips the general reader, the slow part of most formulas.
    if (s.size() <= 15 && std::all_of(s.begin(), s.end(), is_digit)) {
        // Fifteen digits stay below 2^53, up to which a double holds every whole number, so the
        // cast loses nothing.
        std::uint64_t whole = 0;
        for (const char c : s) whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        return static_cast<double>(whole);
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end pointer catches text read only in part: "1.2.3" stops at the second dot and is
    // refused.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// The text without white space at either end; most texts have none, and
// printable ASCII at both ends cannot be white space.
std::string_view formula_trim(std::string_view s) {
    // Bytes of multi-byte characters fail this test whether char is signed (negative) or unsigned
    // (above 0x7F), so such texts go to the full UTF-8 trim.
    const auto plain = [](char c) { return c > ' ' && c < 0x7F; };
    if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
    return utf8::trim(s);
}

bool is_op(char c) {
    switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ':':
    case ';':
    case '^':
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns string literals, which live as long as the program, so callers may keep the pointer. The
// return after the switch serves values outside the enumeration.
const char* error_text(FormulaError error) {
    switch (error) {
    case FormulaError::Syntax:
        return "#SYNTAX";
    case FormulaError::Ref:
        return "#REF";
    case FormulaError::Cycle:
        return "#CYCLE";
    case FormulaError::DivZero:
        return "#DIV/0";
    case FormulaError::Value:
        return "#VALUE";
    case FormulaError::Limit:
        return "#LIMIT";
    }
    return "#SYNTAX";
}

std::uint64_t RangeExpr::cells() const {
    // Widened to 64 bits before adding, because the product of two 32-bit lengths can exceed 32
    // bits. Needs row0 <= row1 and col0 <= col1, which the parser ensures by sorting the corners.
    // A1:C2 gives 2 * 3 = 6.
    return (std::uint64_t{row1} - row0 + 1) * (std::uint64_t{col1} - col0 + 1);
}

// --- Cell names ---

std::optional<std::uint32_t> col_index(std::string_view letters) {
    // Base 26 with digits 1 to 26 and no zero, less one at the end: A is 0, Z is 25, and AA is 1 *
    // 26 + 1 - 1 = 26. Three letters reach at most ZZZ = 18277; an empty text must be refused or
    // value - 1 would wrap.
    if (letters.empty() || letters.size() > 3) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : letters) {
        if (!is_letter(c)) return std::nullopt;
        const char up = (c >= 'a') ? static_cast<char>(c - 'a' + 'A') : c;
        value = value * 26 + static_cast<std::uint32_t>(up - 'A' + 1);
    }
    return value - 1;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_name(std::string_view text) {
    // Answers zero-based {row, column}: "$B$12" gives {11, 1}. A letter after the first digit is
    // refused, so "A1B" is no cell.
    const std::string_view name = formula_trim(text);
    // Letters, then digits; "$" signs anywhere are skipped. No copy is made:
    // the tokenizer reads every word of every formula through here.
    std::uint32_t col = 0;
    std::size_t letters = 0;
    std::uint32_t row = 0;
    std::size_t digits = 0;
    for (const char c : name) {
        if (c == '$') continue;
        if (digits == 0 && is_letter(c)) {
            if (++letters > 3) return std::nullopt;
            const char up = (c >= 'a') ? static_cast<char>(c - 'a' + 'A') : c;
            col = col * 26 + static_cast<std::uint32_t>(up - 'A' + 1);
        } else if (is_digit(c)) {
            // Seven digits keep the row well inside 32 bits. Leading zeros count too, so
            // "A00000001" is refused.
            if (++digits > 7) return std::nullopt;
            row = row * 10 + static_cast<std::uint32_t>(c - '0');
        } else {
            return std::nullopt;
        }
    }
    // Rows are counted from 1 in the text; row 0 would wrap around when 1 is taken off.
    if (letters == 0 || digits == 0 || row < 1) return std::nullopt;
    return std::pair{row - 1, col - 1};
}

// The reverse of parse_cell_name, always in capitals and without "$". Letters come out last first
// and are then turned round: column 27 gives B, then 27 / 26 - 1 = 0 gives A, hence "AB".
std::string cell_name(std::uint64_t row, std::uint64_t col) {
    std::string letters;
    for (;;) {
        letters.push_back(static_cast<char>('A' + col % 26));
        if (col < 26) break;
        // The extra -1 is there because the letters have no zero digit; without it column 26 would
        // come out as "BA" instead of "AA".
        col = col / 26 - 1;
    }
    std::reverse(letters.begin(), letters.end());
    return letters + std::to_string(row + 1);
}

// --- Tokens ---

std::optional<std::vector<Token>> tokens(std::string_view body) {
    std::vector<Token> out;
    const std::size_t n = body.size();
    // Roughly one token for every few characters saves the early regrowths;
    // a long text (shift_refs takes any) grows as it needs.
    out.reserve(std::min<std::size_t>(n / 3 + 4, 64));
    std::size_t i = 0;
    while (i < n) {
        const char c = body[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        Token t;
        t.start = i;
        if (c == '#') {
            // The length test comes first, so the three characters after "#" exist when they are
            // read. Any case is accepted.
            if (i + 4 > n || lower(body[i + 1]) != 'r' || lower(body[i + 2]) != 'e' ||
                lower(body[i + 3]) != 'f')
                return std::nullopt;
            t.kind = Token::Kind::BadRef;
            i += 4;
        } else if (is_op(c)) {
            t.kind = Token::Kind::Op;
            t.op = c;
            ++i;
        } else if (is_digit(c) || c == '.') {
            // Takes every digit and dot in a row; a surplus dot is left for read_decimal to
            // refuse.
            std::size_t j = i;
            while (j < n && (is_digit(body[j]) || body[j] == '.')) ++j;
            // The exponent is taken only when a digit follows, looking ahead with k and moving j
            // once that is certain. "2e3" is one number, 2000; in "2e" the number ends before the
            // letter, which becomes a word of its own.
            if (j < n && (body[j] == 'e' || body[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < n && (body[k] == '+' || body[k] == '-')) ++k;
                if (k < n && is_digit(body[k])) {
                    while (k < n && is_digit(body[k])) ++k;
                    j = k;
                }
            }
            const auto value = read_decimal(body.substr(i, j - i));
            if (!value) return std::nullopt;
            t.kind = Token::Kind::Number;
            t.number = *value;
            i = j;
        } else if (is_letter(c) || c == '$') {
            // The underscore belongs to the word so that "A1_x" is refused as a whole and is not
            // split into A1 and a rest.
            std::size_t j = i;
            while (j < n &&
                   (is_letter(body[j]) || is_digit(body[j]) || body[j] == '_' || body[j] == '$'))
                ++j;
            const std::string_view word = body.substr(i, j - i);
            const auto first = word.find_first_not_of('$');
            // Cells are tried before names. The two cannot clash, since a cell needs a digit and a
            // name has letters only: SUM is a name, while SUM1 is a cell in column SUM.
            const auto cell = parse_cell_name(word);
            if (cell && first != std::string_view::npos && is_letter(word[first])) {
                t.kind = Token::Kind::Cell;
                t.row = cell->first;
                t.col = cell->second;
            } else if (std::all_of(word.begin(), word.end(), is_letter)) {
                // Whether the name is a known function is left to the parser, so shift_refs can
                // still rewrite formulas with unknown names.
                t.kind = Token::Kind::Name;
            } else {
                return std::nullopt;
            }
            i = j;
        } else {
            return std::nullopt;
        }
        t.end = i;
        out.push_back(t);
    }
    return out;
}

// --- Parsing ---

namespace {

// Each rule builds its expression in `out` and answers whether it read one;
// the first failure is kept in `error`. Building in place rather than
// returning results saves moving every node through every level.
struct Parser {
    // A reference and a view: the token list and the text must outlive the parser, and body must
    // be the very text the tokens were made from, or their offsets point elsewhere.
    const std::vector<Token>& toks;
    std::string_view body;
    std::size_t pos = 0;
    // Raised by expr and by call, and lowered only on success; a failure ends the whole parse, so
    // the count no longer matters then.
    std::size_t depth = 0;
    FormulaError error = FormulaError::Syntax;

    bool failed(FormulaError e) {
        error = e;
        return false;
    }
    const Token* peek() const { return pos < toks.size() ? &toks[pos] : nullptr; }
    bool at_op(char op) const {
        const Token* t = peek();
        return t != nullptr && t->kind == Token::Kind::Op && t->op == op;
    }

    // The rules call each other from loosest to tightest: expr (+ -), term (* /), power (^), unary
    // (signs), primary. Only primary leads back to expr, through parentheses or arguments, so
    // counting depth in expr and call bounds the recursion.
    bool expr(Expr& out) {
        if (++depth > kMaxDepth) return failed(FormulaError::Limit);
        if (!term(out)) return false;
        if (at_op('+') || at_op('-')) {
            // What was read so far moves into the chain as its first operand before out is
            // overwritten below. A long sum stays one flat node: 1+2+3 is a first operand and two
            // steps, which adds no depth.
            ChainExpr chain{std::make_unique<Expr>(std::move(out)), {}};
            while (at_op('+') || at_op('-')) {
                const char op = toks[pos++].op;
                chain.rest.push_back(ChainStep{op, Expr{}});
                // The step is added first and filled in place. The reference to it stays valid
                // because nothing else is added to this chain while term runs.
                if (!term(chain.rest.back().operand)) return false;
            }
            out.v = std::move(chain);
        }
        --depth;
        return true;
    }

    bool term(Expr& out) {
        if (!power(out)) return false;
        if (!at_op('*') && !at_op('/')) return true;
        ChainExpr chain{std::make_unique<Expr>(std::move(out)), {}};
        while (at_op('*') || at_op('/')) {
            const char op = toks[pos++].op;
            chain.rest.push_back(ChainStep{op, Expr{}});
            if (!power(chain.rest.back().operand)) return false;
        }
        out.v = std::move(chain);
        return true;
    }

    bool power(Expr& out) {
        if (!unary(out)) return false;
        if (!at_op('^')) return true;
        // Operands are kept in reading order; eval works through them from the right.
        PowerExpr p;
        p.operands.push_back(std::move(out));
        while (at_op('^')) {
            ++pos;
            p.operands.emplace_back();
            // Each operand is read by unary, so signs bind tighter than "^": -2^2 is (-2)^2 = 4,
            // and 2^-1 needs no parentheses.
            if (!unary(p.operands.back())) return false;
        }
        out.v = std::move(p);
        return true;
    }

    bool unary(Expr& out) {
        bool negate = false;
        std::size_t signs = 0;
        // A row of signs is folded in a loop into at most one negation, so --5 is 5 and ---5 is
        // -5. No recursion is involved; kMaxSigns limits the row instead of the depth.
        while (at_op('+') || at_op('-')) {
            if (++signs > kMaxSigns) return failed(FormulaError::Limit);
            if (toks[pos].op == '-') negate = !negate;
            ++pos;
        }
        if (!primary(out)) return false;
        if (negate) out.v = NegateExpr{std::make_unique<Expr>(std::move(out))};
        return true;
    }

    bool primary(Expr& out) {
        const Token* t = peek();
        if (t == nullptr) return failed(FormulaError::Syntax);
        // The token is consumed before it is looked at, so at_op below already sees the one after
        // it.
        ++pos;
        switch (t->kind) {
        case Token::Kind::Number:
            out.v = NumberExpr{t->number};
            return true;
        case Token::Kind::BadRef:
            out.v = BadRefExpr{};
            return true;
        case Token::Kind::Cell: {
            if (!at_op(':')) {
                out.v = CellExpr{t->row, t->col};
                return true;
            }
            ++pos;
            const Token* second = peek();
            if (second == nullptr) return failed(FormulaError::Syntax);
            ++pos;
            // A range whose end was deleted is written as "A1:#REF" by shift_refs; it still
            // parses, and evaluates to #REF.
            if (second->kind == Token::Kind::BadRef) {
                out.v = BadRefExpr{};
                return true;
            }
            if (second->kind != Token::Kind::Cell) return failed(FormulaError::Syntax);
            // The corners are sorted, so B3:A1 becomes rows 0 to 2 and columns 0 to 1. The
            // counting in cells and the loops in aggregate depend on this order.
            out.v = RangeExpr{std::min(t->row, second->row), std::min(t->col, second->col),
                              std::max(t->row, second->row), std::max(t->col, second->col)};
            return true;
        }
        case Token::Kind::Name:
            return call(*t, out);
        case Token::Kind::Op:
            if (t->op != '(') return failed(FormulaError::Syntax);
            // Parentheses leave no node of their own: (A1) is the same tree as A1, so SUM((A1))
            // still skips text.
            if (!expr(out)) return false;
            if (!at_op(')')) return failed(FormulaError::Syntax);
            ++pos;
            return true;
        }
        return failed(FormulaError::Syntax);
    }

    static std::optional<Function> function_named(std::string_view word) {
        // No function name is longer than "average".
        if (word.size() > 7) return std::nullopt;
        char buf[7];
        for (std::size_t k = 0; k < word.size(); ++k) buf[k] = lower(word[k]);
        const std::string_view name(buf, word.size());
        if (name == "sum") return Function::Sum;
        if (name == "avg" || name == "average") return Function::Average;
        if (name == "count") return Function::Count;
        if (name == "min") return Function::Min;
        if (name == "max") return Function::Max;
        if (name == "abs") return Function::Abs;
        if (name == "round") return Function::Round;
        return std::nullopt;
    }

    bool call(const Token& name_token, Expr& out) {
        const auto f =
            function_named(body.substr(name_token.start, name_token.end - name_token.start));
        if (!f || !at_op('(')) return failed(FormulaError::Syntax);
        ++pos;
        // A call counts as a level besides the expr of each argument, so SUM(1) reaches depth 3:
        // the formula, the call and the argument.
        if (++depth > kMaxDepth) return failed(FormulaError::Limit);
        CallExpr c{*f, {}};
        c.args.reserve(2);
        // Empty parentheses skip the loop and are refused by the count check below, as each
        // function needs at least one argument.
        if (!at_op(')')) {
            for (;;) {
                c.args.emplace_back();
                if (!expr(c.args.back())) return false;
                if (at_op(')')) break;
                if (at_op(',') || at_op(';')) {
                    ++pos;
                    // Checked at the separator, before one more argument would be read. A
                    // separator with nothing after it fails in expr, so SUM(1,) is a syntax error.
                    if (c.args.size() >= kMaxArgs) return failed(FormulaError::Limit);
                    continue;
                }
                return failed(FormulaError::Syntax);
            }
        }
        ++pos; // the ")"
        --depth;
        const std::size_t count = c.args.size();
        const bool count_ok = c.function == Function::Abs     ? count == 1
                              : c.function == Function::Round ? (count == 1 || count == 2)
                                                              : count >= 1;
        if (!count_ok) return failed(FormulaError::Syntax);
        out.v = std::move(c);
        return true;
    }
};

} // namespace

// The leading "=" is optional. An empty body has no tokens and fails as Syntax when primary finds
// nothing to read.
ParseResult parse(std::string_view text) {
    std::string_view body = formula_trim(text);
    if (!body.empty() && body.front() == '=') body.remove_prefix(1);
    // Counted in characters; only a long text needs counting.
    if (body.size() > kMaxBodyChars && utf8::count(body) > kMaxBodyChars)
        return fail(FormulaError::Limit);
    const auto toks = tokens(body);
    if (!toks) return fail(FormulaError::Syntax);
    Parser p{*toks, body};
    Expr e;
    if (!p.expr(e)) return fail(p.error);
    // expr stops at the first token it cannot use, so leftovers as in "1 2" or "1)" show up only
    // here.
    if (p.pos != toks->size()) return fail(FormulaError::Syntax);
    return e;
}

// --- Rewriting references ---

std::string shift_refs(std::string_view text, Change change, std::uint32_t index) {
    const std::string_view whole = formula_trim(text);
    const bool has_eq = !whole.empty() && whole.front() == '=';
    const std::string_view body = has_eq ? whole.substr(1) : whole;
    const auto toks = tokens(body);
    // A text that cannot be split into tokens comes back exactly as it was, outer white space
    // included.
    if (!toks) return std::string(text);

    const bool rows = change == Change::RowInserted || change == Change::RowDeleted;
    const bool inserted = change == Change::RowInserted || change == Change::ColInserted;
    const auto is_colon = [&](std::size_t k) {
        return k < toks->size() && (*toks)[k].kind == Token::Kind::Op && (*toks)[k].op == ':';
    };

    std::string out = has_eq ? "=" : "";
    // The offset in body up to which the text has been written to out or replaced.
    std::size_t copied = 0;
    for (std::size_t k = 0; k < toks->size(); ++k) {
        const Token& t = (*toks)[k];
        if (t.kind != Token::Kind::Cell) continue;
        const std::uint32_t v = rows ? t.row : t.col;
        std::optional<std::uint32_t> moved = v; // none: the reference is gone
        if (inserted) {
            // The new row takes the place of the one at index, so that one and all after it move
            // on by one.
            if (v >= index) moved = v + 1;
        } else if (v > index) {
            moved = v - 1;
        } else if (v == index) {
            // A range shrinks when the row at one of its ends goes. In A2:A5, deleting row index 1
            // keeps A2, now the next row, and turns A5 into A4; deleting index 4 moves the end
            // back to A4. A single cell has nothing to fall back on and becomes #REF.
            if (is_colon(k + 1))
                moved = v;
            else if (k > 0 && is_colon(k - 1) && index > 0)
                moved = index - 1;
            else
                moved = std::nullopt;
        }
        if (moved && *moved == v) continue; // unchanged: its own characters stay
        // Copies the untouched text since the last replacement. Unchanged references were skipped
        // above without moving copied, so they are part of it.
        out.append(body.substr(copied, t.start - copied));
        if (!moved)
            out += "#REF";
        else
            out += rows ? cell_name(*moved, t.col) : cell_name(t.row, *moved);
        copied = t.end;
    }
    // The rest after the last replacement; with none, this is the whole body.
    out.append(body.substr(copied));
    return out;
}

} // namespace zendral_engine::formula
