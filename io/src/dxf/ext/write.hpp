// The writing side of the system's own data in DXF: dimension-style values
// as groups, the extended-data blocks of dimensions, viewports and array
// blocks, and the text chunks of the stored payloads.
//
//   if (auto v = encode(DimVarKind::ArrowBlock, json("_Dot"), ctx.encode())) w.dimval(5, *v, true);
//   for (const auto& t : assoc_xdata(dim.assoc)) w.tags.push_back(t);
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/ext/dimvars.hpp"
#include "dxf/write/state.hpp"
#include "zendral_color/color.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_io::dxf_ext {

// One dimension-style field's JSON value as the group value of its kind, the
// names of styles, arrow blocks and linetypes turned into handles through
// `lookups`. None when the value does not fit the kind or a lookup finds
// nothing.
std::optional<dxf_write::DimValue> encode(DimVarKind kind, const nlohmann::json& value,
                                          const dxf_write::EncodeLookups& lookups);

// A dimension override's value normalised for its style field; none when the
// field rejects it.
std::optional<nlohmann::json> canonical(std::string_view field, const nlohmann::json& value);

// 1000 "ASSOC", 1002 "{", each association, 1002 "}".
std::vector<zendral_dxf::Tag> assoc_xdata(const std::vector<zendral_model::DimAssoc>& assoc);
// 1000 "ARCLEN", 1002 "{", the point, 1002 "}".
std::vector<zendral_dxf::Tag> arclen_xdata(const zendral_geom::Vec3& point);
// The "MARKS" block of a dimension; empty when it has no marks.
std::vector<zendral_dxf::Tag> marks_xdata(const zendral_model::Dimension& dim);
// 1000 "VPFROZEN", 1002 "{", the layer names, 1002 "}".
std::vector<zendral_dxf::Tag> frozen_xdata(const std::vector<std::string>& layers);
// 1000 "VPCOLORS", 1002 "{", per entry layer name and colour, 1002 "}".
std::vector<zendral_dxf::Tag>
layer_colors_xdata(const std::vector<std::pair<std::string, zendral_color::Color>>& colors);
// The array extended data of a block's associative-array parameters, written
// after 1001 "ZENDRAL".
std::vector<zendral_dxf::Tag> array_xdata(const zendral_model::ArrayParams& params);

// A payload's JSON text cut into pieces of at most 250 characters (never
// splitting a character), one DXF string group each. Each escaped backslash
// is first written as the escape "\u005c", so that no piece holds two
// backslashes in a row. An empty text gives no piece.
std::vector<std::string> json_chunks(std::string_view text);
// Every escaped backslash pair of a JSON text becomes the six characters
// \u005c, so that a stored text never holds two backslashes in a row; the
// JSON reader decodes it back to a backslash.
std::string escape_backslashes(std::string_view json);

// The prefix of the header variables that only this system reads.
inline constexpr std::string_view kOwnHeaderPrefix = "ZENDRAL_";

// The text chunks of the stored payloads; none when there is nothing to store.
std::optional<std::vector<std::string>> anno_chunks(const zendral_model::Drawing& drawing);
std::optional<std::vector<std::string>> constraint_chunks(const zendral_model::Drawing& drawing);
std::optional<std::vector<std::string>> layer_state_chunks(const zendral_model::Drawing& drawing);
std::optional<std::vector<std::string>> plot_style_chunks(const zendral_model::Drawing& drawing);
// The system's own header texts, which the HEADER section's fixed list does
// not carry: every text variable named "ZENDRAL_..." (the layer snapshots),
// as {"version":1,"vars":{name: text, ...}}.
std::optional<std::vector<std::string>> header_text_chunks(const zendral_model::Drawing& drawing);

} // namespace zendral_io::dxf_ext
