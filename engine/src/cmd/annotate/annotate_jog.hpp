// Jogs in dimensions: DIMJOGGED adds a jogged radius dimension to an arc or
// circle (a radius dimension whose line runs to a substitute centre through a
// zigzag), DIMJOGLINE puts a jog symbol on the dimension line of a linear or
// aligned dimension or takes it off. Both only record the jog in the
// dimension's marks; the renderer draws the symbol.
//
//   run_jogged(s, {{"handle", "2A"}, {"centerOverride", {20, 20}}, {"at", {10, 0}}});
//   // circle r 5 at the origin: p15 (5, 0), jog (12.5, 10), text at (10, 0)
//   run_jogline(s, {{"handle", "2B"}});                 // jog between text and
//                                                       // first extension line
//   run_jogline(s, {{"handle", "2B"}, {"remove", true}});
//
//   dimjogged   Select arc or circle: (pick)
//               Specify center location override: 20,20
//               Specify dimension line location or [Mtext/Text/Angle]: 10,0
//               Specify jog location: 12,9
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

// The jogged radius dimension of the circle (centre, radius) seen from the
// dimension line location `at`: measured at the circle point towards `at`,
// its line bent at `jog` (default: halfway between the centre override and
// that point) and ending at the centre override; its text placed at `at` when
// `at` lies outside the circle. None when `at` is (within 1e-9) the centre or
// the radius is not a positive finite number.
std::optional<zendral_model::EntityKind>
jogged_kind(const Session& session, std::optional<zendral_geom::Vec2> jog, std::string text,
            zendral_geom::Vec2 center, double radius, zendral_geom::Vec2 center_override,
            zendral_geom::Vec2 at);

// {handle, centerOverride, at, jog?, text?} → {handle}; only the first target
// is used.
EngineResult<JsonValue> run_jogged(Session& session, const nlohmann::json& args);

// {handle, at?, remove?} → {handle}: the jog line of the first dimension among
// the targets set to `at` (by default between its text and its first
// extension line) or removed.
EngineResult<JsonValue> run_jogline(Session& session, const nlohmann::json& args);

// The typed DIMJOGGED: arc or circle, centre override, dimension line location
// (with the text options), jog location; then the dimension is added.
class JoggedM final : public Interactive {
  public:
    std::optional<CircleOf> circle;
    std::optional<zendral_geom::Vec2> center_override;
    std::optional<zendral_geom::Vec2> location;
    DimText text;

    std::string name() const override { return "DIMJOGGED"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

// The typed DIMJOGLINE: a linear or aligned dimension, then the jog location
// (Enter: the default one); "Remove" takes the jog off the dimension picked.
class JogLineM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> dimension;
    bool remove = false;

    std::string name() const override { return "DIMJOGLINE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_jogged(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_jogline(const Session& session);

} // namespace zendral_engine::cmd::annotate
