// Access to the extended data that DXF records carry after their own groups:
// the groups of one application, and a named, braced list inside them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "zendral_doc/anno_scale.hpp"

#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_ext {

// The groups after the first 1001 group whose trimmed text names the
// application (ASCII letter case ignored), up to the next 1001 group or the
// end; empty when the application has no data.
std::vector<zendral_dxf::Tag> xdata(const std::vector<zendral_dxf::Tag>& tags,
                                    std::string_view app);

// In one application's groups: the groups inside the braces (1002 "{" ...
// 1002 "}", nested braces counted) that follow right after the first 1000
// group whose trimmed text is the name (ASCII letter case ignored); up to the
// end when the braces do not close; empty when there is no such list.
std::vector<zendral_dxf::Tag> xdata_list(const std::vector<zendral_dxf::Tag>& groups,
                                         std::string_view name);

// The annotation scale of a SCALE object: name (group 300, trimmed), paper
// units (140) and drawing units (141). None when a group is missing, a
// unit or their quotient is not a positive finite number, or the name is
// empty or longer than 255 bytes.
std::optional<zendral_doc::AnnoScale> read_scale(const std::vector<zendral_dxf::Tag>& tags);

} // namespace zendral_io::dxf_ext
