// Hot-grip editing: the machine that drags hot grips through the modes
// STRETCH, MOVE, ROTATE, SCALE and MIRROR (Enter cycles them), with Base
// point, Copy, Undo, Reference and eXit, and applies a grip action (add or
// remove a polyline vertex, bend or straighten a segment, lengthen, radius)
// to a single hot grip.
//
// The canvas starts it at its hot grips through `Session::start_grip_edit`;
// the typed `grip` starts it empty and lets the user pick the grips first.
//
//   s.start_grip_edit({{h, 2}});   // "** STRETCH **"
//   s.input(Input{Input::Point{{5, 5}}});  // grip 2 of h moves to (5, 5)
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_model/handle.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/grips/grips.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::griphot {

// The most hot grips held, and the most selected entities a grip pick looks at.
inline constexpr std::size_t kMaxHot = 1000;
// The most entities a preview transforms or shows stretched.
inline constexpr std::size_t kMaxPreview = 500;

// "** STRETCH **", "** MOVE **", ...: the line a grip mode echoes.
UserText banner(grips::GripMode mode);
// The keyword that offers a grip action: "Add vertex", "conVert to arc", ...
std::string_view action_keyword(grips::GripAction action);

// The questions the machine asks once grips are hot.
struct ModeStep {};      // the mode prompt
struct BaseStep {};      // a new base point
struct ReferenceStep {}; // ROTATE or SCALE Reference: the reference value
struct ReferenceSecondStep {
    zendral_geom::Vec2 first; // the first reference point
};
struct NewValueStep {
    double reference = 0.0; // radians for ROTATE, drawing units for SCALE
};
struct ActionStep {
    grips::GripAction action;
};
using GripStep =
    std::variant<ModeStep, BaseStep, ReferenceStep, ReferenceSecondStep, NewValueStep, ActionStep>;

class GripEdit final : public Interactive {
  public:
    std::vector<GripRef> hot; // no pair twice; the first sets the base point
    // What the modes move: the first hot grip's entity, then the selection,
    // then the entities of later hot grips.
    std::vector<zendral_model::Handle> targets;
    // The drawing before each copy made, for Undo.
    std::vector<DrawingPtr> snapshots;
    GripStep step;
    zendral_geom::Vec2 base{0.0, 0.0};
    bool selecting = false; // grips are still being picked
    bool copy = false;
    grips::GripMode mode = grips::GripMode::Stretch;

    // A machine at the STRETCH mode prompt with these grips hot, added in
    // order; the first error ends it.
    static EngineResult<GripEdit> make(const Session& session, std::span<const GripRef> grips);

    // Makes a grip hot; one already hot, or one past the limit, is accepted
    // without change. Fails with the errors of `Session::grips_of` and with
    // "no such grip".
    EngineResult<void> add_hot(const Session& session, GripRef grip);

    // The transformation of the current mode (or of the new-value step) for a
    // picked point; none for STRETCH and for points that give none.
    std::optional<zendral_geom::Mat3> matrix(zendral_geom::Vec2 cursor) const;

    // "GRIP".
    std::string name() const override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> pick(Session& session, const Input& in);
    EngineResult<Step> mode_input(Session& session, const Input& in);
    EngineResult<Step> reference_input(Session& session, const Input& in);
    EngineResult<Step> second_input(Session& session, const Input& in, zendral_geom::Vec2 first);
    EngineResult<Step> new_value_input(Session& session, const Input& in, double reference);
    EngineResult<Step> action_input(Session& session, const Input& in, grips::GripAction action);
    // Applies the mode: the hot grips stretched by `point` − base, or the
    // targets transformed by `m`, in place (ending) or as copies (staying).
    EngineResult<Step> edit(Session& session, std::optional<zendral_geom::Mat3> m,
                            zendral_geom::Vec2 point);
    // Applies a grip action to the first hot grip and ends.
    EngineResult<Step> act(Session& session, grips::GripAction action,
                           std::optional<zendral_geom::Vec2> point, std::optional<double> value);
    EngineResult<Step> undo(Session& session);
    // The actions offered for the single hot grip in STRETCH; empty otherwise.
    std::vector<grips::GripAction> offered(const Session& session) const;
};

// A finite value above 1e-12, else "Requires a positive number.".
EngineResult<double> positive(double value);

// The starter of the `grip` row: a machine that asks for grips first.
EngineResult<std::unique_ptr<Interactive>> factory(const Session& session);

} // namespace zendral_engine::cmd::griphot
