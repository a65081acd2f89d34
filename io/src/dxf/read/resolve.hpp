// Post-read resolution: after placement, everything that refers across
// records is resolved on the drawing: styles that objects define for
// entities, the system's own extension records, groups, layout paper views,
// the annotation scale list and dimension associations from DIMASSOC
// objects. No step reports anything; a step whose input is missing or
// unreadable leaves the drawing as it was.
#pragma once

#include "dxf/read/objects.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::dxf_read {

// The resolution steps in their order, from the current multileader style to
// the dimension associations. The handle seed, layer "0" and the skipped
// counts are the caller's last steps.
void resolve(const Objects& objects, const Rx& rx, zendral_model::Drawing& d);

// Dimension associations rebuilt from the DIMASSOC objects, for dimensions
// that carry none of their own.
void dim_assocs(const Objects& objects, zendral_model::Drawing& d);

} // namespace zendral_io::dxf_read
