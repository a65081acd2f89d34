// The settings every new hatch is made from, and the search for the loops it
// fills: around a picked internal point (the outline and the islands in it,
// small gaps bridged up to HPGAPTOL) or from selected closed objects.
//
//   HatchSettings st = HatchSettings::from(s, {{"pattern", "ansi37"}}, false);
//   auto loops = loops_at(s, {5, 5});          // outer loop first, then islands
//   EntityKind k = HatchSettings::hatch(st, *loops);
//
// The commands that use them (HATCH, GRADIENT, BOUNDARY, REGION, HATCHEDIT,
// HATCHPICK and the associative upkeep) live beside this module.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::hatch {

// --- Settings ---

// The gradient shapes, in the order every list shows them. An "INV" name is
// the shape of its plain name with the two colours swapped.
inline constexpr std::array<std::string_view, 10> kGradientNames = {
    "LINEAR",    "CYLINDER",    "CURVED",    "SPHERICAL",    "HEMISPHERICAL",
    "INVLINEAR", "INVCYLINDER", "INVCURVED", "INVSPHERICAL", "INVHEMISPHERICAL"};

// Where the pattern origin goes when a hatch is built; the numbers are those
// HPORIGINMODE stores.
struct OriginMode {
    enum Kind : std::uint8_t {
        Current = 0,
        BottomLeft = 1,
        BottomRight = 2,
        TopRight = 3,
        TopLeft = 4,
        Center = 5,
    };
    Kind kind = Current;

    // "bottom left", "Bottom_Left", "BOTTOM-LEFT" → BottomLeft; "centre" →
    // Center; "use current" → Current; none for anything else.
    static std::optional<OriginMode> parse(std::string_view text);
    // The origin the mode gives for these loops: a corner or the centre of
    // the bounds of their vertices (bulges do not widen them); `current` for
    // Current and when no vertex is finite.
    static zendral_geom::Vec2 origin(OriginMode mode,
                                     std::span<const zendral_model::HatchLoop> loops,
                                     zendral_geom::Vec2 current);

    friend bool operator==(const OriginMode&, const OriginMode&) = default;
};

// "normal"/"n"/"0" → 0, "outer"/"o"/"1" → 1, "ignore"/"i"/"2" → 2, after
// trimming and ignoring ASCII case; none otherwise.
std::optional<std::uint8_t> island_style(std::string_view text);
// The canonical gradient name of a trimmed name in any letter case.
std::optional<std::string_view> gradient_name(std::string_view text);

// Everything a new hatch is made from.
struct HatchSettings {
    std::string pattern = "ANSI31";
    double scale = 1.0; // never below 1e-9
    double angle = 0.0; // radians
    // Only for a gradient fill: name (one of kGradientNames), colours, angle
    // in radians, centred.
    std::optional<zendral_model::Gradient> gradient;
    zendral_geom::Vec2 origin{0.0, 0.0};
    OriginMode origin_mode{};
    bool associative = true;
    bool separate = false;
    std::uint8_t island_style = 0; // 0 normal, 1 outer, 2 ignore

    // From the command's JSON arguments, then the current drawing's HP*
    // header variables, then the defaults. Never fails: a value of the wrong
    // kind is passed over (the commands check their arguments themselves).
    static HatchSettings from(const Session& session, const nlohmann::json& args, bool gradient);
    // The hatch payload for these loops (taken by value).
    static zendral_model::EntityKind hatch(const HatchSettings& settings,
                                           std::vector<zendral_model::HatchLoop> loops);

    friend bool operator==(const HatchSettings&, const HatchSettings&) = default;
};

// --- Boundary search ---

// The gap HPGAPTOL allows between curve ends: a number (or a text holding
// one) clamped to 0–5000; 0 when unset or unreadable.
double gap_tolerance(const zendral_model::Drawing& drawing);

// The closed outline of an object that can bound a hatch by itself: circles,
// full ellipses, closed (or end-on-start) lightweight polylines and closed
// splines; none for anything else.
std::optional<std::vector<zendral_geom::PolyVertex>>
closed_loop(const zendral_model::EntityKind& kind);

// The polylines an entity adds to the boundary search: its drawn outline at
// tolerance `tol`, rays and construction lines cut to long segments that
// reach well past `bounds` (the space's extents).
std::vector<std::vector<zendral_geom::Vec2>> object_polys(const zendral_model::Drawing& drawing,
                                                          const zendral_model::Entity& entity,
                                                          const zendral_geom::Bounds2& bounds,
                                                          double tol);

// The handles of the entities behind these polylines, ascending, each once;
// indices past the owner list are skipped.
std::vector<zendral_model::Handle> handles_of(std::span<const zendral_model::Handle> owners,
                                              std::span<const std::size_t> indices);

// The loops around a point picked inside an area of the current space: the
// outer loop first (outer set), then the islands inside it. "Valid hatch
// boundary not found." when nothing encloses the point.
EngineResult<std::vector<zendral_model::HatchLoop>> loops_at(const Session& session,
                                                             zendral_geom::Vec2 pick);

// One loop per closed object among the handles, in their order, the first
// marked outer; "No closed boundary objects selected." when none is closed.
EngineResult<std::vector<zendral_model::HatchLoop>>
loops_from_handles(const Session& session, std::span<const zendral_model::Handle> handles);

// Whether two loops trace the same outline: vertices within 1e-6 from any
// start vertex, in either direction (bulges reversed), bulges within 1e-6.
bool same_outline(const zendral_model::HatchLoop& a, const zendral_model::HatchLoop& b);

// Drops loops whose outline repeats an earlier one, merging their sources
// into it (and its outer flag); keeps the order.
void dedup_loops(std::vector<zendral_model::HatchLoop>& loops);

// BOUNDARY at one point: a closed polyline per loop found there, outer
// first, with the current properties in the current space.
EngineResult<std::vector<zendral_model::Handle>> boundary_at(Session& session,
                                                             zendral_geom::Vec2 pick);

} // namespace zendral_engine::cmd::hatch
