// ALIGN: objects moved so that a source point lands on a destination point
// and, with a second pair, turned (and optionally scaled) so that the line
// through the source points lies along the line through the destination
// points. The alignment is plane: a third pair is refused.
//
//   auto m = objectedit::align_matrix({0, 0}, {10, 0}, AlignPair{{1, 0}, {10, 1}}, false);
//   s.execute("align", {{"handles", {"1A2"}}, {"s1", {0, 0}}, {"d1", {5, 5}}});
//   // {"handles": ["1A2"]}
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// The second source point and where it goes.
struct AlignPair {
    zendral_geom::Vec2 source;
    zendral_geom::Vec2 destination;
};

// p ↦ p + (d1 − s1); with a second pair whose points are both more than
// 1e-12 from their first points, p ↦ k·R(θ)·(p − s1) + d1, θ turning the
// source direction onto the destination direction and k the ratio of the
// destination to the source distance with `scale` (else 1).
zendral_geom::Mat3 align_matrix(zendral_geom::Vec2 s1, zendral_geom::Vec2 d1,
                                std::optional<AlignPair> second, bool scale);

// {handles?, s1, d1, s2?, d2?, scale?} → {handles}: the objects moved in
// place (those on locked layers are left out). The selection stays.
EngineResult<JsonValue> run_align(Session& session, const nlohmann::json& args);

// The typed ALIGN: objects, then up to two pairs of points, then the scale
// question when both pairs were given.
class AlignM final : public Interactive {
  public:
    machines::SelectPhase phase;
    std::vector<zendral_model::Handle> objects;
    std::vector<zendral_geom::Vec2> points; // s1, d1, s2, d2: at most four
    bool asking_scale = false;

    std::string name() const override { return "ALIGN"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Moves the objects by the stored points (cancelled with fewer than two)
    // and empties the drawing's selection.
    EngineResult<Step> finish(Session& session, bool scale);
};

EngineResult<std::unique_ptr<Interactive>> start_align(const Session& session);

} // namespace zendral_engine::cmd::objectedit
