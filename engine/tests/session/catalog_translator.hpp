// A translator over a small catalog of templates, as the interface's
// catalogs give them: a template it lacks stays English.
#pragma once

#include <map>
#include <string_view>

#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine::testing {

// The catalog must outlive the translator (a static map does).
inline Translator translator_over(const std::map<std::string_view, std::string_view>& catalog) {
    return [&catalog](const UserText& said) {
        const auto it = catalog.find(said.english);
        if (it == catalog.end()) return said.text();
        UserText translated = said;
        translated.english = it->second;
        return translated.text();
    };
}

} // namespace zendral_engine::testing
