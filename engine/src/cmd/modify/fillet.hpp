// FILLET and CHAMFER: the corner between two picked objects rounded with an
// arc or cut off with a line, from JSON (`run_fillet`, `run_chamfer`) or
// typed (`FilletM`, one machine for both commands).
//
//   fillet_corner(s, a, b, std::nullopt, true, {5, 0}, {0, 5}, 2.0);
//   // two lines meeting at (0, 0): both cut back by 2, an arc joins them
//   ChamferCut cut{ChamferCut::Distances{2, 3}};
//   fillet_corner(s, a, b, cut, true, {5, 0}, {0, 5}, 0.0);
//   // a line from (2, 0) to (0, 3) cuts the corner off
//
// The settings of the machine live in the drawing's header (FILLETRAD,
// TRIMMODE, CHAMMODE, CHAMFERA to CHAMFERD), so the next run starts with them.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::modify {

// How a chamfer cuts a corner.
struct ChamferCut {
    // d1 along the first object from the corner, d2 along the second.
    struct Distances {
        double d1 = 0.0;
        double d2 = 0.0;
        friend bool operator==(const Distances&, const Distances&) = default;
    };
    // A length along the first object and the angle (radians) between the
    // first object and the chamfer line.
    struct LengthAngle {
        double length = 0.0;
        double angle = 0.0;
        friend bool operator==(const LengthAngle&, const LengthAngle&) = default;
    };

    std::variant<Distances, LengthAngle> v;

    // The two distances of a corner whose kept rays leave the corner in the
    // unit directions u1 and u2. Distances pass unchecked; a length and angle
    // that cannot close a triangle with the corner fail with
    // "The chamfer angle does not fit this corner.".
    EngineResult<std::pair<double, double>> distances(zendral_geom::Vec2 u1,
                                                      zendral_geom::Vec2 u2) const;

    friend bool operator==(const ChamferCut&, const ChamferCut&) = default;
};

// The chamfer setting of the current drawing: length and angle (CHAMFERC,
// CHAMFERD) when CHAMMODE is 1, else the distances CHAMFERA and CHAMFERB.
EngineResult<ChamferCut> chamfer_cut(const Session& session);

// Fillets (no cut) or chamfers the corner between the objects h1, picked at
// p1, and h2, picked at p2. Two lines are trimmed or extended to the corner's
// new ends and joined by the new arc or line, which takes h1's properties and
// lands in h1's space. Without `trim` the two objects keep their geometry and
// only the new arc or line is added. Returns the new entity's handle, or none
// when nothing was added (a sharp corner, coinciding chamfer points).
EngineResult<std::optional<zendral_model::Handle>>
fillet_corner(Session& session, zendral_model::Handle h1, zendral_model::Handle h2,
              const std::optional<ChamferCut>& cut, bool trim, zendral_geom::Vec2 p1,
              zendral_geom::Vec2 p2, double radius);

// {h1, p1, h2, p2, radius?, trim?} → {arc}; {handle, polyline: true, radius?}.
EngineResult<JsonValue> run_fillet(Session& session, const nlohmann::json& args);
// {h1, p1, h2, p2, d1?, d2? | length, angle, trim?} → {line};
// {handle, polyline: true, ...}.
EngineResult<JsonValue> run_chamfer(Session& session, const nlohmann::json& args);

// The typed FILLET (chamfer off) and CHAMFER (chamfer on).
class FilletM final : public Interactive {
  public:
    explicit FilletM(bool chamfer) : chamfer_(chamfer) {}

    std::string name() const override { return chamfer_ ? "CHAMFER" : "FILLET"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;

    // After a finished corner or polyline: remembers the drawing as it was
    // before, forgets the first pick and the polyline flag, empties the
    // selection; true when the command ends (Multiple is off).
    bool next(Session& session, DrawingPtr before);

  private:
    enum class Option { None, TrimMode, TrimMethod, ChamferLength, ChamferAngle };
    enum class Value { None, First, Second };
    struct Pick {
        zendral_model::Handle handle;
        zendral_geom::Vec2 point;
    };

    EngineResult<Step> value_input(Session& session, const Input& input);
    EngineResult<Step> option_input(Session& session, const Input& input);
    EngineResult<Step> select_input(Session& session, const Input& input);
    EngineResult<Step> keyword(Session& session, const std::string& word);
    EngineResult<Step> picked(Session& session, zendral_model::Handle hit, zendral_geom::Vec2 at);
    EngineResult<Step> undo(Session& session);

    bool chamfer_;
    std::optional<Pick> first_;
    std::vector<DrawingPtr> undo_;
    bool polyline_ = false;
    bool multiple_ = false;
    Option option_ = Option::None;
    Value value_ = Value::None;
};

// The starters of the two rows.
EngineResult<std::unique_ptr<Interactive>> start_fillet(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_chamfer(const Session& session);

} // namespace zendral_engine::cmd::modify
