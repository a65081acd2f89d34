// The drawing's header variables: a map from variable name to a value that is
// an integer, a real, a text or a point, with typed readers that never fail.
// Copies of a header share the map until one of them changes a variable, so
// copying a drawing (an undo step) copies one pointer, not every variable.
//
//   Header h = Header::metric();
//   h.get("$clayer");                 // Str "0": names lose leading '$' and are upper-cased
//   h.set("dimscale", HVal::Real{2}); // replaces DIMSCALE
//   h.f64("TEXTSIZE", 0.2);           // 2.5
//   h.i64("NOSUCH", 7);               // 7: the caller's default
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zendral_geom/vec.hpp"

namespace zendral_model {

struct HVal {
    struct Int {
        std::int64_t value = 0;
        friend bool operator==(const Int&, const Int&) = default;
    };
    struct Real {
        double value = 0.0;
        friend bool operator==(const Real&, const Real&) = default;
    };
    struct Str {
        std::string value;
        friend bool operator==(const Str&, const Str&) = default;
    };
    struct Point {
        zendral_geom::Vec3 value;
        friend bool operator==(const Point&, const Point&) = default;
    };

    std::variant<Int, Real, Str, Point> value;

    HVal() : value(Int{}) {} // Int 0
    HVal(Int v) : value(v) {}
    HVal(Real v) : value(v) {}
    HVal(Str v) : value(std::move(v)) {}
    HVal(Point v) : value(v) {}

    friend bool operator==(const HVal&, const HVal&) = default;

    // Int converted; Real as it is, non-finite included; Str trimmed of Unicode
    // white space and read as a decimal number (none when it does not read);
    // Point none.
    std::optional<double> as_f64() const;
    // Int as it is; Real rounded half away from zero and saturated to the 64-bit
    // range (none when not finite); Str trimmed and read as an optionally signed
    // run of ASCII digits (none when it does not read or overflows); Point none.
    std::optional<std::int64_t> as_i64() const;
};

// Reads a decimal number: an optional sign, digits with an optional point and
// fraction (at least one digit), an optional exponent after e or E; or the
// words inf, infinity and nan in any letter case after the optional sign.
// Nothing else, white space included, is accepted. A magnitude beyond the
// double range reads as infinity, one below it as zero.
std::optional<double> parse_decimal_f64(std::string_view text);

// Reads an optional single '+' or '-' followed by one or more ASCII digits and
// nothing else; none when the value does not fit in 64 bits.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

// JSON form, untagged: an integer, a number (null when not finite), a string,
// or the point's object {"x":..,"y":..,"z":..}.
nlohmann::json to_json_value(const HVal& v);
void append_json(std::string& out, const HVal& v);

struct Header {
    using Vars = std::map<std::string, HVal, std::less<>>;

    // Every variable: normalised names (see normalize) in ascending byte order.
    const Vars& vars() const;

    // The same variables with the same values.
    friend bool operator==(const Header& a, const Header& b);

    // Drops every leading '$' and upper-cases the ASCII letters; every other
    // byte, non-ASCII letters included, is kept.
    static std::string normalize(std::string_view name);

    // The value stored under the name, or null.
    const HVal* get(std::string_view name) const;
    // Stores the value under the name and gives back the value it replaced.
    std::optional<HVal> set(std::string_view name, HVal value);
    void set_str(std::string_view name, std::string_view text);
    // Takes the variable out of the map; true when it was there.
    bool remove(std::string_view name);

    // The text of a Str value; the default for anything else.
    std::string str(std::string_view name, std::string_view fallback) const;
    // The value read as a finite float (HVal::as_f64, non-finite results and
    // missing variables give the default).
    double f64(std::string_view name, double fallback) const;
    // HVal::as_i64 of the value, or the default.
    std::int64_t i64(std::string_view name, std::int64_t fallback) const;

    // The variables every new drawing starts with.
    static Header common();
    // common() plus the metric units, sizes and limits.
    static Header metric();
    // common() plus the imperial units, sizes and limits.
    static Header imperial();

  private:
    // Shared by copies; changed through make_mut. Null holds no variable
    // (a default or moved-from header).
    std::shared_ptr<const Vars> vars_;
};

} // namespace zendral_model
