// The command line's history from a line on, as the interface shows it and
// in English, for tests that check a message is said from its template.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zendral_engine/session/session.hpp"

namespace zendral_engine::testing {

struct Echoed {
    std::vector<std::string> shown;
    std::vector<std::string> english;
};

inline Echoed echoed_since(const Session& s, std::size_t from) {
    Echoed out;
    for (std::size_t i = from; i < s.history.size(); ++i) {
        out.shown.push_back(s.history[i]);
        out.english.emplace_back(s.english_line(i));
    }
    return out;
}

} // namespace zendral_engine::testing
