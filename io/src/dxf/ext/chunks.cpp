// The stored payloads' text chunks: each payload is one compact JSON object
// with a version, cut into pieces short enough for one DXF string group each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/ext/write.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/plot_style_file.hpp"

namespace zendral_io::dxf_ext {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::HVal;

namespace {

// Characters (not bytes) per piece.
constexpr std::size_t kPieceChars = 250;

// {"version":1,"<key>":<members>} cut into pieces.
std::vector<std::string> versioned(std::string_view key, std::string_view members) {
    std::string text = "{\"version\":1,";
    zendral_base::append_json_string(text, key);
    text += ':';
    text += members;
    text += '}';
    return json_chunks(text);
}

// The annotation scales of entities of these kinds are stored.
bool annotative_object(const Entity& e) {
    return carries_anno_scales(e) && !e.common.annoScales.empty();
}

void append_anno_objects(std::string& out, bool& none_yet, const zendral_model::EntityStore& store) {
    for (const auto& e : store.iter()) {
        if (!annotative_object(*e)) continue;
        if (!none_yet) out += ',';
        none_yet = false;
        out += "{\"handle\":";
        zendral_base::append_json_string(out, e->handle.hex());
        out += ",\"scales\":";
        zendral_model::append_json(out, e->common.annoScales);
        out += '}';
    }
}

} // namespace

std::string escape_backslashes(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\\' || i + 1 == json.size()) {
            out += json[i];
        } else if (json[i + 1] == '\\') {
            out += "\\u005c";
            ++i;
        } else {
            out += json[i];
            out += json[i + 1];
            ++i;
        }
    }
    return out;
}

std::vector<std::string> json_chunks(std::string_view text) {
    const std::string escaped = escape_backslashes(text);
    std::vector<std::string> pieces;
    std::string_view rest = escaped;
    while (!rest.empty()) {
        const std::string_view piece = zendral_base::utf8::first_chars(rest, kPieceChars);
        pieces.emplace_back(piece);
        rest.remove_prefix(piece.size());
    }
    return pieces;
}

std::optional<std::vector<std::string>> anno_chunks(const Drawing& drawing) {
    std::string cannoscale = "1:1";
    if (const HVal* v = drawing.header.get("CANNOSCALE")) {
        if (const auto* s = std::get_if<HVal::Str>(&v->value)) cannoscale = s->value;
    }
    std::int64_t annoallvisible = 1;
    if (const HVal* v = drawing.header.get("ANNOALLVISIBLE")) {
        if (const auto i = v->as_i64()) annoallvisible = *i;
    }

    std::string blocks = "[";
    bool any_block = false;
    for (const auto& [name, block] : drawing.blocks) {
        if (!block->annotative) continue;
        if (any_block) blocks += ',';
        any_block = true;
        zendral_base::append_json_string(blocks, name);
    }
    blocks += ']';

    // Model space in draw order, then each layout in stored order; block
    // contents are not annotation objects of the drawing.
    std::string objects = "[";
    bool no_object = true;
    append_anno_objects(objects, no_object, drawing.model);
    for (const auto& layout : drawing.layouts)
        append_anno_objects(objects, no_object, layout.entities);
    objects += ']';

    if (cannoscale == "1:1" && annoallvisible == 1 && !any_block && no_object) return std::nullopt;

    std::string text = "{\"version\":1,\"cannoscale\":";
    zendral_base::append_json_string(text, cannoscale);
    text += ",\"annoallvisible\":";
    text += std::to_string(annoallvisible);
    text += ",\"blocks\":";
    text += blocks;
    text += ",\"objects\":";
    text += objects;
    text += '}';
    return json_chunks(text);
}

std::optional<std::vector<std::string>> constraint_chunks(const Drawing& drawing) {
    if (drawing.constraints.empty() && drawing.parametric == zendral_model::Parametric{})
        return std::nullopt;
    std::string text = "{\"version\":1,\"constraints\":";
    zendral_model::append_json(text, drawing.constraints);
    text += ",\"parametric\":";
    zendral_model::append_json(text, drawing.parametric);
    text += '}';
    return json_chunks(text);
}

std::optional<std::vector<std::string>> layer_state_chunks(const Drawing& drawing) {
    if (drawing.layer_states.empty()) return std::nullopt;
    std::string states;
    zendral_model::append_json(states, drawing.layer_states);
    return versioned("states", states);
}

std::optional<std::vector<std::string>> header_text_chunks(const Drawing& drawing) {
    std::string vars = "{";
    for (const auto& [name, value] : drawing.header.vars()) {
        if (!name.starts_with(kOwnHeaderPrefix)) continue;
        const auto* text = std::get_if<HVal::Str>(&value.value);
        if (text == nullptr) continue;
        if (vars.size() > 1) vars += ',';
        zendral_base::append_json_string(vars, name);
        vars += ':';
        zendral_base::append_json_string(vars, text->value);
    }
    if (vars.size() == 1) return std::nullopt;
    vars += '}';
    return versioned("vars", vars);
}

std::optional<std::vector<std::string>> plot_style_chunks(const Drawing& drawing) {
    if (drawing.plot_style_tables.empty()) return std::nullopt;
    std::string tables = "[";
    for (std::size_t i = 0; i < drawing.plot_style_tables.size(); ++i) {
        if (i > 0) tables += ',';
        zendral_model::plotstyle::append_json(tables, drawing.plot_style_tables[i]);
    }
    tables += ']';
    return versioned("tables", tables);
}

} // namespace zendral_io::dxf_ext
