/*
 * Runs Lisp functions over list elements and sorts lists. The function argument is resolved
 * through callable before any element is visited; mapcar then returns a flow::Map for the
 * evaluator, while the others call back through ctx.call_sync. A failing callback ends a scan at
 * once, whereas a sort finishes its merge before reporting the error. The remove and every/some
 * pairs each share one body, switched by a bool. Work outside the callbacks is reported with
 * charge_work.
 */
#include "lisp/higher_order.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lisp/builtins.hpp"
#include "zendral_engine/text/unicode_lower.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using FlowResult = zendral_base::Result<Flow, LispError>;

// Merges the two sorted halves of each range, calling the order with the
// right element first. Once a call has failed no further call is made and
// the left element is taken, so the merge still runs to its end.
struct OrderSort {
    Ctx& ctx;
    // Held by reference, so the resolved function must outlive the sorter; vl_sort keeps it in a
    // local for that reason.
    const Value& order;
    std::optional<LispError> first_error;

    bool right_first(const Value& left, const Value& right) {
        if (first_error) return false;
        // The arguments are swapped on purpose: for left 2 and right 1 under <, the call is (< 1
        // 2), which is true and moves 1 forward. Equal elements give nil under a strict order, so
        // the left one stays first.
        auto r = ctx.call_sync(order, {right, left});
        if (!r) {
            first_error = r.error();
            return false;
        }
        return !r->is_nil();
    }

    void merge_sort(std::vector<Value>& items) {
        if (items.size() < 2) return;
        // Each level moves every element once (the calls of the order count
        // their own steps).
        charge_work(items.size());
        const auto half = static_cast<std::ptrdiff_t>(items.size() / 2);
        // The halves are copies, which lets the merge overwrite items from the front while both
        // are still being read. With three items the left half gets one and the right half two.
        std::vector<Value> left(items.begin(), items.begin() + half);
        std::vector<Value> right(items.begin() + half, items.end());
        merge_sort(left);
        merge_sort(right);
        std::size_t i = 0;
        std::size_t j = 0;
        std::size_t out = 0;
        while (i < left.size() && j < right.size()) {
            if (right_first(left[i], right[j]))
                items[out++] = std::move(right[j++]);
            else
                items[out++] = std::move(left[i++]);
        }
        while (i < left.size()) items[out++] = std::move(left[i++]);
        while (j < right.size()) items[out++] = std::move(right[j++]);
    }
};

// Removes (keep_if_true clear) or keeps (set) the elements the function
// accepts.
FlowResult filter_elements(Ctx& ctx, std::vector<Value>& args, bool keep_if_true) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    if (!args[1].is_list()) return fail(LispError::bad_arg("listp", args[1]));
    std::vector<Value> kept;
    ListIter it = args[1].iter();
    while (auto x = it.next()) {
        // The call receives a copy of the element, so the original can still be moved into the
        // result afterwards.
        auto r = ctx.call_sync(*func, {*x});
        if (!r) return fail(r.error());
        // With keep_if_true clear, a nil answer compares as true != false and the element stays;
        // with it set, a nil answer compares as true != true and the element is dropped.
        if (r->is_nil() != keep_if_true) kept.push_back(std::move(*x));
    }
    return flow_value(Value::list(std::move(kept)));
}

FlowResult every_some(Ctx& ctx, std::vector<Value>& args, bool every) {
    if (args.size() < 2) return fail(too_few());
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    // These copies act as cursors, one per list, and step forward together after each call.
    std::vector<Value> lists(args.begin() + 1, args.end());
    for (;;) {
        const bool all = std::all_of(lists.begin(), lists.end(),
                                     [](const Value& l) { return l.kind() == Kind::List; });
        // The shortest list decides: (1 2 3) with (4 5) makes two calls. If a list has no first
        // element, no call is made and the answer is T for every, nil for some.
        if (!all) return flow_value(every ? Value::sym("T") : Value());
        charge_work(lists.size());
        std::vector<Value> cars;
        cars.reserve(lists.size());
        for (const Value& l : lists) cars.push_back(l.car());
        auto r = ctx.call_sync(*func, std::move(cars));
        if (!r) return fail(r.error());
        if (every && r->is_nil()) return flow_value(Value());
        // The function's own value is returned here, not T.
        if (!every && !r->is_nil()) return flow_value(std::move(*r));
        for (Value& l : lists) l = l.cdr();
    }
}

} // namespace

zendral_base::Result<Value, LispError> acad_strlsort(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    if (!args[0].is_list()) return fail(LispError::bad_arg("listp", args[0]));
    std::vector<Value> strings = args[0].to_vec();
    // All elements are checked before any is moved, so the loops below can rely on get<Str>()
    // succeeding.
    for (const Value& s : strings) {
        if (s.kind() != Kind::Str) return fail(LispError::bad_arg("stringp", s));
    }
    // Each string is lowered once, not at every comparison.
    const UnicodeLower lower;
    std::vector<std::pair<std::string, Value>> keyed;
    keyed.reserve(strings.size());
    std::uint64_t bytes = 0;
    for (Value& s : strings) {
        const std::string_view text = s.get<Str>()->view();
        bytes += text.size();
        // text views the string inside s. The key is complete before the pair takes over s,
        // because std::move by itself moves nothing.
        keyed.emplace_back(lower(text), std::move(s));
    }
    // Comparisons: about n log n of them, each reading its two keys.
    std::uint64_t levels = 1;
    while ((std::uint64_t{1} << levels) < keyed.size() && levels < 63) ++levels;
    // levels is the smallest power of two exponent, at least 1, that reaches the count: 1000
    // strings give 10, as 512 is too few and 1024 is enough. The charge is made before sorting
    // starts.
    charge_work(text_work(bytes) * levels + keyed.size() * levels);
    // std::string compares as unsigned bytes, a proper prefix first.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // strings still has its original size but holds moved-from values, so each slot is refilled in
    // sorted order.
    for (std::size_t i = 0; i < keyed.size(); ++i) strings[i] = std::move(keyed[i].second);
    return Value::list(std::move(strings));
}

FlowResult mapcar(Ctx& ctx, std::vector<Value> args) {
    if (args.size() < 2) return fail(too_few());
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    // An atom is an error here, unlike in every_some, where it simply ends the walk.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!args[i].is_list()) return fail(LispError::bad_arg("listp", args[i]));
    }
    return Flow{flow::Map{std::move(*func), {args.begin() + 1, args.end()}}};
}

// The list comes first and the function second, the reverse of the other built-ins here. The
// function is still resolved first, so its error wins when both arguments are bad.
FlowResult vl_sort(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto order = callable(*ctx.env, args[1]);
    if (!order) return fail(order.error());
    if (!args[0].is_list()) return fail(LispError::bad_arg("listp", args[0]));
    std::vector<Value> items = args[0].to_vec();
    OrderSort sorter{ctx, *order, std::nullopt};
    sorter.merge_sort(items);
    // The error must be checked before items is used, since after a failed call the merge went on
    // without consulting the order.
    if (sorter.first_error) return fail(std::move(*sorter.first_error));
    return flow_value(Value::list(std::move(items)));
}

FlowResult vl_remove_if(Ctx& ctx, std::vector<Value> args) {
    return filter_elements(ctx, args, false);
}

FlowResult vl_remove_if_not(Ctx& ctx, std::vector<Value> args) {
    return filter_elements(ctx, args, true);
}

FlowResult vl_member_if(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    // The second argument is not required to be a list: an atom skips the loop and gives nil. For
    // (1 2 3) and a function accepting 2, the result is (2 3).
    for (Value rest = args[1]; rest.kind() == Kind::List; rest = rest.cdr()) {
        charge_work(1);
        auto r = ctx.call_sync(*func, {rest.car()});
        if (!r) return fail(r.error());
        if (!r->is_nil()) return flow_value(std::move(rest));
    }
    return flow_value(Value());
}

FlowResult vl_every(Ctx& ctx, std::vector<Value> args) {
    return every_some(ctx, args, true);
}

FlowResult vl_some(Ctx& ctx, std::vector<Value> args) {
    return every_some(ctx, args, false);
}

} // namespace zendral_engine::lisp
