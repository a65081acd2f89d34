// Putting back, after the writer has finished, what a drawing kept from the
// DXF file it was read from and the writer does not model.
#pragma once

#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_raw {

// Edits the finished group list (after 0 EOF): puts back the kept records,
// proxy entities among them, and finally raises the $HANDSEED value, when
// smaller, to one more than the largest handle of the list's other 5 and 105
// groups. Never fails.
void finish(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing);

// For release 2013 and later (`modern`), puts a kept data-store section back
// as an "ACDSDATA" section just before the last 0 EOF.
void data_store(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
                bool modern);

} // namespace zendral_io::dxf_raw
