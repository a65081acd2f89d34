// Access to the extended data that DXF records carry after their own groups:
// the groups of one application, a named, braced list inside them, the owner
// of a record, and the readers of the lists the system keeps under its own
// application name ZENDRAL on dimensions, viewports and block records.
//
//   auto marks = dxf_ext::read_marks(record.tags);   // empty marks when absent
//   if (auto p = dxf_ext::read_arclen(record.tags)) ...
//
// None of the readers fails: data that does not fit is passed over.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_color/color.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_io::dxf_ext {

// The application under which the system keeps its own extended data.
inline constexpr std::string_view kApp = "ZENDRAL";

// The groups after the first 1001 group whose trimmed text names the
// application (ASCII letter case ignored), up to the next 1001 group or the
// end; empty when the application has no data.
std::vector<zendral_dxf::Tag> xdata(std::span<const zendral_dxf::Tag> tags, std::string_view app);

// In one application's groups: the groups inside the braces (1002 "{" ...
// 1002 "}", nested braces counted) that follow right after the first 1000
// group whose trimmed text is the name (ASCII letter case ignored); up to the
// end when the braces do not close; empty when there is no such list. Brace
// texts are compared trimmed.
std::vector<zendral_dxf::Tag> xdata_list(std::span<const zendral_dxf::Tag> groups,
                                         std::string_view name);

// The owner handle text of a record: the first group 330 outside a 102 group
// pair opened by a text beginning with "{" (after leading white space),
// looked for before the first group of code 1000 or above; as written, not
// trimmed. None without such a group.
std::optional<std::string> owner(std::span<const zendral_dxf::Tag> tags);

// True when the first 1000 group of the record's ZENDRAL data reads
// PAPERVIEW (trimmed, ASCII letter case ignored): the viewport that stands
// for its layout's own paper-space view.
bool is_paper_view(std::span<const zendral_dxf::Tag> tags);

// The associative-array parameters of a BLOCK_RECORD: the 1000 texts among
// the first 4096 groups of its ARRAY list joined and read as the parameters'
// JSON form. None when the list is missing, the text does not read or the
// parameters are not valid.
std::optional<zendral_model::ArrayParams> read_array(std::span<const zendral_dxf::Tag> tags);

// The associations of a dimension from its ASSOC list, one braced entry each
// (point name, handle, snap number and the snap's value), at most 4096.
// Entries that are incomplete or name no known point or snap are skipped.
std::vector<zendral_model::DimAssoc> read_assoc(std::span<const zendral_dxf::Tag> tags);

// The marks of a dimension (jog line, jogged radius, breaks, inspection
// frame) from the first 4096 groups of its MARKS list. `oblique` is never
// set here: it comes from the dimension's own groups.
zendral_model::DimMarks read_marks(std::span<const zendral_dxf::Tag> tags);

// The point of a dimension's ARCLEN list (first 1010, 1020 and 1030 groups,
// z 0 when missing), which marks an arc-length dimension. None without the
// list or without its x or y.
std::optional<zendral_geom::Vec3> read_arclen(std::span<const zendral_dxf::Tag> tags);

// The per-viewport layer colours of a viewport's VPCOLORS list: the 1000
// texts among its first 8192 groups taken in pairs (layer name, colour
// name); a pair whose colour does not read is dropped, an odd last text
// ignored.
std::vector<std::pair<std::string, zendral_color::Color>>
read_layer_colors(std::span<const zendral_dxf::Tag> tags);

// Whether the groups' "AcadAnnotative" data marks the record annotative: the
// second 1070 group of its "AnnotativeData" list is not 0 (the first is the
// data's version). False without the data.
bool annotative_flag(std::span<const zendral_dxf::Tag> groups);

// Whether the entities of a record type (the text of its 0 group, exactly)
// carry annotation scales in a file: texts, multiline texts, block
// references, dimensions, leaders, multileaders and hatches.
bool anno_record_type(std::string_view type);

// Whether an entity's annotation scales travel in a file: the annotative
// kinds, and leaders, whose annotative mark other programs set too.
bool carries_anno_scales(const zendral_model::Entity& e);

// The annotation scale of a SCALE object: name (group 300, trimmed), paper
// units (140) and drawing units (141). None when a group is missing, a
// unit or their quotient is not a positive finite number, or the name is
// empty or longer than 255 bytes.
std::optional<zendral_model::AnnoScale> read_scale(const std::vector<zendral_dxf::Tag>& tags);

} // namespace zendral_io::dxf_ext
