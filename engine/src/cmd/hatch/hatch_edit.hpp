// HATCHEDIT: changing hatches that exist (pattern, scale, angle, gradient,
// island style, origin), tying their loops to objects or untying them,
// recreating their boundaries and splitting them into one hatch per area.
//
//   run_hatchedit(s, {{"handles", {"2A"}}, {"pattern", "ansi37"}, {"scale", 2}});
//   run_hatchedit(s, {{"associative", true}});   // loops tied to matching objects
//   run_hatchedit(s, {{"separate", true}});      // {"changed": 1, "handles": ["2F"], ...}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::hatch::edit {

// A gradient change: every part left empty stays as the hatch has it.
struct GradientEdit {
    std::optional<std::string> name; // canonical
    std::optional<zendral_model::Color> color1;
    std::optional<zendral_model::Color> color2;
    std::optional<double> angle; // radians
    std::optional<bool> centered;

    // Makes the hatch a gradient fill (from LINEAR, colours 5 and 7, angle 0,
    // centred when it had none) with this change on it.
    static void apply(const GradientEdit& change, zendral_model::Hatch& hatch);
};

// {handles?, pattern?, scale?, angle?, gradient?, associative?, boundary?,
// style?, origin? | originMode?, separate?, recreate?, associate?} →
// {changed, handles, messages}.
EngineResult<JsonValue> run_hatchedit(Session& session, const nlohmann::json& args);

// The typed HATCHEDIT; it ends by running run_hatchedit once.
EngineResult<std::unique_ptr<Interactive>> start_hatchedit(const Session& session);

// --- Areas ---

// The loop as a closed polyline flattened at 0.001.
std::vector<zendral_geom::Vec2> outline(const zendral_model::HatchLoop& loop);

// The hatch's separate areas: each an outer loop (outer set) followed by
// the islands directly inside it (outer cleared), from how the loops nest.
std::vector<std::vector<zendral_model::HatchLoop>>
areas(std::span<const zendral_model::HatchLoop> loops);

// Splits a hatch into one hatch per area: it keeps the first, each other
// becomes a new hatch beneath everything in its space. The new handles;
// none when there was nothing to split.
EngineResult<std::vector<zendral_model::Handle>> separate(Session& session,
                                                          zendral_model::Handle handle);

// --- Linking ---

// The loop searches one HATCHEDIT run makes at most, over all its hatches.
inline constexpr std::size_t kLinkBudget = 2000;

// Ties each loop of the hatch (the caller's copy) to the first closed
// object of the same shape and place: among `boundary` when given, else in
// the hatch's space. Sets the associative flag; gives the number of loops
// that found nothing. Each searched loop costs one from `budget`.
std::size_t link(const zendral_model::Drawing& drawing, zendral_model::Handle hatch_handle,
                 zendral_model::Hatch& hatch,
                 const std::optional<std::vector<zendral_model::Handle>>& boundary,
                 std::size_t& budget);

} // namespace zendral_engine::cmd::hatch::edit
