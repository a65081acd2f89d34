/*
 * Builds the JSON result for one handle, an object holding its hex text; draw2 forwards to draw.
 */
#include "zendral_engine/cmd/added.hpp"

#include <nlohmann/json.hpp>

namespace zendral_engine::cmd {

JsonValue draw::added(zendral_doc::Handle handle) {
    return JsonValue(nlohmann::json{{"handle", handle.hex()}});
}

JsonValue draw2::added(zendral_doc::Handle handle) {
    return draw::added(handle);
}

} // namespace zendral_engine::cmd
