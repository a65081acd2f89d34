// What the grip dimension boxes remember between frames: the grip whose drag
// the typed values belong to, the values stored with Tab and the focused box.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/session/prompt.hpp"

namespace zendral_ui::grip_dyn {

struct GripDyn {
    std::optional<zendral_engine::GripRef> grip;
    // (box index, typed text) in the order stored, at most one per box.
    std::vector<std::pair<std::size_t, std::string>> values;
    std::size_t focus = 0; // the box the command-line text is typed into

    friend bool operator==(const GripDyn&, const GripDyn&) = default;
};

} // namespace zendral_ui::grip_dyn
