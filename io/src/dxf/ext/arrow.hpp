// The block that draws an arrowhead named by a dimension style, a dimension
// override or a leader: its block name and the arrowhead kind it holds.
//
//   if (auto a = arrow_block_name(" _dot ")) make_block(a->block, a->kind);  // "_dot", Dot
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zendral_render/dim_arrowhead.hpp"

namespace zendral_io::dxf_ext {

struct ArrowBlockName {
    std::string block; // the block name
    zendral_render::dim::Arrowhead kind;
};

// The arrow block of an arrow name. A name that is blank, or that names no
// arrowhead kind, gives none. A trimmed name of "_" and ASCII letters and
// digits names its block as written; any other spelling gives the kind's
// standard block name.
std::optional<ArrowBlockName> arrow_block_name(std::string_view arrow);

} // namespace zendral_io::dxf_ext
