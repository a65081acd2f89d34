// The one error value of the constraint solver: every evaluation, solve,
// addition and analysis fails with a SolveError, and its message is the
// sentence the user reads, passed on unchanged by the commands.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zendral_constraints {

struct SolveError {
    // A dimensional constraint's expression could not be evaluated. `name` is
    // the constraint's name (or "#<id>"); `message` is the expression error's
    // own message, so this header stays free of the expression module.
    struct Param {
        std::string name;
        std::string message;
    };
    struct Invalid {
        std::uint32_t id = 0;
        std::string message;
    };
    struct Conflict {
        std::vector<std::uint32_t> ids;
    };
    struct Redundant {
        std::vector<std::uint32_t> ids;
    };
    struct TooLarge {};
    struct Other {
        std::string message;
    };

    std::variant<Param, Invalid, Conflict, Redundant, TooLarge, Other> v;

    // The sentence shown to the user.
    std::string message() const;
};

// "#3, #7"; an empty list reads "existing constraints".
std::string ids_text(const std::vector<std::uint32_t>& ids);

} // namespace zendral_constraints
