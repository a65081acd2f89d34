/*
 * Writes a JSON value as compact text, without white space between tokens. One recursive function
 * walks the tree depth first and appends each piece to the same string, so nested results are
 * never built apart and joined. Floats and strings go to the number and string writers, which
 * settle their spelling.
 */
#include "zendral_base/json_text.hpp"

#include <nlohmann/json.hpp>

#include "zendral_base/json_number.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_base {

namespace {

// The string writer copies high bytes unchecked, so invalid UTF-8 is replaced before it gets
// there. Valid text avoids that extra copy.
void append_string(std::string& out, const std::string& text) {
    if (utf8::is_valid(text))
        append_json_string(out, text);
    else
        append_json_string(out, utf8::lossy(text));
}

} // namespace

// Each nested array or object is one more call, so stack use grows with the depth of the value.
void append_json_text(std::string& out, const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
    case T::null:
    case T::discarded:
        out += "null";
        return;
    case T::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case T::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case T::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case T::number_float:
        // Keeps floats apart from integers: 100.0 gives "100.0", the integer 100 gives "100". NaN
        // and infinity give null.
        append_json_number(out, value.get<double>());
        return;
    case T::string:
        append_string(out, value.get_ref<const std::string&>());
        return;
    case T::array: {
        out += '[';
        bool first = true;
        for (const nlohmann::json& item : value) {
            if (!first) out += ',';
            first = false;
            append_json_text(out, item);
        }
        out += ']';
        return;
    }
    case T::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ',';
            first = false;
            append_string(out, key);
            out += ':';
            append_json_text(out, item);
        }
        out += '}';
        return;
    }
    case T::binary:
        out += "null"; // never produced by the system's JSON readers
        return;
    }
}

std::string json_text(const nlohmann::json& value) {
    std::string out;
    append_json_text(out, value);
    return out;
}

} // namespace zendral_base
