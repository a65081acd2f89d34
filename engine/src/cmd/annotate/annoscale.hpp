// The annotation-scale commands: the drawing's scale list and its current
// scale (SCALELISTEDIT, the setter of CANNOSCALE), the scales of annotative
// objects (OBJECTSCALE, AIOBJECTSCALEADD, AIOBJECTSCALEREMOVE, ANNORESET,
// ANNOUPDATE) and their visibility (the three ANNOVISIBLE commands).
//
// An annotative object is a text, multiline text, block reference,
// dimension, multileader or hatch whose own scale list is not empty. Names
// given by users or JSON are trimmed and compared with stored names ignoring
// ASCII case. A command that fails leaves the drawing as it found it: every
// runner works on a copy of the drawing and puts it in place only when the
// whole run succeeded and changed something.
//
//   run_scalelistedit(session, {{"add", {{"name", "1:25"}, {"ratio", "1:25"}}}});
//   run_objectscale(session, {{"handles", {"2F"}}, {"add", "1:25"}});
//   // {"annotative":1,"changed":1,"message":"1 of 1 object(s) changed",...}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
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
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::annoscale {

// The most scales in the drawing's list, in the scales in use, on one object,
// in one scale-name argument and in a listing; the most objects a result lists.
inline constexpr std::size_t kMaxScales = 1000;
// The longest scale name, in Unicode scalar values.
inline constexpr std::size_t kMaxNameChars = 255;

// --- The drawing's scale list ---

// "1:50", "1=100", "1/4\" = 1'-0\"": the paper side before the first ":" (or,
// without one, the first "="), the drawing side after it, each read as a
// distance and positive; none for anything else.
std::optional<std::pair<double, double>> parse_ratio(std::string_view text);

// Appends the scale with its name trimmed, after checking the name's length,
// the units, that no scale has the name and that the list is not full.
EngineResult<void> add_to_list(zendral_model::Drawing& drawing,
                               const zendral_model::AnnoScale& scale);
// Removes every entry of the named scale unless it is not listed, is the
// current scale or is used by annotative objects.
EngineResult<void> delete_from_list(zendral_model::Drawing& drawing, std::string_view name);
// The built-in metric (or imperial) list followed by the scales in use it
// does not hold.
void reset_list(zendral_model::Drawing& drawing, bool metric);
// The current scale, then every scale on the annotative objects of model
// space and of each layout (not block definitions), each name once, at most
// kMaxScales; the objects' own copies.
std::vector<zendral_model::AnnoScale> in_use(const zendral_model::Drawing& drawing);
// A copy of the listed scale of that name; else `command`'s error "`name` is
// not in the scale list".
EngineResult<zendral_model::AnnoScale> find_scale(const zendral_model::Drawing& drawing,
                                                  std::string_view command, std::string_view name);
// A scale-name argument: null or absent gives none, a text one name, a list
// of at most kMaxScales texts those names; all trimmed.
EngineResult<std::vector<std::string>> names(std::string_view command, const nlohmann::json* value);
// {"drawingUnits", "name", "paperUnits"}; a non-finite unit count is null.
nlohmann::json scale_json(const zendral_model::AnnoScale& scale);
// {"current": name of the current scale, "scales": [scale_json...]}.
nlohmann::json list_json(const zendral_model::Drawing& drawing);
// One history line per listed scale: "  1:50  (1 paper = 50 drawing)".
void echo_list(Session& session);

// Makes a listed scale current (CANNOSCALE holds its stored name) and, with
// ANNOAUTOSCALE on, adds it to the annotative objects of model space whose
// layer is on, thawed and unlocked or missing from the layer table.
EngineResult<void> set_current(Session& session, std::string_view name);
// Appends a copy of the scale to an annotative object that has fewer than
// kMaxScales scales and none of that name, setting `changed`; the object is
// copied for change only then. Fails when no object has the handle.
EngineResult<void> add_scale(zendral_model::Drawing& drawing, zendral_model::Handle handle,
                             const zendral_model::AnnoScale& scale, bool& changed);

// SCALELISTEDIT {reset?, delete?, add?} → list_json.
EngineResult<JsonValue> run_scalelistedit(Session& session, const nlohmann::json& args);

// The typed SCALELISTEDIT: ?, Add (name, then ratio), Delete, Reset, Exit.
class ScaleListM final : public Interactive {
  public:
    enum class At { Option, NewName, Ratio, Delete, Reset };
    At at = At::Option;
    std::string new_name; // kept for the ratio step

    std::string name() const override { return "SCALELISTEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// --- The scales of objects ---

// The targets of a command and those of them that are annotative.
struct AnnoTargets {
    std::vector<zendral_model::Handle> annotative; // in target order
    std::size_t total = 0;                         // every target
};
// The targets (`handles`, `handle` or the selection); none is `command`'s
// error "nothing selected".
EngineResult<AnnoTargets> annotative_targets(Session& session, const nlohmann::json& args,
                                             std::string_view command);
// `object` with the targets of `args` under `handles` as hexadecimal texts
// (an empty list when they cannot be read).
nlohmann::json with_handles(const Session& session, const nlohmann::json& args,
                            nlohmann::json object);
// [{"handle": "2F", "scales": [names]}...] for the first kMaxScales handles
// that name an object.
nlohmann::json objects_json(const zendral_model::Drawing& drawing,
                            std::span<const zendral_model::Handle> handles);

enum class Removal { NotApplicable, Removed, OnlyScale };
// Removes every scale of that name (ASCII case ignored, not trimmed) from an
// annotative object that holds it and another scale; an object never loses
// its last scale. Fails when no object has the handle.
EngineResult<void> remove_scale(zendral_model::Drawing& drawing, zendral_model::Handle handle,
                                std::string_view name, Removal& outcome);

// OBJECTSCALE {handles?, add?, delete?} → {annotative, changed, message, objects}.
EngineResult<JsonValue> run_objectscale(Session& session, const nlohmann::json& args);
// OBJECTSCALE with the current scale under `add` or `delete`.
EngineResult<JsonValue> run_add_current(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_remove_current(Session& session, const nlohmann::json& args);
// {message, objects}: the scales of an annotative object share one position,
// so nothing changes.
EngineResult<JsonValue> run_annoreset(Session& session, const nlohmann::json& args);
// Makes texts, multiline texts, block references, dimensions and multileaders
// annotative (with the current scale) or not, as their style or block says
// → {message, updated}.
EngineResult<JsonValue> run_annoupdate(Session& session, const nlohmann::json& args);

// ANNOALLVISIBLE set to 0 (mode 0), 1 (mode 1) or toggled (mode 2) →
// {"annoallvisible": value}.
EngineResult<JsonValue> set_all_visible(Session& session, int mode);
EngineResult<JsonValue> run_annovisible_current(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_annovisible_all(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_annovisible_toggle(Session& session, const nlohmann::json& args);

// The typed OBJECTSCALE: select annotative objects, then add and delete
// scales until Enter.
class ObjectScaleM final : public Interactive {
  public:
    enum class At { Selecting, Option, Add, Delete };
    At at = At::Selecting;
    machines::SelectPhase phase;
    std::vector<zendral_model::Handle> objects; // the annotative objects taken

    std::string name() const override { return "OBJECTSCALE"; }
    // Takes a pick-first selection at once.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Keeps the annotative objects of a selection; with none the command ends.
    EngineResult<Step> take(Session& session, const std::vector<zendral_model::Handle>& handles);
    // "Scales of the selected objects: 1:1, 1:50".
    void echo_supported(Session& session) const;
};

// The starters of the six rows with machines.
EngineResult<std::unique_ptr<Interactive>> start_scalelistedit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_objectscale(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_aiobjectscaleadd(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_aiobjectscaleremove(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_annoreset(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_annoupdate(const Session& session);

} // namespace zendral_engine::cmd::annoscale
