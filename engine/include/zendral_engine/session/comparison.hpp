// The session's active drawing comparison: what COMPARE found, kept for the
// stepping commands and the canvas overlay. Built and replaced by the
// comparison commands (cmd/compare.hpp); only read elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine {

struct Comparison {
    // The region last stepped to; none right after the comparison.
    std::optional<std::size_t> current;
    std::string other_name; // the other drawing's display name
    // Every object only in this drawing, in its store order (not cut short).
    std::vector<zendral_model::Handle> added;
    // Every object only in the other drawing, in its store order.
    std::vector<zendral_model::Handle> removed;
    // Every changed object: (handle here, handle in the other drawing).
    std::vector<std::pair<zendral_model::Handle, zendral_model::Handle>> changed;
    // The change areas in drawing units, top row first, left to right.
    std::vector<zendral_geom::Bounds2> regions;
    // The compared space: the layout shown then, none for model space.
    std::optional<std::string> layout;
    // The other drawing as it was compared; later edits of either side do
    // not reach it.
    std::shared_ptr<const zendral_model::Drawing> other;
    std::uint64_t doc = 0; // DocState::id of the document it belongs to
    std::uint64_t common = 0;
    bool truncated = false;
};

} // namespace zendral_engine
