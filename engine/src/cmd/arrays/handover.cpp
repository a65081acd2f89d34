// The hand-over of the ARRAY command to the polar and path machines, which
// are not built yet: the choice is refused and the type prompt stays.
#include "handover.hpp"

#include "zendral_engine/command_table.hpp"

namespace zendral_engine::cmd::array {

using zendral_base::fail;

EngineResult<std::unique_ptr<Interactive>> hand_to_polar(Session&,
                                                         std::vector<zendral_model::Handle>) {
    return fail(EngineError::unavailable("arraypolar", std::string(kNotAvailableYet)));
}

EngineResult<std::unique_ptr<Interactive>> hand_to_path(Session&,
                                                        std::vector<zendral_model::Handle>) {
    return fail(EngineError::unavailable("arraypath", std::string(kNotAvailableYet)));
}

} // namespace zendral_engine::cmd::array
