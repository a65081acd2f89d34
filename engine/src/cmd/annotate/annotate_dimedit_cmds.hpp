// The commands that change dimensions after they were placed: DIMEDIT (text
// home, new text, text rotation, oblique extension lines), DIMBREAK (gaps
// where other objects cross a dimension) and DIMINSPECT (inspection marks),
// each a JSON runner and a typed machine that gathers the same arguments.
//
//   run_dimedit(s, {{"mode", "rotate"}, {"angle", 450}});  // textRotation π/2
//   run_dimbreak(s, {{"handles", {"2A"}}});                 // a break per crossing
//   run_diminspect(s, {{"shape", "angular"}, {"label", "A"}}); // {"changed": n}
//
//   dimedit   Enter type of dimension editing [Home/New/Rotate/Oblique] <Home>: r
//   Specify angle for dimension text: 30
//   Select objects: ... <Enter>
//   1 dimension(s) changed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Prim;
}

namespace zendral_engine::cmd::annotate {

// --- DIMEDIT ---

// {handles?, mode?: home|new|rotate|oblique, text?, angle?: degrees} →
// {changed}. Home puts the text back in its place, New replaces it ("<>" or
// nothing shows the measurement), Rotate turns it, Oblique slants the
// extension lines of linear and aligned dimensions (no angle removes it).
EngineResult<JsonValue> run_dimedit(Session& session, const nlohmann::json& args);

// `run_dimedit` in the oblique mode, whatever mode the arguments name.
EngineResult<JsonValue> run_dimedit_oblique(Session& session, const nlohmann::json& args);

class DimEditM final : public Interactive {
  public:
    enum class Mode { NotChosen, Home, New, Rotate, Oblique };

    Mode mode = Mode::NotChosen;
    std::optional<std::string> text;         // New, once given
    std::optional<double> angle;             // Rotate, radians, once given
    std::vector<zendral_model::Handle> dims; // Oblique, while its angle is asked
    std::optional<machines::SelectPhase> select_phase;

    std::string name() const override { return "DIMEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The oblique entry selects at once.
    EngineResult<Step> begin(Session& session) override;

    // Takes a pick-first selection at once, else starts selecting.
    EngineResult<Step> select(Session& session);
    // Keeps the dimensions; Oblique goes on to its angle, the others run.
    EngineResult<Step> after_selection(Session& session,
                                       const std::vector<zendral_model::Handle>& handles);
    // Runs `run_dimedit` on the dimensions, echoes the count, clears the
    // selection and ends.
    EngineResult<Step> run(Session& session, const std::vector<zendral_model::Handle>& handles,
                           bool angle_given, double angle_radians);
};

EngineResult<std::unique_ptr<Interactive>> start_dimedit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimedit_oblique(const Session& session);

// --- DIMBREAK ---

// {handles?, mode?: auto|manual|remove, objects?: [hex], first?, second?,
// size?} → {changed}. Auto replaces the automatic breaks by one at every
// crossing with the objects (all but text and dimensions by default); manual
// adds one break between two points to the first dimension; remove empties
// the breaks.
EngineResult<JsonValue> run_dimbreak(Session& session, const nlohmann::json& args);

// The points where the polylines cross the primitives, in the order found,
// at most 1000, a point within 1e-9 of an earlier one counted once. Curve
// segments, full circles, construction lines and rays break; other
// primitives do not.
std::vector<zendral_geom::Vec2>
crossings(const std::vector<std::vector<zendral_geom::Vec2>>& polylines,
          const std::vector<zendral_model::Prim>& prims);

class DimBreakM final : public Interactive {
  public:
    std::vector<zendral_model::Handle> dims;
    std::vector<zendral_model::Handle> objects;        // picked to break with
    std::vector<zendral_geom::Vec2> points;            // the first manual point, once given
    std::optional<machines::SelectPhase> select_phase; // the Multiple option
    bool manual = false;

    std::string name() const override { return "DIMBREAK"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Runs `run_dimbreak` with `args` and the handles, echoes the count,
    // clears the selection and ends.
    EngineResult<Step> run(const std::vector<zendral_model::Handle>& handles, Session& session,
                           nlohmann::json args);
};

EngineResult<std::unique_ptr<Interactive>> start_dimbreak(const Session& session);

// --- DIMINSPECT ---

// {handles?, shape?: round|angular|none, label?, rate? (default "100%"),
// remove?: bool} → {changed}.
EngineResult<JsonValue> run_diminspect(Session& session, const nlohmann::json& args);

class InspectM final : public Interactive {
  public:
    std::vector<zendral_model::Handle> dims;
    std::optional<machines::SelectPhase> select_phase;
    std::optional<std::string> label;
    std::optional<std::string> shape; // "round", "angular" or "none"

    std::string name() const override { return "DIMINSPECT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection, else starts selecting.
    EngineResult<Step> begin(Session& session) override;

  private:
    EngineResult<Step> run(Session& session, const nlohmann::json& args);
};

EngineResult<std::unique_ptr<Interactive>> start_diminspect(const Session& session);

} // namespace zendral_engine::cmd::annotate
