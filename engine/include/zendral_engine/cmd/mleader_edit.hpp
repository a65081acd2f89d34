// Editing multileaders after they are drawn: adding and removing leaders,
// aligning several contents on a line and collecting block contents under
// one multileader. These are the small routines all of those share.
//
//   nearest_leader(ml, {4, 1});   // the leader whose path passes nearest
//   segment_dir(ml);              // unit direction of the first leader's
//                                 // last segment, into the landing
//   kw_is(" re ", "Remove leaders");   // true: a beginning of the word
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::mleader_edit {

// The number of the leader whose path (its points, then the landing) passes
// nearest to `q`; a tie keeps the lower number. None when no leader has a
// path of two or more distinct-enough points.
std::optional<std::size_t> nearest_leader(const zendral_model::MLeader& ml, zendral_geom::Vec2 q);

// The unit direction from the last point of the first leader to the landing.
// None without a first leader point or when the two lie within 1e-12; the
// zero vector for lengths up to 1e-9.
std::optional<zendral_geom::Vec2> segment_dir(const zendral_model::MLeader& ml);

// A copy of the multileader with this handle in the current drawing (model
// space first, then the layouts); none for anything else.
std::optional<zendral_model::MLeader> get_mleader(const Session& session,
                                                  zendral_model::Handle handle);

// Whether typed text picks an option word: the trimmed text is not empty and
// begins the word, ASCII letter case ignored.
bool kw_is(std::string_view typed, std::string_view word);

} // namespace zendral_engine::cmd::mleader_edit
