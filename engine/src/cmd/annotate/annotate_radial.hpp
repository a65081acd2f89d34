// DIMRADIUS and DIMDIAMETER: a dimension of a circle or arc whose line runs
// from the centre (radius) or from the far side of the circle (diameter) to
// the point of the circle towards the placement point. A placement point
// inside the circle also holds the text.
//
//   run_radius(s, {{"handle", "1A2"}, {"at", {1, 1}}});   // {"handle": "1A5"}
//   run_diameter(s, {{"center", {0, 0}}, {"point", {3, 4}}});
//   // defpt (-3,-4), p15 (3,4)
//
//   dimradius   Select arc or circle: (pick the circle)
//   Specify dimension line location or [Mtext/Text/Angle]: 1,1
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "cmd/annotate/annotate.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::annotate {

// The point of the circle about `center` with `radius` in the direction of
// `toward`; the centre itself when `toward` lies within 1e-9 of it.
zendral_geom::Vec2 point_on_circle(zendral_geom::Vec2 center, double radius,
                                   zendral_geom::Vec2 toward);

// A radius (or diameter) dimension from the centre and the point on the
// circle, without text. The placement point holds the text when it lies
// strictly inside the circle; otherwise the text goes where the style puts it.
zendral_model::EntityKind radial_kind(const Session& session, bool diameter,
                                      zendral_geom::Vec2 center, zendral_geom::Vec2 on_circle,
                                      std::optional<zendral_geom::Vec2> placement);

// {center, point} | {handle(s)?, at?} → {handle}; the command named after
// the flag (`dimradius` or `dimdiameter`) in its errors.
EngineResult<JsonValue> radial(Session& session, const nlohmann::json& args, bool diameter);
EngineResult<JsonValue> run_radius(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_diameter(Session& session, const nlohmann::json& args);

// The typed DIMRADIUS and DIMDIAMETER: pick a circle or arc, then place the
// dimension line (or answer the text options first).
class RadialM final : public Interactive {
  public:
    std::optional<CircleOf> circle;
    DimText text;
    bool diameter = false;

    explicit RadialM(bool diameter_) : diameter(diameter_) {}

    std::string name() const override { return diameter ? "DIMDIAMETER" : "DIMRADIUS"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The dimension a placement point at the cursor makes, with the text
    // options given so far.
    zendral_model::EntityKind kind(const Session& session, zendral_geom::Vec2 center, double radius,
                                   zendral_geom::Vec2 cursor) const;
};

EngineResult<std::unique_ptr<Interactive>> start_radius(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_diameter(const Session& session);

} // namespace zendral_engine::cmd::annotate
