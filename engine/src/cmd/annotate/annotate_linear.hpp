// Linear, aligned and ordinate dimensions, and the chains that continue a
// linear dimension (DIMCONTINUE) or stack more on its first extension line
// (DIMBASELINE).
//
//   run_linear(s, {{"p1", {0, 0}}, {"p2", {10, 5}}, {"at", {15, 2}}});
//   // a vertical dimension (at lies beside both origins); {"handle": "1A2"}
//   run_ordinate(s, {{"feature", {0, 0}}, {"leader", {3, 4}}});  // measures X
//   run_continue(s, {{"points", {{20, 0}, {30, 0}}}});
//   // {"handles": ["1A3", "1A4"]}: each starts where the one before ended
//
//   dimlinear   Specify first extension line origin <select object>: 0,0
//   Specify second extension line origin: 10,0
//   Specify dimension line location or [Mtext/Text/Angle/Horizontal/Vertical/Rotated]: 5,4
//   Dimension text = 10
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/annotate/annotate.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::annotate {

// --- Linear, aligned, ordinate ---

// The rotation a linear dimension takes when none is given: vertical (π/2)
// when `at` lies level with the origins (y within their span) and beside
// them (x outside their span), horizontal (0) otherwise.
double default_rotation(zendral_geom::Vec2 p1, zendral_geom::Vec2 p2, zendral_geom::Vec2 at);

// Whether an ordinate dimension from `feature` to `leader` measures X: the
// leader runs more up or down than sideways (exactly 45 degrees measures Y).
bool ordinate_x_type(zendral_geom::Vec2 feature, zendral_geom::Vec2 leader);

// The first curve segment among the entity's drawing primitives.
std::optional<zendral_geom::Segment> first_segment(const zendral_model::EntityKind& kind);

// The start and end point of that segment, in the direction it runs.
std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>>
object_extent(const zendral_model::EntityKind& kind);

// The ordinate dimension from `feature` to `leader`, measuring X or Y.
zendral_model::EntityKind ordinate_dim(const Session& session, bool x_type,
                                       zendral_geom::Vec2 feature, zendral_geom::Vec2 leader);

// {p1, p2, at, rotation? (degrees), text?} | {object, at} → {handle}.
// Errors name `dimlinear` (also for the `dim` row).
EngineResult<JsonValue> run_linear(Session& session, const nlohmann::json& args);
// {p1, p2, at, text?} → {handle}.
EngineResult<JsonValue> run_aligned(Session& session, const nlohmann::json& args);
// {feature, leader, xtype?} → {handle}.
EngineResult<JsonValue> run_ordinate(Session& session, const nlohmann::json& args);

// The typed DIMLINEAR and DIMALIGNED: two origins (or an object picked after
// Enter), then the dimension line location with the text options.
class LinearM final : public Interactive {
  public:
    // Fixed by Horizontal, Vertical or Rotated (radians).
    std::optional<double> rotation;
    std::vector<zendral_geom::Vec2> points; // the origins given so far
    DimText text;
    bool aligned = false;
    bool selecting = false;     // waits for the object to dimension
    bool asking_angle = false;  // waits for the angle of the dimension line

    std::string name() const override { return aligned ? "DIMALIGNED" : "DIMLINEAR"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The dimension a click at the cursor would place, or the rubber band
    // from the first origin.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The dimension for a dimension line through `at` (not associated).
    zendral_model::EntityKind build(const Session& session, zendral_geom::Vec2 at) const;
};

// The typed DIMORDINATE: the feature, then the leader endpoint.
class OrdinateM final : public Interactive {
  public:
    enum class Datum { Y, X, Automatic };

    std::optional<zendral_geom::Vec2> feature;
    DimText text;
    Datum datum = Datum::Automatic;

    std::string name() const override { return "DIMORDINATE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    zendral_model::EntityKind build(const Session& session, zendral_geom::Vec2 leader) const;
};

EngineResult<std::unique_ptr<Interactive>> start_linear(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_aligned(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_ordinate(const Session& session);

// --- Continued and baseline chains ---

// The most points one JSON chain call takes.
inline constexpr std::size_t kMaxChainPoints = 100000;

// The session's last dimension when it is a linear or aligned dimension of
// the current drawing (model space, then each layout); null otherwise.
const zendral_model::Dimension* last_linear(const Session& session);

// How far a baseline dimension stands beyond the one before: the style's
// DIMDLI (the dimension's own style and overrides) times the dimension
// scale; 0.38 when that is not finite or no drawing is open.
double baseline_spacing(const Session& session, const zendral_model::Dimension& previous);

// The next dimension of a chain from `previous` to the point: a continued
// one starts at the previous second origin on the same line, a baseline one
// at the previous first origin one spacing further out. Not associated.
zendral_model::Dimension chained(const Session& session, const zendral_model::Dimension& previous,
                                 bool baseline, zendral_geom::Vec2 point);

// {points} → {handles}: one dimension per point, each chained from the one
// before (the first from the session's last dimension). All or nothing.
EngineResult<JsonValue> chain_run(Session& session, const nlohmann::json& args, bool baseline);
EngineResult<JsonValue> run_continue(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_baseline(Session& session, const nlohmann::json& args);

// The typed DIMCONTINUE and DIMBASELINE: one dimension per point; Undo takes
// the last one back. Enter (or Select) asks for the dimension to chain from
// next, and Enter there ends the command.
class ChainM final : public Interactive {
  public:
    std::vector<zendral_model::Handle> created; // by this run, oldest first
    bool baseline = false;
    bool selecting = false; // asking for the dimension to chain from

    std::string name() const override { return baseline ? "DIMBASELINE" : "DIMCONTINUE"; }
    // Ends at once when there is nothing to chain from.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> select(Session& session, const Input& input);
};

EngineResult<std::unique_ptr<Interactive>> start_continue(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_baseline(const Session& session);

} // namespace zendral_engine::cmd::annotate
