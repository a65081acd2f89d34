// DRAWORDER, TEXTTOFRONT and HATCHTOBACK: the order of the entities in a
// space's store is the order they are drawn in (the first at the bottom, the
// last on top), and these commands change it. Chosen objects go to the front,
// to the back, or directly above or under a set of reference objects, always
// as one block that keeps their relative order; geometry, properties and
// handles never change. `reorder` is the one kernel every runner and machine
// calls.
//
//   reorder(s, {a, b}, DrawOrder::Above, {ref});   // 2: a, b now just above ref
//   run_draworder(s, {{"order", "front"}});        // {"moved": n}, the selection on top
//   run_hatchtoback(s, {});                        // {"message": "...", "moved": 3}
//
//   draworder   Select objects: (pick)   Select objects:
//   Enter object ordering option [Above objects/Under objects/Front/Back] <Back>: a
//   Select reference objects: (pick)   Select reference objects:
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::draworder {

// Where the chosen objects go.
enum class DrawOrder {
    Front, // the end of the store: on top
    Back,  // the start of the store: at the bottom
    Above, // directly above the highest reference object
    Under, // directly under the lowest reference object
};

// Which annotations TEXTTOFRONT brings up.
enum class AnnotationKinds {
    TextObjects,      // text, multiline text
    DimensionObjects, // dimensions
    LeaderObjects,    // leaders, multileaders
    AllAnnotations,   // all of those
};

// Moves the objects of the current space among `handles` (any order, repeats
// counted once, objects of other spaces passed over) as one block, in their
// present relative order, to the place `order` names. `reference` is read for
// Above and Under only; references that are themselves moved, or lie in
// another space, do not count, and with none left the answer is "no
// reference objects" and nothing moves. The number of objects moved.
EngineResult<std::size_t> reorder(Session& session, std::span<const zendral_model::Handle> handles,
                                  DrawOrder order,
                                  std::span<const zendral_model::Handle> reference);

// The handles under `reference` in the arguments, read as `targets` reads a
// `handles` list; `reference` missing or null is the invalid-parameters error
// of `command`.
EngineResult<std::vector<zendral_model::Handle>> reference(const Session& session,
                                                           std::string_view command,
                                                           const nlohmann::json& args);

// The handles of the store's entities whose kind passes `test`, in store order.
std::vector<zendral_model::Handle>
of_kind(const zendral_model::EntityStore& store,
        const std::function<bool(const zendral_model::EntityKind&)>& test);

// Whether TEXTTOFRONT with `kinds` takes an entity of this kind.
bool is_annotation(AnnotationKinds kinds, const zendral_model::EntityKind& kind);

// Brings every annotation of the current space of the chosen kinds to the
// front: {"message": "n object(s) brought to front.", "moved": n}.
EngineResult<JsonValue> annotations_to_front(Session& session, AnnotationKinds kinds);

// {handles?, order?, reference?} → {"moved": n}
EngineResult<JsonValue> run_draworder(Session& session, const nlohmann::json& args);
// {handles?} → null
EngineResult<JsonValue> run_front(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_back(Session& session, const nlohmann::json& args);
// {handles?, reference} → {"moved": n}
EngineResult<JsonValue> run_above(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_under(Session& session, const nlohmann::json& args);
// {objects?} → {"message", "moved"}
EngineResult<JsonValue> run_texttofront(Session& session, const nlohmann::json& args);
// The four fixed-kind rows; their arguments are not read.
EngineResult<JsonValue> run_texttofront_text(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_texttofront_dimensions(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_texttofront_leaders(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_texttofront_all(Session& session, const nlohmann::json& args);
// {} → {"message": "n hatch object(s) sent to back.", "moved": n}
EngineResult<JsonValue> run_hatchtoback(Session& session, const nlohmann::json& args);

// The typed DRAWORDER: objects, then the ordering option (unless preset),
// then for Above and Under the reference objects.
class DrawOrderM final : public Interactive {
  public:
    enum class Phase { Objects, Option, Reference };

    explicit DrawOrderM(std::optional<DrawOrder> preset)
        : chosen(preset.value_or(DrawOrder::Back)), preset(preset) {}

    machines::SelectPhase phase;
    std::vector<zendral_model::Handle> objects; // to move, once the first selection ends
    Phase step = Phase::Objects;
    DrawOrder chosen;
    std::optional<DrawOrder> preset; // Above or Under for the sub-commands

    std::string name() const override { return "DRAWORDER"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Goes straight on with a pick-first selection.
    EngineResult<Step> begin(Session& session) override;

  private:
    EngineResult<Step> selected(Session& session, std::vector<zendral_model::Handle> handles);
    EngineResult<Step> finish(Session& session, const std::vector<zendral_model::Handle>& refs);
};

// The typed TEXTTOFRONT: one option prompt.
class TextToFrontM final : public Interactive {
  public:
    std::string name() const override { return "TEXTTOFRONT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_draworder(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_front(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_back(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_above(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_under(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_texttofront(const Session& session);

} // namespace zendral_engine::cmd::draworder
