#include "zendral_base/json_error.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "zendral_base/json_number.hpp"

namespace zendral_base::json_error {

namespace {
// Built by appending: gcc 12 warns falsely (-Wrestrict) on "literal" + string.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}
} // namespace

std::string missing_field(std::string_view field) {
    return join({"missing field `", field, "`"});
}

std::string duplicate_field(std::string_view field) {
    return join({"duplicate field `", field, "`"});
}

std::string unknown_variant(std::string_view found,
                            std::initializer_list<std::string_view> expected) {
    std::string out = join({"unknown variant `", found, "`, "});
    if (expected.size() == 0) return out + "there are no variants";
    out += expected.size() <= 2 ? "expected " : "expected one of ";
    size_t i = 0;
    for (std::string_view e : expected) {
        if (i > 0) out += expected.size() == 2 ? " or " : ", ";
        out += join({"`", e, "`"});
        ++i;
    }
    return out;
}

std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + json_number(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
        // Bytes that are not UTF-8 are shown as U+FFFD rather than failing the message.
        return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    default:
        return "unexpected value";
    }
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
    return join({"invalid type: ", describe(found), ", expected ", expected});
}

std::string invalid_value(const nlohmann::json& found, std::string_view expected) {
    return join({"invalid value: ", describe(found), ", expected ", expected});
}

std::string invalid_length(size_t found, std::string_view expected) {
    return join({"invalid length ", std::to_string(found), ", expected ", expected});
}

} // namespace zendral_base::json_error

namespace zendral_base {

namespace {

std::string position(std::string_view text, size_t offset) {
    size_t line = 1, column = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Builds the value in place while watching for keys repeated within one
// object, which the plain parser would silently keep the last of, and for
// nesting deeper than the options allow. Each value goes straight into its
// container: large documents (lists of a million records) are read without
// moving every finished container into its parent or keeping a second set of
// each object's keys, the object itself tells whether a key came before.
class StrictSax : public nlohmann::json_sax<nlohmann::json> {
  public:
    StrictSax(std::string_view text, const JsonParseOptions& options)
        : text_(text), options_(options) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    // The parser clears its text before the next token, so the text can be
    // taken rather than copied.
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(nlohmann::json::binary(v)); }

    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool key(string_t& k) override {
        auto& object = *stack_.back()->get_ptr<nlohmann::json::object_t*>();
        // A key's value is in the object before the next key is read.
        auto [it, added] = object.try_emplace(std::move(k));
        if (!added && !options_.last_duplicate_wins) {
            error_ = json_error::duplicate_field(it->first);
            return false;
        }
        slot_ = &it->second;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position_in_text, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // The library's message is "[json.exception.parse_error.101] parse error at
        // line 1, column 2: syntax error while parsing value - <detail>"; keep the detail.
        size_t dash = what.find(" - ");
        std::string detail = dash == std::string::npos ? what : what.substr(dash + 3);
        error_ = detail + position(text_, position_in_text > 0 ? position_in_text - 1 : 0);
        return false;
    }

    nlohmann::json result;
    std::string error_;

  private:
    // Where the next value goes: the whole result, the slot of the key just
    // read, or the end of the innermost array.
    nlohmann::json* place(nlohmann::json&& v) {
        if (stack_.empty()) {
            result = std::move(v);
            return &result;
        }
        nlohmann::json& container = *stack_.back();
        if (container.is_object()) {
            // The last of repeated keys replaces the earlier value.
            *slot_ = std::move(v);
            return slot_;
        }
        auto& array = *container.get_ptr<nlohmann::json::array_t*>();
        array.push_back(std::move(v));
        return &array.back();
    }

    // The parser does not say where the nesting went too deep; the count of
    // opened values says enough. An open container's address holds while it
    // is open: only the innermost one grows.
    bool open(nlohmann::json v) {
        if (options_.max_depth != 0 && stack_.size() >= options_.max_depth) {
            error_ = "recursion limit exceeded (more than " + std::to_string(options_.max_depth) +
                     " nested arrays and objects)";
            return false;
        }
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool put(nlohmann::json v) {
        place(std::move(v));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    JsonParseOptions options_;
    std::vector<nlohmann::json*> stack_;
    nlohmann::json* slot_ = nullptr;
};

} // namespace

Result<nlohmann::json> parse_json(std::string_view text) {
    return parse_json(text, {});
}

Result<nlohmann::json> parse_json(std::string_view text, const JsonParseOptions& options) {
    StrictSax sax(text, options);
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                              nlohmann::json::input_format_t::json, true);
    if (!ok) {
        if (sax.error_.empty()) return fail(std::string("invalid JSON"));
        return fail(sax.error_);
    }
    return std::move(sax.result);
}

} // namespace zendral_base
