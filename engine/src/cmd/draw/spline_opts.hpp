// The options of the SPLINE command: the sub-questions its keywords open
// (knot parameterisation, start and end tangent, fit tolerance, and the
// conversion of polylines into splines), the remembered knot setting
// SPLKNOTS, the fit options of the JSON form, and the replacement of a
// polyline's geometry by the spline through its vertices.
//
//   SplineAsk ask = *SplineAsk::from_keyword("toLerance");
//   auto o = ask.input(session, Input{Input::Text{"0.5"}}, fit, points);
//   // fit.tolerance == 0.5, *o == AskOutcome::back
//
//   run_object(session, {{"object", "2A"}});     // {"handles": ["2A"]}
#pragma once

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
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::spline_opts {

// What the SPLINE machine does after one answer to a sub-question.
enum class AskOutcome : unsigned char {
    stay,   // the sub-question is asked again
    back,   // the sub-question is over; the point prompt returns
    finish, // the end tangent was answered: the spline is completed now
    done,   // the command is over (the conversion ran or its selection ended)
};

// One open sub-question of the SPLINE command.
struct SplineAsk {
    enum class Kind : unsigned char { Knots, StartTangent, EndTangent, Tolerance, Object };

    Kind kind = Kind::Knots;
    // The objects gathered for conversion (Object only); starts empty, the
    // current selection is not taken over.
    machines::SelectPhase phase;

    // "Knots", "Object", "toLerance", "start Tangency", "end Tangency" (exact
    // text); none for any other word.
    static std::optional<SplineAsk> from_keyword(std::string_view keyword);

    // The question, given the spline's options and its fit points so far.
    Prompt prompt(const zendral_geom::FitOptions& fit,
                  const std::vector<zendral_geom::Vec2>& points) const;

    // One answer: changes `fit` in place (Knots also writes SPLKNOTS; Object
    // converts the selected polylines); a refused answer fails with a plain
    // message and the question stays.
    EngineResult<AskOutcome> input(Session& session, const Input& input,
                                   zendral_geom::FitOptions& fit,
                                   const std::vector<zendral_geom::Vec2>& points);
};

// The shown name of a knot parameterisation: "Chord", "Square root", "Uniform".
std::string_view knots_name(zendral_geom::KnotParam knots);

// The remembered parameterisation: SPLKNOTS of the current drawing read as
// an integer; Chord without a drawing, for a missing or unreadable value and
// for a number that names none.
zendral_geom::KnotParam current_knots(const Session& session);

// The fit options of the `spline` JSON form: `knots`, `tolerance`,
// `startTangent`, `endTangent`; errors name the command `spline`.
EngineResult<zendral_geom::FitOptions> json_options(const Session& session,
                                                    const nlohmann::json& args);

// The spline through the vertices of a straight lightweight polyline or a
// flat 3D polyline, with the polyline's closed flag; otherwise the reason
// why not ("it has arc segments", "it is not planar", "it is not a
// polyline", "it has too few or too many vertices", "it has too few
// vertices to close").
std::variant<zendral_geom::Spline, std::string>
polyline_spline(const zendral_model::EntityKind& kind, const zendral_geom::FitOptions& fit);

// Replaces the geometry of the entity by the spline: handle, common
// properties and place in its space stay; the document's not-found error for
// an entity in no space.
EngineResult<void> convert_objects(zendral_model::Drawing& drawing, zendral_model::Handle handle,
                                   const zendral_geom::Spline& spline);

// {object: handle | true, handles?, knots?, tolerance?, startTangent?,
// endTangent?} → {"handles": [...]}: each polyline replaced by a spline.
// Stops at the first object that cannot be converted.
EngineResult<JsonValue> run_object(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::spline_opts
