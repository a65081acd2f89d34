// The typed arc and circle variants: one machine that asks a fixed sequence
// of two or three inputs per form and then adds the arc or circle, and the
// machine that continues the last line or arc with a tangent arc.
//
// ARC starts in the three-point form; keywords switch it to other forms part
// way, keeping what was entered, and Enter at its first prompt continues the
// last line or arc. Each dotted arc row and the circle rows by centre and
// diameter, two points and three points start in their own form.
//
//   arc.sce:  start (0,0) → centre (5,0) → end (10,0): half circle, ccw from the start
//   arc.sca:  start (10,0) → centre (0,0) → included angle "90" (or a picked point)
//   arc:      Enter → "Specify end point of arc (hold Ctrl to switch direction)"
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::draw2 {

// One entered input of a sequence: a point, or a value (an angle in radians or
// a distance) typed or measured from a picked point.
using Slot = std::variant<zendral_geom::Vec2, double>;

// One question of a form and how a picked point answers it.
struct SeqStep {
    enum class Kind : std::uint8_t {
        Point,         // the point itself
        DirectionFrom, // the angle of the line from slot `a` to the point
        SweepAt,       // the counter-clockwise angle at slot `a` from slot `b` to the point
        DistanceFrom,  // the distance from slot `a` to the point
    };
    std::string_view message;
    Kind kind = Kind::Point;
    std::size_t a = 0;
    std::size_t b = 0;
};

// The forms of the variant machine, their questions and what they build.
struct ArcV {
    enum Form : std::uint8_t {
        ThreePoints,
        StartEndCenter, // reached by keyword only
        StartCenterEnd,
        StartCenterAngle,
        StartCenterLength,
        StartEndAngle,
        StartEndDirection,
        StartEndRadius,
        CenterStartEnd,
        CenterStartAngle,
        CenterStartLength,
        CircleCenterDiameter,
        CircleTwoPoints,
        CircleThreePoints,
    };

    // The questions, two or three.
    static std::span<const SeqStep> steps(Form form);
    // "ARC" or "CIRCLE".
    static std::string_view name(Form form);
    // The arc or circle of a complete list of slots; nothing when a slot is
    // missing or of the wrong kind, or the values make no arc or circle.
    static std::optional<zendral_model::EntityKind> build(Form form, std::span<const Slot> slots);
};

class SeqM final : public Interactive {
  public:
    // Start point and tangent direction, set only while continuing the last
    // line or arc.
    std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> cont;
    std::vector<Slot> slots;
    ArcV::Form form;

    explicit SeqM(ArcV::Form form) : form(form) {}

    // The input a picked point gives at a step, from the slots entered so
    // far; nothing when a slot the step measures from is missing or a value.
    static std::optional<Slot> value_from_point(std::span<const Slot> slots, const SeqStep& step,
                                                zendral_geom::Vec2 point);

    std::string name() const override { return std::string(ArcV::name(form)); }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;
};

// Draws one arc that leaves the end of the last line, arc or open polyline
// tangentially; it asks only for the end point.
class ArcContinueM final : public Interactive {
  public:
    // Start point and tangent direction, filled when the machine begins.
    std::optional<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> from;

    std::string name() const override { return "ARC"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;
};

// The starters of the rows: the variant machine in one form, and the
// continuation machine.
template <ArcV::Form F>
EngineResult<std::unique_ptr<Interactive>> start_seq(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SeqM>(F));
}
EngineResult<std::unique_ptr<Interactive>> start_arc_continue(const Session& session);

} // namespace zendral_engine::cmd::draw2
