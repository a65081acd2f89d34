// What the three reference-editing commands share inside the engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zendral_engine/session/error.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::refedit::detail {

inline constexpr std::string_view kRefedit = "refedit";
inline constexpr std::string_view kRefset = "refset";
inline constexpr std::string_view kRefclose = "refclose";
inline constexpr std::string_view kNoEdit = "no block reference is being edited (REFEDIT)";

// A new handle of the drawing (`Drawing::take_handle`), never one an entity
// holds: a second entity under it would replace the first in its store.
inline EngineResult<zendral_model::Handle> take_handle(zendral_model::Drawing& drawing) {
    const std::optional<zendral_model::Handle> handle = drawing.take_handle();
    if (!handle)
        return zendral_base::fail(EngineError::message(UserText("no handle is left for a new entity")));
    return *handle;
}

} // namespace zendral_engine::cmd::blocks::refedit::detail
