// The reader of HELIX records.
#pragma once

#include <span>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The helix of one record's groups. Never fails: missing values take their
// defaults and every field comes back in its safe range.
zendral_model::Helix helix(std::span<const zendral_dxf::Tag> groups);

} // namespace zendral_io::dxf_read
