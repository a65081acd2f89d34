/*
 * Converts colours to and from JSON, with failures returned as Result errors instead of thrown.
 * Writing has two routes that give the same members: the append_json overloads add text to a
 * string, and the to_json_value overloads build a value in memory; in both, lists and optionals
 * hand their colours to the single-colour overload. Reading goes from text to a parsed value to
 * color_from_json, which picks an object reader or an array reader. Both of those read the tag
 * first and then share one payload reader. The first check that fails decides the message, so the
 * order of checks is part of the behaviour.
 */
#include "zendral_color/color_json.hpp"

#include <nlohmann/json.hpp>

#include "zendral_base/json_error.hpp"
#include "zendral_base/overloaded.hpp"

namespace zendral_color {

using zendral_base::Overloaded;

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace {

constexpr std::string_view kEnumExpected = "adjacently tagged enum Color";
constexpr std::string_view kU8 = "u8";

// Holds the tag between checking its spelling and reading its payload, so a bad tag is reported
// before the payload is looked at.
enum class Tag { ByLayer, ByBlock, Index, True };

// The match is exact and case-sensitive: "ByLayer" is an unknown variant, not byLayer.
Result<Tag> read_tag(const std::string& s) {
    if (s == "byLayer") return Tag::ByLayer;
    if (s == "byBlock") return Tag::ByBlock;
    if (s == "index") return Tag::Index;
    if (s == "true") return Tag::True;
    return fail(je::unknown_variant(s, {"byLayer", "byBlock", "index", "true"}));
}

// Takes whole numbers from 0 to 255. An integer outside that range is an invalid value (256, -1),
// while anything that is not stored as an integer is an invalid type, even 5.0.
Result<std::uint8_t> read_u8(const json& v) {
    // nlohmann also reports unsigned numbers as integers, so this branch takes them first and
    // compares them without a signed conversion.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > 255) return fail(je::invalid_value(v, kU8));
        return static_cast<std::uint8_t>(v.get<std::uint64_t>());
    }
    // Reached by signed numbers: negatives from parsed text, and ints put into a value in memory,
    // such as json(7).
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n < 0 || n > 255) return fail(je::invalid_value(v, kU8));
        return static_cast<std::uint8_t>(n);
    }
    return fail(je::invalid_type(v, kU8));
}

// The payload of a tag; the two variants without one take only null.
Result<Color> read_payload(Tag tag, const json& v) {
    switch (tag) {
    case Tag::ByLayer:
        if (!v.is_null()) return fail(je::invalid_type(v, "unit variant Color::ByLayer"));
        return Color(Color::ByLayer{});
    case Tag::ByBlock:
        if (!v.is_null()) return fail(je::invalid_type(v, "unit variant Color::ByBlock"));
        return Color(Color::ByBlock{});
    case Tag::Index: {
        auto i = read_u8(v);
        if (!i) return fail(i.error());
        return Color(Color::Index{*i});
    }
    case Tag::True: {
        auto rgb = rgb_from_json(v);
        if (!rgb) return fail(rgb.error());
        return Color(Color::True{*rgb});
    }
    }
    // Each Tag value returns inside the switch; this line gives the function a result after it.
    return fail(std::string("unreachable colour tag"));
}

// Reads the object form. Keys other than "kind" and "value" are ignored.
Result<Color> read_object(const json& value) {
    // The tag is checked before the payload, whatever order the keys came in.
    const auto kind = value.find("kind");
    if (kind == value.end()) return fail(je::missing_field("kind"));
    if (!kind->is_string()) return fail(je::invalid_type(*kind, "string or map"));
    // get_ref throws when the stored type differs, so the string check above has to come first.
    const auto tag = read_tag(kind->get_ref<const std::string&>());
    if (!tag) return fail(tag.error());

    const auto payload = value.find("value");
    // Only the variants without a payload may leave "value" out. An explicit null does not come
    // here; it goes to read_payload, which accepts it for those same two variants.
    if (payload == value.end()) {
        if (*tag == Tag::ByLayer) return Color(Color::ByLayer{});
        if (*tag == Tag::ByBlock) return Color(Color::ByBlock{});
        return fail(je::missing_field("value"));
    }
    return read_payload(*tag, *payload);
}

// Reads the form [tag, payload]. The tag is judged before the length, so ["nope"] is an unknown
// variant and not a short array.
Result<Color> read_array(const json& value) {
    // Must precede value[0], because indexing a const array past its end is undefined.
    if (value.empty()) return fail(je::invalid_length(0, kEnumExpected));
    if (!value[0].is_string()) return fail(je::invalid_type(value[0], "variant identifier"));
    const auto tag = read_tag(value[0].get_ref<const std::string&>());
    if (!tag) return fail(tag.error());
    // Stricter than the object form: ["byLayer"] fails with length 1, and the null has to be
    // written out.
    if (value.size() < 2) return fail(je::invalid_length(value.size(), kEnumExpected));
    auto c = read_payload(*tag, value[1]);
    if (!c) return c;
    // Surplus elements are reported only once the payload is good: ["index",999,6] complains about
    // 999, ["index",5,6] about length 3.
    if (value.size() > 2) return fail(je::invalid_length(value.size(), "fewer elements in array"));
    return c;
}

} // namespace

void append_json(std::string& out, Rgb c) {
    out += '[';
    // The components are bytes; adding one to the string directly would append a character instead
    // of its decimal digits.
    out += std::to_string(c.r);
    out += ',';
    out += std::to_string(c.g);
    out += ',';
    out += std::to_string(c.b);
    out += ']';
}

// The literals put "kind" before "value". nlohmann's default object sorts its keys, so dumping
// to_json_value gives the same text.
void append_json(std::string& out, const Color& c) {
    std::visit(Overloaded{
                   [&](const Color::ByLayer&) { out += R"({"kind":"byLayer"})"; },
                   [&](const Color::ByBlock&) { out += R"({"kind":"byBlock"})"; },
                   [&](const Color::Index& i) {
                       out += R"({"kind":"index","value":)";
                       out += std::to_string(i.index);
                       out += '}';
                   },
                   [&](const Color::True& t) {
                       out += R"({"kind":"true","value":)";
                       append_json(out, t.rgb);
                       out += '}';
                   },
               },
               c.value);
}

void append_json(std::string& out, const std::optional<Color>& c) {
    if (c) {
        append_json(out, *c);
    } else {
        out += "null";
    }
}

// Writes an array of [name, colour] pairs, which keeps the list order and any repeated names; an
// empty list gives [].
void append_json(std::string& out, const NamedColors& named) {
    out += '[';
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0) out += ',';
        out += '[';
        // Names may come from files in other encodings; bad bytes become U+FFFD
        // rather than failing the whole write.
        out += json(named[i].first).dump(-1, ' ', false, json::error_handler_t::replace);
        out += ',';
        append_json(out, named[i].second);
        out += ']';
    }
    out += ']';
}

json to_json_value(Rgb c) {
    return json::array({c.r, c.g, c.b});
}

json to_json_value(const Color& c) {
    return std::visit(Overloaded{
                          [](const Color::ByLayer&) {
                              // A braced list whose elements are all pairs starting with a string
                              // becomes an object, so this is {"kind":"byLayer"}.
                              return json{{"kind", "byLayer"}};
                          },
                          [](const Color::ByBlock&) {
                              return json{{"kind", "byBlock"}};
                          },
                          [](const Color::Index& i) {
                              return json{{"kind", "index"}, {"value", i.index}};
                          },
                          [](const Color::True& t) {
                              return json{{"kind", "true"}, {"value", to_json_value(t.rgb)}};
                          },
                      },
                      c.value);
}

json to_json_value(const std::optional<Color>& c) {
    return c ? to_json_value(*c) : json(nullptr);
}

json to_json_value(const NamedColors& named) {
    // Starts as an array so that an empty list becomes [] and not null.
    json out = json::array();
    for (const auto& [name, color] : named)
        out.push_back(json::array({name, to_json_value(color)}));
    return out;
}

// Components are checked from left to right before the length is fully judged: [1,300] is reported
// for 300, not for being short.
Result<Rgb> rgb_from_json(const json& value) {
    if (!value.is_array()) return fail(je::invalid_type(value, "tuple struct Rgb"));
    std::uint8_t c[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        // On this path i equals the array's size, so [1,2] stops at i = 2 and reports length 2.
        if (i >= value.size())
            return fail(je::invalid_length(i, "tuple struct Rgb with 3 elements"));
        auto b = read_u8(value[i]);
        if (!b) return fail(b.error());
        c[i] = *b;
    }
    if (value.size() > 3) return fail(je::invalid_length(value.size(), "fewer elements in array"));
    return Rgb{c[0], c[1], c[2]};
}

// Strings are refused here, so a colour name such as "red" is a type error and is not looked up.
Result<Color> color_from_json(const json& value) {
    if (value.is_object()) return read_object(value);
    if (value.is_array()) return read_array(value);
    return fail(je::invalid_type(value, kEnumExpected));
}

// Null is a success holding an empty optional, which callers must tell apart from a failed Result.
Result<std::optional<Color>> optional_color_from_json(const json& value) {
    if (value.is_null()) return std::optional<Color>();
    auto c = color_from_json(value);
    if (!c) return fail(c.error());
    return std::optional<Color>(*c);
}

Result<Color> color_from_json_text(std::string_view text) {
    // Repeated keys have to be caught in this step, since a parsed object holds each key once.
    auto value = zendral_base::parse_json(text);
    if (!value) return fail(value.error());
    return color_from_json(*value);
}

} // namespace zendral_color
