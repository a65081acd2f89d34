// One DXF group: its code, its typed value, the value kind that every group
// code has in a file, and the conversions every reader of groups goes through.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zendral_dxf {

// A group's value as held in memory. All integer widths live in Int; binary
// data is kept as its text of hexadecimal digits.
struct Value {
    struct Str {
        std::string value; // UTF-8, escapes already decoded
        friend bool operator==(const Str&, const Str&) = default;
    };
    struct Real {
        double value = 0.0;
        friend bool operator==(const Real&, const Real&) = default;
    };
    struct Int {
        std::int64_t value = 0;
        friend bool operator==(const Int&, const Int&) = default;
    };
    struct Bool {
        bool value = false;
        friend bool operator==(const Bool&, const Bool&) = default;
    };
    struct Binary {
        std::string value; // two hexadecimal digits per byte
        friend bool operator==(const Binary&, const Binary&) = default;
    };

    std::variant<Str, Real, Int, Bool, Binary> v;

    Value() = default; // empty Str
    Value(Str s) : v(std::move(s)) {}
    Value(Real r) : v(r) {}
    Value(Int i) : v(i) {}
    Value(Bool b) : v(b) {}
    Value(Binary b) : v(std::move(b)) {}

    friend bool operator==(const Value&, const Value&) = default;

    // Int as it is; Bool 1 or 0; Binary 0; Real truncated toward zero and
    // saturated (non-finite 0); Str trimmed and read as an integer, else as a
    // real truncated and saturated, else 0.
    std::int64_t as_i64() const;
    // Str and Binary unchanged; Real by format_real; Int in decimal; Bool "1"/"0".
    std::string as_str() const;
};

// How a group code's value is stored in a file.
enum class ValueKind : std::uint8_t { Str, Real, Int16, Int32, Int64, Bool, Binary };

// The value kind of a group code; every code has one (unlisted codes are Str).
ValueKind kind_of(std::int32_t code);

struct Tag {
    std::int32_t code = 0;
    Value value;

    friend bool operator==(const Tag&, const Tag&) = default;

    // The value as a finite real: Real (non-finite 0.0), Int, Bool 1.0/0.0,
    // Binary 0.0, Str trimmed and read as a real (0.0 when it does not read or
    // is not finite).
    double f64() const;
    // The value as text, as Value::as_str.
    std::string str() const;
};

// A section (name = section name, tags = its body) or a record (name = record
// type, tags = the groups after its code-0 group).
struct Section {
    std::string name;
    std::vector<Tag> tags;
    friend bool operator==(const Section&, const Section&) = default;
};

// The DXF text of a real: the shortest digits that read back to the same
// double, positional (never an exponent), ".0" appended when there is no point;
// "0.0" for a non-finite value.
std::string format_real(double value);

} // namespace zendral_dxf
