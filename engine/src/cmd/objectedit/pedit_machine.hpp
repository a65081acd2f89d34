// PEDIT typed at the command line: pick one polyline (or a line or an arc,
// which it offers to turn into one), then choose options until Enter. The
// options edit through the same kernel as the JSON form (`pedit_apply`,
// `pedit_join`); the command's own Undo steps back one change at a time, and
// the whole command is one undo step of the drawing.
//
//   pedit   Select polyline or [Multiple]: (pick)
//   Enter an option [Close/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo]: j
//   Select objects: (lines and arcs) Enter
//   3 segments added to polyline
//
// Its state machine is shared by its main menu (pedit_machine.cpp) and its
// vertex editor (pedit_vertex/vertex_editor.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// The starter of the `pedit` row: a new machine at its first question.
EngineResult<std::unique_ptr<Interactive>> start_pedit(const Session& session);

// Which question the machine asks. The first five are the main menu's, the
// rest the vertex editor's.
enum class PeditState {
    PickPolyline,
    ConvertOffer,
    MainOption,
    AllWidth,
    JoinSelect,
    VertexOption,
    MoveVertex,
    InsertVertex,
    StartWidth,
    EndWidth,
    SecondMark,
    TangentDirection,
};

// A tangent direction given in the vertex editor: it belongs to every vertex
// within 1e-9 of `point`, so a vertex that moves away loses it.
struct PeditTangent {
    zendral_geom::Vec2 point;
    zendral_geom::Vec2 direction; // unit, or zero
};

// The polylines one vertex Break added, and the length of the snapshot stack
// right after the Break's snapshot: Undo deletes them when it reaches it.
struct PeditSplit {
    std::size_t count = 0;
    std::vector<zendral_model::Handle> handles;
};

class PeditM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> target;
    // The target's geometry before each change, newest last.
    std::vector<zendral_model::EntityKind> snapshots;
    machines::SelectPhase select; // the objects to join
    std::vector<PeditTangent> vertex_tangents;
    std::vector<PeditSplit> splits;
    // The vertices when the polyline was picked or converted; Decurve goes
    // back to them.
    std::optional<std::vector<zendral_geom::PolyVertex>> picked_vertices;
    std::size_t current = 0; // the vertex editor's current vertex
    double start_width = 0.0;
    std::size_t second_mark = 0;
    bool breaking = false; // the second mark serves Break, else Straighten
    PeditState state = PeditState::PickPolyline;

    std::string name() const override { return "PEDIT"; }
    // Escape takes back every change of the command, the pieces a Break
    // added included.
    bool undo_on_cancel() const override { return true; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The target as a polyline; none without a drawing or target, or when it
    // is gone or is no polyline.
    std::optional<zendral_model::LwPolyline> poly(const Session& session) const;
    // Pushes the target's geometry onto `snapshots` when it can be read.
    void snapshot(const Session& session);
    // [{"index": i, "direction": [dx, dy]}] for each vertex that a stored
    // tangent belongs to.
    nlohmann::json tangents_json(const Session& session) const;
    // Deletes the polylines of the newest Break when Undo reaches it.
    EngineResult<void> undo_split(Session& session);
    // One option of the kernel on the target, undone by Undo; a failure
    // leaves the stack as it was.
    EngineResult<void> apply(Session& session, std::string_view option, const nlohmann::json& args);

    // --- The vertex editor (pedit_vertex/vertex_editor.cpp) ---
    // The target's vertex count, 1 when it cannot be read or has none.
    std::size_t vertex_count(const Session& session) const;
    Prompt vertex_prompt(const Session& session) const;
    EngineResult<Step> vertex_input(Session& session, const Input& input);
    EngineResult<Step> mark_input(Session& session, const Input& input);
    EngineResult<Step> tangent_input(Session& session, const Input& input);
    // The cross at the current vertex, a line to the cursor where a point is
    // asked for, and a cross at the second mark.
    std::vector<zendral_model::Entity> vertex_preview(const Session& session,
                                                      zendral_geom::Vec2 cursor) const;

  private:
    EngineResult<Step> pick_input(Session& session, const Input& input);
    EngineResult<Step> convert_input(Session& session, const Input& input);
    EngineResult<Step> option_input(Session& session, const Input& input);
    EngineResult<Step> width_input(Session& session, const Input& input);
    EngineResult<Step> join_input(Session& session, const Input& input);
    EngineResult<void> decurve(Session& session);
    EngineResult<void> undo(Session& session);
    // Takes the entity as the target: a line or an arc is offered for
    // conversion, a polyline opens the menu. False for any other kind.
    bool take(const Session& session, zendral_model::Handle handle,
              const zendral_model::EntityKind& kind);
};

// A reply word as the machine compares it: the typed text or keyword without
// surrounding blanks, ASCII letters lowered; none for any other input.
std::optional<std::string> pedit_reply_word(const Input& input);

// A typed width: the distance when it parses and is zero or more, else none.
std::optional<double> pedit_width_text(std::string_view text);

} // namespace zendral_engine::cmd::objectedit
