// Multileaders in written DXF: the groups of one MULTILEADER record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_mleader {

// The handles a MULTILEADER record points to.
struct Refs {
    std::string style;                     // multileader style
    std::optional<std::string> text_style; // text style of its text
    std::optional<std::string> block;      // block-record handle of its block content
};

// The groups of a MULTILEADER record that follow its "AcDbMLeader" marker.
std::vector<zendral_dxf::Tag> entity_tags(const zendral_model::Drawing& drawing,
                                          const zendral_model::MLeader& mleader, const Refs& refs);

} // namespace zendral_io::dxf_mleader
