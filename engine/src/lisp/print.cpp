/*
 * Turns Lisp values into text, either in a readable form that quotes and escapes strings or in a
 * plain form that copies them as they are. write_value chooses by the kind of the value and
 * recurses with write_list through nested lists; both append to one string, whose size, together
 * with the depth, stops the output. to_text starts the recursion at depth 0 and cuts the result to
 * kPrintTextLimit, and print_output and the two built-ins go through it. Reals take their own path
 * through real_text, which picks fixed or exponent notation.
 */
#include "zendral_engine/lisp/print.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "zendral_engine/lisp/error.hpp"

namespace zendral_engine::lisp {

namespace {

// Writes lower-case digits without a prefix or leading zeros, so 255 gives ff. A 64-bit number
// needs at most 16 of the 24 bytes. to_chars adds no terminator, hence the append up to r.ptr.
void append_hex(std::string& out, std::uint64_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n, 16);
    out.append(buf, r.ptr);
}

// The reader turns these six escapes back into the same characters. Other control characters are
// copied raw.
void append_escaped(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\x1b': out += "\\e"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c); break;
        }
    }
    out.push_back('"');
}

// The exact value of x rounded to `decimals` places, ties to even.
std::string fixed(double x, int decimals) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// Keeps a REAL distinguishable from an INT: a text without a point gets one, so 123456 becomes
// 123456.0, while 1.50000 is only trimmed to 1.5.
std::string with_point(std::string text) {
    text = trim_fraction(text);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// (QUOTE x) with exactly two elements.
const Value* quoted(const Cons& cell) {
    const Sym* head = cell.car.get<Sym>();
    if (!head || head->name() != "QUOTE") return nullptr;
    // (QUOTE . 5) has no list as its cdr and (QUOTE x y) has a third element; both are refused
    // here and print as ordinary lists.
    const List* rest = cell.cdr.get<List>();
    if (!rest || !rest->cell->cdr.is_nil()) return nullptr;
    return &rest->cell->car;
}

void write_list(std::string& out, const Cons& first, bool readable, std::uint32_t depth) {
    out.push_back('(');
    write_value(out, first.car, readable, depth + 1);
    if (out.size() > kPrintTextLimit) {
        out += " ...)";
        return;
    }
    const Value* rest = &first.cdr;
    // The first element is already out and is not counted, so at most kPrintElementLimit + 1
    // elements appear.
    std::size_t written = 0;
    while (const List* l = rest->get<List>()) {
        out.push_back(' ');
        write_value(out, l->cell->car, readable, depth + 1);
        rest = &l->cell->cdr;
        ++written;
        if (written == kPrintElementLimit || out.size() > kPrintTextLimit) {
            out += " ...)";
            return;
        }
    }
    // The chain ends in nil or in the tail of a dotted list: (1 2 . 3) leaves 3 here.
    if (!rest->is_nil()) {
        out += " . ";
        write_value(out, *rest, readable, depth + 1);
    }
    out.push_back(')');
}

} // namespace

void write_value(std::string& out, const Value& value, bool readable, std::uint32_t depth) {
    // The size is tested before a value is written, not during it, so one long string can
    // overshoot the limit; to_text makes the final cut.
    if (out.size() > kPrintTextLimit) return;
    // Each nested list and each quote mark adds one to the depth, which bounds the recursion on
    // the C++ stack.
    if (depth > kPrintDepthLimit) {
        out += "...";
        return;
    }
    switch (value.kind()) {
    case Kind::Nil:
        out += "nil";
        return;
    case Kind::Int:
        out += std::to_string(value.get<Int>()->value);
        return;
    case Kind::Real:
        out += real_text(value.get<Real>()->value);
        return;
    case Kind::Str:
        if (readable)
            append_escaped(out, value.get<Str>()->view());
        else
            out += value.get<Str>()->view();
        return;
    case Kind::Sym:
        out += value.get<Sym>()->name();
        return;
    case Kind::List: {
        const Cons& cell = *value.get<List>()->cell;
        if (const Value* inner = quoted(cell)) {
            out.push_back('\'');
            write_value(out, *inner, readable, depth + 1);
            return;
        }
        write_list(out, cell, readable, depth);
        return;
    }
    case Kind::Ename:
        out += "<Entity name: ";
        append_hex(out, value.get<Ename>()->handle.value);
        out.push_back('>');
        return;
    case Kind::Pickset:
        out += "<Selection set: ";
        append_hex(out, value.get<Pickset>()->number);
        out.push_back('>');
        return;
    case Kind::File:
        out += "#<FILE ";
        append_hex(out, value.get<File>()->number);
        out.push_back('>');
        return;
    case Kind::Subr: {
        const Builtin* row = value.get<Subr>()->row;
        out += "#<SUBR @0 ";
        if (row) out += row->name;
        out.push_back('>');
        return;
    }
    case Kind::Usubr: {
        const Func& func = *value.get<Usubr>()->func;
        out += "#<USUBR ";
        out += func.name ? func.name->name() : std::string_view("-lambda-");
        out.push_back('>');
        return;
    }
    }
}

std::string to_text(const Value& value, bool readable) {
    std::string out;
    write_value(out, value, readable, 0);
    cut_to_limit(out);
    return out;
}

std::string trim_fraction(std::string_view text) {
    std::string out(text);
    // Without a point the zeros belong to the integer part: 100 must not shrink to 1.
    if (out.find('.') == std::string::npos) return out;
    while (!out.empty() && out.back() == '0') out.pop_back();
    // 2.00000 has lost its zeros and ends in a bare point by now; one zero goes back to give 2.0.
    if (!out.empty() && out.back() == '.') out += '0';
    return out;
}

std::string real_text(double x) {
    if (std::isnan(x)) return "-1.#IND";
    if (std::isinf(x)) return x > 0 ? "1.#INF" : "-1.#INF";
    // Has to come before the logarithm, which is minus infinity for zero. Negative zero compares
    // equal and so prints without its sign.
    if (x == 0.0) return "0.0";
    const double lg = std::floor(std::log10(std::fabs(x)));
    const int e = lg >= 2147483647.0    ? std::numeric_limits<int>::max()
                  : lg <= -2147483648.0 ? std::numeric_limits<int>::min()
                                        : static_cast<int>(lg);
    // Six significant digits: 1234.5 has e = 3, so two decimals give 1234.50, trimmed to 1234.5.
    // At e = 5 no decimals are left and with_point supplies the .0.
    if (e >= -5 && e <= 5) return with_point(fixed(x, 5 - e));

    // The mantissa divides by 10^e built by repeated multiplication. Below
    // 1e-300 the power itself would overflow to infinity (and the mantissa
    // with it), so such numbers are first scaled up by an exact-enough 1e20.
    double scaled = x;
    int rest = e;
    if (e < -300) {
        scaled = x * 1e20;
        // The exponent moves with the scaling: 5e-324 has e = -324, so the scaled number is
        // divided by 1e-304. The printed exponent still comes from e.
        rest = e + 20;
    }
    double power = 1.0;
    const int steps = rest < 0 ? -rest : rest;
    for (int i = 0; i < steps; ++i) power *= 10.0;
    if (rest < 0) power = 1.0 / power;
    // 1234567.0 has e = 6: the quotient 1.234567 rounds to 1.23457 and the result is 1.23457e+006.
    std::string out = with_point(fixed(scaled / power, 5));
    out += 'e';
    out += e >= 0 ? '+' : '-';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", e >= 0 ? e : -e);
    out += digits;
    return out;
}

void cut_to_limit(std::string& text) {
    if (text.size() <= kPrintTextLimit) return;
    // text[end] is the first byte to be dropped; it exists because the size is over the limit.
    std::size_t end = kPrintTextLimit;
    // Step back over continuation bytes so the cut never splits a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

std::string print_output(PrintStyle style, const Value& value) {
    switch (style) {
    case PrintStyle::Prin1:
        return to_text(value, true);
    case PrintStyle::Princ:
        return to_text(value, false);
    case PrintStyle::Print:
        // The newline and the space are added after the cut, so this result can be two bytes
        // longer than kPrintTextLimit.
        return "\n" + to_text(value, true) + " ";
    }
    return {};
}

namespace {

zendral_base::Result<Value, LispError> to_string_builtin(std::span<const Value> args, bool readable) {
    if (auto count = arity(args.size(), 1, 1)) return zendral_base::fail(*count);
    return Value::str(to_text(args[0], readable));
}

} // namespace

zendral_base::Result<Value, LispError> vl_prin1_to_string(std::span<const Value> args) {
    return to_string_builtin(args, true);
}

zendral_base::Result<Value, LispError> vl_princ_to_string(std::span<const Value> args) {
    return to_string_builtin(args, false);
}

} // namespace zendral_engine::lisp
