// The commands that change existing dimensions without measuring them again:
// spacing parallel dimension lines (DIMSPACE), placing and aligning the text
// (DIMTEDIT and its Align Text rows), giving dimensions the current style
// (the Dimension menu's Update), per-dimension overrides and override text
// (DIMOVERRIDE), and tying dimension points to geometry or untying them
// (DIMREASSOCIATE, DIMDISASSOCIATE).
//
//   run_dimspace(s, {{"base", "2A"}, {"handles", {"2B", "2C"}}, {"spacing", 1}});
//   // {"spaced": 2}: 2B and 2C now lie 1 and 2 from 2A's dimension line
//   run_dimtedit(s, {{"handles", {"2B"}}, {"mode", "center"}}); // {"changed": 1}
//   run_override(s, {{"handles", {"2B"}}, {"text", "<> max"}});   // {"changed": 1}
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct DimStyle;
struct Dimension;
struct Drawing;
} // namespace zendral_model

namespace zendral_engine::cmd::annotate {

// The style a dimension is drawn with: its own style (ASCII case ignored), or
// the default style values when the drawing has no style of that name, with
// the dimension's overrides applied.
zendral_model::DimStyle seen_style(const zendral_model::Drawing& drawing,
                                   const zendral_model::Dimension& dim);

// --- DIMSPACE ---

// The dimensions to space with their signed distances from the base line,
// nearest first: ascending by the total order of doubles (-0 before +0), the
// given order kept between equal distances.
std::vector<zendral_model::Handle>
dimspace_order(std::vector<std::pair<zendral_model::Handle, double>> keyed);

// {base, handles?, spacing?} → {spaced}: the linear and aligned dimensions
// among the targets moved to equal distances from the base's dimension line,
// on its side. A missing or negative spacing is 2 × DIMDLI × the scale.
EngineResult<JsonValue> run_dimspace(Session& session, const nlohmann::json& args);

// The typed DIMSPACE: the base dimension, the dimensions to space, then the
// spacing or Auto.
class DimSpaceM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> base;
    machines::SelectPhase phase; // its `picked` ends as the dimensions to space
    bool asking = false;         // the spacing is being asked for

    std::string name() const override { return "DIMSPACE"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Runs run_dimspace with {base, handles, spacing?}.
    static EngineResult<JsonValue> apply(const std::vector<zendral_model::Handle>& handles,
                                         Session& session, zendral_model::Handle base,
                                         bool spacing_given, double spacing);

  private:
    EngineResult<Step> finish(Session& session, bool spacing_given, double spacing);
};

// --- DIMTEDIT and the Align Text rows ---

// {handles?, at?, mode?, angle?} → {changed}: moves the text of each target
// dimension to `at` (the dimension line following as the style says), then
// applies the mode: home, angle (degrees), left, center or right.
EngineResult<JsonValue> run_dimtedit(Session& session, const nlohmann::json& args);
// run_dimtedit with `mode` set to the given mode.
EngineResult<JsonValue> run_tedit(Session& session, const nlohmann::json& args,
                                  std::string_view mode);
EngineResult<JsonValue> run_tedit_home(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_tedit_angle(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_tedit_left(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_tedit_center(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_tedit_right(Session& session, const nlohmann::json& args);

// The typed DIMTEDIT: one dimension, then a text location (with a preview of
// the dimension following the cursor) or an option; in angle form, the text
// angle.
class TEditM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> handle;
    bool angle = false; // asks for a text angle instead of a location

    std::string name() const override { return "DIMTEDIT"; }
    // With pick-first on and exactly one dimension selected, takes it.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // run_dimtedit on `handle` with these arguments; done when it succeeds.
    static EngineResult<Step> run(zendral_model::Handle handle, Session& session,
                                  nlohmann::json args);
};

// --- Update, overrides, associations ---

// {handles?} → {updated}: the target dimensions take the current dimension
// style; their overrides stay.
EngineResult<JsonValue> run_update(Session& session, const nlohmann::json& args);

// {handles?, <fields or DIM* variables>, clear?, text?} → {changed, ignored?}:
// the per-dimension overrides, and with `text` the dimensions' text.
EngineResult<JsonValue> run_override(Session& session, const nlohmann::json& args);

// The typed DIMOVERRIDE: variable and value pairs (or Clear), then the
// dimensions.
class OverrideM final : public Interactive {
  public:
    std::optional<std::string> variable; // the variable whose value is asked for
    std::optional<machines::SelectPhase> phase;
    bool clear = false;
    std::map<std::string, JsonValue> overrides; // by the name as typed

    std::string name() const override { return "DIMOVERRIDE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// {handles?} → {dimensions, associated, points, message}: the associations of
// each target dimension found afresh from the geometry under its points.
EngineResult<JsonValue> run_reassociate(Session& session, const nlohmann::json& args);
// {handles?} → {disassociated, message}.
EngineResult<JsonValue> run_disassociate(Session& session, const nlohmann::json& args);

// The starters.
EngineResult<std::unique_ptr<Interactive>> start_dimspace(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimtedit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimtedit_angle(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimoverride(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimstyle_update(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimreassociate(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dimdisassociate(const Session& session);

} // namespace zendral_engine::cmd::annotate
