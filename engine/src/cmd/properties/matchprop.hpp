// MATCHPROP: copies chosen properties of one source object onto others. The
// common properties go onto any kind; the special ones (dimension and leader
// style, text style and height, hatch pattern, polyline width, viewport scale
// and lock, table style, multileader settings) only onto a target of a
// matching kind. Targets on locked layers, missing targets and the source
// itself are skipped without a message.
//
//   run_matchprop(session, {{"source", "2A"}, {"targets", {"2B", "2C"}},
//                           {"properties", {"layer", "color"}}});
//   // {"changed": 2}
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/properties/matchprop_settings.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::props::matchprop {

// One property group: the keyword offered at the settings prompt (capitals
// mark the abbreviation), its name in JSON, its label in the settings echo
// and its flag.
struct Field {
    std::string_view keyword;
    std::string_view name;
    std::string_view label;
    bool MatchProps::*flag;
};

// The fifteen groups in their fixed order.
extern const std::array<Field, 15> FIELDS;

// The display label of a group name (exact comparison); "Multileader" for
// any text that names none of the other fourteen.
std::string_view label(std::string_view name);

// Copies the flagged groups of `source` onto `target`: the common groups
// onto any kind, the special ones by the source's kind onto a target of the
// matching kind. Position, geometry, contents, visibility, annotation
// scales and extended data stay as they are.
void copy_props(const zendral_model::Entity& source, zendral_model::Entity& target,
                const MatchProps& props);

// Copies from the source object onto each target of the current drawing and
// gives the number changed. Fails with "no such source object" when no space
// holds the source; targets that are the source, missing or on a locked layer
// are skipped.
EngineResult<std::size_t> match_onto(Session& session, zendral_model::Handle source,
                                     std::span<const zendral_model::Handle> targets,
                                     const MatchProps& props);

// MATCHPROP {source, targets?, properties?} → {changed}.
EngineResult<JsonValue> run_matchprop(Session& session, const nlohmann::json& args);

// The typed MATCHPROP: pick the source, then destinations until Enter; the
// Settings option turns groups on and off in the session's own set.
class MatchPropM final : public Interactive {
  public:
    enum class Stage { Source, Destinations, Settings };
    Stage stage = Stage::Source;
    std::optional<zendral_model::Handle> source;

    std::string name() const override { return "MATCHPROP"; }
    // Takes a pick-first selection of exactly one object as the source.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // "Current active settings: Color Layer ..." ("None" when no group is on).
    static void echo_settings(Session& session);

  private:
    EngineResult<Step> settings_answer(Session& session, std::string_view answer);
};

EngineResult<std::unique_ptr<Interactive>> start_matchprop(const Session& session);

} // namespace zendral_engine::cmd::props::matchprop
