// Region booleans (UNION, SUBTRACT, INTERSECT) and region mass properties
// (MASSPROP).
//
// The boolean is deliberately narrow: it only combines regions whose
// boundaries neither cross nor touch, so that each loop of one region lies
// wholly inside or wholly outside the other. Whole loops are then kept or
// dropped and nested afresh; regions whose boundaries meet are refused. The
// result replaces the first region's loops (handle and properties kept) and
// the other regions are removed.
//
//   run_union(session, {{"handles", {"1A", "1B"}}});          // {"handle":"1A","message":""}
//   run_subtract(session, {{"from", {"1A"}}, {"remove", {"1B"}}});
//   run_massprop(session, {{"handles", {"1A"}}});              // {"message":..., "regions":[...]}
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/entity/region.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::inquiry::regions {

enum class Op { Union = 0, Subtract = 1, Intersect = 2 };

// At most this many pairs of boundary segments are compared in one combining
// step, and a result holds at most this many loops.
inline constexpr std::uint64_t kMaxSegmentPairs = 50'000'000;
inline constexpr std::size_t kMaxLoops = 10'000;
// The points one region may be followed by in one combining step; far above
// what the pair limit lets through, it only keeps a hostile region of many
// arcs from taking unbounded memory before the pairs are counted.
inline constexpr std::size_t kMaxRegionPoints = 2'000'000;

inline constexpr const char* kOverlapMessage =
    "Combining regions whose boundaries overlap is not available yet.";
inline constexpr const char* kEmptyMessage = "The result is empty: the regions were erased.";

// A region entity of the drawing: its handle and a copy of its loops.
struct Found {
    zendral_model::Handle handle;
    zendral_model::Region region;
};

// The regions among the handles, in order: each looked up in model space,
// then in each layout's store; other handles are skipped.
std::vector<Found> read_regions(const Session& session,
                                const std::vector<zendral_model::Handle>& handles);

// The required handle list under `key` (`from`, `remove`): hexadecimal texts or
// non-negative integers; errors are reported under "subtract".
EngineResult<std::vector<zendral_model::Handle>> handles(const nlohmann::json& args,
                                                         std::string_view key);

// The boundaries' points: one closed list per loop, without the first point
// repeated at the end; arcs followed within `tolerance`. Fails with "These
// regions are too complex to combine." past kMaxRegionPoints.
EngineResult<std::vector<std::vector<zendral_geom::Vec2>>>
tessellate(const zendral_model::Region& region, double tolerance);

// Whether any boundary segment of `a` meets one of `b`: they intersect, or the
// start of one lies closer than ten tolerances to the other. Fails when more
// than kMaxSegmentPairs pairs would be compared.
EngineResult<bool> boundaries_meet(const std::vector<std::vector<zendral_geom::Vec2>>& a,
                                   const std::vector<std::vector<zendral_geom::Vec2>>& b,
                                   double tolerance);

// What one combining step gives: the new loops, or the boundaries meet.
struct BoundariesMeet {
    friend bool operator==(const BoundariesMeet&, const BoundariesMeet&) = default;
};
using Combined = std::variant<std::vector<zendral_model::HatchLoop>, BoundariesMeet>;

// Combines the loops `a` with the region `b`; the loops are renested.
EngineResult<Combined> combine(const std::vector<zendral_model::HatchLoop>& a,
                               const zendral_model::Region& b, Op op);

// Writes the result: removes every entity of `all` but `kept`, then gives
// `kept` the loops, or removes it too when there are none.
EngineResult<void> apply(Session& session, zendral_model::Handle kept,
                         std::vector<zendral_model::HatchLoop> loops,
                         const std::vector<zendral_model::Handle>& all);

// The targets combined in order with one operation (union or intersect).
EngineResult<JsonValue> fold(Session& session, const std::vector<zendral_model::Handle>& targets,
                             Op op);

// The `from` regions united, then each `remove` region subtracted.
EngineResult<JsonValue> subtract(Session& session, const std::vector<zendral_model::Handle>& from,
                                 const std::vector<zendral_model::Handle>& remove);

// The JSON runners of the four rows.
EngineResult<JsonValue> run_union(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_subtract(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_intersect(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_massprop(Session& session, const nlohmann::json& args);

// --- Mass properties ---

// Everything MASSPROP reports of one region.
struct MassProps {
    zendral_model::RegionProps base;
    zendral_geom::Vec2 gyration;     // Rx, Ry
    double angle = 0.0;              // θ of the principal axes
    zendral_geom::Vec2 principal;    // I, J
    zendral_geom::Vec2 direction_i;  // (cos θ, sin θ)
    zendral_geom::Vec2 direction_j;  // (−sin θ, cos θ)
};

// The points Region::props may follow a region by before MASSPROP refuses it.
inline constexpr std::size_t kMaxMassPoints = 5'000'000;

// The base quantities and what follows from them; fails with "This region is
// too complex to measure." when it would take more than kMaxMassPoints points.
EngineResult<MassProps> mass_props(const zendral_model::Region& region);

// The JSON object and the text block of one region.
nlohmann::json mass_json(zendral_model::Handle handle, const MassProps& m);
std::string mass_text(const Session& session, const MassProps& m);

// --- Typed commands ---

// SUBTRACT: the regions to subtract from, then the regions to take away.
class SubtractM final : public Interactive {
  public:
    machines::SelectPhase phase;
    std::optional<std::vector<zendral_model::Handle>> from;

    std::string name() const override { return "SUBTRACT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
};

EngineResult<std::unique_ptr<Interactive>> start_union(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_subtract(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_intersect(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_massprop(const Session& session);

} // namespace zendral_engine::cmd::inquiry::regions
