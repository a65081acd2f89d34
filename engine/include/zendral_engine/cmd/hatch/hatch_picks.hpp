// What the hatch dialog's pick command leaves in the session for the dialog
// to take when it comes back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::hatch::pick {

enum class HatchPickKind : std::uint8_t { Points, Objects, Origin, Hatch };

struct HatchPicks {
    std::optional<zendral_geom::Vec2> origin;   // kind Origin only
    std::vector<zendral_geom::Vec2> points;     // internal points, in pick order
    std::vector<zendral_model::Handle> handles; // boundary objects, or the hatches picked
    HatchPickKind kind = HatchPickKind::Points;
    friend bool operator==(const HatchPicks&, const HatchPicks&) = default;
};

} // namespace zendral_engine::cmd::hatch::pick
