// The reader of HATCH records.
#pragma once

#include <optional>
#include <span>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The hatch of one record's groups; `xdata_groups` is searched for the
// system's own extended data (the dispatcher passes the record's groups for
// both). Nothing when the record announces boundary data that it does not
// hold in full.
std::optional<zendral_model::Hatch> hatch(std::span<const zendral_dxf::Tag> groups,
                                        std::span<const zendral_dxf::Tag> xdata_groups);

// The hatch as the entity dispatcher stores it: under a downward extrusion the
// loops are mirrored about the world y axis and the angle with them.
std::optional<zendral_model::Hatch> hatch_on_plane(std::span<const zendral_dxf::Tag> groups,
                                                 double extrusion_z);

} // namespace zendral_io::dxf_read
