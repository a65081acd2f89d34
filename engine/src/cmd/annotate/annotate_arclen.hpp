// DIMARC: the length of an arc, or of the part of it between two points.
// The dimension's `defpt` lies on the dimension arc, `p13` and `p14` are the
// arc's start and end points and `p15` its centre.
//
//   run_arclen(s, {{"handle", "1A2"}, {"at", {3, 3}}});   // {"handle": "1A3"}
//
//   dimarc      Select arc or polyline arc segment: (pick the arc)
//   Specify arc length dimension location or [Mtext/Text/Angle/Partial]: p
//   Specify first point for arc length dimension: ...
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/annotate/annotate.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::annotate {

// An arc counter-clockwise from `start` to `end` (radians, in [0, 2π)); equal
// angles mean the whole circle.
struct ArcSpan {
    zendral_geom::Vec2 center;
    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;
};

// The arc entity of a handle (model space, then each layout) with its radius
// made positive and its angles brought into [0, 2π).
std::optional<ArcSpan> arc_span_of(const Session& session, zendral_model::Handle handle);

// The part of the arc between the directions of two points; a point outside
// the arc counts as the nearer of its ends. None when the two points fall on
// the same place of the arc.
std::optional<ArcSpan> narrow_arc(const ArcSpan& arc, zendral_geom::Vec2 a, zendral_geom::Vec2 b);

// The arc length dimension of the arc through the placement point, no text.
zendral_model::EntityKind arclen_kind(const Session& session, const ArcSpan& arc,
                                      zendral_geom::Vec2 at);

// {handle(s)?, at} → {handle}: the whole arc.
EngineResult<JsonValue> run_arclen(Session& session, const nlohmann::json& args);

// The typed DIMARC: pick an arc, optionally narrow it by two points
// (Partial), then place the dimension.
class ArcLenM final : public Interactive {
  public:
    std::optional<ArcSpan> arc;
    DimText text;
    // Present while Partial collects its two points.
    std::optional<std::vector<zendral_geom::Vec2>> partial;

    std::string name() const override { return "DIMARC"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

EngineResult<std::unique_ptr<Interactive>> start_arclen(const Session& session);

} // namespace zendral_engine::cmd::annotate
