// The DXF groups of one entity: the record writer that the BLOCKS and
// ENTITIES sections call for every entity, and the group list of one entity
// as the Lisp entity functions take it.
//
//   entity(w, drawing, e, model_space_handle, false, ctx);
//   auto [type, groups] = entity_groups(drawing, e);   // "LINE", {5 ..., 100 ...}
//
// Outside io only `entity_groups` is of use: `entity` takes the writer's state,
// which only the writer builds.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_write {

// The writer's state and the context of one writing run, which only the
// writer itself builds.
struct W;
struct Ctx;

// Appends the record of `e` (and its sub-records) owned by `owner`; `paper`
// writes 67 = 1. Proxy entities write nothing here.
void entity(W& w, const zendral_model::Drawing& drawing, const zendral_model::Entity& e,
            std::string_view owner, bool paper, const Ctx& ctx);

// The record type and the groups of `e`'s own record as a release-2018 file
// would hold them, with an empty context, without the 0 and 330 groups and
// without sub-records. Both empty when nothing is written for `e`.
std::pair<std::string, std::vector<zendral_dxf::Tag>>
entity_groups(const zendral_model::Drawing& drawing, const zendral_model::Entity& e);

} // namespace zendral_io::dxf_write
