// The calculator's expression reader and evaluator, and the texts of its
// values.
//
// The reader is recursive descent over bytes. Every way back into `expr` (a
// bracket, an argument, a coordinate) and every point literal counts one
// level of nesting, refused past kMaxDepth; signs and powers, which a text of
// ten thousand bytes could otherwise chain five thousand deep, are read in
// loops. So the stack a text can take is bounded whatever it holds.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/inquiry/cal.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_engine::cmd::utility::calc {

using zendral_base::fail;
using zendral_geom::Vec2;
using Res = zendral_base::Result<Val>;

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Space, tab, line feed, form feed and carriage return; not the vertical tab.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string needs_number(std::string_view name) {
    return std::string(name) + " needs a number, not a point";
}
std::string needs_point(std::string_view name) {
    return std::string(name) + " needs a point, not a number";
}

// The value of a digit run that standard parsing finds out of range: an
// infinity when its magnitude is above the largest double, else zero. The
// run is well formed here (from_chars read all of it).
double out_of_range_value(std::string_view run) {
    // Decimal exponent of the leading significant digit: digits before the
    // point, or zeros after it, and the written exponent.
    long long lead = 0;
    bool seen_point = false;
    bool significant = false;
    long long exponent = 0;
    std::size_t i = 0;
    for (; i < run.size() && run[i] != 'e' && run[i] != 'E'; ++i) {
        const char c = run[i];
        if (c == '.') {
            seen_point = true;
        } else if (!significant && c == '0') {
            if (seen_point) --lead;
        } else if (!significant) {
            significant = true;
            if (seen_point) --lead;
        } else if (!seen_point) {
            ++lead;
        }
    }
    if (i < run.size()) {
        ++i;
        bool negative = false;
        if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
        for (; i < run.size(); ++i) {
            if (exponent < 100000) exponent = exponent * 10 + (run[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return lead + exponent > 0 ? HUGE_VAL : 0.0;
}

} // namespace

// The reading state of one evaluation.
struct Parser {
    std::string_view text;
    std::size_t pos = 0;
    const nlohmann::json& vars;
    int depth = 0;
    // The variables by ASCII-lowered key, the first key in byte order for
    // each; made on the first name that does not match a key exactly.
    std::optional<std::map<std::string, const nlohmann::json*>> folded;

    // A sum: products joined by "+" and "-", left to right.
    Res expr();
    // A product: operands joined by "*", "/" and "&", left to right.
    Res term();
    // An operand: signs, then a primary with an optional right-associative power.
    Res unary();
    // Skips white space, then takes `c` when it comes next.
    bool eat(char c);
    // As eat, failing with "missing C" when `c` does not come next.
    zendral_base::Result<void> expect(char c);

    void skip_blanks() {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
    }

  private:
    // One more level of nesting, refused past the limit; `leave` undoes it.
    zendral_base::Result<void> enter() {
        if (depth >= kMaxDepth) return fail("expression too deeply nested");
        ++depth;
        return {};
    }
    void leave() { --depth; }

    Res primary();
    Res number();
    Res point_literal();
    Res name();
    Res variable(const std::string& lowered);
};

bool Parser::eat(char c) {
    skip_blanks();
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

zendral_base::Result<void> Parser::expect(char c) {
    if (eat(c)) return {};
    return fail(std::string("missing ") + c);
}

Res Parser::expr() {
    if (auto in = enter(); !in) return fail(in.error());
    Res left = term();
    while (left) {
        const bool plus = eat('+');
        if (!plus && !eat('-')) break;
        Res right = term();
        if (!right) {
            left = std::move(right);
            break;
        }
        const auto* a = std::get_if<double>(&left->v);
        const auto* b = std::get_if<double>(&right->v);
        if (a && b) {
            left = Val::num(plus ? *a + *b : *a - *b);
        } else if (!a && !b) {
            const Vec2 p = std::get<Vec2>(left->v);
            const Vec2 q = std::get<Vec2>(right->v);
            left = Val::point(plus ? p + q : p - q);
        } else {
            left = fail("can't add or subtract a number and a point");
        }
    }
    leave();
    return left;
}

Res Parser::term() {
    Res left = unary();
    while (left) {
        if (eat('*')) {
            Res right = unary();
            if (!right) return right;
            const auto* a = std::get_if<double>(&left->v);
            const auto* b = std::get_if<double>(&right->v);
            if (a && b) {
                left = Val::num(*a * *b);
            } else if (!a && !b) {
                left = Val::num(std::get<Vec2>(left->v).dot(std::get<Vec2>(right->v)));
            } else if (a) {
                left = Val::point(std::get<Vec2>(right->v) * *a);
            } else {
                left = Val::point(std::get<Vec2>(left->v) * *b);
            }
        } else if (eat('/')) {
            Res right = unary();
            if (!right) return right;
            // The divisor first: a point divides nothing.
            const auto* b = std::get_if<double>(&right->v);
            if (!b) return fail(needs_number("/"));
            if (*b == 0.0) return fail("division by zero");
            if (const auto* a = std::get_if<double>(&left->v)) {
                left = Val::num(*a / *b);
            } else {
                left = Val::point(std::get<Vec2>(left->v) * (1.0 / *b));
            }
        } else if (eat('&')) {
            // A number on the left fails before the right side is read.
            if (!left->is_point()) return fail(needs_point("&"));
            Res right = unary();
            if (!right) return right;
            if (!right->is_point()) return fail(needs_point("&"));
            left = Val::num(std::get<Vec2>(left->v).cross(std::get<Vec2>(right->v)));
        } else {
            break;
        }
    }
    return left;
}

Res Parser::unary() {
    // operand := ("-" | "+")* primary ["^" operand]. The chain of powers is
    // gathered first and raised from the right, each level's minus signs
    // applied after its power (so -2^2 is -4 and 2^-1 is 0.5).
    struct Level {
        std::size_t minus = 0;
        Val base;
    };
    std::vector<Level> chain;
    while (true) {
        std::size_t minus = 0;
        while (true) {
            skip_blanks();
            if (pos < text.size() && text[pos] == '-') {
                ++minus;
                ++pos;
            } else if (pos < text.size() && text[pos] == '+') {
                ++pos;
            } else {
                break;
            }
        }
        Res base = primary();
        if (!base) return base;
        chain.push_back(Level{minus, std::move(*base)});
        if (!eat('^')) break;
    }

    const auto negate = [](Val v, std::size_t times) {
        for (std::size_t i = 0; i < times; ++i) {
            if (auto* n = std::get_if<double>(&v.v)) {
                *n = -*n;
            } else {
                const Vec2 p = std::get<Vec2>(v.v);
                v = Val::point({0.0 - p.x, 0.0 - p.y});
            }
        }
        return v;
    };
    Val value = negate(chain.back().base, chain.back().minus);
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        const auto* a = std::get_if<double>(&chain[i].base.v);
        const auto* b = std::get_if<double>(&value.v);
        if (!a || !b) return fail(needs_number("^"));
        value = negate(Val::num(std::pow(*a, *b)), chain[i].minus);
    }
    return value;
}

Res Parser::primary() {
    skip_blanks();
    if (pos >= text.size()) return fail("expected a number");
    const char c = text[pos];
    if (c == '(') {
        ++pos;
        Res inner = expr();
        if (!inner) return inner;
        if (auto closed = expect(')'); !closed) return fail(closed.error());
        return inner;
    }
    if (c == '[') return point_literal();
    if (is_digit(c) || c == '.') return number();
    if (is_letter(c) || c == '_') return name();
    return fail("expected a number");
}

Res Parser::number() {
    const std::size_t start = pos;
    while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
    // An exponent only when a digit follows the "e" and its sign.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t j = pos + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            pos = j;
        }
    }
    const std::string_view run = text.substr(start, pos - start);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (end != run.data() + run.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return fail("bad number `" + std::string(run) + "`");
    }
    if (ec == std::errc::result_out_of_range) value = out_of_range_value(run);
    return Val::num(value);
}

Res Parser::point_literal() {
    ++pos; // "["
    if (auto in = enter(); !in) return fail(in.error());
    const auto coordinate = [this](std::string_view what) -> zendral_base::Result<double> {
        Res v = expr();
        if (!v) return fail(v.error());
        if (v->is_point()) return fail(needs_number(what));
        return std::get<double>(v->v);
    };
    const auto literal = [&]() -> Res {
        auto first = coordinate("a point coordinate");
        if (!first) return fail(first.error());
        if (eat('<')) {
            auto angle = coordinate("a polar angle");
            if (!angle) return fail(angle.error());
            if (auto closed = expect(']'); !closed) return fail(closed.error());
            const double a = *angle * kDegToRad;
            return Val::point({*first * std::cos(a), *first * std::sin(a)});
        }
        if (auto comma = expect(','); !comma) return fail(comma.error());
        auto second = coordinate("a point coordinate");
        if (!second) return fail(second.error());
        if (eat(',')) {
            // A z is read and checked, then dropped: points are planar.
            auto z = coordinate("a point coordinate");
            if (!z) return fail(z.error());
        }
        if (auto closed = expect(']'); !closed) return fail(closed.error());
        return Val::point({*first, *second});
    };
    Res value = literal();
    leave();
    return value;
}

Res Parser::name() {
    const std::size_t start = pos;
    while (pos < text.size() && (is_letter(text[pos]) || is_digit(text[pos]) || text[pos] == '_')) {
        ++pos;
    }
    const std::string lowered = zendral_base::utf8::ascii_lower(text.substr(start, pos - start));

    if (!eat('(')) {
        if (lowered == "e") return Val::num(kE);
        if (lowered == "pi") return Val::num(kPi);
        return variable(lowered);
    }
    constexpr std::size_t kMaxArguments = 8;
    std::vector<Val> args;
    skip_blanks();
    if (!eat(')')) {
        while (true) {
            Res arg = expr();
            if (!arg) return arg;
            args.push_back(std::move(*arg));
            if (eat(',')) {
                if (args.size() == kMaxArguments) {
                    return fail("too many arguments to `" + lowered + "`");
                }
                continue;
            }
            if (eat(')')) break;
            return fail("missing ,");
        }
    }
    return call(lowered, args);
}

Res Parser::variable(const std::string& lowered) {
    const nlohmann::json* found = nullptr;
    if (const auto it = vars.find(lowered); it != vars.end()) {
        found = &*it;
    } else {
        if (!folded) {
            folded.emplace();
            // Objects iterate in ascending byte order of their keys, so the
            // first key kept for a lowered name is the first in that order.
            for (const auto& [key, value] : vars.items()) {
                folded->emplace(zendral_base::utf8::ascii_lower(key), &value);
            }
        }
        if (const auto f = folded->find(lowered); f != folded->end()) found = f->second;
    }
    if (found != nullptr) {
        if (found->is_number()) return Val::num(found->get<double>());
        if (found->is_array() && found->size() >= 2 && (*found)[0].is_number() &&
            (*found)[1].is_number()) {
            return Val::point({(*found)[0].get<double>(), (*found)[1].get<double>()});
        }
    }
    return fail("unknown name `" + lowered + "`");
}

zendral_base::Result<Val> eval_val(std::string_view text, const nlohmann::json& vars) {
    if (text.size() > kMaxExpressionBytes) return fail("expression too long");
    static const nlohmann::json kNoVars = nlohmann::json::object();
    Parser parser{text, 0, vars.is_object() ? vars : kNoVars, 0, std::nullopt};
    Res value = parser.expr();
    if (!value) return value;
    parser.skip_blanks();
    if (parser.pos < text.size()) {
        return fail("unexpected `" + std::string(text.substr(parser.pos)) + "`");
    }
    if (!value->is_finite()) return fail("result is not a finite number");
    return value;
}

std::string num_text(double n) {
    if (std::isnan(n)) return "NaN";
    char buf[400];
    const double magnitude = std::fabs(n);
    if (n != 0.0 && (magnitude >= 1e15 || magnitude < 1e-6)) {
        if (std::isinf(n)) return n > 0 ? "inf" : "-inf";
        const auto done = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
        std::string text(buf, done.ptr);
        // "1.5e-07" → "1.5e-7", "1e+15" → "1e15".
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string_view exp = std::string_view(text).substr(e + 1);
        const bool negative = exp.starts_with('-');
        if (exp.starts_with('-') || exp.starts_with('+')) exp.remove_prefix(1);
        while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
        return mantissa + "e" + (negative ? "-" : "") + std::string(exp);
    }
    const auto done = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed, 10);
    std::string text(buf, done.ptr);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

bool Val::is_finite() const {
    if (const auto* n = std::get_if<double>(&v)) return std::isfinite(*n);
    return std::get<Vec2>(v).is_finite();
}

std::string Val::text() const {
    if (const auto* n = std::get_if<double>(&v)) return num_text(*n);
    const Vec2 p = std::get<Vec2>(v);
    return num_text(p.x) + "," + num_text(p.y);
}

nlohmann::json Val::json() const {
    const auto number = [](double x) {
        return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr);
    };
    if (const auto* n = std::get_if<double>(&v)) return {{"value", number(*n)}};
    const Vec2 p = std::get<Vec2>(v);
    return {{"point", nlohmann::json::array({number(p.x), number(p.y)})}};
}

} // namespace zendral_engine::cmd::utility::calc
