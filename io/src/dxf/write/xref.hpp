// The drawing in the form in which it is saved to DXF: the symbols that
// attached external references brought in (names holding "|") are left out,
// and the blocks that stand for referenced drawings are saved without their
// contents, which come from the referenced files.
//
//   std::optional<Drawing> copy = dxf_xref::saved_view(d);
//   write_from(copy ? *copy : d);
#pragma once

#include <optional>

#include "zendral_model/drawing.hpp"

namespace zendral_io::dxf_xref {

// None when nothing needs to be left out; otherwise a copy of the drawing
// without the blocks, linetypes, text, dimension, multileader and table
// styles whose names hold "|" (a linetype that a layer names is kept), and
// with every external-reference block emptied. The copy shares the entities
// and the unchanged block definitions with the drawing, which is not changed.
std::optional<zendral_model::Drawing> saved_view(const zendral_model::Drawing& d);

} // namespace zendral_io::dxf_xref
