// The hand-over of the ARRAY command to the polar and path machines.
#include "handover.hpp"

#include <utility>

#include "cmd/arrays/arraypath.hpp"
#include "cmd/arrays/polar.hpp"

namespace zendral_engine::cmd::array {

// Moves the objects into a new machine, so they need not be selected twice. For the polar one the
// order matters: ready() measures the objects for its default spacings and leaves `selected`
// alone, without which input would still go to the selection.
EngineResult<std::unique_ptr<Interactive>> hand_to_polar(Session& session,
                                                         std::vector<zendral_model::Handle> objects) {
    auto polar = std::make_unique<PolarM>();
    polar->objects = std::move(objects);
    polar->selected = true;
    polar->ready(session);
    return std::unique_ptr<Interactive>(std::move(polar));
}

EngineResult<std::unique_ptr<Interactive>> hand_to_path(Session&,
                                                        std::vector<zendral_model::Handle> objects) {
    return std::unique_ptr<Interactive>(array::PathArrayM::with_objects(std::move(objects)));
}

} // namespace zendral_engine::cmd::array
