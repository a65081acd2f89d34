// The vocabulary typed at a point prompt instead of a point: object-snap
// override words ("end", "mid", "tan" ...), point filters (".x", ".yz" ...)
// and the point modifiers (from, m2p, tt, tracking), and the way a point
// arriving at the prompt goes through the pending modifiers.
//
//   pointmod::parse_snap("_endp");   // 1 (Endpoint)
//   pointmod::Axes::parse(".XZ");    // x and z
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/input/point_modifier.hpp"
#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {
struct DraftingAids;
}

namespace zendral_engine::pointmod {

// The text trimmed of white space, without its leading "_" and "'".
std::string_view bare(std::string_view text);

// The kind bits of an object-snap override word (0 for "none"): a prefix of
// at least three letters of one of the words, in any letter case, after
// `bare`; the first matching word in the fixed order wins.
std::optional<std::uint32_t> parse_snap(std::string_view text);

// The modifier a typed word stands for (from, m2p, a point filter, a snap
// override, tt, tracking), without any point yet; none for other words.
// Angle overrides need the prompt and are read by the session itself.
std::optional<PointModifier> parse_modifier(std::string_view word);

// The snap candidates at the cursor, the overall winner first, then the best
// hit of each enabled kind by distance from the cursor, without repeats of a
// kind at the same point. `mode` is the OSMODE word (plus kHatches).
std::vector<SnapHit> snap_candidates(const zendral_model::Drawing& drawing,
                                     const zendral_model::Space& space, std::uint32_t mode,
                                     std::optional<zendral_geom::Vec2> base, bool allow_deferred,
                                     zendral_geom::Vec2 cursor, double aperture);

// A point arriving while modifiers are pending: the modifiers are applied,
// last typed first, until one keeps waiting or none is left; then the point
// goes to the running command.
EngineResult<void> modifier_point(Session& session, zendral_geom::Vec2 point);

// Fills the session's slots for typed modifier words, modifier points and the
// orthogonal constraint.
void install(DraftingAids& aids);

} // namespace zendral_engine::pointmod
