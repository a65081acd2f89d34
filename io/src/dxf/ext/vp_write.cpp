// The system's own extended data of viewports (frozen layers, layer colours)
// and of array blocks (the array parameters as JSON pieces).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/ext/write.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_ext {

using zendral_dxf::Tag;
using zendral_dxf::Value;

namespace {

// A piece of array JSON never costs more than this; see `cost`.
constexpr int kPieceCost = 240;

Tag text(std::int32_t code, std::string s) {
    return Tag{code, Value{Value::Str{std::move(s)}}};
}

// Opens a named list: 1000 name, 1002 "{".
std::vector<Tag> open_list(std::string_view name) {
    return {text(1000, std::string(name)), text(1002, "{")};
}

// What one character weighs against the piece limit: other programs count
// extended-data strings in escaped bytes, so a non-ASCII character counts as
// its escape would.
int cost(char32_t c) {
    if (c < 0x80) return 1;
    if (c <= 0xFFFF) return 7;
    return 14;
}

} // namespace

std::vector<Tag> frozen_xdata(const std::vector<std::string>& layers) {
    std::vector<Tag> out = open_list("VPFROZEN");
    for (const std::string& name : layers) out.push_back(text(1000, name));
    out.push_back(text(1002, "}"));
    return out;
}

std::vector<Tag>
layer_colors_xdata(const std::vector<std::pair<std::string, zendral_color::Color>>& colors) {
    std::vector<Tag> out = open_list("VPCOLORS");
    for (const auto& [layer, color] : colors) {
        out.push_back(text(1000, layer));
        out.push_back(text(1000, color.name()));
    }
    out.push_back(text(1002, "}"));
    return out;
}

std::vector<Tag> array_xdata(const zendral_model::ArrayParams& params) {
    std::string json;
    zendral_model::append_json(json, params);
    const std::string escaped = escape_backslashes(json);

    std::vector<Tag> out = open_list("ARRAY");
    std::size_t start = 0;
    std::size_t pos = 0;
    int piece = 0;
    while (pos < escaped.size()) {
        const std::size_t at = pos;
        const int c = cost(zendral_base::utf8::decode(escaped, pos));
        if (piece + c > kPieceCost && at > start) {
            out.push_back(text(1000, escaped.substr(start, at - start)));
            start = at;
            piece = 0;
        }
        piece += c;
    }
    if (pos > start) out.push_back(text(1000, escaped.substr(start)));
    out.push_back(text(1002, "}"));
    return out;
}

} // namespace zendral_io::dxf_ext
