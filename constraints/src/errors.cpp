/*
 * Turns a solver failure into one line of text: the variant held by the error is visited, and the
 * alternatives that carry constraint ids share one helper that lists them.
 */
#include "zendral_constraints/errors.hpp"

#include <type_traits>

namespace zendral_constraints {

// Ids {3, 7} give "#3, #7"; an empty list gives a general phrase, so the sentence built around it
// still reads well.
std::string ids_text(const std::vector<std::uint32_t>& ids) {
    if (ids.empty()) return "existing constraints";
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ", ";
        out += '#';
        out += std::to_string(ids[i]);
    }
    return out;
}

std::string SolveError::message() const {
    return std::visit(
        [](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, Param>) {
                return "parameter `" + e.name + "`: " + e.message;
            } else if constexpr (std::is_same_v<T, Invalid>) {
                return "constraint " + std::to_string(e.id) + ": " + e.message;
            } else if constexpr (std::is_same_v<T, Conflict>) {
                return "constraints conflict: " + ids_text(e.ids);
            } else if constexpr (std::is_same_v<T, Redundant>) {
                return "constraint would over-constrain the geometry (redundant with " +
                       ids_text(e.ids) + ")";
            } else if constexpr (std::is_same_v<T, TooLarge>) {
                return "constraint system too large to solve";
            } else {
                // Remaining alternatives land here and must have a `message` member, or this no
                // longer compiles.
                return e.message;
            }
        },
        v);
}

} // namespace zendral_constraints
