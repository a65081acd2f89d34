// What the counting commands share inside the engine: the walk over a
// scope's objects without building the list of them.
#pragma once

#include <functional>
#include <string_view>

#include "cmd/inquiry/count.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::inquiry::count::detail {

// Calls `visit` with each examined object of the scope and the label of its
// space, in the order of Scope::objects, until it returns false. The labels
// live as long as the drawing.
void each_object(
    const zendral_model::Drawing& drawing, const Scope& scope,
    const std::function<bool(std::string_view, const zendral_model::EntityPtr&)>& visit);

} // namespace zendral_engine::cmd::inquiry::count::detail
