// What every library file reader promises of its warnings, whatever the
// text: at most 100 problems and a closing "more problems not listed", each
// problem naming its line. Aborts, for the fuzzer to report, otherwise.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace zendral_model::fuzz {

inline void check_warnings(const std::vector<std::string>& warnings) {
    if (warnings.size() > 101) std::abort();
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        const bool last_of_full_list = i == 100;
        if (last_of_full_list ? warnings[i] != "more problems not listed"
                              : !warnings[i].starts_with("line "))
            std::abort();
    }
}

} // namespace zendral_model::fuzz
