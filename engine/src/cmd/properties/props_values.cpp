/*
 * Encodes a transparency as JSON: a bare number for a percentage, otherwise its name.
 */
#include <nlohmann/json.hpp>

#include "cmd/properties/props.hpp"

namespace zendral_engine::cmd::props {

nlohmann::json transparency_value(zendral_model::Transparency transparency) {
    // A percent of 50 becomes the unsigned JSON number 50, not text.
    if (transparency.kind == zendral_model::Transparency::Kind::Percent)
        return static_cast<unsigned>(transparency.percent);
    return transparency.name();
}

} // namespace zendral_engine::cmd::props
