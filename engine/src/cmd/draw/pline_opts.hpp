// The polyline's segment options that take more than one input: an included
// angle, a centre, a start direction, a radius or a second point for an arc
// segment, and a length for a straight one. `PlineAsk` asks them one after
// the other and hands back one segment: the bulge of the piece that starts at
// the polyline's last point P0 and the piece's end point. It never touches the
// drawing.
//
//   PlineAsk ask = PlineAsk::at(PlineAsk::kAngle);          // "Specify included angle"
//   auto o = ask.input(session, text("90"), p0, t);          // next: the endpoint
//   o = std::get<PlineAsk>(*o).input(session, point({10, 0}), p0, t);
//   // a PlineSegment{bulge tan(22.5°), end (10, 0)}
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::pline_opts {

// One polyline piece: the bulge written on its start vertex and its end.
struct PlineSegment {
    double bulge = 0.0;
    zendral_geom::Vec2 end;

    friend bool operator==(const PlineSegment&, const PlineSegment&) = default;
};

// Enter at a question: the option is dropped and the polyline asks its own
// question again.
struct Leave {
    friend bool operator==(const Leave&, const Leave&) = default;
};

struct PlineAsk;
// What one answer leads to: the next question, the finished segment, or Leave.
using AskOutcome = std::variant<PlineAsk, PlineSegment, Leave>;

struct PlineAsk {
    // The questions. The polyline's keywords start a chain: Angle at kAngle,
    // CEnter at kCenter, Direction at kDirection, Radius at kRadius, Second pt
    // at kSecond (arc mode) and Length at kLength (line mode).
    static constexpr std::uint8_t kAngle = 0;
    static constexpr std::uint8_t kCenter = 5;
    static constexpr std::uint8_t kDirection = 9;
    static constexpr std::uint8_t kRadius = 11;
    static constexpr std::uint8_t kSecond = 14;
    static constexpr std::uint8_t kLength = 16;

    std::uint8_t step = 0;
    // The values given so far: the included angle in `a` (with the radius in
    // `b` once asked), a radius alone in `a`, or a point or unit direction as
    // (a, b).
    double a = 0.0;
    double b = 0.0;

    static PlineAsk at(std::uint8_t step) { return PlineAsk{step, 0.0, 0.0}; }

    // The question of this step; p0 is the polyline's last point, t the unit
    // tangent direction there.
    Prompt prompt(const Session& session, zendral_geom::Vec2 p0, zendral_geom::Vec2 t) const;

    // One answer; a refused one keeps the step and fails with a plain message.
    EngineResult<AskOutcome> input(const Session& session, const Input& input,
                                   zendral_geom::Vec2 p0, zendral_geom::Vec2 t) const;

    // The segment the cursor would give, for the rubber band.
    std::optional<PlineSegment> segment_at(zendral_geom::Vec2 p0, zendral_geom::Vec2 t,
                                           zendral_geom::Vec2 cursor) const;

    friend bool operator==(const PlineAsk&, const PlineAsk&) = default;
};

// The polyline piece along an arc that starts or ends at p0 (within
// max(r, 1) × 1e-6): forwards from its start, or backwards from its end; none
// for a full circle or an arc that does not touch p0.
std::optional<PlineSegment> arc_segment(const zendral_geom::Arc& arc, zendral_geom::Vec2 p0);

// The plain-message error carrying the text unchanged.
EngineError other(std::string_view text);
EngineError other(UserText said);

} // namespace zendral_engine::cmd::pline_opts
