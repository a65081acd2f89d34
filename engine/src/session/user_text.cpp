/*
 * Fills a message's named placeholders in one pass over the template, looking values up through a
 * callback; a translator, when set, takes the place of the English text.
 */
#include "zendral_engine/session/user_text.hpp"

#include <algorithm>

namespace zendral_engine {

std::string fill_placeholders(std::string_view templ,
                              const std::function<const std::string*(std::string_view)>& value_of) {
    std::string out;
    out.reserve(templ.size());
    std::size_t at = 0;
    while (at < templ.size()) {
        const std::size_t open = templ.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = templ.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(templ.substr(at, open - at));
        if (const std::string* value = value_of(templ.substr(open + 1, close - open - 1))) {
            out += *value;
        } else {
            // A name without a value keeps its braces: "{a} of {b}" with only a = "3" gives "3 of
            // {b}".
            out.append(templ.substr(open, close - open + 1));
        }
        // The search goes on in the template, so braces inside a value are not expanded.
        at = close + 1;
    }
    // This also carries an unclosed brace through unchanged.
    out.append(templ.substr(std::min(at, templ.size())));
    return out;
}

std::string UserText::text() const {
    return fill_placeholders(english, [this](std::string_view name) -> const std::string* {
        for (const Value& v : values)
            if (v.name == name) return &v.text;
        return nullptr;
    });
}

std::string shown(const UserText& said, const Translator& translate) {
    return translate ? translate(said) : said.text();
}

} // namespace zendral_engine
