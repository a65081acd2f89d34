// The reader of HATCH records.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The hatch of one record's groups; `xdata_groups` is searched for the
// system's own extended data (the dispatcher passes the record's groups for
// both). Nothing when the record announces boundary data that it does not
// hold in full.
std::optional<zendral_model::Hatch> hatch(std::span<const zendral_dxf::Tag> groups,
                                        std::span<const zendral_dxf::Tag> xdata_groups);

// Where the groups of one record come from as a file is read: the next group
// into its argument, false after the record's last.
using HatchGroupSource = std::function<bool(zendral_dxf::Tag&)>;

// One HATCH record taken from its groups as they come, into `record`, so that
// the groups of its boundary (a dozen for each path, up to 100,000 paths) are
// never all held at once: the paths are read as they come, and travel read
// in one group after the path count, which `hatch` takes in their place.
// Of the boundary's own groups the record keeps the first of each code;
// every other group it keeps as it came. A record whose boundary does not
// stand in the hatch's own part, outside every application group, is kept
// whole.
void hatch_record(const HatchGroupSource& next, std::vector<zendral_dxf::Tag>& record);

// The hatch as the entity dispatcher stores it: under a downward extrusion the
// loops are mirrored about the world y axis and the angle with them.
std::optional<zendral_model::Hatch> hatch_on_plane(std::span<const zendral_dxf::Tag> groups,
                                                 double extrusion_z);

} // namespace zendral_io::dxf_read
