/*
 * Reads a table's break settings and data link from JSON, and names break directions. Both readers
 * fill a local record through read_record and hand it over only when the whole read succeeded.
 * Their result has three outcomes: an error, success with an empty optional, or success with a
 * record.
 */
#include "zendral_model/table_break.hpp"

#include "record_json.hpp"

namespace zendral_model {

using namespace record_json;
using zendral_base::fail;

const char* break_direction_name(BreakDirection d) {
    switch (d) {
    case BreakDirection::right:
        return "right";
    case BreakDirection::left:
        return "left";
    case BreakDirection::down:
        return "down";
    }
    // Reached only by a value outside the enumerators, which is then named as "right".
    return "right";
}

namespace {

// Matches the exact lower-case names that break_direction_name returns, so a new direction has to
// be added to both. On failure out keeps its former value.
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

zendral_base::Result<std::optional<TableBreak>> table_break_from_json(const json& value) {
    // JSON null means no break settings and is a success, not an error.
    if (value.is_null()) return std::optional<TableBreak>();
    TableBreak b;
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
    if (!r) return fail(r.error());
    return std::optional<TableBreak>(std::move(b));
}

zendral_base::Result<std::optional<DataLink>> data_link_from_json(const json& value) {
    if (value.is_null()) return std::optional<DataLink>();
    DataLink link;
    auto r = read_record(value, "struct DataLink",
                         {field("path", link.path), field("startRow", link.startRow)});
    if (!r) return fail(r.error());
    return std::optional<DataLink>(std::move(link));
}

} // namespace zendral_model
