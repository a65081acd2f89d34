/*
 * Implements the numeric built-ins on 32-bit INTs and double reals. Exported functions either do
 * their own work or pass the arguments to a shared helper with a flag or operator: arith,
 * num_min_max, num_compare, num_bitwise or num_root_or_log. Integer sums, differences and products
 * are computed on unsigned bits through num_bits and num_wrap, so they wrap on overflow. An
 * operation with a mixed number type widens to double through num_real, and several real functions
 * turn a result that is not finite into an error through num_finite.
 */
#include "lisp/numeric.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;

LispError num_type_error(const Value& v) {
    return LispError::bad_arg("numberp", v);
}
LispError num_fixnum_error(const Value& v) {
    return LispError::bad_arg("fixnump", v);
}
LispError num_divide_by_zero() {
    return LispError::catchable("divide by zero");
}
LispError num_undefined() {
    return LispError::catchable("function undefined for argument");
}

Value num_truth(bool yes) {
    return yes ? Value::sym("T") : Value();
}

// Every 32-bit integer has an exact double, so widening loses nothing. An empty result means the
// value is no number, and the caller reports it.
std::optional<double> num_real(const Value& v) {
    if (const Int* i = v.get<Int>()) return static_cast<double>(i->value);
    if (const Real* r = v.get<Real>()) return r->value;
    return std::nullopt;
}

// True for an empty span as well, so callers that read args[0] afterwards must deal with the empty
// case first.
bool num_all_int(std::span<const Value> args) {
    for (const Value& v : args)
        if (v.kind() != Kind::Int) return false;
    return true;
}

// Integer operations on the 32-bit pattern, so that overflow wraps instead of
// being undefined.
std::int32_t num_wrap(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}
std::uint32_t num_bits(std::int32_t n) {
    return static_cast<std::uint32_t>(n);
}

// Catches overflow and NaN after the calculation instead of testing each function's limits: (exp
// 1000) becomes infinite and is reported as undefined.
NumResult num_finite(double x) {
    if (!std::isfinite(x)) return fail(num_undefined());
    return Value::real(x);
}

// The one argument of a function of exactly one number, as a real.
zendral_base::Result<double, LispError> num_single(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    auto x = num_real(args[0]);
    if (!x) return fail(num_type_error(args[0]));
    return *x;
}

// The four operators share one scheme: the choice between integer and real
// arithmetic is made once for the whole call.
NumResult arith(std::span<const Value> args, char op) {
    // An empty sum or difference is 0 and an empty product is 1. div rejects an empty call itself,
    // so the 0 is not reached for '/'.
    if (args.empty()) return Value::integer(op == '*' ? 1 : 0);

    // One real anywhere makes every step real: (/ 7 2) is 3, while (/ 7 2 1.0) is 3.5, because 7
    // and 2 are already divided as reals.
    if (num_all_int(args)) {
        std::int32_t acc = args[0].get<Int>()->value;
        // A single argument is negated by '-' and returned unchanged by the other operators,
        // including '/', which does not form a reciprocal. Negating -2147483648 wraps back to
        // itself.
        if (args.size() == 1) return Value::integer(op == '-' ? num_wrap(0u - num_bits(acc)) : acc);
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::int32_t n = args[i].get<Int>()->value;
            switch (op) {
            case '+':
                // Going through unsigned bits makes 2147483647 + 1 come out as -2147483648.
                acc = num_wrap(num_bits(acc) + num_bits(n));
                break;
            case '-':
                acc = num_wrap(num_bits(acc) - num_bits(n));
                break;
            case '*':
                acc = num_wrap(num_bits(acc) * num_bits(n));
                break;
            default:
                // Must come before the division, since integer division by zero is undefined in
                // C++. The quotient below drops its fraction toward zero, so -7 / 2 gives -3.
                if (n == 0) return fail(num_divide_by_zero());
                // The one quotient that does not fit: INT_MIN / -1 wraps back.
                acc = n == -1 ? num_wrap(0u - num_bits(acc)) : acc / n;
                break;
            }
        }
        return Value::integer(acc);
    }

    auto first = num_real(args[0]);
    if (!first) return fail(num_type_error(args[0]));
    double acc = *first;
    if (args.size() == 1) return Value::real(op == '-' ? -acc : acc);
    // Arguments are checked only as they are reached, so (/ 1 0 "a") reports the zero divisor and
    // not the string.
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto x = num_real(args[i]);
        if (!x) return fail(num_type_error(args[i]));
        switch (op) {
        case '+':
            acc += *x;
            break;
        case '-':
            acc -= *x;
            break;
        case '*':
            acc *= *x;
            break;
        default:
            if (*x == 0.0) return fail(num_divide_by_zero());
            acc /= *x;
            break;
        }
    }
    return Value::real(acc);
}

// The comparison runs in doubles for either kind, and the result's kind depends on all arguments,
// not on the winner: (max 3 2.5) gives 3.0.
NumResult num_min_max(std::span<const Value> args, bool want_max) {
    if (args.empty()) return fail(too_few());
    const bool all_int = num_all_int(args);
    auto first = num_real(args[0]);
    if (!first) return fail(num_type_error(args[0]));
    double best = *first;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto x = num_real(args[i]);
        if (!x) return fail(num_type_error(args[i]));
        // A NaN compares false both ways, so it neither replaces nor is replaced.
        if (want_max ? *x > best : *x < best) best = *x;
    }
    // The cast back is exact, because best is then one of the original 32-bit integers.
    if (all_int) return Value::integer(static_cast<std::int32_t>(best));
    return Value::real(best);
}

enum class NumRelation { Eq, Ne, Lt, Gt, Le, Ge };

// Used with int for the result of a string comparison against 0 and with double for numbers, so
// both follow the same six relations.
template <class T>
bool num_holds(NumRelation rel, const T& a, const T& b) {
    switch (rel) {
    case NumRelation::Eq:
        return a == b;
    case NumRelation::Ne:
        return a != b;
    case NumRelation::Lt:
        return a < b;
    case NumRelation::Gt:
        return a > b;
    case NumRelation::Le:
        return a <= b;
    case NumRelation::Ge:
        return a >= b;
    }
    return false;
}

// Only neighbours are compared, so (/= 1 2 1) is true: 1 differs from 2 and 2 from 1. A single
// argument of any kind gives T, because there is no pair to check.
NumResult num_compare(std::span<const Value> args, NumRelation rel) {
    if (args.empty()) return fail(too_few());
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Value& left = args[i - 1];
        const Value& right = args[i];
        const Str* ls = left.get<Str>();
        const Str* rs = right.get<Str>();
        bool holds = false;
        if (ls && rs) {
            // string_view compares as unsigned bytes, the shorter prefix first.
            holds = num_holds(rel, ls->view().compare(rs->view()), 0);
        } else {
            // Reached unless both sides are strings. In a string and number pair the string is the
            // value named in the error; if neither is a number, the left one is.
            auto a = num_real(left);
            if (!a) return fail(num_type_error(left));
            auto b = num_real(right);
            if (!b) return fail(num_type_error(right));
            // NaN is refused because its ordered comparisons are all false, which would pass for
            // an ordinary nil.
            if (std::isnan(*a) || std::isnan(*b))
                return fail(LispError::catchable("bad argument value"));
            holds = num_holds(rel, *a, *b);
        }
        // The first pair that fails settles the answer, so later arguments are not type checked:
        // (< 2 1 "a") is nil.
        if (!holds) return Value();
    }
    return num_truth(true);
}

// The arguments of LOGAND and LOGIOR, checked to be INTs.
NumResult num_bitwise(std::span<const Value> args, bool is_and) {
    if (args.empty()) return Value::integer(0);
    // Starts from the value that leaves the other operand unchanged: all ones for AND, zero for
    // OR. So (logand 12 10) is 8 and (logior 12 10) is 14. An empty call has returned 0 above, for
    // AND too.
    std::uint32_t acc = is_and ? 0xFFFFFFFFu : 0u;
    for (const Value& v : args) {
        const Int* n = v.get<Int>();
        if (!n) return fail(num_fixnum_error(v));
        acc = is_and ? acc & num_bits(n->value) : acc | num_bits(n->value);
    }
    return Value::integer(num_wrap(acc));
}

// SQRT and LOG: the domain of the first argument is checked before the count.
NumResult num_root_or_log(std::span<const Value> args, bool is_log) {
    // A call without arguments is treated as if nil had been passed, so it fails as a type error
    // instead of a count error.
    const Value first = args.empty() ? Value() : args[0];
    auto x = num_real(first);
    if (!x) return fail(num_type_error(first));
    // Zero is allowed for a square root but not for a logarithm. A NaN passes this test, as it
    // compares false, and is caught by num_finite.
    if (is_log ? *x <= 0.0 : *x < 0.0) return fail(num_undefined());
    if (args.size() > 1) return fail(too_many());
    return num_finite(is_log ? std::log(*x) : std::sqrt(*x));
}

} // namespace

NumResult add(std::span<const Value> args) {
    return arith(args, '+');
}
NumResult sub(std::span<const Value> args) {
    return arith(args, '-');
}
NumResult mul(std::span<const Value> args) {
    return arith(args, '*');
}
NumResult div(std::span<const Value> args) {
    // Needed because arith would answer 0 for an empty call.
    if (args.empty()) return fail(too_few());
    return arith(args, '/');
}

NumResult rem(std::span<const Value> args) {
    if (args.empty()) return fail(too_few());
    if (num_all_int(args)) {
        std::int32_t acc = args[0].get<Int>()->value;
        // Folds from the left: (rem 17 10 4) takes 17 % 10 = 7 and then 7 % 4 = 3. A result that
        // is not zero has the sign of the dividend, so -7 and 3 give -1. A single argument comes
        // back unchanged.
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::int32_t n = args[i].get<Int>()->value;
            if (n == 0) return fail(num_divide_by_zero());
            // INT_MIN % -1 overflows in C++; the remainder is 0 for any dividend.
            acc = n == -1 ? 0 : acc % n;
        }
        return Value::integer(acc);
    }
    auto first = num_real(args[0]);
    if (!first) return fail(num_type_error(args[0]));
    double acc = *first;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto x = num_real(args[i]);
        if (!x) return fail(num_type_error(args[i]));
        if (*x == 0.0) return fail(num_divide_by_zero());
        // fmod also takes the dividend's sign, so real and integer calls agree on it: 7.5 and 2
        // give 1.5.
        acc = std::fmod(acc, *x);
    }
    return Value::real(acc);
}

NumResult one_plus(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    // A loop counter is an INT: step it directly rather than build the pair
    // for arith (the same wrapping sum).
    if (const Int* n = args[0].get<Int>()) return Value::integer(num_wrap(num_bits(n->value) + 1u));
    // Reals take this way, and so do values that are no number, for which arith supplies the type
    // error.
    const Value pair[] = {args[0], Value::integer(1)};
    return arith(pair, '+');
}
NumResult one_minus(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    // The mirror of one_plus: -2147483648 wraps to 2147483647.
    if (const Int* n = args[0].get<Int>()) return Value::integer(num_wrap(num_bits(n->value) - 1u));
    const Value pair[] = {args[0], Value::integer(1)};
    return arith(pair, '-');
}

NumResult abs_fn(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    // The magnitude of -2147483648 does not fit, so that one value wraps back and stays negative.
    if (const Int* n = args[0].get<Int>())
        return Value::integer(n->value < 0 ? num_wrap(0u - num_bits(n->value)) : n->value);
    if (const Real* r = args[0].get<Real>()) return Value::real(std::fabs(r->value));
    return fail(num_type_error(args[0]));
}

NumResult min_fn(std::span<const Value> args) {
    return num_min_max(args, false);
}
NumResult max_fn(std::span<const Value> args) {
    return num_min_max(args, true);
}

NumResult sqrt_fn(std::span<const Value> args) {
    return num_root_or_log(args, false);
}
NumResult log_fn(std::span<const Value> args) {
    return num_root_or_log(args, true);
}

NumResult exp_fn(std::span<const Value> args) {
    auto x = num_single(args);
    if (!x) return fail(x.error());
    return num_finite(std::exp(*x));
}
NumResult sin_fn(std::span<const Value> args) {
    // An infinite argument makes the sine NaN, which num_finite then reports as an error.
    auto x = num_single(args);
    if (!x) return fail(x.error());
    return num_finite(std::sin(*x));
}
NumResult cos_fn(std::span<const Value> args) {
    auto x = num_single(args);
    if (!x) return fail(x.error());
    return num_finite(std::cos(*x));
}

NumResult atan_fn(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 2)) return fail(*count);
    auto y = num_real(args[0]);
    if (!y) return fail(num_type_error(args[0]));
    if (args.size() == 1) return Value::real(std::atan(*y));
    auto x = num_real(args[1]);
    if (!x) return fail(num_type_error(args[1]));
    // Two arguments are y and then x, and their signs choose the quadrant: (atan 1 -1) is about
    // 2.356, while the quotient -1 alone would give about -0.785.
    return Value::real(std::atan2(*y, *x));
}

NumResult expt(std::span<const Value> args) {
    if (auto count = arity(args.size(), 2, 2)) return fail(*count);
    const Int* base = args[0].get<Int>();
    const Int* power = args[1].get<Int>();
    // Only INTs with a power of zero or more stay integer. A negative power falls through to pow,
    // so (expt 2 -1) is 0.5, and (expt 0 -1) becomes infinite and fails.
    if (base && power && power->value >= 0) {
        std::uint32_t result = 1;
        std::uint32_t square = num_bits(base->value);
        // Squares repeatedly, one step for each bit of the power. For 3 to the 5th, binary 101,
        // result becomes 3, is left alone while square grows to 81, then becomes 243. A power of 0
        // skips the loop and gives 1. Products wrap, so 2 to the 31st is -2147483648 and 2 to the
        // 32nd is 0.
        for (std::uint32_t k = num_bits(power->value); k != 0; k >>= 1) {
            if (k & 1u) result *= square;
            square *= square;
        }
        return Value::integer(num_wrap(result));
    }
    auto b = num_real(args[0]);
    if (!b) return fail(num_type_error(args[0]));
    auto p = num_real(args[1]);
    if (!p) return fail(num_type_error(args[1]));
    return num_finite(std::pow(*b, *p));
}

NumResult fix(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    if (args[0].kind() == Kind::Int) return args[0];
    const Real* r = args[0].get<Real>();
    if (!r) return fail(num_type_error(args[0]));
    // Cuts toward zero, so -2.7 becomes -2.
    const double whole = std::trunc(r->value);
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. Testing the truncated value lets 2147483647.9 through as 2147483647. Anything
    // larger, and NaN, stays a real.
    if (std::isfinite(whole) && whole >= -2147483648.0 && whole <= 2147483647.0)
        return Value::integer(static_cast<std::int32_t>(whole));
    return Value::real(whole);
}

NumResult float_fn(std::span<const Value> args) {
    auto x = num_single(args);
    if (!x) return fail(x.error());
    return Value::real(*x);
}

NumResult gcd(std::span<const Value> args) {
    if (auto count = arity(args.size(), 2, 2)) return fail(*count);
    const Int* a = args[0].get<Int>();
    if (!a) return fail(num_fixnum_error(args[0]));
    const Int* b = args[1].get<Int>();
    if (!b) return fail(num_fixnum_error(args[1]));
    // Zero with zero has no greatest common divisor; with one zero the result is the other
    // magnitude.
    if (a->value == 0 && b->value == 0) return fail(LispError::catchable("bad argument value: 0"));
    // Magnitudes as 64-bit numbers, so that of -2147483648 is exact.
    auto magnitude = [](std::int32_t n) {
        return n < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(n))
                     : static_cast<std::uint64_t>(n);
    };
    std::uint64_t x = magnitude(a->value);
    std::uint64_t y = magnitude(b->value);
    // Euclid's algorithm on (x, y): 12 and 18 go to (18, 12), (12, 6) and (6, 0), giving 6. The
    // order of the arguments does not matter, as a smaller x is swapped in the first round.
    while (y != 0) {
        const std::uint64_t r = x % y;
        x = y;
        y = r;
    }
    // Only 2147483648 can exceed the INT range, as when both arguments are -2147483648 or one of
    // them is 0; it is capped at 2147483647.
    return Value::integer(static_cast<std::int32_t>(x > 2147483647u ? 2147483647u : x));
}

NumResult logand(std::span<const Value> args) {
    return num_bitwise(args, true);
}
NumResult logior(std::span<const Value> args) {
    return num_bitwise(args, false);
}

NumResult lsh(std::span<const Value> args) {
    if (args.size() > 2) return fail(too_many());
    if (args.empty()) return Value::integer(0);
    const Int* n = args[0].get<Int>();
    if (!n) return fail(num_fixnum_error(args[0]));
    if (args.size() == 1) return args[0];
    const Int* shift = args[1].get<Int>();
    if (!shift) return fail(num_fixnum_error(args[1]));
    const std::int32_t k = shift->value;
    // C++ leaves a shift by the full width or more undefined, so these counts are answered here.
    // It also keeps -k below 32 in the shift to the right.
    if (k >= 32 || k <= -32) return Value::integer(0);
    const std::uint32_t bits = num_bits(n->value);
    // A negative count shifts right. The shift is on unsigned bits, so zeros come in at the top
    // and the sign is not kept: (lsh -1 -1) is 2147483647. To the left, (lsh 1 31) reaches the
    // sign bit and gives -2147483648.
    return Value::integer(num_wrap(k >= 0 ? bits << k : bits >> -k));
}

NumResult lognot(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    const Int* n = args[0].get<Int>();
    if (!n) return fail(num_fixnum_error(args[0]));
    // Flipping all 32 bits equals -n - 1, so 5 gives -6.
    return Value::integer(num_wrap(~num_bits(n->value)));
}

NumResult num_eq(std::span<const Value> args) {
    return num_compare(args, NumRelation::Eq);
}
NumResult num_ne(std::span<const Value> args) {
    return num_compare(args, NumRelation::Ne);
}
NumResult lt(std::span<const Value> args) {
    return num_compare(args, NumRelation::Lt);
}
NumResult gt(std::span<const Value> args) {
    return num_compare(args, NumRelation::Gt);
}
NumResult le(std::span<const Value> args) {
    return num_compare(args, NumRelation::Le);
}
NumResult ge(std::span<const Value> args) {
    return num_compare(args, NumRelation::Ge);
}

NumResult zerop(std::span<const Value> args) {
    auto x = num_single(args);
    if (!x) return fail(x.error());
    // Negative zero counts as zero here, and minusp answers nil for it.
    return num_truth(*x == 0.0);
}
NumResult minusp(std::span<const Value> args) {
    auto x = num_single(args);
    if (!x) return fail(x.error());
    return num_truth(*x < 0.0);
}

NumResult numberp(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    // Accepts a value of any kind and answers nil instead of failing, so it can guard a call to
    // the functions above.
    return num_truth(args[0].kind() == Kind::Int || args[0].kind() == Kind::Real);
}

} // namespace zendral_engine::lisp
