/*
 * Splits each conversion into leaves and containers. A leaf passes through one switch on its kind,
 * while a container becomes a frame on an explicit stack whose top is the one being worked on.
 * to_json writes children in place inside the growing result, so a frame there needs just a
 * pointer and an iterator. from_json collects finished children in the frame and builds the list
 * once they are complete, handing it to the frame below.
 */
#include "lisp/drawing/json_bridge.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/lisp/print.hpp"

namespace zendral_engine::lisp::drawing {

namespace {

using nlohmann::json;

// Everything but a list.
json bridge_atom_to_json(const Value& v) {
    switch (v.kind()) {
    case Kind::Nil: return nullptr;
    case Kind::Int: return v.get<Int>()->value;
    case Kind::Real: {
        const double x = v.get<Real>()->value;
        // JSON has no notation for NaN or infinity, so both become null and read back as nil.
        if (!std::isfinite(x)) return nullptr;
        return x;
    }
    case Kind::Str: return std::string(v.get<Str>()->view());
    default: return to_text(v, false);
    }
}

// Everything but an array.
Value bridge_scalar_to_lisp(const json& j) {
    switch (j.type()) {
    case json::value_t::boolean: return Value::integer(j.get<bool>() ? 1 : 0);
    // nlohmann's parser stores non-negative integers as unsigned and negative ones as signed, so
    // plain integers arrive through both this case and the next.
    case json::value_t::number_unsigned: {
        const std::uint64_t n = j.get<std::uint64_t>();
        // 2147483647 stays an INT; 2147483648 becomes the REAL 2147483648.0. Above 2^53 the
        // conversion to double may round.
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return Value::integer(static_cast<std::int32_t>(n));
        return Value::real(static_cast<double>(n));
    }
    case json::value_t::number_integer: {
        const std::int64_t n = j.get<std::int64_t>();
        if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
            return Value::integer(static_cast<std::int32_t>(n));
        return Value::real(static_cast<double>(n));
    }
    case json::value_t::number_float: return Value::real(j.get<double>());
    case json::value_t::string: return Value::str(j.get<std::string>());
    case json::value_t::object: return Value::str(j.dump());
    default: return Value();
    }
}

} // namespace

// Both directions walk nested lists and arrays with a stack of their own, so
// a structure nested a million levels deep converts like a flat one.
json to_json(const Value& value) {
    if (value.kind() != Kind::List) return bridge_atom_to_json(value);
    struct Open {
        json* array;
        ListIter rest;
    };
    json root = json::array();
    std::vector<Open> open;
    open.push_back({&root, ListIter(value)});
    while (!open.empty()) {
        json* array = open.back().array;
        // The iterator lives in the frame, so a parent resumes behind the child list once that
        // child's frame is popped.
        std::optional<Value> element = open.back().rest.next();
        if (!element) {
            open.pop_back();
            continue;
        }
        if (element->kind() == Kind::List) {
            array->push_back(json::array());
            // The parent array gets nothing more until this child is done, so
            // the pointer stays good.
            open.push_back({&array->back(), ListIter(*element)});
        } else {
            array->push_back(bridge_atom_to_json(*element));
        }
    }
    return root;
}

Value from_json(const json& value) {
    if (!value.is_array()) return bridge_scalar_to_lisp(value);
    struct Open {
        const json* array;
        std::size_t next = 0;
        std::vector<Value> done;
    };
    std::vector<Open> open;
    open.push_back({&value, 0, {}});
    Value finished;
    while (true) {
        Open& top = open.back();
        // True at once for an empty array. For [[1, 2], "x"] the inner frame ends first and its
        // list joins the outer frame's done before "x" is read, which keeps the order.
        if (top.next == top.array->size()) {
            finished = Value::list(std::move(top.done));
            open.pop_back();
            if (open.empty()) return finished;
            open.back().done.push_back(std::move(finished));
            continue;
        }
        // The index advances before a child is pushed, because the push can move the frames and
        // leave top dangling; top is not touched after it.
        const json& element = (*top.array)[top.next++];
        if (element.is_array()) {
            Open child{&element, 0, {}};
            child.done.reserve(element.size());
            open.push_back(std::move(child));
        } else {
            top.done.push_back(bridge_scalar_to_lisp(element));
        }
    }
}

} // namespace zendral_engine::lisp::drawing
