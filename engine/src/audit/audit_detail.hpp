// The checks of the audit pass, in the order `repair` runs them, and the
// store access they share.
#pragma once

#include <vector>

#include "audit/audit.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::audit::detail {

// The store of a location: model space, the layout at that index, or the
// block definition named exactly so; null when the location does not
// resolve. The const form never copies a shared block.
const zendral_model::EntityStore* store_of(const zendral_model::Drawing& d, const Loc& loc);

// Required table entries, references between tables, current settings and
// the handle seed.
void check_tables(zendral_model::Drawing& d, std::vector<Issue>& out);
// Entity geometry and handles, undefined blocks, undefined layers and the
// entities' references.
void check_entities(zendral_model::Drawing& d, std::vector<Issue>& out);
// Block cycles, group members and constraints.
void check_links(zendral_model::Drawing& d, std::vector<Issue>& out);

} // namespace zendral_engine::audit::detail
