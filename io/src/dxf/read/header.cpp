// The HEADER section and the next-handle counter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "dxf/read/util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/dim_vars.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Handle;
using zendral_model::Header;
using zendral_model::HVal;
using zendral_dxf::Tag;
using zendral_dxf::Value;

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// A radian value in degrees, rounded half away from zero to nine places.
double degrees_9(double radians) {
    return std::round(radians * kDegPerRad * 1e9) / 1e9;
}

// The one-character text of a character code, or none for a control
// character or a code that is no Unicode scalar value.
std::optional<std::string> char_text(std::int64_t code) {
    if (code < 32 || (code >= 127 && code <= 159) || code > 0x10FFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
    std::string out;
    zendral_base::utf8::append(out, static_cast<char32_t>(code));
    return out;
}

// The value of one variable from its value groups [begin, end), or none.
std::optional<HVal> variable_value(const std::string& name, const Tag* begin, const Tag* end) {
    const auto n = end - begin;
    if (n == 1) {
        const Tag& t = *begin;
        if (const auto* r = std::get_if<Value::Real>(&t.value.v)) {
            return HVal::Real{name == "DIMJOGANG" ? degrees_9(r->value) : r->value};
        }
        if (std::holds_alternative<Value::Int>(t.value.v) ||
            std::holds_alternative<Value::Bool>(t.value.v)) {
            const std::int64_t i = t.value.as_i64();
            if (name == "DIMDSEP") {
                auto text = char_text(i);
                if (!text) return std::nullopt;
                return HVal::Str{std::move(*text)};
            }
            return HVal::Int{i};
        }
        return HVal::Str{t.value.as_str()};
    }
    if ((n == 2 || n == 3) && begin->code == 10) {
        const double z = n == 3 ? begin[2].f64() : 0.0;
        return HVal::Point{{begin[0].f64(), begin[1].f64(), z}};
    }
    return std::nullopt;
}

// SNAPUNIT and GRIDUNIT: x from the first 10 and y from the first 20 group.
std::optional<HVal> unit_value(const std::string& name, const Tag* begin, const Tag* end) {
    const Tag* x = nullptr;
    const Tag* y = nullptr;
    for (const Tag* t = begin; t != end; ++t) {
        if (t->code == 10 && !x) x = t;
        if (t->code == 20 && !y) y = t;
    }
    if (!x || !y) return std::nullopt;
    const double vx = x->f64();
    const double vy = y->f64();
    const bool ok = name == "SNAPUNIT" ? (vx > 0.0 && vy > 0.0) : (vx >= 0.0 && vy >= 0.0);
    if (!ok) return std::nullopt;
    return HVal::Point{{vx, vy, 0.0}};
}

// Raises the counter so that it lies past `h`.
void raise_past(std::uint64_t& counter, std::uint64_t h) {
    if (h < counter) return;
    counter = h == std::numeric_limits<std::uint64_t>::max() ? h : h + 1;
}

} // namespace

void header_section(const std::vector<Tag>& tags, Header& header) {
    const Tag* const end = tags.data() + tags.size();
    const Tag* t = tags.data();
    while (t != end && t->code != 9) ++t;
    while (t != end) {
        const std::string name = Header::normalize(t->str());
        const Tag* begin = t + 1;
        const Tag* stop = begin;
        while (stop != end && stop->code != 9) ++stop;
        const bool unit = name == "SNAPUNIT" || name == "GRIDUNIT";
        auto value = unit ? unit_value(name, begin, stop) : variable_value(name, begin, stop);
        if (value) header.set(name, std::move(*value));
        t = stop;
    }
}

void drop_style_dim_vars(zendral_model::Drawing& d, std::optional<std::string_view> from_style) {
    const bool all = d.header.remove(kDimVarsFromStyle);
    if (!all && !from_style) return;
    // Without the style they came from there is nothing to compare them to.
    if (!zendral_model::current_dim_style(d.header, d.dim_styles)) return;
    std::unordered_set<std::string_view> named;
    if (!all) {
        std::string_view rest = *from_style;
        while (!rest.empty()) {
            const std::size_t comma = std::min(rest.find(','), rest.size());
            named.insert(zendral_base::utf8::trim(rest.substr(0, comma)));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
    }
    const nlohmann::json overrides = d.dim_overrides();
    for (const zendral_model::DimVar& v : zendral_model::kDimVars) {
        if (!all && !named.contains(v.var)) continue;
        if (!overrides.contains(v.field)) d.header.remove(v.var);
    }
}

void apply_handle_seed(zendral_model::Drawing& d, std::optional<std::string_view> stored_seed) {
    std::optional<Handle> file_seed;
    if (const HVal* v = d.header.get("HANDSEED")) {
        if (const auto* s = std::get_if<HVal::Str>(&v->value)) file_seed = Handle::parse_hex(s->value);
    }
    std::optional<Handle> seed;
    if (stored_seed) seed = Handle::parse_hex(*stored_seed);
    // Entities above the counter this system's writer stored, and below the
    // file's own seed, are records that writer numbered among its own: the
    // next file of the drawing is numbered from the same counter. (Entities
    // another program added since lie at or above the file's seed.)
    if (seed && file_seed && seed->value < d.next_handle && d.next_handle <= file_seed->value)
        d.writer_base = seed->value;
    if (!seed) seed = file_seed;
    if (!seed) return;
    // The seed is the next handle to hand out: the counter lies at or past it.
    const std::uint64_t last = seed->value == 0 ? 0 : seed->value - 1;
    raise_past(d.next_handle, last);
}

} // namespace zendral_io::dxf_read
