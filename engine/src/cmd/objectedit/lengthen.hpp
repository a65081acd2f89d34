// LENGTHEN: one end of an open curve (line, arc, elliptical arc, open
// lightweight polyline, open spline) moved along the curve's own direction,
// and the length of an object reported. The JSON runner and the typed command
// share one kernel, so both roads lengthen identically.
//
//   lengthen_kind(line (0,0)-(10,0), std::nullopt, Delta{5});   // (0,0)-(15,0)
//   run_lengthen(s, {{"handle", "1A"}, {"pick", {1, 0}}, {"delta", 5}});
//   // {"handle": "1A", "length": 15.0}: the end at (0,0) moved to (-5,0)
//   run_lengthen(s, {{"handle", "1B"}});   // {"angle": 90.0, "length": 3.14...}
//
//   lengthen   Select an object to measure or [DElta/Percent/Total/DYnamic] <DYnamic>: de
//   Enter delta length or [Angle] <0.0000>: 5
//   Select an object to change or [Undo]: (pick near an end)
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// The change asked for. Angles are in radians.
namespace lengthen {
struct Delta {
    double value = 0.0; // added to the length (negative shortens)
};
struct DeltaAngle {
    double value = 0.0; // added to an arc's included angle
};
struct Percent {
    double value = 0.0; // the length scaled by value / 100
};
struct Total {
    double value = 0.0; // the new length
};
struct TotalAngle {
    double value = 0.0; // an arc's new included angle
};
struct To {
    zendral_geom::Vec2 point; // the moving end goes to this point's projection
};
} // namespace lengthen

using LengthenMode = std::variant<lengthen::Delta, lengthen::DeltaAngle, lengthen::Percent,
                                  lengthen::Total, lengthen::TotalAngle, lengthen::To>;

// The length of an object and, for an arc, its included angle in radians.
struct Measured {
    double length = 0.0;
    std::optional<double> angle;
};

// The geometry with one end moved: the end nearer `pick`, else (and on a tie)
// the end end. Pure. Fails with the plain refusal of each kind ("Select a
// line, arc, open polyline, elliptical arc or open spline.", "Angle options
// apply to arcs.", "Lengthening would make the object zero length or
// negative." and the others of the kinds).
EngineResult<zendral_model::EntityKind> lengthen_kind(const zendral_model::EntityKind& kind,
                                                      std::optional<zendral_geom::Vec2> pick,
                                                      const LengthenMode& mode);

// The length of a measurable object; nothing for a kind that has none.
std::optional<Measured> measure_len(const zendral_model::EntityKind& kind);

// {handle | handles, pick?, delta? | deltaAngle? | percent? | total? |
// totalAngle? | to?} → {handle, length}; without a change {length, angle}.
EngineResult<JsonValue> run_lengthen(Session& session, const nlohmann::json& args);

// The typed LENGTHEN: measures what is picked until a mode is chosen, then
// changes every picked object by it; in the dynamic mode each picked end
// follows a point given after the pick.
class LengthenM final : public Interactive {
  public:
    enum class State {
        Measure,
        EnterDelta,
        EnterDeltaAngle,
        EnterPercent,
        EnterTotal,
        EnterTotalAngle,
        SelectToChange,
        NewEndPoint,
    };

    std::optional<LengthenMode> mode;
    State state = State::Measure;
    zendral_model::Handle target; // the object whose end follows the cursor
    zendral_geom::Vec2 pick;      // where that object was picked
    // Each change made, oldest first: the object and its geometry before it.
    std::vector<std::pair<zendral_model::Handle, zendral_model::EntityKind>> changes;
    bool dynamic = false;

    std::string name() const override { return "LENGTHEN"; }
    // Escape takes back every change made since the command started.
    bool undo_on_cancel() const override { return true; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> measure(Session& session, const Input& in);
    EngineResult<Step> value(Session& session, const Input& in);
    EngineResult<Step> change(Session& session, const Input& in);
    EngineResult<Step> end_point(Session& session, const Input& in);
    // Writes the new geometry of `handle` and records the old one.
    EngineResult<void> apply(Session& session, zendral_model::Handle handle,
                             std::optional<zendral_geom::Vec2> at, const LengthenMode& how);
};

EngineResult<std::unique_ptr<Interactive>> start_lengthen(const Session& session);

} // namespace zendral_engine::cmd::objectedit
