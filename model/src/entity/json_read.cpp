// Reading back the few entity values that stored records keep in JSON:
// handles, lists of handles and lineweights.
#include <nlohmann/json.hpp>

#include "zendral_base/json_error.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_model {

namespace {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

Result<std::uint16_t> read_u16(const json& v) {
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > 0xFFFF) return fail(je::invalid_value(v, "u16"));
        return static_cast<std::uint16_t>(v.get<std::uint64_t>());
    }
    // A signed integer here is negative: the parser keeps non-negative ones unsigned.
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n < 0 || n > 0xFFFF) return fail(je::invalid_value(v, "u16"));
        return static_cast<std::uint16_t>(n);
    }
    return fail(je::invalid_type(v, "u16"));
}

std::optional<Lineweight> unit_lineweight(const std::string& name) {
    if (name == "byLayer") return Lineweight::by_layer();
    if (name == "byBlock") return Lineweight::by_block();
    if (name == "default") return Lineweight::default_weight();
    return std::nullopt;
}

std::string unknown_lineweight(const std::string& name) {
    return je::unknown_variant(name, {"byLayer", "byBlock", "default", "mm100"});
}

} // namespace

Result<Handle> handle_from_json(const json& value) {
    if (value.is_number_unsigned()) return Handle{value.get<std::uint64_t>()};
    if (value.is_number_integer()) {
        const std::int64_t n = value.get<std::int64_t>();
        if (n < 0) return fail(je::invalid_value(value, "u64"));
        return Handle{static_cast<std::uint64_t>(n)};
    }
    return fail(je::invalid_type(value, "u64"));
}

Result<std::vector<Handle>> handles_from_json(const json& value) {
    if (!value.is_array()) return fail(je::invalid_type(value, "a sequence"));
    std::vector<Handle> out;
    out.reserve(value.size());
    for (const json& e : value) {
        auto h = handle_from_json(e);
        if (!h) return fail(h.error());
        out.push_back(*h);
    }
    return out;
}

// A name alone selects a variant without data; a one-member object selects a
// variant by its key, "mm100" with its number and the others with null.
Result<Lineweight> lineweight_from_json(const json& value) {
    if (value.is_string()) {
        const std::string& name = value.get_ref<const std::string&>();
        if (auto w = unit_lineweight(name)) return *w;
        // The one variant that carries a number cannot be named alone.
        if (name == "mm100")
            return fail(std::string("invalid type: unit variant, expected newtype variant"));
        return fail(unknown_lineweight(name));
    }
    if (value.is_object()) {
        if (value.size() != 1) return fail(je::invalid_value(value, "map with a single key"));
        const auto member = value.begin();
        const std::string& name = member.key();
        if (name == "mm100") {
            auto n = read_u16(member.value());
            if (!n) return fail(n.error());
            return Lineweight::of_mm100(*n);
        }
        if (auto w = unit_lineweight(name)) {
            if (!member.value().is_null())
                return fail(je::invalid_type(member.value(), "unit variant Lineweight::" + name));
            return *w;
        }
        return fail(unknown_lineweight(name));
    }
    return fail(je::invalid_type(value, "enum Lineweight"));
}

} // namespace zendral_model
