/*
 * Reads a group's value as an integer, a double or text by visiting whichever alternative its
 * variant holds, so callers need not check the kind first.
 */
#include "zendral_dxf/tag.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "number_text.hpp"
#include "value_kinds.hpp"
#include "zendral_base/overloaded.hpp"

namespace zendral_dxf {

// Depends on the code alone: a group the reader skipped holds empty text whatever kind its code
// has.
ValueKind kind_of(std::int32_t code) {
    return detail::kind_of_code(code);
}

std::int64_t Value::as_i64() const {
    // std::visit needs one return type from all branches, hence the explicit std::int64_t. NaN and
    // infinities become 0 before saturation.
    return std::visit(
        zendral_base::Overloaded{
            [](const Str& s) { return detail::text_to_i64(s.value); },
            [](Real r) { return std::isfinite(r.value) ? detail::saturate_i64(r.value) : 0; },
            [](Int i) { return i.value; },
            [](Bool b) { return std::int64_t{b.value ? 1 : 0}; },
            [](const Binary&) { return std::int64_t{0}; },
        },
        v);
}

// Binary comes back as stored, which for chunks read from binary files is uppercase hex.
std::string Value::as_str() const {
    return std::visit(zendral_base::Overloaded{
                          [](const Str& s) { return s.value; },
                          [](Real r) { return format_real(r.value); },
                          [](Int i) { return std::to_string(i.value); },
                          [](Bool b) { return std::string(b.value ? "1" : "0"); },
                          [](const Binary& b) { return b.value; },
                      },
                      v);
}

// Integers beyond 2^53 may round: 9007199254740993 gives 9007199254740992.0.
double Tag::f64() const {
    return std::visit(zendral_base::Overloaded{
                          [](const Value::Str& s) { return detail::text_to_f64(s.value); },
                          [](Value::Real r) { return std::isfinite(r.value) ? r.value : 0.0; },
                          [](Value::Int i) { return static_cast<double>(i.value); },
                          [](Value::Bool b) { return b.value ? 1.0 : 0.0; },
                          [](const Value::Binary&) { return 0.0; },
                      },
                      value.v);
}

std::string Tag::str() const {
    return value.as_str();
}

// Value::as_str passes non-finite reals here unfiltered, unlike the numeric conversions.
std::string format_real(double value) {
    std::string out;
    detail::append_real(out, value);
    return out;
}

} // namespace zendral_dxf
