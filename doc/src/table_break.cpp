/*
 * Writes and reads a table's break settings and its data link as JSON. Each record can be appended
 * as text or built as a JSON value, with the same keys in both. Reading binds the fields of a
 * local record to their keys, lets read_record fill them, and returns the record only if all went
 * well. Null is not an error: it gives a successful result holding an empty optional.
 */
#include "zendral_doc/table_break.hpp"

#include "record_json.hpp"

namespace zendral_doc {

using namespace record_json;
using zendral_base::fail;

// These spellings must match the ones read_direction accepts, or written tables could not be read
// back.
const char* break_direction_name(BreakDirection d) {
    switch (d) {
    case BreakDirection::right:
        return "right";
    case BreakDirection::left:
        return "left";
    case BreakDirection::down:
        return "down";
    }
    // Reached only by a value outside the enum, which is written as the default direction.
    return "right";
}

namespace {

// The match is exact and case-sensitive: "Right" is an unknown variant, a number is an invalid
// type, and out stays unchanged in both cases.
Result<void> read_direction(const json& v, BreakDirection& out) {
    if (!v.is_string()) return fail(je::invalid_type(v, "enum BreakDirection"));
    const auto& s = v.get_ref<const std::string&>();
    if (s == "right") {
        out = BreakDirection::right;
    } else if (s == "left") {
        out = BreakDirection::left;
    } else if (s == "down") {
        out = BreakDirection::down;
    } else {
        return fail(je::unknown_variant(s, {"right", "left", "down"}));
    }
    return {};
}

} // namespace

void append_json(std::string& out, const TableBreak& b) {
    out += '{';
    key(out, "enabled", true);
    put(out, b.enabled);
    key(out, "direction");
    put(out, break_direction_name(b.direction));
    key(out, "repeatTop");
    put(out, b.repeatTop);
    key(out, "repeatBottom");
    put(out, b.repeatBottom);
    key(out, "height");
    put(out, b.height);
    key(out, "heights");
    // The comma goes before each item but the first, so an empty list gives [] and needs no
    // special case.
    out += '[';
    for (size_t i = 0; i < b.heights.size(); ++i) {
        if (i > 0) out += ',';
        put(out, b.heights[i]);
    }
    out += ']';
    key(out, "spacing");
    put(out, b.spacing);
    key(out, "offsets");
    out += '[';
    for (size_t i = 0; i < b.offsets.size(); ++i) {
        if (i > 0) out += ',';
        zendral_geom::append_json(out, b.offsets[i]);
    }
    out += ']';
    out += '}';
}

void append_json(std::string& out, const DataLink& link) {
    out += '{';
    key(out, "path", true);
    put(out, link.path);
    key(out, "startRow");
    put_uint(out, link.startRow);
    out += '}';
}

json to_json_value(const TableBreak& b) {
    json heights = json::array();
    // A height that is not finite becomes null and is not dropped, so the later ones keep their
    // positions.
    for (double h : b.heights) heights.push_back(number(h));
    json offsets = json::array();
    for (const auto& o : b.offsets) offsets.push_back(zendral_geom::to_json_value(o));
    return json{
        {"enabled", b.enabled},         {"direction", break_direction_name(b.direction)},
        {"repeatTop", b.repeatTop},     {"repeatBottom", b.repeatBottom},
        {"height", number(b.height)},   {"heights", std::move(heights)},
        {"spacing", number(b.spacing)}, {"offsets", std::move(offsets)},
    };
}

json to_json_value(const DataLink& link) {
    return json{{"path", link.path}, {"startRow", link.startRow}};
}

zendral_base::Result<std::optional<TableBreak>> table_break_from_json(const json& value) {
    if (value.is_null()) return std::optional<TableBreak>();
    // The fields below write straight into this local, which is discarded if a later field fails,
    // so no half-read record reaches the caller.
    TableBreak b;
    // The order of this list is also the element order when the record comes as an array, so a new
    // field belongs at the end.
    auto r = read_record(
        value, "struct TableBreak",
        {
            field("enabled", b.enabled),
            Field{"direction", [&b](const json& v) { return read_direction(v, b.direction); }},
            field("repeatTop", b.repeatTop),
            field("repeatBottom", b.repeatBottom),
            field("height", b.height),
            field("heights", b.heights),
            field("spacing", b.spacing),
            field("offsets", b.offsets),
        });
    // The error is wrapped again because read_record returns Result<void>, a different type from
    // this function's result.
    if (!r) return fail(r.error());
    return std::optional<TableBreak>(std::move(b));
}

// Takes an object or an array in field order: ["parts.csv", 3] gives that path and a startRow of
// 3.
zendral_base::Result<std::optional<DataLink>> data_link_from_json(const json& value) {
    if (value.is_null()) return std::optional<DataLink>();
    DataLink link;
    auto r = read_record(value, "struct DataLink",
                         {field("path", link.path), field("startRow", link.startRow)});
    if (!r) return fail(r.error());
    return std::optional<DataLink>(std::move(link));
}

} // namespace zendral_doc
