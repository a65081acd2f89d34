// The typed ERASE, MOVE, COPY, ROTATE, SCALE, MIRROR and EXPLODE: select objects, then
// act on them, asking first for the base point and the angle, factor or
// second point the operation needs, with rubber bands and drag images.
//
// `SelectThen` is the whole machine for ERASE, ROTATE, SCALE, MIRROR and EXPLODE;
// MOVE and COPY wrap it in `DisplaceM`, which offers a displacement at the
// base-point prompt. `last_rotation` and `last_scale` of the session carry
// the previous answers over to the next ROTATE or SCALE.
//
//   rotate          Select objects: (pick) Enter
//   Specify base point: 0,0
//   Specify rotation angle or [Copy/Reference] <0>: 90
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/handle.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::modify {

// The operation a SelectThen carries.
enum class ThenOp { Erase, Move, Copy, Rotate, Scale, Mirror, Explode, Join };

// The most targets a rubber-band preview transforms.
inline constexpr std::size_t kMaxPreviewTargets = 500;
// The most text-bearing objects a MIRROR drag mirrors as copies.
inline constexpr std::size_t kMaxMirroredShapes = 1000;

class SelectThen final : public Interactive {
  public:
    explicit SelectThen(ThenOp op) : op(op) {}

    std::optional<double> ref_angle;             // ROTATE Reference: radians
    std::optional<zendral_geom::Vec2> ref_point; // first of two picked points
    std::optional<double> ref_length;            // SCALE Reference
    machines::SelectPhase phase;
    std::vector<zendral_model::Handle> targets;
    // The base point (MIRROR: first point of the mirror line), then MIRROR's
    // second point.
    std::vector<zendral_geom::Vec2> points;
    bool reference = false;
    bool by_points = false; // ROTATE's new angle given by two points
    bool copy = false;      // ROTATE or SCALE on copies
    bool ask_erase = false; // MIRROR asks whether to keep the sources
    ThenOp op;

    // "ERASE", "MOVE", ...
    std::string name() const override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Acts at once on a pick-first selection.
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;
    std::optional<Drag> drag(const Session& session, zendral_geom::Vec2 from,
                             zendral_geom::Vec2 cursor) override;

    // The matrix that follows the cursor once the base point is known, as
    // preview and drag use it; none when there is nothing to show.
    std::optional<zendral_geom::Mat3> cursor_matrix(zendral_geom::Vec2 cursor) const;

  private:
    EngineResult<Step> act(Session& session);
    EngineResult<Step> rotate_input(Session& session, const Input& in);
    EngineResult<Step> scale_input(Session& session, const Input& in);
    EngineResult<Step> mirror_input(Session& session, const Input& in);
    EngineResult<Step> move_input(Session& session, const Input& in);
    // Transforms the targets, clears the selection and ends.
    EngineResult<Step> finish(Session& session, const zendral_geom::Mat3& m, bool as_copies);
    EngineResult<Step> rotate_by(Session& session, double angle);
    EngineResult<Step> scale_by(Session& session, double factor);
};

// MOVE and COPY: a SelectThen with a Displacement option.
class DisplaceM final : public Interactive {
  public:
    explicit DisplaceM(ThenOp op) : inner(op) {}

    SelectThen inner;
    bool displacement = false;

    std::string name() const override { return inner.name(); }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override { return inner.begin(session); }
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;
    std::optional<Drag> drag(const Session& session, zendral_geom::Vec2 from,
                             zendral_geom::Vec2 cursor) override;

  private:
    bool asks_base() const;
};

// The starters of the rows; none fails.
EngineResult<std::unique_ptr<Interactive>> start_erase(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_move(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_copy(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_rotate(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_scale(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_mirror(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_explode(const Session& session);

} // namespace zendral_engine::cmd::modify
