// REVERSE, CHSPACE and FLATTEN: select objects, then turn their direction,
// move them between model space and a layout through a viewport's scale and
// centre, or put them into the plane z = 0. Each has a JSON runner; the typed
// commands share the machine `SelOp`.
//
//   reverse(s, {h});                                 // a line from B to A
//   chspace(s, {h}, std::nullopt, std::nullopt);     // into the first layout
//   run_flatten(s, {{"handles", {"1A"}}});           // {"flattened": 1}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::objectedit {

// Reverses lines, polylines, 3D polylines and splines; locked objects and
// other kinds are passed over. The number reversed.
EngineResult<std::size_t> reverse(Session& session, std::span<const zendral_model::Handle> handles);

// The kind put into the plane z = 0 (a 3D polyline becomes a polyline, a
// helix its plan spline).
void flatten_kind(zendral_model::EntityKind& kind);

// Flattens the unlocked objects and sets their thickness to 0. The number
// flattened.
EngineResult<std::size_t> flatten(Session& session, std::span<const zendral_model::Handle> handles);

struct ChspaceOutcome {
    zendral_model::Space from;
    zendral_model::Space to;
    std::size_t moved = 0;
};

// The first viewport of the store that shows something (sizes above 1e-12)
// and is not the sheet's own view (id 1); null when none.
const zendral_model::Viewport* viewport_of(const zendral_model::EntityStore& store);

// The plane map of a viewport: model to sheet, or sheet to model.
zendral_geom::Mat3 chspace_mapping(const zendral_model::Viewport& viewport, bool to_paper);

// Moves the objects of the current space to the other one: from model space
// into the layout named `to` (else the first layout by tab order), from paper
// space into model space, mapped through `viewport` or the layout's first
// viewport. Clears the selection.
EngineResult<ChspaceOutcome> chspace(Session& session,
                                     std::span<const zendral_model::Handle> handles,
                                     std::optional<std::string> to,
                                     std::optional<zendral_model::Handle> viewport);

// {handles?} → {"reversed": n}
EngineResult<JsonValue> run_reverse(Session& session, const nlohmann::json& args);
// {handles?} → {"flattened": n}
EngineResult<JsonValue> run_flatten(Session& session, const nlohmann::json& args);
// {handles?, to?, viewport?} → {"moved": n, "to": "model" | layout name}
EngineResult<JsonValue> run_chspace(Session& session, const nlohmann::json& args);

enum class SelOpMode { Reverse, ChangeSpace, Flatten };

class SelOp final : public Interactive {
  public:
    explicit SelOp(SelOpMode mode) : mode(mode) {}

    machines::SelectPhase phase;
    SelOpMode mode;

    // "REVERSE", "CHSPACE" or "FLATTEN".
    std::string name() const override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Acts at once on a pick-first selection.
    EngineResult<Step> begin(Session& session) override;

  private:
    // Runs the operation, echoes its count and ends.
    EngineResult<Step> act(Session& session, const std::vector<zendral_model::Handle>& handles);
};

EngineResult<std::unique_ptr<Interactive>> start_reverse(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_chspace(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_flatten(const Session& session);

} // namespace zendral_engine::cmd::objectedit
