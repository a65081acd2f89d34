// Multiline text in DXF: reading the MTEXT record (also the multiline text
// embedded in an attribute record) and the two pieces of its writing that live
// beside the reader, the caret encoding of the contents and the column groups.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The multiline text of an MTEXT record's groups, or of the groups after the
// embedded-object marker of an attribute record. `extrusion_z` is the z of the
// record's extrusion; a negative one mirrors rotation and attachment.
zendral_model::MText mtext_from(std::span<const zendral_dxf::Tag> groups, double extrusion_z);

namespace mtext_dxf {

// A record's column settings, and the column width (group 48) that stands in
// for the text width when group 41 gives none.
struct ColumnRead {
    std::optional<zendral_model::MTextColumns> columns;
    double width = 0.0;
};

ColumnRead read_columns(std::span<const zendral_dxf::Tag> groups);

// Contents as a file holds them to contents as the model holds them: "^J" a
// line feed, "^I" a tab, "^ " a caret.
std::string decode_contents(std::string_view raw);

// The reverse: tab, line feed and caret written as caret escapes, every other
// control character dropped.
std::string encode_contents(std::string_view contents);

// The column groups of an MTEXT record (75, 76, 78, 79, 48, 49, then one 50
// per column height); empty when the text has no columns.
std::vector<zendral_dxf::Tag> column_tags(const zendral_model::MText& mtext);

} // namespace mtext_dxf
} // namespace zendral_io::dxf_read
