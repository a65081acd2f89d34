/*
 * Implements the list built-ins over an argument span: a call that takes a fixed number of
 * arguments checks the count first, then the kinds it needs, and reports a mismatch as a LispError
 * in the result. The car and cdr family is one walker, cxr, driven by a path string. Searching and
 * replacing calls share lists_equal, so they agree on what a match is, and the predicates turn a
 * bool into T or nil through lists_truth. Derived lists are gathered in a vector first and made
 * into a Value at the end, so a failure part way leaves nothing behind.
 */
#include "lisp/lists.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;

// False is the default Value, which is nil, so a predicate result can be used directly as a
// condition.
Value lists_truth(bool b) {
    return b ? Value::sym("T") : Value();
}

// The zero fuzz means no tolerance between reals. Changing it would alter member, assoc, subst,
// vl_position and vl_remove together; equal_fn passes its own fuzz and would not follow.
bool lists_equal(const Value& a, const Value& b) {
    return equal_depth(a, b, 0, 0.0);
}

// Counts are INTs; a count past the largest INT stays there.
Value lists_count_value(std::uint64_t n) {
    constexpr std::uint64_t most = std::numeric_limits<std::int32_t>::max();
    // The comparison is made in 64 bits before narrowing: a count of 2147483648 gives 2147483647
    // instead of turning negative in the cast.
    return Value::integer(static_cast<std::int32_t>(n < most ? n : most));
}

std::uint64_t lists_count(const Value& items) {
    std::uint64_t n = 0;
    ListIter it = items.iter();
    while (it.next()) ++n;
    return n;
}

} // namespace

ValueResult cxr(std::span<const Value> args, std::string_view path) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    Value current = args[0];
    // Letters are taken from the right, as in the Lisp names. For "ad" on (1 2 3), d gives (2 3)
    // and then a gives 2.
    for (auto letter = path.rbegin(); letter != path.rend(); ++letter) {
        // Nil has to be tested before the kind check, which would otherwise reject it. Leaving the
        // loop answers nil for all remaining letters, so CADDR of a one-element list is nil and
        // not an error.
        if (current.is_nil()) break;
        // The error carries the value reached, not the original argument: CDDR of (1 . 2) steps to
        // 2 and then fails naming 2.
        if (current.kind() != Kind::List) return fail(LispError::bad_arg("consp", current));
        current = *letter == 'a' ? current.car() : current.cdr();
    }
    return current;
}

ValueResult car(std::span<const Value> args) {
    return cxr(args, "a");
}
ValueResult cdr(std::span<const Value> args) {
    return cxr(args, "d");
}
ValueResult caar(std::span<const Value> args) {
    return cxr(args, "aa");
}
ValueResult cadr(std::span<const Value> args) {
    return cxr(args, "ad");
}
ValueResult cdar(std::span<const Value> args) {
    return cxr(args, "da");
}
ValueResult cddr(std::span<const Value> args) {
    return cxr(args, "dd");
}
ValueResult caaar(std::span<const Value> args) {
    return cxr(args, "aaa");
}
ValueResult caadr(std::span<const Value> args) {
    return cxr(args, "aad");
}
ValueResult cadar(std::span<const Value> args) {
    return cxr(args, "ada");
}
ValueResult caddr(std::span<const Value> args) {
    return cxr(args, "add");
}
ValueResult cdaar(std::span<const Value> args) {
    return cxr(args, "daa");
}
ValueResult cdadr(std::span<const Value> args) {
    return cxr(args, "dad");
}
ValueResult cddar(std::span<const Value> args) {
    return cxr(args, "dda");
}
ValueResult cdddr(std::span<const Value> args) {
    return cxr(args, "ddd");
}
ValueResult cadddr(std::span<const Value> args) {
    return cxr(args, "addd");
}
ValueResult cddddr(std::span<const Value> args) {
    return cxr(args, "dddd");
}

ValueResult cons(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    return Value::cons(args[0], args[1]);
}

ValueResult list(std::span<const Value> args) {
    return Value::list({args.begin(), args.end()});
}

ValueResult append(std::span<const Value> args) {
    std::vector<Value> all;
    for (const Value& a : args) {
        // Arguments are checked as they are reached, and the first one that is no proper list ends
        // the call; what was gathered so far is dropped with the vector.
        if (!a.is_list()) return fail(LispError::bad_arg("listp", a));
        ListIter it = a.iter();
        while (auto x = it.next()) all.push_back(std::move(*x));
    }
    return Value::list(std::move(all));
}

ValueResult reverse(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    if (!args[0].is_list()) return fail(LispError::bad_arg("listp", args[0]));
    // The elements are copied out before being laid down backwards, so the argument keeps its own
    // order.
    std::vector<Value> elements = args[0].to_vec();
    return Value::list({elements.rbegin(), elements.rend()});
}

ValueResult length(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    if (!args[0].is_list()) return fail(LispError::bad_arg("listp", args[0]));
    return lists_count_value(lists_count(args[0]));
}

ValueResult nth(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    const Int* index = args[0].get<Int>();
    if (!index) return fail(LispError::bad_arg("fixnump", args[0]));
    // A negative index must leave here: the skipping loop would not run for it, and the first
    // element would be returned.
    if (index->value < 0) return Value();
    ListIter it = args[1].iter();
    // Skips index elements, so that the next one is the answer. For index 2 on (a b c), a and b
    // are dropped and c is returned; running out while skipping gives nil.
    for (std::int32_t i = 0; i < index->value; ++i) {
        if (!it.next()) return Value();
    }
    return it.next().value_or(Value());
}

ValueResult last(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    if (!args[0].is_list()) return fail(LispError::bad_arg("listp", args[0]));
    // Starts as nil, which is what an empty list returns. Each element then overwrites the one
    // before, so the whole list is walked.
    Value result;
    ListIter it = args[0].iter();
    while (auto x = it.next()) result = std::move(*x);
    return result;
}

ValueResult member(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    // Steps through the cells themselves because the result is a cell, sharing its tail with the
    // argument. The loop ends at the first cdr that is not a cell, so an atom argument gives nil,
    // and the end of a dotted list is neither compared nor an error.
    for (Value rest = args[1]; rest.kind() == Kind::List; rest = rest.cdr()) {
        // Charged for each cell visited, before its comparison, so a long search counts in
        // proportion to its length.
        charge_work(1);
        if (lists_equal(rest.car(), args[0])) return rest;
    }
    return Value();
}

ValueResult assoc(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    ListIter it = args[1].iter();
    while (auto element = it.next()) {
        // The kind test guards the car call and must stay first. The matching element is returned
        // whole, key included: key b in ((a 1) (b 2)) gives (b 2).
        if (element->kind() == Kind::List && lists_equal(element->car(), args[0]))
            return std::move(*element);
    }
    return Value();
}

ValueResult subst(std::span<const Value> args) {
    if (auto e = arity(args.size(), 3, 3)) return fail(*e);
    const Value& replacement = args[0];
    const Value& old = args[1];
    // Without a proper list there are no elements to go through, so the value is compared once as
    // a whole.
    if (!args[2].is_list()) return lists_equal(args[2], old) ? replacement : args[2];
    // Elements are compared whole and never entered: replacing 1 by 9 in (1 (1) 2) gives (9 (1)
    // 2).
    std::vector<Value> out;
    ListIter it = args[2].iter();
    while (auto x = it.next()) out.push_back(lists_equal(*x, old) ? replacement : std::move(*x));
    return Value::list(std::move(out));
}

ValueResult vl_position(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    // Positions count from zero and the first match wins: b in (a b c b) gives 1. No match gives
    // nil, which differs from position 0.
    std::uint64_t index = 0;
    ListIter it = args[1].iter();
    while (auto x = it.next()) {
        if (lists_equal(*x, args[0])) return lists_count_value(index);
        ++index;
    }
    return Value();
}

ValueResult vl_remove(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    if (!args[1].is_list()) return fail(LispError::bad_arg("listp", args[1]));
    std::vector<Value> kept;
    ListIter it = args[1].iter();
    while (auto x = it.next()) {
        // Drops every match, not just the first, and keeps the others in their order.
        if (!lists_equal(*x, args[0])) kept.push_back(std::move(*x));
    }
    return Value::list(std::move(kept));
}

ValueResult vl_list_length(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    // This is the difference from length, which fails for the same argument.
    if (!args[0].is_list()) return Value();
    return lists_count_value(lists_count(args[0]));
}

ValueResult atom(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    // The exact opposite of consp, so nil counts as an atom here although listp accepts it too.
    return lists_truth(args[0].kind() != Kind::List);
}

ValueResult listp(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    // Nil is tested separately from Kind::List. A dotted pair passes as well, since only the kind
    // is looked at, unlike the is_list checks of append or length.
    return lists_truth(args[0].is_nil() || args[0].kind() == Kind::List);
}

ValueResult consp(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    return lists_truth(args[0].kind() == Kind::List);
}

ValueResult null(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    return lists_truth(args[0].is_nil());
}

ValueResult eq_fn(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    return lists_truth(eq(args[0], args[1]));
}

ValueResult equal_fn(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 3)) return fail(*e);
    // Stays zero when no third argument is given, which makes the two-argument call the same
    // comparison as lists_equal.
    double fuzz = 0.0;
    if (args.size() == 3) {
        // An INT fuzz is widened to a real. Any other kind fails before the comparison starts,
        // even if the two values are the same.
        if (const Int* n = args[2].get<Int>())
            fuzz = n->value;
        else if (const Real* x = args[2].get<Real>())
            fuzz = x->value;
        else
            return fail(LispError::bad_arg("numberp", args[2]));
    }
    return lists_truth(equal_depth(args[0], args[1], 0, fuzz));
}

} // namespace zendral_engine::lisp
